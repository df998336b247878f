/*
 * Provides the dialogs for one material, for several materials at once, for a material group and
 * for a markup coefficient. The first two share TMatEditors. The single dialog loads a dataset row
 * into the editors, lets OK through only while the article is unique, and writes the fields back
 * on accept. The bulk dialog touches no row: it shows the values the materials have in common,
 * records the columns changed after it is shown, and returns them from Edit(). The last two only
 * set up their input fields.
 */
#include "refbooks/FrmESprMat.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/QXUserLawRights.h"
#include "platform/dataset/Dataset.h"
#include "platform/fb/Query.h"
#include "refbooks/MatEditors.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// QDialog::accept is virtual, so the OK button reaches a dialog's own override. The box is
// returned for callers that need to disable a button.
QDialogButtonBox *okCancel(QDialog *dialog, QVBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName(QStringLiteral("Buttons"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

// The columns the material dialog edits on the page "Основные" and on top.
const QStringList &mainColumns()
{
    // The single dialog both loads and stores by this list, so a column added here needs an editor
    // and a field in the row.
    static const QStringList columns{
        QStringLiteral("NAME"),    QStringLiteral("ART"),         QStringLiteral("TIP_MAT"), QStringLiteral("UNIT"),
        QStringLiteral("UNIT2"),   QStringLiteral("KOEFF"),       QStringLiteral("KOD_SO"),  QStringLiteral("ID_GROUP_COLOR"),
        QStringLiteral("ID_VAL"),  QStringLiteral("KOMMENT"),     QStringLiteral("MASSA"),   QStringLiteral("ID_PRED"),
        QStringLiteral("IS_MONT"), QStringLiteral("TIP_RAZMER"),  QStringLiteral("DUBLE_RASKR")};
    return columns;
}

// Columns of the inner page of a type.
QStringList extraColumns(TMatExtraPage page)
{
    // Decides which inner-page columns accept() writes. A piece has none, so it falls through to
    // the empty list.
    switch (page) {
    case TMatExtraPage::Profile:
        return {QStringLiteral("TYPEL"), QStringLiteral("H_PROF"), QStringLiteral("L"), QStringLiteral("NAPLAV")};
    case TMatExtraPage::Sheet:
        return {QStringLiteral("TYPEL"), QStringLiteral("L")};
    case TMatExtraPage::Accessory:
        return {QStringLiteral("TYPEL"), QStringLiteral("H_PROF"), QStringLiteral("L")};
    case TMatExtraPage::Piece:
        break;
    }
    return {};
}

} // namespace

TFrmESprMat::TFrmESprMat(TFrmData &data, Dataset &row, QWidget *parent) : TMyForm(parent), m_data(data), m_row(row)
{
    setWindowTitle(QStringLiteral("Материал"));
    auto *layout = new QVBoxLayout(this);
    Editors = new TMatEditors(this, layout, data.IBTransaction1, false);
    Buttons = okCancel(this, layout);
    // Loading stays true while the row's values are put in, which sets these changes apart from
    // the user's.
    Editors->Loading = true;
    for (const QString &column : mainColumns())
        Editors->SetValue(column, row.field(column));
    // The columns of all inner pages are loaded, whatever the material's type.
    for (const char *column : {"TYPEL", "H_PROF", "L", "NAPLAV"})
        Editors->SetValue(QLatin1String(column), row.field(QLatin1String(column)));
    Editors->Loading = false;
    // Connected after loading, so that filling the article runs no query. From then on each edit
    // of the text checks it again.
    connect(Editors->EArt, &QLineEdit::textChanged, this, [this] { CheckArticle(); });
    connect(Editors->EArt, &QLineEdit::editingFinished, this, [this] { CheckArticle(); });
    connect(Editors->Pages, &QTabWidget::currentChanged, this, [this] { Editors->ShowExtraPage(Editors->TipMat()); });
    resize(720, 480);
}

// The inner page is matched to the loaded type, and the first article check sets the state of OK
// before the user types anything.
void TFrmESprMat::FormShow()
{
    TMyForm::FormShow();
    Editors->ShowExtraPage(Editors->TipMat());
    CheckArticle();
    Editors->Pages->setCurrentIndex(0);
}

// OK is enabled only when the procedure returns 0 for the article. Another number, no row at all
// or a failed query disables it and shows the warning, so an article that could not be checked is
// not stored.
void TFrmESprMat::CheckArticle()
{
    bool unique = true;
    try {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select x from GET_KOL_ART(:art, :id_mat)"));
        q.setParam(QStringLiteral("art"), Editors->EArt->text());
        // A new material has no id yet and is passed as 0.
        const QVariant id = m_row.field(QStringLiteral("ID_MAT"));
        q.setParam(QStringLiteral("id_mat"), id.isNull() ? 0 : id.toInt());
        q.execute();
        unique = q.next() && q.toInt(0) == 0;
    } catch (const std::exception &e) {
        unique = false;
        ReportError(e);
    }
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(unique);
    Editors->LArtWarning->setVisible(!unique);
}

void TFrmESprMat::accept()
{
    // The check runs once more right before storing, and the button's state carries its result.
    CheckArticle();
    if (!Buttons->button(QDialogButtonBox::Ok)->isEnabled())
        return;
    for (const QString &column : mainColumns())
        m_row.setField(column, Editors->Value(column));
    // Without a type no inner column is written. Otherwise only those of the type's page are: a
    // sheet sets TYPEL and L, and leaves H_PROF and NAPLAV in the row as they were.
    const QVariant tipMat = Editors->TipMat();
    if (!tipMat.isNull()) {
        Editors->ShowExtraPage(tipMat);
        for (const QString &column : extraColumns(MatExtraPageOf(tipMat.toInt()))) {
            QVariant value = Editors->Value(column);
            // A profile with no kind chosen is stored as kind 0.
            if (column == QLatin1String("TYPEL") && value.isNull())
                value = 0;
            // Other columns may be stored as null; only TYPEL is replaced by 0, on whichever page
            // has it.
            m_row.setField(column, value);
        }
    }
    TMyForm::accept();
}

TFrmESelSprMat::TFrmESelSprMat(TFrmData &data, const QList<int> &ids, QWidget *parent) : TMyForm(parent)
{
    setWindowTitle(QStringLiteral("Изменение материалов"));
    auto *layout = new QVBoxLayout(this);
    Editors = new TMatEditors(this, layout, data.IBTransaction1, true);
    Buttons = okCancel(this, layout);
    // Name and article belong to a single material, so they cannot be set for several.
    Editors->EName->setEnabled(false);
    Editors->EArt->setEnabled(false);
    // A column on which the materials differ has no common value and is loaded as null.
    m_common = MatCommonValues(data.IBTransaction1, ids);
    Editors->Loading = true;
    for (const QString &column : MatBulkColumns())
        Editors->SetValue(column, m_common.value(column));
    Editors->Loading = false;
    // Assigned only after loading, so the common values are not recorded as changes. A column
    // changed twice keeps its last value.
    Editors->Changed = [this](const QString &column, const QVariant &value) {
        m_changed.insert(column, value);
        if (column == QLatin1String("TIP_MAT"))
            Editors->ShowExtraPage(value);
    };
    resize(720, 480);
}

void TFrmESelSprMat::FormShow()
{
    TMyForm::FormShow();
    Editors->Pages->setCurrentIndex(0);
    const QVariant tipMat = m_common.value(QStringLiteral("TIP_MAT"));
    if (tipMat.isNull()) {
        // Differing types: no inner page.
        for (int page = 0; page < Editors->ExtraPages->count(); ++page)
            Editors->ExtraPages->setTabVisible(page, page == int(TMatExtraPage::Piece));
        Editors->ExtraPages->setCurrentIndex(int(TMatExtraPage::Piece));
    } else {
        Editors->ShowExtraPage(tipMat);
    }
    // Whatever setting up the pages may have recorded is dropped; only changes made from here on
    // count.
    m_changed.clear();
}

// Meaningful once the dialog has closed: unless it was accepted, the edit is empty and the
// recorded changes are ignored.
TMatBulkEdit TFrmESelSprMat::Edit() const
{
    if (result() != QDialog::Accepted)
        return {};
    return MatBulkEdit(m_changed);
}

TFrmESprGMat::TFrmESprGMat(TFrmData &data, QWidget *parent) : TMyForm(parent), m_data(data)
{
    setWindowTitle(QStringLiteral("Группа материалов"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EName = new QLineEdit(this);
    EName->setObjectName(QStringLiteral("EName"));
    EName->setMaxLength(100);
    EKoeff_Put = new QDoubleSpinBox(this);
    EKoeff_Put->setObjectName(QStringLiteral("EKoeff_Put"));
    EKoeff_Put->setDecimals(4);
    EKoeff_Put->setRange(0, 1000000);
    LKoeff = new QLabel(QStringLiteral("Коэффициент цены закупа:"), this);
    form->addRow(QStringLiteral("Наименование"), EName);
    form->addRow(LKoeff, EKoeff_Put);
    layout->addLayout(form);
    okCancel(this, layout);
    resize(380, 120);
}

void TFrmESprGMat::FormShow()
{
    TMyForm::FormShow();
    // The label and the editor are hidden together from users without the right to see purchase
    // prices. The right is read at each showing.
    const bool purchase = m_data.Rights[Right::ViewPurchasePrices];
    LKoeff->setVisible(purchase);
    EKoeff_Put->setVisible(purchase);
}

TFrmGetKoeffGroup::TFrmGetKoeffGroup(QWidget *parent) : TMyForm(parent)
{
    setWindowTitle(QStringLiteral("Коэффициент наценки на все группы"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Введите коэффициент наценки на все группы материалов"), this));
    cxSpinEdit1 = new QDoubleSpinBox(this);
    cxSpinEdit1->setObjectName(QStringLiteral("cxSpinEdit1"));
    cxSpinEdit1->setDecimals(4);
    cxSpinEdit1->setRange(0, 1000000);
    // The arrows move by 0.1, while four decimals can still be typed, as in 1.2575.
    cxSpinEdit1->setSingleStep(0.1);
    layout->addWidget(cxSpinEdit1);
    okCancel(this, layout);
    resize(380, 110);
}
