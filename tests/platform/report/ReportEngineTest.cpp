/*
 * Runs templates through the whole path of a report: Template::parse, the Engine built on the
 * result, and prepare, which fills the bands from rows held in memory. The finished pages are
 * reduced to band names and texts and compared with figures worked out here from the same line
 * data. The other half feeds in faulty or oversized templates, formulas and datasets and checks
 * the message of the Error that comes back. No database is needed.
 */
#include "tests/platform/report/ReportFixture.h"
#include "tests/platform/report/TemplateBombs.h"

#include <QLocale>

using namespace report;
using namespace reporttest;

namespace {

// A page as its bands' names, consecutive repeats counted: "Lines*35".
QString describe(const PreparedPage &page)
{
    QStringList names;
    int repeat = 0;
    for (qsizetype i = 0; i < page.bands.size(); ++i) {
        ++repeat;
        // The name is written at the last band of a run, when the next one differs or the page
        // ends, so the final run is not lost. Bands A, B, B give "A B*2": A is written at once,
        // the first B only counts, the second writes.
        if (i + 1 < page.bands.size() && page.bands.at(i + 1).name == page.bands.at(i).name)
            continue;
        names << (repeat > 1 ? QStringLiteral("%1*%2").arg(page.bands.at(i).name).arg(repeat) : page.bands.at(i).name);
        repeat = 0;
    }
    return names.join(QLatin1Char(' '));
}

// Pictures and lines are left out, so an index into this list counts texts only and can differ
// from the index of the same object in band.objects.
QStringList texts(const PreparedBand &band)
{
    QStringList list;
    for (const PreparedObject &o : band.objects)
        if (o.kind == ReportObject::Text)
            list << o.text;
    return list;
}

// The fixed C locale keeps the expected sums the same whatever the locale of the machine that runs
// the tests.
QString money(double value)
{
    return formatFloat(value, QStringLiteral("###,###,##0.00"), QLocale::c());
}

TEST(ReportEngine, FixtureOrderGivesItsPagesWithSumsAndTheFooter)
{
    const PreparedReport r = prepareFixture();
    ASSERT_EQ(r.pages.size(), 3);
    // The page footer is 42 units with the footer line: the last group-B line
    // that fits page 1 ends at 985 of 1004.9.
    EXPECT_EQ(describe(r.pages[0]).toStdString(),
              "title pageHeader masterData groupHeader detailData*35 groupFooter groupHeader detailData*3 pageFooter");
    // Group B goes on from page 1, where 3 of its lines stood, and its header is not repeated. The
    // lines add up: 35 + 3 on page 1 and 22 here make the 60 of the order.
    EXPECT_EQ(describe(r.pages[1]).toStdString(), "pageHeader detailData*22 groupFooter summary pageFooter");
    // The second page of the template starts a sheet of its own and has no page footer, yet it
    // counts as the third page in the footers of the other two.
    EXPECT_EQ(describe(r.pages[2]).toStdString(), "title");
    EXPECT_EQ(r.pages[2].baseName.toStdString(), "Notes");

    EXPECT_EQ(texts(r.pages[0].bands[0]).first().toStdString(), "Счет № 2026-17");
    EXPECT_EQ(texts(r.pages[0].bands[2]).first().toStdString(), "Заказчик: ИВАНОВ И СЫНОВЬЯ");
    EXPECT_EQ(texts(r.pages[0].bands[4]), (QStringList{"Окно 1", "2", money(lineSum(1))}));
    EXPECT_EQ(texts(r.pages[2].bands[0]).first().toStdString(), "Примечания к счету 2026-17 для Петров");

    // Until the loop ends, total holds the lines of group B alone; group A is added after groupB
    // has been taken from it. The bound GroupA + 3 for page1 repeats the page break expected
    // above, so a change of band heights in the fixture must be followed in both places.
    double groupA = 0, total = 0, page1 = 0, sumPrice = 0;
    for (int i = 1; i <= LineCount; ++i) {
        (i <= GroupA ? groupA : total) += lineSum(i);
        if (i <= GroupA + 3)
            page1 += lineSum(i);
        // The average is taken over the lines and not weighted by quantity: 10.25 times the mean
        // of 1 to 60, which is 30.5, gives 312.625. Formatting it with formatFloat below spares
        // the test from saying which way the half rounds.
        sumPrice += 10.25 * i;
    }
    const double groupB = total;
    total += groupA;
    EXPECT_EQ(texts(*r.pages[0].band(Band::GroupFooter)).first(), QStringLiteral("Итого по группе A: ") + money(groupA));
    EXPECT_EQ(texts(*r.pages[1].band(Band::GroupFooter)).first(), QStringLiteral("Итого по группе B: ") + money(groupB));
    EXPECT_EQ(texts(*r.pages[1].band(Band::Summary)),
              (QStringList{QStringLiteral("Итого: ") + money(total),
                           QStringLiteral("Позиций: 60, средняя цена ") +
                               formatFloat(sumPrice / LineCount, QStringLiteral("0.00"), QLocale::c())}));

    // Page footers: at the bottom of their page, with the page's own sum,
    // the page numbers and the footer line last, 12 units high.
    for (int p = 0; p < 2; ++p) {
        const PreparedPage &page = r.pages[p];
        const PreparedBand &footer = page.bands.last();
        ASSERT_EQ(footer.type, Band::PageFooter);
        // The footer hangs from the bottom of the printable height and does not follow the last
        // band, so a page that is only partly filled has a gap above it.
        EXPECT_DOUBLE_EQ(footer.top + footer.height, 277 * UnitsPerMm);
        // The 3 is settled only when the last page has been laid out, after the footer of page 1
        // has got its place.
        EXPECT_EQ(texts(footer).at(1), QStringLiteral("Страница %1 из 3").arg(p + 1));
        EXPECT_EQ(texts(footer).at(2), FooterText);
        // The footer line starts at 30 and is 12 high, which makes the 42 units of the whole
        // footer.
        EXPECT_EQ(footer.objects.last().rect, QRectF(0, 30, 190 * UnitsPerMm, 12));
        // No band reaches into the footer, and bands follow each other.
        double y = 0;
        // y is where the next band has to start: 0 for the first, then the bottom of the band
        // before. The footer is skipped because it does not follow that chain.
        for (const PreparedBand &b : page.bands) {
            if (b.type == Band::PageFooter)
                continue;
            EXPECT_DOUBLE_EQ(b.top, y) << b.name.toStdString();
            y = b.top + b.height;
        }
        EXPECT_LE(y, footer.top);
    }
    EXPECT_EQ(texts(r.pages[0].bands.last()).first(), QStringLiteral("На странице: ") + money(page1));
    EXPECT_EQ(texts(r.pages[1].bands.last()).first(), QStringLiteral("На странице: ") + money(total - page1));
    EXPECT_EQ(r.pages[2].band(Band::PageFooter), nullptr);

    // Pictures carry their blob for drawing.
    EXPECT_EQ(r.pages[0].bands[0].objects[1].picture, redMetafile());
    EXPECT_EQ(r.pages[0].bands[2].objects[1].picture, bluePng());
}

TEST(ReportEngine, DetailRowsAreReadPerMasterRowWithTheMastersFields)
{
    // The master band starts a new page for each row, and the first row must not leave an empty
    // page before it. The summary holds every aggregate, over the master as well as over the
    // detail.
    const QByteArray xml = R"(<report>
      <dataset name="M" sql="m"/>
      <dataset name="D" master="M" sql="d"/>
      <page name="Page1">
        <band type="masterData" dataset="M" height="10" startNewPage="true"><text x="0" y="0" w="100" h="10">[M.K]</text></band>
        <band type="detailData" dataset="D" height="10"><text x="0" y="0" w="100" h="10">[M.K]/[D.V]</text></band>
        <band type="summary" height="10"><text x="0" y="0" w="100" h="10">[COUNT(M)] [COUNT(D)] [SUM(D.V)] [MAX(D.V)] [MIN(D.V)]</text></band>
      </page></report>)";
    SimpleEvaluator evaluator;
    Engine engine(Template::parse(xml), evaluator);
    QList<QVariant> boundK;
    MemorySource source([&boundK](const QString &dataset, const DataSource::ParamResolver &param) {
        Table t;
        if (dataset == QLatin1String("M")) {
            t.fields = QStringList{"K"};
            t.rows = {{1}, {2}, {3}};
        } else {
            // Asked for as "k" here and as "K" below: the master's field is found whatever the
            // case of the name.
            boundK << param(QStringLiteral("k"));
            t.fields = QStringList{"V"};
            // Master row K gets K detail rows counting up from 10 * K: 10, then 20 and 21, then
            // 30, 31 and 32.
            for (int i = 0; i < param(QStringLiteral("K")).toInt(); ++i)
                t.rows << QVariantList{10 * param(QStringLiteral("K")).toInt() + i};
        }
        return t;
    });
    const PreparedReport r = engine.prepare(source, Variables());
    EXPECT_EQ(boundK, (QList<QVariant>{1, 2, 3}));
    // One read of the master and one of the detail for each of its 3 rows. More would mean that a
    // dataset is read again for the summary.
    EXPECT_EQ(source.calls, 4);
    ASSERT_EQ(r.pages.size(), 3); // a page per master row
    EXPECT_EQ(describe(r.pages[1]).toStdString(), "masterData detailData*2");
    EXPECT_EQ(texts(r.pages[1].bands[2]).first().toStdString(), "2/21");
    // The detail aggregates run over the rows of all masters, not just the last: 6 rows, 10 + 41 +
    // 93 = 144, the largest 32 and the smallest 10.
    EXPECT_EQ(texts(r.pages[2].bands.last()).first().toStdString(), "3 6 144 32 10");
}

