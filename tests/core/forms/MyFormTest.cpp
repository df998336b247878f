#include "core/forms/MyForm.h"

#include "core/forms/MTranslate.h"
#include "platform/grid/GridView.h"
#include "platform/registry/Registry.h"
#include "tests/support/FramedDisplay.h"
#include "tests/support/TempRegistry.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// A window with a splitter between a label and a grid, and a splitter with
// one pane (it sizes nothing).
class TFrmLayoutProbe : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmLayoutProbe(bool withSplitter = true)
    {
        auto *layout = new QVBoxLayout(this);
        LTitle = new QLabel(QStringLiteral("Заголовок"), this);
        LTitle->setObjectName(QStringLiteral("LTitle"));
        layout->addWidget(LTitle);
        Grd = new GridView;
        Grd->setObjectName(QStringLiteral("GrdList"));
        Grd->setColumns({{QStringLiteral("ColId"), QStringLiteral("Код"), 0, {}},
                         {QStringLiteral("ColName"), QStringLiteral("Наименование"), 1, {}},
                         {QStringLiteral("ColKind"), QStringLiteral("Вид"), 2, {}}});
        if (withSplitter) {
            SplMain = new QSplitter(Qt::Horizontal, this);
            SplMain->setObjectName(QStringLiteral("SplMain"));
            SplMain->addWidget(new QLabel(QStringLiteral("Слева")));
            SplMain->addWidget(Grd);
            layout->addWidget(SplMain);
        } else {
            layout->addWidget(Grd);
        }
        auto *lonely = new QSplitter(this);
        lonely->setObjectName(QStringLiteral("SplLonely"));
        lonely->addWidget(new QLabel(QStringLiteral("один")));
        layout->addWidget(lonely);
        resize(303, 201);
    }

    QLabel *LTitle;
    QSplitter *SplMain = nullptr;
    GridView *Grd;
    int shows = 0;
    int closes = 0;

protected:
    void FormShow() override
    {
        TMyForm::FormShow();
        ++shows;
    }
    void FormClose() override
    {
        TMyForm::FormClose();
        ++closes;
    }
};

// Every test has a registry of its own.
class MyForm : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override { InitTranslation(m_dir.filePath(QStringLiteral("none.lng"))); }

    static QString key() { return QStringLiteral("Forms/tfrmlayoutprobe"); }
    static QRect screen() { return QGuiApplication::primaryScreen()->geometry(); }

    TempRegistry m_dir{QStringLiteral("MyForm_%1").arg(TempRegistry::testName())};
};

// n / 2 rounded to the nearest integer, halves to the even one.
int halfEven(int n)
{
    const int q = n >= 0 ? n / 2 : (n - 1) / 2;
    return (n % 2 != 0 && q % 2 != 0) ? q + 1 : q;
}

TEST_F(MyForm, FirstOpeningCentresTheDesignedSizeOnTheScreen)
{
    TFrmLayoutProbe form;
    EXPECT_EQ(FormLayoutKey(&form), key());
    form.reject(); // never shown: nothing to remember
    EXPECT_EQ(form.closes, 0);
    form.show();
    EXPECT_EQ(form.shows, 1);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("MyForm"));
    EXPECT_EQ(form.size(), QSize(303, 201));
    // 303 and 201 are odd: the centre falls on a half.
    EXPECT_EQ(form.pos(), QPoint(screen().x() + halfEven(screen().width() - 303), screen().y() + halfEven(screen().height() - 201)));
    EXPECT_FALSE(reg::keyExists(key()));
    form.reject();
    EXPECT_EQ(form.closes, 1);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(reg::keyExists(key()));
}

