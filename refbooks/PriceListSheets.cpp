#include "refbooks/PriceListSheets.h"

#include "core/Messages.h"
#include "platform/guard/XmlGuard.h"
#include "platform/guard/XmlScanner.h"
#include "platform/guard/ZipGuard.h"
#include "platform/xls/NumberFormat.h"
#include "platform/xls/XlsReader.h"
#include "refbooks/PriceListXls.h"

#include <quazip/quazip.h>
#include <quazip/quazipfileinfo.h>

#include <QBuffer>
#include <QDir>
#include <QHash>

#include <algorithm>
#include <optional>

namespace {

// A workbook part larger than this is no price list. Parts are counted
// unpacked and by the ratio to their packed size (zipguard's default).
constexpr qint64 kMaxPartBytes = 512ll * 1024 * 1024;
constexpr int kMaxRow = 1048575;
constexpr int kMaxColumn = 16383;
// The shared texts: no more than the sheets have cells to refer to them
// (the shortest such cell, <c t="s"><v>0</v></c>, takes 20 bytes), and
// all of them together within this much memory.
constexpr qint64 kSharedCellBytes = 20;
constexpr qint64 kSharedStringsBudget = 128ll << 20;

class TProgress
{
public:
    TProgress(const TReadControl &control, qint64 total) : m_control(control), m_total(std::max<qint64>(total, 1)) {}

    // Throws TReadCancelled when a stop was asked for.
    void Add(qint64 done)
    {
        if (m_control.Cancelled())
            throw TReadCancelled();
        m_done += done;
        const int permille = int(std::min<qint64>(1000, m_done * 1000 / m_total));
        if (permille != m_last && m_control.progress) {
            m_last = permille;
            m_control.progress(permille);
        }
    }

private:
    const TReadControl &m_control;
    qint64 m_total;
    qint64 m_done = 0;
    int m_last = -1;
};

[[noreturn]] void refuse(MsgId id, const QString &first, const QString &second)
{
    throw TWorkbookError(msgFormat(id, first, second));
}

void checkZip(zipguard::Result result, const QString &part, const QString &book)
{
    if (result == zipguard::Result::TooLarge)
        refuse(MsgId::PriceListPartTooLarge, part, book);
    if (result == zipguard::Result::Damaged)
        refuse(MsgId::PriceListPartDamaged, part, book);
}

// The XML of a part went wrong: refused by the guard (its reader or its
// scanner) or malformed.
[[noreturn]] void xmlFailed(xmlguard::Refusal refusal, const QString &part, const QString &book)
{
    switch (refusal) {
    case xmlguard::Refusal::Dtd:
        refuse(MsgId::PriceListPartDtd, part, book);
    case xmlguard::Refusal::TooLarge:
        refuse(MsgId::PriceListPartTooLarge, part, book);
    case xmlguard::Refusal::None:
        break;
    }
    refuse(MsgId::PriceListPartDamaged, part, book);
}

bool selectPart(QuaZip &zip, const QString &part, qint64 *size = nullptr)
{
    if (!zip.setCurrentFile(part))
        return false;
    QuaZipFileInfo64 info;
    if (size && zip.getCurrentFileInfo(&info))
        *size = qint64(info.uncompressedSize);
    return true;
}

QByteArray readPart(QuaZip &zip, const QString &part, bool required, const QString &book)
{
    if (!selectPart(zip, part)) {
        if (required)
            refuse(MsgId::PriceListPartMissing, book, part);
        return {};
    }
    QByteArray data;
    checkZip(zipguard::ReadCurrent(zip, {}, {kMaxPartBytes}, data), part, book);
    return data;
}

// A small part parsed whole: `token` sees every token; the guard judges each.
void parsePart(const QByteArray &data, const QString &part, const QString &book,
               const std::function<void(xmlguard::Reader &)> &token)
{
    // Through a device the reader decodes a piece at a time, not the whole part at once.
    QBuffer device;
    device.setData(data);
    device.open(QIODevice::ReadOnly);
    xmlguard::Reader xml(&device, kMaxPartBytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.refusal() != xmlguard::Refusal::None)
            break;
        token(xml);
    }
    if (xml.hasError())
        xmlFailed(xml.refusal(), part, book);
}

