#include "orders/dialogs/AksNabor.h"
#include "orders/dialogs/FrmAksAddKompl.h"
#include "orders/dialogs/OrderDlgLists.h"
#include "platform/grid/ParamGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "orders/EventScripts.h"
#include "tests/orders/OrderDlgFixture.h"

namespace {

class AksNabor : public OrderDlgTest
{
protected:
    void SetUp() override
    {
        OrderDlgTest::SetUp();
        line(40, 1, 0, 1, 0);
        // Every set added leaves its line in the trace.
        exec(QStringLiteral("insert into spr_const (name, vid_value, s_value) values ('TRACE', 'S', '')"));
        exec(QStringLiteral("insert into SPR_EVENTS (ID_EVENT, VID, IDX, IS_ACT, NAME, BODY) values (1, 201, 1, 'T', "
                            "'trace', :body)"),
             {{"body", EventBodyBytes(QStringLiteral(
                           "var q = Basa.query(\"update SPR_CONST set S_VALUE = S_VALUE || :x where NAME = 'TRACE'\");\n"
                           "q.setParam('x', id_str + ';');\n"
                           "q.exec();\n"))}});
    }
    // The rows written: "mat col cnt w h kol s_not id_aks_nabor", by id_oper.
    QStringList rows()
    {
        // Sorting by id_oper keeps the order of the returned strings fixed from run to run.
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select * from doc_acc_cnt_aks where id_doc = 501 order by id_oper"));
        q.execute();
        QStringList out;
        // A null prints as "-" so that it can be told from a stored 0. Other values go through
        // double, which drops trailing zeros of the column's scale.
        const auto text = [&q](const char *f) {
            return q.isNull(QLatin1String(f)) ? QStringLiteral("-") : QString::number(q.value(QLatin1String(f)).toDouble());
        };
        while (q.next())
            out << QStringList{text("ID_MAT"), text("ID_COLOR"), text("CNT"), text("W"), text("H"), text("KOL"),
                               text("S_NOT"), text("ID_AKS_NABOR")}
                       .join(QLatin1Char(' '));
        return out;
    }
};

TEST_F(AksNabor, ASetWithoutAPriceInItsColourWritesNothingButTheScriptsStillRun)
{
    // The recorder has to exist before the action starts, since the message about the colour comes
    // while the set is being written.
    MsgRecorder box;
    // The action reports success although it finds no price: an accepted dialog counts as done,
    // and the missing colour is only told to the user.
    EXPECT_TRUE(AAksAddKomplExecute(m_data, TEventScriptHooks{}, 501, 40, nullptr, [](TFrmAksAddKompl &d) {
        SelectComboValue(*d.cxNabor, 3);
        SelectComboValue(*d.CmbColor, 2);
        return d.FormCloseQuery() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    }));
    EXPECT_EQ(box.texts(), QStringList{QStringLiteral("Невозможно подобрать цвет коричневый для материала (NC) Нащельник")});
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(published(QStringLiteral("select s_value from spr_const where name = 'TRACE'")).toString(),
              QStringLiteral("40;"));
}

TEST_F(AksNabor, TheDialogsListsFollowTheSet)
{
    EXPECT_EQ(AksNaborParamNames(1), (QStringList{QStringLiteral("Подоконник"), QStringLiteral("Откос"),
                                                  QStringLiteral("Заглушки")}));
    EXPECT_TRUE(AksNaborParamNames(2).isEmpty());
    // Only the captions are compared, so the expected lists fix both the content and the order by
    // name.
    const auto names = [](const ComboItems &items) {
        QStringList out;
        for (const ComboItem &i : items)
            out << i.caption;
        return out;
    };
    EXPECT_EQ(names(AksNaborColorItems(m_data.IBTransaction1, 1)),
              (QStringList{QStringLiteral("антрацит"), QStringLiteral("белый"), QStringLiteral("белый/антрацит"),
                           QStringLiteral("коричневый")}));
    EXPECT_EQ(names(AksNaborColorItems(m_data.IBTransaction1, 2)), QStringList{QStringLiteral("коричневый")});

    MsgRecorder box;
    // The checks run in the order set, colour, parameters. Each refusal adds one message, which
    // the list at the end compares in the same order; the accepted call adds none. A value of
    // blanks only counts as not filled.
    EXPECT_FALSE(CheckAksNaborInput(0, 1, {}));
    EXPECT_FALSE(CheckAksNaborInput(1, 0, {}));
    EXPECT_FALSE(CheckAksNaborInput(1, 1, {QStringLiteral("Да"), QStringLiteral("  ")}));
    EXPECT_TRUE(CheckAksNaborInput(2, 2, {}));
    EXPECT_EQ(box.texts(), (QStringList{msg(MsgId::AccessoryKitChooseSet), msg(MsgId::ChooseColor),
                                        msg(MsgId::NotAllParamsFilled)}));
}

} // namespace

