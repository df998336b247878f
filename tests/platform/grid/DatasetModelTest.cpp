#include "platform/grid/DatasetModel.h"

#include "platform/dataset/Dataset.h"
#include "platform/fb/Transaction.h"
#include "platform/grid/GridView.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include "platform/fb/Query.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QKeyEvent>
#include <QScrollBar>

namespace {

class DatasetModelTest : public ::testing::Test
{
protected:
    DatasetModelTest() : m_db(QStringLiteral("tests/platform/dataset/dataset.sql")), m_tr(m_db.connection()), m_dataset(m_tr)
    {
        m_dataset.setSelectSql(QStringLiteral("select id, name from master order by id"));
        m_dataset.setFetchBlock(50);
        m_grid.setColumns({{QStringLiteral("ColName"), QStringLiteral("Имя"), 1, {}},
                           {QStringLiteral("ColId"), QStringLiteral("Код"), 0, {}}});
        m_grid.setKeyField(0);
        m_grid.setSourceModel(&m_model);
        m_grid.resize(400, 300);
        BindGridToDataset(&m_grid, &m_dataset);
    }

    // Types into the grid and waits until what it looks for among the rows
    // not read yet is found or refused.
    void search(const QString &typed)
    {
        m_grid.keyboardSearch(typed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_grid.searching(); }, 20000));
    }

    TempDatabase m_db;
    fb::Transaction m_tr;
    Dataset m_dataset;
    DatasetModel m_model{&m_dataset};
    GridView m_grid;
};

TEST_F(DatasetModelTest, TheGridReadsRowsAsItScrollsAndKeepsItsPlace)
{
    m_dataset.open();
    const int first = m_grid.gridModel()->rowCount();
    EXPECT_GE(first, 50);
    EXPECT_LT(first, 250);
    EXPECT_EQ(m_grid.gridModel()->data(m_grid.gridModel()->index(0, 0)).toString(), QStringLiteral("m1"));

    m_grid.setCurrentIndex(m_grid.gridModel()->index(10, 0));
    EXPECT_EQ(m_dataset.currentRow(), 10);
    ASSERT_TRUE(m_grid.gridModel()->canFetchMore(QModelIndex()));
    m_grid.gridModel()->fetchMore(QModelIndex());
    EXPECT_EQ(m_grid.gridModel()->rowCount(), first + 50);
    EXPECT_EQ(m_grid.currentRecord(), 10) << "appended rows do not reset the view";

    // Sorting needs every row.
    m_grid.setSorting({{1, Qt::DescendingOrder}});
    EXPECT_EQ(m_grid.gridModel()->rowCount(), 250);
    EXPECT_FALSE(m_grid.gridModel()->canFetchMore(QModelIndex()));
    EXPECT_EQ(m_grid.gridModel()->data(m_grid.gridModel()->index(0, 1)).toInt(), 250);
}

TEST_F(DatasetModelTest, ALayoutReadsNoRowsTheViewDoesNotNeedAndTheEndOfTheViewReadsMore)
{
    m_grid.show();
    m_dataset.open();
    for (int i = 0; i < 3; ++i) {
        m_grid.resize(400, 300 + i);
        m_grid.doItemsLayout();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(m_grid.gridModel()->rowCount(), 50) << "one block fills a view of about 15 rows";

    // The last row in sight: the view reads the next block.
    m_grid.scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_grid.gridModel()->rowCount(), 100);

    // A view taller than its rows reads until they fill it.
    m_dataset.setFetchBlock(5);
    m_dataset.open();
    QCoreApplication::processEvents();
    EXPECT_GE(m_grid.gridModel()->rowCount(), 10);
    EXPECT_LT(m_grid.gridModel()->rowCount(), 50);
}

