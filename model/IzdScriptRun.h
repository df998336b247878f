#pragma once

// The product command script: read and run over a product.
//
// A script holds one command per line, recognised by the start of the line
// whatever its case: "SetSystem(id_sys)", "CreateNewIzd(w, h)",
// "Split(x1, y1, x2, y2, contour, filling)" and
// "InsStv(contour, filling, id_tip_furn, id_var, params, n_pl, flag)".
// Any other line (blank, a comment, a command after a blank) is skipped.
// Contours and fillings are numbered from 0; a command naming one the
// product does not have does nothing.

#include <QString>

#include <chrono>
#include <stdexcept>

class TQXIzd;

// A script that cannot run: a number that is not a whole number or a command
// short of arguments. The text names the line (from 1).
class IzdScriptError : public std::runtime_error
{
public:
    IzdScriptError(int line, const QString &text);
    int line;
    QString text;
};

// How long a script's commands may run: scripts also come from outside (the
// web's queue), and one of endless splits must not hold the program.
inline constexpr std::chrono::seconds IzdScriptTimeLimit{10};

// Runs the script over the product. Every line is read first: a bad line
// throws IzdScriptError and leaves the product untouched. A command due
// after the deadline is not run: IzdScriptError names its line.
void RunIzdScript(TQXIzd &izd, const QString &script,
                  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() +
                                                                   IzdScriptTimeLimit);
