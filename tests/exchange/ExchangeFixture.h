#pragma once

#include "exchange/SettingsImport.h"
#include "tests/support/TempDatabase.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Databases for the settings exchange tests: the fixture window's reference
// data with something in every kind of column the archive carries.
namespace exchangetest {

// The fixture window's books and the extra rows (suppliers, constants,
// letterheads, pictures, reports, events, plug-ins, statuses), with values
// in the columns older archives did not carry.
std::unique_ptr<TempDatabase> SourceDatabase();
// A database as the creation script leaves it.
std::unique_ptr<TempDatabase> EmptyDatabase();

// A home folder of the test's own while it lives, for the folders the
// program proposes in it (documents), which it creates when missing.
class ScopedHome
{
public:
    ScopedHome();
    ~ScopedHome();
    ScopedHome(const ScopedHome &) = delete;
    ScopedHome &operator=(const ScopedHome &) = delete;
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_home;
    QByteArray m_config;
};

// Runs one statement with its parameters and commits.
void Exec(TempDatabase &db, const QString &sql, const QVariantList &params = {});
// The first column of the first row.
QVariant Scalar(TempDatabase &db, const QString &sql);

// Everything the archive carries of the database, reports included.
exchange::SettingsDocument ExportAll(TempDatabase &db, bool movePred = true);
// The document's tables as comparable text: per table its rows sorted, a
// number written empty counting as 0.
QStringList Comparable(const exchange::SettingsDocument &document);

} // namespace exchangetest