TEST_F(DatasetModelTest, AFilterReadsTheRestInSlicesAndItsValueKeepsTheSameRowsElsewhere)
{
    m_dataset.setFetchBlock(5);
    m_dataset.open();
    QSignalSpy changed(m_grid.gridModel(), &GroupingProxyModel::filterChanged);
    QSignalSpy beside(&m_dataset, &Dataset::readBesideEnded);
    const int name = m_grid.columnByName(QStringLiteral("ColName"));
    m_grid.gridModel()->setColumnFilter(name, QStringLiteral("M2"));
    EXPECT_EQ(changed.size(), 1);
    // The call returns before the rows not read yet are: the window answers
    // while they come, the filter's blocks read beside it (the view reads
    // those it shows itself).
    EXPECT_LT(m_dataset.rowCount(), 250);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dataset.canFetchMore(); }, 20000));
    EXPECT_GT(beside.size(), 0);
    QStringList shown;
    for (int record : m_grid.gridModel()->displayRecords())
        shown << m_dataset.value(record, 1).toString();
    // m2, m20..m29, m200..m250
    EXPECT_EQ(shown.size(), 1 + 10 + 51);
    EXPECT_EQ(shown.value(0), QStringLiteral("m2"));
    EXPECT_EQ(shown.value(11), QStringLiteral("m200")) << "in the order read";

    // The same rows, read by a query of its own through the filter's value.
    const GridRowFilter filter = m_grid.gridModel()->rowFilter();
    ASSERT_EQ(filter.terms().size(), 1u);
    EXPECT_EQ(filter.terms().front().fieldName, QStringLiteral("NAME"));
    fb::Query all(m_tr, QStringLiteral("select id, name from master order by id"));
    all.execute();
    QStringList kept;
    while (all.next())
        if (filter.accepts([&](const GridRowFilter::Term &t) { return all.value(t.fieldName); }))
            kept << all.value(1).toString();
    EXPECT_EQ(kept, shown);

    m_grid.gridModel()->setColumnFilter(name, QString());
    EXPECT_EQ(changed.size(), 2);
    EXPECT_TRUE(m_grid.gridModel()->rowFilter().isEmpty());
    EXPECT_EQ(m_grid.gridModel()->rowCount(), 250);
}

TEST_F(DatasetModelTest, TheSearchReadsRowsNotReadYetInSlicesAndKeysTypedMeanwhileLengthenIt)
{
    m_dataset.setFetchBlock(5);
    m_dataset.open();
    const int first = m_dataset.rowCount();
    ASSERT_LT(first, 20);
    m_grid.setCurrentIndex(m_grid.gridModel()->index(0, 0));
    // m24 is not read yet: the call returns at once and the rows come from
    // the event loop; the next key joins what is looked for.
    m_grid.keyboardSearch(QStringLiteral("m24"));
    EXPECT_TRUE(m_grid.searching());
    EXPECT_EQ(m_dataset.rowCount(), first);
    EXPECT_TRUE(m_grid.incrementalSearchText().isEmpty()) << "nothing found yet";
    m_grid.keyboardSearch(QStringLiteral("9"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_grid.searching(); }, 20000));
    EXPECT_EQ(m_grid.incrementalSearchText(), QStringLiteral("m249"));
    EXPECT_EQ(m_dataset.field(QStringLiteral("NAME")).toString(), QStringLiteral("m249"));

    // Escape while it looks takes back what is looked for; the rows it read
    // stay and what was found before stays current.
    m_dataset.open();
    m_grid.setCurrentIndex(m_grid.gridModel()->index(0, 0));
    m_grid.keyboardSearch(QStringLiteral("m1"));
    EXPECT_EQ(m_grid.incrementalSearchText(), QStringLiteral("m1"));
    m_grid.keyboardSearch(QStringLiteral("99"));
    ASSERT_TRUE(m_grid.searching());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&m_grid, &escape);
    EXPECT_FALSE(m_grid.searching());
    EXPECT_EQ(m_grid.incrementalSearchText(), QStringLiteral("m1"));
    EXPECT_EQ(m_dataset.field(QStringLiteral("NAME")).toString(), QStringLiteral("m1"));
}

