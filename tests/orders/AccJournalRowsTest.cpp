// The journal's rows as one select: the same rows and values, of the same
// types, as the row-by-row procedures of the previous structure gave, and the
// structure upgrade bringing a previous database's procedures to it.

#include "orders/AccJournal.h"
#include "orders/AccJournalSql.h"

#include "core/DbUpgrade.h"
#include "platform/dataset/Dataset.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace {

// Every column of every row by the order's id, with the column's type.
struct Cell
{
    QVariant value;
    QMetaType::Type type;
    bool operator==(const Cell &o) const { return type == o.type && value == o.value && value.isNull() == o.value.isNull(); }
};
using Row = std::map<QString, Cell>;
using Rows = std::map<int, Row>;

void PrintTo(const Cell &c, std::ostream *os)
{
    *os << QMetaType(c.type).name() << ' ' << (c.value.isNull() ? "NULL" : c.value.toString().toStdString());
}

Rows read(fb::Connection &c, const QString &sql, const QVariantMap &params)
{
    fb::Transaction tr(c);
    fb::Query q(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.execute();
    Rows rows;
    while (q.next()) {
        Row row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row[q.fieldName(i)] = {q.value(i), q.valueType(i)};
        const int id = q.value(QStringLiteral("ID_DOC")).toInt();
        EXPECT_TRUE(rows.emplace(id, row).second) << "order " << id << " listed twice";
    }
    return rows;
}

void exec(fb::Connection &c, const QString &sql)
{
    fb::Transaction tr(c);
    fb::Query(tr, sql).execute();
    tr.commit();
}

const QDate kBeg(2026, 3, 1);
const QDate kEnd(2026, 3, 31);

// Orders that between them give every column each of its cases.
void seed(fb::Connection &c)
{
    const QStringList sql = {
        // Every header column filled; two lines; paid; in two packages, the
        // first by number sent.
        QStringLiteral(
            "insert into doc_acc_zag (id_doc, depno, docnum, docdate, id_pred, dog_no, fin_vid, findate, is_fact, "
            "id_blank, typ_doma, id_val, kurs, sotr_name, komment, prim, adres_dest, img_map, status, s_acc_prc, "
            "s_acc_syma, s_izd_prc, s_izd_syma, s_aks_prc, s_aks_syma, s_job_prc, s_job_syma, s_only_bauart, "
            "s_not_mont, prc_mont, syma_mont, seb_syma, syma, syma_dolg, massa, date_full_plat, date_create, "
            "vid_create, cloud_id_doc, cloud_status, userdata1, userdata2, userdata3, userstr1) values "
            "(1, 2, 57, '2026-03-01', 4, 'Д-57', 3, '2026-03-20', 1, 5, 6, 7, 1.25, 'ivanov', 'Окна в зал', "
            "'Позвонить за день', 'ул. Лесная, 3', x'89504E47', 1002, 1.5, 10.25, 2.5, 20.5, 3.5, 30.75, 4.5, "
            "40.125, 'T', 1, 5.5, 55.5, 700.5, 1234.56, 234.5, 85.25, '2026-03-09', '2026-03-01 08:15:42', 1, "
            "901, 2, '2026-03-02', '2026-03-03', '2026-03-04', 'Этаж 5')"),
        QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt, perimetr) values (1, 10, 2, 1.5, 5)"),
        QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt, perimetr) values (1, 11, 3, 0.1, 0.7)"),
        QStringLiteral("insert into doc_pack_zag (id_doc, docdate, date_send) values (9, '2026-03-05', "
                       "'2026-03-06 17:30:05')"),
        QStringLiteral("insert into doc_pack_zag (id_doc, docdate, date_send) values (4, '2026-03-04', "
                       "'2026-03-04 09:00:01')"),
        QStringLiteral("insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (9, 1, 1)"),
        QStringLiteral("insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (4, 1, 1)"),
        // Nothing but the date, on the period's last day: no lines, no package.
        QStringLiteral("insert into doc_acc_zag (id_doc, docdate) values (2, '2026-03-31')"),
        // Lines with counts or sizes missing, one line with nothing; a
        // package never sent.
        QStringLiteral("insert into doc_acc_zag (id_doc, docnum, docdate, sotr_name) values (3, 3, '2026-03-15', 'petrov')"),
        QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt, perimetr) values (3, 1, 4, null, 2)"),
        QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt, perimetr) values (3, 2, null, 2, 2)"),
        QStringLiteral("insert into doc_acc_cnt (id_doc, id_str) values (3, 3)"),
        QStringLiteral("insert into doc_pack_zag (id_doc, docdate) values (5, '2026-03-16')"),
        QStringLiteral("insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (5, 1, 3)"),
        // Lines without a count at all: nothing summed.
        QStringLiteral("insert into doc_acc_zag (id_doc, docdate, is_fact, status) values (4, '2026-03-20', 1, 1001)"),
        QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, f_sqrt, perimetr) values (4, 1, 1.5, 5)"),
        // Outside the period or without a date: never listed.
        QStringLiteral("insert into doc_acc_zag (id_doc, docdate) values (5, '2026-02-28')"),
        QStringLiteral("insert into doc_acc_zag (id_doc, docdate) values (6, '2026-04-01')"),
        QStringLiteral("insert into doc_acc_zag (id_doc) values (7)"),
        QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt, perimetr) values (5, 1, 1, 1, 1)"),
        // An order deleted with its lines and its place in a package.
        QStringLiteral("insert into doc_acc_zag (id_doc, docdate) values (8, '2026-03-10')"),
        QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt, perimetr) values (8, 1, 1, 1, 1)"),
        QStringLiteral("insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (5, 2, 8)"),
        QStringLiteral("delete from doc_acc_zag where id_doc = 8"),
    };
    for (const QString &s : sql)
        exec(c, s);
}

