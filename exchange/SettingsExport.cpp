/*
 * Turns the settings tables of a database into an in-memory document and writes a finished archive
 * to disk. For each table the export runs one select, matches the table's attributes to result
 * columns by name, and converts each field to document text by the attribute's kind and the
 * value's stored type. Supplier keys of materials are replaced by names, looked up through a
 * second query on the same transaction. The export only reads, and it leaves ending the
 * transaction to the caller.
 */
#include "exchange/SettingsExport.h"

#include "platform/fb/Query.h"
#include "platform/file/PrivateFile.h"
#include "platform/fb/Transaction.h"
#include "platform/text/Cp1251.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace exchange {

namespace {

// A text column stored as bytes (report templates) travels as its text.
QString bytesAsText(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    // Bytes that are not valid UTF-8 decode to replacement characters, so encoding them again
    // gives different bytes. CF F0, for instance, fails this round trip and is read as code page
    // 1251.
    if (text.toUtf8() != bytes)
        text = cp1251::decode(bytes);
    return text;
}

QByteArray contentBytes(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return cp1251::encode(value.toString());
}

QString exportValue(const QVariant &value, AttrKind kind)
{
    // Tested before the null check, so a null of this kind still goes through StrToBase64, as
    // empty bytes.
    if (kind == AttrKind::B)
        return StrToBase64(value.isNull() ? QByteArray() : contentBytes(value));
    if (value.isNull())
        return {};
    switch (kind) {
    case AttrKind::R:
        return RawToText(contentBytes(value));
    case AttrKind::D:
        return DateToText(value.typeId() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime());
    default:
        break;
    }
    // The remaining kinds go by the stored type. Clamping to 9e18 either way keeps llround within
    // 64 bits, whose limit is about 9.22e18.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Some whole-number attributes live in float columns: they go out in
        // digits, as the reader takes them, never as "1e+05".
        if (kind == AttrKind::I)
            return QString::number(std::llround(std::clamp(value.toDouble(), -9e18, 9e18)));
        return NumberToText(value.toDouble());
    case QMetaType::QDate:
        return DateToText(value.toDate().startOfDay());
    case QMetaType::QDateTime:
        return DateToText(value.toDateTime());
    case QMetaType::QByteArray:
        return bytesAsText(value.toByteArray());
    default:
        return value.toString();
    }
}

// Only the SPR_CONST text has a :name parameter, which the caller must set before executing.
QString selectOf(const ArchiveTable &table)
{
    if (table.tableName() == QLatin1String("SPR_CONST"))
        return QStringLiteral("SELECT * FROM SPR_CONST where name <> :name");
    return QStringLiteral("SELECT * FROM ") + table.tableName();
}

} // namespace

SettingsDocument ExportSettings(fb::Transaction &transaction, const ExportOptions &options, const ProgressFn &progress)
{
    SettingsDocument document;
    document.version = options.version;
    QHash<int, std::optional<QString>> suppliers;
    fb::Query supplier(transaction, QStringLiteral("select name from spr_pred where id_pred = :id_pred"));
    // A supplier that is not found is remembered too, as an empty optional, so each id is queried
    // at most once per export.
    const auto supplierName = [&](int id) -> std::optional<QString> {
        const auto known = suppliers.constFind(id);
        if (known != suppliers.constEnd())
            return *known;
        supplier.setParam(QStringLiteral("id_pred"), id);
        supplier.execute();
        std::optional<QString> name;
        if (supplier.next())
            name = supplier.value(0).toString();
        supplier.close();
        suppliers.insert(id, name);
        return name;
    };

    for (const ArchiveTable &table : ArchiveTables()) {
        // Reported before the skip below, so the position also advances for tables that are left
        // out.
        if (progress)
            progress(table.exportPosition, msg(table.exportStatus));
        const QString name = table.tableName();
        const bool reports = name == QLatin1String("SPR_REP_FORMS") || name == QLatin1String("SPR_REP_FORMS_VAL");
        if (table.isCopy() || (reports && !options.moveRep))
            continue;
        fb::Query query(transaction, selectOf(table));
        const bool consts = name == QLatin1String("SPR_CONST");
        const bool materials = name == QLatin1String("SPR_MAT");
        if (consts)
            query.setParam(QStringLiteral("name"), QStringLiteral("DEPNO"));
        query.execute();
        std::vector<int> columns;
        for (const ArchiveAttr &attr : table.attrs)
            columns.push_back(query.fieldIndex(QString::fromLatin1(attr.name).toUpper()));
        const int predName = materials ? table.attrIndex(u"pred_name") : -1;
        const int idPred = materials ? query.fieldIndex(QStringLiteral("ID_PRED")) : -1;
        const int constName = consts ? query.fieldIndex(QStringLiteral("NAME")) : -1;
        // The element keeps a pointer to its table, so the table must outlive the document.
        ArchiveElement element(table);
        while (query.next()) {
            if (consts && query.value(constName).toString().trimmed() == QLatin1String("ADMIN_PERIOD_BACKUP"))
                continue;
            const int row = element.appendRow();
            // An attribute without a column is written empty, unless it is marked further: then it
            // stays absent, and the import keeps the receiver's value.
            for (size_t i = 0; i < table.attrs.size(); ++i) {
                if (columns[i] >= 0)
                    element.set(row, int(i), exportValue(query.value(columns[i]), table.attrs[i].kind));
                else if (!table.attrs[i].further)
                    element.set(row, int(i), QString());
            }
            // Overrides what the loop left: id 0 or null gives an empty name, and an id without a
            // supplier row makes the name absent.
            if (predName >= 0) {
                const int id = query.value(idPred).toInt();
                if (!options.movePred || id == 0) {
                    element.set(row, predName, QString());
                } else if (const std::optional<QString> supplierText = supplierName(id)) {
                    element.set(row, predName, *supplierText);
                } else {
                    element.unset(row, predName);
                }
            }
        }
        // Added even with no rows, because the import refuses a document lacking any table but the
        // report ones.
        document.elements.push_back(std::move(element));
    }
    return document;
}

QString ArchivePathIn(const QString &folder)
{
    return QDir(folder).filePath(ArchiveFileName());
}

void SaveArchive(const QString &path, const QByteArray &zip)
{
    const QString error = privatefile::Write(path, zip);
    if (!error.isEmpty())
        throw ArchiveError(error);
}

} // namespace exchange
