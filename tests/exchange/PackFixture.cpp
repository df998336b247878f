/*
 * Builds throwaway databases for the package tests and turns their contents into forms that can be
 * compared. SourceDatabase starts from the books that BooksDatabase loads and adds orders,
 * payments and package 1; AddCopies multiplies order 1 and so needs the rows SourceDatabase left.
 * ExportPackage and ExportArchive take a package through the document, XML and zip steps.
 * CarriedRows goes the other way and reads the order tables back as lines of text, so that two
 * databases can be compared as string lists.
 */
#include "PackFixture.h"

#include "core/Versions.h"
#include "exchange/PackArchive.h"
#include "exchange/PackFormat.h"
#include "exchange/PackWriter.h"
#include "orders/AccIzd.h"
#include "orders/AccSums.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/FixtureWindow.h"
#include "orders/EventScripts.h"

namespace packtest {

using namespace exchange;

std::unique_ptr<TempDatabase> BooksDatabase()
{
    return std::make_unique<TempDatabase>(TempDatabase::basaScript(), fixturewindow::Scripts());
}

std::unique_ptr<TempDatabase> SourceDatabase()
{
    auto db = BooksDatabase();
    QByteArray bytes;
    // One of each byte value from 0 to 255. A step that stopped at a zero byte or converted the
    // blob as text would change it, and the comparison by CarriedRows would show that.
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    // Order 1 below refers to this customer by ID_PRED 7, so the row goes in first. ADRES is not
    // given, which is the case the coalesce in CarriedRows deals with.
    Exec(*db, QStringLiteral("insert into SPR_PRED (ID_PRED, ID_GROUP, NAME, PHONE, INN, PASSPORT, COD_PRED, DEPNO) "
                             "values (7, 0, 'Петров П.П.', '+7 900', '770100', '45 01 123456', 12, 3)"));
    // The bound note holds a CR LF and the characters < & " >, which XML has to escape, so a round
    // trip through the package tests both. The map image is the run of 256 bytes.
    Exec(*db, QStringLiteral("insert into DOC_ACC_ZAG (ID_DOC, DEPNO, DOCNUM, DOCDATE, ID_PRED, DOG_NO, FIN_VID, FINDATE, "
                             "KOMMENT, SOTR_NAME, PRIM, IMG_MAP, KURS, ID_VAL, STATUS, USERSTR1, USERDATA2, S_ONLY_BAUART, "
                             "S_IZD_PRC, PRC_MONT, IS_FACT) values (1, 3, 15, '2026-03-01', 7, 'Д-15', 1, '2026-03-20', "
                             "'к заказу', 'ivanov', :prim, :img, 1, 1, 2, 'метка', '2026-04-02', 'F', 5, 12.5, 1)"),
         {QStringLiteral("первая строка\r\nвторая <&\"> строка"), bytes});
    // No ID_PRED here: the inner join on the customer in CarriedRows gives no "pred" line for
    // order 16.
    Exec(*db, QStringLiteral("insert into DOC_ACC_ZAG (ID_DOC, DEPNO, DOCNUM, DOCDATE, KURS) values "
                             "(2, 3, 16, '2026-03-02', 1)"));
    {
        fb::Transaction tr(db->connection());
        const fixturewindow::Window w = fixturewindow::Build();
        // The window goes in through AddIzdToAcc instead of hand-written inserts. Order 1 has to
        // exist by now, since the window is added to it.
        AddIzdToAcc(tr, TEventScriptHooks{}, 1, *w.izd, QByteArray("<Orvanex_4/>"), bytes, {QStringLiteral("Окно"), 2, QStringLiteral("в зал")});
        tr.commit();
    }
    // ID_STR 0 belongs to no order line, which makes this an accessory of the order itself. The
    // material is whichever has the lowest id in the books; with an empty SPR_MAT this statement
    // would insert nothing.
    Exec(*db, QStringLiteral("insert into DOC_ACC_CNT_AKS (ID_DOC, ID_OPER, ID_STR, ID_MAT, ID_COLOR, KOL, CNT, W, KOEFF, "
                             "ZENA_SEB, ZENA_EXP, KURS, IS_CAD, S_NOT, MASSA) select 1, 900, 0, ID_MAT, 1, 2.5, 1, 1300, "
                             "1, 10.25, 12.5, 1, 'F', 0, 0.4 from SPR_MAT where ID_MAT = (select min(ID_MAT) from SPR_MAT)"));
    // max() without grouping returns one row even from an empty table, so unlike the accessory
    // above the job row is attempted in any case.
    Exec(*db, QStringLiteral("insert into DOC_ACC_JOB (ID_DOC, ID_OPER, ID_MAT, ID_COLOR, KOL, ZENA_SEB, ZENA_EXP, KURS, "
                             "MASSA) select 1, 1, max(ID_MAT), 0, 3, 100, 150.75, 1, 0 from SPR_MAT"));
    Exec(*db, QStringLiteral("insert into DOC_ACC_PLAT (ID_DOC, ID_PLAT, DOCDATE, DOCNUM, SYMA, VID, KOMMENT) values "
                             "(1, 1, '2026-03-05', 1, 1000.5, 1, 'аванс')"));
    // The second payment has no date, and its sum 0.1 has no exact binary value; both are cases
    // where a careless conversion would alter the row.
    Exec(*db, QStringLiteral("insert into DOC_ACC_PLAT (ID_DOC, ID_PLAT, DOCDATE, DOCNUM, SYMA, VID) values "
                             "(1, 2, NULL, 2, 0.1, 2)"));
    // Payment number 1 occurs again here, under order 2. Payment numbers repeat between orders, so
    // CarriedRows puts the order number in front of each payment.
    Exec(*db, QStringLiteral("insert into DOC_ACC_PLAT (ID_DOC, ID_PLAT, DOCDATE, DOCNUM, SYMA, VID) values "
                             "(2, 3, '2026-03-06', 1, 50, 1)"));
    {
        fb::Transaction tr(db->connection());
        // Runs after the window, accessory, job and payments are in, so that the totals can take
        // them into account. Only order 1 is recalculated, and AddCopies later copies its SYMA and
        // SEB_SYMA.
        RecalcAccZagSyma(tr, TEventScriptHooks{}, 1);
        tr.commit();
    }
    // The package number 2 differs on purpose of comparison from its id 1, so a mix-up of the two
    // becomes visible.
    Exec(*db, QStringLiteral("insert into DOC_PACK_ZAG (ID_DOC, DOCNUM, DOCDATE, CNT_IZD_MAX) values (1, 2, '2026-03-10', 0)"));
    Exec(*db, QStringLiteral("insert into DOC_PACK_CNT (ID_DOC, ID_STR, ID_DOC_ACC) values (1, 1, 1)"));
    Exec(*db, QStringLiteral("insert into DOC_PACK_CNT (ID_DOC, ID_STR, ID_DOC_ACC) values (1, 2, 2)"));
    return db;
}

void AddCopies(TempDatabase &db, int count)
{
    // The inserts into the line tables name no target columns, so each select must list its values
    // in the table's own column order; a column added to such a table has to be added here too. %1
    // is filled in as text, while :id and :i are variables of the block.
    Exec(db, QStringLiteral(
                 "execute block as declare i integer = 0; declare id integer; begin while (i < %1) do begin "
                 "id = 1000 + i; "
                 "insert into DOC_ACC_ZAG (ID_DOC, DEPNO, DOCNUM, DOCDATE, ID_PRED, KURS, SYMA, SEB_SYMA) select :id, DEPNO, "
                 "100 + :i, DOCDATE, ID_PRED, KURS, SYMA, SEB_SYMA from DOC_ACC_ZAG where ID_DOC = 1; "
                 "insert into DOC_ACC_CNT select :id, ID_STR, ORDNO, TYP_IZD, NAME, KOL, ID_SYS, ID_COLOR, ID_MONT, ID_DIFF, "
                 "SCHEME, SCHEME2, PARAMS, SPEC_IS_MANUAL, IS_MANUAL, W, H, F_SQRT, PERIMETR, KOMMENT, ZENA_SEB, ZENA_EXP, "
                 "ZENA_MONT, MASSA, KURS from DOC_ACC_CNT where ID_DOC = 1; "
                 "insert into DOC_ACC_CNT_CONS select :id, ID_STR, ID_CONS, ID_PARENT_KONTUR, ID_FURN, ID_FURN_VAR, "
                 "ID_FURN_TIP, STV_PARAMS, W, H, F_SQRT, PERIMETR, N_PL from DOC_ACC_CNT_CONS where ID_DOC = 1; "
                 "insert into DOC_ACC_CNT_ELEM select :id, ID_STR, ID_ELEM, SPR_VID, SPR_ID, ID_CONS, NAME, W, H, PERIMETR, "
                 "F_SQRT, SCHEME, ALP_GOR, N_STOR, ALP1, ALP2, R, X1, Y1, X2, Y2, CORN1, CORN2, IS_QUAD "
                 "from DOC_ACC_CNT_ELEM where ID_DOC = 1; "
                 "insert into DOC_ACC_CNT_DETALS select :id, ID_STR, ID_CONS, ID_ELEM, SPR_VID, ID_DETAL, ID_ELEM2, ID_MAT, "
                 "ID_COLOR, KOL, QTY, KOEFF, ZENA_SEB, ZENA_EXP, W, H, ALP1, ALP2, ALP1D, ALP2D, R, MORE180, MASSA "
                 "from DOC_ACC_CNT_DETALS where ID_DOC = 1; "
                 "insert into DOC_PACK_CNT (ID_DOC, ID_STR, ID_DOC_ACC) values (1, 10 + :i, :id); "
                 "i = i + 1; end end")
                 .arg(count));
}

PackNode ExportPackage(TempDatabase &db, int idPack)
{
    fb::Transaction tr(db.connection());
    // Date and department are fixed values that suit package 1, not read from DOC_PACK_ZAG; only
    // the id follows the argument.
    PackHeader header{idPack, QDate(2026, 3, 10), 3, ProgramVersion};
    PackNode root = MakePackDocument(tr, header, {});
    tr.commit();
    return root;
}

QByteArray ExportArchive(TempDatabase &db, const QString &password)
{
    // Exports package 1 by the default argument, in keeping with the fixed name given to the
    // archive.
    return PackZip(QStringLiteral("Pack 1 dep 3"), WritePackXml(ExportPackage(db)), password);
}

namespace {

// Gives one value the text by which rows are compared. The final trim takes blanks off both ends,
// so texts that differ only there count as equal.
QString carried(const QVariant &v)
{
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray().toHex());
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is printed as 0.3, not as
    // 0.30000000000000004.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return v.toString();
    // An empty text in a CHAR column comes back padded.
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Puts the columns of `fields`, then `extra`, in place of <columns> and appends one line per row
// to `out`. Columns the query names before the placeholder come first, so a payment of order 15
// starts with "plat|15|". The table being read must have the alias t.
void collect(fb::Connection &db, const QString &sql, std::span<const PackField> fields, const QString &tag,
             QStringList &out, const QStringList &extra = {})
{
    QStringList columns;
    // Fields without a column and those of the two skip kinds have nothing in the table to
    // compare.
    for (const PackField &f : fields)
        if (f.column && f.kind != PackKind::SkipInt && f.kind != PackKind::SkipText)
            columns << QStringLiteral("t.") + QLatin1String(f.column);
    columns << extra;
    fb::Transaction tr(db);
    fb::Query q(tr, QString(sql).replace(QStringLiteral("<columns>"), columns.join(QStringLiteral(", "))));
    q.execute();
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.fieldCount(); ++i) {
            const QVariant v = q.value(i);
            // What the format makes of NULL: "0" for numbers, empty for texts and blobs.
            const QMetaType::Type type = q.valueType(i);
            // The column's type decides, not the value's, so a NULL number and a stored 0 give the
            // same text.
            const bool numeric = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double;
            values << (v.isNull() && numeric ? QStringLiteral("0") : carried(v));
        }
        out << tag + QLatin1Char('|') + values.join(QLatin1Char('|'));
    }
    tr.commit();
}

} // namespace

