#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"

#include <QByteArray>
#include <QFrame>

class QLabel;

// "Типовые конструкции для .NET": the typical constructions that the web
// front end offers, each with its picture and the script from which the
// product is built (NET_TIP_BAUART), in display order.
class TFrmCloudSprTipBauart : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmCloudSprTipBauart(TFrmData &data, QWidget *parent = nullptr);
};

// A PNG picture with the usual picture menu: load (any picture the program
// reads, kept as PNG), save as, copy, paste and delete.
class TPngImageEdit : public QFrame
{
    Q_OBJECT

public:
    explicit TPngImageEdit(QWidget *parent = nullptr);

    // The PNG bytes; null without a picture.
    QVariant Value() const;
    void SetValue(const QVariant &png);
    // Takes the picture of a file; a file that holds no picture is refused
    // with a message and the picture stays as it was.
    bool LoadFile(const QString &fileName);
    bool SaveFile(const QString &fileName) const;
    void SetImage(const QImage &image);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void contextMenu(const QPoint &at);
    void showImage();

    QLabel *m_view;
    QByteArray m_png;
};

// "Типовая конструкция" of the web: order, name, active flag, picture and
// comment on "Основные", the script on "Скрипт".
class TFrmECloudSprTipBauart : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmECloudSprTipBauart(Dataset &row, QWidget *parent = nullptr);

    TPngImageEdit *Img;

    void accept() override;

private:
    Dataset &m_row;
    QVariant m_loadedImg;
};