namespace {

TEST_F(AksNabor, TheDialogOffersTheSetsParametersColoursAndSizeAndTheLinesValues)
{
    line(41, 2, 0, 1, 1);
    // Line id 0 opens the dialog with no line chosen, so the parameters of a set come up empty.
    TFrmAksAddKompl dialog(m_data, 501, 0);
    EXPECT_EQ(dialog.cmbIzd->currentText(), QString()) << "no line chosen";
    EXPECT_EQ(dialog.cmbStor->currentText(), QStringLiteral("Низ"));
    EXPECT_EQ(dialog.Alp(), 180);
    SelectComboValue(*dialog.cxNabor, 1);
    EXPECT_EQ(dialog.GrdParams->params(),
              (QList<ParamRow>{{QStringLiteral("Подоконник"), {}}, {QStringLiteral("Откос"), {}}, {QStringLiteral("Заглушки"), {}}}));
    EXPECT_TRUE(dialog.GrdParams->isEnabled());
    EXPECT_EQ(dialog.CmbColor->currentText(), QStringLiteral("антрацит"));
    EXPECT_EQ(dialog.CmbColor->count(), 4);
    EXPECT_EQ(dialog.EH->text(), QStringLiteral("300"));
    EXPECT_FALSE(dialog.chkS_Not->isChecked());
    MsgRecorder box;
    // The parameters are still empty here, which gives the single message compared at the end of
    // the test.
    EXPECT_FALSE(dialog.FormCloseQuery());

    // The line's system gives "Подоконник"; the rest keep their values.
    dialog.GrdParams->setParamValue(2, QStringLiteral("Белые"));
    SelectComboValue(*dialog.cmbIzd, 41);
    EXPECT_EQ(dialog.Params(), (QStringList{QStringLiteral("Подоконник=Да"), QStringLiteral("Откос="),
                                            QStringLiteral("Заглушки=Белые")}));

    // Set 2 has no parameters and one colour, so the grid is switched off and that colour is
    // already chosen. The check box follows the set as well: off for set 1, on for set 2.
    SelectComboValue(*dialog.cxNabor, 2);
    EXPECT_FALSE(dialog.GrdParams->isEnabled());
    EXPECT_EQ(dialog.CmbColor->count(), 1);
    EXPECT_EQ(dialog.IdColor(), 2);
    EXPECT_TRUE(dialog.chkS_Not->isChecked());
    // An emptied width does not stop the closing: FormCloseQuery puts "0" in the field and
    // accepts.
    dialog.EW->clear();
    EXPECT_TRUE(dialog.FormCloseQuery()) << "no parameters to fill";
    EXPECT_EQ(dialog.EW->text(), QStringLiteral("0"));
    EXPECT_EQ(box.texts(), QStringList{msg(MsgId::NotAllParamsFilled)});
}

TEST_F(AksNabor, TheSetActionWritesTheRowsAndTheTotalsTogether)
{
    EXPECT_TRUE(AAksAddKomplExecute(m_data, TEventScriptHooks{}, 501, 40, nullptr, [](TFrmAksAddKompl &d) {
        EXPECT_EQ(d.IdStr(), 40);
        SelectComboValue(*d.cxNabor, 2);
        d.EW->setText(QStringLiteral("1050"));
        d.EH->setText(QStringLiteral("0.2"));
        d.EKol->setValue(2);
        return d.FormCloseQuery() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    }));
    // 2 x 240 m2 of brown drip at 6 x 1.5, coefficient 1.1; not counted in
    // the discounts but in the total.
    EXPECT_EQ(published(QStringLiteral("select count(*) from doc_acc_cnt_aks where id_str = 40 and s_not = 1 and "
                                       "is_cad = 'F' and kol = 480")).toInt(), 1);
    // 480 at 6 x 1.5 = 9 gives 4320, and the coefficient 1.1 makes it 4752. The tolerance covers
    // the rounding of the double product.
    EXPECT_NEAR(published(QStringLiteral("select syma from doc_acc_zag where id_doc = 501")).toDouble(), 480 * 9 * 1.1,
                1e-6);
    // The action has to give back its record locks by the time it returns, or other users would
    // find the order still held.
    EXPECT_EQ(published(QStringLiteral("select count(*) from lock_records")).toInt(), 0);

    // Cancelled: nothing.
    EXPECT_FALSE(AAksAddKomplExecute(m_data, TEventScriptHooks{}, 501, 40, nullptr, [](TFrmAksAddKompl &) { return int(QDialog::Rejected); }));
    // The one row is that of the accepted run above.
    EXPECT_EQ(published(QStringLiteral("select count(*) from doc_acc_cnt_aks")).toInt(), 1);
}

} // namespace