// The tests' display has no window manager, which leaves a window asked to
// show maximized at the size it has: one without bounds of its own to go
// back to (none stored, or a maximized state stored without them) takes the
// screen's available area, frame included, instead of its designed size.
TEST_F(MyForm, AMaximizedWindowWithoutBoundsTakesTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    for (const bool storedState : {false, true}) {
        reg::deleteKey(key());
        if (storedState)
            reg::Key::create(key()).writeInteger(QStringLiteral("state"), 1);
        TFrmLayoutProbe form;
        form.showMaximized();
        const QRect frame = form.frameGeometry();
        EXPECT_TRUE(available.contains(frame)) << storedState;
        EXPECT_GE(form.width(), available.width() - 40) << storedState;
        EXPECT_GE(form.height(), available.height() - 80) << storedState;
        form.reject();
    }

    // Bounds of its own it keeps.
    reg::deleteKey(key());
    {
        reg::Key window = reg::Key::create(key());
        window.writeInteger(QStringLiteral("state"), 0);
        window.writeInteger(QStringLiteral("left"), 60);
        window.writeInteger(QStringLiteral("top"), 50);
        window.writeInteger(QStringLiteral("width"), 410);
        window.writeInteger(QStringLiteral("height"), 260);
    }
    TFrmLayoutProbe form;
    form.showMaximized();
    EXPECT_EQ(form.size(), QSize(410, 260));
}

TEST_F(MyForm, WindowReopensWithItsGeometrySplitterAndColumns)
{
    QStandardItemModel rows(3, 3);
    QList<GridColumnState> columns;
    int pair = 0;
    {
        TFrmLayoutProbe form;
        form.Grd->setSourceModel(&rows);
        form.show();
        form.move(120, 90);
        form.resize(640, 420);
        const QList<int> sizes = form.SplMain->sizes();
        pair = sizes.at(0) + sizes.at(1);
        form.SplMain->setSizes({150, pair - 150});
        form.Grd->header()->moveSection(2, 0);
        form.Grd->header()->resizeSection(1, 210);
        form.Grd->setColumnHidden(0, true);
        form.Grd->setGrouping({2});
        form.Grd->setSorting({{1, Qt::DescendingOrder}});
        columns = form.Grd->columnStates();
        form.close();
        EXPECT_EQ(form.closes, 1);
    }

    {
        const reg::Key stored = reg::Key::open(key());
        ASSERT_TRUE(stored.isOpen());
        EXPECT_EQ(stored.readInteger(QStringLiteral("state"), -1), 0);
        EXPECT_EQ(stored.readInteger(QStringLiteral("left")), 120);
        EXPECT_EQ(stored.readInteger(QStringLiteral("top")), 90);
        EXPECT_EQ(stored.readInteger(QStringLiteral("width")), 640);
        EXPECT_EQ(stored.readInteger(QStringLiteral("height")), 420);
        // The splitter with a single pane sizes nothing and is not stored.
        EXPECT_EQ(stored.subKeys(), (QStringList{QStringLiteral("Tview1"), QStringLiteral("spl1")}));
        const reg::Key spl = reg::Key::open(key() + QStringLiteral("/spl1"));
        EXPECT_EQ(spl.readString(QStringLiteral("name")), QStringLiteral("SplMain"));
        EXPECT_EQ(spl.readInteger(QStringLiteral("width")), 150);
        // The panes' width beside the first pane's bounds: what a narrower
        // window shares out again.
        EXPECT_EQ(spl.readInteger(QStringLiteral("extent")), pair);
        EXPECT_EQ(spl.valueNames().size(), 6);
        EXPECT_EQ(reg::Key::open(key() + QStringLiteral("/Tview1")).readString(QStringLiteral("name")), QStringLiteral("GrdList"));
        const reg::Key name = reg::Key::open(key() + QStringLiteral("/Tview1/auto/grd/ColName"));
        EXPECT_EQ(name.readInteger(QStringLiteral("width")), 210);
        EXPECT_EQ(name.readInteger(QStringLiteral("sortIndex")), 0);
        EXPECT_EQ(name.readInteger(QStringLiteral("sortOrder")), 1);
    }

    TFrmLayoutProbe again;
    again.Grd->setSourceModel(&rows);
    again.show();
    EXPECT_EQ(again.pos(), QPoint(120, 90));
    EXPECT_EQ(again.size(), QSize(640, 420));
    EXPECT_EQ(again.SplMain->sizes().at(0), 150);
    EXPECT_EQ(again.Grd->columnStates(), columns);
}

