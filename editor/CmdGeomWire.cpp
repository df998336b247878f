/*
 * Answers the geometry commands' questions with the editor window's modal dialogs and connects
 * four actions to their commands. WireCmdGeom first hangs the answering object on the controller,
 * then ties each action to a handler that runs the command, refreshes the action states and
 * redraws the view. The commands reach the dialogs through the controller's pointer.
 */
#include "editor/CmdGeomWire.h"

#include "editor/CmdGeomDialogs.h"
#include "editor/CmdImpost.h"
#include "editor/CmdStvIns.h"
#include "editor/EditorGlView.h"
#include "editor/FrmEDocAccCnt.h"
#include "editor/dialogs/FrmEMove.h"
#include "editor/dialogs/FrmEnterRazmer.h"
#include "editor/dialogs/FrmGetKoord.h"
#include "editor/dialogs/FrmKoordImpostStep.h"
#include "editor/dialogs/IzdDialogs.h"

#include <QAction>
#include <QLineEdit>

namespace {

// The window's answers: its modal dialogs, each created for the question
// and freed after it.
class TWindowGeomDialogs : public QObject, public TCmdGeomDialogs
{
public:
    // Being a QObject child of the window, it is deleted with the window; the controller's pointer
    // does not own it.
    explicit TWindowGeomDialogs(TFrmEDocAccCnt &window) : QObject(&window), window_(window) {}

    bool Move(const TMoveDlgData &data, double &dx, double &dy) override
    {
        TFrmEMove dlg(&window_);
        dlg.SetData(data);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        // The shifts are written after OK only, so a cancelled dialog leaves the caller's values
        // as they were.
        dx = dlg.dx;
        dy = dlg.dy;
        return true;
    }

    bool Imposts(const TImpostDlgInput &input, TImpostDlgResult &result) override
    {
        TFrmKoordImpostStep dlg(&window_);
        dlg.SetInput(input);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        result = dlg.Result();
        return true;
    }

    bool Koord(double &x1, double &y1, double &x2, double &y2) override
    {
        TFrmGetKoord dlg(&window_);
        dlg.SetPoints(x1, y1, x2, y2);
        // Points runs only after OK, and a false from it counts for the caller like Cancel.
        return dlg.exec() == QDialog::Accepted && dlg.Points(x1, y1, x2, y2);
    }

    bool Razmer(QString &text) override
    {
        TFrmEnterRazmer dlg(&window_);
        dlg.ERazmer->setText(text);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        text = dlg.ERazmer->text();
        return true;
    }

    void PropFurn(TEditorCtl &ctl) override { APropFurnExecute(ctl, &window_); }

private:
    TFrmEDocAccCnt &window_;
};

} // namespace

// Call it once per window: a second call would connect each action again, and one click would then
// run its command twice.
void WireCmdGeom(TFrmEDocAccCnt &window)
{
    window.ctl.geom_dialogs = new TWindowGeomDialogs(window);
    const auto wire = [&window](const char *name, void (*command)(TEditorCtl &)) {
        QAction *a = window.findChild<QAction *>(QLatin1String(name));
        if (!a) {
            // The hidden contour insertion has no button of its own.
            a = new QAction(&window);
            a->setObjectName(QLatin1String(name));
            a->setText(QStringLiteral("Вставить контур"));
            a->setVisible(false);
            window.addAction(a);
        }
        // The window is the context object, so the connection ends with it and the captured
        // reference cannot outlive it.
        QObject::connect(a, &QAction::triggered, &window, [&window, command] {
            command(window.ctl);
            window.ApplyStates();
            window.View()->update();
        });
    };
    wire("AZSplitB", AZSplitBExecute);
    wire("AZSplitH", AZSplitHExecute);
    wire("AZStvIns", AZStvInsExecute);
    wire("AZKonturIns", AZKonturInsExecute);
}