const QVariantMap kPeriod{{QStringLiteral("dat_beg"), kBeg}, {QStringLiteral("dat_end"), kEnd}};

// Every order's own row from the per-order procedure.
Rows readEachOne(fb::Connection &c)
{
    Rows rows;
    for (int id = 1; id <= 9; ++id) {
        const Rows one = read(c, QStringLiteral("select * from sp_doc_acc_zag_one(:id)"), {{QStringLiteral("id"), id}});
        rows.insert(one.begin(), one.end());
    }
    return rows;
}

TEST(AccJournalRows, TheSelectGivesWhatTheRowByRowProceduresGave)
{
    TempDatabase db(TempDatabase::fixturePath(QStringLiteral("basa_previous.sql")));
    seed(db.connection());
    const Rows before = read(db.connection(), QStringLiteral("select * from sp_doc_acc_zag(:dat_beg, :dat_end)"), kPeriod);
    const Rows beforeOne = readEachOne(db.connection());
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(beforeOne.size(), 7u);
    // The cases are what the fixture says they are.
    EXPECT_EQ(before.at(1).at(QStringLiteral("IDPACK")).value.toInt(), 4);
    EXPECT_EQ(before.at(1).at(QStringLiteral("KOL_IZD")).value.toInt(), 5);
    EXPECT_EQ(before.at(3).at(QStringLiteral("KOL_IZD")).value.toInt(), 4);
    EXPECT_TRUE(before.at(3).at(QStringLiteral("DATE_EXP")).value.isNull());
    EXPECT_EQ(before.at(4).at(QStringLiteral("KOL_IZD")).value.toInt(), 0);

    QTemporaryDir dir;
    QStringList statements;
    TUpgradeCallbacks record;
    record.acceptStatement = [&](const QString &s) { return statements << s, AcceptUpdateStatement(s); };
    const TUpgradeResult upgrade =
        UpgradeStructure(db.connection(), TempDatabase::basaScript(), dir.path(), record);
    ASSERT_TRUE(upgrade.ok) << upgrade.error.toStdString() << "\n" << upgrade.failedStatement.toStdString();
    for (const char *procedure : {"SP_DOC_ACC_ZAG", "SP_DOC_ACC_ZAG_ONE"}) {
        const QString alter = QStringLiteral("ALTER PROCEDURE \"%1\" ").arg(QLatin1String(procedure));
        EXPECT_TRUE(std::any_of(statements.begin(), statements.end(), [&](const QString &s) { return s.startsWith(alter); }))
            << procedure;
    }

    // The journal's select (every user's orders), the rewritten procedures,
    // and the reading of one order give the same.
    QVariantMap journalParams = kPeriod;
    journalParams[QStringLiteral("filter")] = 1;
    journalParams[QStringLiteral("sotrname")] = QString();
    const struct
    {
        const char *what;
        Rows rows;
        const Rows &expected;
    } reads[] = {
        {"journal", read(db.connection(), AccJournalSelect(QStringLiteral("d.*")), journalParams), before},
        {"period procedure", read(db.connection(), QStringLiteral("select * from sp_doc_acc_zag(:dat_beg, :dat_end)"), kPeriod),
         before},
        {"order procedure", readEachOne(db.connection()), beforeOne},
    };
    for (const auto &r : reads) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.rows, r.expected);
    }
    for (const auto &[id, row] : beforeOne) {
        SCOPED_TRACE(id);
        EXPECT_EQ(read(db.connection(), AccJournalRows(QStringLiteral("z.id_doc = :id")), {{QStringLiteral("id"), id}}),
                  (Rows{{id, row}}));
    }

    // A second run finds nothing to do and changes nothing.
    const TUpgradeResult again =
        UpgradeStructure(db.connection(), TempDatabase::basaScript(), dir.path());
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_EQ(again.executed, 0);
    EXPECT_EQ(read(db.connection(), QStringLiteral("select * from sp_doc_acc_zag(:dat_beg, :dat_end)"), kPeriod), before);
}

