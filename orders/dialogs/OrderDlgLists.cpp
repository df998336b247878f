/*
 * Supplies the order dialogs with a material box paired with a chooser button, a list of order
 * lines and the text of a price.
 */
#include "orders/dialogs/OrderDlgLists.h"

#include "orders/AccMoney.h"
#include "orders/ProgramWindows.h"
#include "platform/fb/Query.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>

QWidget *MaterialChooserRow(QComboBox &combo, const TProgramWindows &windows, int tipMat)
{
    auto *row = new QWidget(combo.parentWidget());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the box to this layout makes `row` its parent, so the caller places the returned row
    // and not the box.
    layout->addWidget(&combo, 1);
    auto *choose = new QToolButton(row);
    choose->setObjectName(combo.objectName() + QStringLiteral("Choose"));
    choose->setText(QStringLiteral("..."));
    choose->setEnabled(bool(windows.ChooseMat));
    layout->addWidget(choose);
    // `windows` is held by reference and read again at each click, while the enabled state was
    // fixed when the row was built. The box is the connection's context, so the connection ends
    // with it.
    QObject::connect(choose, &QToolButton::clicked, &combo, [&combo, &windows, tipMat] {
        if (windows.ChooseMat)
            windows.ChooseMat(combo.window(), tipMat, [&combo](int idMat) { SelectComboValue(combo, idMat); }, true);
    });
    return row;
}

ComboItems OrderLineItems(fb::Transaction &transaction, int idDoc)
{
    fb::Query q(transaction, QStringLiteral("select ordno,id_str from doc_acc_cnt where id_doc = :id_doc order by ordno"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.execute();
    ComboItems items{{QString(), 0}};
    while (q.next())
        items.append({q.value(0).toString(), q.value(1)});
    return items;
}

QString PriceText(const QVariant &value)
{
    return value.isNull() ? QString() : AccMoneyText(value.toDouble());
}
