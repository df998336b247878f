/*
 * Turns template XML into a Template and checks it on the way, so that a broken one ends in an
 * Error and not in a half-filled result. Template::parse checks the size and runs one Reader,
 * whose read() passes each child of the root to readDataset or readPage, and from there down to
 * readBand and readObject. They share one forward-only stream: each of these starts on its
 * element's start tag and returns once the end tag is consumed, which nextChild relies on to tell
 * children from the parent's end. Rules that need the whole template, such as a band's dataset,
 * are checked last.
 */
#include "platform/report/ReportTemplate.h"
#include "platform/guard/XmlGuard.h"
#include "platform/report/ReportTexts.h"

#include <cmath>

namespace report {

// toStdString gives UTF-8, which is what message() decodes again.
Error::Error(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace {

// Larger than any sheet a printer or plotter takes; a page beyond it is a
// mistake, and its images would not fit in memory.
constexpr double MaxPageMm = 2000;

struct BandTypeName
{
    Band::Type type;
    const char *name;
};

// Serves both directions: readBand looks up the type by name, bandTypeName the name by type. A
// type without a row here is refused in templates and has an empty name in messages.
constexpr BandTypeName BandTypes[] = {
    {Band::Title, "title"},           {Band::PageHeader, "pageHeader"},   {Band::MasterData, "masterData"},
    {Band::DetailData, "detailData"}, {Band::GroupHeader, "groupHeader"}, {Band::GroupFooter, "groupFooter"},
    {Band::PageFooter, "pageFooter"}, {Band::Summary, "summary"},
};

// Reads one document once. Attributes belong to the current start tag, so a method must fetch what
// it needs from them before it calls next() or nextChild().
class Reader
{
public:
    explicit Reader(const QByteArray &xml) : m_xml(xml, kMaxTemplateChars) {}

    Template read();

private:
    // Being noreturn, it may end a function that returns a value, as in flag() and readObject().
    // The line reported is the one the stream has reached.
    [[noreturn]] void fail(const QString &what) const
    {
        throw Error(reportText(Text::TemplateLine).arg(m_xml.lineNumber()).arg(what));
    }
    // A missing attribute and an empty one both give an empty string, so callers treat them alike.
    QString attr(const char *name) const { return m_xml.attributes().value(QLatin1String(name)).toString(); }
    QString required(const char *name) const;
    double number(const char *name, double fallback, bool positive = false) const;
    bool flag(const char *name) const;
    void checkAttributes(std::initializer_list<const char *> allowed) const;
    // The next token; a refusal of the door ends the reading.
    xmlguard::Reader::TokenType next();
    // Moves to the next child element of the current one; false at its end.
    bool nextChild();

    Dataset readDataset();
    Page readPage();
    Band readBand();
    ReportObject readObject();

    xmlguard::Reader m_xml;
    // Counts the elements of the whole document, not of one level.
    int m_elements = 0;
};

// Reading goes through here so that a refusal is reported by its own text. Ordinary XML errors are
// not raised here; they show in hasError(), which the callers' loops must look at when they end.
xmlguard::Reader::TokenType Reader::next()
{
    const xmlguard::Reader::TokenType token = m_xml.readNext();
    if (m_xml.refusal() == xmlguard::Refusal::Dtd)
        fail(reportText(Text::TemplateDtd));
    if (m_xml.refusal() == xmlguard::Refusal::TooLarge)
        fail(reportText(Text::TooManyCharacters).arg(kMaxTemplateChars));
    return token;
}

// The child it stops at must be read through its end tag before the next call; otherwise that
// child's own children would be taken for its siblings, and its end for the parent's.
bool Reader::nextChild()
{
    while (!m_xml.atEnd()) {
        switch (next()) {
        case xmlguard::Reader::StartElement:
            // Element number kMaxTemplateElements still passes; the next one fails.
            if (++m_elements > kMaxTemplateElements)
                fail(reportText(Text::TooManyElements).arg(kMaxTemplateElements));
            return true;
        case xmlguard::Reader::EndElement:
            return false;
        case xmlguard::Reader::Characters:
            // Indentation between elements is let through, but other text here would be lost
            // without notice, so it is an error.
            if (!m_xml.isWhitespace())
                fail(reportText(Text::TextOutsideObject).arg(m_xml.text().trimmed()));
            break;
        default:
            break;
        }
    }
    // atEnd() is also true after an error, and broken XML must not pass for the end of the
    // children.
    if (m_xml.hasError())
        fail(m_xml.errorString());
    return false;
}

// A value of spaces alone counts as missing, but a good value is returned untrimmed.
QString Reader::required(const char *name) const
{
    const QString value = attr(name);
    if (value.trimmed().isEmpty())
        fail(reportText(Text::AttributeMissing).arg(m_xml.name().toString(), QLatin1String(name)));
    return value;
}

// An absent or empty attribute gives the fallback as it stands, without the range check. With
// positive set, 0 is refused, as for a page's width; without it 0 is allowed, as for a margin.
double Reader::number(const char *name, double fallback, bool positive) const
{
    const QString text = attr(name);
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || (positive ? value <= 0 : value < 0) || value > 1e6)
        fail(reportText(positive ? Text::NotPositiveNumber : Text::NotUsableNumber)
                 .arg(QLatin1String(name), text, m_xml.name().toString()));
    return value;
}

// Only the exact words count: "1" or "True" is an error and not a guess.
bool Reader::flag(const char *name) const
{
    const QString text = attr(name);
    if (text.isEmpty() || text == QLatin1String("false"))
        return false;
    if (text == QLatin1String("true"))
        return true;
    fail(reportText(Text::NotBoolean).arg(QLatin1String(name), text));
}

// Called first for each element, so that a misspelt attribute is reported instead of quietly
// giving way to a default.
void Reader::checkAttributes(std::initializer_list<const char *> allowed) const
{
    for (const QXmlStreamAttribute &a : m_xml.attributes()) {
        bool known = false;
        for (const char *name : allowed)
            known = known || a.name() == QLatin1String(name);
        if (!known)
            fail(reportText(Text::UnknownAttribute).arg(m_xml.name().toString(), a.name().toString()));
    }
}

Template Reader::read()
{
    Template t;
    if (!nextChild())
        fail(m_xml.hasError() ? m_xml.errorString() : reportText(Text::NoReportElement));
    if (m_xml.name() != QLatin1String("report"))
        fail(reportText(Text::WrongRoot).arg(m_xml.name().toString()));
    checkAttributes({"name"});
    t.name = attr("name");
    while (nextChild()) {
        if (m_xml.name() == QLatin1String("dataset")) {
            Dataset d = readDataset();
            // Names are compared without regard to case, so "Zag" and "ZAG" are duplicates.
            if (t.dataset(d.name))
                fail(reportText(Text::DuplicateDataset).arg(d.name));
            // The master must stand earlier in the template. As d is not in the list yet, a
            // dataset can be neither its own master nor part of a circle.
            if (!d.master.isEmpty() && !t.dataset(d.master))
                fail(reportText(Text::MasterUnknown)
                         .arg(d.name, d.master));
            t.datasets << d;
        } else if (m_xml.name() == QLatin1String("page")) {
            t.pages << readPage();
        } else {
            fail(reportText(Text::MisplacedInReport).arg(m_xml.name().toString()));
        }
    }
    // The loop above stops at the root's end tag; the rest is read too, so that broken or refused
    // content after it does not go unnoticed.
    while (!m_xml.atEnd() && !m_xml.hasError())
        next();
    if (m_xml.hasError())
        fail(m_xml.errorString());
    if (t.pages.isEmpty())
        fail(reportText(Text::NoPage));
    // Done only now because a dataset may stand after the page that uses it. Error is thrown
    // directly, since the stream is at the end and its line number would mislead; the message
    // names band and page instead.
    for (const Page &page : t.pages)
        for (const Band &band : page.bands)
            if (!band.dataset.isEmpty() && !t.dataset(band.dataset))
                throw Error(reportText(Text::BandUnknownDataset)
                                .arg(band.name, page.name, band.dataset));
    return t;
}

Dataset Reader::readDataset()
{
    checkAttributes({"name", "sql", "master"});
    Dataset d;
    d.name = required("name");
    d.sql = required("sql");
    d.master = attr("master");
    while (nextChild()) {
        if (m_xml.name() != QLatin1String("param"))
            fail(reportText(Text::MisplacedInDataset).arg(m_xml.name().toString()));
        checkAttributes({"name", "value"});
        d.params << DatasetParam{required("name"), required("value")};
        // Besides refusing children, this call consumes the param's end tag; without it the loop
        // would take that tag for the dataset's end.
        if (nextChild())
            fail(reportText(Text::ParamHoldsNothing));
    }
    return d;
}

Page Reader::readPage()
{
    checkAttributes({"name", "width", "height", "left", "top", "right", "bottom"});
    Page p;
    p.name = required("name");
    p.size = QSizeF(number("width", 210, true), number("height", 297, true));
    p.margins = QMarginsF(number("left", 10), number("top", 10), number("right", 10), number("bottom", 10));
    if (p.size.width() > MaxPageMm || p.size.height() > MaxPageMm)
        fail(reportText(Text::PageTooLarge).arg(p.name).arg(MaxPageMm));
    // Margins that meet leave no room: a width of 210 with left and right at 105 each gives 0 and
    // is refused.
    if (p.contentWidth() <= 0 || p.contentHeight() <= 0)
        fail(reportText(Text::MarginsTooWide).arg(p.name));
    while (nextChild()) {
        if (m_xml.name() != QLatin1String("band"))
            fail(reportText(Text::MisplacedInPage).arg(m_xml.name().toString()));
        const Band band = readBand();
        // Data and group bands may be repeated on a page; the other types are looked up by
        // Page::band, which returns the first match, so a second one would never be found.
        const bool single = band.type != Band::MasterData && band.type != Band::DetailData &&
                            band.type != Band::GroupHeader && band.type != Band::GroupFooter;
        if (single && p.band(band.type))
            fail(reportText(Text::SecondBand).arg(p.name, bandTypeName(band.type)));
        p.bands << band;
    }
    return p;
}

Band Reader::readBand()
{
    checkAttributes({"type", "name", "height", "dataset", "condition", "startNewPage"});
    Band b;
    const QString type = required("type");
    bool known = false;
    for (const BandTypeName &t : BandTypes) {
        if (type == QLatin1String(t.name)) {
            b.type = t.type;
            known = true;
        }
    }
    if (!known)
        fail(reportText(Text::UnknownBandType).arg(type));
    // The name falls back to the type so that messages about the band have something to show.
    b.name = attr("name").isEmpty() ? type : attr("name");
    b.height = number("height", 0);
    b.dataset = attr("dataset");
    b.condition = attr("condition");
    b.startNewPage = flag("startNewPage");
    // Dataset and condition are checked both ways: missing where the type needs them, and present
    // where it would not use them.
    const bool data = b.type == Band::MasterData || b.type == Band::DetailData;
    if (data && b.dataset.isEmpty())
        fail(reportText(Text::BandNeedsDataset).arg(type, b.name));
    if (!data && !b.dataset.isEmpty())
        fail(reportText(Text::BandReadsNoDataset).arg(type));
    if (b.type == Band::GroupHeader && b.condition.trimmed().isEmpty())
        fail(reportText(Text::GroupNeedsCondition).arg(b.name));
    if (b.type != Band::GroupHeader && !b.condition.isEmpty())
        fail(reportText(Text::ConditionOnlyInGroup));
    while (nextChild())
        b.objects << readObject();
    return b;
}

ReportObject Reader::readObject()
{
    ReportObject o;
    const QStringView name = m_xml.name();
    if (name == QLatin1String("line")) {
        checkAttributes({"x1", "y1", "x2", "y2", "width"});
        o.kind = ReportObject::Line;
        // Built from two points, so a line running up or to the left has a negative height or
        // width. It must not be normalized, or its ends would change.
        o.rect = QRectF(QPointF(number("x1", 0), number("y1", 0)), QPointF(number("x2", 0), number("y2", 0)));
        o.penWidth = number("width", 1);
    } else if (name == QLatin1String("text") || name == QLatin1String("rect") || name == QLatin1String("picture")) {
        o.kind = name == QLatin1String("text") ? ReportObject::Text
                 : name == QLatin1String("rect") ? ReportObject::Rect
                                                 : ReportObject::Picture;
        if (o.kind == ReportObject::Text)
            checkAttributes({"x", "y", "w", "h", "font", "size", "bold", "italic", "align", "frame", "format"});
        else if (o.kind == ReportObject::Rect)
            checkAttributes({"x", "y", "w", "h", "width"});
        else
            checkAttributes({"x", "y", "w", "h", "field"});
        o.rect = QRectF(number("x", 0), number("y", 0), number("w", 0, true), number("h", 0, true));
        // For texts and pictures "width" has already been refused above, so they get 1, and a
        // text's frame is one unit thick.
        o.penWidth = number("width", 1);
    } else {
        fail(reportText(Text::UnknownObject).arg(name.toString()));
    }
    if (o.kind == ReportObject::Picture) {
        o.field = required("field");
        // Exactly one dot with something on both sides: "Lines.IMG" passes, while "Lines", ".IMG"
        // and "A.B.C" fail. Whether the dataset exists is not checked here.
        if (o.field.count(QLatin1Char('.')) != 1 || o.field.startsWith(QLatin1Char('.')) ||
            o.field.endsWith(QLatin1Char('.')))
            fail(reportText(Text::PictureField).arg(o.field));
    }
    if (o.kind != ReportObject::Text) {
        // Also moves past the object's end tag, so readBand can go on with the next one.
        if (nextChild())
            fail(reportText(Text::HoldsNothing).arg(name.toString()));
        return o;
    }
    if (!attr("font").isEmpty())
        o.font = attr("font");
    o.fontSize = number("size", 10, true);
    o.bold = flag("bold");
    o.italic = flag("italic");
    o.frame = flag("frame");
    o.format = attr("format");
    // Each direction keeps its default unless a word sets it, and the last word for a direction
    // wins: "center" alone gives centred at the top.
    Qt::Alignment h = Qt::AlignLeft;
    Qt::Alignment v = Qt::AlignTop;
    for (const QString &word : attr("align").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("left"))
            h = Qt::AlignLeft;
        else if (word == QLatin1String("center"))
            h = Qt::AlignHCenter;
        else if (word == QLatin1String("right"))
            h = Qt::AlignRight;
        else if (word == QLatin1String("top"))
            v = Qt::AlignTop;
        else if (word == QLatin1String("middle"))
            v = Qt::AlignVCenter;
        else if (word == QLatin1String("bottom"))
            v = Qt::AlignBottom;
        else
            fail(reportText(Text::UnknownAlignment).arg(attr("align"), word));
    }
    o.align = h | v;
    // The text token by token, so that the guard sees every piece of it.
    while (!m_xml.atEnd()) {
        // A comment inside the text splits it into several pieces, which are joined here; the
        // comment itself is dropped. The end tag is the only way to return.
        const xmlguard::Reader::TokenType token = next();
        if (token == xmlguard::Reader::Characters)
            o.text += m_xml.text();
        else if (token == xmlguard::Reader::StartElement)
            fail(reportText(Text::HoldsNothing).arg(QStringLiteral("text")));
        else if (token == xmlguard::Reader::EndElement)
            return o;
    }
    // Reached when the XML breaks off or goes wrong before the text's end tag.
    fail(m_xml.errorString());
}

} // namespace

