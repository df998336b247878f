#pragma once

// Scripted answers for the dialogs of the editor's geometry commands: each
// question is recorded with what it was shown and answered from the script.

#include "editor/CmdGeomDialogs.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace edtest {

class ScriptedGeomDialogs : public TCmdGeomDialogs
{
public:
    bool Move(const TMoveDlgData &data, double &dx, double &dy) override
    {
        asked << QStringLiteral("move");
        move_shown = data;
        if (while_moving)
            while_moving();
        if (!move_ok)
            return false;
        if (move_answer) {
            dx = move_dx;
            dy = move_dy;
        }
        return true;
    }
    bool Imposts(const TImpostDlgInput &input, TImpostDlgResult &result) override
    {
        asked << QStringLiteral("imposts");
        impost_input = input;
        if (!impost_ok)
            return false;
        result = impost_result;
        return true;
    }
    bool Koord(double &x1, double &y1, double &x2, double &y2) override
    {
        asked << QStringLiteral("koord");
        koord_shown = {x1, y1, x2, y2};
        if (!koord_ok)
            return false;
        if (!koord_answer.isEmpty()) {
            x1 = koord_answer[0];
            y1 = koord_answer[1];
            x2 = koord_answer[2];
            y2 = koord_answer[3];
        }
        return true;
    }
    bool Razmer(QString &text) override
    {
        asked << QStringLiteral("razmer");
        razmer_shown = text;
        if (!razmer_ok)
            return false;
        text = razmer_answer;
        return true;
    }
    void PropFurn(TEditorCtl &) override { asked << QStringLiteral("furn"); }

    QStringList asked;
    TMoveDlgData move_shown;
    // Runs while the move dialog is open (the focus leaves the view).
    std::function<void()> while_moving;
    bool move_ok = true;
    bool move_answer = false; // false: OK with the offsets shown
    double move_dx = 0;
    double move_dy = 0;
    TImpostDlgInput impost_input;
    bool impost_ok = true;
    TImpostDlgResult impost_result;
    QList<double> koord_shown;
    bool koord_ok = true;
    QList<double> koord_answer;
    QString razmer_shown;
    bool razmer_ok = true;
    QString razmer_answer;
};

} // namespace edtest