TEST_F(DatasetModelTest, TheSearchFindsRowsNotReadYet)
{
    m_dataset.open();
    ASSERT_LT(m_dataset.rowCount(), 250);
    m_grid.setCurrentIndex(m_grid.gridModel()->index(0, 0));
    search(QStringLiteral("m24"));
    EXPECT_EQ(m_grid.incrementalSearchText(), QStringLiteral("m24"));
    EXPECT_EQ(m_grid.currentRecord(), 23) << "m24 was read already";
    search(QStringLiteral("9"));
    EXPECT_EQ(m_dataset.field(QStringLiteral("NAME")).toString(), QStringLiteral("m249"));
    search(QStringLiteral("x"));
    EXPECT_EQ(m_grid.incrementalSearchText(), QStringLiteral("m249")) << "nothing continues with x";
}

TEST_F(DatasetModelTest, TheSearchReadsRowsOnlyAsFarAsItMustAndNoneWhenTheColumnAloneSaysNoRowMatches)
{
    // The dataset reads the names alone, not the ids.
    QStringList asked;
    QString namesSql = QStringLiteral("select name from master");
    m_dataset.setFieldValuesSql([&](const QString &field) {
        asked << field;
        return field == QStringLiteral("NAME") ? namesSql : QString();
    });
    m_dataset.open();
    const int first = m_dataset.rowCount();
    // Blocks of 50; the view may have asked for one more to fill itself.
    ASSERT_LE(first, 100);
    const int name = m_grid.columnByName(QStringLiteral("ColName"));
    const int id = m_grid.columnByName(QStringLiteral("ColId"));

    struct Case
    {
        int column;
        QString typed;
        int mostRead;       // rows read after the search, at most
        QString found;      // the current row's name; empty: the search refused the text
    };
    const Case cases[] = {
        {name, QStringLiteral("x"), first, {}},             // the names alone say none: nothing read
        {name, QStringLiteral("m12"), first, QStringLiteral("m12")},  // among the rows read
        // Read up to its block, and the view's next one to fill itself below it.
        {name, QStringLiteral("m120"), 200, QStringLiteral("m120")},
        {name, QStringLiteral("M25"), 200, QStringLiteral("m25")},
        {id, QStringLiteral("7"), 200, QStringLiteral("m7")},
        {id, QStringLiteral("249"), 250, QStringLiteral("m249")}, // no values for the id: rows read up to it
        {id, QStringLiteral("999"), 250, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        m_grid.setCurrentIndex(m_grid.gridModel()->index(0, c.column));
        search(c.typed);
        EXPECT_LE(m_dataset.rowCount(), c.mostRead);
        if (c.found.isEmpty()) {
            EXPECT_TRUE(m_grid.incrementalSearchText().isEmpty());
        } else {
            EXPECT_EQ(m_grid.incrementalSearchText(), c.typed);
            EXPECT_EQ(m_dataset.field(QStringLiteral("NAME")).toString(), c.found);
        }
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_grid, &escape);
    }
    EXPECT_EQ(asked.count(QStringLiteral("NAME")), 1) << "the names are read once while the dataset stays open";

    // The values only spare a reading: the rows read decide what is found.
    namesSql = QStringLiteral("select name || 'z' from master");
    m_dataset.open();
    m_grid.setCurrentIndex(m_grid.gridModel()->index(0, name));
    search(QStringLiteral("m5z"));
    EXPECT_TRUE(m_grid.incrementalSearchText().isEmpty());
    EXPECT_EQ(m_dataset.rowCount(), 250);
}

// A seeker that answers when the test says.
struct ScriptedSeeker : GridSeeker
{
    bool canSeek(const QString &fieldName) const override { return fieldName == QStringLiteral("NAME"); }
    void seek(const Request &request, std::function<void(int)> found) override
    {
        requests.push_back(request);
        answer = std::move(found);
    }
    void cancel() override
    {
        ++cancels;
        answer = nullptr;
    }
    std::optional<std::vector<int>> keptBefore() const override { return kept; }
    std::vector<Request> requests;
    std::function<void(int)> answer;
    int cancels = 0;
    std::optional<std::vector<int>> kept;
};

