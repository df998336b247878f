#pragma once

#include "core/forms/MyForm.h"

#include <QByteArray>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TAccJournal;
class TFrmData;

// "Типовая схема": the name and comment under which a constructed order line
// is kept as a typical construction, beside the line's picture.
class TFrmESprTipBauart : public TMyForm
{
    Q_OBJECT

public:
    TFrmESprTipBauart(const QByteArray &picture, QWidget *parent = nullptr);

    QLabel *SCHEME;
    QLineEdit *EName;
    QLineEdit *EKomment;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
};

// "В типовые" on the journal's current line: only a constructed line (else
// its message); on OK the line's document, picture, system and sizes become
// a new typical construction, published at once. True when one was stored.
bool ASaveAsTipBauartExecute(TFrmData &data, TAccJournal &journal, QWidget *parent,
                             const std::function<int(TFrmESprTipBauart &)> &show = {});
