#pragma once

class QObject;
class TFrmData;
class TRefBook;

// The lists of the fillings book with their rules, without a window: the
// filling elements with the materials each brings along, and the typical
// fillings with their layers in order. Element and filling keys lie above
// every key that lines (and, for fillings, profile systems and glazing bars)
// still hold; lines are numbered within their owner. A deleted element or
// typical filling takes its lines; a typical filling that a profile system
// or glazing bar names stays. Editing needs the right to edit the technical
// books.
class TFillingBooks
{
public:
    // Sets the rules on `elems` and makes the other lists, children of
    // `owner`: the element lines follow the current element, the layers the
    // current typical filling.
    TFillingBooks(TFrmData &data, TRefBook &elems, QObject *owner);
    TFillingBooks(const TFillingBooks &) = delete;
    TFillingBooks &operator=(const TFillingBooks &) = delete;

    TRefBook &Elems;
    TRefBook *ElemCnt;
    TRefBook *Zag;
    TRefBook *Cnt;
};
