#include "refbooks/PriceListXls.h"

#include "core/Messages.h"

#include <freexl.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QXmlStreamReader>

#include <cstdio>
#include <dlfcn.h>

namespace {

const QString kSheetName = QStringLiteral("Прайс");
constexpr int kColumns = 7;
// A workbook part larger than this is not a price list we read.
constexpr qint64 kMaxPartSize = 512ll * 1024 * 1024;

QByteArray zipEntry(QuaZip &zip, const QString &name, bool required)
{
    if (!zip.setCurrentFile(name)) {
        if (required)
            throw TWorkbookError(QStringLiteral("В книге нет части %1").arg(name));
        return {};
    }
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        throw TWorkbookError(QStringLiteral("Не удалось прочитать часть %1 книги").arg(name));
    if (file.usize() > kMaxPartSize)
        throw TWorkbookError(QStringLiteral("Часть %1 книги слишком велика").arg(name));
    QByteArray data = file.readAll();
    if (file.getZipError() != UNZ_OK)
        throw TWorkbookError(QStringLiteral("Часть %1 книги повреждена").arg(name));
    return data;
}

void checkXml(const QXmlStreamReader &xml, const QString &part)
{
    if (xml.hasError())
        throw TWorkbookError(QStringLiteral("Часть %1 книги повреждена: %2").arg(part, xml.errorString()));
}

// The text of an element with rich-text runs (<t> inside <r>), up to its end.
QString elementText(QXmlStreamReader &xml)
{
    QString text;
    const QString endName = xml.name().toString();
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("t"))
            text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("rPh"))
            xml.skipCurrentElement(); // phonetic hints are not the text
        else if (token == QXmlStreamReader::EndElement && xml.name() == endName)
            break;
    }
    return text;
}

QStringList sharedStrings(const QByteArray &data)
{
    QStringList strings;
    if (data.isEmpty())
        return strings;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            strings.append(elementText(xml));
    }
    checkXml(xml, QStringLiteral("sharedStrings"));
    return strings;
}

// "BC12" gives column 54 (from 0); -1 when the reference has no letters.
int columnOf(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (QChar c : reference) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            break;
        column = column * 26 + (c.unicode() - 'A' + 1);
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

QList<QVariantList> sheetRows(const QByteArray &data, const QStringList &strings, const QString &part)
{
    QList<QVariantList> rows;
    QXmlStreamReader xml(data);
    int rowIndex = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            rowIndex = ok && r > 0 ? r - 1 : rowIndex + 1;
            if (rowIndex > 1048575)
                throw TWorkbookError(QStringLiteral("Лист %1 больше, чем бывает лист книги").arg(part));
            while (rows.size() <= rowIndex)
                rows.append(QVariantList());
            continue;
        }
        if (xml.name() != QLatin1String("c") || rowIndex < 0)
            continue;
        QVariantList &row = rows[rowIndex];
        int column = columnOf(xml.attributes().value(QLatin1String("r")));
        if (column < 0)
            column = int(row.size());
        if (column > 16383)
            throw TWorkbookError(QStringLiteral("Лист %1 больше, чем бывает лист книги").arg(part));
        const QString type = xml.attributes().value(QLatin1String("t")).toString();
        QString value;
        bool inlineText = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("v")) {
                value = xml.readElementText();
            } else if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("is")) {
                value = elementText(xml);
                inlineText = true;
            } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c")) {
                break;
            }
        }
        QVariant cell;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.toInt(&ok);
            if (!ok || index < 0 || index >= strings.size())
                throw TWorkbookError(QStringLiteral("Лист %1 ссылается на строку, которой нет в книге").arg(part));
            cell = strings.at(index);
        } else if (inlineText || type == QLatin1String("str") || type == QLatin1String("inlineStr") ||
                   type == QLatin1String("e")) {
            cell = value;
        } else if (type == QLatin1String("b")) {
            cell = value;
        } else if (!value.isEmpty()) {
            bool ok = false;
            const double number = value.toDouble(&ok);
            cell = ok ? QVariant(number) : QVariant(value);
        }
        while (row.size() <= column)
            row.append(QVariant());
        row[column] = cell;
    }
    checkXml(xml, part);
    return rows;
}

