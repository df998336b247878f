#include "ExchangeFixture.h"

#include "core/MsgBox.h"
#include "exchange/ArchiveFormat.h"
#include "exchange/FrmObmen_MN.h"
#include "exchange/ObmenRun.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempRegistry.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace exchange;
using namespace exchangetest;

namespace {

// An FTP server on loopback serving a folder to one user, for as long as it lives.
class LoopbackFtp
{
public:
    LoopbackFtp()
    {
        const char *script = R"(import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
import logging
logging.disable(logging.CRITICAL)
authorizer = DummyAuthorizer()
authorizer.add_user('dealer', 'pa ss:wd@', sys.argv[1], perm='elradfmw')
FTPHandler.authorizer = authorizer
server = FTPServer(('127.0.0.1', 0), FTPHandler)
print('PORT', server.address[1], flush=True)
server.serve_forever()
)";
        m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), m_root.path()});
        QDeadlineTimer deadline(20000);
        while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(int(deadline.remainingTime()));
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("PORT "))
            m_port = line.mid(5).toInt();
    }
    ~LoopbackFtp()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    int port() const { return m_port; }
    QString root() const { return m_root.path(); }
    FtpPlace place(const QString &folder) const
    {
        return {QStringLiteral("127.0.0.1:%1").arg(m_port), folder, QStringLiteral("dealer"), QStringLiteral("pa ss:wd@")};
    }

private:
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
};

// A port on loopback where nothing listens.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

struct Session
{
    explicit Session(TempDatabase &db) : transaction(db.connection())
    {
        context.transaction = &transaction;
        context.commitWork = [this] { commit(true); };
        context.afterImport = [this] { ++reloads; };
        context.programVersion = QStringLiteral("4.0.0.1");
        context.status = [this](const QString &text) {
            if (!text.isEmpty())
                statuses << text;
        };
        context.progress = [this](int position, int maximum) {
            EXPECT_GE(position, 0);
            EXPECT_LE(position, maximum);
        };
    }
    // As the program's data module ends its work: a transaction that no
    // statement started has nothing to end.
    void commit(bool retaining = false)
    {
        if (!transaction.isActive())
            return;
        if (retaining)
            transaction.commitRetaining();
        else
            transaction.commit();
    }
    fb::Transaction transaction;
    ObmenContext context;
    QStringList statuses;
    int reloads = 0;
};

// The runs as the window makes them; without the cloud they end before
// they return.
bool runExport(const ObmenFields &fields, const ObmenContext &context)
{
    std::optional<bool> exported;
    RunExport(fields, context, [&](bool ok) { exported = ok; });
    EXPECT_TRUE(exported.has_value());
    return exported.value_or(false);
}

bool runImport(const ObmenFields &fields, int mode, const ObmenContext &context)
{
    std::optional<bool> imported;
    RunImport(fields, mode, context, [&](bool ok) { imported = ok; });
    EXPECT_TRUE(imported.has_value());
    return imported.value_or(false);
}

// A cloud that answers each call when the test says so.
class HeldCloud : public SettingsCloud
{
public:
    void Connected(QObject *, std::function<void(bool)> done) override
    {
        pending.append([done] { done(true); });
    }
    void Publish(const QByteArray &zip, QObject *, std::function<void(int)> done) override
    {
        published = zip;
        pending.append([done] { done(9); });
    }
    void Fetch(QObject *, std::function<void(const QByteArray &)> done) override
    {
        pending.append([this, done] { done(archive); });
    }
    int Version() const override { return 9; }
    double PriceCoefficient() const override { return 1; }
    // Answers the oldest call.
    void answer() { pending.takeFirst()(); }

    QList<std::function<void()>> pending;
    QByteArray published;
    QByteArray archive;
};

class ObmenRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_fields.localPath = m_folder.path() + QLatin1Char('/');
    }
    QTemporaryDir m_folder;
    ObmenFields m_fields;
};

