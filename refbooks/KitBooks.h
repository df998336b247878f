#pragma once

class QObject;
class TFrmData;
class TRefBook;

// The lists of the kits book with their rules, without a window: the kits
// that fittings lines bring in, the lines of the current kit and the
// parameter conditions of the current line (kept in the kits' own table).
// Kit keys lie above every key that lines, conditions or fittings lines still
// hold; lines are numbered within their kit, conditions within their line. A
// deleted kit or line takes its lines and conditions; a kit that fittings
// settings name stays. Editing needs the right to edit the technical books.
class TKitBooks
{
public:
    // Sets the rules on `kits` and makes the line and condition lists,
    // children of `owner`, each following the list above it.
    TKitBooks(TFrmData &data, TRefBook &kits, QObject *owner);
    TKitBooks(const TKitBooks &) = delete;
    TKitBooks &operator=(const TKitBooks &) = delete;

    TRefBook &Kits;
    TRefBook *Cnt;
    TRefBook *Params;
};
