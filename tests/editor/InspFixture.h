#pragma once

// The fixture window opened in the editor's controller with the real engine
// and reference data, and the inspector's panels over it (widgets without
// the editor window). The reference data adds to the window's: glazing-bar
// system 2 made usable (rskl.sql) and offered for 16 mm spacers, and the
// glass "Стекло 4М1" priced in the laminated colours too, so that a layer's
// colour list differs between glasses.

#include "core/Consts.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/EditorCtl.h"
#include "editor/inspector/Inspector.h"
#include "engine/QXSpecEngine.h"
#include "model/IzdDocument.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXRsklLayout.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/FixtureWindow.h"
#include "tests/support/TempDatabase.h"

#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const TCmbItem &item, std::ostream *os)
{
    *os << '{' << item.description.toStdString() << ", " << item.value << '}';
}

namespace insptest {

struct Books
{
    TempDatabase db{TempDatabase::basaScript(),
                    {QStringLiteral("refdata.sql"), QStringLiteral("window.sql"), QStringLiteral("rskl.sql")}};
    fb::Transaction tr{db.connection()};
    TQXSpecEngine engine;

    Books()
    {
        fb::Query(tr, QStringLiteral("update spr_pr_sys set rskl_min_w = 16 where id_sys = 2")).execute();
        fb::Query(tr, QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) "
                                     "values (201, 1, 2, 550)"))
            .execute();
        LoadAllSpr(tr, fixturewindow::RateDate());
    }
    ~Books() { SprCache::makeCurrent(nullptr); }
};

// Ids of the window's parts.
struct Ids
{
    int frame = 0;
    int sash = 0;
    int frame_bars[4] = {}; // bottom, left, top, right
    int impost = 0;
    int sash_bars[4] = {};
    int sash_glass = 0;
    int fixed_glass = 0;
    int sill = 0;
    int right_piece = 0;
    QList<int> sash_couplings; // the sash's bars against the frame's
};

class InspTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { books_ = std::make_unique<Books>(); }
    static void TearDownTestSuite() { books_.reset(); }

    InspTest()
    {
        QLocale::setDefault(QLocale::c());
        insp = std::make_unique<TInspector>(ctl, &host);
        // The panels laid out as the editor's right-hand side lays them.
        auto *tabs = new QTabWidget;
        tabs->addTab(insp->PageInspector, QStringLiteral("Инспектор"));
        tabs->addTab(insp->LBMessage, QStringLiteral("Сообщения"));
        tabs->addTab(new QWidget, QStringLiteral("Дополнительно"));
        tabs->addTab(insp->LBAks, QStringLiteral("Аксессуары"));
        insp->cxPageControl3 = tabs;
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(insp->Label4);
        layout->addWidget(tabs, 1);
        layout->addWidget(insp->L0);
        host.resize(400, 760);
        insp->val_name = QStringLiteral("руб.");
        insp->product_colors = [](int group) { return LoadProductColors(books_->tr, group); };
        ctl.panels = insp.get();
        ctl.shown = true;
        const auto real = ctl.recalc;
        ctl.recalc = [this, real](TQXIzd &izd, bool skip_spec) {
            if (!skip_spec)
                ++recalcs;
            real(izd, skip_spec);
        };
    }
    ~InspTest() override
    {
        ctl.panels = nullptr;
        QLocale::setDefault(QLocale::system());
    }

    // Opens the fixture window, with a 2 x 2 glazing-bar grid in its right
    // glass unit when asked.
    void Open(bool glazing_bars = false)
    {
        fixturewindow::Window w = fixturewindow::Build();
        ids.frame = w.frame->id;
        ids.sash = w.sash->id;
        for (int i = 0; i < 4; ++i) {
            ids.frame_bars[i] = w.frame_bars[i]->id;
            ids.sash_bars[i] = w.sash_bars[i]->id;
        }
        ids.impost = w.impost->id;
        ids.sash_glass = w.sash_glass->id;
        ids.fixed_glass = w.fixed_glass->id;
        ids.sill = w.sill->id;
        ids.right_piece = w.right_piece->id;
        for (const auto &s : w.izd->soeds)
            if (s->tip_soed == TQXSoed::TipKontur)
                ids.sash_couplings.append(s->id);
        if (glazing_bars) {
            TRsklLayoutParams p;
            p.id_sys = 2;
            p.id_mat_vert = p.id_mat_hor = 101;
            p.id_color_vert = p.id_color_hor = 1;
            p.cnt_hor = 2;
            p.cnt_vert = 2;
            QString message;
            ASSERT_TRUE(RsklLayoutNew(*w.izd, {w.fixed_glass}, p, message)) << message.toStdString();
        }
        ctl.FDoc = SaveIzdDocument(*w.izd);
        QString message;
        ASSERT_TRUE(ctl.Open(message)) << message.toStdString();
        recalcs = 0;
    }

    // Selects the objects as a pick in the drawing does, and the inspector
    // follows.
    void Select(const QList<int> &objects)
    {
        ctl.FIzd->ClearSelection();
        for (int id : objects)
            Obj(id)->selected = true;
        ctl.UpdateSelection();
        insp->RefreshOIZag();
    }

    // A click on the nodes of these objects in the tree (0: the product).
    void ClickNodes(const QList<int> &objects)
    {
        insp->TVH->clearSelection();
        for (int i = 0; i < objects.size(); ++i)
            for (int n = 0; n < insp->Nodes().size(); ++n)
                if (insp->Nodes()[n].obj == objects[i])
                    insp->TVH->setCurrentItem(insp->Item(n), 0,
                                              i == 0 ? QItemSelectionModel::ClearAndSelect
                                                     : QItemSelectionModel::Select);
        insp->TVHClick();
    }

    TCadObject *Obj(int id) const { return ctl.FIzd->FindObjectById(id); }
    template <typename T>
    T &As(int id) const
    {
        return *static_cast<T *>(Obj(id));
    }

    int Row(const QString &key) const { return insp->Rows().Find(key); }
    int Row(const QString &caption, const QString &category) const
    {
        return insp->Rows().FindCaption(caption, category);
    }
    const TInspRow &RowAt(int row) const { return insp->Rows().rows.at(row); }

    // The rows as text: "[category]" or "caption|key|shown value|flags",
    // flags "R" read-only style, "-" not editable.
    QStringList Dump() const
    {
        QStringList out;
        const TInspRows &rows = insp->Rows();
        for (int i = 0; i < rows.rows.size(); ++i) {
            const TInspRow &r = rows.rows[i];
            if (r.category) {
                out << u'[' + r.caption + u']';
                continue;
            }
            QString value = rows.Text(i);
            if (r.editor == TInspEditor::CheckBox)
                value = r.value.isNull() ? QString() : QString::number(r.value.toBool());
            QString flags = r.read_only ? QStringLiteral("R") : !r.editable ? QStringLiteral("-") : QString();
            out << (r.parent < 0 ? QStringLiteral("^") : QString()) + r.caption + u'|' + r.key + u'|' + value +
                    u'|' + flags;
        }
        return out;
    }

    // Lists compared as text, one item a line, so that a failure reads.
    static std::string J(const QStringList &lines) { return lines.join(u'\n').toStdString(); }

    static std::unique_ptr<Books> books_;
    // The settings the tests change, as they were before the test.
    const TSettingsScope settings_;
    QWidget host;
    TEditorCtl ctl{&books_->engine};
    std::unique_ptr<TInspector> insp;
    Ids ids;
    int recalcs = 0;
};

inline std::unique_ptr<Books> InspTest::books_;

} // namespace insptest