QString bandTypeName(Band::Type type)
{
    for (const BandTypeName &t : BandTypes)
        if (t.type == type)
            return QLatin1String(t.name);
    return {};
}

// "Page12" gives "Page" and "A1B2" gives "A1B"; a name of digits alone gives an empty string.
QString Page::baseName() const
{
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1).isDigit())
        --end;
    return name.left(end);
}

// A4 with margins of 10 leaves 277 mm, about 1046.9 units.
double Page::contentHeight() const
{
    return (size.height() - margins.top() - margins.bottom()) * UnitsPerMm;
}

double Page::contentWidth() const
{
    return (size.width() - margins.left() - margins.right()) * UnitsPerMm;
}

// Returns the first match. The pointer leads into bands and may dangle once the list is changed.
Band *Page::band(Band::Type type)
{
    for (Band &b : bands)
        if (b.type == type)
            return &b;
    return nullptr;
}

const Band *Page::band(Band::Type type) const
{
    return const_cast<Page *>(this)->band(type);
}

// Ignores case, like the duplicate check in read(). The pointer holds only while datasets stays
// unchanged, and null means there is no such name.
const Dataset *Template::dataset(const QString &name) const
{
    for (const Dataset &d : datasets)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

Template Template::parse(const QByteArray &xml)
{
    // Checked before a parser exists, so an oversized template costs no parsing; one of exactly
    // the limit is still read.
    if (xml.size() > kMaxTemplateBytes)
        throw Error(reportText(Text::TemplateTooLarge)
                        .arg(xml.size())
                        .arg(kMaxTemplateBytes));
    Reader reader(xml);
    return reader.read();
}

} // namespace report
