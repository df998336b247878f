/*
 * Compiles a report template into checked bands and expressions, then lays it out into pages with
 * rows from a DataSource. The Engine constructor compiles and validates once; prepare() creates a
 * Run, which walks the sections of the template pages, places bands from top to bottom and
 * evaluates their text as they are placed. Expressions call back into Run for fields, variables
 * and sums, so results depend on the current cursors and accumulators, and the order of moving,
 * placing and accumulating matters. Datasets are read when a section runs or an expression first
 * needs them.
 */
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportTexts.h"

#include "platform/report/ReportData.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportVariables.h"

#include <QHash>

#include <algorithm>

namespace report {

namespace {

struct CompiledObject
{
    const ReportObject *object = nullptr;
    TextTemplate text;
};

struct CompiledBand
{
    const Band *band = nullptr;
    QList<CompiledObject> objects;
    std::shared_ptr<const Expression> condition;
};

// A data band with the group around it and the detail sections under it.
struct Section
{
    // Indexes into CompiledPage::bands rather than pointers, so a CompiledPage can be copied; -1
    // means the section has no such band.
    int data = -1;
    int header = -1;
    int footer = -1;
    QList<Section> details;
};

struct CompiledPage
{
    const Page *page = nullptr;
    QList<CompiledBand> bands;
    QList<Section> sections;
    int title = -1;
    int pageHeader = -1;
    int pageFooter = -1;
    int summary = -1;
};

struct CompiledParam
{
    QString name;
    std::shared_ptr<const Expression> value;
};

// One aggregate of one expression and the band whose rows reset it.
struct Accumulator
{
    const Expression *expression = nullptr;
    int index = 0;
    Aggregate aggregate;
    Band::Type scope = Band::Summary;
    int band = -1;             // the group footer it belongs to
    double sum = 0;
    qint64 count = 0;
    QVariant min;
    QVariant max;