// The sheets' names and parts, in the workbook's order.
QList<QPair<QString, QString>> xlsxSheets(QuaZip &zip)
{
    QHash<QString, QString> targets;
    {
        QXmlStreamReader xml(zipEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), true));
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship"))
                targets.insert(xml.attributes().value(QLatin1String("Id")).toString(),
                               xml.attributes().value(QLatin1String("Target")).toString());
        checkXml(xml, QStringLiteral("workbook.xml.rels"));
    }
    QList<QPair<QString, QString>> sheets;
    QXmlStreamReader xml(zipEntry(zip, QStringLiteral("xl/workbook.xml"), true));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("sheet"))
            continue;
        QString relation;
        for (const QXmlStreamAttribute &a : xml.attributes())
            if (a.name() == QLatin1String("id"))
                relation = a.value().toString();
        QString target = targets.value(relation);
        if (target.startsWith(QLatin1Char('/')))
            target = target.mid(1);
        else
            target = QStringLiteral("xl/") + target;
        // Only parts inside the workbook's own folder.
        target = QDir::cleanPath(target);
        if (target.isEmpty() || target.startsWith(QLatin1String("..")) || !target.startsWith(QLatin1String("xl/")))
            throw TWorkbookError(QStringLiteral("Книга ссылается на лист вне себя"));
        sheets.append({xml.attributes().value(QLatin1String("name")).toString(), target});
    }
    checkXml(xml, QStringLiteral("workbook.xml"));
    return sheets;
}

QList<TWorkbookSheet> readXlsx(const QString &fileName)
{
    QuaZip zip(fileName);
    if (!zip.open(QuaZip::mdUnzip))
        throw TWorkbookError(QStringLiteral("Файл %1 не является книгой Excel").arg(fileName));
    const auto sheets = xlsxSheets(zip);
    const QStringList strings = sharedStrings(zipEntry(zip, QStringLiteral("xl/sharedStrings.xml"), false));
    QList<TWorkbookSheet> out;
    for (const auto &sheet : sheets)
        out.append({sheet.first, sheetRows(zipEntry(zip, sheet.second, true), strings, sheet.first)});
    return out;
}

QList<TWorkbookSheet> readXls(const QString &fileName)
{
    const void *handle = nullptr;
    if (freexl_open(QFile::encodeName(fileName).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        throw TWorkbookError(QStringLiteral("Файл %1 не является книгой Excel").arg(fileName));
    }
    const auto close = qScopeGuard([handle] { freexl_close(handle); });
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        throw TWorkbookError(QStringLiteral("Книга %1 повреждена").arg(fileName));
    QList<TWorkbookSheet> out;
    for (unsigned short index = 0; index < count; ++index) {
        TWorkbookSheet sheet;
        const char *name = nullptr;
        if (freexl_get_worksheet_name(handle, index, &name) == FREEXL_OK && name)
            sheet.name = QString::fromUtf8(name);
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(handle, index) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
            throw TWorkbookError(QStringLiteral("Книга %1 повреждена").arg(fileName));
        for (unsigned int r = 0; r < rows; ++r) {
            QVariantList row;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                    throw TWorkbookError(QStringLiteral("Книга %1 повреждена").arg(fileName));
                switch (value.type) {
                case FREEXL_CELL_INT:
                    row.append(double(value.value.int_value));
                    break;
                case FREEXL_CELL_DOUBLE:
                    row.append(value.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    row.append(QString::fromUtf8(value.value.text_value));
                    break;
                default:
                    row.append(QVariant());
                }
            }
            sheet.rows.append(row);
        }
        out.append(sheet);
    }
    return out;
}

bool isXlsx(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TWorkbookError(QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, file.errorString()));
    return file.read(2) == QByteArrayLiteral("PK");
}

QString cellText(const QVariant &cell)
{
    if (cell.isNull())
        return {};
    if (cell.typeId() == QMetaType::Double)
        return QString::number(cell.toDouble(), 'g', 15);
    return cell.toString();
}