// What a kept text costs: its slot in a list that grows by doubling and,
// unless empty, its block of characters.
qint64 textCost(qsizetype length)
{
    return 2 * qint64(sizeof(QString)) + (length == 0 ? 0 : 32 + 2 * qint64(length));
}

// The shared texts, parsed as the part is unpacked, each kept at its own
// size; none when the workbook has no such part or it is empty. More than
// `maxStrings` texts, or more than the budget holds, refuse the part.
QStringList sharedStrings(QuaZip &zip, const QString &book, qint64 maxStrings, TProgress &progress)
{
    QStringList strings;
    const QString part = QStringLiteral("xl/sharedStrings.xml");
    const QString label = QStringLiteral("sharedStrings");
    if (!selectPart(zip, part))
        return strings;
    xmlguard::Reader xml(kMaxPartBytes);
    bool inItem = false, inText = false, inPhonetic = false;
    QString text;
    qint64 fed = 0;
    qint64 budget = kSharedStringsBudget;
    bool xmlOk = true;
    const auto tooLarge = [&] { refuse(MsgId::PriceListPartTooLarge, label, book); };
    const auto token = [&] {
        switch (xml.tokenType()) {
        case xmlguard::Reader::StartElement:
            if (xml.name() == u"si") {
                inItem = true;
                text.resize(0);
            } else if (xml.name() == u"t") {
                inText = inItem;
            } else if (xml.name() == u"rPh") {
                inPhonetic = true; // hints how to read the text, not the text
            }
            break;
        case xmlguard::Reader::Characters:
            if (inText && !inPhonetic) {
                text += xml.text();
                if (textCost(text.size()) > budget)
                    tooLarge();
            }
            break;
        case xmlguard::Reader::EndElement:
            if (xml.name() == u"si") {
                if (strings.size() >= maxStrings)
                    tooLarge();
                budget -= textCost(text.size());
                strings.append(QStringView(text).toString());
                inItem = false;
            } else if (xml.name() == u"t") {
                inText = false;
            } else if (xml.name() == u"rPh") {
                inPhonetic = false;
            }
            break;
        default:
            break;
        }
    };
    const zipguard::Result result = zipguard::ReadCurrent(zip, {}, {kMaxPartBytes}, [&](const char *data, qint64 size) {
        progress.Add(size);
        fed += size;
        xml.addData(QByteArray(data, size));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.refusal() != xmlguard::Refusal::None)
                return xmlOk = false;
            token();
        }
        xmlOk = !xml.hasError() || xml.error() == xmlguard::Reader::PrematureEndOfDocumentError;
        return xmlOk;
    });
    if (xmlOk)
        checkZip(result, part, book);
    if (fed == 0)
        return {}; // an empty part: no shared texts
    if (xml.hasError())
        xmlFailed(xml.refusal(), label, book);
    return strings;
}

// What each cell style (the cells' s) shows its numbers as, looked up once
// per style and not per cell; none when the workbook has no styles.
QList<xls::DateShown> cellStyles(QuaZip &zip, const QString &book)
{
    QHash<int, QString> codes;
    QList<xls::DateShown> styles;
    bool inCellStyles = false;
    const QByteArray part = readPart(zip, QStringLiteral("xl/styles.xml"), false, book);
    if (part.isEmpty())
        return styles;
    parsePart(part, QStringLiteral("styles.xml"), book,
              [&](xmlguard::Reader &xml) {
                  if (xml.tokenType() == xmlguard::Reader::EndElement && xml.name() == u"cellXfs")
                      inCellStyles = false;
                  if (xml.tokenType() != xmlguard::Reader::StartElement)
                      return;
                  const QXmlStreamAttributes a = xml.attributes();
                  if (xml.name() == u"numFmt") {
                      codes.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                   a.value(QLatin1String("formatCode")).toString());
                  } else if (xml.name() == u"cellXfs") {
                      inCellStyles = true;
                  } else if (inCellStyles && xml.name() == u"xf") {
                      const int id = a.value(QLatin1String("numFmtId")).toInt();
                      styles.append(xls::DateShownBy(id, codes.value(id)));
                  }
              });
    return styles;
}

