#pragma once

// How the order code opens the editor for one order line: the product
// document goes in (with the scale of a typical construction of another
// size), and on the result 1 the last snapshot, the picture and the
// recalculated product come back.

#include <QByteArray>
#include <QString>

#include <memory>

class QWidget;
class TFrmData;
class TQXIzd;
class TSpecEngine;

struct TEditorRun
{
    // In: the data module the editor reads its settings and lists from;
    // none for an editor without a database.
    TFrmData *data = nullptr;
    // In: the order line's document; out on the result 1: the product as saved.
    QByteArray document;
    // Wanted size over stored size (EditorScale); 0 for no scaling.
    double scale_x = 0;
    double scale_y = 0;
    // In: the currency name of the line's order, shown after the price.
    QString val_name;
    // Out on the result 1.
    QByteArray picture;
    std::unique_ptr<TQXIzd> izd;
};

// Shows the editor modally, its product calculating with `engine`, and
// returns its modal result: 1 saved, anything else nothing saved (the run's
// outputs stay as they were).
int RunEditor(QWidget *parent, TSpecEngine *engine, TEditorRun &run);
