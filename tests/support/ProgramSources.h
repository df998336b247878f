#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <vector>

// One source file of the program, for tests that hold a rule over all of
// them: its path from the source tree's root and its text.
struct ProgramSource
{
    QString path;
    QString text;
};

// Every .cpp and .h of the program's folders under ZB_SOURCE_DIR (tests and
// benchmarks are not the program); a file that cannot be read fails the test.
inline std::vector<ProgramSource> ProgramSources()
{
    const QDir root(qEnvironmentVariable("ZB_SOURCE_DIR"));
    std::vector<ProgramSource> sources;
    for (const char *folder : {"app", "core", "model", "engine", "editor", "orders", "refbooks", "cloud", "exchange",
                               "platform"}) {
        QDirIterator it(root.filePath(QLatin1String(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                ADD_FAILURE() << path.toStdString() << " cannot be read";
                continue;
            }
            sources.push_back({root.relativeFilePath(path), QString::fromUtf8(file.readAll())});
        }
    }
    return sources;
}
