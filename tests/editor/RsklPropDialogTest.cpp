/*
 * Checks the property dialogs of glazing bars and their joints, from the edit model up to the
 * selection commands. The fixture builds a window with two bars of different materials, saves it
 * as a document and opens that in the controller. Dialogs run through a replaceable function that
 * notes their names and lets a test's answer act on the controls. Results are then read back from
 * the document by object id, together with the undo count and the messages shown.
 */
#include "PropDialogsFixture.h"

#include "model/QXRsklElem.h"
#include "model/QXRsklSoed.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"

using namespace propdlg;

namespace {

// The fixture window with two vertical glazing bars in its right glass unit,
// of a glazing-bar system with two profiles and the joint settings of its
// own, put into the current books while the test runs.
class RsklPropDialogTest : public PropDialogsTest
{
protected:
    void SetUp() override
    {
        // Must come first: the window and the lookups below read the current books, and system 2
        // has its profiles and joint only in this copy.
        scope_ = std::make_unique<SprCacheScope>(Books());
        fixturewindow::Window w = fixturewindow::Build();
        TQXZapoln *z = w.fixed_glass;
        z->has_rskl = true;
        z->rskl_sys = GetSprSysById(2);
        z->raskl_color = GetSprColorById(1);
        const TQXSpr_Mat mats[2] = {GetSprMatById(101), GetSprMatById(102)};
        for (int i = 0; i < 2; ++i) {
            // The bars stand at x 900 and 1000 and run from y 46 to 1354, each between two joints
            // of its own.
            const float x = 900 + 100 * i;
            // The filling takes ownership and hands back a plain pointer for linking the bar to
            // its joints.
            auto *a = z->AddRsklSoed(std::make_unique<TQXRsklSoed>(0, x, 46, w.izd.get(), 0, z));
            auto *b = z->AddRsklSoed(std::make_unique<TQXRsklSoed>(0, x, 1354, w.izd.get(), 0, z));
            auto *bar = z->AddRsklElem(std::make_unique<TQXRsklElem>(w.izd.get(), z, 0));
            bar->s1 = a;
            bar->s2 = b;
            bar->mat = mats[i];
            bar->color = GetSprColorById(1);
            // Ids are kept instead of pointers, since the tests work on the document opened from
            // the saved text and not on these objects.
            bars[i] = bar->id;
            joints[i] = a->id;
        }
        w.izd->Recalc(false);
        ctl.FDoc = SaveIzdDocument(*w.izd);
        QString message;
        ASSERT_TRUE(ctl.Open(message)) << message.toStdString();
        dialogs.run = [this](QDialog &d) {
            opened << d.objectName();
            // A test that sets no answer gets 2, which counts as Cancel.
            return answer ? answer(d) : 2;
        };
        ctl.dialogs = &dialogs;
    }

    static SprBooks Books()
    {
        // A copy of the books in force at the call, so the shared ones stay as they are.
        SprBooks books = SprCache::current().books();
        for (TQXSpr_Sys &sys : books.systems) {
            if (sys.id_sys != 2)
                continue;
            int n = 0;
            for (int id_mat : {101, 102}) {
                TQXSpr_Pr_Sys_Profils p;
                // Materials 101 and 102 get the profile numbers 1 and 2, which the tests expect as
                // the values of the variants.
                p.ID_SYS_STR = ++n;
                p.idx = n;
                p.name = QStringLiteral("Шпрос %1").arg(id_mat);
                p.mat = GetSprMatById(id_mat);
                p.w_max = 10000;
                p.alp_max = 360;
                sys.profils << p;
            }
            TQXSpr_Rsh_Soed_Zag end;
            end.id_soed = 3;
            end.tip = 10;
            end.name = QStringLiteral("Окончание раскладки");
            end.is_act = QStringLiteral("T");
            TQXSpr_Rsh_Soed_Cnt line;
            line.mat = GetSprMatById(101);
            line.delta_w = 0.5;
            end.cnt = {line};
            // The same line is used again with only the material changed, so both materials get
            // the 0.5 delta.
            line.mat = GetSprMatById(102);
            end.cnt << line;
            sys.rsh_soed = {end};
        }
        return books;
    }