TEST_F(ObmenRun, FtpRoundTripBetweenTwoDatabases)
{
    LoopbackFtp ftp;
    ASSERT_GT(ftp.port(), 0) << "python3-pyftpdlib is needed";
    ASSERT_TRUE(QDir(ftp.root()).mkpath(QStringLiteral("obmen/dealers")));
    auto source = SourceDatabase();
    const SettingsDocument expected = ExportAll(*source);
    {
        Session session(*source);
        m_fields.vidObmen = 1;
        m_fields.upload = ftp.place(QStringLiteral(" obmen/dealers "));
        MsgRecorder boxes;
        ASSERT_TRUE(runExport(m_fields, session.context)) << qPrintable(boxes.texts().join(QLatin1Char('\n')));
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Выгрузка завершена!")});
        EXPECT_TRUE(session.statuses.contains(QStringLiteral("Выгрузка таблицы материалов")));
        EXPECT_TRUE(session.statuses.contains(QStringLiteral("Отправка завершена, закрываем соединение ...")));
    }
    // The archive stays in the folder and is on the server.
    EXPECT_TRUE(QFile::exists(m_folder.filePath(QStringLiteral("obmen.zip"))));
    QFile uploaded(ftp.root() + QStringLiteral("/obmen/dealers/obmen.zip"));
    ASSERT_TRUE(uploaded.open(QIODevice::ReadOnly));
    QFile local(m_folder.filePath(QStringLiteral("obmen.zip")));
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    EXPECT_EQ(uploaded.readAll(), local.readAll());

    auto target = EmptyDatabase();
    QTemporaryDir otherFolder;
    ObmenFields download;
    download.localPath = otherFolder.path();
    download.vidObmen = 1;
    download.outVid = 1;
    download.download = ftp.place(QStringLiteral("/obmen/dealers/"));
    Session session(*target);
    MsgRecorder boxes;
    // Report templates from elsewhere only with the user's yes.
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(runImport(download, 1, session.context)) << qPrintable(boxes.texts().join(QLatin1Char('\n')));
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Архив настроек содержит шаблоны отчетов (1): \"Счет\"\n"
                                                         "Заменить ими отчеты базы?"),
                                          QStringLiteral("Операция завершена"), msg(MsgId::ExchangeScriptsInactive)}));
    EXPECT_EQ(session.reloads, 1);
    EXPECT_TRUE(session.statuses.contains(QStringLiteral("Загружаем таблицу цен на материалы ...")));
    session.commit();
    SettingsDocument imported = ExportAll(*target);
    // Only the event script differs: it arrived switched off.
    ArchiveElement *events = imported.find(*FindArchiveTable(u"spr_events"));
    ASSERT_EQ(events->rowCount(), 1);
    EXPECT_EQ(events->value(0, 1), QStringLiteral("F"));
    events->set(0, 1, QStringLiteral("T"));
    const QStringList want = Comparable(expected);
    const QStringList got = Comparable(imported);
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i].toStdString(), want[i].toStdString());
}

TEST(RepositoryPlace, FileFtpOrWeb)
{
    struct Case
    {
        const char *address;
        RepositoryPlace place;
        FtpPlace ftp; // of an FTP address
    };
    const Case cases[] = {
        {"/opt/zb/demo/obmen.zip", RepositoryPlace::File, {}},
        {" file:///opt/zb/demo/obmen.zip", RepositoryPlace::File, {}},
        {"ftp://dealer:pa%20ss%3Awd%40@ftp.example.ru:2121/nstr/4.0.7/obmen.zip", RepositoryPlace::Ftp,
         {"ftp://ftp.example.ru:2121", "/nstr/4.0.7/", "dealer", "pa ss:wd@"}},
        {"FTPS://ftp.example.ru/obmen/", RepositoryPlace::Ftp, {"ftps://ftp.example.ru", "/obmen/", "", ""}},
        {"https://www.example.ru/4.0.7/obmen.zip", RepositoryPlace::Web, {}},
        {"www.example.ru/obmen.zip", RepositoryPlace::Web, {}},
    };
    for (const Case &c : cases) {
        const QString address = QString::fromLatin1(c.address);
        EXPECT_EQ(PlaceOf(address), c.place) << c.address;
        if (c.place != RepositoryPlace::Ftp)
            continue;
        const FtpPlace place = FtpPlaceOf(address);
        EXPECT_EQ(place.server, c.ftp.server) << c.address;
        EXPECT_EQ(place.folder, c.ftp.folder) << c.address;
        EXPECT_EQ(place.user, c.ftp.user) << c.address;
        EXPECT_EQ(place.password, c.ftp.password) << c.address;
    }
}

