/*
 * Checks how a database error becomes words for the user while its details go to the log. The
 * first test feeds DbErrorText hand-built errors and compares the text for each cause. The second
 * provokes real refusals in a temporary database, keeps the caught errors, then passes them to
 * ReportError and compares both the recorded boxes and the log file. The last one does the same
 * for an error that RunReported catches and for an ordinary exception. In the two reporting tests
 * the log has to be open and the MsgRecorder alive before the first report.
 */
#include "core/DbBackup.h"
#include "core/DbError.h"
#include "core/Folders.h"
#include "core/Messages.h"
#include "core/Log.h"
#include "core/MsgBox.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "tests/core/TempHome.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QSet>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace {

// The text is the same for each code, so a test that tells causes apart this way depends on the
// code alone. A statement given in sql shows up in the log after the text, on a line starting with
// "SQL: ".
fb::Error withCode(long gdsCode, const QString &sql = {})
{
    return fb::Error(QStringLiteral("engine text"), 0, gdsCode, sql);
}

// Builds a status vector in which an I/O error is followed by the failed operation and the
// system's errno. Both matter to the wording: ENOENT on open means that the database is missing,
// but ENOENT on create means that its folder is.
fb::Error withOsError(long operationCode, int osError)
{
    // The vector stores only the address of this array, so it must stay alive until fromStatus has
    // read the vector.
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
        // The engine's backup says it in its own code.
        {withCode(isc_gbak_disk_space_ex), u"Недостаточно места на диске."},
        {withCode(isc_bad_db_format), u"Файл не является базой данных или создан несовместимой версией сервера."},
        {withCode(isc_cancelled), u"Операция прервана пользователем."},
        {withCode(isc_dsql_error), u"Ошибка базы данных. Подробности записаны в журнал программы."},
        {fb::Error(QStringLiteral("T has no row 5")), u"Ошибка базы данных. Подробности записаны в журнал программы."},
    };
    // A set drops repeats, so its size shows that no further causes share their words: 17 cases
    // leave 15 texts.
    QSet<QString> texts;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error.what());
        EXPECT_EQ(DbErrorText(c.error), QString::fromUtf16(c.text));
        texts.insert(DbErrorText(c.error));
    }
    // The full disk twice, and the two that the table does not know.
    EXPECT_EQ(texts.size(), int(std::size(cases)) - 2);
}

using Reported = TempHome;

