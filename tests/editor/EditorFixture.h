#pragma once

// Products and documents for the editor's tests: the test system of the
// model's tests as the current reference books, a stand-in engine, and a
// controller whose calculation is the contours' geometry, whose price a test
// sets and whose panels and dialogs record what they were asked.

#include "tests/model/QXIzdBuild.h"

#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "model/IzdDocument.h"
#include "model/SprCache.h"

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace edtest {

inline SprBooks Books()
{
    SprBooks books;
    TQXSpr_Sys sys = build::System();
    books.systems = {sys};
    books.zapolnZags = {sys.zapoln};
    books.mats = {sys.rama1, sys.stv1, sys.imp};
    TQXSpr_Color white;
    white.id_color = 1;
    white.name = QStringLiteral("white");
    books.colors = {white};
    return books;
}

// A request for a new product of w by h (a kind-0 document).
inline QByteArray NewRequest(int w, int h)
{
    return QStringLiteral(
               "<?xml version=\"1.0\"?><Orvanex_4><izd vid=\"0\" id_sys=\"1\" w=\"%1\" h=\"%2\" "
               "id_color=\"1\" id_mat_rama1=\"101\" id_mat_rama2=\"101\" id_mat_rama3=\"101\" "
               "id_mat_rama4=\"101\" id_mat_stv1=\"111\" id_mat_stv2=\"111\" id_mat_stv3=\"111\" "
               "id_mat_stv4=\"111\" id_mat_imp=\"120\" id_zapoln=\"5\" id_vst=\"0\" id_mont=\"0\" "
               "params=\"\"/></Orvanex_4>")
        .arg(w)
        .arg(h)
        .toUtf8();
}

class RecordingPanels : public TEditorPanels
{
public:
    void RefreshOIZag() override { ++header; }
    void ClearProps() override { ++cleared; }
    void ShowCalc(double p, const QStringList &m) override
    {
        price = p;
        messages = m;
    }
    int header = 0;
    int cleared = 0;
    double price = 0;
    QStringList messages;
};

class RecordingDialogs : public TEditorDialogs
{
public:
    void EditAksProperties(TEditorCtl &, int id) override { opened << QStringLiteral("aks %1").arg(id); }
    void EditElemProperties(TEditorCtl &, int id) override { opened << QStringLiteral("elem %1").arg(id); }
    void EditRsklElemProperties(TEditorCtl &, int id) override { opened << QStringLiteral("rskl_elem %1").arg(id); }
    void EditRsklSoedProperties(TEditorCtl &, int id) override { opened << QStringLiteral("rskl_soed %1").arg(id); }
    void EditSoedProperties(TEditorCtl &, int id) override { opened << QStringLiteral("soed %1").arg(id); }
    void EditZapolnProperties(TEditorCtl &, int id) override { opened << QStringLiteral("zapoln %1").arg(id); }
    void EditRazmer(TEditorCtl &, int index) override { opened << QStringLiteral("razmer %1").arg(index); }
    QStringList opened;
};

// Ids of the default rectangle: contour 1, corners 2-5 at (w, 0), (0, 0),
// (0, h), (w, h), bars 6-9 bottom, left, top, right, filling 10, its joints
// 11-14.
enum RectIds { Kontur = 1, CornerBR = 2, CornerBL = 3, CornerTL = 4, CornerTR = 5,
               Bottom = 6, Left = 7, Top = 8, Right = 9, Glass = 10 };

class EditorTest : public ::testing::Test
{
protected:
    EditorTest() : books_(Books())
    {
        ctl.recalc = [this](TQXIzd &izd, bool) {
            build::RecalcFrames(izd);
            izd.calc_messages = calc_messages;
        };
        ctl.price = [this](const TQXIzd &) { return price; };
        ctl.panels = &panels;
        ctl.dialogs = &dialogs;
        ctl.shown = true;
    }

    // The kind-1 document of a product built by `make` on the test system.
    template <typename Make>
    static QByteArray Document(Make make)
    {
        TQXIzd izd{nullptr};
        build::SetUpProduct(izd);
        izd.color = SprCache::current().books().colors.first();
        make(izd);
        return SaveIzdDocument(izd);
    }

    void Open(const QByteArray &document)
    {
        ctl.FDoc = document;
        QString message;
        ASSERT_TRUE(ctl.Open(message)) << message.toStdString();
    }

    // Opens a kind-1 document of a 1000 x 1500 rectangle.
    void OpenRectangle()
    {
        Open(Document([](TQXIzd &izd) { izd.MakeRectangle(1000, 1500); }));
    }

    // A change as an editor command makes it: the model changes, the
    // product is recalculated and a snapshot pushed.
    void MoveCorner(int id, float dx)
    {
        auto *s = static_cast<TQXSoed *>(ctl.FIzd->FindObjectById(id));
        ASSERT_TRUE(s);
        TEditScope scope(ctl);
        s->x += dx;
        ASSERT_TRUE(scope.Commit());
    }

    // A left press on one object, as its pick pass would name it.
    void Click(int id, bool shift = false) { ctl.Press(TMouseButton::Left, shift, 50, 50, {id}, {}); }

    TCadObject *Obj(int id) const { return ctl.FIzd->FindObjectById(id); }

    // Selects exactly these objects.
    void Select(std::initializer_list<int> ids)
    {
        ctl.FIzd->ClearSelection();
        for (int id : ids)
            Obj(id)->selected = true;
        ctl.UpdateSelection();
    }

    build::StandInEngine engine_;
    SprCacheScope books_;
    RecordingPanels panels;
    RecordingDialogs dialogs;
    TEditorCtl ctl{&engine_};
    double price = 1000;
    QStringList calc_messages;
};

} // namespace edtest