    void reset()
    {
        sum = 0;
        count = 0;
        min = max = QVariant();
    }
};

} // namespace

struct Engine::Private
{
    Template tmpl;
    QList<CompiledPage> pages;
    QHash<QString, QList<CompiledParam>> params; // by upper-cased dataset name
    bool usesTotalPages = false;
};

namespace {

[[noreturn]] void bandError(const Page &page, const Band &band, const QString &what)
{
    throw Error(reportText(Text::BandError).arg(page.name, band.name, what));
}

void checkDatasets(const Template &t, const Page &page, const Band &band, const Expression &e)
{
    QStringList names = e.datasets();
    for (const Aggregate &a : e.aggregates())
        names << a.dataset;
    for (const QString &name : names)
        if (!t.dataset(name))
            bandError(page, band, reportText(Text::ExpressionUnknownDataset)
                                      .arg(e.text(), name));
}

// Turns the flat band list into nested sections by order alone. A header waits in pendingHeader
// for the data band after it, a detail joins the last master, and a footer closes the innermost
// group still open. Group header 0, master 1, detail 2, footer 3 gives one section with data 1,
// header 0, footer 3 and one detail with data 2.
QList<Section> buildSections(const Template &t, const CompiledPage &cp)
{
    const Page &page = *cp.page;
    QList<Section> sections;
    int pendingHeader = -1;
    // The section that the last group footer may close: the innermost open group.
    const auto openGroup = [&sections]() -> Section * {
        if (sections.isEmpty())
            return nullptr;
        Section &master = sections.last();
        if (!master.details.isEmpty() && master.details.last().header >= 0 && master.details.last().footer < 0)
            return &master.details.last();
        if (master.header >= 0 && master.footer < 0)
            return &master;
        return nullptr;
    };
    for (int i = 0; i < cp.bands.size(); ++i) {
        const Band &band = *cp.bands.at(i).band;
        switch (band.type) {
        case Band::GroupHeader:
            if (pendingHeader >= 0)
                bandError(page, band, reportText(Text::TwoGroupHeaders));
            pendingHeader = i;
            break;
        case Band::MasterData: {
            const Dataset *d = t.dataset(band.dataset);
            if (!d->master.isEmpty())
                bandError(page, band, reportText(Text::DetailDatasetInMaster)
                                          .arg(band.dataset, d->master));
            sections << Section{i, pendingHeader, -1, {}};
            pendingHeader = -1;
            break;
        }
        case Band::DetailData: {
            if (sections.isEmpty())
                bandError(page, band, reportText(Text::DetailWithoutMaster));
            const Dataset *d = t.dataset(band.dataset);
            const QString master = cp.bands.at(sections.last().data).band->dataset;
            if (d->master.compare(master, Qt::CaseInsensitive) != 0)
                bandError(page, band, reportText(Text::DetailWrongMaster).arg(band.dataset, master));
            sections.last().details << Section{i, pendingHeader, -1, {}};
            pendingHeader = -1;
            break;
        }
        case Band::GroupFooter: {
            Section *s = openGroup();
            if (!s || pendingHeader >= 0)
                bandError(page, band, reportText(Text::GroupFooterAlone));
            s->footer = i;
            break;
        }
        default:
            break;
        }
    }
    if (pendingHeader >= 0)
        bandError(page, *cp.bands.at(pendingHeader).band, reportText(Text::GroupHeaderAlone));
    return sections;
}

// One preparation of the report.
class Run : public Scope
{
public:
    Run(const Engine::Private &d, DataSource &source, const Variables &variables, const QLocale &locale,
        int totalPages)
        : m_d(d), m_source(source), m_variables(variables), m_locale(locale), m_totalPages(totalPages)
    {
        // Collects accumulators for the whole template, not just one page. The pointers in
        // m_byExpression are taken in a second loop because appending to the list can move its
        // elements.
        for (const CompiledPage &cp : d.pages)
            for (int b = 0; b < cp.bands.size(); ++b)
                for (const CompiledObject &o : cp.bands.at(b).objects)
                    for (const auto &e : o.text.expressions())
                        for (int i = 0; i < e->aggregates().size(); ++i)
                            m_accumulators << Accumulator{e.get(), i, e->aggregates().at(i),
                                                          cp.bands.at(b).band->type, b, 0, 0, {}, {}};
        for (Accumulator &a : m_accumulators)
            m_byExpression.insert({a.expression, a.index}, &a);
    }

    // Can run once per object, since the result is moved out. Each template page starts with
    // cleared sums and is closed before m_page moves on: closePage() takes the footer from m_page,
    // so a later close would print the next template page's footer.
    PreparedReport run()
    {
        for (const CompiledPage &cp : m_d.pages) {
            m_page = &cp;
            for (Accumulator &a : m_accumulators)
                a.reset();
            m_titlePending = true;
            newPage();
            for (const Section &s : cp.sections)
                runSection(s, QString());
            if (cp.summary >= 0)
                place(cp.summary);
            closePage();
        }
        return std::move(m_out);
    }

    QVariant field(const QString &dataset, const QString &field) const override
    {
        const Cursor *c = cursor(dataset);
        // A detail dataset outside its master's rows has no row to show.
        if (!c->loaded)
            return {};
        // Looked up before the row is checked, so a misspelt field is an error even when the
        // loaded dataset is empty.
        const int column = c->table.fieldIndex(field);
        if (column < 0)
            throw Error(reportText(Text::NoSuchField).arg(dataset, field));
        if (c->row < 0 || c->row >= c->table.rows.size())
            return {};
        return c->table.rows.at(c->row).at(column);
    }

    QVariant variable(const QString &name) const override
    {
        // Page counts output pages across all template pages. newPage() appends the page before it
        // outputs bands, so the first page reads 1. Both built-in names win over a caller's
        // variable of the same name.
        if (name.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0)
            return qint64(m_out.pages.size());
        if (name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0)
            return qint64(m_totalPages);
        QVariant value;
        if (!m_variables.value(name, &value))
            throw Error(reportText(Text::NoSuchVariable).arg(name));
        return value;
    }