// The names a grid shows, row by row, in its first column.
QStringList shownNames(const GridView &grid)
{
    QStringList names;
    for (int row = 0; row < grid.gridModel()->rowCount(); ++row)
        names << grid.gridModel()->index(row, 0).data().toString();
    return names;
}

// With or without a filter, and with or without rows the seeker read
// beside for the jump (the cursor after them then runs beside the window
// too), the grid shows the rows its own full read shows.
TEST_F(DatasetModelTest, TheGridJumpsToTheRowFoundAndShowsTheRowsAroundAndBeforeItAsAFullReadDoes)
{
    ScriptedSeeker seeker;
    m_grid.setSeeker(&seeker);
    m_dataset.setFetchBlock(20);
    // The grid's own read of every row: what must show.
    Dataset whole(m_tr);
    whole.setSelectSql(QStringLiteral("select id, name from master order by id"));
    DatasetModel wholeModel(&whole);
    GridView reference;
    reference.setColumns({{QStringLiteral("ColName"), QStringLiteral("Имя"), 1, {}}});
    reference.setSourceModel(&wholeModel);
    whole.open();
    whole.fetchAll();
    struct Case
    {
        const char *filter, *typed; // an empty filter: none
        int found; // the record the seeker answers, or kNoRow
    };
    const Case cases[] = {
        {"2", "m22", 21},    // the first kept row past those read
        {"4", "m44", 43},    // the first row skipped to
        {"1", "m191", 190}, // far down
        {"5", "m250", 249},  // the last row
        {"3", "m23", 229},   // past rows kept and not
        {"4", "m4z", GridSeeker::kNoRow},
        {"", "m44", 43},
        {"", "m191", 190},
        {"", "m250", 249},
    };
    for (const bool offer : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.filter) + " " + c.typed + (offer ? " offered" : ""));
            const QString filter = QString::fromLatin1(c.filter);
            reference.gridModel()->setColumnFilter(0, filter);
            const QStringList expected = shownNames(reference);
            m_dataset.open();
            m_grid.gridModel()->setColumnFilter(0, QString());
            m_grid.gridModel()->setColumnFilter(0, filter);
            const int from = m_dataset.rowCount();
            ASSERT_LT(from, 21);
            m_grid.setCurrentIndex(m_grid.gridModel()->index(0, 0));
            seeker.requests.clear();
            m_grid.keyboardSearch(QString::fromLatin1(c.typed));
            ASSERT_EQ(seeker.requests.size(), 1u);
            ASSERT_EQ(seeker.requests.back().from, from);
            // The seeker knows which rows on the way the filter keeps.
            std::vector<int> kept;
            for (int r = from; r < (c.found >= 0 ? c.found : 250); ++r)
                if (QStringLiteral("m%1").arg(r + 1).contains(filter))
                    kept.push_back(r);
            seeker.kept = filter.isEmpty() ? std::nullopt : std::optional(std::move(kept));
            // As the journal's seeker does: the rows from a block before the
            // one found to a block after it.
            if (offer && c.found >= 0) {
                const int first = std::max(from, c.found - 20);
                std::vector<QVariantList> rows;
                for (int r = first; r < std::min(250, c.found + 20); ++r)
                    rows.push_back({r + 1, QStringLiteral("m%1").arg(r + 1)});
                m_dataset.offerRows(first, std::move(rows));
            }
            QSignalSpy resets(m_grid.gridModel(), &QAbstractItemModel::modelReset);
            QSignalSpy beside(&m_dataset, &Dataset::readBesideEnded);
            seeker.answer(c.found);
            // The view's reading after the jump does not hold the window: it
            // runs beside it, or one the grid started beside it meanwhile
            // has ended and is taken (then its rows come now).
            const int held = m_dataset.rowCount();
            const qsizetype ended = beside.count();
            if (offer && m_dataset.firstSkipped() >= 0) {
                m_grid.gridModel()->fetchMore(QModelIndex());
                EXPECT_TRUE(m_grid.gridModel()->isReadingBeside() || beside.count() > ended);
                if (beside.count() == ended) {
                    EXPECT_EQ(m_dataset.rowCount(), held) << "read on the window's thread";
                }
            }
            // A row within a block of those read is read up to.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !m_grid.searching(); }, 20000));
            if (c.found < 0) {
                EXPECT_EQ(m_dataset.rowCount(), from) << "no row read for a key none continues";
                continue;
            }
            EXPECT_EQ(m_grid.currentRecord(), c.found);
            EXPECT_EQ(m_grid.incrementalSearchText(), QString::fromLatin1(c.typed));
            if (c.found - from > 2 * m_dataset.fetchBlock()) {
                EXPECT_FALSE(m_dataset.isRowRead(from + 1)) << "the rows on the way stay unread";
            }
            // The rows around the one found are those of the full read, at
            // the same rows.
            const int at = m_grid.currentIndex().row();
            const int row = int(expected.indexOf(QStringLiteral("m%1").arg(c.found + 1)));
            EXPECT_EQ(at, row);
            const QStringList shown = shownNames(m_grid);
            for (int r = std::max(0, row - 5); r <= row + 5 && r < expected.size(); ++r)
                EXPECT_EQ(shown.value(r), expected.at(r)) << r;
            // Scrolled to the end (the filter's own reading goes there), then
            // back to the top, the rows are the full read's; the rows read
            // late agreed with what was said of them.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                m_grid.scrollToBottom();
                return !m_grid.gridModel()->canFetchMore(QModelIndex());
            }, 20000));
            m_grid.scrollToTop();
            QCoreApplication::processEvents();
            EXPECT_EQ(shownNames(m_grid), expected);
            QCoreApplication::processEvents();
            EXPECT_EQ(resets.count(), 0);
            EXPECT_EQ(shownNames(m_grid), expected);
            EXPECT_EQ(m_dataset.rowCount(), 250) << "no row read twice";
        }
}

