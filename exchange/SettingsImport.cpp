#include "exchange/SettingsImport.h"

#include "core/StoredNumber.h"
#include "exchange/TableReplace.h"

#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/rtf/RtfText.h"
#include "platform/text/NumberFormat.h"
#include "platform/text/Cp1251.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <memory>

namespace exchange {

namespace {

// The tables in the order they are emptied.
const char *const DeleteOrder[] = {
    "RSH_PARAM_NAME", "RSH_PARAM_VALUE", "RSH_SPR_TIP_FURN", "RSH_SPR_TIP_FURN_VAR", "RSH_SPR_TIP_FURN_ELEM",
    "RSH_STR_FURNS", "RSH_STR_FURNS_ELEMS", "RSH_STR_FURNS_KOMPL", "RSH_STR_FURNS_PARAMS", "RSH_STR_FURNS_PRIM",
    "RSH_SYS_SPEC_PRIM", "SPR_BLANK", "SPR_BRIG", "SPR_COLOR", "SPR_COLOR_GROUP1", "SPR_COLOR_GROUP2",
    "SPR_COLOR_GROUP3", "SPR_CONST", "SPR_DIFF", "SPR_JAL_CNT", "SPR_JAL_CNT_PRIM", "SPR_JAL_RSH", "SPR_JAL_ZAG",
    "SPR_MAT", "SPR_MAT_GROUP", "SPR_MAT_TIP", "SPR_MAT_ZENA", "SPR_MOSK_CNT", "SPR_MOSK_ZAG", "SPR_PR_SYS",
    "SPR_PR_SYS_GROUP", "SPR_PR_SYS_PARAMS", "SPR_PR_SYS_PROFILS", "SPR_PR_SYS_VST_PARAMS", "SPR_PR_SYS_VST_SPEC",
    "SPR_PR_SYS_VST_ZAG", "SPR_REP_FORMS", "SPR_REP_FORMS_VAL", "SPR_RSH_KOMPL_CNT", "SPR_RSH_KOMPL_CNT_PARAMS",
    "SPR_RSH_KOMPL_ZAG", "SPR_RSH_PRIL_CNT", "SPR_RSH_PRIL_MAT", "SPR_RSH_PRIL_ZAG", "SPR_RSH_SOED_CNT",
    "SPR_RSH_SOED_SPEC", "SPR_RSH_SOED_ZAG", "SPR_RSH_ZAPOLN_ELEM", "SPR_RSH_ZAPOLN_SPEC", "SPR_RSH_ZAPOLN_ZAG",
    "SPR_RSKL_CNT", "SPR_RSKL_ZAG", "SPR_RSKL_ZAPOLN", "SPR_SYSPROFILS_SPEC", "SPR_SYS_FURNS", "SPR_TIP_DOMS",
    "SPR_TIP_GROUP_MAT", "SPR_TIP_PLAT", "SPR_VAL", "SPR_VAL_KURS", "SPR_ZAPOLN_CNT", "SPR_ZAPOLN_ELEM",
    "SPR_ZAPOLN_ELEM_SPEC", "SPR_ZAPOLN_ZAG", "SPR_RSH_PARAM_PRIM", "SPR_RSH_SYS_MONT", "SPR_RSH_SYS_MONT_SPEC",
    "AKS_NABOR_ZAG", "AKS_NABOR_GROUP", "AKS_NABOR_CNT", "SPR_EVENTS", "SPR_PLUGINS", "SPR_STATUS",
};

// The constants that belong to the receiving database and never travel.
bool isOwnConstant(const QString &name)
{
    const QString n = name.trimmed().toUpper();
    return n == QLatin1String("DEPNO") || n == QLatin1String("GUID_DATABASE") ||
           n == QLatin1String("ADMIN_PERIOD_BACKUP");
}

enum class ColumnType {
    Text,
    PaddedText, // CHAR that may be NULL: the engine would pad an empty text to blanks
    TextBlob,
    BinaryBlob,
    Other,
};

ColumnType columnType(const TableInfo *info, const QString &column)
{
    if (!info)
        return ColumnType::Other;
    const auto found = info->columns.constFind(column);
    if (found == info->columns.constEnd())
        return ColumnType::Other;
    if (found->type == 14)
        return found->nullable ? ColumnType::PaddedText : ColumnType::Text;
    if (found->type == 37)
        return ColumnType::Text;
    if (found->type == 261)
        return found->subType == 1 ? ColumnType::TextBlob : ColumnType::BinaryBlob;
    return ColumnType::Other;
}

// The attributes that are read although a reader may leave them: the
// fitting variant's kind, the material's code and the glazing bar's size.
bool restoredAttr(const ArchiveTable &table, const ArchiveAttr &attr)
{
    const QLatin1String name(attr.name);
    const QString t = table.tableName();
    return (t == QLatin1String("RSH_SPR_TIP_FURN_VAR") && name == QLatin1String("id_tip")) ||
           (t == QLatin1String("SPR_MAT") && name == QLatin1String("kod_so")) ||
           (t == QLatin1String("SPR_RSKL_ZAG") && name == QLatin1String("razmer"));
}

class SupplierMap;

// One table's rows as the document holds them, with how each column is
// converted: the rows are converted when they are checked and again when
// they are written, so that no table is ever held converted whole.
struct PreparedTable
{
    const ArchiveTable *table = nullptr;
    const ArchiveElement *element = nullptr;
    TableRows rows;
    std::vector<int> attrs;            // the attribute of each column
    std::vector<ColumnType> types;     // the stored type of each column
    std::vector<NumberSign> signs;     // the sign each column allows
    std::vector<int> sourceRows;       // the element's row of each row
    int predName = -1;                 // spr_mat: the supplier name's attribute
    int isAct = -1;                    // spr_events: the column switched off
    bool trusted = false;
    bool movePred = true;
    SupplierMap *suppliers = nullptr;  // set once the rows are written
    const TableInfo *info = nullptr;   // the receiving table; null when the database lacks it
    bool inPlace = false;              // replaced in place rather than emptied first
    KeptColumns kept;                  // emptied first: what the rows that stay keep
};

// Whether any record of the element carries the attribute.
bool carried(const ArchiveElement &element, int attr)
{
    for (int row = 0; row < element.rowCount(); ++row)
        if (element.has(row, attr))
            return true;
    return false;
}

bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The value without the blanks around it, when it is plain ASCII; empty
// otherwise, and `ascii` tells which.
QByteArrayView asciiTrimmed(QByteArrayView bytes, bool &ascii)
{
    ascii = true;
    for (const char c : bytes)
        if (uchar(c) >= 0x80) {
            ascii = false;
            return {};
        }
    qsizetype first = 0;
    qsizetype last = bytes.size();
    while (first < last && isAsciiSpace(bytes[first]))
        ++first;
    while (last > first && isAsciiSpace(bytes[last - 1]))
        --last;
    return bytes.sliced(first, last - first);
}

// TextToInteger and TextToNumber read straight from the bytes in the common
// case of plain digits; anything else goes the long way, with its answers.
qint64 bytesToInteger(QByteArrayView bytes)
{
    bool ascii = false;
    const QByteArrayView t = asciiTrimmed(bytes, ascii);
    if (ascii) {
        if (t.isEmpty())
            return 0;
        const qsizetype digits = t.size() - (t[0] == '-' ? 1 : 0);
        if (digits > 0 && digits <= 18) {
            qint64 value = 0;
            const auto result = std::from_chars(t.data(), t.data() + t.size(), value);
            if (result.ec == std::errc() && result.ptr == t.data() + t.size())
                return value;
        }
    }
    return TextToInteger(QString::fromUtf8(bytes));
}

double bytesToNumber(QByteArrayView bytes)
{
    bool ascii = false;
    const QByteArrayView t = asciiTrimmed(bytes, ascii);
    if (ascii) {
        if (t.isEmpty())
            return 0;
        char text[64];
        if (t.size() < qsizetype(sizeof text)) {
            for (qsizetype i = 0; i < t.size(); ++i)
                text[i] = t[i] == ',' ? '.' : t[i];
            double value = 0;
            const auto result = std::from_chars(text, text + t.size(), value);
            if (result.ec == std::errc() && result.ptr == text + t.size())
                return value;
        }
    }
    return TextToNumber(QString::fromUtf8(bytes));
}

ArchiveError badValue(const ArchiveTable &table, const ArchiveAttr &attr, const ArchiveElement &element, int row,
                      int index)
{
    return ArchiveError(msgFormat(MsgId::ExchangeBadValue, QString::fromLatin1(attr.name),
                                  QString::fromLatin1(table.element), element.value(row, index)));
}

// A number the format reads that the column may hold.
double storedNumber(const ArchiveTable &table, const ArchiveAttr &attr, NumberSign sign, const ArchiveElement &element,
                    int row, int index)
{
    double value = 0;
    try {
        value = bytesToNumber(element.utf8(row, index));
    } catch (const ArchiveError &) {
        throw badValue(table, attr, element, row, index);
    }
    if (!IsStorableNumber(value, sign))
        throw ArchiveError(NumberRefusal(QString::fromLatin1(table.element), RecordText(row + 1),
                                         QString::fromLatin1(attr.name), element.value(row, index), sign));
    return value + 0.0; // -0 is 0
}

QVariant convert(const ArchiveTable &table, const ArchiveAttr &attr, ColumnType type, NumberSign sign,
                 const ArchiveElement &element, int row, int index)
{
    if (attr.kind == AttrKind::N)
        return storedNumber(table, attr, sign, element, row, index);
    const QByteArrayView bytes = element.utf8(row, index);
    try {
        switch (attr.kind) {
        case AttrKind::I:
            return bytesToInteger(bytes);
        case AttrKind::D: {
            const QDateTime moment = TextToDate(QString::fromUtf8(bytes));
            return moment.isValid() ? QVariant(moment) : QVariant();
        }
        case AttrKind::B: {
            if (bytes.isEmpty() && table.tableName() == QLatin1String("SPR_REP_FORMS"))
                return QVariant();
            const QByteArray decoded = Base64ToStr(QString::fromUtf8(bytes));
            if (type == ColumnType::TextBlob)
                return cp1251::decode(decoded);
            return decoded;
        }
        case AttrKind::R: {
            const QByteArray decoded = TextToRaw(QString::fromUtf8(bytes));
            return decoded.isEmpty() ? QVariant() : QVariant(decoded);
        }
        default:
            if (!element.has(row, index) && table.tableName() == QLatin1String("SPR_PR_SYS") &&
                QLatin1String(attr.name) == QLatin1String("is_hide"))
                return QStringLiteral("F");
            if (type == ColumnType::BinaryBlob)
                return bytes.toByteArray();
            // An empty flag stays empty rather than coming back as a blank.
            if (bytes.isEmpty() && (type == ColumnType::Other || type == ColumnType::PaddedText))
                return QVariant();
            return QString::fromUtf8(bytes);
        }
    } catch (const ArchiveError &) {
        if (attr.kind == AttrKind::B)
            throw;
        throw badValue(table, attr, element, row, index);
    }
}

void fillRow(const PreparedTable &prepared, int row, QVariant *cells);

// The columns of the table and the rows it takes; nothing is converted yet.
std::unique_ptr<PreparedTable> prepare(const ArchiveTable &table, const ArchiveElement *element,
                                       const TableInfos &infos, const ImportOptions &options)
{
    auto prepared = std::make_unique<PreparedTable>();
    prepared->table = &table;
    prepared->element = element;
    prepared->trusted = options.trusted;
    prepared->movePred = options.movePred;
    TableRows &rows = prepared->rows;
    rows.table = table.tableName();
    const auto info = infos.constFind(rows.table);
    prepared->info = info == infos.constEnd() ? nullptr : &*info;
    for (size_t i = 0; i < table.attrs.size(); ++i) {
        const ArchiveAttr &attr = table.attrs[i];
        if (QLatin1String(attr.name) == QLatin1String("pred_name")) {
            prepared->predName = int(i);
            continue;
        }
        if (attr.kind == AttrKind::X && !restoredAttr(table, attr))
            continue;
        const QString column = QString::fromLatin1(attr.name).toUpper();
        // A column older writers leave out is written only when the file
        // carries it: otherwise the receiver's value stays.
        if (attr.further && !(element && carried(*element, int(i)) && prepared->info &&
                              prepared->info->columns.contains(column)))
            continue;
        rows.columns << column;
        prepared->attrs.push_back(int(i));
    }
    if (prepared->predName >= 0)
        rows.columns << QStringLiteral("ID_PRED");
    for (const QString &column : rows.columns) {
        prepared->types.push_back(columnType(prepared->info, column));
        prepared->signs.push_back(ColumnSign(rows.table, column));
    }
    if (rows.table == QLatin1String("SPR_EVENTS"))
        prepared->isAct = int(rows.columns.indexOf(QStringLiteral("IS_ACT")));
    if (element) {
        const bool consts = rows.table == QLatin1String("SPR_CONST");
        const int constName = consts ? table.attrIndex(u"name") : -1;
        prepared->sourceRows.reserve(size_t(element->rowCount()));
        for (int row = 0; row < element->rowCount(); ++row)
            if (!consts || !isOwnConstant(element->value(row, constName)))
                prepared->sourceRows.push_back(row);
    }
    rows.count = int(prepared->sourceRows.size());
    const PreparedTable *self = prepared.get();
    rows.fill = [self](int row, QVariant *cells) { fillRow(*self, row, cells); };
    return prepared;
}

// A letterhead whose pictures would take more memory drawn than a
// letterhead's may, or that has a picture costlier to decode than every
// reader allows, is refused with the archive.
void checkLetterhead(const TableRows &rows, const QVariant *cells, qsizetype body)
{
    const RtfPictureWeight weight = RtfPictures(cells[body].toByteArray());
    if (weight.bytes <= rtftext::PictureBudget && weight.costly == 0)
        return;
    const qsizetype nameColumn = rows.columns.indexOf(QStringLiteral("NAME"));
    const QString name = nameColumn >= 0 ? cells[nameColumn].toString() : QString();
    if (weight.bytes <= rtftext::PictureBudget)
        throw ArchiveError(msgFormat(MsgId::ExchangeLetterheadPictureCostly, name));
    const auto megabytes = [](qint64 n) { return formatFloat(double(n) / (1 << 20), QStringLiteral("###,##0.0"), QLocale()); };
    throw ArchiveError(msgFormat(MsgId::ExchangeLetterheadPicturesTooLarge, name, megabytes(weight.bytes),
                                 megabytes(rtftext::PictureBudget)));
}

// Converts every row once before anything is written: a value that does not
// fit its kind throws here, and so does a letterhead over its pictures'
// budget. Counts the event scripts switched off.
void check(PreparedTable &prepared, ImportResult &result)
{
    TableRows &rows = prepared.rows;
    std::vector<QVariant> cells(static_cast<size_t>(rows.columns.size()));
    // The primary key's values are kept as they go by, for a replacement in place.
    std::vector<qsizetype> keyColumns;
    if (prepared.info)
        for (const QString &key : prepared.info->primaryKey)
            keyColumns.push_back(rows.columns.indexOf(key));
    const bool keysCarried =
        !keyColumns.empty() && std::find(keyColumns.begin(), keyColumns.end(), -1) == keyColumns.end();
    if (keysCarried)
        rows.keys.reserve(size_t(rows.rowCount()) * keyColumns.size());
    const qsizetype letterhead = rows.table == QLatin1String("SPR_BLANK") ? rows.columns.indexOf(QStringLiteral("BODY")) : -1;
    for (int row = 0; row < rows.rowCount(); ++row) {
        fillRow(prepared, row, cells.data());
        if (letterhead >= 0)
            checkLetterhead(rows, cells.data(), letterhead);
        if (prepared.info && rows.wholeNumberKeys)
            rows.wholeNumberKeys = WholeNumberKeys(*prepared.info, rows.columns, cells.data());
        if (keysCarried && rows.wholeNumberKeys)
            for (const qsizetype column : keyColumns)
                rows.keys.push_back(cells[size_t(column)].toLongLong());
        if (prepared.isAct >= 0 && !prepared.trusted) {
            const size_t c = size_t(prepared.isAct);
            const int attr = prepared.attrs[c];
            const QVariant act = convert(*prepared.table, prepared.table->attrs[size_t(attr)], prepared.types[c],
                                         prepared.signs[c], *prepared.element, prepared.sourceRows[size_t(row)], attr);
            if (act.toString().trimmed() == QLatin1String("T"))
                ++result.eventsSwitchedOff;
        }
    }
    if (!rows.wholeNumberKeys)
        std::vector<qint64>().swap(rows.keys);
}

// Finds a supplier by name, creating it in group 0 under the next key.
class SupplierMap
{
public:
    explicit SupplierMap(fb::Transaction &transaction)
        : m_lookup(transaction, QStringLiteral("select id_pred from spr_pred where name = :name")),
          m_next(transaction, QStringLiteral("select max(id_pred)+1 max_pred from spr_pred")),
          m_insert(transaction, QStringLiteral("insert into spr_pred (id_pred,id_group,name) values (:id_pred,0,:name)"))
    {
    }