// The sheets' names and parts, in the workbook's order; `from1904` tells
// whether its dates count from 1904.
QList<QPair<QString, QString>> xlsxSheets(QuaZip &zip, const QString &book, bool &from1904)
{
    QHash<QString, QString> targets;
    parsePart(readPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), true, book),
              QStringLiteral("workbook.xml.rels"), book, [&](xmlguard::Reader &xml) {
                  if (xml.tokenType() == xmlguard::Reader::StartElement && xml.name() == u"Relationship") {
                      const QXmlStreamAttributes a = xml.attributes();
                      targets.insert(a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Target")).toString());
                  }
              });
    QList<QPair<QString, QString>> sheets;
    parsePart(readPart(zip, QStringLiteral("xl/workbook.xml"), true, book), QStringLiteral("workbook.xml"), book,
              [&](xmlguard::Reader &xml) {
                  if (xml.tokenType() == xmlguard::Reader::StartElement && xml.name() == u"workbookPr") {
                      const QStringView date1904 = xml.attributes().value(QLatin1String("date1904"));
                      from1904 = date1904 == u"1" || date1904 == u"true";
                  }
                  if (xml.tokenType() != xmlguard::Reader::StartElement || xml.name() != u"sheet")
                      return;
                  QString relation;
                  const QXmlStreamAttributes attributes = xml.attributes();
                  for (const QXmlStreamAttribute &a : attributes)
                      if (a.name() == u"id")
                          relation = a.value().toString();
                  QString target = targets.value(relation);
                  target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
                  // Only parts inside the workbook's own folder.
                  target = QDir::cleanPath(target);
                  if (target.isEmpty() || target.startsWith(QLatin1String("..")) ||
                      !target.startsWith(QLatin1String("xl/")))
                      throw TWorkbookError(msgFormat(MsgId::PriceListSheetOutside, book));
                  sheets.append({attributes.value(QLatin1String("name")).toString(), target});
              });
    return sheets;
}