// Rows a jump skipped over that come into sight show empty while they are
// read beside the window, then as the select gives them.
TEST_F(DatasetModelTest, RowsSkippedOverComingIntoSightAreReadBesideTheWindow)
{
    m_dataset.setFetchBlock(10);
    m_grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_grid));
    for (const char *filter : {"", "1"}) {
        SCOPED_TRACE(filter);
        m_dataset.open();
        m_grid.gridModel()->setColumnFilter(0, QString::fromLatin1(filter));
        std::vector<int> kept;
        for (int r = m_dataset.rowCount(); r < 200; ++r)
            if (QStringLiteral("m%1").arg(r + 1).contains(QString::fromLatin1(filter)))
                kept.push_back(r);
        ASSERT_TRUE(m_grid.gridModel()->skipTo(200, *filter ? std::optional(kept) : std::nullopt));
        // The view at a row well before the rows read.
        const QModelIndex row = m_grid.indexOfRecord(100);
        ASSERT_TRUE(row.isValid());
        m_grid.scrollTo(row, QAbstractItemView::PositionAtCenter);
        QSignalSpy beside(&m_dataset, &Dataset::readBesideEnded);
        m_grid.viewport()->repaint();
        // Read beside the window: the reading runs, or it ended while the
        // rows further down were painted and was taken then.
        if (beside.isEmpty()) {
            EXPECT_FALSE(m_dataset.isRowRead(100)) << "read on the window's thread";
            EXPECT_TRUE(m_dataset.isReadingBeside());
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_dataset.isRowRead(100); }, 20000));
        EXPECT_EQ(m_dataset.value(100, 1).toString(), QStringLiteral("m101"));
        EXPECT_EQ(m_grid.indexOfRecord(100).data().toString(), QStringLiteral("m101"));
        if (!*filter) {
            EXPECT_FALSE(m_dataset.isRowRead(20)) << "only the rows around those in sight";
        }
    }
}

