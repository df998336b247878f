#include "core/Messages.h"
#include "core/ValueConv.h"
#include "core/Versions.h"
#include "orders/EventScripts.h"
#include "orders/EventScriptsModule.h"
#include "platform/fb/Error.h"
#include "platform/text/Cp1251.h"
#include "tests/orders/MainWindowFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Script rows in the suite's database and module files in a folder of the test's own.
class EventModules : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        exec(QStringLiteral("delete from SPR_EVENTS"));
    }

    QString file(const QString &name) const { return m_dir.filePath(name); }

    QString write(const QString &name, const QByteArray &content) const
    {
        QFile f(file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }

    int rows()
    {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select count(*) from SPR_EVENTS"));
        q.execute();
        q.next();
        return q.value(0).toInt();
    }

    QByteArray storedBody(int idEvent)
    {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select BODY from SPR_EVENTS where ID_EVENT = :id"));
        q.setParam(QStringLiteral("id"), idEvent);
        q.execute();
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    }

    static QByteArray module(const QByteArray &events)
    {
        return "<?xml version=\"1.0\"?>\n<Moduls_Zelko>" + events + "</Moduls_Zelko>\n";
    }

    MsgRecorder boxes;
    QTemporaryDir m_dir;
};

TEST_F(EventModules, ExportAndImportKeepTheScriptByteForByteAndImportedScriptsArriveInactive)
{
    const QString body = QStringLiteral("// Наценка ✓ 😀\r\nvar x = 'Ёжик';\n\trefreshCurrentDoc();\n");
    TEventScriptRow row;
    row.VID = EventVidAksNaborAdd;
    row.IDX = 3;
    row.IS_ACT = QStringLiteral("T");
    row.NAME = QStringLiteral("Комплект & <скидка>");
    row.BODY = body;
    row.NEW_ID_STATUS = 7;
    ASSERT_TRUE(SaveEventScript(m_data.IBTransaction1, row));
    ASSERT_GT(row.ID_EVENT, 0);
    EXPECT_EQ(storedBody(row.ID_EVENT), body.toUtf8());

    const QString path = file(QStringLiteral("module.zlm"));
    ExportEventModule(m_data.IBTransaction1, row.ID_EVENT, path);
    QFile exported(path);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray xml = exported.readAll();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\""));
    const QString expected = QStringLiteral("<event name=\"Комплект &amp; &lt;скидка&gt;\" ver_prog=\"%1\" body=\"%2\" "
                                            "idx=\"3\" vid=\"201\" new_id_status=\"7\"/>")
                                 .arg(ProgramVersion, StrToBase64(body.toUtf8()));
    EXPECT_TRUE(QString::fromUtf8(xml).contains(expected)) << xml.toStdString();

    EXPECT_EQ(ImportEventModules(m_data.IBTransaction1, {path, path}), 2);
    fb::Query q(m_data.IBTransaction1, QStringLiteral("select ID_EVENT from SPR_EVENTS where ID_EVENT <> :id order by ID_EVENT"));
    q.setParam(QStringLiteral("id"), row.ID_EVENT);
    q.execute();
    QList<int> imported;
    while (q.next())
        imported << q.value(0).toInt();
    ASSERT_EQ(imported.size(), 2);
    for (int id : imported) {
        const TEventScriptRow copy = LoadEventScript(m_data.IBTransaction1, id);
        EXPECT_EQ(copy.IS_ACT, QStringLiteral("F"));
        EXPECT_EQ(copy.ID_LANG, QVariant(0));
        EXPECT_EQ(copy.NAME, row.NAME);
        EXPECT_EQ(copy.VID, row.VID);
        EXPECT_EQ(copy.IDX, row.IDX);
        EXPECT_EQ(copy.NEW_ID_STATUS, row.NEW_ID_STATUS);
        EXPECT_EQ(storedBody(id), body.toUtf8());
    }
    EXPECT_NE(imported[0], imported[1]);
}

// A body's encoding comes from its byte order mark or the file's
// declaration, never from guessing: bytes that are valid UTF-8 under a
// Windows-1251 declaration are Windows-1251, and a mark is kept.
TEST_F(EventModules, ABodysEncodingIsTheDeclaredOne)
{
    const QByteArray cp1251 = "\xD0\xB0"; // "Р°" in Windows-1251, "а" in UTF-8
    const struct
    {
        QByteArray declaration;
        QByteArray bytes;
        QString body;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>", cp1251, QStringLiteral("Р°")},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", cp1251, QStringLiteral("а")},
        {"<?xml version=\"1.0\"?>", cp1251, QStringLiteral("а")},
        {"<?xml version=\"1.0\"?>", "\xC0", QStringLiteral("А")}, // not UTF-8: an older module
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>", "\xEF\xBB\xBF\xD0\xB0\r\n",
         QStringLiteral("\uFEFFа\r\n")},
    };
    for (const auto &c : cases) {
        const QByteArray xml = c.declaration + "<Moduls_Zelko><event name=\"e\" body=\"" +
                               StrToBase64(c.bytes).toLatin1() + "\" idx=\"1\" vid=\"101\"/></Moduls_Zelko>";
        const QList<TEventScriptRow> rows = ReadEventModule(xml);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].BODY, c.body) << c.declaration.constData();
    }
    // The mark goes back out with the body.
    TEventScriptRow row;
    row.BODY = QStringLiteral("\uFEFFа\r\n");
    EXPECT_EQ(ReadEventModule(EventModuleXml(row, ProgramVersion)).first().BODY, row.BODY);
}