// "BC12" gives column 54 (from 0); -1 when the reference has no letters or
// more than three.
int columnOf(QByteArrayView reference)
{
    int column = 0;
    int letters = 0;
    for (const char c : reference) {
        if (c < 'A' || c > 'Z')
            break;
        column = column * 26 + (c - 'A' + 1);
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

// The cell types: a number unless the type says otherwise; shared strings
// by their index; booleans; formula texts, inline texts, errors and ISO
// dates as their text.
enum class TType { Number, Shared, Boolean, FormulaText, OtherText };

TType typeOf(std::optional<QByteArrayView> t)
{
    if (!t || t->isEmpty() || *t == "n")
        return TType::Number;
    if (*t == "s")
        return TType::Shared;
    if (*t == "b")
        return TType::Boolean;
    return *t == "str" ? TType::FormulaText : TType::OtherText;
}

// Whether an element is named `as`: names are a few bytes, compared in place.
bool named(QByteArrayView name, QByteArrayView as)
{
    if (name.size() != as.size())
        return false;
    for (qsizetype i = 0; i < as.size(); ++i)
        if (name[i] != as[i])
            return false;
    return true;
}

// One sheet's XML, fed in pieces as it is unpacked: only the cells are
// looked at, token by token, so a piece may end anywhere. A sheet is the
// largest part by far: the guard's light scanner reads it, and a number is
// read from the bytes, with no text made of it.
class TSheetParser
{
public:
    TSheetParser(const QString &sheet, const QString &part, const QString &book, const QStringList &strings,
                 const QList<xls::DateShown> &styles, bool from1904, const TSheetWalk &walk)
        : m_sheet(sheet), m_part(part), m_book(book), m_strings(strings), m_styles(styles), m_from1904(from1904),
          m_walk(walk), m_xml(kMaxPartBytes)
    {
    }

    // False when the XML went wrong (see Finish).
    bool Feed(const char *data, qint64 size)
    {
        m_xml.addData(QByteArrayView(data, size));
        return walk();
    }

    // Throws when the XML went wrong or ended early; the sheet's column count.
    int Finish()
    {
        m_xml.finish();
        if (!walk())
            xmlFailed(m_xml.refusal(), m_part, m_book);
        return m_columnCount;
    }

private:
    // The tokens the bytes given so far hold; false on an error.
    bool walk()
    {
        for (;;) {
            switch (m_xml.next()) {
            case xmlguard::Scanner::Token::NeedData:
            case xmlguard::Scanner::Token::EndDocument:
                return true;
            case xmlguard::Scanner::Token::Invalid:
                return false;
            case xmlguard::Scanner::Token::StartElement:
                start();
                break;
            case xmlguard::Scanner::Token::Characters:
                if (m_inCell && !m_skip && (m_inValue || (m_inInline && m_inText && !m_inPhonetic)))
                    m_value += m_xml.text();
                break;
            case xmlguard::Scanner::Token::EndElement:
                end();
                break;
            }
        }
    }

    void start()
    {
        const QByteArrayView name = m_xml.name();
        if (named(name, "c")) {
            if (m_row < 0)
                return; // a cell outside any row
            const std::optional<QByteArrayView> reference = m_xml.attribute("r");
            const int column = reference ? columnOf(*reference) : -1;
            m_column = column < 0 ? m_column + 1 : column;
            if (m_column > kMaxColumn)
                throw TWorkbookError(msgFormat(MsgId::PriceListSheetTooLarge, m_sheet));
            m_columnCount = std::max(m_columnCount, m_column + 1);
            m_inCell = true;
            m_skip = m_column >= m_walk.columns;
            m_type = typeOf(m_xml.attribute("t"));
            const std::optional<QByteArrayView> style = m_xml.attribute("s");
            bool styled = false;
            const int index = style ? style->toInt(&styled) : 0;
            m_shown = styled && index >= 0 && index < m_styles.size() ? m_styles.at(index) : xls::DateShown::None;
            m_value.resize(0); // keeps its buffer for the next cell
            m_hasFormula = m_hasValue = m_inline = false;
        } else if (named(name, "row")) {
            bool ok = false;
            const std::optional<QByteArrayView> r = m_xml.attribute("r");
            const int number = r ? r->toInt(&ok) : 0;
            m_row = ok && number > 0 ? number - 1 : m_row + 1;
            m_column = -1;
            if (m_row > kMaxRow)
                throw TWorkbookError(msgFormat(MsgId::PriceListSheetTooLarge, m_sheet));
        } else if (m_inCell) {
            if (named(name, "v"))
                m_inValue = true;
            else if (named(name, "f"))
                m_hasFormula = true;
            else if (named(name, "is"))
                m_inInline = m_inline = true;
            else if (named(name, "t"))
                m_inText = true;
            else if (named(name, "rPh"))
                m_inPhonetic = true;
        }
    }

    void end()
    {
        if (!m_inCell)
            return;
        const QByteArrayView name = m_xml.name();
        if (named(name, "v")) {
            m_inValue = false;
            m_hasValue = true;
        } else if (named(name, "c")) {
            m_inCell = false;
            if (!m_skip)
                emitCell();
        } else if (named(name, "is")) {
            m_inInline = false;
        } else if (named(name, "t")) {
            m_inText = false;
        } else if (named(name, "rPh")) {
            m_inPhonetic = false;
        }
    }

    void emitCell()
    {
        TSheetCell &cell = m_cell;
        cell.row = m_row;
        cell.column = m_column;
        cell.number = 0;
        cell.shared = -1;
        cell.text = QString();
        const bool textResult = m_type == TType::FormulaText;
        if (m_hasFormula && (!m_hasValue || (m_value.isEmpty() && !textResult))) {
            cell.kind = TCellKind::Uncomputed;
        } else if (m_type == TType::Shared) {
            if (m_value.isEmpty())
                return;
            bool ok = false;
            const int index = m_value.toInt(&ok);
            if (!ok || index < 0 || index >= m_strings.size())
                throw TWorkbookError(msgFormat(MsgId::PriceListSheetNoString, m_sheet));
            cell.kind = TCellKind::Text;
            cell.text = m_strings.at(index);
            cell.shared = index;
        } else if (m_value.isEmpty()) {
            return;
        } else if (m_type == TType::Boolean && !m_inline && (m_value == "1" || m_value == "0")) {
            cell.kind = TCellKind::Boolean;
            cell.number = m_value == "1" ? 1 : 0;
            cell.text = m_value == "1" ? QStringLiteral("1") : QStringLiteral("0");
        } else if (m_inline || m_type != TType::Number) {
            cell.kind = TCellKind::Text;
            cell.text = QString::fromUtf8(m_value);
        } else {
            bool ok = m_value.size() <= kMaxNumberLength;
            if (ok)
                cell.number = m_value.toDouble(&ok);
            cell.kind = ok ? TCellKind::Number : TCellKind::Text;
            if (!ok) {
                cell.number = 0;
                cell.text = QString::fromUtf8(m_value);
            } else if (m_shown != xls::DateShown::None) {
                cell.text = xls::DateText(cell.number, m_shown, m_from1904);
            }
        }
        if (m_walk.cell)
            m_walk.cell(cell);
    }

    QString m_sheet;
    QString m_part;
    QString m_book;
    const QStringList &m_strings;
    const QList<xls::DateShown> &m_styles;
    bool m_from1904;
    const TSheetWalk &m_walk;
    xmlguard::Scanner m_xml;
    int m_row = -1;
    int m_column = -1;
    int m_columnCount = 0;
    bool m_inCell = false, m_skip = false, m_inValue = false, m_inInline = false, m_inText = false,
         m_inPhonetic = false;
    bool m_hasFormula = false, m_hasValue = false, m_inline = false;
    TType m_type = TType::Number;
    xls::DateShown m_shown = xls::DateShown::None;
    QByteArray m_value; // the cell's value as the sheet writes it (UTF-8)
    TSheetCell m_cell;
};

// A zip begins with a file's header and ends with its directory: one that
// begins so and has no directory at its end was cut short on its way (a
// download or a copy that did not finish).
bool cutZip(QIODevice &device)
{
    constexpr qint64 kEndRecord = 22;
    constexpr qint64 kMaxComment = 0xFFFF;
    if (device.isSequential() || !device.seek(0) || device.peek(4) != QByteArrayLiteral("PK\x03\x04"))
        return false;
    const qint64 tail = std::min(device.size(), kEndRecord + kMaxComment);
    return device.seek(device.size() - tail) && !device.read(tail).contains(QByteArrayLiteral("PK\x05\x06"));
}

} // namespace

void WalkXlsx(QIODevice &device, const QString &name, const TSheetWalk &walk, const TReadControl &control)
{
    // Told before the zip is opened: a failed open may close the device.
    const bool cut = cutZip(device);
    device.seek(0);
    QuaZip zip(&device);
    zip.setAutoClose(false); // the device is the caller's, who may read it again
    if (!zip.open(QuaZip::mdUnzip))
        throw TWorkbookError(msgFormat(cut ? MsgId::PriceListBookCut : MsgId::PriceListNotWorkbook, name));
    bool from1904 = false;
    auto sheets = xlsxSheets(zip, name, from1904);
    const QList<xls::DateShown> styles = cellStyles(zip, name);
    // Every sheet may refer to the shared texts, the ones not read too.
    qint64 sheetBytes = 0;
    for (const auto &sheet : std::as_const(sheets)) {
        qint64 size = 0;
        if (selectPart(zip, sheet.second, &size))
            sheetBytes += std::max<qint64>(0, size);
    }
    if (walk.lastOnly && sheets.size() > 1)
        sheets = sheets.mid(sheets.size() - 1);
    qint64 total = 0;
    qint64 stringsSize = 0;
    if (selectPart(zip, QStringLiteral("xl/sharedStrings.xml"), &stringsSize))
        total += stringsSize;
    for (const auto &sheet : std::as_const(sheets)) {
        qint64 size = 0;
        if (!selectPart(zip, sheet.second, &size))
            refuse(MsgId::PriceListPartMissing, name, sheet.second);
        total += size;
    }
    TProgress progress(control, total);
    const QStringList strings = sharedStrings(zip, name, sheetBytes / kSharedCellBytes, progress);
    for (const auto &sheet : std::as_const(sheets)) {
        if (walk.begin)
            walk.begin(sheet.first);
        TSheetParser parser(sheet.first, sheet.second, name, strings, styles, from1904, walk);
        selectPart(zip, sheet.second);
        bool xmlOk = true;
        const zipguard::Result result =
            zipguard::ReadCurrent(zip, {}, {kMaxPartBytes}, [&](const char *data, qint64 size) {
                progress.Add(size);
                xmlOk = parser.Feed(data, size);
                return xmlOk;
            });
        if (xmlOk)
            checkZip(result, sheet.second, name);
        const int columns = parser.Finish();
        if (walk.end)
            walk.end(columns);
    }
}

void WalkXls(QIODevice &device, const QString &name, const TSheetWalk &walk, const TReadControl &control)
{
    xls::ReadWalk read;
    read.lastOnly = walk.lastOnly;
    read.begin = walk.begin;
    read.end = walk.end;
    TSheetCell cell;
    read.cell = [&](const xls::ReadCell &c) {
        if (c.column >= walk.columns || !walk.cell)
            return;
        cell.row = c.row;
        cell.column = c.column;
        cell.number = c.number;
        cell.text = c.text;
        cell.shared = c.shared;
        switch (c.kind) {
        case xls::ReadCell::Kind::Number:
            cell.kind = TCellKind::Number;
            break;
        case xls::ReadCell::Kind::Text:
            cell.kind = TCellKind::Text;
            break;
        case xls::ReadCell::Kind::Uncomputed:
            cell.kind = TCellKind::Uncomputed;
            break;
        case xls::ReadCell::Kind::Boolean:
            cell.kind = TCellKind::Boolean;
            break;
        }
        walk.cell(cell);
    };
    int last = -1;
    read.progress = [&](qint64 done, qint64 total) {
        if (control.Cancelled())
            throw TReadCancelled();
        const int permille = int(std::min<qint64>(1000, done * 1000 / std::max<qint64>(total, 1)));
        if (permille != last && control.progress) {
            last = permille;
            control.progress(permille);
        }
    };
    try {
        xls::ReadWorkbook(device, read);
    } catch (const xls::ReadError &e) {
        // What the reader found goes to the log with the message.
        const QString detail = QString::fromUtf8(e.what());
        switch (e.reason) {
        case xls::ReadError::Reason::NotWorkbook:
            throw TWorkbookError(msgFormat(MsgId::PriceListNotWorkbook, name), detail);
        case xls::ReadError::Reason::Encrypted:
            throw TWorkbookError(msgFormat(MsgId::PriceListBookEncrypted, name), detail);
        case xls::ReadError::Reason::TooLarge:
            throw TWorkbookError(msgFormat(MsgId::PriceListPartTooLarge, QStringLiteral("Workbook"), name), detail);
        case xls::ReadError::Reason::NoString:
            throw TWorkbookError(msgFormat(MsgId::PriceListSheetNoString, e.sheet), detail);
        case xls::ReadError::Reason::Truncated:
            throw TWorkbookError(msgFormat(MsgId::PriceListBookCut, name), detail);
        case xls::ReadError::Reason::CodePage:
            throw TWorkbookError(msgFormat(MsgId::PriceListBookCodePage, name, e.codePage), detail);
        case xls::ReadError::Reason::Damaged:
            break;
        }
        throw TWorkbookError(msgFormat(MsgId::PriceListBookDamaged, name), detail);
    }
}
