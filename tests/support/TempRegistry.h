#pragma once

#include "platform/registry/Registry.h"

#include <QString>
#include <QTemporaryDir>

// A registry of the test's own: user-scope settings go to a temporary folder,
// under the application name given (left as it is when empty), which comes
// back when the registry goes.
class TempRegistry
{
public:
    explicit TempRegistry(const QString &appName = {});
    ~TempRegistry();
    TempRegistry(const TempRegistry &) = delete;
    TempRegistry &operator=(const TempRegistry &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // The running test's name, for an application name of its own.
    static QString testName();

private:
    QTemporaryDir m_dir;
    reg::FolderScope m_folder;
    QString m_appName;
    bool m_renamed = false;
};