TEST_F(EventModules, ABadFileImportsNothing)
{
    const QByteArray good = "<event name=\"good\" body=\"" + StrToBase64("var a = 1;").toLatin1() +
                            "\" idx=\"1\" vid=\"101\"/>";
    const QString goodFile = write(QStringLiteral("good.zlm"), module(good));
    struct Case
    {
        const char *name;
        QByteArray content;
        QString message;
    };
    const QList<Case> cases = {
        {"base64.zlm", module(good + "<event name=\"bad\" body=\"abc\"/>"),
         QStringLiteral("Base64ToStr: illegal input length!")},
        {"nobody.zlm", module(good + "<event name=\"empty\"/>"), QStringLiteral("Base64ToStr: illegal input length!")},
        {"notxml.zlm", "this is no module", QString()},
        {"cut.zlm", module(good).left(60), QString()},
        {"root.zlm", "<?xml version=\"1.0\"?><Reports>" + good + "</Reports>", msg(MsgId::UiIllegalFileFormat)},
    };
    for (const Case &c : cases) {
        const QString bad = write(QString::fromLatin1(c.name), c.content);
        try {
            ImportEventModules(m_data.IBTransaction1, {goodFile, bad});
            ADD_FAILURE() << c.name << " imported";
        } catch (const TEventModuleError &e) {
            EXPECT_TRUE(e.message().startsWith(bad + QStringLiteral(": "))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
        }
        EXPECT_EQ(rows(), 0) << c.name;
    }
    EXPECT_THROW(ImportEventModules(m_data.IBTransaction1, {goodFile, file(QStringLiteral("missing.zlm"))}),
                 TEventModuleError);
    EXPECT_EQ(rows(), 0);
    // A row the table refuses (a name too long for it) undoes the rows before it.
    const QString tooLong = write(QStringLiteral("long.zlm"),
                                  module("<event name=\"" + QByteArray(101, 'n') + "\" body=\"" +
                                         StrToBase64("var b;").toLatin1() + "\"/>"));
    EXPECT_THROW(ImportEventModules(m_data.IBTransaction1, {goodFile, tooLong}), fb::Error);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(ImportEventModules(m_data.IBTransaction1, {goodFile}), 1);
}

TEST_F(EventModules, FilesOfEarlierVersionsAndMissingAttributesAreRead)
{
    const QString legacy = QStringLiteral("begin\r\n  // Наценка\r\nend.");
    const QByteArray xml = module("<note/><event name=\"Старый\" body=\"" +
                                  StrToBase64(cp1251::encode(legacy)).toLatin1() +
                                  "\" idx=\"x\" vid=\"301\"><inner/></event><other name=\"no\"/>");
    const QList<TEventScriptRow> read = ReadEventModule(xml);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].NAME, QStringLiteral("Старый"));
    EXPECT_EQ(read[0].BODY, legacy);
    EXPECT_EQ(read[0].IDX, 0);
    EXPECT_EQ(read[0].VID, 301);
    EXPECT_EQ(read[0].NEW_ID_STATUS, 0);
    EXPECT_EQ(read[0].IS_ACT, QStringLiteral("F"));
}

TEST_F(EventModules, MakingAScriptActiveNeedsItsRight)
{
    m_data.Rights[kRightEventSetup] = false;
    TEventScriptRow row;
    row.VID = EventVidAfterIzdSave;
    row.NAME = QStringLiteral("s");
    row.BODY = QStringLiteral("var a;");
    row.IS_ACT = QStringLiteral("T");
    EXPECT_FALSE(SaveEventScript(m_data.IBTransaction1, row));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::NoRightForOperation)});
    EXPECT_EQ(rows(), 0);

    row.IS_ACT = QStringLiteral("F");
    ASSERT_TRUE(SaveEventScript(m_data.IBTransaction1, row));
    row.IS_ACT = QStringLiteral("T");
    row.NAME = QStringLiteral("changed");
    EXPECT_FALSE(SaveEventScript(m_data.IBTransaction1, row));
    EXPECT_EQ(LoadEventScript(m_data.IBTransaction1, row.ID_EVENT).NAME, QStringLiteral("s"));

    m_data.Rights[kRightEventSetup] = true;
    ASSERT_TRUE(SaveEventScript(m_data.IBTransaction1, row));
    // Keeping an active script active, under a new key, needs no right.
    m_data.Rights[kRightEventSetup] = false;
    const int oldId = row.ID_EVENT;
    row.ID_EVENT = 40;
    row.IDX = 5;
    ASSERT_TRUE(SaveEventScript(m_data.IBTransaction1, row, oldId));
    const TEventScriptRow stored = LoadEventScript(m_data.IBTransaction1, 40);
    EXPECT_EQ(stored.IS_ACT, QStringLiteral("T"));
    EXPECT_EQ(stored.IDX, 5);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(boxes.texts().size(), 2);
}

} // namespace