TEST_F(DatasetModelTest, WhileTheSeekerLooksTheFiltersReadingWaitsAndGoesOnOnceItAnswers)
{
    ScriptedSeeker seeker;
    m_grid.setSeeker(&seeker);
    m_dataset.setFetchBlock(20);
    m_dataset.open();
    m_grid.gridModel()->setColumnFilter(0, QStringLiteral("7"));
    m_grid.setCurrentIndex(m_grid.gridModel()->index(0, 0));
    m_grid.keyboardSearch(QStringLiteral("m170"));
    ASSERT_EQ(seeker.requests.size(), 1u);
    // The rows the seeker passes over are not read on the window's thread
    // (the view reads what it shows).
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const int read = m_dataset.rowCount();
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(m_dataset.rowCount(), read);
    EXPECT_LT(read, 200);
    seeker.answer(GridSeeker::kNoRow);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_grid.gridModel()->canFetchMore(QModelIndex()); }, 20000));
    EXPECT_EQ(m_grid.gridModel()->rowCount(), 43);
}

TEST_F(DatasetModelTest, RowsSaidKeptWronglyAreShownAsTheFilterKeepsThemOnceRead)
{
    ScriptedSeeker seeker;
    m_grid.setSeeker(&seeker);
    m_dataset.setFetchBlock(20);
    m_dataset.open();
    m_grid.gridModel()->setColumnFilter(0, QStringLiteral("7"));
    m_grid.setCurrentIndex(m_grid.gridModel()->index(0, 0));
    m_grid.keyboardSearch(QStringLiteral("m170"));
    ASSERT_EQ(seeker.requests.size(), 1u);
    // m71 is said to be left out, m80 to be kept.
    seeker.kept = std::vector<int>{26, 36, 46, 56, 66, 69, 71, 72, 73, 74, 75, 76, 77, 78, 79, 86, 96, 106, 116, 126, 136, 146, 156, 166};
    seeker.answer(169);
    EXPECT_EQ(m_grid.currentRecord(), 169);
    m_grid.scrollToTop();
    for (int row = 0; row < m_grid.gridModel()->rowCount(); ++row)
        m_grid.gridModel()->index(row, 0).data();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::processEvents();
        return !m_grid.gridModel()->canFetchMore(QModelIndex()) && m_dataset.firstSkipped() < 0;
    }, 20000));
    QStringList expected;
    for (int id = 1; id <= 250; ++id)
        if (QString::number(id).contains(QLatin1Char('7')))
            expected << QStringLiteral("m%1").arg(id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownNames(m_grid) == expected; }, 20000)) << shownNames(m_grid).join(' ').toStdString();
}

