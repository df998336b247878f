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

namespace {

// The base currency constant names no stored currency.
bool noBaseCurrency(fb::Transaction &tr)
{
    const int base = SpConstGet(tr, QStringLiteral("VAL_BASE")).i_value;
    if (base <= 0)
        return true;
    fb::Query q(tr, QStringLiteral("select 1 from spr_val where id_val = :id_val"));
    q.setParam(QStringLiteral("id_val"), base);
    q.execute();
    return !q.next();
}

} // namespace

TFrmSprVal::TFrmSprVal(TFrmData &data, QWidget *parent) : TFrmRefBook(data, parent), Kurs(new TRefBook(data, this))
{
    setWindowTitle(QStringLiteral("Справочник валют"));
    Book->SetTable(QStringLiteral("SPR_VAL"), QStringLiteral("ID_VAL"), {QStringLiteral("SHORT_NAME"), QStringLiteral("NAME")},
                   QStringLiteral("id_val"), {QStringLiteral("KURS")});
    Book->EditRight = Right::CurrenciesEdit;
    Book->FeedsCache = true;
    Book->NewKey = MaxKey(*Book, IdTable::SPR_VAL, IdColumn::ID_VAL);
    Book->IsUnused = [this](const Dataset &row) {
        return IsBookRowUnused(Data.IBTransaction1, TBookUse::Currency, row.field(QStringLiteral("ID_VAL")).toInt());
    };
    Book->AfterWrite = [this](const QVariantMap &row, TRefBook::Write what) {
        fb::Transaction &tr = Data.IBTransaction1;
        const int idVal = row.value(QStringLiteral("ID_VAL")).toInt();
        if (what == TRefBook::Write::Deleted) {
            fb::Query q(tr, QStringLiteral("delete from spr_val_kurs where id_val = :id_val"));
            q.setParam(QStringLiteral("id_val"), idVal);
            q.execute();
        } else if (noBaseCurrency(tr)) {
            SetSprConst(tr, QStringLiteral("VAL_BASE"), QLatin1Char('I'), QString(), idVal, 0, QDateTime());
            VAL_BASE = idVal;
        }
    };
    Pane->SetColumns({{QStringLiteral("SHORT_NAME"), QStringLiteral("Код"), 80},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), 200}});
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprVal>(row, this); };

    Kurs->List.setSelectSql(QStringLiteral("select id_val, fdate, kurs from spr_val_kurs where id_val = :id_val order by fdate"));
    Kurs->List.setInsertSql(QStringLiteral("insert into spr_val_kurs (id_val, fdate, kurs) values (:id_val, :fdate, :kurs)"));
    Kurs->List.setModifySql(QStringLiteral(
        "update spr_val_kurs set fdate = :fdate, kurs = :kurs where id_val = :old_id_val and fdate = :old_fdate"));
    Kurs->List.setDeleteSql(QStringLiteral("delete from spr_val_kurs where id_val = :old_id_val and fdate = :old_fdate"));
    Kurs->List.setRefreshSql(QStringLiteral("select id_val, fdate, kurs from spr_val_kurs where id_val = :id_val and fdate = :fdate"));
    Kurs->LockSql = QStringLiteral(
        "select id_val, fdate, kurs from spr_val_kurs where id_val = :old_id_val and fdate = :old_fdate with lock");
    Kurs->List.setMaster(&Book->List);
    Kurs->KeyField = QStringLiteral("FDATE");
    Kurs->EditRight = Right::CurrenciesEditRates;
    Kurs->FeedsCache = true;
    Kurs->Defaults = [](Dataset &row) {
        row.setField(QStringLiteral("FDATE"), QDate::currentDate());
        row.setField(QStringLiteral("KURS"), 1.0);
    };
    Kurs->NewKey = [this](Dataset &row) { row.setField(QStringLiteral("ID_VAL"), Book->CurrentKey()); };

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