// The refusals a workshop meets, as the engine really raises them, each in the
// user's words in the box; the engine's own text only in the log.
TEST_F(Reported, EngineRefusalsInTheUsersWords)
{
    TempDatabase db;
    fb::ScriptRunner(db.connection())
        .run(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(5), N NUMERIC(4,2));"
                            "INSERT INTO T (ID) VALUES (1);"));
    // Runs one statement that must fail and returns the error by value, since it is reported only
    // after all the refusals are collected. The commit is inside the try, so a refusal that comes
    // only then counts too. ADD_FAILURE does not leave the lambda, hence the empty error returned
    // after it.
    const auto refusal = [](fb::Connection &connection, const QString &sql) -> fb::Error {
        fb::Transaction tr(connection);
        try {
            fb::Query(tr, sql).execute();
            tr.commit();
        } catch (const fb::Error &e) {
            return e;
        }
        ADD_FAILURE() << "no refusal: " << sql.toStdString();
        return fb::Error(QString());
    };
    // Each error is paired with the words expected for it; the order here is the order of the
    // boxes compared later.
    std::vector<std::pair<fb::Error, QString>> cases;
    // NUMERIC(4,2) is stored as a 16-bit integer scaled by 100: 1000 becomes 100000, above the
    // limit of 32767.
    cases.emplace_back(refusal(db.connection(), QStringLiteral("UPDATE T SET N = 1000")),
                       QStringLiteral("Число слишком велико для поля базы данных."));
    // A 32-bit INTEGER ends at 2147483647.
    cases.emplace_back(refusal(db.connection(), QStringLiteral("UPDATE T SET ID = 3000000000")),
                       QStringLiteral("Число слишком велико для поля базы данных."));
    // Six characters for a VARCHAR(5); the limit counts characters, not bytes.
    cases.emplace_back(refusal(db.connection(), QStringLiteral("UPDATE T SET S = 'шесть!'")),
                       QStringLiteral("Текст длиннее, чем допускает поле базы данных."));
    cases.emplace_back(refusal(db.connection(), QStringLiteral("INSERT INTO T (ID) VALUES (1)")),
                       QStringLiteral("Такая запись уже есть в базе данных."));
    {
        // Two imports meet on one row.
        fb::Connection other(db.params());
        // Stays uncommitted while the other connection updates the same row. Both run on one
        // thread, so the refusal has to come while this transaction is still open.
        fb::Transaction holding(db.connection());
        fb::Query(holding, QStringLiteral("UPDATE T SET S = 'a' WHERE ID = 1")).execute();
        cases.emplace_back(refusal(other, QStringLiteral("UPDATE T SET S = 'b' WHERE ID = 1")),
                           QStringLiteral("Данные изменяет другой пользователь. Повторите операцию позже."));
        holding.rollback();
    }
    // gfix needs the database to itself to change its mode. The second connection has already
    // ended with the block above, and this one is attached again afterwards.
    db.connection().detach();
    ASSERT_EQ(QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-mode"), QStringLiteral("read_only"), db.path(),
                                                         QStringLiteral("-user"), db.params().user}),
              0);
    db.connection().attach(db.params());
    cases.emplace_back(refusal(db.connection(), QStringLiteral("UPDATE T SET S = 'c'")),
                       QStringLiteral("База данных или ее диск доступны только для чтения."));

    StartLog();
    ASSERT_TRUE(LogOpen());
    MsgRecorder boxes;
    QStringList expected;
    for (const auto &[error, words] : cases) {
        // With a heading, the box shows the heading, a line break and then the words; the log puts
        // the heading before the error's class name.
        ReportError(error, QStringLiteral("Ошибка импорта"));
        expected << QStringLiteral("Ошибка импорта\n") + words;
    }
    // The temporary folder exists but its subfolder "missing" does not, so the archive cannot be
    // created.
    QTemporaryDir dir;
    try {
        BackupToZip(db.params(), dir.filePath(QStringLiteral("missing/copy.zip")), QString());
        ADD_FAILURE() << "backed up into a missing folder";
    } catch (const std::exception &e) {
        ReportError(e);
        expected << QStringLiteral("Не удалось создать файл резервной копии. Проверьте, что папка существует и в нее "
                                   "разрешена запись.");
    }
    // Comparing whole lists also checks number and order: six refusals, then the backup's error,
    // which has no heading.
    EXPECT_EQ(boxes.texts(), expected);

    const QDir folder(GetDataFolder() + QStringLiteral("LOG"));
    // With no log file, value(0) gives an empty name instead of failing, and the assertion on open
    // then ends the test.
    QFile file(folder.filePath(folder.entryList(QDir::Files).value(0)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    // The log writes line breaks as CR LF, so the engine's multi-line text is converted before the
    // search.
    for (const auto &[error, words] : cases)
        EXPECT_TRUE(log.contains(QStringLiteral("Ошибка импорта fb::Error") + msg(MsgId::ErrorWithMessage) +
                                 QString::fromUtf8(error.what()).replace(QLatin1Char('\n'), QStringLiteral("\r\n"))))
            << error.what();
    EXPECT_TRUE(log.contains(QStringLiteral("TArchiveError") + msg(MsgId::ErrorWithMessage) + QStringLiteral("Cannot create ")))
        << log.toStdString();
}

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
    // An exception that is not a database error reaches the box with its own text unchanged.
    ReportError(std::runtime_error("'x' is not a valid integer value"));
    // An assertion rather than an expectation, because the first box is read by index next.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Такая запись уже есть в базе данных."),
                                          QStringLiteral("'x' is not a valid integer value")}));

    const QDir folder(GetDataFolder() + QStringLiteral("LOG"));
    const QStringList files = folder.entryList(QDir::Files);
    // Both errors must land in a single log file, and first() needs a list that is not empty.
    ASSERT_EQ(files.size(), 1);
    QFile file(folder.filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(log.contains(QStringLiteral(":E: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("fb::Error ошибка с сообщением : engine text\r\nSQL: insert into SPR_SOTR")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("std::runtime_error ошибка с сообщением : 'x' is not a valid integer value")))
        << log.toStdString();
}

} // namespace
