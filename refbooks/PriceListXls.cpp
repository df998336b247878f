#include "refbooks/PriceListXls.h"

#include "core/LateLibrary.h"
#include "core/Messages.h"
#include "core/StoredNumber.h"
#include "core/WorkFiles.h"
#include "platform/file/PrivateFile.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <xlsxwriter.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <optional>
#include <vector>

namespace {

const QString kSheetName = QStringLiteral("Прайс");
constexpr int kColumns = 7;
// Messages of refused rows kept for the user; the rest are counted.
constexpr int kMaxRowMessages = 100;
// The kind of the pieces an .xlsx is written in (core/WorkFiles.h).
const QString kPieceKind = QStringLiteral("part");

QString cellText(const TSheetCell &cell)
{
    switch (cell.kind) {
    case TCellKind::Number:
        return cell.text.isEmpty() ? QString::number(cell.number, 'g', 15) : cell.text;
    case TCellKind::Text:
    case TCellKind::Boolean:
        return cell.text;
    case TCellKind::Empty:
    case TCellKind::Uncomputed:
        break;
    }
    return {};
}

// A coefficient or a price: a number cell, or text that reads as a number
// ('.' or ','); an empty cell is 0. Only a number the rule of every import
// takes for a price is one: finite, not negative and not beyond its bound.
// A text longer than any number is none.
bool cellPrice(const TSheetCell &cell, double &out)
{
    bool ok = true;
    switch (cell.kind) {
    case TCellKind::Empty:
        out = 0;
        break;
    case TCellKind::Number:
        out = cell.number;
        break;
    case TCellKind::Text: {
        const QStringView trimmed = QStringView(cell.text).trimmed();
        if (trimmed.size() > kMaxNumberLength)
            return false;
        QString text = trimmed.toString();
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        out = text.isEmpty() ? 0 : text.toDouble(&ok);
        break;
    }
    case TCellKind::Uncomputed:
    case TCellKind::Boolean: // TRUE is no price of 1
        return false;
    }
    if (!ok || !IsStorableNumber(out, NumberSign::NotNegative))
        return false;
    out += 0.0; // -0 is 0
    return true;
}

// A row came after a later one, or again after others: the sheet must be
// read as a grid.
class TRowsOutOfOrder : public std::exception
{
};

// Makes price rows of the cells of the last sheet, row by row: the first
// row holds the captions; an empty row, or one that repeats a caption in its
// own column, is no data. The sheet is taken as a grid, as Excel takes it: a
// cell the sheet lists again replaces the one before, and rows come in the
// order of their numbers. So a sheet gives no more rows than its format
// has, and what is kept follows its distinct cells, however often the file
// repeats them.
// Every file Excel writes lists its rows in order: `InOrder` makes each row
// as soon as the next one begins and keeps no grid, and throws
// TRowsOutOfOrder at the first row that breaks the order; `Grid` gathers
// the whole sheet first.
class TPriceRows
{
public:
    enum class TOrder { InOrder, Grid };

    TPriceRows(const TReadControl &control, TOrder order) : m_control(control), m_order(order) {}

    TSheetWalk Walk()
    {
        TSheetWalk walk;
        walk.lastOnly = true;
        walk.columns = kColumns;
        walk.cell = [this](const TSheetCell &cell) { place(cell); };
        walk.end = [this](int columns) {
            m_columnCount = columns;
            finish();
        };
        return walk;
    }

    TPriceListRead Result()
    {
        TPriceListRead read;
        if (m_columnCount < kColumns)
            read.messages.append(msg(MsgId::PriceListBadFormat));
        else if (m_counted == 0)
            read.messages.append(msg(MsgId::PriceListNoData));
        if (!read.messages.isEmpty())
            return read;
        read.rows = std::move(m_rows);
        read.messages = std::move(m_messages);
        if (m_unshown > 0)
            read.messages.append(msgFormat(MsgId::PriceListMoreErrors, m_unshown));
        return read;
    }

private:
    // The cells a sheet gave one row; `given` marks their columns.
    struct TRowCells
    {
        int row = 0;
        unsigned given = 0;
        std::array<TSheetCell, kColumns> cells;
    };

