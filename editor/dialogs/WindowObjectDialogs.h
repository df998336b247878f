#pragma once

// The object commands' dialogs as the editor window shows them: each call
// creates the dialog over the window, shows it modally and reads it back.

#include "editor/CmdObjectDialogs.h"

class QWidget;
class TFrmData;

class TWindowObjectDialogs : public TObjectCmdDialogs
{
public:
    // Without a data module the dialogs that need the database lists refuse.
    TWindowObjectDialogs(TFrmData *data, QWidget *window) : m_data(data), m_window(window) {}

    bool GetKoord(double &x1, double &y1, double &x2, double &y2) override;
    bool InsertRazdv(const TQXSpr_Sys &sys, TRazdvAnswer &answer) override;
    bool SelectAks(const TQXIzd &izd, TSelectAksAnswer &answer) override;
    bool SelectMosk(const TQXIzd &izd, int &id_mosk, QStringList &params) override;

private:
    TFrmData *m_data;
    QWidget *m_window;
};
