/*
 * Shows the object commands' dialogs modally over the editor window and hands their answers back
 * through reference parameters. True means the user accepted, and a caller should use the answer
 * only then. The three dialogs that read database lists return false at once without a data
 * module, while the coordinate dialog needs none.
 */
#include "editor/dialogs/WindowObjectDialogs.h"

#include "core/FrmData.h"
#include "editor/dialogs/FrmGetKoord.h"
#include "editor/dialogs/FrmInsertRazdv.h"
#include "editor/dialogs/FrmSelectAks.h"
#include "editor/dialogs/FrmSelectMosk.h"

bool TWindowObjectDialogs::GetKoord(double &x1, double &y1, double &x2, double &y2)
{
    TFrmGetKoord dialog(m_window);
    dialog.SetPoints(x1, y1, x2, y2);
    // The points are read back only after acceptance, and the call still fails when Points reports
    // false.
    return dialog.exec() == QDialog::Accepted && dialog.Points(x1, y1, x2, y2);
}

bool TWindowObjectDialogs::InsertRazdv(const TQXSpr_Sys &sys, TRazdvAnswer &answer)
{
    if (!m_data)
        return false;
    TFrmInsertRazdv dialog(m_data->IBTransaction1, sys, databaseValueSource(m_data->IBTransaction1), m_window);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answer = dialog.Answer();
    return true;
}

bool TWindowObjectDialogs::SelectAks(const TQXIzd &izd, TSelectAksAnswer &answer)
{
    if (!m_data)
        return false;
    TFrmSelectAks dialog(m_data->IBTransaction1, &izd, databaseValueSource(m_data->IBTransaction1), m_window);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answer = dialog.Answer();
    return true;
}

bool TWindowObjectDialogs::SelectMosk(const TQXIzd &izd, int &id_mosk, QStringList &params)
{
    if (!m_data)
        return false;
    TFrmSelectMosk dialog(databaseValueSource(m_data->IBTransaction1), m_window);
    dialog.izd = &izd;
    // The caller's current choice is the starting state of the dialog; it is overwritten only
    // after acceptance.
    dialog.id_mosk = id_mosk;
    dialog.params = params;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    id_mosk = dialog.id_mosk;
    params = dialog.params;
    return true;
}