    // Rows come in order in every file Excel writes: a row listed out of
    // order is kept beside the others and merged into them once the rows
    // kept have doubled, so they never pass twice the distinct rows.
    void place(const TSheetCell &cell)
    {
        if (m_order == TOrder::InOrder) {
            if (m_current.given != 0 && m_current.row != cell.row) {
                if (cell.row < m_current.row)
                    throw TRowsOutOfOrder();
                takeCurrent();
            }
            m_current.row = cell.row;
            m_current.cells[size_t(cell.column)] = cell;
            m_current.given |= 1u << cell.column;
            return;
        }
        if (m_grid.empty() || m_grid.back().row != cell.row) {
            if (!m_sorted && m_grid.size() >= m_mergeAt)
                merge();
            if (!m_grid.empty() && cell.row <= m_grid.back().row)
                m_sorted = false;
            m_grid.emplace_back().row = cell.row;
        }
        TRowCells &row = m_grid.back();
        row.cells[size_t(cell.column)] = cell;
        row.given |= 1u << cell.column;
    }

    void merge()
    {
        std::stable_sort(m_grid.begin(), m_grid.end(),
                         [](const TRowCells &a, const TRowCells &b) { return a.row < b.row; });
        size_t kept = 0;
        for (size_t i = 0; i < m_grid.size(); ++i) {
            TRowCells &row = m_grid[i];
            if (kept > 0 && m_grid[kept - 1].row == row.row) {
                TRowCells &into = m_grid[kept - 1];
                for (int c = 0; c < kColumns; ++c)
                    if (row.given & (1u << c))
                        into.cells[size_t(c)] = std::move(row.cells[size_t(c)]);
                into.given |= row.given;
            } else if (kept++ != i) {
                m_grid[kept - 1] = std::move(row);
            }
        }
        m_grid.resize(kept);
        m_sorted = true;
        m_mergeAt = std::max(kMinMerge, 2 * m_grid.size());
    }

    // The row whose cells came last is whole: made, and its cells let go.
    void takeCurrent()
    {
        convert(m_current.row, m_current.cells);
        m_current.given = 0;
        for (TSheetCell &cell : m_current.cells)
            cell = TSheetCell();
    }

    void finish()
    {
        if (m_order == TOrder::InOrder) {
            if (m_current.given != 0)
                takeCurrent();
            return;
        }
        if (!m_sorted)
            merge();
        for (size_t i = 0; i < m_grid.size(); ++i) {
            if (i % 4096 == 0 && m_control.Cancelled())
                throw TReadCancelled();
            convert(m_grid[i].row, m_grid[i].cells);
        }
        m_grid = {};
    }

    void convert(int rowNumber, const std::array<TSheetCell, kColumns> &cells)
    {
        if (rowNumber == 0)
            return;
        const QStringList &captions = PriceListCaptions();
        std::array<QString, kColumns> texts;
        bool empty = true;
        bool caption = false;
        bool uncomputed = false;
        for (int c = 0; c < kColumns; ++c) {
            if ((c == 4 || c == 6) && cells[size_t(c)].kind == TCellKind::Number) {
                empty = false; // a number is neither empty nor a caption
                continue;
            }
            texts[size_t(c)] = cellText(cells[size_t(c)]);
            const QString text = texts[size_t(c)].trimmed();
            uncomputed = uncomputed || cells[size_t(c)].kind == TCellKind::Uncomputed;
            empty = empty && text.isEmpty() && !uncomputed;
            caption = caption || (!text.isEmpty() && text == captions.at(c));
        }
        if (empty || caption)
            return;
        ++m_counted;
        share(texts);
        TQXPriceMat price{texts[0], texts[1], texts[2], texts[3], 0, texts[5], 0};
        if (uncomputed || !sharedPrice(cells[4], price.koeff) || !sharedPrice(cells[6], price.zena)) {
            if (m_messages.size() >= kMaxRowMessages) {
                ++m_unshown;
                return;
            }
            const int boolean = cells[4].kind == TCellKind::Boolean ? 4 : cells[6].kind == TCellKind::Boolean ? 6 : -1;
            m_messages.append(boolean < 0 ? PriceRowError(price)
                                          : msgFormat(MsgId::PriceListBooleanValue, rowNumber + 1,
                                                      PriceListCaptions().at(boolean), price.name, price.color));
            return;
        }
        m_rows.append(std::move(price));
    }