// A number cell, or text that reads as a number ('.' or ','); an empty cell
// is 0.
bool cellNumber(const QVariant &cell, double &out)
{
    if (cell.isNull()) {
        out = 0;
        return true;
    }
    if (cell.typeId() == QMetaType::Double) {
        out = cell.toDouble();
        return true;
    }
    QString text = cell.toString().trimmed();
    if (text.isEmpty()) {
        out = 0;
        return true;
    }
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    out = text.toDouble(&ok);
    return ok;
}

// libxlsxwriter, loaded with its own symbols first: its zip library and
// QuaZip's copy of the same library export the same names, and bound to
// QuaZip's the writer crashes.
struct TXlsxWriterApi
{
    decltype(&workbook_new_opt) newOpt = nullptr;
    decltype(&workbook_add_worksheet) addWorksheet = nullptr;
    decltype(&workbook_close) close = nullptr;
    decltype(&worksheet_write_string) writeString = nullptr;
    decltype(&worksheet_write_number) writeNumber = nullptr;
    decltype(&lxw_strerror) strerror = nullptr;
};

const TXlsxWriterApi &xlsxWriter()
{
    static const TXlsxWriterApi api = [] {
        TXlsxWriterApi a;
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer runtime ends the program on RTLD_DEEPBIND, and
        // without it the writer crashes: the checking build has no writer.
        return a;
#endif
        void *lib = nullptr;
        for (const char *name : {"libxlsxwriter.so.4", "libxlsxwriter.so"})
            if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND)))
                break;
        if (!lib)
            return a;
        a.newOpt = reinterpret_cast<decltype(a.newOpt)>(dlsym(lib, "workbook_new_opt"));
        a.addWorksheet = reinterpret_cast<decltype(a.addWorksheet)>(dlsym(lib, "workbook_add_worksheet"));
        a.close = reinterpret_cast<decltype(a.close)>(dlsym(lib, "workbook_close"));
        a.writeString = reinterpret_cast<decltype(a.writeString)>(dlsym(lib, "worksheet_write_string"));
        a.writeNumber = reinterpret_cast<decltype(a.writeNumber)>(dlsym(lib, "worksheet_write_number"));
        a.strerror = reinterpret_cast<decltype(a.strerror)>(dlsym(lib, "lxw_strerror"));
        return a;
    }();
    if (!api.newOpt || !api.addWorksheet || !api.close || !api.writeString || !api.writeNumber || !api.strerror)
        throw TWorkbookError(QStringLiteral("Не найдена библиотека libxlsxwriter"));
    return api;
}

void checked(lxw_error error, const QString &fileName)
{
    if (error != LXW_NO_ERROR)
        throw TWorkbookError(QStringLiteral("Не удалось записать файл %1: %2")
                                 .arg(fileName, QString::fromUtf8(xlsxWriter().strerror(error))));
}

void writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t column, const QVariant &value, const QString &fileName)
{
    if (value.isNull())
        return;
    const TXlsxWriterApi &api = xlsxWriter();
    if (value.typeId() == QMetaType::Double)
        checked(api.writeNumber(sheet, row, column, value.toDouble(), nullptr), fileName);
    else
        checked(api.writeString(sheet, row, column, value.toString().toUtf8().constData(), nullptr), fileName);
}

} // namespace

int TWorkbookSheet::columnCount() const
{
    int count = 0;
    for (const QVariantList &row : rows)
        count = qMax(count, int(row.size()));
    return count;
}

const QStringList &PriceListCaptions()
{
    static const QStringList captions{msg(MsgId::Article),         msg(MsgId::NameCaption),
                                      msg(MsgId::Color),           msg(MsgId::PriceListUnit),
                                      msg(MsgId::PriceListCoefficient), msg(MsgId::PriceListCurrency),
                                      msg(MsgId::Price)};
    return captions;
}

QList<TWorkbookSheet> ReadWorkbook(const QString &fileName)
{
    return isXlsx(fileName) ? readXlsx(fileName) : readXls(fileName);
}