    std::unique_ptr<SprCacheScope> scope_;
    int bars[2] = {};
    int joints[2] = {};
};

TEST_F(RsklPropDialogTest, OneGlazingBarOpensWithItsOwnMaterialAndColour)
{
    TElemArcEdit e(ctl);
    ASSERT_TRUE(e.OpenRskl(bars[1]));
    EXPECT_EQ(Texts(e.mats), QStringList({"(R60) Рама 60=101", "(S60) Створка 60=102"}));
    // The second bar is of material 102, the second entry; only the profile of that material is
    // offered as a variant.
    EXPECT_EQ(e.mat_index, 1);
    // Asserted because the next line uses the index as a subscript.
    ASSERT_GE(e.color_index, 0);
    EXPECT_EQ(e.colors.items[e.color_index].value, 1);
    EXPECT_EQ(Texts(e.vars), QStringList{"Шпрос 102=2"});
    EXPECT_EQ(e.var_index, 0);
    EXPECT_FALSE(e.show_cuts);
    EXPECT_FALSE(e.show_stor);
    EXPECT_TRUE(e.arc_enabled);
    EXPECT_FALSE(e.checks_enabled);

    // Another material and Cancel: the bar keeps its own.
    answer = [](QDialog &d) {
        dynamic_cast<TFrmElemArc &>(d).CmbMat->setCurrentIndex(0);
        return 2;
    };
    Select({bars[1]});
    ASelectPropertyExecute(ctl, dialogs);
    EXPECT_EQ(opened, QStringList{"FrmElemArc"});
    EXPECT_EQ(As<TQXRsklElem>(bars[1])->mat->id_mat, 102);
}

TEST_F(RsklPropDialogTest, GroupOfMixedMaterialsIsRefused)
{
    MsgRecorder boxes;
    // Materials 101 and 102 differ, so the message comes before any dialog is opened.
    Select({bars[0], bars[1]});
    ASelectPropertyExecute(ctl, dialogs);
    EXPECT_EQ(boxes.texts(), QStringList{"Материалы выделенных элементов должны быть одинаковы"});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(RsklPropDialogTest, GroupOfOneMaterialGetsTheColourWithOneSnapshot)
{
    // Makes the materials equal directly in the open document, before the snapshots are counted,
    // so that only the dialog's change is measured.
    As<TQXRsklElem>(bars[1])->mat = GetSprMatById(101);
    const int snapshots = ctl.undo.Count();
    answer = [](QDialog &d) {
        auto &f = dynamic_cast<TFrmElemArc &>(d);
        f.CmbColor->setCurrentIndex(f.CmbColor->findData(3));
        f.done(1);
        return f.result();
    };
    Select({bars[0], bars[1]});
    ASelectPropertyExecute(ctl, dialogs);
    EXPECT_EQ(opened, QStringList{"FrmElemArc"});
    // Two bars change, but one undo step takes both back.
    EXPECT_EQ(ctl.undo.Count(), snapshots + 1);
    EXPECT_EQ(As<TQXRsklElem>(bars[0])->color.id_color, 3);
    EXPECT_EQ(As<TQXRsklElem>(bars[1])->color.id_color, 3);
}

TEST_F(RsklPropDialogTest, GlazingJointOffersItsSystemsSettings)
{
    QStringList vars;
    // Collects the names while the dialog is alive, then cancels.
    answer = [&](QDialog &d) {
        auto &s = dynamic_cast<TFrmPropSoed &>(d);
        for (int i = 0; i < s.CmbVar->count(); ++i)
            vars << s.CmbVar->itemText(i);
        return 2;
    };
    Select({joints[0]});
    ctl.DblClick();
    // Released exactly where the press was, so the double click does not turn into a drag.
    ctl.Release(ctl.FDownX, ctl.FDownY);
    EXPECT_EQ(opened, QStringList{"FrmPropSoed"});
    // The system's joint list was replaced by the one end joint, so no other setting may appear.
    EXPECT_EQ(vars, QStringList{"Окончание раскладки"});
}

} // namespace
