/*
 * Builds an edit dialog from a list of field descriptions and moves values between its editors and
 * one dataset row. The constructor makes an editor for each description and names it after its
 * field; later reads and writes find the editor by that name and choose the conversion by widget
 * class. load() fills the editors and keeps what they then report, and accept() compares against
 * that record to decide which fields to write. The row is held by reference, so it has to outlive
 * the dialog.
 */
#include "core/forms/FrmRefEdit.h"

#include "platform/dataset/Dataset.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const char kColorProperty[] = "winColor";

// The raw value stays in a property of the button because the background alone cannot tell null
// from white: both look white, and the ellipsis marks null.
void showColor(QPushButton *button, const QVariant &value)
{
    button->setProperty(kColorProperty, value);
    const QColor color = value.isNull() ? QColor(Qt::white) : WinColorToQColor(value.toInt());
    button->setStyleSheet(QStringLiteral("background-color: %1").arg(color.name()));
    button->setText(value.isNull() ? QStringLiteral("…") : QString());
}

// The object name set at the end is what Editor() searches for, so a field name must be unique
// within the dialog.
QWidget *makeEditor(const TEditField &f, QWidget *parent)
{
    QWidget *editor = nullptr;
    switch (f.kind) {
    case TEditField::Text:
        editor = new QLineEdit(parent);
        break;
    case TEditField::Memo:
        editor = new QPlainTextEdit(parent);
        break;
    case TEditField::Int: {
        auto *spin = new QSpinBox(parent);
        spin->setRange(int(f.min), int(f.max));
        editor = spin;
        break;
    }
    case TEditField::Float: {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setDecimals(4);
        spin->setRange(f.min, f.max);
        editor = spin;
        break;
    }
    case TEditField::Date: {
        auto *date = new QDateEdit(parent);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        editor = date;
        break;
    }
    case TEditField::Combo: {
        auto *combo = new QComboBox(parent);
        setComboItems(*combo, f.items);
        editor = combo;
        break;
    }
    case TEditField::Check:
        // A check box carries its own caption, which is why the constructor adds it without a
        // label.
        editor = new QCheckBox(f.caption, parent);
        break;
    case TEditField::Color: {
        auto *button = new QPushButton(parent);
        QObject::connect(button, &QPushButton::clicked, button, [button] {
            const QVariant current = button->property(kColorProperty);
            const QColor chosen = QColorDialog::getColor(
                current.isNull() ? QColor(Qt::white) : WinColorToQColor(current.toInt()), button->window());
            // Cancelling the colour dialog gives an invalid colour and leaves the value, null
            // included, as it was.
            if (chosen.isValid())
                showColor(button, QColorToWinColor(chosen));
        });
        editor = button;
        break;
    }
    }
    editor->setObjectName(f.field);
    editor->setEnabled(f.enabled);
    return editor;
}

} // namespace