QStringList CarriedRows(TempDatabase &db)
{
    return CarriedRows(db.connection());
}

// Reads the groups in a fixed order, so two lists can be compared line by line. Rows are sorted by
// order number, so the numbers must differ between orders; the fixture keeps to that with 15, 16
// and 100 upwards.
QStringList CarriedRows(fb::Connection &db)
{
    QStringList out;
    // For tables whose rows hang on an order line: the inner join supplies the line's ORDNO and
    // leaves out rows without a line. <columns> is untouched here and filled in by collect.
    const auto ofLine = [](const char *table, const char *keys) {
        return QStringLiteral("select z.DOCNUM, c.ORDNO, <columns> from %1 t join DOC_ACC_ZAG z on z.ID_DOC = t.ID_DOC "
                              "join DOC_ACC_CNT c on c.ID_DOC = t.ID_DOC and c.ID_STR = t.ID_STR "
                              "order by z.DOCNUM, c.ORDNO, %2")
            .arg(QLatin1String(table), QLatin1String(keys));
    };
    collect(db, QStringLiteral("select <columns> from DOC_ACC_ZAG t order by t.DOCNUM"), ZakazFields(),
            QStringLiteral("zag"), out);
    // A customer appears once per order that names him, not once per customer.
    collect(db, QStringLiteral("select z.DOCNUM, <columns> from SPR_PRED t join DOC_ACC_ZAG z on z.ID_PRED = t.ID_PRED "
                               "order by z.DOCNUM"),
            {}, QStringLiteral("pred"), out,
            {QStringLiteral("t.NAME"), QStringLiteral("coalesce(t.ADRES, '')"), QStringLiteral("t.PHONE"),
             QStringLiteral("t.INN"), QStringLiteral("t.PASSPORT"), QStringLiteral("t.COD_PRED"), QStringLiteral("t.DEPNO")});
    collect(db, QStringLiteral("select z.DOCNUM, <columns> from DOC_ACC_CNT t join DOC_ACC_ZAG z on z.ID_DOC = t.ID_DOC "
                               "order by z.DOCNUM, t.ORDNO"),
            IzdFields(), QStringLiteral("izd"), out, {QStringLiteral("t.KURS")});
    collect(db, ofLine("DOC_ACC_CNT_CONS", "t.ID_CONS"), ConsFields(), QStringLiteral("cons"), out);
    collect(db, ofLine("DOC_ACC_CNT_ELEM", "t.ID_ELEM, t.SPR_VID"), ElemFields(), QStringLiteral("elem"), out);
    collect(db, ofLine("DOC_ACC_CNT_DETALS", "t.ID_CONS, t.ID_ELEM, t.SPR_VID, t.ID_DETAL"), DetalFields(),
            QStringLiteral("detal"), out);
    collect(db, QStringLiteral("select z.DOCNUM, coalesce(c.ORDNO, 0), <columns> from DOC_ACC_CNT_AKS t join DOC_ACC_ZAG z "
                               "on z.ID_DOC = t.ID_DOC left join DOC_ACC_CNT c on c.ID_DOC = t.ID_DOC and "
                               "c.ID_STR = t.ID_STR order by z.DOCNUM, t.ID_OPER"),
            AksFields(), QStringLiteral("aks"), out, {QStringLiteral("t.KURS")});
    collect(db, QStringLiteral("select z.DOCNUM, <columns> from DOC_ACC_JOB t join DOC_ACC_ZAG z on z.ID_DOC = t.ID_DOC "
                               "order by z.DOCNUM, t.ID_OPER"),
            JobFields(), QStringLiteral("job"), out, {QStringLiteral("t.KURS")});
    collect(db, QStringLiteral("select z.DOCNUM, <columns> from DOC_ACC_PLAT t join DOC_ACC_ZAG z on z.ID_DOC = t.ID_DOC "
                               "order by z.DOCNUM, t.DOCNUM"),
            PlatFields(), QStringLiteral("plat"), out);
    return out;
}

} // namespace packtest