// A splitter stored in a wide window (a large screen, the window maximized)
// and restored in a narrower one (the next start on a smaller screen): each
// pane keeps a usable share instead of the first taking the width it had and
// the other being squeezed out. Where the window is as wide or wider, the
// first pane keeps the width it had.
TEST_F(MyForm, ASplitterStoredWiderLeavesEachPaneAShareWhereItIsNarrower)
{
    enum Expect { AsStored, Proportional, SecondKeepsItsSize, SecondKeepsItsMinimum };
    const struct
    {
        const char *name;
        int stretchFirst, stretchSecond; // 0 and 0: none set
        int storedWidth, storedFirst, nowWidth;
        bool earlierVersion; // stored without the splitter's extent
        Expect expect;
    } cases[] = {
        {"no stretch set, narrower", 0, 0, 1200, 900, 600, false, Proportional},
        {"both stretch, narrower", 1, 1, 1200, 300, 700, false, Proportional},
        {"second pane fixed, narrower", 1, 0, 1200, 850, 700, false, SecondKeepsItsSize},
        {"first pane fixed, narrower", 0, 1, 1200, 250, 700, false, AsStored},
        {"wider now", 1, 1, 600, 400, 1000, false, AsStored},
        {"as wide", 1, 1, 900, 700, 900, false, AsStored},
        {"earlier version, narrower", 1, 1, 1200, 1100, 600, true, SecondKeepsItsMinimum},
    };
    for (const auto &c : cases) {
        reg::deleteKey(key());
        const auto stretch = [&c](QSplitter *splitter) {
            if (c.stretchFirst || c.stretchSecond) {
                splitter->setStretchFactor(0, c.stretchFirst);
                splitter->setStretchFactor(1, c.stretchSecond);
            }
        };
        int storedPair = 0;
        int storedSecond = 0;
        {
            TFrmLayoutProbe form;
            stretch(form.SplMain);
            form.show();
            form.resize(c.storedWidth, 400);
            const QList<int> sizes = form.SplMain->sizes();
            storedPair = sizes.at(0) + sizes.at(1);
            form.SplMain->setSizes({c.storedFirst, storedPair - c.storedFirst});
            ASSERT_EQ(form.SplMain->sizes().at(0), c.storedFirst) << c.name;
            storedSecond = form.SplMain->sizes().at(1);
            form.accept();
        }
        {
            // The next start sees a screen of another width: the window's
            // bounds are today's.
            reg::Key window = reg::Key::create(key());
            window.deleteValue(QStringLiteral("geometry"));
            window.writeInteger(QStringLiteral("width"), c.nowWidth);
            if (c.earlierVersion)
                reg::Key::create(key() + QStringLiteral("/spl1")).deleteValue(QStringLiteral("extent"));
        }
        TFrmLayoutProbe again;
        stretch(again.SplMain);
        again.show();
        ASSERT_EQ(again.width(), c.nowWidth) << c.name;
        const QList<int> sizes = again.SplMain->sizes();
        const int pair = sizes.at(0) + sizes.at(1);
        switch (c.expect) {
        case AsStored:
            EXPECT_EQ(sizes.at(0), c.storedFirst) << c.name;
            break;
        case Proportional:
            EXPECT_NEAR(double(sizes.at(0)) / pair, double(c.storedFirst) / storedPair, 0.01) << c.name;
            break;
        case SecondKeepsItsSize:
            EXPECT_EQ(sizes.at(1), storedSecond) << c.name;
            break;
        case SecondKeepsItsMinimum:
            EXPECT_GE(sizes.at(1), again.SplMain->widget(1)->minimumSizeHint().width()) << c.name;
            EXPECT_GT(sizes.at(1), 0) << c.name;
            break;
        }
        again.reject();
    }
}

