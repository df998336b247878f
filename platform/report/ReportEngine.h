#pragma once

#include "platform/report/ReportTemplate.h"

#include <QLocale>

#include <memory>

namespace report {

class DataSource;
class Evaluator;
class Variables;

// A prepared report: pages of placed bands whose texts hold their final
// values. Callers may walk and change it before it is drawn (add an object
// to every page footer, say).
struct PreparedObject
{
    ReportObject::Kind kind = ReportObject::Text;
    QRectF rect;             // units, relative to the band
    QString text;
    QString font;
    double fontSize = 10;
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool frame = false;
    double penWidth = 1;
    QByteArray picture;      // a metafile or an image
};

struct PreparedBand
{
    Band::Type type = Band::MasterData;
    QString name;
    double top = 0;          // units from the top of the printable area
    double height = 0;
    QList<PreparedObject> objects;
};

struct PreparedPage
{
    QString templatePage;    // the name of the template page it was made from
    QString baseName;
    QSizeF size;             // mm
    QMarginsF margins;       // mm
    QList<PreparedBand> bands;

    // The first band of that type on the page, or null.
    PreparedBand *band(Band::Type type);
    const PreparedBand *band(Band::Type type) const;
};

// The most pages a report may make: a template whose data runs past it is
// stopped with an error instead of filling the memory.
constexpr int kMaxReportPages = 5000;

// How deep the parameters of a dataset may read other datasets, each of which
// is read for them first: far beyond any report's, and far within what the
// recursion of reading them can take.
constexpr int kMaxParameterDepth = 100;

struct PreparedReport
{
    QList<PreparedPage> pages;
};

// Prepares a template into pages: the title once at the start of each
// template page, the page header at the top and the page footer at the
// bottom of every page, each master row followed by its detail rows, group
// headers when the condition's value changes and group footers when a group
// ends, the summary at the end. A band that does not fit below the last one
// goes to a new page. Sums and counts run over the rows of the group (group
// footer), the page (page footer) or the template page (summary).
class Engine
{
public:
    // Compiles every text, condition and parameter of the template and checks
    // how its bands nest. Throws report::Error naming the page, band and what
    // is wrong. The evaluator need not outlive the engine, which keeps the
    // compiled expressions.
    Engine(Template tmpl, const Evaluator &evaluator);
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    const Template &reportTemplate() const;

    // Throws report::Error when a dataset cannot be read or an expression
    // cannot be evaluated.
    PreparedReport prepare(DataSource &source, const Variables &variables,
                           const QLocale &locale = QLocale::c()) const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace report