TEST(ReportEngine, EmptyDatasetsGiveTheFixedBandsOnly)
{
    report::Template t = Template::parse(fixtureTemplate());
    SimpleEvaluator evaluator;
    Engine engine(t, evaluator);
    MemorySource source(orderRows);
    Variables v = orderVariables();
    v.setValueHandler({});
    v.add(QStringLiteral("Код_Счета"), 999); // an order that does not exist
    const PreparedReport r = engine.prepare(source, v);
    ASSERT_EQ(r.pages.size(), 2);
    // Without rows the master, detail and group bands are gone, group footers included, while the
    // summary is still printed.
    EXPECT_EQ(describe(r.pages[0]).toStdString(), "title pageHeader summary pageFooter");
    // A field of a dataset without rows prints as nothing and is no error, but a sum over no rows
    // is 0.00 and not blank.
    EXPECT_EQ(texts(r.pages[0].bands[0]).first().toStdString(), "Счет № ");
    EXPECT_EQ(texts(*r.pages[0].band(Band::Summary)).at(0).toStdString(), "Итого: 0.00");
}

TEST(ReportEngine, ErrorsWhilePreparingNameTheirCause)
{
    // Puts the text into a band over a single row, A = 4 and T = "x", and returns the message of
    // the error. The text goes into the XML as it is, so it may not contain "<" or "&".
    const auto prepare = [](const char *text, const Variables &vars) {
        const QByteArray xml = QByteArray(R"(<report><dataset name="M" sql="m"/><page name="P">
            <band type="masterData" dataset="M" height="10"><text x="0" y="0" w="9" h="9">)") +
                               text + "</text></band></page></report>";
        SimpleEvaluator evaluator;
        // This stands outside the try: an error thrown while parsing or building the engine would
        // leave the lambda and fail the test. The faults tried here must come up only in prepare,
        // when values are known.
        Engine engine(Template::parse(xml), evaluator);
        MemorySource source([](const QString &, const DataSource::ParamResolver &) {
            return Table{{"A", "T"}, {{4, QStringLiteral("x")}}};
        });
        try {
            engine.prepare(source, vars);
        } catch (const Error &e) {
            return e.message().toStdString();
        }
        // Spelled as std::string because all returns of the lambda must have the same type.
        return std::string("no error");
    };
    Variables vars;
    // Zero serves two cases: as the divisor in M.A / Known it must be refused, and in m.a + Known
    // it adds nothing and is accepted.
    vars.add(QStringLiteral("Known"), 0);
    EXPECT_EQ(prepare("[Unknown]", vars), "There is no report variable Unknown");
    EXPECT_EQ(prepare("[M.NOPE]", vars), "Dataset M has no field NOPE");
    EXPECT_EQ(prepare("[M.A / Known]", vars), "[M.A / Known]: division by zero");
    EXPECT_EQ(prepare("[M.A * M.T]", vars), "[M.A * M.T]: \"x\" is not a number");
    // Fields and variables are found in any case, so lower-case names for M.A and Known work.
    EXPECT_EQ(prepare("[m.a + Known] [known]", vars), "no error");
}