TEST_F(MyForm, EverySaveRewritesTheSubKeysAndRestoreSkipsWhatIsGone)
{
    {
        reg::Key window = reg::Key::create(key());
        for (const char *name : {"left", "top"})
            window.writeInteger(QString::fromLatin1(name), 40);
        window.writeInteger(QStringLiteral("width"), 500);
        window.writeInteger(QStringLiteral("height"), 300);
        reg::Key::create(key() + QStringLiteral("/spl7")).writeString(QStringLiteral("name"), QStringLiteral("SplMain"));
        reg::Key::create(key() + QStringLiteral("/spl7")).writeInteger(QStringLiteral("width"), 5);
        reg::Key::create(key() + QStringLiteral("/Tview9")).writeString(QStringLiteral("name"), QStringLiteral("GrdOld"));
        reg::Key::create(key() + QStringLiteral("/Tview9/auto/grd/ColName")).writeInteger(QStringLiteral("width"), 5);
    }
    // This window has no splitter SplMain and its grid has another name.
    TFrmLayoutProbe form(false);
    const QList<GridColumnState> designed = form.Grd->columnStates();
    form.show();
    EXPECT_EQ(form.pos(), QPoint(40, 40));
    EXPECT_EQ(form.Grd->columnStates(), designed);
    form.accept();
    EXPECT_EQ(reg::Key::open(key()).subKeys(), QStringList{QStringLiteral("Tview1")});
    EXPECT_FALSE(reg::keyExists(key() + QStringLiteral("/Tview9")));
}

TEST_F(MyForm, MaximizedWindowOpensMaximizedWithoutItsStoredBounds)
{
    {
        TFrmLayoutProbe form;
        form.show();
        form.setWindowState(Qt::WindowMaximized);
        form.accept();
    }
    EXPECT_EQ(reg::Key::open(key()).readInteger(QStringLiteral("state")), 1);
    {
        reg::Key window = reg::Key::create(key());
        window.writeInteger(QStringLiteral("left"), 7);
        window.writeInteger(QStringLiteral("top"), 9);
        window.writeInteger(QStringLiteral("width"), 100);
        window.writeInteger(QStringLiteral("height"), 100);
    }
    TFrmLayoutProbe again;
    again.show();
    EXPECT_TRUE(again.isMaximized());
    EXPECT_NE(again.pos(), QPoint(7, 9));
    EXPECT_NE(again.size(), QSize(100, 100));
}

// Stored bounds and a stored geometry record alike.
TEST_F(MyForm, StoredPositionOffEveryScreenComesBackOntoTheScreen)
{
    QByteArray record;
    {
        TFrmLayoutProbe elsewhere;
        elsewhere.setGeometry(-5000, 3000, 400, 250);
        record = elsewhere.saveGeometry();
    }
    for (const bool withRecord : {false, true}) {
        {
            reg::Key window = reg::Key::create(key());
            window.writeInteger(QStringLiteral("state"), 0);
            window.writeInteger(QStringLiteral("left"), -5000);
            window.writeInteger(QStringLiteral("top"), 3000);
            window.writeInteger(QStringLiteral("width"), 400);
            window.writeInteger(QStringLiteral("height"), 250);
            if (withRecord)
                window.writeBinary(QStringLiteral("geometry"), record);
        }
        TFrmLayoutProbe form;
        form.show();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(available.contains(QRect(form.pos(), form.size()))) << form.x() << ' ' << form.y() << ' ' << withRecord;
        EXPECT_EQ(form.size(), QSize(400, 250));
        form.reject();
    }
}

TEST_F(MyForm, ValuesOfAnotherTypeDoNotStopTheWindow)
{
    {
        reg::Key window = reg::Key::create(key());
        window.writeInteger(QStringLiteral("state"), 0);
        window.writeString(QStringLiteral("left"), QStringLiteral("сорок"));
    }
    TFrmLayoutProbe form;
    form.show();
    EXPECT_EQ(form.size(), QSize(303, 201));
    form.move(30, 20);
    form.accept();
    EXPECT_EQ(reg::Key::open(key()).readInteger(QStringLiteral("left")), 30);
}

