#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/EditorCtl.h"
#include "editor/dialogs/FrmElemArc.h"
#include "editor/dialogs/FrmEPropZapoln.h"
#include "editor/dialogs/FrmPropSoed.h"
#include "editor/dialogs/PropDialogs.h"
#include "model/IzdDocument.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "tests/support/FixtureWindow.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

QStringList Texts(const TCmbItemList &items)
{
    QStringList out;
    for (const TCmbItem &i : items.items)
        out << i.description + u'=' + QString::number(i.value);
    return out;
}

// The fixture window opened in an editor controller whose property dialogs
// are answered by the test instead of the user.
class PropDialogsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { books_ = std::make_unique<fixturewindow::Books>(); }
    static void TearDownTestSuite() { books_.reset(); }

    void SetUp() override
    {
        fixturewindow::Window w = fixturewindow::Build();
        for (int i = 0; i < 4; ++i) {
            frame[i] = w.frame_bars[i]->id;
            sash[i] = w.sash_bars[i]->id;
        }
        impost = w.impost->id;
        sash_glass = w.sash_glass->id;
        fixed_glass = w.fixed_glass->id;
        sill = w.sill->id;
        right_piece = w.right_piece->id;
        ctl.FDoc = SaveIzdDocument(*w.izd);
        QString message;
        ASSERT_TRUE(ctl.Open(message)) << message.toStdString();
        dialogs.run = [this](QDialog &d) {
            opened << d.objectName();
            return answer ? answer(d) : 2;
        };
        ctl.dialogs = &dialogs;
    }

    TCadObject *Obj(int id) const { return ctl.FIzd->FindObjectById(id); }
    template <typename T>
    T *As(int id) const
    {
        return static_cast<T *>(Obj(id));
    }
    // Selects the objects one after the other, so that the selection list
    // keeps this order.
    void Select(const QList<int> &ids)
    {
        ctl.FIzd->ClearSelection();
        ctl.UpdateSelection();
        for (int id : ids) {
            Obj(id)->selected = true;
            ctl.UpdateSelection();
        }
    }

    static std::unique_ptr<fixturewindow::Books> books_;
    TEditorCtl ctl;
    TEditorPropDialogs dialogs;
    QStringList opened;
    std::function<int(QDialog &)> answer;
    int frame[4] = {};
    int sash[4] = {};
    int impost = 0, sash_glass = 0, fixed_glass = 0, sill = 0, right_piece = 0;
};

std::unique_ptr<fixturewindow::Books> PropDialogsTest::books_;

TEST_F(PropDialogsTest, Probe)
{
    TElemArcEdit e(ctl);
    ASSERT_TRUE(e.OpenElem(frame[0]));
    qDebug() << Texts(e.mats) << e.mat_index << Texts(e.colors) << e.color_index << Texts(e.vars) << e.var_index
             << e.info << e.x1 << e.y1 << e.x2 << e.y2 << e.alp1 << e.alp2 << e.l1 << e.l2 << e.mat_len << e.ugol
             << e.stor << e.arc.r << e.arc.h;
    TPropZapolnEdit z(ctl);
    ASSERT_TRUE(z.OpenSingle(fixed_glass));
    qDebug() << Texts(z.types) << z.area << z.gab << z.rows.size();
    for (auto &r : z.rows)
        qDebug() << r.id_str << r.id_mat << r.id_color << r.vid << r.mat_name << r.color_name << r.mat_art << r.w;
    for (const auto &s : ctl.FIzd->konturs.front()->soeds) {
        TPropSoedEdit se(ctl);
        se.Open(TPropSoedEdit::ModeSoed, s->id);
        qDebug() << s->id << s->tip_soed << se.label1 << se.x << se.y << se.length << se.angle << Texts(se.vars)
                 << se.var_index;
    }
    for (const auto &s : ctl.FIzd->soeds) {
        TPropSoedEdit se(ctl);
        se.Open(s->tip_soed == 4 ? TPropSoedEdit::ModePril : TPropSoedEdit::ModeSoed, s->id);
        qDebug() << s->id << s->tip_soed << se.label1 << se.x << se.y << se.length << se.angle << Texts(se.vars)
                 << se.var_index;
    }
    TElemZapolnEdit l;
    l.Open(3, 0, 0);
    qDebug() << Texts(l.vids) << Texts(l.mats) << Texts(l.colors);
    l.Open(1, 203, 1);
    qDebug() << Texts(l.vids) << Texts(l.mats) << Texts(l.colors) << l.mat_index << l.color_index;
}

} // namespace
