#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"

#include <QTextEdit>

#include <memory>

class QAction;
class QImage;
class TLetterheadReading;

// The letterhead texts still being read, those of windows closed meanwhile
// among them: a window never waits for its read to end.
int LetterheadsBeingRead();

// A letterhead's text: an image pasted from the clipboard comes in as a
// picture of the letterhead.
class TLetterheadEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit TLetterheadEdit(QWidget *parent = nullptr);

    // Puts the picture at the cursor, narrowed to the page's width when it
    // is wider; `data` is the picture's file as it came, kept when it is
    // PNG or JPEG (`format` "png" or "jpeg") and fits the page. Refused with
    // a message when the letterhead's pictures would take more than they
    // may.
    bool InsertPicture(const QImage &image, const QByteArray &data = {}, const QByteArray &format = {});

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
};

// "Справочник бланков": letterheads, each a rich-text heading with the
// company's requisites; below the list, the current letterhead's text
// (shown enabled only to a user who may edit letterheads).
class TFrmSprBlank : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprBlank(TFrmData &data, QWidget *parent = nullptr);
    ~TFrmSprBlank() override;

    QTextEdit *RichView;

    // Whether the current letterhead's text is still being read.
    bool BodyReading() const;

protected:
    void FormShow() override;

private:
    void showBody();

    std::unique_ptr<TLetterheadReading> m_reading;
};

// "Бланк".
class TFrmESprBlank : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprBlank(Dataset &row, QWidget *parent = nullptr);
    ~TFrmESprBlank() override;

    TLetterheadEdit *Body;
    // "Вставить рисунок": a PNG, JPEG or BMP file put in at the cursor.
    QAction *AInsertPicture;

    // Whether the text is still being read; until it is, it cannot be
    // edited, and OK keeps it as it was.
    bool BodyReading() const;

    void AInsertPictureExecute();
    void accept() override;

private:
    Dataset &m_row;
    std::unique_ptr<TLetterheadReading> m_reading;
    // Whether the text changed since it was read.
    bool m_edited = false;
};