// Rows that would make more pages than a report may have stop the report.
TEST(ReportEngine, AReportStopsAtItsPageLimit)
{
    const QByteArray xml = R"(<report><dataset name="M" sql="m"/><page name="P">
        <band type="masterData" dataset="M" height="10" startNewPage="true"/></page></report>)";
    SimpleEvaluator evaluator;
    Engine engine(Template::parse(xml), evaluator);
    MemorySource source([](const QString &, const DataSource::ParamResolver &) {
        Table t;
        t.fields << QStringLiteral("N");
        // The "<=" gives one row more than the allowed number of pages, and startNewPage turns
        // each row into a page, so the limit is passed by exactly one.
        for (int i = 0; i <= kMaxReportPages; ++i)
            t.rows << QVariantList{i};
        return t;
    });
    try {
        engine.prepare(source, Variables());
        ADD_FAILURE() << "the report was made whole";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("runs past 5000 pages"))) << e.message().toStdString();
    }
}

// Parameters read other datasets, which are read for them first; a loop of
// such reads, or a chain past the bound, is refused instead of recursing
// without end.
TEST(ReportEngine, ParametersThatReadDatasetsInALoopAreRefused)
{
    // Dataset i reads its parameter ID from the dataset chain[i] names.
    const auto prepare = [](const QStringList &chain) {
        QByteArray xml = "<report>";
        for (qsizetype i = 0; i < chain.size(); ++i) {
            xml += QStringLiteral("<dataset name=\"D%1\" sql=\"s\">").arg(i).toUtf8();
            // An empty name ends the chain: that dataset declares no parameter of its own and so
            // waits for no other dataset.
            if (!chain.at(i).isEmpty())
                xml += QStringLiteral("<param name=\"ID\" value=\"%1.ID\"/>").arg(chain.at(i)).toUtf8();
            xml += "</dataset>";
        }
        xml += R"(<page name="P"><band type="title" height="10"><text x="0" y="0" w="9" h="9">[D0.ID]</text></band></page></report>)";
        SimpleEvaluator evaluator;
        Engine engine(Template::parse(xml), evaluator);
        MemorySource source([](const QString &, const DataSource::ParamResolver &param) {
            // Each dataset returns one more than the one it reads, and the last returns 1. The
            // printed number is therefore the length of the chain: for three datasets D2 gives 1,
            // D1 gives 2 and D0 gives 3.
            const QVariant id = param(QStringLiteral("ID"));
            return Table{{"ID"}, {{id.isNull() ? 1 : id.toInt() + 1}}};
        });
        Variables vars;
        vars.add(QStringLiteral("ID"), 0);
        try {
            return texts(engine.prepare(source, vars).pages.at(0).bands.at(0)).join(QLatin1Char('|')).toStdString();
        } catch (const Error &e) {
            return e.message().toStdString();
        }
    };
    // Names for a chain of n datasets, each reading the next: chain(3) is "D1", "D2" and an empty
    // name, so D0 reads D1, D1 reads D2, and D2 reads none.
    const auto chain = [](int n) {
        QStringList names;
        for (int i = 1; i < n; ++i)
            names << QStringLiteral("D%1").arg(i);
        return names << QString();
    };
    EXPECT_EQ(prepare({"D0"}), "Dataset D0: the parameter ID reads the dataset D0, which is still waiting for its own parameters");
    // The loop is found although "d0" is written in lower case, and the message names the dataset
    // as it was declared. It blames D2, where the loop closes, and not D0, where the reading
    // began.
    EXPECT_EQ(prepare({"D1", "D2", "d0"}),
              "Dataset D2: the parameter ID reads the dataset D0, which is still waiting for its own parameters");
    // D0 is not part of this loop; it only leads to D1, which reads itself.
    EXPECT_EQ(prepare({"D1", "D1"}),
              "Dataset D1: the parameter ID reads the dataset D1, which is still waiting for its own parameters");
    EXPECT_EQ(prepare(chain(3)), "3");
    // The longest chain allowed still gives its value, and one dataset more is refused. The chain
    // of 5000 must end at the same bound instead of using up the stack.
    EXPECT_EQ(prepare(chain(kMaxParameterDepth)), std::to_string(kMaxParameterDepth));
    EXPECT_EQ(prepare(chain(kMaxParameterDepth + 1)), "Dataset D0: its parameters read other datasets more than 100 deep");
    EXPECT_EQ(prepare(chain(5000)), "Dataset D0: its parameters read other datasets more than 100 deep");
}

