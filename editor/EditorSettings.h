#pragma once

// The view settings the editor reads from the constants store when its window
// is made. Nothing is written back; from then on the window's controls hold
// them.

#include <QString>

#include <functional>

namespace fb {
class Transaction;
}

struct TEditorSettings
{
    int razmer_wmf = 5;              // "Размер текста в чертеже, %"
    int razmer_cad = 5;              // "Размер текста в CAD, %"
    QString grid_step_text = QStringLiteral("50"); // "Шаг сетки, мм:"
    int grid_step = 50;
    bool snap_grid = true;  // always on; GRID_SNAP is not read
    bool show_grid = false;
    int alfa = 0;           // "Прозрачность"
    bool view_3d = false;   // the view opens in 2D; CAD_3D is not read
    bool smooth = false;
    bool auto_zoom = true;
};

// One constant as SP_CONST_GET gives it: the integer and the text (0 and
// empty for a missing key).
struct TEditorConst
{
    int i_value = 0;
    QString s_value;
};

// The settings from a reader of constants and the login's RAZMER_WMF.
TEditorSettings EditorSettingsFrom(const std::function<TEditorConst(const QString &name)> &get,
                                   int razmer_wmf);

// Reads the constants through SP_CONST_GET (prepared once, run per key). A
// store that cannot be read is written to the log and gives the defaults, so
// that a damaged constants table never keeps the editor from opening.
TEditorSettings LoadEditorSettings(fb::Transaction &transaction, int razmer_wmf);