TEST_F(MyForm, EveryShowingTranslatesTheWindow)
{
    const QString lng = m_dir.filePath(QStringLiteral("program.lng"));
    {
        QFile f(lng);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringEncoder("windows-1251").encode(QStringLiteral("TFRMLAYOUTPROBE|LTITLE|Title\r\nTFRMLAYOUTPROBE|CAPTION|Probe\r\n")));
    }
    InitTranslation(lng);
    TFrmLayoutProbe form;
    form.show();
    EXPECT_EQ(form.LTitle->text(), QStringLiteral("Title"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Probe"));
    form.accept();
    form.LTitle->setText(QStringLiteral("Заголовок"));
    form.show();
    EXPECT_EQ(form.LTitle->text(), QStringLiteral("Title"));
    EXPECT_EQ(form.shows, 2);
}

// A window closed maximized comes back maximized and, restored, goes back
// to the bounds it had before it was maximized.
TEST_F(MyForm, MaximizedWindowKeepsTheBoundsItGoesBackTo)
{
    QRect normal;
    {
        TFrmLayoutProbe form;
        form.show();
        form.setGeometry(150, 110, 500, 320);
        normal = form.geometry();
        form.setWindowState(Qt::WindowMaximized);
        form.accept();
    }
    TFrmLayoutProbe again;
    again.show();
    EXPECT_TRUE(again.isMaximized());
    EXPECT_EQ(again.normalGeometry(), normal);
}

// Bounds that an earlier version stored, without the window's geometry
// record, are still taken; the next close adds the record, which wins.
TEST_F(MyForm, StoredGeometryRecordWinsOverTheBounds)
{
    {
        reg::Key window = reg::Key::create(key());
        window.writeInteger(QStringLiteral("state"), 0);
        window.writeInteger(QStringLiteral("left"), 60);
        window.writeInteger(QStringLiteral("top"), 50);
        window.writeInteger(QStringLiteral("width"), 410);
        window.writeInteger(QStringLiteral("height"), 260);
    }
    {
        TFrmLayoutProbe form;
        form.show();
        EXPECT_EQ(QRect(form.pos(), form.size()), QRect(60, 50, 410, 260));
        form.setGeometry(90, 70, 430, 280);
        form.accept();
    }
    EXPECT_EQ(reg::Key::open(key()).valueType(QStringLiteral("geometry")), reg::ValueType::Binary);
    reg::Key::create(key()).writeInteger(QStringLiteral("left"), 5);
    TFrmLayoutProbe again;
    again.show();
    EXPECT_EQ(again.geometry(), QRect(90, 70, 430, 280));
}

// The window reopens with the same frame and client area, start after start,
// where a frame position taken for a client position creeps up by the title
// bar each time.
TEST(MyFormUnderWindowManager, WindowReopensExactlyWhereItWasLeft)
{
    FramedDisplay screen;
    if (!screen.missing.isEmpty())
        GTEST_SKIP() << screen.missing.toStdString();
    ASSERT_FALSE(screen.display.isEmpty()) << "Xvfb did not start";
    QTemporaryDir registry;
    ASSERT_TRUE(registry.isValid());

    const auto start = [&](const QStringList &move) {
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), screen.display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(ZB_FORM_GEOMETRY_HELPER), QStringList{registry.path()} + move);
        if (!helper.waitForFinished(60000))
            helper.kill();
        EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
        return QString::fromLatin1(helper.readAllStandardOutput()).trimmed();
    };

    const QString first = start({QStringLiteral("200"), QStringLiteral("150")});
    const QStringList parts = first.split(QLatin1Char(' '));
    ASSERT_EQ(parts.size(), 10) << first.toStdString();
    EXPECT_EQ(parts.mid(6, 2).join(u' ').toStdString(), "200 150");
    // The window manager put a frame round the window.
    EXPECT_NE(parts.mid(1, 4), parts.mid(6, 4)) << first.toStdString();
    for (int run = 2; run <= 4; ++run)
        EXPECT_EQ(start({}).toStdString(), first.toStdString()) << "start " << run;
}