    // A shared text is read as a number once, however many cells show it.
    bool sharedPrice(const TSheetCell &cell, double &out)
    {
        if (cell.kind != TCellKind::Text || cell.shared < 0)
            return cellPrice(cell, out);
        auto known = m_sharedPrices.constFind(cell.shared);
        if (known == m_sharedPrices.constEnd()) {
            double price = 0;
            known = m_sharedPrices.insert(cell.shared, cellPrice(cell, price) ? std::optional(price) : std::nullopt);
        }
        if (*known)
            out = **known;
        return known->has_value();
    }

    // A material's texts repeat in each of its rows, and a price group's
    // name, a unit and a currency all through the list: each row takes the
    // texts it repeats from the row before or from the names seen, so a
    // list holds each once.
    void share(std::array<QString, kColumns> &texts)
    {
        for (size_t c = 0; c < texts.size(); ++c) {
            QString &text = texts[c];
            if (c == 4 || c == 6 || text.isEmpty())
                continue; // a number, or nothing to share
            if (text == m_last[c]) {
                text = m_last[c];
                continue;
            }
            if (c > 1 && text.size() <= kMaxSharedLength) {
                const auto seen = m_seen.constFind(text);
                if (seen != m_seen.constEnd())
                    text = *seen;
                else if (m_seen.size() < kMaxShared)
                    m_seen.insert(text);
            }
            m_last[c] = text;
        }
    }

    static constexpr qsizetype kMaxSharedLength = 64;
    static constexpr qsizetype kMaxShared = 4096;
    std::array<QString, kColumns> m_last;
    QSet<QString> m_seen;
    QHash<int, std::optional<double>> m_sharedPrices;
    static constexpr size_t kMinMerge = 4096;
    const TReadControl &m_control;
    TOrder m_order;
    TRowCells m_current; // InOrder: the cells of the row being listed
    std::vector<TRowCells> m_grid;
    bool m_sorted = true;
    size_t m_mergeAt = kMinMerge;
    int m_columnCount = 0;
    int m_counted = 0;
    int m_unshown = 0;
    TQXPriceMatArr m_rows;
    QStringList m_messages;
};

// The price rows of a workbook that `walk` walks (from its start, each time
// it is called): as the rows come, or, when a row breaks their order, read
// again as a grid. The progress reported never goes back.
TPriceListRead readPriceRows(const TReadControl &control,
                             const std::function<void(const TSheetWalk &, const TReadControl &)> &walk)
{
    int reported = -1;
    TReadControl rising;
    rising.cancel = control.cancel;
    if (control.progress)
        rising.progress = [&](int permille) {
            if (permille > reported) {
                reported = permille;
                control.progress(permille);
            }
        };
    try {
        TPriceRows rows(rising, TPriceRows::TOrder::InOrder);
        walk(rows.Walk(), rising);
        return rows.Result();
    } catch (const TRowsOutOfOrder &) {
    }
    TPriceRows rows(rising, TPriceRows::TOrder::Grid);
    walk(rows.Walk(), rising);
    return rows.Result();
}

// A workbook is read from its start, the second time too. A device not
// open yet is opened by the zip reader (and left open: it is the caller's).
void rewind(QIODevice &device)
{
    if (device.isOpen())
        device.seek(0);
}

// An .xlsx (a zip) or an .xls (a compound file), told by its first bytes.
void walkWorkbook(QIODevice &device, const QString &name, const TSheetWalk &walk, const TReadControl &control)
{
    if (device.peek(2) == QByteArrayLiteral("PK"))
        WalkXlsx(device, name, walk, control);
    else
        WalkXls(device, name, walk, control);
}

void walkWorkbook(const QString &fileName, const TSheetWalk &walk, const TReadControl &control)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TWorkbookError(msgFormat(MsgId::PriceListCannotOpen, fileName));
    walkWorkbook(file, fileName, walk, control);
}

