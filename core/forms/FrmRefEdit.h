#pragma once

#include "core/forms/MyForm.h"
#include "platform/grid/ComboItems.h"

#include <QList>
#include <QString>

#include <functional>

class Dataset;
class QDialogButtonBox;
class QTabWidget;

// One editor of a reference book's edit dialog, bound to a field of the
// book's row.
struct TEditField
{
    enum Kind {
        Text,   // one line
        Memo,   // several lines
        Int,    // spin box
        Float,  // number
        Date,
        Combo,  // one of `items`
        Check,  // items[0] the checked value, items[1] the unchecked one
        Color,  // a Windows colour value 0x00BBGGRR, picked from a colour dialog
    };
    TEditField(const QString &field, const QString &caption, Kind kind = Text, const ComboItems &items = {},
               const QString &page = {}, const QString &group = {}, double min = -999999999, double max = 999999999,
               bool enabled = true)
        : field(field), caption(caption), kind(kind), items(items), page(page), group(group), min(min), max(max),
          enabled(enabled)
    {
    }

    QString field;
    QString caption;
    Kind kind;
    ComboItems items;
    // The tab the editor stands on; editors without one stand on the form.
    QString page;
    // A framed group of editors within the page.
    QString group;
    // Int and Float ranges.
    double min;
    double max;
    bool enabled;
};

// The edit dialog of a reference book: OK and Cancel under the editors of
// the row. The editors show the row's values when the dialog opens; OK
// writes into the row the fields the user changed and the empty fields as
// their editors showed them, and the book then stores the row; Cancel
// writes nothing.
//
// Each book's dialog is a class of its own (its layout and translation go by
// the class name) that passes its caption and editors:
//
//   class TFrmESprBrig : public TFrmRefEdit
//   {
//       Q_OBJECT
//   public:
//       TFrmESprBrig(Dataset &row, QWidget *parent)
//           : TFrmRefEdit(row, QStringLiteral("Бригада"), {{"NAME", "Наименование"}, ...}, parent) {}
//   };
class TFrmRefEdit : public TMyForm
{
    Q_OBJECT

public:
    TFrmRefEdit(Dataset &row, const QString &caption, const QList<TEditField> &fields, QWidget *parent = nullptr);

    // The editor of a field (its object name is the field's name).
    QWidget *Editor(const QString &field) const;
    // The value the editor holds now; what OK would store.
    QVariant EditorValue(const QString &field) const;
    void SetEditorValue(const QString &field, const QVariant &value);

    // Runs on OK before anything is written; false keeps the dialog open.
    std::function<bool()> CanClose;

    QTabWidget *Pages = nullptr;
    QDialogButtonBox *Buttons;

    void accept() override;

protected:
    void FormShow() override;

private:
    void load();

    Dataset &m_row;
    QList<TEditField> m_fields;
    QList<QVariant> m_loaded;
};

// Shows a Windows colour value (0x00BBGGRR) as a colour, and back.
QColor WinColorToQColor(int color);
int QColorToWinColor(const QColor &color);