// A repository on an FTP server: the repository mode shows the FTP way with
// the server's fields and loads the archive from there.
TEST_F(ObmenRun, RepositoryOnAnFtpServerIsLoadedFromThere)
{
    LoopbackFtp ftp;
    ASSERT_GT(ftp.port(), 0) << "python3-pyftpdlib is needed";
    ASSERT_TRUE(QDir(ftp.root()).mkpath(QStringLiteral("nstr")));
    SaveArchive(ftp.root() + QStringLiteral("/nstr/obmen.zip"), PackArchive(WriteDocument(ExportAll(*SourceDatabase()))));
    const TempRegistry registry;
    auto target = EmptyDatabase();
    Session session(*target);
    TFrmObmen_MN window(session.context);
    window.ObmenMode = 1;
    window.RepositoryAddress = QStringLiteral("ftp://dealer:pa%20ss%3Awd%40@127.0.0.1:%1/nstr/obmen.zip").arg(ftp.port());
    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::Yes);
    window.exec();
    EXPECT_TRUE(window.ImportOk) << qPrintable(boxes.texts().join(QLatin1Char('|')));
    EXPECT_EQ(window.cmbVidObmen->currentText(), QStringLiteral("По сети Интернет"));
    EXPECT_EQ(window.RGVidOut->checkedId(), 1);
    EXPECT_EQ(window.EOut_Ftp_Dir->text(), QStringLiteral("/nstr/"));
    session.commit();
    EXPECT_GT(Scalar(*target, QStringLiteral("select count(*) from SPR_MAT")).toInt(), 0);
}

TEST_F(ObmenRun, TheCloudWayReturnsWhileTheCloudAnswersAndGoesOnWithItsAnswers)
{
    auto source = SourceDatabase();
    HeldCloud cloud;
    {
        Session session(*source);
        session.context.cloud = &cloud;
        int changed = 0;
        session.context.settingsVersionChanged = [&](int version) { changed = version; };
        m_fields.vidObmen = 2;
        MsgRecorder boxes;
        std::optional<bool> exported;
        RunExport(m_fields, session.context, [&](bool ok) { exported = ok; });
        ASSERT_EQ(cloud.pending.size(), 1) << "asked whether the cloud is there";
        cloud.answer();
        ASSERT_EQ(cloud.pending.size(), 1) << "the archive on its way";
        EXPECT_FALSE(exported.has_value());
        EXPECT_TRUE(boxes.texts().isEmpty());
        cloud.answer();
        EXPECT_EQ(exported, std::optional<bool>(true));
        EXPECT_EQ(changed, 9);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Выгрузка завершена!")});
        session.commit();
    }
    ASSERT_FALSE(cloud.published.isEmpty());

    // The archive comes back from the cloud into another database.
    auto target = EmptyDatabase();
    QTemporaryDir otherFolder;
    ObmenFields download;
    download.localPath = otherFolder.path();
    download.vidObmen = 2;
    cloud.archive = cloud.published;
    Session session(*target);
    session.context.cloud = &cloud;
    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::Yes);
    std::optional<bool> imported;
    RunImport(download, 2, session.context, [&](bool ok) { imported = ok; });
    ASSERT_EQ(cloud.pending.size(), 1);
    EXPECT_FALSE(imported.has_value());
    EXPECT_EQ(session.reloads, 0);
    cloud.answer();
    EXPECT_EQ(imported, std::optional<bool>(true)) << qPrintable(boxes.texts().join(QLatin1Char('\n')));
    EXPECT_EQ(session.reloads, 1);
    session.commit();
}

