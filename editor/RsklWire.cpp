// The glazing-bar actions of the editor window, its star centre leaving with
// the mouse, and the dialogs the glazing-bar commands ask.

#include "editor/EditorGlView.h"
#include "editor/FrmEDocAccCnt.h"
#include "editor/RsklCommands.h"
#include "editor/RsklTools.h"
#include "editor/dialogs/FrmCADRasklProperty.h"
#include "editor/dialogs/FrmRsklNewElemCoord.h"
#include "editor/dialogs/FrmRsklStar.h"

#include <QAction>
#include <QComboBox>
#include <QSlider>
#include <QToolBar>

// Connects the glazing-bar commands of the editor window to the controller: callbacks open modal
// dialogs when a command needs values, the line preview is chained onto the view's drawing, and
// each triggered action runs its command and then one shared refresh. The refresh makes the
// buttons follow the controller's switches, not the other way round. The window must already own
// the named actions, the tool bar and the view, and a draw hook set after this call would drop the
// preview.
void WireRskl(TFrmEDocAccCnt &w)
{
    TEditorCtl &ctl = w.ctl;
    ctl.rskl.ask_layout = [&w](const TRsklLayoutAsk &ask, TRsklLayoutParams &params) {
        TFrmCADRasklProperty dialog(&w);
        dialog.frame_thickness = ask.frame_thickness;
        if (!ask.geometry)
            dialog.DisableGeometry();
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Written only after acceptance, so a cancelled dialog returns false and leaves the
        // caller's parameters as they were.
        params = dialog.Values();
        return true;
    };
    ctl.rskl.ask_star = [&w](TRsklStarValues &values) {
        TFrmRsklStar dialog(&w);
        dialog.SetValues(values);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        values = dialog.Values();
        return true;
    };

    ctl.rskl.show_new_elem_coord = [&w](const TQXIzd &izd) {
        TFrmRsklNewElemCoord dialog(&w);
        dialog.SetProduct(izd);
        dialog.exec();
    };
    // The init-capture copies the earlier hook before the assignment replaces it; calling the
    // member from inside would recurse without end. The preview comes after the product and is
    // left out of the pick pass.
    w.View()->drawProduct = [draw = w.View()->drawProduct, &w](gl::GlApi &api, bool pick) {
        if (draw)
            draw(api, pick);
        if (!pick)
            DrawRsklLinePreview(w.ctl, api);
    };

    auto *edit = new QAction(QStringLiteral("Редактирование раскладки"), &w);
    edit->setObjectName(QStringLiteral("ARasklEdit"));
    edit->setToolTip(QStringLiteral("Вход в режим редактирования раскладки"));
    edit->setCheckable(true);
    w.addAction(edit);
    // On an empty tool bar value(0) gives null, and insertAction then appends.
    w.ToolBar2->insertAction(w.ToolBar2->actions().value(0), edit);
    QAction *line = w.findChild<QAction *>(QStringLiteral("ARasklLine"));
    QAction *star = w.findChild<QAction *>(QStringLiteral("ARsklStar"));
    line->setCheckable(true);
    line->setToolTip(QStringLiteral("Создание элемента раскладки по двум соединениям"));
    star->setCheckable(true);

    // After every command: the switches as the controller has them, the
    // enabled commands and a new frame.
    const auto after = [&w, edit, line, star] {
        // A checkable action has already flipped itself when triggered arrives, so its state is
        // set again from the controller in case the command decided otherwise. setChecked does not
        // emit triggered, so this cannot start a command again.
        edit->setChecked(w.ctl.rskl.edit);
        line->setChecked(w.ctl.rskl.line);
        star->setChecked(w.ctl.rskl.star);
        w.ApplyStates();
        w.View()->update();
    };
    const auto wire = [&w, after](const char *name, void (*command)(TEditorCtl &)) {
        QAction *a = w.findChild<QAction *>(QLatin1String(name));
        // The refresh is captured by value because this function's locals are gone by the time an
        // action fires.
        QObject::connect(a, &QAction::triggered, &w, [&w, after, command] {
            command(w.ctl);
            after();
        });
    };
    wire("ARasklNew", ARasklNewExecute);
    wire("ARasklLine", ARasklLineExecute);
    wire("ARsklStar", ARsklStarExecute);
    wire("ARasklDel", ARasklDelExecute);
    wire("ARsklDelAll", ARsklDelAllExecute);
    wire("ARasklElemSplit", ARasklElemSplitExecute);
    wire("AUnionRsklElem", AUnionRsklElemExecute);
    wire("ARsklSoedSplit", ARsklSoedSplitExecute);
    wire("AAlingRskl", AAlingRsklExecute);
    wire("ARsklNewElemCoord", ARsklNewElemCoordExecute);
    // Reached only by its action, not from the tool bar.
    w.findChild<QAction *>(QStringLiteral("ARsklNewElemCoord"))->setVisible(false);
    QObject::connect(edit, &QAction::triggered, &w, [&w, after] {
        ARasklEditExecute(w.ctl);
        // Edit mode sets the slider to 50, and leaving it returns the slider to its minimum. Both
        // controls are set after the command so that they show the state it left.
        w.bAlfa->setValue(w.ctl.rskl.edit ? 50 : w.bAlfa->minimum());
        w.CmbRazmer->setCurrentIndex(w.ctl.DimMode);
        after();
    });
    QObject::connect(w.View(), &TEditorGlView::left, &w, [&w] {
        DiscardStarCentre(w.ctl);
        w.View()->update();
    });
}
