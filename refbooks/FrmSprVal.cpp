/*
 * Extends a one-list reference book window to two panes side by side, currencies on the left and
 * rates on the right. The base class supplies the currency book and its pane; Books is built on
 * that book and supplies the rates book, for which a second pane is made here and added to Panes.
 * Both edit handlers open small field-list dialogs.
 */
#include "refbooks/FrmSprVal.h"

#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/QXUserLawRights.h"
#include "platform/fb/Query.h"
#include "refbooks/BookUsage.h"
#include "core/forms/RefBook.h"

#include <QDate>
#include <QSplitter>
#include <QVBoxLayout>

// Kurs is a shortcut into Books, so Books has to be declared before it in the class: members are
// initialised in the order of declaration.
TFrmSprVal::TFrmSprVal(TFrmData &data, QWidget *parent)
    : TFrmRefBook(data, parent), Books(data, *Book, this), Kurs(Books.Kurs)
{
    setWindowTitle(QStringLiteral("Справочник валют"));
    Pane->SetColumns({{QStringLiteral("SHORT_NAME"), QStringLiteral("Код"), 80},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), 200}});
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprVal>(row, this); };

    KursPane = new TBookPane(*Kurs, QStringLiteral("Kurs"), false, this);
    KursPane->SetColumns({{QStringLiteral("FDATE"), QStringLiteral("Дата"), 100},
                          {QStringLiteral("KURS"), QStringLiteral("Курс"), 100}});
    // A rate belongs to a currency: none is added while there is none.
    KursPane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Book->IsEmpty()) && RunDialog<TFrmESprValKurs>(row, this);
    };
    Panes.append(KursPane);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    // Pane is taken out of the window's layout before the splitter adopts it, and the splitter
    // then takes its place there.
    Body->removeWidget(Pane);
    splitter->addWidget(Pane);
    splitter->addWidget(KursPane);
    splitter->setSizes({360, 240});
    Body->addWidget(splitter, 1);
    WindowToolBar();
    resize(640, 400);
}

TFrmESprVal::TFrmESprVal(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Валюта"),
                  {{QStringLiteral("SHORT_NAME"), QStringLiteral("Код валюты")},
                   {QStringLiteral("NAME"), QStringLiteral("Полное наименование")}},
                  parent)
{
}

TFrmESprValKurs::TFrmESprValKurs(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Курс валюты"),
                  {{QStringLiteral("FDATE"), QStringLiteral("Дата курса"), TEditField::Date},
                   {QStringLiteral("KURS"), QStringLiteral("Курс к базовой валюте"), TEditField::Float, {}, {}, {}, 0}},
                  parent)
{
}
