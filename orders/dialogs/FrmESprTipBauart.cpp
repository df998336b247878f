/*
 * Stores the journal's current order line as a typical construction. ASaveAsTipBauartExecute reads
 * the line, refuses it with a message if its type doesn't fit, and lets the dialog show its
 * picture and ask for a name and comment. Only after OK does it open a unit of work, copy the
 * line's values together with the two texts into SPR_TIP_BAUART, and commit.
 */
#include "orders/dialogs/FrmESprTipBauart.h"

#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "orders/AccJournal.h"

#include "platform/fb/Query.h"
#include "platform/wmf/WmfPlayer.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TFrmESprTipBauart::TFrmESprTipBauart(const QByteArray &picture, QWidget *parent)
    : TMyForm(parent), SCHEME(new QLabel(this)), EName(new QLineEdit(this)), EKomment(new QLineEdit(this)),
      BitBtn1(new QPushButton(QStringLiteral("OK"), this)), BitBtn2(new QPushButton(QStringLiteral("Отмена"), this))
{
    setWindowTitle(QStringLiteral("Типовая схема"));
    SCHEME->setObjectName(QStringLiteral("SCHEME"));
    EName->setObjectName(QStringLiteral("EName"));
    EKomment->setObjectName(QStringLiteral("EKomment"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1->setDefault(true);
    SCHEME->setMinimumSize(260, 220);
    SCHEME->setAlignment(Qt::AlignCenter);
    // The metafile is drawn on a white 260 x 220 pixmap with a margin of 4 on each side, which
    // leaves 252 x 212. Bytes that don't load, or a picture with empty bounds, leave the label
    // blank and the dialog still usable.
    WmfPlayer player;
    if (player.load(picture) && !player.bounds().isEmpty()) {
        QPixmap pixmap(260, 220);
        pixmap.fill(Qt::white);
        QPainter painter(&pixmap);
        player.play(painter, QRectF(4, 4, 252, 212));
        // The painter has to let go of the pixmap before the label takes it.
        painter.end();
        SCHEME->setPixmap(pixmap);
    }
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование"), EName);
    form->addRow(QStringLiteral("Комментарий"), EKomment);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SCHEME, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmESprTipBauart::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmESprTipBauart::reject);
}

bool ASaveAsTipBauartExecute(TFrmData &data, TAccJournal &journal, QWidget *parent,
                             const std::function<int(TFrmESprTipBauart &)> &show)
{
    const int idDoc = journal.CurrentIdDoc();
    const int idStr = journal.CurrentIdStr();
    if (idStr == 0)
        return false;
    fb::Transaction &tr = data.IBTransaction1;
    fb::Query line(tr, QStringLiteral("select typ_izd, scheme, scheme2, id_sys, w, h from doc_acc_cnt "
                                      "where id_doc = :id_doc and id_str = :id_str"));
    line.setParam(QStringLiteral("id_doc"), idDoc);
    line.setParam(QStringLiteral("id_str"), idStr);
    line.execute();
    if (!line.next())
        return false;
    // A null type reads as 0 and so passes as a constructed line.
    if (line.value(0).toInt() != 0) {
        ShowMessage(msg(MsgId::MainTypicalOnlyCad));
        return false;
    }
    TFrmESprTipBauart dialog(line.value(1).toByteArray(), parent);
    // A caller that passes `show` answers for the dialog itself and can fill its fields; otherwise
    // it runs modally.
    const int result = show ? show(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    // Opened only after OK, so the unit isn't held while the user is typing; leaving on an
    // exception skips the Commit.
    TUnitOfWork unit(tr);
    fb::Query insert(tr, QStringLiteral("insert into SPR_TIP_BAUART (id_bauart,name,id_sys,body,komment,shema,w,h) "
                                        "values (:id_bauart,:name,:id_sys,:body,:komment,:shema,:w,:h)"));
    // The id_bauart parameter is left unset here, as InsertUnderNextMaxId is given its name to
    // fill. The other values come from the row fetched before the dialog opened, so the stored
    // picture is the one the user saw: scheme goes to shema and scheme2 to body.
    insert.setParam(QStringLiteral("name"), dialog.EName->text());
    insert.setParam(QStringLiteral("id_sys"), line.value(3));
    insert.setParam(QStringLiteral("body"), line.value(2));
    insert.setParam(QStringLiteral("komment"), dialog.EKomment->text());
    insert.setParam(QStringLiteral("shema"), line.value(1));
    insert.setParam(QStringLiteral("w"), line.value(4));
    insert.setParam(QStringLiteral("h"), line.value(5));
    // Another workstation may take the same key first: the next is tried.
    InsertUnderNextMaxId(tr, insert, QStringLiteral("id_bauart"), IdTable::SPR_TIP_BAUART, IdColumn::ID_BAUART);
    unit.Commit();
    return true;
}