// Red is the lowest byte: 0x00302010 gives red 16, green 32 and blue 48, and QColorToWinColor()
// packs them back into the same number.
QColor WinColorToQColor(int color)
{
    const auto c = quint32(color);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

int QColorToWinColor(const QColor &color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

TFrmRefEdit::TFrmRefEdit(Dataset &row, const QString &caption, const QList<TEditField> &fields, QWidget *parent)
    : TMyForm(parent), Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      m_row(row), m_fields(fields)
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    QHash<QString, QFormLayout *> forms;
    QFormLayout *plain = nullptr;
    // Finds or makes the form layout for a field's page and group. The line break in the key keeps
    // the two apart: page "AB" with group "C" and page "A" with group "BC" get different keys.
    const auto formOf = [&](const TEditField &f) -> QFormLayout * {
        const QString key = f.page + QLatin1Char('\n') + f.group;
        if (QFormLayout *form = forms.value(key))
            return form;
        QWidget *host = this;
        QBoxLayout *hostLayout = layout;
        if (!f.page.isEmpty()) {
            if (!Pages) {
                Pages = new QTabWidget(this);
                Pages->setObjectName(QStringLiteral("PageControl"));
                layout->addWidget(Pages, 1);
            }
            QWidget *page = nullptr;
            for (int i = 0; i < Pages->count(); ++i)
                if (Pages->tabText(i) == f.page)
                    page = Pages->widget(i);
            if (!page) {
                page = new QWidget(Pages);
                new QVBoxLayout(page);
                Pages->addTab(page, f.page);
            }
            host = page;
            hostLayout = static_cast<QBoxLayout *>(page->layout());
        }
        auto *form = new QFormLayout;
        if (f.group.isEmpty()) {
            if (f.page.isEmpty() && plain)
                return plain;
            hostLayout->addLayout(form);
            if (f.page.isEmpty())
                plain = form;
        } else {
            auto *box = new QGroupBox(f.group, host);
            box->setLayout(form);
            hostLayout->addWidget(box);
        }
        forms.insert(key, form);
        return form;
    };
    for (const TEditField &f : m_fields) {
        QFormLayout *form = formOf(f);
        QWidget *editor = makeEditor(f, this);
        if (f.kind == TEditField::Check)
            form->addRow(editor);
        else
            form->addRow(f.caption, editor);
    }
    // The stretch goes in after all the rows, so spare height falls below the editors.
    if (Pages)
        for (int i = 0; i < Pages->count(); ++i)
            static_cast<QBoxLayout *>(Pages->widget(i)->layout())->addStretch(1);
    layout->addStretch(0);
    layout->addWidget(Buttons);
    Buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    Buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
    connect(Buttons, &QDialogButtonBox::accepted, this, &TFrmRefEdit::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TFrmRefEdit::reject);
    // This comes last because load() finds the editors by name, and they must exist by now.
    load();
}

// The search goes through all descendants, so editors inside tabs and groups are found; an unknown
// name gives null.
QWidget *TFrmRefEdit::Editor(const QString &field) const
{
    return findChild<QWidget *>(field);
}

QVariant TFrmRefEdit::EditorValue(const QString &field) const
{
    QWidget *w = Editor(field);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        return e->toPlainText();
    if (auto *e = qobject_cast<QSpinBox *>(w))
        return e->value();
    if (auto *e = qobject_cast<QDoubleSpinBox *>(w))
        return e->value();
    if (auto *e = qobject_cast<QDateEdit *>(w))
        return e->date();
    if (auto *e = qobject_cast<QComboBox *>(w))
        return e->currentData();
    if (auto *e = qobject_cast<QCheckBox *>(w)) {
        // With exactly two items the box stands for their values; otherwise it gives a plain bool.
        for (const TEditField &f : m_fields)
            if (f.field == field && f.items.size() == 2)
                return f.items.at(e->isChecked() ? 0 : 1).value;
        return e->isChecked();
    }
    if (auto *e = qobject_cast<QPushButton *>(w))
        return e->property(kColorProperty);
    return QVariant();
}

// A date editor cannot be empty, so null shows today; a combo without a matching item goes to
// index -1 and then reads back as null.
void TFrmRefEdit::SetEditorValue(const QString &field, const QVariant &value)
{
    QWidget *w = Editor(field);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(value.toString());
    else if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        e->setPlainText(value.toString());
    else if (auto *e = qobject_cast<QSpinBox *>(w))
        e->setValue(value.toInt());
    else if (auto *e = qobject_cast<QDoubleSpinBox *>(w))
        e->setValue(value.toDouble());
    else if (auto *e = qobject_cast<QDateEdit *>(w))
        e->setDate(value.toDate().isValid() ? value.toDate() : QDate::currentDate());
    else if (auto *e = qobject_cast<QComboBox *>(w))
        e->setCurrentIndex(value.isNull() ? -1 : e->findData(value));
    else if (auto *e = qobject_cast<QCheckBox *>(w)) {
        // With two items, only a value equal to the first one checks the box; null or anything
        // else leaves it unchecked.
        bool checked = value.toBool();
        for (const TEditField &f : m_fields)
            if (f.field == field && f.items.size() == 2)
                checked = !value.isNull() && value == f.items.at(0).value;
        e->setChecked(checked);
    } else if (auto *e = qobject_cast<QPushButton *>(w))
        showColor(e, value);
}

void TFrmRefEdit::load()
{
    m_loaded.clear();
    for (const TEditField &f : m_fields) {
        SetEditorValue(f.field, m_row.field(f.field));
        // Read back from the editor, not taken from the row: 1.23456 shows as 1.2346 in a
        // four-decimal box, and comparing that with the row would look like a user's change. Entry
        // i belongs to field i, which accept() relies on.
        m_loaded.append(EditorValue(f.field));
    }
}

void TFrmRefEdit::FormShow()
{
    TMyForm::FormShow();
    if (Pages)
        Pages->setCurrentIndex(0);
    // Tabs are made in field order, so if the first field has a page, that page is tab 0 and the
    // editor is visible when it takes the focus.
    if (!m_fields.isEmpty())
        if (QWidget *first = Editor(m_fields.first().field))
            first->setFocus();
}

void TFrmRefEdit::accept()
{
    if (CanClose && !CanClose())
        return;
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString &field = m_fields.at(i).field;
        // An empty Int field whose range allows 0 shows 0, so 0 is written although it equals
        // m_loaded; a null colour still reads as null and is skipped.
        const QVariant value = EditorValue(field);
        // What the editor showed of an empty field is stored as shown.
        if (value != m_loaded.at(i) || (m_row.field(field).isNull() && !value.isNull()))
            m_row.setField(field, value);
    }
    TMyForm::accept();
}