void SavePriceListXls(const TQXPriceMatArr &rows, const QString &fileName)
{
    QList<TWorkbookSheet> keep;
    if (QFileInfo::exists(fileName)) {
        for (const TWorkbookSheet &sheet : ReadWorkbook(fileName))
            if (sheet.name != kSheetName)
                keep.append(sheet);
    }
    // Written beside the file and put in its place once whole.
    const QString part = fileName + QStringLiteral(".part");
    auto dropPart = qScopeGuard([&part] { QFile::remove(part); });
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    options.tmpdir = const_cast<char *>(tmpDir.constData());
    const TXlsxWriterApi &api = xlsxWriter();
    lxw_workbook *book = api.newOpt(QFile::encodeName(part).constData(), &options);
    if (!book)
        throw TWorkbookError(QStringLiteral("Не удалось создать файл %1").arg(fileName));
    bool closed = false;
    auto closeBook = qScopeGuard([&] {
        if (!closed)
            api.close(book);
    });
    for (const TWorkbookSheet &sheet : std::as_const(keep)) {
        lxw_worksheet *ws = api.addWorksheet(book, sheet.name.toUtf8().constData());
        if (!ws)
            throw TWorkbookError(QStringLiteral("Не удалось записать лист %1").arg(sheet.name));
        for (int r = 0; r < sheet.rows.size(); ++r)
            for (int c = 0; c < sheet.rows.at(r).size(); ++c)
                writeCell(ws, lxw_row_t(r), lxw_col_t(c), sheet.rows.at(r).at(c), fileName);
    }
    lxw_worksheet *ws = api.addWorksheet(book, kSheetName.toUtf8().constData());
    if (!ws)
        throw TWorkbookError(QStringLiteral("Не удалось записать лист %1").arg(kSheetName));
    for (int c = 0; c < kColumns; ++c)
        writeCell(ws, 0, lxw_col_t(c), PriceListCaptions().at(c), fileName);
    lxw_row_t r = 1;
    for (const TQXPriceMat &row : rows) {
        writeCell(ws, r, 0, row.art, fileName);
        writeCell(ws, r, 1, row.name, fileName);
        writeCell(ws, r, 2, row.color, fileName);
        writeCell(ws, r, 3, row.unit, fileName);
        writeCell(ws, r, 4, row.koeff, fileName);
        writeCell(ws, r, 5, row.valName, fileName);
        writeCell(ws, r, 6, row.zena, fileName);
        ++r;
    }
    closed = true;
    checked(api.close(book), fileName);
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(fileName).constData()) != 0)
        throw TWorkbookError(QStringLiteral("Не удалось записать файл %1").arg(fileName));
    dropPart.dismiss();
}

TPriceListRead LoadPriceListXls(const QString &fileName)
{
    TPriceListRead read;
    const QList<TWorkbookSheet> sheets = ReadWorkbook(fileName);
    if (sheets.isEmpty() || sheets.last().columnCount() < kColumns) {
        read.messages.append(msg(MsgId::PriceListBadFormat));
        return read;
    }
    const TWorkbookSheet &sheet = sheets.last();
    const QStringList &captions = PriceListCaptions();
    // The first row holds the captions; empty rows and repeated captions are
    // no data.
    QList<const QVariantList *> data;
    for (int r = 1; r < sheet.rows.size(); ++r) {
        const QVariantList &row = sheet.rows.at(r);
        bool empty = true;
        bool caption = false;
        for (int c = 0; c < kColumns; ++c) {
            const QString text = cellText(row.value(c)).trimmed();
            empty = empty && text.isEmpty();
            caption = caption || (!text.isEmpty() && text == captions.at(c));
        }
        if (!empty && !caption)
            data.append(&row);
    }
    if (data.isEmpty()) {
        read.messages.append(msg(MsgId::PriceListNoData));
        return read;
    }
    read.rows.reserve(data.size());
    for (const QVariantList *row : std::as_const(data)) {
        TQXPriceMat price;
        price.art = cellText(row->value(0));
        price.name = cellText(row->value(1));
        price.color = cellText(row->value(2));
        price.unit = cellText(row->value(3));
        price.valName = cellText(row->value(5));
        if (!cellNumber(row->value(4), price.koeff) || !cellNumber(row->value(6), price.zena)) {
            read.messages.append(msg(MsgId::PriceListLoadError) + price.name + QLatin1Char(' ') +
                                 msg(MsgId::PriceListColor) + QLatin1Char(' ') + price.color);
            continue;
        }
        read.rows.append(price);
    }
    return read;
}
