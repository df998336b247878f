#pragma once

class QObject;
class TFrmData;
class TRefBook;

// The lists of the mosquito-net book with their rules, without a window: the
// kinds of nets and the bill of materials of the current kind. Kind keys lie
// above every key that lines still hold; lines are numbered within their
// kind. A deleted kind takes its lines and their parameter conditions, a
// deleted line its conditions. Editing needs the right to edit the technical
// books.
class TNetBooks
{
public:
    // Sets the rules on `kinds` and makes the line list, a child of `owner`
    // that follows the current kind.
    TNetBooks(TFrmData &data, TRefBook &kinds, QObject *owner);
    TNetBooks(const TNetBooks &) = delete;
    TNetBooks &operator=(const TNetBooks &) = delete;

    TRefBook &Kinds;
    TRefBook *Cnt;
};
