#pragma once

#include "core/forms/FrmRefBook.h"
#include "refbooks/ParamBooks.h"

#include <QList>

// "Параметры фурнитуры": the calculation parameters and their values (the
// lists and their rules are TParamBooks). The book, and a chooser of one
// parameter and one of its values: OK returns the current parameter and
// value (SelectedParam, SelectedValue). A parameter or value that settings
// use is neither deleted nor renamed without the user knowing. Without the
// right to edit the technical books only choosing and closing remain.
class TFrmParams : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmParams(TFrmData &data, QWidget *parent = nullptr);

    TParamBooks Books;
    TRefBook *Val;
    TBookPane *ValPane;
    // Parameters the caller already has: choosing one of them is refused.
    QList<int> ExcludedParamIds;

    QVariant SelectedParam() const;
    // Null when the parameter has no value.
    QVariant SelectedValue() const;

    void accept() override;

    // What OK of the name and value dialogs does with the row: a changed
    // name or value that settings use is stored only after the user agreed;
    // false leaves the row unchanged. Names are stored as typed, values
    // trimmed.
    bool AcceptParam(Dataset &row, bool isNew, const QString &name, bool hide);
    bool AcceptValue(Dataset &row, bool isNew, const QString &value);

private:
    bool editParam(Dataset &row, bool isNew);
    bool editValue(Dataset &row, bool isNew);
};
