/*
 * Shows one customer's data in a two-page dialog and gives back what was entered. The constructor
 * fills the widgets from a TPredValues and reads from the database just the customer groups and
 * the requisite names; Values() builds a fresh TPredValues from the widgets. m_rekvIds links the
 * two by holding the requisite key for each grid row. Saving is left to the caller, after OK.
 */
#include "refbooks/FrmNewPred.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "platform/fb/Query.h"
#include "core/forms/RefBook.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A disabled box still holds its value, so without the right to assign discounts Values() returns
// the one given. The box rounds to two decimals and cuts to 0..100: 7.126 comes back as 7.13, and
// 120 as 100.
QDoubleSpinBox *percent(QWidget *parent, const char *name, double value, bool enabled)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(0, 100);
    spin->setDecimals(2);
    spin->setValue(value);
    spin->setEnabled(enabled);
    return spin;
}

QLineEdit *line(QWidget *parent, const char *name, const QString &text)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

TFrmNewPred::TFrmNewPred(TFrmData &data, const TPredValues &values, bool withRequisites, QWidget *parent)
    : TMyForm(parent), PageControl(new QTabWidget(this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("Новый клиент"));
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto *main = new QWidget(PageControl);
    auto *form = new QFormLayout(main);
    // An empty name is replaced by a ready one, so pressing OK straight away still yields a named
    // customer.
    cxEName = line(main, "cxEName", values.name.isEmpty() ? QStringLiteral("Новый клиент") : values.name);
    cxEAdres = line(main, "cxEAdres", values.adres);
    cxEPhone = line(main, "cxEPhone", values.phone);
    cxGroup = new QComboBox(main);
    cxGroup->setObjectName(QStringLiteral("cxGroup"));
    cxINN = line(main, "cxINN", values.inn);
    cxPassport = line(main, "cxPassport", values.passport);
    // One right governs all four discounts.
    const bool discounts = data.Rights[Right::AssignClientDiscounts];
    EAccPrc = percent(main, "EAccPrc", values.s_acc_prc, discounts);
    EIzdPrc = percent(main, "EIzdPrc", values.s_izd_prc, discounts);
    EAksPrc = percent(main, "EAksPrc", values.s_aks_prc, discounts);
    EJobPrc = percent(main, "EJobPrc", values.s_job_prc, discounts);
    form->addRow(QStringLiteral("Наименование"), cxEName);
    form->addRow(QStringLiteral("Адрес"), cxEAdres);
    form->addRow(QStringLiteral("Телефон, факс"), cxEPhone);
    form->addRow(QStringLiteral("Группа"), cxGroup);
    form->addRow(QStringLiteral("ИНН"), cxINN);
    form->addRow(QStringLiteral("Паспортные данные"), cxPassport);
    form->addRow(QStringLiteral("Скидка на счет, %"), EAccPrc);
    form->addRow(QStringLiteral("Скидка на изделия, %"), EIzdPrc);
    form->addRow(QStringLiteral("Скидка на аксес., %"), EAksPrc);
    form->addRow(QStringLiteral("Скидка на работы, %"), EJobPrc);
    PageControl->addTab(main, QStringLiteral("Основные"));

    // "Все" first, then the groups by name; the caller's group stays chosen.
    cxGroup->addItem(msg(MsgId::BookAll), 0);
    fb::Transaction &tr = data.IBTransaction1;
    fb::Query groups(tr, QStringLiteral("select id_group, name from spr_pred_group order by name"));
    groups.execute();
    while (groups.next())
        cxGroup->addItem(groups.value(1).toString().trimmed(), groups.value(0));
    // findData() gives -1 for a group that is not in the list; qMax turns that into row 0, "all",
    // and Values() then returns 0 for the group.
    cxGroup->setCurrentIndex(qMax(0, cxGroup->findData(values.id_group)));

    Grd = new QTableWidget(0, 2, PageControl);
    Grd->setObjectName(QStringLiteral("Grd"));
    Grd->setHorizontalHeaderLabels({msg(MsgId::CounterpartyDetail), msg(MsgId::ParamValueCaption)});
    Grd->horizontalHeader()->setStretchLastSection(true);
    Grd->verticalHeader()->hide();
    fb::Query names(tr, QStringLiteral("select id_rekv, name from spr_pred_rekv_name order by name"));
    names.execute();
    // Lists all known requisites, with or without a value. The row and its key are added in the
    // same step, so row n belongs to m_rekvIds[n]; sorting the grid would break that link.
    while (names.next()) {
        const int row = Grd->rowCount();
        Grd->insertRow(row);
        auto *name = new QTableWidgetItem(names.value(1).toString().trimmed());
        // Only the value column can be edited.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        Grd->setItem(row, 0, name);
        const int idRekv = names.value(0).toInt();
        // The last match wins if a key is given twice. A given requisite whose key is not among
        // the names gets no row, and so does not come back from Values().
        QString value;
        for (const auto &[id, given] : values.requisites)
            if (id == idRekv)
                value = given;
        Grd->setItem(row, 1, new QTableWidgetItem(value));
        m_rekvIds.append(idRekv);
    }
    const int rekvPage = PageControl->addTab(Grd, QStringLiteral("Дополнительные реквизиты"));
    // Hiding the page does not empty the grid: requisites given to the dialog are still returned
    // by Values(). With no names in the database the page is hidden in either case.
    PageControl->setTabVisible(rekvPage, withRequisites && !m_rekvIds.isEmpty());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(460, 400);
}

void TFrmNewPred::FormShow()
{
    TMyForm::FormShow();
    // The name field is on the first page, which has to be the current one for the focus to take
    // hold. Selecting the text lets typing replace the suggested name.
    PageControl->setCurrentIndex(0);
    cxEName->setFocus();
    cxEName->selectAll();
}

// Can be called after exec(), as it reads the widgets and changes nothing.
TPredValues TFrmNewPred::Values() const
{
    TPredValues v;
    v.id_group = cxGroup->currentData().toInt();
    v.name = cxEName->text().trimmed();
    v.adres = cxEAdres->text().trimmed();
    v.phone = cxEPhone->text().trimmed();
    v.inn = cxINN->text().trimmed();
    v.passport = cxPassport->text().trimmed();
    v.s_acc_prc = EAccPrc->value();
    v.s_izd_prc = EIzdPrc->value();
    v.s_aks_prc = EAksPrc->value();
    v.s_job_prc = EJobPrc->value();
    for (int row = 0; row < Grd->rowCount(); ++row) {
        const QString value = Grd->item(row, 1) ? Grd->item(row, 1)->text().trimmed() : QString();
        // A cleared value is simply absent from the result, so the caller has to read absence as
        // "no value". Rows with keys 3, 5, 8 and texts "a", blanks, "b" give (3, a) and (8, b).
        if (!value.isEmpty())
            v.requisites.append({m_rekvIds.at(row), value});
    }
    return v;
}