TEST(ReportEngine, BrokenTemplatesAreRefusedWithTheirCause)
{
    // Declares M and its detail D around the given bands, so each case has one fault of its own
    // and the datasets it names are there unless the case is about a missing one.
    const auto page = [](const char *bands) {
        return QByteArray(R"(<report><dataset name="M" sql="m"/><dataset name="D" master="M" sql="d"/><page name="P">)") +
               bands + "</page></report>";
    };
    // Each message is a part of the full text. The two cases at the end must meet their own limit:
    // the spaces are one byte too many, and the lines, at 35 bytes each, come to about 1.75 MB,
    // far below the byte limit, while the elements around them push the count past 50000.
    const struct
    {
        QByteArray xml;
        const char *message;
    } cases[] = {
        {"not xml at all", "Report template, line 1: "},
        {"<report><page name='P'>", "Report template, line 1: Premature end of document."},
        {"<reprt/>", "the root element is <reprt>, not <report>"},
        {"<report name='x'/>", "the report has no page"},
        {page("<band type='body' height='1'/>"), "there is no band type \"body\""},
        {page("<band type='masterData' height='1'/>"), "the masterData band masterData needs a dataset"},
        {page("<band type='masterData' dataset='X' height='1'/>"), "reads the dataset X, which the report does not have"},
        {page("<band type='title' height='-4'/>"), "height=\"-4\" of <band> is not a usable number"},
        {page("<band type='title' height='10'><text x='0' y='0' w='0' h='5'>x</text></band>"),
         "w=\"0\" of <text> is not a positive number"},
        {page("<band type='title' height='10'><circle/></band>"), "there is no object <circle>"},
        {page("<band type='title' height='10'><text x='0' y='0' w='5' h='5' colour='red'>x</text></band>"),
         "<text> has no attribute colour"},
        {page("<band type='title' height='10'><text x='0' y='0' w='5' h='5'>[M.A</text></band>"),
         "band title: \"[M.A\": a \"[\" is not closed"},
        {page("<band type='title' height='10'><text x='0' y='0' w='5' h='5'>[Shell('rm')]</text></band>"),
         "[Shell('rm')]: there is no function Shell"},
        {page("<band type='title' height='10'><text x='0' y='0' w='5' h='5'>[X.A]</text></band>"),
         "[X.A] reads the dataset X, which the report does not have"},
        {page("<band type='masterData' dataset='M' height='10'><text x='0' y='0' w='5' h='5'>[SUM(M.A)]</text></band>"),
         "sums and counts belong in group footers, page footers and the summary"},
        {page("<band type='summary' height='10'><text x='0' y='0' w='5' h='5'>[SUM(M.A + D.B)]</text></band>"),
         "a sum runs over the fields of one dataset"},
        {page("<band type='masterData' dataset='M' height='1'/><band type='groupFooter' height='1'/>"),
         "a group footer needs a group header and a data band before it"},
        {page("<band type='groupHeader' condition='M.A' height='1'/>"), "a group header needs a data band after it"},
        {page("<band type='groupHeader' height='1'/>"), "the group header groupHeader needs a condition"},
        {page("<band type='detailData' dataset='D' height='1'/>"), "a detail band needs a master band before it"},
        {page("<band type='masterData' dataset='D' height='1'/>"), "it belongs in a detail band"},
        {page("<band type='title' height='1100'/>"), "the band is higher than the page"},
        {page("<band type='title' height='1'/><band type='title' height='1'/>"), "page P has a second title band"},
        {"<report><page name='P' left='150' right='70'/></report>", "the margins of page P leave no room"},
        {"<report><page name='P' width='5000'/></report>", "page P is larger than 2000 mm"},
        {"<report><dataset name='D' master='M' sql='d'/><page name='P'/></report>",
         "dataset D names the master M, which no dataset before it has"},
        {page("<band type='title' height='10'><text x='0' y='0' w='5' h='5'>a<b/>c</text></band>"),
         "<text> holds no elements"},
        {page("<band type='title' height='10'>loose</band>"), "text \"loose\" outside an object"},
        {"<?xml version='1.0'?><!DOCTYPE report><report name='x'/>",
         "line 1: a template may not hold a document type declaration (<!DOCTYPE>) or entity references"},
        {QByteArray(kMaxTemplateBytes + 1, ' '), "more than the 8388608 a template may have"},
        {page(QByteArray("<band type='title' height='10'>") +
              QByteArray("<line x1='0' y1='0' x2='1' y2='1'/>").repeated(kMaxTemplateElements) + "</band>"),
         "the template holds more than 50000 elements"},
    };
    for (const auto &c : cases) {
        std::string message = "no error";
        try {
            SimpleEvaluator evaluator;
            // Parsing and building the engine are both inside the try, because a fault in the
            // structure and one in a formula or a dataset name need not be found by the same step.
            // Nothing is prepared, so each fault has to show before data is read.
            Engine engine(Template::parse(c.xml), evaluator);
        } catch (const Error &e) {
            message = e.message().toStdString();
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << c.xml.constData() << "\n  gave: " << message;
    }
}

// A DTD whose entity multiplies a small template into gigabytes is refused
// before a single reference is expanded, in attributes and in text alike.
TEST(ReportEngine, EntityBombTemplatesAreRefusedBeforeTheyGrow)
{
    const qint64 before = PeakMemory();
    // Two sizes, one with the references in text and one in an attribute, since a parser may
    // expand the two at different points.
    for (const auto &[bytes, inAttribute] : {std::pair{304 * 1024, false}, std::pair{2100 * 1024, true}}) {
        const QByteArray bomb = TemplateEntityBomb(bytes, inAttribute);
        // The bomb has to be under the size limit, or it would be refused for its length and the
        // check of the declaration would not be reached.
        ASSERT_LT(bomb.size(), kMaxTemplateBytes);
        try {
            Template::parse(bomb);
            ADD_FAILURE() << "accepted " << bytes;
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("document type declaration"))) << e.message().toStdString();
        }
    }
    // Measured over both bombs together, so the bound has to cover building the templates
    // themselves as well as refusing them.
    EXPECT_LT(PeakMemory() - before, RefusalMemoryBound);
}

} // namespace