TEST_F(ObmenRun, UnreachableServersAreSaidAndChangeNothing)
{
    auto db = SourceDatabase();
    const QStringList before = Comparable(ExportAll(*db));
    const FtpPlace nowhere{QStringLiteral("127.0.0.1:%1").arg(closedPort()), QString(), QStringLiteral("u"),
                           QStringLiteral("p")};
    Session session(*db);
    {
        m_fields.vidObmen = 1;
        m_fields.upload = nowhere;
        MsgRecorder boxes;
        EXPECT_FALSE(runExport(m_fields, session.context));
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts()[0].startsWith(QStringLiteral("Ошибка соединения с ftp\n")));
        // The archive was written all the same.
        EXPECT_TRUE(QFile::exists(m_folder.filePath(QStringLiteral("obmen.zip"))));
    }
    {
        m_fields.outVid = 1;
        m_fields.download = nowhere;
        MsgRecorder boxes;
        EXPECT_FALSE(runImport(m_fields, 1, session.context));
        EXPECT_EQ(boxes.texts().first(), QStringLiteral("Ошибка соединения с ftp"));
        EXPECT_EQ(boxes.texts().last(), QStringLiteral("Настройки не загружены"));
    }
    {
        // Plain HTTP is refused unless allowed, before anything is sent.
        m_fields.outVid = 0;
        m_fields.httpAddress = QStringLiteral("http://127.0.0.1:%1/4.0.7/obmen.zip").arg(closedPort());
        MsgRecorder boxes;
        EXPECT_FALSE(runImport(m_fields, 1, session.context));
        EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::ExchangePlainHttpRefused), QStringLiteral("Настройки не загружены")}));
        m_fields.allowPlainHttp = true;
        boxes.clear();
        EXPECT_FALSE(runImport(m_fields, 1, session.context));
        EXPECT_EQ(boxes.texts().last(), QStringLiteral("Настройки не загружены"));
    }
    {
        // The cloud without a connection.
        m_fields.vidObmen = 2;
        MsgRecorder boxes;
        EXPECT_FALSE(runExport(m_fields, session.context));
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral(
                                     "Выгрузка в \"Облако Orvanex\" не возможна т.к. нет соединения с облаком\n"
                                     "Настройте соединение в главной панели облака")});
        boxes.clear();
        EXPECT_FALSE(runImport(m_fields, 2, session.context));
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Ошибка получения настроек из облака")});
    }
    session.commit();
    EXPECT_EQ(Comparable(ExportAll(*db)), before);
    EXPECT_EQ(session.reloads, 0);
}

// Another workstation changes the materials while the export reads the
// tables one by one: it stores a new material with its price, and deletes
// another with its price, after the materials were read and before their
// prices are. The archive holds the settings as they were when the export
// began, every price with its material: a price without its material, or a
// material without its prices, would be what the importing database keeps.
TEST_F(ObmenRun, TheArchiveIsOneStateOfTheSettingsWhileAnotherWorkstationChangesThem)
{
    auto source = SourceDatabase();
    const int gone = Scalar(*source, QStringLiteral("select min(id_mat) from spr_mat_zena")).toInt();
    ASSERT_GT(gone, 0);
    const QStringList before = Comparable(ExportAll(*source));
    Session session(*source);
    int pricesAt = -1;
    for (const ArchiveTable &table : ArchiveTables()) {
        if (table.tableName() == QLatin1String("SPR_MAT_ZENA"))
            pricesAt = table.exportPosition;
    }
    ASSERT_GT(pricesAt, 0);
    bool changed = false;
    session.context.progress = [&](int position, int) {
        if (position != pricesAt || changed)
            return;
        changed = true;
        fb::Connection other(source->params());
        fb::Transaction tr(other);
        fb::Query(tr, QStringLiteral("insert into spr_mat (id_mat, name) values (9001, 'Новый')")).execute();
        fb::Query(tr, QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) "
                                     "values (9001, 1, 1, 5)"))
            .execute();
        fb::Query del(tr, QStringLiteral("delete from spr_mat_zena where id_mat = :id"));
        del.setParam(QStringLiteral("id"), gone);
        del.execute();
        fb::Query mat(tr, QStringLiteral("delete from spr_mat where id_mat = :id"));
        mat.setParam(QStringLiteral("id"), gone);
        mat.execute();
        tr.commit();
    };
    MsgRecorder boxes;
    ASSERT_TRUE(runExport(m_fields, session.context)) << qPrintable(boxes.texts().join(QLatin1Char('\n')));
    ASSERT_TRUE(changed);
    QFile archive(m_folder.filePath(QStringLiteral("obmen.zip")));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    const QStringList got = Comparable(ReadArchive(archive.readAll()));
    ASSERT_EQ(got.size(), before.size());
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(got[i].toStdString(), before[i].toStdString());
}