bool isPriceSheet(const QString &name)
{
    return name.compare(kSheetName, Qt::CaseInsensitive) == 0;
}

// The sheets' names as Excel takes them, or the message of the first it
// refuses.
void checkSheetNames(const QList<xls::Sheet> &sheets)
{
    try {
        xls::CheckSheetNames(sheets);
    } catch (const xls::Error &e) {
        throw TWorkbookError(msgFormat(MsgId::PriceListSheetName, e.sheet));
    }
}

xls::Sheet priceSheet(const TQXPriceMatArr &rows)
{
    xls::Sheet sheet{kSheetName, {}};
    sheet.cells.reserve((rows.size() + 1) * kColumns);
    for (int c = 0; c < kColumns; ++c)
        sheet.cells.append(xls::Cell::Text(0, c, PriceListCaptions().at(c)));
    int r = 1;
    for (const TQXPriceMat &row : rows) {
        sheet.cells.append(xls::Cell::Text(r, 0, row.art));
        sheet.cells.append(xls::Cell::Text(r, 1, row.name));
        sheet.cells.append(xls::Cell::Text(r, 2, row.color));
        sheet.cells.append(xls::Cell::Text(r, 3, row.unit));
        sheet.cells.append(xls::Cell::Number(r, 4, row.koeff));
        sheet.cells.append(xls::Cell::Text(r, 5, row.valName));
        sheet.cells.append(xls::Cell::Number(r, 6, row.zena));
        ++r;
    }
    return sheet;
}

void writeXls(const QList<xls::Sheet> &sheets, const QString &fileName)
{
    QByteArray bytes;
    try {
        bytes = xls::WriteWorkbook(sheets);
    } catch (const xls::Error &e) {
        switch (e.reason) {
        case xls::Error::Reason::TooManyRows:
        case xls::Error::Reason::TooManyColumns:
            throw TWorkbookError(msgFormat(MsgId::PriceListXlsTooLarge, e.sheet));
        case xls::Error::Reason::TextTooLong:
            throw TWorkbookError(msgFormat(MsgId::PriceListXlsTextTooLong, e.sheet));
        case xls::Error::Reason::SheetName:
        case xls::Error::Reason::NoSheets:
            break;
        }
        throw TWorkbookError(msgFormat(MsgId::PriceListSheetName, e.sheet));
    }
    if (!privatefile::Write(fileName, bytes).isEmpty())
        throw TWorkbookError(msgFormat(MsgId::PriceListCannotWrite, fileName));
}

// libxlsxwriter, loaded with its own symbols first: its zip library and
// QuaZip's copy of the same library export the same names, and bound to
// QuaZip's the writer crashes.
#define ZB_XLSX_FUNCTIONS(F) \
    F(workbook_new_opt) \
    F(workbook_add_worksheet) \
    F(workbook_close) \
    F(worksheet_write_string) \
    F(worksheet_write_number)

struct TXlsxWriterApi
{
    ZB_XLSX_FUNCTIONS(ZB_LATE_MEMBER)
};

const TXlsxWriterApi &xlsxWriter()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer runtime ends the program on RTLD_DEEPBIND, and without
    // it the writer crashes: the checking build has no writer.
    static const std::optional<TXlsxWriterApi> api;