    QVariant aggregate(const Expression &expression, int index) const override
    {
        const Accumulator *a = m_byExpression.value({&expression, index});
        if (!a)
            throw Error(reportText(Text::SumOutsideFooter)
                            .arg(expression.text()));
        switch (a->aggregate.function) {
        case Aggregate::Sum:
            return a->sum;
        case Aggregate::Count:
            return a->count;
        case Aggregate::Avg:
            // Null rather than a division by zero when no row counted. Values 10, null and 20 give
            // sum 30, count 2 and average 15.
            return a->count ? QVariant(a->sum / double(a->count)) : QVariant();
        case Aggregate::Min:
            return a->min;
        case Aggregate::Max:
            return a->max;
        }
        return {};
    }

private:
    struct Cursor
    {
        Table table;
        int row = -1;
        bool loaded = false;
    };

    // The dataset's rows; a dataset without a master that no band has run
    // yet is read on first use and stands on its first row.
    const Cursor *cursor(const QString &dataset) const
    {
        const QString key = dataset.toUpper();
        auto it = m_cursors.find(key);
        if (it != m_cursors.end())
            return &it.value();
        const Dataset *d = m_d.tmpl.dataset(dataset);
        Cursor c;
        if (d->master.isEmpty()) {
            c.table = load(*d, QString());
            c.row = c.table.rows.isEmpty() ? -1 : 0;
            c.loaded = true;
        }
        // The pointer holds only until the next insertion into m_cursors, which may move the
        // entries, so callers use it at once or look the key up again.
        return &m_cursors.insert(key, std::move(c)).value();
    }

    // Reads the dataset through the source while an entry on m_loading marks it as being read. If
    // A's parameter p reads B and B's parameter q reads A, with neither read before, the stack is
    // A, B when A is asked for again, and the error names B, q and A.
    Table load(const Dataset &d, const QString &master) const
    {
        const QString key = d.name.toUpper();
        // A parameter that reads a dataset still being read for it would
        // wait for itself.
        for (const Loading &l : m_loading)
            if (l.key == key)
                throw Error(reportText(Text::ParameterLoop).arg(m_loading.last().dataset, m_loading.last().param, d.name));
        if (m_loading.size() >= kMaxParameterDepth)
            throw Error(reportText(Text::ParametersTooDeep).arg(m_loading.first().dataset).arg(kMaxParameterDepth));
        // An index, since nested loads append to m_loading and could invalidate a reference. They
        // also remove their entries again, so the position stays right.
        const qsizetype mine = m_loading.size();
        m_loading << Loading{key, d.name, QString()};
        const struct Done
        {
            QList<Loading> &loading;
            ~Done() { loading.removeLast(); }
        } done{m_loading};
        const QList<CompiledParam> declared = m_d.params.value(key);
        // Resolution order: a parameter declared in the template, a column of the master's current
        // row, then a caller's variable. The master's column is tested with fieldIndex() because
        // field() throws for a missing one.
        return m_source.select(d.name, d.sql, [&](const QString &name) -> QVariant {
            for (const CompiledParam &p : declared) {
                if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
                    m_loading[mine].param = p.name;
                    return p.value->evaluate(*this);
                }
            }
            if (!master.isEmpty()) {
                const Cursor *c = cursor(master);
                if (c->table.fieldIndex(name) >= 0)
                    return field(master, name);
            }
            QVariant value;
            if (m_variables.value(name, &value))
                return value;
            throw Error(reportText(Text::UnknownParameter)
                            .arg(d.name, name));
        });
    }

    double contentHeight() const { return m_page->page->contentHeight(); }
    double footerHeight() const
    {
        return m_page->pageFooter >= 0 ? m_page->bands.at(m_page->pageFooter).band->height : 0;
    }

