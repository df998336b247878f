#include "core/DbError.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "core/MsgBox.h"
#include "platform/fb/Error.h"
#include "tests/core/TempHome.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace {

fb::Error withCode(long gdsCode, const QString &sql = {})
{
    return fb::Error(QStringLiteral("engine text"), 0, gdsCode, sql);
}

fb::Error withOsError(long operationCode, int osError)
{
    char open[] = "open";
    const std::vector<ISC_STATUS> status{isc_arg_gds, isc_io_error, isc_arg_string, ISC_STATUS(open),
                                         isc_arg_gds, operationCode, isc_arg_unix,   osError,
                                         isc_arg_end};
    return fb::Error::fromStatus(status.data());
}

// Every cause a user meets has its own words; what the table does not know
// gets the general text that points to the log.
TEST(DbError, EachCauseHasItsOwnText)
{
    const struct
    {
        fb::Error error;
        const char16_t *text;
    } cases[] = {
        {withCode(isc_lock_conflict), u"Данные изменяет другой пользователь. Повторите операцию позже."},
        {withCode(isc_unique_key_violation), u"Такая запись уже есть в базе данных."},
        {withCode(isc_foreign_key), u"Запись связана с другими данными базы, операция невозможна."},
        {withCode(isc_connect_reject), u"Сервер базы данных недоступен или не отвечает. Проверьте имя сервера и сеть."},
        {withCode(isc_lost_db_connection), u"Соединение с базой данных потеряно."},
        {withOsError(isc_io_open_err, ENOENT), u"База данных не найдена по указанному пути."},
        {withOsError(isc_io_create_err, ENOENT), u"Папка, указанная в пути к базе данных, не существует."},
        {withOsError(isc_io_create_err, EEXIST), u"Файл с таким именем уже существует."},
        {withCode(isc_login), u"Неверно указано имя пользователя или пароль!"},
        {withCode(isc_no_priv), u"Недостаточно прав доступа к базе данных или к ее файлу."},
        {withOsError(isc_io_create_err, EROFS), u"База данных или ее диск доступны только для чтения."},
        {withOsError(isc_io_open_err, ENOSPC), u"Недостаточно места на диске."},
        {withCode(isc_bad_db_format), u"Файл не является базой данных или создан несовместимой версией сервера."},
        {withCode(isc_cancelled), u"Операция прервана пользователем."},
        {withCode(isc_dsql_error), u"Ошибка базы данных. Подробности записаны в журнал программы."},
        {fb::Error(QStringLiteral("T has no row 5")), u"Ошибка базы данных. Подробности записаны в журнал программы."},
    };
    QSet<QString> texts;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error.what());
        EXPECT_EQ(DbErrorText(c.error), QString::fromUtf16(c.text));
        texts.insert(DbErrorText(c.error));
    }
    EXPECT_EQ(texts.size(), int(std::size(cases)) - 1);
}

using Reported = TempHome;

// An error that ends an action: the box has words, the log has the engine's
// text and the statement.
TEST_F(Reported, DatabaseErrorShowsWordsAndLogsTheStatement)
{
    StartLog();
    ASSERT_TRUE(LogOpen());
    MsgRecorder boxes;
    // An action that ends in an error counts as failed, its error shown and logged.
    EXPECT_FALSE(RunReported([]() -> bool {
        throw withCode(isc_unique_key_violation, QStringLiteral("insert into SPR_SOTR (ID_SOTR) values (?)"));
    }));
    ReportError(std::runtime_error("'x' is not a valid integer value"));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Такая запись уже есть в базе данных."),
                                          QStringLiteral("'x' is not a valid integer value")}));

    const QDir folder(GetDataFolder() + QStringLiteral("LOG"));
    const QStringList files = folder.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile file(folder.filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(log.contains(QStringLiteral(":E: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("fb::Error ошибка с сообщением : engine text\nSQL: insert into SPR_SOTR")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("std::runtime_error ошибка с сообщением : 'x' is not a valid integer value")))
        << log.toStdString();
}

} // namespace