    int idOf(const QString &name)
    {
        const auto known = m_known.constFind(name);
        if (known != m_known.constEnd())
            return *known;
        int id = find(name);
        if (id == 0) {
            m_next.execute();
            id = m_next.next() && !m_next.isNull(0) ? m_next.value(0).toInt() : 1;
            m_next.close();
            m_insert.setParam(QStringLiteral("id_pred"), id);
            m_insert.setParam(QStringLiteral("name"), name);
            m_insert.execute();
        }
        m_known.insert(name, id);
        return id;
    }

private:
    int find(const QString &name)
    {
        m_lookup.setParam(QStringLiteral("name"), name);
        m_lookup.execute();
        const int id = m_lookup.next() ? m_lookup.value(0).toInt() : 0;
        m_lookup.close();
        return id;
    }

    fb::Query m_lookup;
    fb::Query m_next;
    fb::Query m_insert;
    QHash<QString, int> m_known;
};

void fillRow(const PreparedTable &prepared, int row, QVariant *cells)
{
    const ArchiveTable &table = *prepared.table;
    const ArchiveElement &element = *prepared.element;
    const int source = prepared.sourceRows[size_t(row)];
    for (size_t c = 0; c < prepared.attrs.size(); ++c) {
        const int index = prepared.attrs[c];
        cells[c] = convert(table, table.attrs[size_t(index)], prepared.types[c], prepared.signs[c], element, source,
                           index);
    }
    // Each material gets the key of its supplier, by name, once the rows
    // are written; before that the check leaves it 0.
    if (prepared.predName >= 0) {
        int id = 0;
        if (prepared.suppliers && prepared.movePred) {
            const QString pred = element.value(source, prepared.predName).trimmed();
            if (!pred.isEmpty())
                id = prepared.suppliers->idOf(pred);
        }
        cells[prepared.attrs.size()] = id;
    }
    if (prepared.isAct >= 0 && !prepared.trusted)
        cells[prepared.isAct] = QStringLiteral("F");
}

} // namespace

ImportResult ImportSettings(fb::Connection &connection, const SettingsDocument &document, const ImportOptions &options,
                            const ProgressFn &progress)
{
    // The export writes every table, the reports only when they are asked
    // for: an archive without one is no settings archive of this system, and
    // taking it as one would empty the table.
    for (const ArchiveTable *table : ImportOrder()) {
        const QString name = table->tableName();
        if (name != QLatin1String("SPR_REP_FORMS") && name != QLatin1String("SPR_REP_FORMS_VAL") &&
            !document.find(*table))
            throw ArchiveError(msgFormat(MsgId::ExchangeArchiveMissingTable, QString::fromLatin1(table->element)));
    }
    ImportResult result;
    fb::Transaction transaction(connection);
    const TableInfos infos = ReadTableInfos(transaction);

    const ArchiveElement *reportsElement = nullptr;
    for (const ArchiveElement &element : document.elements)
        if (element.table().tableName() == QLatin1String("SPR_REP_FORMS"))
            reportsElement = &element;
    const bool replaceReports = options.moveRep && reportsElement && reportsElement->rowCount() > 0;
    const auto replaced = [&](const QString &table) {
        if (table == QLatin1String("SPR_BLANK"))
            return options.moveBlank;
        if (table == QLatin1String("SPR_REP_FORMS") || table == QLatin1String("SPR_REP_FORMS_VAL"))
            return replaceReports;
        return true;
    };

    // Everything is converted and checked before the first delete.
    std::vector<std::unique_ptr<PreparedTable>> tables;
    for (const ArchiveTable *table : ImportOrder()) {
        if (!replaced(table->tableName()))
            continue;
        tables.push_back(prepare(*table, document.find(*table), infos, options));
        PreparedTable &prepared = *tables.back();
        check(prepared, result);
        prepared.inPlace = CanReplaceInPlace(prepared.info, prepared.rows);
        if (!prepared.inPlace && prepared.info)
            prepared.kept = ReadKeptColumns(transaction, *prepared.info, prepared.rows);
    }
    const auto inPlace = [&](const QString &table) {
        return std::any_of(tables.begin(), tables.end(), [&](const std::unique_ptr<PreparedTable> &prepared) {
            return prepared->inPlace && prepared->rows.table == table;
        });
    };

    if (progress)
        progress(0, msg(MsgId::ExchangeDeletingOldSettings));
    for (const char *name : DeleteOrder) {
        const QString table = QString::fromLatin1(name);
        if (!replaced(table) || inPlace(table))
            continue;
        fb::Query del(transaction, QStringLiteral("DELETE FROM ") + table +
                                       (table == QLatin1String("SPR_CONST")
                                            ? QStringLiteral(" where name not in ('DEPNO', 'GUID_DATABASE')")
                                            : QString()));
        del.execute();
    }

    SupplierMap suppliers(transaction);
    for (const std::unique_ptr<PreparedTable> &table : tables) {
        PreparedTable &prepared = *table;
        if (progress)
            progress(prepared.table->importPosition, msg(*prepared.table->importStatus));
        prepared.suppliers = &suppliers;
        if (prepared.inPlace) {
            ReplaceInPlace(transaction, *prepared.info, prepared.rows);
        } else {
            InsertRows(transaction, prepared.rows);
            RestoreKeptColumns(transaction, prepared.kept);
        }
    }

    if (options.cloudCoefficient != 0) {
        fb::Query scale(transaction, QStringLiteral("update spr_mat_zena z set z.zena = (:prc) * z.zena * "
                                                    "coalesce((select g.prc_unit from spr_mat_group g join spr_mat m "
                                                    "on m.id_group = g.id_group where m.id_mat = z.id_mat), 1)"));
        scale.setParam(QStringLiteral("prc"), options.cloudCoefficient);
        scale.execute();
        fb::Query unit(transaction, QStringLiteral("update SPR_MAT_GROUP set prc_unit = :prc_unit"));
        unit.setParam(QStringLiteral("prc_unit"), 1);
        unit.execute();
    }
    if (progress)
        progress(ProgressSteps, QString());
    transaction.commit();
    return result;
}

int OtherAttachments(fb::Transaction &transaction)
{
    // The engine's monitoring tables keep the first look a transaction took
    // at them until it ends; the caller's may have looked before, so the
    // count is taken in a short transaction of its own.
    fb::TransactionOptions options;
    options.readOnly = true;
    fb::Transaction look(transaction.connection(), options);
    fb::Query q(look, QStringLiteral("select count(*) from mon$attachments where mon$system_flag = 0 "
                                     "and mon$attachment_id <> current_connection"));
    q.execute();
    const int monitored = q.next() ? q.value(0).toInt() : 0;
    q.close();
    look.commit();
    const int listed = int(transaction.connection().attachedUsers().size()) - 1;
    return std::max(monitored, listed);
}

} // namespace exchange