    // Opens an output page. The previous one is closed first so that its footer still prints its
    // own sums; page footer sums are cleared after that. The title goes through output() and
    // counts as content, the page header does not.
    void newPage()
    {
        if (!m_out.pages.isEmpty() && m_pageOpen)
            closePage();
        const Page &p = *m_page->page;
        if (m_out.pages.size() >= kMaxReportPages)
            throw Error(reportText(Text::TooManyPages).arg(kMaxReportPages));
        m_out.pages << PreparedPage{p.name, p.baseName(), p.size, p.margins, {}};
        m_pageOpen = true;
        m_y = 0;
        m_pageHasContent = false;
        for (Accumulator &a : m_accumulators)
            if (a.scope == Band::PageFooter)
                a.reset();
        // The title opens the template page's first page, above the page header.
        if (m_titlePending && m_page->title >= 0)
            output(m_page->title, m_y);
        m_titlePending = false;
        if (m_page->pageHeader >= 0)
            output(m_page->pageHeader, m_y);
    }

    void closePage()
    {
        if (m_page->pageFooter >= 0)
            output(m_page->pageFooter, contentHeight() - footerHeight());
        m_pageOpen = false;
    }

    // Breaks the page when the band would run into the footer's space. With a content height of
    // 250 and a footer of 12, 238 is usable: a band of 8 at 230 still fits, one of 10 goes to a
    // new page. A page without content is not broken, as that would leave one with nothing but
    // header and footer.
    void place(int band)
    {
        const double h = m_page->bands.at(band).band->height;
        if (m_pageHasContent && m_y + h > contentHeight() - footerHeight())
            newPage();
        output(band, m_y);
    }

    void output(int index, double top)
    {
        const CompiledBand &cb = m_page->bands.at(index);
        PreparedBand pb{cb.band->type, cb.band->name, top, cb.band->height, {}};
        pb.objects.reserve(cb.objects.size());
        for (const CompiledObject &co : cb.objects) {
            const ReportObject &o = *co.object;
            PreparedObject po{o.kind, o.rect, QString(), o.font, o.fontSize, o.bold, o.italic,
                              o.align, o.frame, o.penWidth, QByteArray()};
            if (o.kind == ReportObject::Text)
                po.text = co.text.evaluate(*this, o.format, m_locale);
            else if (o.kind == ReportObject::Picture)
                po.picture = field(o.field.section(QLatin1Char('.'), 0, 0), o.field.section(QLatin1Char('.'), 1))
                                 .toByteArray();
            pb.objects << po;
        }
        m_out.pages.last().bands << pb;
        if (cb.band->type != Band::PageFooter)
            m_y = top + cb.band->height;
        // Header and footer do not count as content; otherwise place() could break a page that
        // holds nothing else yet.
        if (cb.band->type != Band::PageHeader && cb.band->type != Band::PageFooter)
            m_pageHasContent = true;
    }

    // Adds the dataset's current row to the accumulators over that dataset, in group footers, page
    // footers and summaries alike. Those of other template pages are fed too; run() clears them
    // before their page starts.
    void accumulate(const QString &dataset)
    {
        for (Accumulator &a : m_accumulators) {
            if (a.aggregate.dataset.compare(dataset, Qt::CaseInsensitive) != 0)
                continue;
            // Counted first, because a count without an argument takes each row; a null argument
            // takes its row back below.
            ++a.count;
            if (!a.aggregate.argument)
                continue;
            const QVariant v = a.aggregate.argument->evaluate(*this);
            if (v.isNull()) {
                --a.count;
                continue;
            }
            bool ok = false;
            const double x = v.toDouble(&ok);
            if (a.aggregate.function == Aggregate::Sum || a.aggregate.function == Aggregate::Avg) {
                if (!ok)
                    throw Error(reportText(Text::NotANumber).arg(a.expression->text(), v.toString()));
                a.sum += x;
            } else {
                if (a.min.isNull() || QVariant::compare(v, a.min) == QPartialOrdering::Less)
                    a.min = v;
                if (a.max.isNull() || QVariant::compare(v, a.max) == QPartialOrdering::Greater)
                    a.max = v;
            }
        }
    }

    void resetGroup(int footer)
    {
        for (Accumulator &a : m_accumulators)
            if (a.scope == Band::GroupFooter && a.band == footer)
                a.reset();
    }