#else
    static const std::optional<TXlsxWriterApi> api =
        ZB_LATE_OPEN(TXlsxWriterApi, ZB_XLSX_FUNCTIONS, RTLD_DEEPBIND, "libxlsxwriter.so.4", "libxlsxwriter.so");
#endif
    if (!api)
        throw TWorkbookError(msg(MsgId::PriceListNoXlsxWriter));
    return *api;
}

// A cell's place as a key: row and column from 0.
quint64 placeKey(int row, int column)
{
    return (quint64(quint32(row)) << 16) | quint16(column);
}

// "BC12" gives row 11 and column 54; false for what is no cell reference.
bool parseReference(const QByteArray &reference, int &row, int &column)
{
    qsizetype i = 0;
    column = 0;
    while (i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z' && i < 3)
        column = column * 26 + (reference[i++] - 'A' + 1);
    if (i == 0)
        return false;
    --column;
    bool ok = false;
    row = reference.mid(i).toInt(&ok) - 1;
    return ok && row >= 0;
}

// The sheet's XML with each number cell's value in the shortest text that
// reads back as exactly the number written.
QByteArray exactNumbers(const QByteArray &xml, const QHash<quint64, double> &numbers)
{
    QByteArray out;
    out.reserve(xml.size() + xml.size() / 8);
    qsizetype done = 0;
    for (qsizetype at = xml.indexOf("<c "); at >= 0; at = xml.indexOf("<c ", at + 1)) {
        const qsizetype close = xml.indexOf('>', at);
        if (close < 0)
            break;
        const QByteArray tag = xml.mid(at, close - at);
        if (tag.endsWith('/') || tag.contains(" t="))
            continue; // empty, or not a number
        const qsizetype ref = tag.indexOf(" r=\"");
        if (ref < 0)
            continue;
        const qsizetype refEnd = tag.indexOf('"', ref + 4);
        int row = 0, column = 0;
        if (refEnd < 0 || !parseReference(tag.mid(ref + 4, refEnd - ref - 4), row, column))
            continue;
        const auto number = numbers.constFind(placeKey(row, column));
        const qsizetype value = xml.indexOf("<v>", close);
        const qsizetype valueEnd = value < 0 ? -1 : xml.indexOf("</v>", value);
        const qsizetype cellEnd = xml.indexOf("</c>", close);
        if (number == numbers.constEnd() || value < 0 || valueEnd < 0 || cellEnd < valueEnd)
            continue;
        char digits[32];
        const auto written = std::to_chars(digits, digits + sizeof digits, *number);
        out.append(xml.constData() + done, value + 3 - done);
        out.append(digits, written.ptr - digits);
        done = valueEnd;
        at = valueEnd;
    }
    out.append(xml.constData() + done, xml.size() - done);
    return out;
}

// libxlsxwriter writes numbers with 16 significant digits ("%.16G"), and a
// price that needs 17 reads back a unit in the last place off; it has no
// option for more. So its file is copied part by part, each sheet's number
// cells given their values again in full (sheet n is
// xl/worksheets/sheet<n>.xml, as the library names them).
void writeExactNumbers(const QString &from, const QString &to, const QList<xls::Sheet> &sheets, const QString &fileName)
{
    const auto failed = [&fileName] { return TWorkbookError(msgFormat(MsgId::PriceListCannotWrite, fileName)); };
    QuaZip in(from);
    QFile target(to);
    if (!privatefile::Open(target, QIODevice::WriteOnly | QIODevice::Truncate))
        throw failed();
    QuaZip out(&target);
    if (!in.open(QuaZip::mdUnzip) || !out.open(QuaZip::mdCreate))
        throw failed();
    const QList<QuaZipFileInfo64> parts = in.getFileInfoList64();
    for (const QuaZipFileInfo64 &part : parts) {
        if (!in.setCurrentFile(part.name))
            throw failed();
        QuaZipFile source(&in);
        if (!source.open(QIODevice::ReadOnly))
            throw failed();
        QByteArray data = source.readAll();
        source.close();
        if (source.getZipError() != UNZ_OK)
            throw failed();
        static const QRegularExpression sheetPart(QStringLiteral("^xl/worksheets/sheet(\\d+)\\.xml$"));
        const QRegularExpressionMatch match = sheetPart.match(part.name);
        const qsizetype index = match.hasMatch() ? match.captured(1).toInt() - 1 : -1;
        if (index >= 0 && index < sheets.size()) {
            QHash<quint64, double> numbers;
            for (const xls::Cell &cell : sheets.at(index).cells) {
                if (cell.isText)
                    numbers.remove(placeKey(cell.row, cell.column));
                else
                    numbers.insert(placeKey(cell.row, cell.column), cell.number);
            }
            data = exactNumbers(data, numbers);
        }
        QuaZipFile target(&out);
        QuaZipNewInfo info(part.name);
        info.dateTime = part.dateTime;
        if (!target.open(QIODevice::WriteOnly, info, nullptr, 0, part.method ? Z_DEFLATED : 0) ||
            target.write(data) != data.size())
            throw failed();
        target.close();
        if (target.getZipError() != ZIP_OK)
            throw failed();
    }
    in.close();
    out.close();
    if (out.getZipError() != ZIP_OK)
        throw failed();
}

void writeXlsx(const QList<xls::Sheet> &sheets, const QString &fileName)
{
    checkSheetNames(sheets);
    const TXlsxWriterApi &api = xlsxWriter();
    const auto checked = [&fileName](lxw_error error) {
        if (error != LXW_NO_ERROR)
            throw TWorkbookError(msgFormat(MsgId::PriceListCannotWrite, fileName));
    };
    // Written beside the file under names of this process's own and put in
    // its place once whole; what a save killed earlier left there goes.
    RemoveLeftovers({QFileInfo(fileName).absolutePath()}, {kPieceKind});
    const QString part = OwnedNameBeside(fileName, kPieceKind);
    const QString exact = OwnedNameBeside(fileName, kPieceKind);
    auto dropPart = qScopeGuard([&] {
        QFile::remove(part);
        QFile::remove(exact);
    });
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // which takes the cells row by row
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    options.tmpdir = const_cast<char *>(tmpDir.constData());
    // The library writes the file it is given as it finds it.
    if (!privatefile::Prepare(part).isEmpty())
        throw TWorkbookError(msgFormat(MsgId::PriceListCannotWrite, fileName));
    lxw_workbook *book = api.workbook_new_opt(QFile::encodeName(part).constData(), &options);
    if (!book)
        throw TWorkbookError(msgFormat(MsgId::PriceListCannotWrite, fileName));
    bool closed = false;
    auto closeBook = qScopeGuard([&] {
        if (!closed)
            api.workbook_close(book);
    });
    for (const xls::Sheet &sheet : sheets) {
        lxw_worksheet *ws = api.workbook_add_worksheet(book, sheet.name.toUtf8().constData());
        if (!ws)
            throw TWorkbookError(msgFormat(MsgId::PriceListSheetName, sheet.name));
        QList<xls::Cell> cells = sheet.cells;
        std::stable_sort(cells.begin(), cells.end(), [](const xls::Cell &a, const xls::Cell &b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        for (const xls::Cell &cell : std::as_const(cells)) {
            const auto row = lxw_row_t(cell.row);
            const auto column = lxw_col_t(cell.column);
            checked(cell.isText ? api.worksheet_write_string(ws, row, column, cell.text.toUtf8().constData(), nullptr)
                                : api.worksheet_write_number(ws, row, column, cell.number, nullptr));
        }
    }
    closed = true;
    checked(api.workbook_close(book));
    if (!privatefile::Prepare(exact).isEmpty())
        throw TWorkbookError(msgFormat(MsgId::PriceListCannotWrite, fileName));
    writeExactNumbers(part, exact, sheets, fileName);
    if (std::rename(QFile::encodeName(exact).constData(), QFile::encodeName(fileName).constData()) != 0)
        throw TWorkbookError(msgFormat(MsgId::PriceListCannotWrite, fileName));
}

} // namespace

const QStringList &PriceListCaptions()
{
    static const QStringList captions{msg(MsgId::Article),         msg(MsgId::NameCaption),
                                      msg(MsgId::Color),           msg(MsgId::PriceListUnit),
                                      msg(MsgId::PriceListCoefficient), msg(MsgId::PriceListCurrency),
                                      msg(MsgId::Price)};
    return captions;
}

QString PriceRowError(const TQXPriceMat &row)
{
    return msg(MsgId::PriceListLoadError) + row.name + QLatin1Char(' ') + msg(MsgId::PriceListColor) + QLatin1Char(' ') +
           row.color;
}

QList<xls::Sheet> ReadWorkbook(const QString &fileName)
{
    QList<xls::Sheet> sheets;
    // A cell the sheet lists again replaces the one before: what is kept
    // follows the distinct cells.
    QHash<quint64, qsizetype> places;
    TSheetWalk walk;
    walk.begin = [&](const QString &name) {
        sheets.append({name, {}});
        places.clear();
    };
    walk.cell = [&](const TSheetCell &cell) {
        xls::Cell value;
        if (cell.kind == TCellKind::Number)
            value = xls::Cell::Number(cell.row, cell.column, cell.number);
        else if (cell.kind == TCellKind::Text || cell.kind == TCellKind::Boolean)
            value = xls::Cell::Text(cell.row, cell.column, cell.text);
        else
            return;
        QList<xls::Cell> &cells = sheets.last().cells;
        const quint64 key = placeKey(cell.row, cell.column);
        const auto at = places.constFind(key);
        if (at != places.constEnd()) {
            cells[*at] = std::move(value);
        } else {
            places.insert(key, cells.size());
            cells.append(std::move(value));
        }
    };
    walkWorkbook(fileName, walk, {});
    return sheets;
}

void SavePriceListXls(const TQXPriceMatArr &rows, const QString &fileName)
{
    QList<xls::Sheet> sheets;
    if (QFileInfo::exists(fileName)) {
        for (xls::Sheet &sheet : ReadWorkbook(fileName))
            if (!isPriceSheet(sheet.name)) // the sheet of that name, as Excel compares names
                sheets.append(std::move(sheet));
    }
    sheets.append(priceSheet(rows));
    if (QFileInfo(fileName).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        writeXlsx(sheets, fileName);
    else
        writeXls(sheets, fileName);
}

QString PriceListFileName(const QString &typed, bool xlsx)
{
    const QString suffix = QFileInfo(typed).suffix();
    for (const char *known : {"xls", "xlsx"})
        if (suffix.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return typed;
    return typed + (xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls"));
}

TPriceListRead LoadPriceListXlsx(QIODevice &device, const QString &name, const TReadControl &control)
{
    return readPriceRows(control, [&](const TSheetWalk &walk, const TReadControl &again) {
        rewind(device);
        WalkXlsx(device, name, walk, again);
    });
}

TPriceListRead LoadPriceListXls(QIODevice &device, const QString &name, const TReadControl &control)
{
    return readPriceRows(control, [&](const TSheetWalk &walk, const TReadControl &again) {
        rewind(device);
        walkWorkbook(device, name, walk, again);
    });
}

TPriceListRead LoadPriceListXls(const QString &fileName, const TReadControl &control)
{
    return readPriceRows(control, [&](const TSheetWalk &walk, const TReadControl &again) {
        walkWorkbook(fileName, walk, again);
    });
}