TEST_F(DatasetModelTest, GivenASeekerTheSearchReadsNoRowBeforeItAnswersAndNoneForAKeyNoRowContinues)
{
    ScriptedSeeker seeker;
    m_grid.setSeeker(&seeker);
    // A block fills the view: it asks for no more itself.
    m_dataset.setFetchBlock(40);
    m_dataset.open();
    QCoreApplication::processEvents();
    const int first = m_dataset.rowCount();
    ASSERT_LT(first, 100);
    m_grid.setCurrentIndex(m_grid.gridModel()->index(0, m_grid.columnByName(QStringLiteral("ColName"))));

    // Nothing is read while the seeker looks.
    m_grid.keyboardSearch(QStringLiteral("m24"));
    EXPECT_FALSE(m_grid.searching()) << "among the rows read: no seeker asked";
    EXPECT_TRUE(seeker.requests.empty());
    m_grid.keyboardSearch(QStringLiteral("9"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_grid.searching());
    EXPECT_EQ(m_dataset.rowCount(), first);
    ASSERT_EQ(seeker.requests.size(), 1u);
    const GridSeeker::Request &asked = seeker.requests.back();
    EXPECT_EQ(asked.fieldName, QStringLiteral("NAME"));
    EXPECT_EQ(asked.typed, QStringLiteral("m249"));
    EXPECT_EQ(asked.from, first);
    EXPECT_EQ(asked.text(QVariant(QStringLiteral("m249"))), QStringLiteral("m249"));
    // Its answer is the row the grid reads up to and shows.
    seeker.answer(248);
    EXPECT_FALSE(m_grid.searching()) << "shown at once";
    EXPECT_EQ(m_grid.incrementalSearchText(), QStringLiteral("m249"));
    EXPECT_EQ(m_grid.currentRecord(), 248);
    EXPECT_EQ(m_dataset.field(QStringLiteral("NAME")).toString(), QStringLiteral("m249"));
    // The rows on its way were skipped over, not read; the next key does not
    // read them either, and the seeker looks from the first of them.
    EXPECT_FALSE(m_dataset.isRowRead(100));
    m_grid.keyboardSearch(QStringLiteral("q"));
    ASSERT_TRUE(m_grid.searching());
    EXPECT_FALSE(m_dataset.isRowRead(100));
    EXPECT_EQ(seeker.requests.back().from, first);
    seeker.answer(GridSeeker::kNoRow);
    EXPECT_EQ(m_grid.incrementalSearchText(), QStringLiteral("m249"));
    // A filter compares every row: those skipped over are read for it.
    m_grid.gridModel()->setColumnFilter(0, QStringLiteral("m15"));
    EXPECT_EQ(m_dataset.firstSkipped(), -1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_grid.gridModel()->rowCount() == 11; }, 20000))
        << m_grid.gridModel()->rowCount();
    m_grid.gridModel()->setColumnFilter(0, QString());
    EXPECT_EQ(m_grid.gridModel()->index(100, 0).data().toString(), QStringLiteral("m101"));

    // A key typed while it looks asks again for the longer text, from the
    // same place; when no row continues, the keys are refused and no row is
    // read for them.
    m_dataset.open();
    QCoreApplication::processEvents();
    const int reopened = m_dataset.rowCount();
    m_grid.setCurrentIndex(m_grid.gridModel()->index(0, m_grid.columnByName(QStringLiteral("ColName"))));
    m_grid.keyboardSearch(QStringLiteral("m1"));
    m_grid.keyboardSearch(QStringLiteral("q"));
    m_grid.keyboardSearch(QStringLiteral("z"));
    ASSERT_EQ(seeker.requests.size(), 4u);
    EXPECT_EQ(seeker.requests.back().typed, QStringLiteral("m1qz"));
    EXPECT_EQ(seeker.requests.back().from, reopened);
    seeker.answer(-1);
    EXPECT_FALSE(m_grid.searching());
    EXPECT_EQ(m_grid.incrementalSearchText(), QStringLiteral("m1"));
    EXPECT_EQ(m_dataset.rowCount(), reopened);

    // Escape while it looks gives the seeker up.
    m_grid.keyboardSearch(QStringLiteral("z"));
    ASSERT_TRUE(m_grid.searching());
    const int cancels = seeker.cancels;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&m_grid, &escape);
    EXPECT_FALSE(m_grid.searching());
    EXPECT_EQ(seeker.cancels, cancels + 1);
    EXPECT_FALSE(seeker.answer);
    EXPECT_EQ(m_grid.incrementalSearchText(), QStringLiteral("m1"));
}

TEST_F(DatasetModelTest, CurrentRowAndSelectionFollowEachOther)
{
    m_dataset.open();
    m_dataset.setCurrentRow(7);
    EXPECT_EQ(m_grid.currentRecord(), 7);
    EXPECT_TRUE(m_dataset.locate(QStringLiteral("ID"), 120));
    EXPECT_EQ(m_grid.currentRecord(), 119);

    m_grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *selection = m_grid.selectionModel();
    selection->select(m_grid.indexOfRecord(2), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->select(m_grid.indexOfRecord(5), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QList<int> rows = m_dataset.selectedRows();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<int>{2, 5}));

    // A row posted into the dataset shows in the grid, which moves to it.
    m_dataset.fetchAll();
    m_dataset.append();
    m_dataset.setField(QStringLiteral("ID"), 999);
    m_dataset.setField(QStringLiteral("NAME"), QStringLiteral("new"));
    m_dataset.post();
    EXPECT_EQ(m_grid.gridModel()->rowCount(), 251);
    EXPECT_EQ(m_grid.currentRecord(), 250);
    m_dataset.cancelUpdates();
    EXPECT_EQ(m_grid.gridModel()->rowCount(), 250);
    EXPECT_EQ(m_grid.currentRecord(), 249);
}