    // Runs one data band over its dataset and calls itself for the details of each row, passing
    // this dataset as their master, so a detail is read again per master row. For group values A,
    // A, B it prints header A, two rows, footer A, header B, one row, footer B. Only neighbouring
    // rows are compared: A, B, A makes three groups, so rows need to arrive sorted by the group
    // value.
    void runSection(const Section &s, const QString &master)
    {
        const CompiledBand &data = m_page->bands.at(s.data);
        const Dataset &d = *m_d.tmpl.dataset(data.band->dataset);
        const QString key = d.name.toUpper();
        // Replaces rows an expression may have read earlier. The code below goes through
        // m_cursors[key] each time, since evaluating can insert other cursors and move this one.
        m_cursors[key] = Cursor{load(d, master), -1, true};
        const int rows = int(m_cursors[key].table.rows.size());
        bool grouped = false;
        QVariant groupValue;
        for (int row = 0; row < rows; ++row) {
            m_cursors[key].row = row;
            if (s.header >= 0) {
                const QVariant value = m_page->bands.at(s.header).condition->evaluate(*this);
                if (!grouped || value != groupValue) {
                    if (grouped && s.footer >= 0) {
                        // The footer belongs to the group that just ended, so its fields must read
                        // that group's last row; the cursor then returns to the new row for the
                        // header.
                        m_cursors[key].row = row - 1;
                        place(s.footer);
                        m_cursors[key].row = row;
                    }
                    // Comes after the old footer has printed its sums and before the new group's
                    // first row is accumulated. Without a footer the argument is -1, which matches
                    // no accumulator.
                    resetGroup(s.footer);
                    place(s.header);
                    grouped = true;
                    groupValue = value;
                }
            }
            if (data.band->startNewPage && row > 0 && m_pageHasContent)
                newPage();
            place(s.data);
            // Must follow place(), which may start a new page and print the old page's footer:
            // added earlier, the row would count on the page before the one it stands on.
            accumulate(d.name);
            for (const Section &detail : s.details)
                runSection(detail, d.name);
        }
        // The loop leaves the cursor on the last row, which the closing footer needs. With no
        // rows, grouped is still false and neither header nor footer appears.
        if (grouped && s.footer >= 0)
            place(s.footer);
    }

    const Engine::Private &m_d;
    DataSource &m_source;
    const Variables &m_variables;
    QLocale m_locale;
    int m_totalPages;
    PreparedReport m_out;
    const CompiledPage *m_page = nullptr;
    double m_y = 0;
    bool m_pageOpen = false;
    bool m_titlePending = false;
    bool m_pageHasContent = false;
    // Mutable because the const Scope methods read datasets on first use. Kept through all
    // template pages, so a dataset run on one page stands on its last row on the next until a
    // section runs it again.
    mutable QHash<QString, Cursor> m_cursors;
    // The datasets being read, outermost first, each with the parameter it
    // is evaluating.
    struct Loading
    {
        QString key;
        QString dataset;
        QString param;
    };
    mutable QList<Loading> m_loading;
    QList<Accumulator> m_accumulators;
    // Points into m_accumulators, which must not grow or be copied after the constructor.
    QHash<QPair<const Expression *, int>, Accumulator *> m_byExpression;
};

} // namespace

PreparedBand *PreparedPage::band(Band::Type type)
{
    for (PreparedBand &b : bands)
        if (b.type == type)
            return &b;
    return nullptr;
}

const PreparedBand *PreparedPage::band(Band::Type type) const
{
    return const_cast<PreparedPage *>(this)->band(type);
}

