#include <gtest/gtest.h>

#include <QLocalServer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

struct BusCase
{
    const char *name;
    const char *address;  // DBUS_SESSION_BUS_ADDRESS, null for unset
    bool socketInRuntime; // a bus socket in XDG_RUNTIME_DIR
    const char *expected; // the address the start leaves
};

void PrintTo(const BusCase &c, std::ostream *os)
{
    *os << c.name;
}

class SessionBusTest : public ::testing::TestWithParam<BusCase>
{
};

QByteArray runHelper(const QProcessEnvironment &env, const QStringList &args)
{
    QProcess helper;
    helper.setProcessEnvironment(env);
    helper.start(QStringLiteral(ZB_SESSION_BUS_HELPER), args);
    if (!helper.waitForFinished(60000)) {
        helper.kill();
        helper.waitForFinished();
        return "the helper did not end";
    }
    return helper.readAllStandardOutput();
}

// The library launches a bus only for an X display; the one named here does
// not exist, so a launcher that got as far as starting finds no display.
QProcessEnvironment busEnvironment(const QString &runtime, const char *address)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":64999"));
    if (address)
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address));
    return env;
}

// Where the D-Bus library would find a bus, the start leaves it to the
// library; only where it would start one of its own is that turned off.
TEST_P(SessionBusTest, StartLeavesTheBusTheLibraryWouldFind)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QLocalServer bus;
    if (GetParam().socketInRuntime) {
        ASSERT_TRUE(bus.listen(runtime.filePath(QStringLiteral("bus")))) << bus.errorString().toStdString();
    }
    const QByteArray output = runHelper(busEnvironment(runtime.path(), GetParam().address), {});
    EXPECT_EQ(output, QByteArray("address ") + GetParam().expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Places, SessionBusTest,
    ::testing::Values(BusCase{"NoneAnywhere", nullptr, false, "disabled:"},
                      BusCase{"Named", "unix:path=/nonexistent/zb-bus", false, "unix:path=/nonexistent/zb-bus"},
                      BusCase{"NamedEmpty", "", false, ""},
                      BusCase{"SocketInRuntimeFolder", nullptr, true, "(unset)"}),
    [](const ::testing::TestParamInfo<BusCase> &info) { return std::string(info.param.name); });

// With no bus anywhere, the library would fork a helper to launch one; the
// fork keeps a copy of every descriptor open at that moment, the engine's
// database file among them, and the engine's next lock of that file fails.
TEST(SessionBusStart, NoBusAnywhereForksNothing)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray output = runHelper(busEnvironment(runtime.path(), nullptr), {QStringLiteral("connect")});
    EXPECT_TRUE(output.contains("forks 0 connected 0\n")) << output.toStdString();
}

} // namespace
