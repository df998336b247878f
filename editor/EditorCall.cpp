/*
 * Runs the modal editor on one order line and copies its results back only on ResultOk; the
 * product is moved out, leaving the editor without one.
 */
#include "editor/EditorCall.h"

#include "editor/FrmEDocAccCnt.h"
#include "model/QXIzd.h"

int RunEditor(QWidget *parent, TSpecEngine *engine, TEditorRun &run)
{
    TFrmEDocAccCnt editor(engine, run.data, parent);
    editor.SetScale(run.scale_x, run.scale_y);
    editor.SetDocument(run.document);
    editor.SetValName(run.val_name);
    const int result = editor.exec();
    if (result == ResultOk) {
        run.document = editor.Document();
        run.picture = editor.Picture();
        run.izd = std::move(editor.ctl.FIzd);
    }
    return result;
}