Engine::Engine(Template tmpl, const Evaluator &evaluator) : d(std::make_unique<Private>())
{
    d->tmpl = std::move(tmpl);
    // Compiled pages, bands and objects keep pointers to elements reached through this const
    // reference; going through the non-const d->tmpl could detach a shared list and move its
    // elements.
    const Template &t = d->tmpl;
    for (const Dataset &ds : t.datasets) {
        QList<CompiledParam> params;
        for (const DatasetParam &p : ds.params) {
            try {
                params << CompiledParam{p.name, evaluator.compile(p.expression)};
            } catch (const Error &e) {
                throw Error(reportText(Text::ParameterError)
                                .arg(ds.name, p.name, e.message()));
            }
            // A parameter is evaluated to read its dataset, not for a footer band, so there is no
            // accumulator to give it a sum.
            if (!params.last().value->aggregates().isEmpty())
                throw Error(reportText(Text::ParameterSum)
                                .arg(ds.name, p.name));
        }
        d->params.insert(ds.name.toUpper(), params);
    }
    for (const Page &page : t.pages) {
        CompiledPage cp;
        cp.page = &page;
        for (const Band &band : page.bands) {
            CompiledBand cb;
            cb.band = &band;
            // These bands have a point where their sums start again: a group, an output page or a
            // template page.
            const bool sums = band.type == Band::GroupFooter || band.type == Band::PageFooter ||
                              band.type == Band::Summary;
            for (const ReportObject &o : band.objects) {
                CompiledObject co{&o, {}};
                if (o.kind == ReportObject::Text) {
                    try {
                        co.text = TextTemplate(o.text, evaluator);
                    } catch (const Error &e) {
                        bandError(page, band, e.message());
                    }
                    for (const auto &e : co.text.expressions()) {
                        checkDatasets(t, page, band, *e);
                        if (!sums && !e->aggregates().isEmpty())
                            bandError(page, band, reportText(Text::SumsInFootersOnly)
                                                      .arg(e->text()));
                        d->usesTotalPages = d->usesTotalPages || e->usesTotalPages();
                    }
                } else if (o.kind == ReportObject::Picture && !t.dataset(o.field.section(QLatin1Char('.'), 0, 0))) {
                    bandError(page, band, reportText(Text::PictureUnknownDataset)
                                              .arg(o.field));
                }
                cb.objects << co;
            }
            if (band.type == Band::GroupHeader) {
                try {
                    cb.condition = evaluator.compile(band.condition);
                } catch (const Error &e) {
                    bandError(page, band, e.message());
                }
                checkDatasets(t, page, band, *cb.condition);
                if (!cb.condition->aggregates().isEmpty())
                    bandError(page, band, reportText(Text::GroupConditionSum));
            }
            if (band.height > page.contentHeight())
                bandError(page, band, reportText(Text::BandTooHigh));
            cp.bands << cb;
        }
        for (int i = 0; i < cp.bands.size(); ++i) {
            switch (cp.bands.at(i).band->type) {
            case Band::Title:
                cp.title = i;
                break;
            case Band::PageHeader:
                cp.pageHeader = i;
                break;
            case Band::PageFooter:
                cp.pageFooter = i;
                break;
            case Band::Summary:
                cp.summary = i;
                break;
            default:
                break;
            }
        }
        // Space taken on each output page. With content height 250, header 20 and footer 12, other
        // bands may be 218 high. place() relies on this, since it does not check again after
        // opening a page.
        const double fixed = (cp.pageHeader >= 0 ? cp.bands.at(cp.pageHeader).band->height : 0) +
                             (cp.pageFooter >= 0 ? cp.bands.at(cp.pageFooter).band->height : 0);
        for (const CompiledBand &cb : cp.bands)
            if (cb.band->type != Band::PageHeader && cb.band->type != Band::PageFooter &&
                cb.band->height + fixed > page.contentHeight())
                bandError(page, *cb.band, reportText(Text::BandDoesNotFit));
        cp.sections = buildSections(t, cp);
        d->pages << cp;
    }
}

Engine::~Engine() = default;

const Template &Engine::reportTemplate() const
{
    return d->tmpl;
}

// When a text uses TotalPages, the first pass lays out the report with 0 in its place just to
// count the pages; the second repeats it with the number, reading the datasets again. Band heights
// come from the template, so the length of the printed number does not shift page breaks.
PreparedReport Engine::prepare(DataSource &source, const Variables &variables, const QLocale &locale) const
{
    PreparedReport report = Run(*d, source, variables, locale, 0).run();
    if (d->usesTotalPages)
        report = Run(*d, source, variables, locale, int(report.pages.size())).run();
    return report;
}

} // namespace report
