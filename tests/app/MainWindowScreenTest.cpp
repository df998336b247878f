#include "tests/app/ProgramFixture.h"
#include "tests/support/FramedDisplay.h"
#include "tests/support/SignalProcess.h"

#include <QRect>

#include <csignal>

namespace {

// The client area of a window as xwininfo describes it.
QRect clientArea(const QString &info)
{
    const auto number = [&info](const char *label) {
        const QRegularExpression re(QStringLiteral("%1:\\s*(-?\\d+)").arg(QRegularExpression::escape(QLatin1String(label))));
        return re.match(info).captured(1).toInt();
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
}

using MainWindowOnScreen = ProgramTest;

// twm leaves a window that asks to be maximized at the size it has. The main
// window then fills the screen, unless it has bounds of its own stored, which
// it takes.
TEST_F(MainWindowOnScreen, FillsTheScreenOrTakesItsBoundsWhereMaximizingIsIgnored)
{
    const QSize size(1600, 1000);
    FramedDisplay screen(size);
    if (!screen.missing.isEmpty())
        GTEST_SKIP() << screen.missing.toStdString();
    ASSERT_FALSE(screen.display.isEmpty()) << "Xvfb or twm did not start";
    const QRect whole(QPoint(0, 0), size);

    const struct
    {
        const char *name;
        QString settings;
        QSize bounds; // empty: the screen's
    } cases[] = {
        {"first start", QString(), QSize()},
        {"maximized, without bounds", QStringLiteral("\"Forms/tfrmmainbauart/state\": {\"integer\": 1}"), QSize()},
        {"bounds of its own",
         QStringLiteral("\"Forms/tfrmmainbauart/state\": {\"integer\": 0}, "
                        "\"Forms/tfrmmainbauart/left\": {\"integer\": 100}, "
                        "\"Forms/tfrmmainbauart/top\": {\"integer\": 80}, "
                        "\"Forms/tfrmmainbauart/width\": {\"integer\": 900}, "
                        "\"Forms/tfrmmainbauart/height\": {\"integer\": 600}"),
         QSize(900, 600)},
    };
    for (const auto &c : cases) {
        writeSettings(c.settings);
        start(screen.display);
        ASSERT_TRUE(m_program.waitForStarted()) << m_program.errorString().toStdString();
        const MainWindow window = waitForMainWindow();
        ASSERT_FALSE(window.id.isEmpty()) << c.name << m_program.readAllStandardError().toStdString();
        const QRect client = clientArea(xwininfo({QStringLiteral("-id"), window.id}));
        EXPECT_TRUE(whole.contains(client)) << c.name << ": " << client.x() << ',' << client.y() << ' '
                                            << client.width() << 'x' << client.height();
        if (c.bounds.isEmpty()) {
            // All but twm's frame: its borders and title bar.
            EXPECT_GE(client.width(), size.width() - 20) << c.name;
            EXPECT_GE(client.height(), size.height() - 60) << c.name;
        } else {
            EXPECT_EQ(client.size(), c.bounds) << c.name;
        }
        SignalProcess(m_program, SIGTERM);
        ASSERT_TRUE(m_program.waitForFinished(10000)) << c.name;
    }
}

} // namespace
