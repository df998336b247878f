#pragma once

class QObject;
class TFrmData;
class TRefBook;

// The lists of the parameters book with their rules, without a window: the
// calculation parameters and the values of the current parameter. A new
// parameter takes a key above every one that values still hold; value keys
// run over the whole table, so two parameters never share one. A parameter
// or value that settings use is not deleted; a deleted parameter takes its
// values along. Editing needs the right to edit the technical books.
class TParamBooks
{
public:
    // Sets the rules on `names` and makes the value list, a child of `owner`
    // that follows the current parameter.
    TParamBooks(TFrmData &data, TRefBook &names, QObject *owner);
    TParamBooks(const TParamBooks &) = delete;
    TParamBooks &operator=(const TParamBooks &) = delete;

    TRefBook &Names;
    TRefBook *Val;
};
