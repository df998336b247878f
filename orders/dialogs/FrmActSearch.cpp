/*
 * A search window for an order by department, number and year. It does not know the journal
 * itself: the Journal hook supplies it at each search, AccSearchFind does the lookup, and the
 * Located hook tells the owner of a hit. The years are filled in FormShow, so the window must be
 * shown through it before a search has a year to use.
 */
#include "orders/dialogs/FrmActSearch.h"

#include "core/FrmData.h"
#include "core/MsgBox.h"

#include "platform/fb/Error.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFrmActSearch::TFrmActSearch(TFrmData &data, QWidget *parent) : TMyForm(parent), m_data(data)
{
    setWindowTitle(QStringLiteral("Поиск счета"));
    setModal(false);
    EDepNo = new QSpinBox(this);
    EDepNo->setObjectName(QStringLiteral("EDepNo"));
    EDepNo->setRange(0, 999999);
    EDocnum = new QSpinBox(this);
    EDocnum->setObjectName(QStringLiteral("EDocnum"));
    EDocnum->setRange(0, 999999999);
    cmbYear = new QComboBox(this);
    cmbYear->setObjectName(QStringLiteral("cmbYear"));
    BitBtn1 = new QPushButton(QStringLiteral("Найти"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Makes Enter start the search.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Закрыть"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Отдел"), EDepNo);
    fields->addRow(QStringLiteral("Счет"), EDocnum);
    fields->addRow(QStringLiteral("Год выписки"), cmbYear);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(260, 140);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmActSearch::FindExecute);
    // Closing only hides the window, so the entered department and number are still there next
    // time.
    connect(BitBtn2, &QPushButton::clicked, this, &QWidget::hide);
}

void TFrmActSearch::FormShow()
{
    TMyForm::FormShow();
    // The list is rebuilt at each showing, so it follows the current date and does not collect
    // duplicates.
    cmbYear->clear();
    for (int year : AccSearchYears(m_data.IBTransaction1, QDate::currentDate()))
        cmbYear->addItem(QString::number(year), year);
    // Preselects the last year; an empty list gives -1, which means no selection.
    cmbYear->setCurrentIndex(cmbYear->count() - 1);
}

bool TFrmActSearch::FindExecute()
{
    // A number still being typed is taken.
    BitBtn1->setFocus();
    EDepNo->interpretText();
    EDocnum->interpretText();
    // Without the hook, or without a journal from it, the search ends quietly with false.
    if (!Journal)
        return false;
    const TAccSearchJournal journal = Journal();
    if (!journal.journal)
        return false;
    bool found = false;
    // A database error is shown here and reported as not found, so it does not leave the click
    // handler as an exception.
    try {
        found = AccSearchFind(m_data, journal, EDepNo->value(), EDocnum->value(), cmbYear->currentData().toInt());
    } catch (const fb::Error &e) {
        ShowError(e.message());
        return false;
    }
    if (found && Located)
        Located();
    return found;
}
