#pragma once

// The fixture window opened in an editor controller whose property dialogs
// the tests answer instead of the user.

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/EditorCtl.h"
#include "editor/dialogs/FrmElemArc.h"
#include "editor/dialogs/FrmEPropZapoln.h"
#include "editor/dialogs/FrmPropSoed.h"
#include "editor/dialogs/FrmEPropAks.h"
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

#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace propdlg {


inline QStringList Texts(const TCmbItemList &items)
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

    static inline std::unique_ptr<fixturewindow::Books> books_;
    TEditorCtl ctl{fixturewindow::Engine()};
    TEditorPropDialogs dialogs;
    QStringList opened;
    std::function<int(QDialog &)> answer;
    int frame[4] = {};
    int sash[4] = {};
    int impost = 0, sash_glass = 0, fixed_glass = 0, sill = 0, right_piece = 0;
};

} // namespace propdlg
