// Every file the program writes holds users' data or lies beside them, so
// every writer goes through privatefile. The program's sources are read and
// each way of making a file that bypasses it is named.

#include "tests/support/ProgramSources.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <iterator>

namespace {

// Files that hold no user's data. privatefile itself opens what it has made
// private; the start lock is one file for every user of the machine, which
// each of them must be able to open, and it is never written.
const char *const NotUsersData[] = {"platform/file/PrivateFile.cpp", "core/forms/StartUp.cpp"};

// The ways a file is made without privatefile in one source text, one line each.
QStringList Bypasses(const QString &text)
{
    QStringList found;
    const auto lineOf = [&text](qsizetype at) { return text.left(at).count(u'\n') + 1; };
    const auto declaredAs = [&text](const QString &name, const char *types) {
        const QRegularExpression declaration(QStringLiteral("\\b(%1)\\b[^;\\n]*\\b%2\\b")
                                                 .arg(QLatin1String(types), QRegularExpression::escape(name)));
        return declaration.match(text).hasMatch();
    };
    // A device opened for writing: only a buffer in memory or an entry of an
    // archive (whose file was opened privately) may be.
    static const QRegularExpression open(
        QStringLiteral("([A-Za-z_]\\w*)\\s*(?:\\.|->)\\s*open\\(([^;]*?(WriteOnly|ReadWrite|Append|NewOnly|Truncate)[^;]*)\\)"));
    for (auto m = open.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch hit = m.next();
        if (!declaredAs(hit.captured(1), "QBuffer|QuaZipFile"))
            found << QStringLiteral("%1: %2").arg(lineOf(hit.capturedStart())).arg(hit.captured(0));
    }
    // A QSaveFile committed by itself: its closing flush may fail unseen.
    static const QRegularExpression commit(QStringLiteral("([A-Za-z_]\\w*)\\s*(?:\\.|->)\\s*commit\\(\\s*\\)"));
    for (auto m = commit.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch hit = m.next();
        if (declaredAs(hit.captured(1), "QSaveFile"))
            found << QStringLiteral("%1: %2").arg(lineOf(hit.capturedStart())).arg(hit.captured(0));
    }
    // An archive made by its path, a picture saved by its path, C and C++ files.
    static const QRegularExpression others[] = {
        QRegularExpression(QStringLiteral("\\bQuaZip\\s+(\\w+)\\s*\\(\\s*[^&)\\s][^)]*\\)[\\s\\S]*?\\b\\1\\s*\\.\\s*open\\(\\s*QuaZip::md(Create|Append|Add)")),
        QRegularExpression(QStringLiteral("\\.save\\(\\s*[^&)\\s]")),
        QRegularExpression(QStringLiteral("\\bstd::o?fstream\\b|\\bfopen\\s*\\(|\\bQFile::copy\\b")),
        // A descriptor made without the owner's mode.
        QRegularExpression(QStringLiteral("\\bO_CREAT\\b(?![^;]*\\b0600\\))")),
    };
    for (const QRegularExpression &other : others)
        for (auto m = other.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch hit = m.next();
            found << QStringLiteral("%1: %2").arg(lineOf(hit.capturedStart())).arg(hit.captured(0).left(80));
        }
    // A library or printer that makes the file by its name: it is made first.
    for (const char *byName : {"setOutputFileName(", "setZipName("})
        if (text.contains(QLatin1String(byName)) && !text.contains(QLatin1String("privatefile::")))
            found << QStringLiteral("%1 without privatefile").arg(QLatin1String(byName));
    return found;
}

TEST(PrivateWriters, EveryWayAroundPrivateFileIsNamed)
{
    const char *const bypassing[] = {
        "QSaveFile out(path);\nif (!out.open(QIODevice::WriteOnly))",
        "QFile f(name); f.open(QFile::WriteOnly | QFile::Truncate);",
        "auto file = std::make_unique<QFile>(name);\nfile->open(QIODevice::Append);",
        "QuaZip zip(fileName);\nzip.open(QuaZip::mdCreate);",
        "image.save(fileName, \"PNG\");",
        "std::ofstream out(path);",
        "FILE *f = fopen(path, \"w\");",
        "int fd = ::open(path, O_CREAT | O_WRONLY, 0644);",
        "int fd = ::open(path, O_CREAT | O_WRONLY);",
        "QFile::copy(from, to);",
        "printer.setOutputFileName(name);",
        "QSaveFile out(path);\nif (!privatefile::Open(out) || !out.commit())",
    };
    for (const char *text : bypassing)
        EXPECT_FALSE(Bypasses(QString::fromUtf8(text)).isEmpty()) << text;

    const char *const private_[] = {
        "QSaveFile out(path);\nif (!privatefile::Open(out))",
        "QBuffer buffer(&bytes);\nbuffer.open(QIODevice::WriteOnly);",
        "QuaZipFile entry(&zip);\nentry.open(QIODevice::WriteOnly, info);",
        "QFile in(path); in.open(QIODevice::ReadOnly);",
        "QuaZip zip(&out);\nzip.open(QuaZip::mdCreate);",
        "image.save(&buffer, \"PNG\"); painter.save();",
        "privatefile::Prepare(name); printer.setOutputFileName(name);",
        "const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);",
        "QSaveFile out(path);\nif (!privatefile::Open(out) || !privatefile::Commit(out))",
        "Transaction tr(db); tr.commit();",
    };
    for (const char *text : private_)
        EXPECT_EQ(Bypasses(QString::fromUtf8(text)), QStringList()) << text;
}

// The program's own folders: tests and benchmarks write only temporary files.
TEST(PrivateWriters, NoWriterOfTheProgramBypassesPrivateFile)
{
    const QStringList allowed(std::begin(NotUsersData), std::end(NotUsersData));
    int files = 0;
    for (const ProgramSource &source : ProgramSources()) {
        if (allowed.contains(source.path))
            continue;
        ++files;
        const QStringList found = Bypasses(source.text);
        EXPECT_TRUE(found.isEmpty()) << source.path.toStdString() << ": "
                                     << found.join(QStringLiteral(" | ")).toStdString();
    }
    EXPECT_GT(files, 300);
}

} // namespace