// Hidden, the model shows no row, also of rows read or posted meanwhile;
// shown again, the grid has every row read by then and the dataset's
// current row as its own.
TEST_F(DatasetModelTest, HiddenRowsShowNoneOfWhatTheDatasetReadsUntilShownAgain)
{
    m_dataset.open();
    m_dataset.setCurrentRow(7);
    m_model.setRowsHidden(true);
    EXPECT_EQ(m_grid.gridModel()->rowCount(), 0);
    EXPECT_FALSE(m_grid.gridModel()->canFetchMore(QModelIndex()));
    EXPECT_EQ(m_dataset.currentRow(), 7) << "hiding the rows moves the dataset nowhere";

    m_dataset.fetchAll();
    m_dataset.append();
    m_dataset.setField(QStringLiteral("ID"), 999);
    m_dataset.setField(QStringLiteral("NAME"), QStringLiteral("new"));
    m_dataset.post();
    m_dataset.setCurrentRow(7);
    EXPECT_EQ(m_grid.gridModel()->rowCount(), 0);

    m_model.setRowsHidden(false);
    EXPECT_EQ(m_grid.gridModel()->rowCount(), 251);
    EXPECT_EQ(m_grid.currentRecord(), 7);
    EXPECT_EQ(m_grid.gridModel()->data(m_grid.indexOfRecord(250)).toString(), QStringLiteral("new"));
}

TEST_F(DatasetModelTest, AGridBoundToAnOpenDatasetStartsOnItsCurrentRow)
{
    Dataset open(m_tr);
    open.setSelectSql(QStringLiteral("select id, name from master order by id"));
    open.open();
    ASSERT_TRUE(open.locate(QStringLiteral("ID"), 40));
    DatasetModel model(&open);
    GridView grid;
    grid.setColumns({{QStringLiteral("ColName"), QStringLiteral("Имя"), 1, {}}});
    grid.setKeyField(0);
    grid.setSourceModel(&model);
    BindGridToDataset(&grid, &open);
    EXPECT_EQ(grid.currentRecord(), 39);
    EXPECT_EQ(open.currentRow(), 39) << "binding moves neither to the first row";

    grid.setCurrentIndex(grid.indexOfRecord(3));
    EXPECT_EQ(open.field(QStringLiteral("ID")).toInt(), 4);
}

} // namespace

TEST(DatasetModelFormat, FloatingValuesShowInFixedNotationOrTheirFieldsFormat)
{
    TempDatabase db(QStringLiteral("tests/platform/dataset/dataset.sql"));
    fb::Transaction tr(db.connection());
    Dataset dataset(tr);
    dataset.setSelectSql(QStringLiteral(
        "select cast(1594190.2 as double precision) total, cast(0.000001 as double precision) koeff, "
        "cast(21431.81696 as double precision) price, cast(-0.004 as double precision) tiny, 7 n from rdb$database"));
    dataset.open();
    DatasetModel model(&dataset);
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian));
    const auto shown = [&](int column) { return model.data(model.index(0, column)).toString(); };
    EXPECT_EQ(shown(0), QStringLiteral("1\u00A0594\u00A0190,2")) << "not 1.59419e+06";
    EXPECT_EQ(shown(1), QStringLiteral("0,000001"));
    EXPECT_EQ(shown(2), QStringLiteral("21\u00A0431,81696"));
    model.setDisplayFormat(QStringLiteral("price"), QStringLiteral("###,###,##0.00"));
    model.setDisplayFormat(QStringLiteral("TINY"), QStringLiteral("##0.##"));
    EXPECT_EQ(shown(2), QStringLiteral("21\u00A0431,82"));
    EXPECT_EQ(shown(3), QStringLiteral("0")) << "no minus before a zero";
    EXPECT_EQ(model.data(model.index(0, 4)).toInt(), 7) << "integers as they are";
    EXPECT_DOUBLE_EQ(model.data(model.index(0, 2), Qt::EditRole).toDouble(), 21431.81696) << "edited and sorted as numbers";
    QLocale::setDefault(previous);
}