// A window shown maximized for the first time, where the window manager
// ignores the request, fills the available area with its frame: the title bar
// stays on the screen and no strip is left empty.
TEST(MyFormUnderWindowManager, AMaximizedWindowFillsTheScreenWithItsFrame)
{
    FramedDisplay screen(QSize(1366, 768));
    if (!screen.missing.isEmpty())
        GTEST_SKIP() << screen.missing.toStdString();
    ASSERT_FALSE(screen.display.isEmpty()) << "Xvfb did not start";
    QTemporaryDir registry;
    ASSERT_TRUE(registry.isValid());
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), screen.display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    helper.setProcessEnvironment(env);
    helper.start(QStringLiteral(ZB_FORM_GEOMETRY_HELPER), {registry.path(), QStringLiteral("max")});
    if (!helper.waitForFinished(60000))
        helper.kill();
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    const QString out = QString::fromLatin1(helper.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(out.startsWith(QStringLiteral("frame 0 0 1366 768 "))) << out.toStdString();
}

TEST(FitToScreens, PutsAWindowInsideTheScreenItOpensOn)
{
    const QRect left(0, 0, 1280, 1000);     // primary
    const QRect right(1280, 0, 1024, 768);  // beside it
    const struct
    {
        QRect window;
        QRect expected;
    } cases[] = {
        {{100, 100, 600, 400}, {100, 100, 600, 400}},       // on the screen
        {{1000, 500, 600, 400}, {680, 500, 600, 400}},      // over both screens: the one of its top edge
        {{-560, 50, 600, 400}, {0, 50, 600, 400}},          // 40 pixels of its top edge left
        {{100, 600, 600, 500}, {100, 500, 600, 500}},       // past the bottom edge
        {{1300, 100, 1200, 800}, {1280, 0, 1024, 768}},     // larger than its screen
        {{-570, 50, 600, 400}, {0, 50, 600, 400}},          // 30 pixels: onto the screen it overlaps
        {{2200, 800, 300, 200}, {980, 800, 300, 200}},      // below the right screen, off both: the primary
        {{100, -30, 600, 400}, {100, 0, 600, 400}},         // title bar above the screen
        {{-5000, -5000, 600, 400}, {0, 0, 600, 400}},       // nowhere: the primary
        {{2000, -200, 2000, 1500}, {1280, 0, 1024, 768}},   // larger than the screen it lands on
        {{1290, 10, 20, 20}, {1290, 10, 20, 20}},           // narrower than the grip
    };
    for (const auto &c : cases)
        EXPECT_EQ(FitToScreens(c.window, {left, right}), c.expected) << c.window.x() << ',' << c.window.y();
    EXPECT_EQ(FitToScreens(QRect(-900, 0, 10, 10), {}), QRect(-900, 0, 10, 10));
}

} // namespace

#include "MyFormTest.moc"

TEST_F(MyForm, AWindowLargerThanTheScreenOpensShrunkInsideIt)
{
    TFrmLayoutProbe form;
    form.resize(screen().width() + 300, screen().height() + 300);
    form.show();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(QRect(form.pos(), form.size()))) << form.pos().x() << ',' << form.pos().y() << ' '
                                                                    << form.width() << 'x' << form.height();
    form.reject();
}

// A layout stored on a larger screen: Qt's record brings the window back
// onto this one but leaves it larger than the screen.
TEST_F(MyForm, ARecordFromALargerScreenOpensShrunkInsideThisOne)
{
    QByteArray record;
    {
        TFrmLayoutProbe elsewhere;
        elsewhere.setGeometry(200, 150, screen().width() + 400, screen().height() + 300);
        record = elsewhere.saveGeometry();
    }
    reg::Key::create(key()).writeBinary(QStringLiteral("geometry"), record);
    TFrmLayoutProbe form;
    form.show();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(QRect(form.pos(), form.size()))) << form.pos().x() << ',' << form.pos().y() << ' '
                                                                    << form.width() << 'x' << form.height();
    form.reject();
}