TEST_F(ObmenRun, ManualImportAsksAndRefusesWhatItCannotLoad)
{
    auto db = SourceDatabase();
    const QStringList before = Comparable(ExportAll(*db));
    Session session(*db);
    const QString archive = m_folder.filePath(QStringLiteral("obmen.zip"));
    struct Case
    {
        const char *what;
        QByteArray file; // empty: no file
        MsgAnswer answer;
        QStringList texts;
    };
    const QString question = QStringLiteral("При загрузке настроек старые настройки будут удалены.\n"
                                            "Вы согласны загрузить настройки?");
    // A row the database refuses: the user reads why in words, the log the engine's own.
    SettingsDocument refused = ExportAll(*SourceDatabase());
    std::erase_if(refused.elements, [](const ArchiveElement &element) {
        return element.table().tableName().startsWith(QLatin1String("SPR_REP_FORMS"));
    });
    ArchiveElement &statuses = *refused.find(*FindArchiveTable(u"spr_status"));
    statuses.set(1, 0, statuses.value(0, 0));
    const Case cases[] = {
        {"answered no", "x", MsgAnswer::No, {question, QStringLiteral("Настройки не загружены")}},
        {"no archive", {}, MsgAnswer::Yes,
         {question, QStringLiteral("Не найден файл настроек ") + archive, QStringLiteral("Настройки не загружены")}},
        {"not a zip", "plain text", MsgAnswer::Yes,
         {question, msg(MsgId::ExchangeArchiveDamaged), QStringLiteral("Настройки не загружены")}},
        {"other document", PackArchive("<?xml version=\"1.0\"?><other/>"), MsgAnswer::Yes,
         {question, NotSettingsFileText(), QStringLiteral("Настройки не загружены")}},
        {"row refused", PackArchive(WriteDocument(refused)), MsgAnswer::Yes,
         {question, msg(MsgId::DbErrorUniqueKey), QStringLiteral("Настройки не загружены")}},
        {"root only", PackArchive(WriteDocument({})), MsgAnswer::Yes,
         {question, QStringLiteral("Файл настроек не содержит таблицы rsh_param_name"),
          QStringLiteral("Настройки не загружены")}},
    };
    for (const Case &c : cases) {
        QFile::remove(archive);
        if (!c.file.isEmpty()) {
            QFile f(archive);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        MsgRecorder boxes;
        boxes.queueAnswer(c.answer);
        EXPECT_FALSE(runImport(m_fields, 0, session.context)) << c.what;
        EXPECT_EQ(boxes.texts(), c.texts) << c.what;
    }
    {
        // Settings yes, the archive's report templates no: the database keeps its own.
        Exec(*db, QStringLiteral("update SPR_REP_FORMS set FORM_NAME = 'Свой отчет'"));
        SaveArchive(archive, PackArchive(WriteDocument(ExportAll(*SourceDatabase()))));
        MsgRecorder boxes;
        boxes.queueAnswer(MsgAnswer::Yes);
        boxes.queueAnswer(MsgAnswer::No);
        EXPECT_TRUE(runImport(m_fields, 0, session.context)) << qPrintable(boxes.texts().join(QLatin1Char('|')));
        session.commit(true);
        EXPECT_EQ(Scalar(*db, QStringLiteral("select list(FORM_NAME) from SPR_REP_FORMS")).toString(),
                  QStringLiteral("Свой отчет"));
        EXPECT_EQ(Scalar(*db, QStringLiteral("select IS_ACT from SPR_EVENTS")).toString(), QStringLiteral("F"));
        Exec(*db, QStringLiteral("update SPR_REP_FORMS set FORM_NAME = 'Счет'"));
        Exec(*db, QStringLiteral("update SPR_EVENTS set IS_ACT = 'T'"));
    }
    {
        // Another workstation attached: refused before the question.
        fb::Connection other(db->params());
        MsgRecorder boxes;
        EXPECT_FALSE(runImport(m_fields, 0, session.context));
        EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Загрузка настроек невозможна, т.к. другие пользователи "
                                                             "работают в базе!"),
                                              QStringLiteral("Настройки не загружены")}));
    }
    {
        // Another workstation attaches while the question waits for the
        // user: judged again before the old settings are deleted.
        std::optional<fb::Connection> other;
        QStringList texts;
        MsgHandlerScope attaching([&](const MsgRequest &request) {
            texts << request.text;
            if (request.buttons == MsgButtons::Ok)
                return MsgAnswer::Ok;
            other.emplace(db->params());
            return MsgAnswer::Yes;
        });
        EXPECT_FALSE(runImport(m_fields, 0, session.context));
        EXPECT_EQ(texts, (QStringList{question,
                                      QStringLiteral("Архив настроек содержит шаблоны отчетов (1): \"Счет\"\n"
                                                     "Заменить ими отчеты базы?"),
                                      QStringLiteral("Загрузка настроек невозможна, т.к. другие пользователи "
                                                     "работают в базе!"),
                                      QStringLiteral("Настройки не загружены")}))
            << qPrintable(texts.join(QLatin1Char('|')));
    }
    session.commit();
    EXPECT_EQ(Comparable(ExportAll(*db)), before);
}

} // namespace
