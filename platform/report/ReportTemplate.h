#pragma once

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <stdexcept>

// A report template: datasets and pages of bands holding objects. Templates
// are our own XML (see ReportTemplate::parse for the format). Page sizes and
// margins are millimetres; band heights and object geometry are units of
// 1/96 inch inside their band.

namespace report {

// Every failure of the report layer: a broken template, a dataset that
// cannot be read, an expression that cannot be evaluated.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// What a template may hold: far above any real report, and low enough that
// reading and preparing one cannot exhaust the program's memory.
constexpr qsizetype kMaxTemplateBytes = 8 * 1024 * 1024;
constexpr int kMaxTemplateElements = 50000;
// Text and attribute values together; no template without a DTD, which is
// refused, holds more characters than bytes.
constexpr qint64 kMaxTemplateChars = kMaxTemplateBytes;

constexpr double UnitsPerInch = 96.0;
constexpr double UnitsPerMm = UnitsPerInch / 25.4;

// One SQL parameter of a dataset and the expression that gives its value.
struct DatasetParam
{
    QString name;
    QString expression;
};

// SQL that the data source runs. Parameters without a declared expression
// take the master row's field of the same name, else the variable of that
// name.
struct Dataset
{
    QString name;
    QString sql;
    QString master; // the dataset whose current row this one depends on; empty for none
    QList<DatasetParam> params;
};

struct ReportObject
{
    enum Kind { Text, Line, Rect, Picture };
    Kind kind = Text;
    QRectF rect;             // units, relative to the band; a line runs from topLeft to bottomRight
    QString text;            // Text: literal text with [expressions]
    QString format;          // Text: display format of numbers and dates
    QString font = QStringLiteral("Arial");
    double fontSize = 10;    // points
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool frame = false;      // Text: a frame around the box
    double penWidth = 1;     // Line, Rect, frames: units
    QString field;           // Picture: "Dataset.FIELD", a blob holding a metafile or an image
};

struct Band
{
    enum Type { Title, PageHeader, MasterData, DetailData, GroupHeader, GroupFooter, PageFooter, Summary };
    Type type = MasterData;
    QString name;
    double height = 0;       // units
    QString dataset;         // MasterData, DetailData
    QString condition;       // GroupHeader: the expression whose change starts a group
    bool startNewPage = false; // data bands: every row after the first begins a page
    QList<ReportObject> objects;
};

struct Page
{
    QString name;
    QSizeF size{210, 297};                  // mm, A4 portrait
    QMarginsF margins{10, 10, 10, 10};      // mm
    QList<Band> bands;

    // The name without its trailing digits: "Page1" and "Page2" are both "Page".
    QString baseName() const;
    // The height of the printable area in units.
    double contentHeight() const;
    double contentWidth() const;
    // The page's band of that type (title, headers, footers, summary), or null.
    Band *band(Band::Type type);
    const Band *band(Band::Type type) const;
};

class Template
{
public:
    QString name;
    QList<Dataset> datasets;
    QList<Page> pages;

    const Dataset *dataset(const QString &name) const;

    // Reads a template. Throws report::Error naming the line and what is
    // wrong, also for a template larger than kMaxTemplateBytes, holding
    // more than kMaxTemplateElements elements or kMaxTemplateChars
    // characters, or holding a document type declaration (whose entities
    // could multiply a small file into more than the memory holds).
    //
    // <report name="...">
    //   <dataset name="Zag" sql="select ... where ID_DOC = :ID_DOC">
    //     <param name="ID_DOC" value="Код_Счета"/>
    //   </dataset>
    //   <dataset name="Lines" master="Zag" sql="... where ID_DOC = :ID_DOC"/>
    //   <page name="Page1" width="210" height="297" left="10" top="10" right="10" bottom="10">
    //     <band type="title|pageHeader|masterData|detailData|groupHeader|groupFooter|pageFooter|summary"
    //           height="40" dataset="Lines" condition="[Lines.GRP]" startNewPage="true">
    //       <text x="0" y="0" w="200" h="20" font="Arial" size="10" bold="true" italic="true"
    //             align="left|center|right [top|middle|bottom]" frame="true"
    //             format="###,##0.00">Sum: [Lines.SUMMA]</text>
    //       <line x1="0" y1="0" x2="100" y2="0" width="1"/>
    //       <rect x="0" y="0" w="10" h="10" width="1"/>
    //       <picture x="0" y="0" w="100" h="100" field="Lines.IMG"/>
    //     </band>
    //   </page>
    // </report>
    //
    // Page attributes are optional (A4 portrait, 10 mm margins). Expressions
    // are checked by the report engine when it prepares the template.
    static Template parse(const QByteArray &xml);
};

QString bandTypeName(Band::Type type);

} // namespace report
