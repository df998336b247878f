/*
 * Stores the orders of a parsed package in the database, one unit of work per call.
 * Importer::zakaz() looks for the order, holds its number, settles the customer, writes the header
 * and then lines, accessories, jobs and payments under keys taken beforehand. Statement text and
 * bound parameters both come from the PackFormat tables, so they agree. The orders of one Importer
 * share its prepared statements and the ids already looked up. Messages reach the caller after the
 * commit; an exception skips both. The other functions check, list, describe or edit a document
 * without the database.
 */
#include "exchange/PackImport.h"

#include "core/DbUtils.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/StoredNumber.h"
#include "core/Versions.h"
#include "exchange/PackFormat.h"
#include "model/SprLookups.h"
#include "orders/AccSums.h"
#include "orders/CounterpartyAdding.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QDateTime>
#include <QHash>

#include <limits>
#include <map>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <string>

namespace exchange {

namespace {

// insertSql and bind both go by this test. If they differed, a statement would have a parameter
// that is not bound, or bind would set one the statement does not have.
bool isRead(const PackField &f)
{
    return f.column && f.kind != PackKind::SkipInt && f.kind != PackKind::SkipText;
}

// "insert into <table> (<the fields' columns>, <extra>) values (...)",
// parameters named after the columns.
QString insertSql(const char *table, std::span<const PackField> fields, const QStringList &extra)
{
    // For payments this gives "insert into DOC_ACC_PLAT (DOCNUM, VID, DOCDATE, KOMMENT, SYMA,
    // ID_DOC, ID_PLAT) values (:DOCNUM, :VID, ...)". An extra column must not be one that the
    // table already reads: KURS is an extra for the lines, but for the order it comes from
    // ZakazFields.
    QStringList columns;
    for (const PackField &f : fields)
        if (isRead(f))
            columns << QLatin1String(f.column);
    columns << extra;
    QStringList params;
    for (const QString &c : columns)
        params << QLatin1Char(':') + c;
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(QLatin1String(table), columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
}

// A field's column name as the statements take it, made once per field.
const QString &columnName(const PackField &f)
{
    // The key is the field's address, so a field passed here must be an entry of the static
    // tables; the address of a temporary could later stand for another column. The reference
    // returned stays valid when the map grows.
    thread_local std::unordered_map<const PackField *, QString> names;
    auto found = names.find(&f);
    if (found == names.end())
        found = names.emplace(&f, QLatin1String(f.column)).first;
    return found->second;
}

// The strict counterpart of PackVarToInt, for the numbers that identify an order: a missing or
// unreadable one stops the import instead of becoming 0.
int requiredInt(const PackNode &node, const char *attr)
{
    const QByteArrayView text = node.raw(QLatin1String(attr));
    if (text.isNull())
        throw PackError(msgFormat(MsgId::PackMissingAttr, node.name, QLatin1String(attr)));
    bool ok = false;
    const int v = QString::fromUtf8(text).trimmed().toInt(&ok);
    if (!ok)
        throw PackError(msgFormat(MsgId::PackBadValue, QLatin1String(attr), node.name, QString::fromUtf8(text)));
    return v;
}

QDate requiredDate(const PackNode &node)
{
    const PackField field{"docdate", "DOCDATE", PackKind::Date};
    // Without this check a missing date would be reported as a bad value with an empty text.
    if (!node.has(u"docdate"))
        throw PackError(msgFormat(MsgId::PackMissingAttr, node.name, QLatin1String("docdate")));
    return PackReadValue(node, field).toDate();
}

// One document's import: statements prepared once, ids checked once.
class Importer
{
public:
    // Keeps references to all three arguments, so they must outlive the importer.
    Importer(fb::Transaction &transaction, const TEventScriptHooks &events, QStringList &messages)
        : m_tr(transaction), m_events(events), m_messages(messages)
    {
    }

    void paket(const PackNode &paket);
    int zakaz(const PackNode &zakaz);

private:
    // The statement, prepared the first time; `sql` is a text or a function
    // that makes it, called only then.
    template <typename Sql>
    fb::Query &query(std::unique_ptr<fb::Query> &q, Sql &&sql)
    {
        // Later calls ignore their text, so a slot must be asked for with the same statement each
        // time.
        if (!q) {
            if constexpr (std::is_invocable_v<Sql>)
                q = std::make_unique<fb::Query>(m_tr, sql());
            else
                q = std::make_unique<fb::Query>(m_tr, QString(sql));
        }
        return *q;
    }
    // Binds the record's fields, its numbers checked by the rule of every
    // import: a refused one names the table, the record and the column.
    void bind(fb::Query &q, const PackNode &record, std::span<const PackField> fields, const char *table);
    bool exists(const char *table, const char *column, int id);
    // The first of `count` new values of the generator, the rest following it.
    int takeIds(std::unique_ptr<fb::Query> &q, const char *generator, int count);
    void checkMaterial(const PackNode &record);
    int pred(const PackNode &pred, int docnum, int depno);
    void holdNumber(int depno, int docnum);
    void izd(int idDoc, int idStr, bool replacePrices, double kurs, const PackNode &izd);
    void setPrices(fb::Query &q, const PackNode &record, bool replacePrices);

    // Declared before the statements, which are made on this transaction.
    fb::Transaction &m_tr;
    const TEventScriptHooks &m_events;
    QStringList &m_messages;
    // Remembers negative answers as well. The column is not part of the key, so a table has to be
    // asked about by the same column every time.
    QHash<QString, bool> m_known; // "TABLE.id"
    int m_docnum = 0, m_depno = 0;      // the order being imported
    // Counts from 1 and starts anew with each order; a refused number is reported with the count
    // of its record.
    std::map<std::string, int> m_rows; // its records bound so far, by table
    std::map<std::string, std::unique_ptr<fb::Query>> m_exists; // by table
    // Carried from one new customer to the next, across the orders of a package.
    int m_nextPred = 0;
    std::unique_ptr<fb::Query> m_genDoc, m_genStr, m_genPlat;
    std::unique_ptr<fb::Query> m_find, m_hold, m_held, m_release, m_dep, m_findPred, m_insZag, m_insCnt, m_insCons,
        m_insElem, m_insDetal, m_insAks, m_insJob, m_insPlat, m_insPred;
};

void Importer::bind(fb::Query &q, const PackNode &record, std::span<const PackField> fields, const char *table)
{
    // A missing entry starts at 0, so the first record of a table gets number 1.
    const int number = ++m_rows[table];
    for (const PackField &f : fields) {
        if (!isRead(f))
            continue;
        const QVariant value = PackReadValue(record, f);
        // The integer kinds have already been brought into the range of an int by PackReadValue;
        // floating values are the ones that may be too large or have the wrong sign for their
        // column.
        if (f.kind == PackKind::Float) {
            const QString &column = columnName(f);
            const NumberSign sign = ColumnSign(QLatin1String(table), column);
            // Quotes the text as it stands in the package, not the converted number, so that the
            // user can find it there.
            if (!IsStorableNumber(value.toDouble(), sign))
                throw PackError(NumberRefusal(QLatin1String(table), OrderRecordText(m_docnum, m_depno, number), column,
                                              QString::fromUtf8(record.raw(QLatin1String(f.attr))), sign));
        }
        q.setParam(columnName(f), value);
    }
}

bool Importer::exists(const char *table, const char *column, int id)
{
    // For example "SPR_MAT.17". A package names the same few materials in many details, and this
    // saves a query for each repeat.
    const QString key = QLatin1String(table) + QLatin1Char('.') + QString::number(id);
    const auto found = m_known.constFind(key);
    if (found != m_known.constEnd())
        return *found;
    // Table and column come from the fixed calls below.
    fb::Query &q = query(m_exists[table], QStringLiteral("select first 1 1 from %1 where %2 = :id")
                                              .arg(QLatin1String(table), QLatin1String(column)));
    q.setParam(QStringLiteral("id"), id);
    q.execute();
    const bool there = q.next();
    // Closed at once, since the same prepared statement is executed again for the next id.
    q.close();
    m_known.insert(key, there);
    return there;
}

// The count must be above 0: a step of 0 reserves nothing, and the callers do not ask when they
// need no keys.
int Importer::takeIds(std::unique_ptr<fb::Query> &q, const char *generator, int count)
{
    // The generator's name comes from the fixed calls below.
    fb::Query &gen = query(q, QStringLiteral("select gen_id(%1, cast(:step as bigint)) from RDB$DATABASE")
                                   .arg(QLatin1String(generator)));
    gen.setParam(QStringLiteral("step"), count);
    gen.execute();
    gen.next();
    // gen_id returns the value after the step. With the generator at 10 and a count of 3 it gives
    // 13, the result is 11, and the caller may use 11, 12 and 13. Generators are not rolled back,
    // so a failed import leaves a gap in the numbers.
    const qint64 last = gen.toLongLong(0);
    gen.close();
    // Generators count in 64 bits while the keys are handled as int here, so both ends of the
    // block are checked before the cast.
    if (last > std::numeric_limits<int>::max() || last - count + 1 < std::numeric_limits<int>::min())
        throw fb::Error(QStringLiteral("%1: %2 is out of the integer range").arg(QLatin1String(generator)).arg(last));
    return int(last - count + 1);
}

void Importer::checkMaterial(const PackNode &record)
{
    // An id of 0, which a missing attribute also gives, means no material and passes without a
    // lookup.
    const int idMat = PackVarToInt(record.raw(u"id_mat"));
    if (idMat != 0 && !exists("SPR_MAT", "ID_MAT", idMat))
        throw PackError(msgFormat(MsgId::PackUnknownMaterial, idMat));
}

// Has to run after bind, which sets the same two parameters from the package; the later value is
// the one stored.
void Importer::setPrices(fb::Query &q, const PackNode &record, bool replacePrices)
{
    if (!replacePrices)
        return;
    const TQXSpr_Mat mat = GetSprMatById(PackVarToInt(record.raw(u"id_mat")));
    const int idColor = PackVarToInt(record.raw(u"id_color"));
    double seb = 0, exp = 0;
    // Starts from the material's first price and replaces it when one for the record's colour is
    // found. A colour without a price of its own therefore takes the first, and a material without
    // any prices gives 0 for both.
    if (!mat.prices.isEmpty()) {
        const TQXSpr_Mat_Zena *price = &mat.prices.first();
        for (const TQXSpr_Mat_Zena &p : mat.prices)
            if (p.color->id_color == idColor) {
                price = &p;
                break;
            }
        seb = price->zena_seb;
        exp = price->zena_exp;
    }
    q.setParam(QStringLiteral("ZENA_SEB"), seb);
    q.setParam(QStringLiteral("ZENA_EXP"), exp);
}

// Takes the orders in document order. Another version leads to a warning and not to a refusal, and
// children that are not "zakaz" are passed over. The returned ids are dropped, as the messages
// already tell which orders came in.
void Importer::paket(const PackNode &paket)
{
    const QString version = paket.value(u"version");
    if (version.isEmpty())
        ShowWarning(msg(MsgId::PackOldVersion));
    if (version != ProgramVersion)
        ShowWarning(msg(MsgId::PackCreatedInVersion) + version + QStringLiteral("\n\r") + msg(MsgId::PackCurrentVersion) +
                    ProgramVersion + QStringLiteral("\n\r") + msg(MsgId::PackVersionsDiffer));
    m_messages << msg(MsgId::PackPackageNo) + paket.value(u"id_doc") + msg(MsgId::PackFrom) + paket.value(u"docdate") +
                      msg(MsgId::PackDepartment) + paket.value(u"depno");
    for (const PackNode &child : paket.children)
        if (child.name == QLatin1String("zakaz"))
            zakaz(child);
}

// Finds or adds the order's customer and returns its id; 0 means none, which zakaz() stores as
// NULL.
int Importer::pred(const PackNode &pred, int docnum, int depno)
{
    const QString name = pred.value(u"name");
    // A customer is known by its name: without one the order comes without
    // a customer, and the user is told so.
    if (name.trimmed().isEmpty()) {
        m_messages << msgFormat(MsgId::PackCustomerWithoutName, docnum, depno);
        return 0;
    }
    // A customer without an address is stored with an empty one, so that the next import finds it.
    const QString adres = pred.value(u"adres");
    // Run twice, before and after the hold. A stored NULL address matches an empty one from the
    // package, and the lowest id wins when several customers share name and address.
    const auto find = [&] {
        fb::Query &q = query(m_findPred, QStringLiteral("select first 1 ID_PRED from SPR_PRED where NAME = :name and "
                                                         "coalesce(ADRES, '') = :adres order by ID_PRED"));
        q.setParam(QStringLiteral("name"), name);
        q.setParam(QStringLiteral("adres"), adres);
        q.execute();
        const int id = q.next() ? q.toInt(0) : 0;
        q.close();
        return id;
    };
    // A customer that is already there is used as it stands; the phone, bank details and the rest
    // from the package do not change it.
    if (const int id = find())
        return id;
    // Another workstation may be adding the same customer at this moment:
    // held until this unit of work ends, then looked for again (published
    // meanwhile it is found; still being added there, the import is refused).
    HoldCounterpartyAdding(m_tr, name, adres);
    if (const int id = find())
        return id;
    // The group is fixed at 0 and the package's own id_pred and id_group are left alone, since
    // they are keys of the sender's database.
    fb::Query &ins = query(m_insPred, QStringLiteral("insert into SPR_PRED (ID_PRED, ID_GROUP, NAME, ADRES, PHONE, INN, "
                                                      "OGRN, RS, KS, BIK, BANK, PASSPORT, DEPNO, COD_PRED) values (:ID_PRED, "
                                                      "0, :NAME, :ADRES, :PHONE, :INN, :OGRN, :RS, :KS, :BIK, :BANK, "
                                                      ":PASSPORT, :DEPNO, :COD_PRED)"));
    ins.setParam(QStringLiteral("ADRES"), adres);
    // Attribute names in lower case become parameter names by upper-casing, so this list must
    // match the statement above. A missing attribute is stored as NULL, unlike the two numbers
    // below, which become 0.
    for (const char *text : {"name", "phone", "inn", "ogrn", "rs", "ks", "bik", "bank", "passport"}) {
        const QByteArrayView value = pred.raw(QLatin1String(text));
        ins.setParam(QLatin1String(text).toString().toUpper(), value.isNull() ? QVariant() : QVariant(QString::fromUtf8(value)));
    }
    ins.setParam(QStringLiteral("DEPNO"), PackVarToInt(pred.raw(u"depno")));
    ins.setParam(QStringLiteral("COD_PRED"), PackVarToInt(pred.raw(u"cod_pred")));
    // Keys taken inside this unit of work, the highest read at the first.
    // Another workstation may store a customer meanwhile under the key taken
    // next, committed or not yet: the import then goes on above it.
    return InsertUnderNextMaxId(m_tr, ins, QStringLiteral("ID_PRED"), IdTable::SPR_PRED, IdColumn::ID_PRED,
                                &m_nextPred);
}

void Importer::holdNumber(int depno, int docnum)
{
    // Another workstation importing the same order at this moment has not
    // committed it, so the look for it cannot see it. The number is held in
    // the reservations until this unit of work ends (the row goes again at
    // once, its lock stays): the second import of it is refused there as a
    // change by another user. A reservation made for a new order keeps its
    // number, and the order comes in as it would without the hold.
    fb::Query &hold =
        query(m_hold, "insert into DOCNUM_LOCK (DEPNO, DOCNUM, ATT_ID) values (:dep, :n, current_connection)");
    hold.setParam(QStringLiteral("dep"), depno);
    hold.setParam(QStringLiteral("n"), docnum);
    // A failed insert is the expected sign that the number is reserved already, so it is examined
    // here and not simply passed on.
    try {
        hold.execute();
    } catch (const fb::Error &e) {
        // These two kinds say that somebody else has the number; any other database error is a
        // real failure and goes up unchanged.
        if (e.kind() != fb::ErrorKind::UniqueKey && e.kind() != fb::ErrorKind::LockConflict)
            throw;
        // A reservation that is not seen is another's unit of work still running.
        fb::Query &held = query(m_held, "select 1 from DOCNUM_LOCK where DEPNO = :dep and DOCNUM = :n");
        held.setParam(QStringLiteral("dep"), depno);
        held.setParam(QStringLiteral("n"), docnum);
        held.execute();
        // A visible row is a finished reservation, and the import may go on. An invisible one
        // belongs to a transaction still running, and going on could bring the same order in
        // twice.
        const bool reserved = held.next();
        held.close();
        if (!reserved)
            throw PackError(msg(MsgId::DbErrorLockConflict));
        // Leaves before the delete below, because the row was not inserted here.
        return;
    }
    // Removes the row this call has just inserted, so that no reservation remains after the
    // commit.
    fb::Query &release = query(m_release, "delete from DOCNUM_LOCK where DEPNO = :dep and DOCNUM = :n");
    release.setParam(QStringLiteral("dep"), depno);
    release.setParam(QStringLiteral("n"), docnum);
    release.execute();
}

// Returns the new order's id, or 0 when the order was there already. The steps depend on each
// other: the header needs the customer's id, and the records below it need the ids of the order
// and its lines.
int Importer::zakaz(const PackNode &zakaz)
{
    const int docnum = requiredInt(zakaz, "docnum");
    const int depno = requiredInt(zakaz, "depno");
    const QDate docdate = requiredDate(zakaz);
    m_docnum = docnum;
    m_depno = depno;
    // The counts are per order, so that a refusal names the record's place within this order and
    // not within the whole package.
    m_rows.clear();

    // The year is part of an order's identity: 15/2 of 2023 and 15/2 of 2024 are two orders, and
    // both can be imported.
    fb::Query &find = query(m_find, QStringLiteral("select first 1 ID_DOC from DOC_ACC_ZAG where DOCNUM = :n and "
                                                    "DEPNO = :dep and DOCYEAR = :y"));
    find.setParam(QStringLiteral("n"), docnum);
    find.setParam(QStringLiteral("dep"), depno);
    find.setParam(QStringLiteral("y"), docdate.year());
    find.execute();
    const bool already = find.next();
    find.close();
    // Left before any key is taken or row written, so importing the same package again changes
    // nothing for this order.
    if (already) {
        m_messages << msgFormat(MsgId::PackOrderSkipped, docnum, depno);
        return 0;
    }
    holdNumber(depno, docnum);

    fb::Query &dep = query(m_dep, QStringLiteral("select IS_RECALC_ZENA, IS_IGNORE_PRED from SPR_DEPS where DEPNO = :dep"));
    dep.setParam(QStringLiteral("dep"), depno);
    dep.execute();
    // These hold for a department that SPR_DEPS does not know: the receiver's prices are used and
    // the customer is taken in.
    bool replacePrices = true, ignorePred = false;
    if (dep.next()) {
        // Trimmed because a fixed-width CHAR column comes back padded with spaces. Anything but
        // "T" keeps the prices of the package.
        replacePrices = dep.toString(0).trimmed() == QLatin1String("T");
        ignorePred = dep.toInt(1) == 1;
    }
    dep.close();

    const int idDoc = takeIds(m_genDoc, "GEN_ID_DOC", 1);
    int idPred = 0;
    if (!ignorePred)
        if (const PackNode *p = zakaz.child(u"pred"))
            idPred = pred(*p, docnum, depno);
    // The order's rate is copied into each line, accessory and job, whose own records do not carry
    // it.
    const double kurs = PackVarToFloat(zakaz, u"kurs");

    fb::Query &zag = query(m_insZag, [] {
        return insertSql("DOC_ACC_ZAG", ZakazFields(),
                         {QStringLiteral("ID_DOC"), QStringLiteral("ID_PRED"), QStringLiteral("IS_PACK"),
                          QStringLiteral("IS_FACT"), QStringLiteral("VID_CREATE"), QStringLiteral("DATE_CREATE")});
    });
    // Binds the columns of ZakazFields; the calls after it fill the six extras named in the
    // statement. The sender's is_pack and is_fact are not taken over: an imported order starts
    // with both at 0.
    bind(zag, zakaz, ZakazFields(), "DOC_ACC_ZAG");
    zag.setParam(QStringLiteral("ID_DOC"), idDoc);
    zag.setParam(QStringLiteral("ID_PRED"), idPred > 0 ? QVariant(idPred) : QVariant());
    zag.setParam(QStringLiteral("IS_PACK"), 0);
    zag.setParam(QStringLiteral("IS_FACT"), 0);
    zag.setParam(QStringLiteral("VID_CREATE"), 1);
    zag.setParam(QStringLiteral("DATE_CREATE"), QDateTime::currentDateTime());
    zag.execute();

    // The keys of the lines and payments, taken together.
    int lineCount = 0, platCount = 0;
    // Counts exactly what the loop below uses up. If the two disagreed about which children or
    // records count, nextStr or nextPlat would run past the reserved block into keys that another
    // workstation may hold. Change the name tests in both places together.
    for (const PackNode &child : zakaz.children) {
        if (child.name == QLatin1String("izd"))
            ++lineCount;
        else if (child.name == QLatin1String("plat"))
            for (const PackNode &record : child.children)
                platCount += record.name == QLatin1String("record");
    }
    int nextStr = lineCount > 0 ? takeIds(m_genStr, "GEN_ID_STR", lineCount) : 0;
    int nextPlat = platCount > 0 ? takeIds(m_genPlat, "GEN_ID_PLAT", platCount) : 0;

    // Filled as the lines are met, so an accessory finds its line when that "izd" stands before
    // the "aks" element in the document.
    QList<QPair<int, int>> lines; // ordno, id_str
    for (const PackNode &child : zakaz.children) {
        if (child.name == QLatin1String("izd")) {
            const int idStr = nextStr++;
            lines.append({PackVarToInt(child.raw(u"ordno")), idStr});
            izd(idDoc, idStr, replacePrices, kurs, child);
        } else if (child.name == QLatin1String("aks")) {
            fb::Query &aks = query(m_insAks, [] {
                return insertSql("DOC_ACC_CNT_AKS", AksFields(),
                                 {QStringLiteral("ID_DOC"), QStringLiteral("ID_STR"), QStringLiteral("KURS")});
            });
            for (const PackNode &record : child.children) {
                if (record.name != QLatin1String("record"))
                    continue;
                // Checked before anything of this record is written, so that the user reads which
                // material is unknown.
                checkMaterial(record);
                const int ordno = PackVarToInt(record.raw(u"ordno"));
                int idStr = 0;
                for (const auto &line : std::as_const(lines))
                    if (ordno != 0 && line.first == ordno) {
                        idStr = line.second;
                        break;
                    }
                bind(aks, record, AksFields(), "DOC_ACC_CNT_AKS");
                setPrices(aks, record, replacePrices);
                aks.setParam(QStringLiteral("ID_DOC"), idDoc);
                aks.setParam(QStringLiteral("ID_STR"), idStr);
                aks.setParam(QStringLiteral("KURS"), kurs);
                aks.execute();
            }
        } else if (child.name == QLatin1String("job")) {
            fb::Query &job = query(m_insJob, [] {
                return insertSql("DOC_ACC_JOB", JobFields(), {QStringLiteral("ID_DOC"), QStringLiteral("KURS")});
            });
            for (const PackNode &record : child.children) {
                if (record.name != QLatin1String("record"))
                    continue;
                checkMaterial(record);
                // The prices stay as the package gives them; setPrices is not called for jobs.
                bind(job, record, JobFields(), "DOC_ACC_JOB");
                job.setParam(QStringLiteral("ID_DOC"), idDoc);
                job.setParam(QStringLiteral("KURS"), kurs);
                job.execute();
            }
        } else if (child.name == QLatin1String("plat")) {
            fb::Query &plat = query(m_insPlat, [] {
                return insertSql("DOC_ACC_PLAT", PlatFields(), {QStringLiteral("ID_DOC"), QStringLiteral("ID_PLAT")});
            });
            for (const PackNode &record : child.children) {
                if (record.name != QLatin1String("record"))
                    continue;
                // The customary order of bind first, own keys after, though the payment's fields
                // and keys do not overlap.
                bind(plat, record, PlatFields(), "DOC_ACC_PLAT");
                plat.setParam(QStringLiteral("ID_DOC"), idDoc);
                // Takes the keys from the block reserved above, one for each record counted there.
                plat.setParam(QStringLiteral("ID_PLAT"), nextPlat++);
                plat.execute();
            }
        }
    }
    // The receiver's prices: every line, then the order's totals, by the order code.
    if (replacePrices)
        RecalcAcc(m_tr, m_events, idDoc);
    m_messages << msgFormat(MsgId::PackOrderAdded, docnum, depno);
    return idDoc;
}

// Stores one line of the order and then its parts, which all carry the line's two keys. The line's
// own row goes in first, so that the parts have something to refer to.
void Importer::izd(int idDoc, int idStr, bool replacePrices, double kurs, const PackNode &izd)
{
    const int typIzd = PackVarToInt(izd.raw(u"typ_izd"));
    const int idSys = PackVarToInt(izd.raw(u"id_sys"));
    if (idSys != 0) {
        // The type of the line decides which table the system id belongs to. For types other than
        // 0, 2 and 3 the id is not looked up and passes as known. An id of 0 means no system and
        // skips the check.
        const bool known = typIzd == 0   ? exists("SPR_PR_SYS", "ID_SYS", idSys)
                           : typIzd == 2 ? exists("SPR_MOSK_ZAG", "ID_MOSK", idSys)
                           : typIzd == 3 ? exists("SPR_ZAPOLN_ZAG", "ID_ZAPOLN", idSys)
                                         : true;
        if (!known)
            throw PackError(msgFormat(MsgId::PackUnknownSystem, typIzd, idSys));
    }
    fb::Query &cnt = query(m_insCnt, [] {
        return insertSql("DOC_ACC_CNT", IzdFields(),
                         {QStringLiteral("ID_DOC"), QStringLiteral("ID_STR"), QStringLiteral("KURS")});
    });
    bind(cnt, izd, IzdFields(), "DOC_ACC_CNT");
    cnt.setParam(QStringLiteral("ID_DOC"), idDoc);
    cnt.setParam(QStringLiteral("ID_STR"), idStr);
    cnt.setParam(QStringLiteral("KURS"), kurs);
    cnt.execute();

    const QStringList keys{QStringLiteral("ID_DOC"), QStringLiteral("ID_STR")};
    for (const PackNode &part : izd.children) {
        // The three known sections differ in statement, field table and table name alone, so the
        // branches choose these and one loop below stores the records. A section with another name
        // is skipped.
        fb::Query *q = nullptr;
        std::span<const PackField> fields;
        const char *table = nullptr;
        const bool detals = part.name == QLatin1String("detals");
        if (part.name == QLatin1String("cons")) {
            table = "DOC_ACC_CNT_CONS";
            q = &query(m_insCons, [&] { return insertSql(table, ConsFields(), keys); });
            fields = ConsFields();
        } else if (part.name == QLatin1String("elem")) {
            table = "DOC_ACC_CNT_ELEM";
            q = &query(m_insElem, [&] { return insertSql(table, ElemFields(), keys); });
            fields = ElemFields();
        } else if (detals) {
            table = "DOC_ACC_CNT_DETALS";
            q = &query(m_insDetal, [&] {
                // MORE180 is an extra because DetalFields does not list it; the loop below binds
                // it for details only.
                return insertSql(table, DetalFields(), keys + QStringList{QStringLiteral("MORE180")});
            });
            fields = DetalFields();
        } else {
            continue;
        }
        for (const PackNode &record : part.children) {
            if (record.name != QLatin1String("record"))
                continue;
            bind(*q, record, fields, table);
            q->setParam(QStringLiteral("ID_DOC"), idDoc);
            q->setParam(QStringLiteral("ID_STR"), idStr);
            if (detals) {
                // Runs after bind but before execute, so an unknown material is refused with
                // nothing stored for this record. setPrices must stay behind bind to have the last
                // word on the prices.
                checkMaterial(record);
                setPrices(*q, record, replacePrices);
                // Stored as NULL when the attribute is missing, and as the text stands otherwise.
                const QByteArrayView more180 = record.raw(u"more180");
                q->setParam(QStringLiteral("MORE180"), more180.isNull() ? QVariant() : QVariant(QString::fromUtf8(more180)));
            }
            q->execute();
        }
    }
}

} // namespace

// One suitable child is enough to accept the document; children with other names do no harm, as
// the import passes over them. A right root with nothing to import is refused like a foreign file.
void CheckPackRoot(const PackNode &root)
{
    if (root.name != PackRootName())
        throw PackError(msg(MsgId::PackNotPackage));
    for (const PackNode &child : root.children)
        if (child.name == QLatin1String("paket") || child.name == QStringLiteral("Заказ"))
            return;
    throw PackError(msg(MsgId::PackNotPackage));
}

void ImportPackXml(fb::Transaction &transaction, const TEventScriptHooks &events, const PackNode &root,
                   QStringList &messages)
{
    CheckPackRoot(root);
    // Messages are gathered here and handed over after the commit. Should any order fail, the
    // caller's list does not claim that the earlier ones were added.
    QStringList lines;
    TUnitOfWork unit(transaction);
    // One importer serves the whole document, so its statements and lookups are reused from order
    // to order. Declared after the unit of work, it is destroyed before it.
    Importer importer(transaction, events, lines);
    for (const PackNode &child : root.children) {
        if (child.name == QLatin1String("paket"))
            importer.paket(child);
        else if (child.name == QStringLiteral("Заказ"))
            importer.zakaz(child);
    }
    unit.Commit();
    messages << lines;
}

// Imports a single order, in a unit of work of its own and without looking at a root or version.
// The result is 0 when the order was there already, which is no error: the commit still happens
// and the message explains it.
int ImportPackZakaz(fb::Transaction &transaction, const TEventScriptHooks &events, const PackNode &zakaz,
                    QStringList &messages)
{
    QStringList lines;
    TUnitOfWork unit(transaction);
    Importer importer(transaction, events, lines);
    const int id = importer.zakaz(zakaz);
    unit.Commit();
    messages << lines;
    return id;
}

void SetXmlAttrDeep(PackNode &node, const QString &attr, const QString &value)
{
    // Changes the attribute where an element already carries it and adds it nowhere, so elements
    // without it keep their shape. The name is matched on every level below the node, whatever the
    // element is called.
    if (node.has(attr))
        node.set(attr, value);
    for (PackNode &child : node.children)
        SetXmlAttrDeep(child, attr, value);
}

std::vector<TPackRec> ListPackZakaz(const PackNode &paket)
{
    std::vector<TPackRec> list;
    // The index stored is the place among all children, not among the orders. With another element
    // first and two orders after it, the entries get 1 and 2, and paket.children at that index is
    // the order meant. Adding or removing children makes the list stale.
    for (int i = 0; i < int(paket.children.size()); ++i) {
        const PackNode &child = paket.children[size_t(i)];
        if (child.name != QLatin1String("zakaz"))
            continue;
        const QString date = child.value(u"docdate");
        // Reads tolerantly, as this is for showing a list: a bad number becomes 0 and a bad date
        // an invalid QDate, where the import of the same order would throw.
        list.push_back({PackVarToInt(child.raw(u"docnum")), PackVarToInt(child.raw(u"depno")),
                        QDate::fromString(date, QStringLiteral("dd.MM.yyyy")), i});
    }
    return list;
}

// Shows the attribute texts as written, without converting them, so a package the import would
// refuse can still be described. Every entry begins with a line break, the first one too, and
// orders standing directly under the root are not listed.
QString DescribePackXml(const PackNode &root)
{
    QString text;
    for (const PackNode &paket : root.children) {
        if (paket.name != QLatin1String("paket"))
            continue;
        text += QLatin1Char('\n') + msg(MsgId::PackPackageNo) + paket.value(u"id_doc") + msg(MsgId::PackFrom) +
                paket.value(u"docdate") + msg(MsgId::PackDepartment) + paket.value(u"depno") +
                msg(MsgId::PackProgramVersion) + paket.value(u"version");
        for (const PackNode &zakaz : paket.children)
            if (zakaz.name == QLatin1String("zakaz"))
                text += QLatin1Char('\n') + msg(MsgId::PackOrder) + zakaz.value(u"docnum") + QLatin1Char('/') +
                        zakaz.value(u"depno") + msg(MsgId::PackFrom) + zakaz.value(u"docdate");
    }
    return text;
}

} // namespace exchange
