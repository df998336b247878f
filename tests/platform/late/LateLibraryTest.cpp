#include "platform/late/LateLibrary.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>

namespace {

// What the loader says of each way a library cannot be used reaches the
// caller whole: the file and why it is no library, the function missing;
// a name that does not open passes to the next.
TEST(LateLibrary, TheLoadersReasonReachesTheCaller)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray broken = QFile::encodeName(dir.filePath(QStringLiteral("libbroken.so.1")));
    QFile file(QString::fromLocal8Bit(broken));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no library\n");
    file.close();
    Dl_info c{};
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&std::printf), &c), 0);

    struct Case
    {
        const char *what;
        std::vector<const char *> names;
        std::vector<const char *> functions;
        std::vector<QString> errorHas; // empty: it opens
    };
    const Case cases[] = {
        {"a file that is no library", {broken.constData()}, {"printf"}, {QString::fromLocal8Bit(broken) + QStringLiteral(": ")}},
        {"no such library", {"libzb-none.so.9"}, {"printf"}, {QStringLiteral("libzb-none.so.9")}},
        {"a missing function", {c.dli_fname}, {"printf", "zb_no_such_function"}, {QStringLiteral("zb_no_such_function")}},
        {"every name tried is told", {"libzb-none.so.9", broken.constData()}, {"printf"},
         {QStringLiteral("libzb-none.so.9"), QString::fromLocal8Bit(broken)}},
        {"the next name that opens", {"libzb-none.so.9", c.dli_fname}, {"printf", "puts"}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const late::Library library = late::Open(k.names, k.functions);
        if (k.errorHas.empty()) {
            EXPECT_TRUE(library.error.isEmpty()) << library.error.toStdString();
            ASSERT_EQ(library.functions.size(), k.functions.size());
            EXPECT_EQ(library.functions[0], dlsym(RTLD_DEFAULT, "printf"));
            continue;
        }
        EXPECT_TRUE(library.functions.empty());
        for (const QString &part : k.errorHas)
            EXPECT_TRUE(library.error.contains(part)) << library.error.toStdString();
    }
}

} // namespace