// The values of a field the journal reads alone are those of its rows: for
// every field it offers, as one user and as all.
TEST(AccJournalRows, AFieldReadAloneGivesTheValuesOfTheJournalsRows)
{
    TempDatabase db(TempDatabase::basaScript());
    seed(db.connection());
    exec(db.connection(), QStringLiteral("insert into spr_pred (id_pred, name, adres, phone) values (4, 'ООО Рассвет', "
                                         "'г. Город', '+7 900 000 11 22')"));
    fb::Transaction tr(db.connection());
    Dataset journal(tr);
    journal.setSelectSql(AccJournalZagSelect());
    journal.setFieldValuesSql(AccJournalFieldValues);
    journal.setParam(QStringLiteral("dat_beg"), kBeg);
    journal.setParam(QStringLiteral("dat_end"), kEnd);
    const auto byText = [](QVariantList values) {
        QStringList texts;
        for (const QVariant &v : values)
            texts << (v.isNull() ? QStringLiteral("<null>") : QStringLiteral("%1 %2").arg(v.typeName(), v.toString()));
        texts.sort();
        return texts;
    };
    for (const auto &[filter, user, orders] : {std::tuple{1, QString(), 4}, std::tuple{0, QStringLiteral("petrov"), 1}}) {
        SCOPED_TRACE(filter);
        journal.setParam(QStringLiteral("filter"), filter);
        journal.setParam(QStringLiteral("sotrname"), user);
        journal.open();
        journal.fetchAll();
        ASSERT_EQ(journal.rowCount(), orders);
        QStringList offered;
        for (const QString &field : journal.fieldNames()) {
            const std::optional<QVariantList> alone = journal.fieldValues(field);
            if (!alone)
                continue;
            offered << field;
            QVariantList values;
            for (int row = 0; row < journal.rowCount(); ++row)
                values << journal.value(row, field);
            EXPECT_EQ(byText(*alone), byText(values)) << field.toStdString();
        }
        // The texts a user searches by are among them.
        for (const char *field : {"DOCNUM", "DOCDATE", "DOG_NO", "KOMMENT", "PRED_NAME", "ADRES_DEST", "SYMA"})
            EXPECT_TRUE(offered.contains(QLatin1String(field))) << field;
        EXPECT_FALSE(offered.contains(QStringLiteral("KOL_IZD")));
    }
}

} // namespace
