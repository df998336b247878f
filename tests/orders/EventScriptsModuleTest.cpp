/*
 * Tests event scripts as they travel between the SPR_EVENTS table and module files, and the right
 * needed to make one active. A script is saved from a TEventScriptRow, exported as an event
 * element with its body in base64, and imported again as a new, inactive row. Bodies may be UTF-8
 * or Windows-1251, so the tests compare the raw stored bytes beside the decoded text. An import of
 * several files is one unit: a bad file has to leave the table without the rows of the good ones
 * before it.
 */
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "core/ValueConv.h"
#include "core/Versions.h"
#include "orders/EventScripts.h"
#include "orders/EventScriptsModule.h"
#include "platform/fb/Error.h"
#include "platform/text/Cp1251.h"
#include "tests/orders/MainWindowFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        // The suite shares its database, so the table is emptied first; rows() then counts only
        // what the test itself stored.
        exec(QStringLiteral("delete from SPR_EVENTS"));
    }

    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Replaces a file of the same name and returns the full path, which is also how the import's
    // error messages begin.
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

    // Reads the bytes of the column without the decoding LoadEventScript does, so a change of
    // encoding shows up. Empty if there is no such row.
    QByteArray storedBody(int idEvent)
    {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select BODY from SPR_EVENTS where ID_EVENT = :id"));
        q.setParam(QStringLiteral("id"), idEvent);
        q.execute();
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    }

    // Puts the event elements under the root name the reader requires. There is no encoding in the
    // declaration, so the content is taken as UTF-8.
    static QByteArray module(const QByteArray &events)
    {
        return "<?xml version=\"1.0\"?>\n<Moduls_Zelko>" + events + "</Moduls_Zelko>\n";
    }

    // Records messages for the whole test, so the lists compared later hold everything shown since
    // its start.
    MsgRecorder boxes;
    QTemporaryDir m_dir;
};

TEST_F(EventModules, ExportAndImportKeepTheScriptByteForByteAndImportedScriptsArriveInactive)
{
    // Holds what a careless round trip would change: letters outside ASCII, an emoji beyond the
    // 16-bit range, a CR LF pair beside single line feeds, a tab and quotes.
    const QString body = QStringLiteral("// Наценка ✓ 😀\r\nvar x = 'Ёжик';\n\trefreshCurrentDoc();\n");
    TEventScriptRow row;
    row.VID = EventVidAksNaborAdd;
    row.IDX = 3;
    row.IS_ACT = QStringLiteral("T");
    row.NAME = QStringLiteral("Комплект & <скидка>");
    row.BODY = body;
    row.NEW_ID_STATUS = 7;
    // Saving a new row writes its key back into the structure, which the export below needs.
    ASSERT_TRUE(SaveEventScript(m_data, row));
    ASSERT_GT(row.ID_EVENT, 0);
    EXPECT_EQ(storedBody(row.ID_EVENT), body.toUtf8());

    const QString path = file(QStringLiteral("module.zlm"));
    ExportEventModule(m_data.IBTransaction1, row.ID_EVENT, path);
    QFile exported(path);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray xml = exported.readAll();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\""));
    // The whole element is compared, up to its closing "/>". It carries no flag for an active
    // script, so the import has nothing from which to take one and stores "F".
    const QString expected = QStringLiteral("<event name=\"Комплект &amp; &lt;скидка&gt;\" ver_prog=\"%1\" body=\"%2\" "
                                            "idx=\"3\" vid=\"201\" new_id_status=\"7\"/>")
                                 .arg(ProgramVersion, StrToBase64(body.toUtf8()));
    EXPECT_TRUE(QString::fromUtf8(xml).contains(expected)) << xml.toStdString();

    // The same file given twice makes two rows. The import does not look for an equal script; it
    // gives each row a key of its own.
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

// A body marked or valid as UTF-8 is UTF-8, any other Windows-1251 (as the
// modules and archives of earlier versions hold them), whatever the file
// declares; it goes back out in the encoding it came in: into the table on
// import, into a module on export, and after an edit, unless the edit added
// a character Windows-1251 lacks.
TEST_F(EventModules, ABodyIsReadInItsEncodingAndWrittenBackInIt)
{
    const QString legacy = QStringLiteral("begin\r\n  // Наценка «Ёжик»\r\nend.");
    // The bytes decide, not the declaration. D0 B0 is valid UTF-8 and reads as "а" even under a
    // windows-1251 declaration, while a lone C0 cannot be UTF-8 and reads as the Windows-1251 "А"
    // even under a UTF-8 one.
    const struct
    {
        QByteArray declaration;
        QByteArray bytes;
        QString body;
        TEventBodyCoding coding;
    } cases[] = {
        {"<?xml version=\"1.0\"?>", "var a = 1;", QStringLiteral("var a = 1;"), TEventBodyCoding::Utf8},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>", "\xD0\xB0", QStringLiteral("а"), TEventBodyCoding::Utf8},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "\xC0", QStringLiteral("А"), TEventBodyCoding::Cp1251},
        {"<?xml version=\"1.0\"?>", cp1251::encode(legacy), legacy, TEventBodyCoding::Cp1251},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>", "\xEF\xBB\xBF\xD0\xB0\r\n",
         QStringLiteral("\uFEFFа\r\n"), TEventBodyCoding::Utf8},
        {"<?xml version=\"1.0\"?>", QStringLiteral("// ✓ 😀 Ёжик").toUtf8(), QStringLiteral("// ✓ 😀 Ёжик"),
         TEventBodyCoding::Utf8},
        // A mark followed by Windows-1251 text: the mark stays in the text.
        {"<?xml version=\"1.0\"?>", "\xEF\xBB\xBF" + cp1251::encode(legacy), QChar(0xFEFF) + legacy,
         TEventBodyCoding::Cp1251},
        // Ends inside a UTF-8 sequence.
        {"<?xml version=\"1.0\"?>", "\x61\xE6", QStringLiteral("aж"), TEventBodyCoding::Cp1251},
        {"<?xml version=\"1.0\"?>", "\xEF\xBB\xBF\xD0", QStringLiteral("\uFEFFР"), TEventBodyCoding::Cp1251},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const QByteArray xml = c.declaration + "<Moduls_Zelko><event name=\"e\" body=\"" +
                               StrToBase64(c.bytes).toLatin1() + "\" idx=\"1\" vid=\"101\"/></Moduls_Zelko>";
        const QList<TEventScriptRow> read = ReadEventModule(xml);
        ASSERT_EQ(read.size(), 1);
        EXPECT_EQ(read[0].BODY, c.body);
        EXPECT_EQ(read[0].BODY_CODING, c.coding);
        // The version is passed in apart from the row. The base64 has to match the original
        // exactly, so the row's coding must be used to turn the text back into bytes.
        const QString exported = QString::fromUtf8(EventModuleXml(read[0], ProgramVersion));
        EXPECT_TRUE(exported.contains(QStringLiteral("body=\"") + StrToBase64(c.bytes) + QLatin1Char('"')));

        ASSERT_EQ(ImportEventModules(m_data.IBTransaction1, {write(QStringLiteral("m%1.zlm").arg(++n), xml)}), 1);
        // New keys are the highest, so this finds the row just imported.
        const int id = scalar(QStringLiteral("select max(ID_EVENT) from SPR_EVENTS")).toInt();
        EXPECT_EQ(storedBody(id), c.bytes);
        TEventScriptRow row = LoadEventScript(m_data.IBTransaction1, id);
        EXPECT_EQ(row.BODY, c.body);
        const QString edit = QStringLiteral("\r\n// Правка");
        // The added text has only letters that Windows-1251 knows, so the row keeps its coding and
        // the old bytes stay as the beginning of the new ones.
        row.BODY += edit;
        ASSERT_TRUE(SaveEventScript(m_data, row));
        EXPECT_EQ(storedBody(id), c.bytes + (c.coding == TEventBodyCoding::Cp1251 ? cp1251::encode(edit) : edit.toUtf8()));
        // Windows-1251 has no check mark. Only the text is compared, since a body that came in
        // that encoding cannot keep it here.
        row.BODY += QStringLiteral(" ✓");
        ASSERT_TRUE(SaveEventScript(m_data, row));
        EXPECT_EQ(LoadEventScript(m_data.IBTransaction1, id).BODY, row.BODY);
    }
    EXPECT_EQ(EventBodyBytes(legacy, TEventBodyCoding::Cp1251), cp1251::encode(legacy));
    EXPECT_EQ(EventBodyBytes(legacy, TEventBodyCoding::Utf8), legacy.toUtf8());
}

TEST_F(EventModules, ABadFileImportsNothing)
{
    const QByteArray good = "<event name=\"good\" body=\"" + StrToBase64("var a = 1;").toLatin1() +
                            "\" idx=\"1\" vid=\"101\"/>";
    // Imported ahead of each bad file, so that an empty table afterwards shows the undoing and not
    // just a failure on the first file.
    const QString goodFile = write(QStringLiteral("good.zlm"), module(good));
    struct Case
    {
        const char *name;
        QByteArray content;
        QString message;
    };
    // "abc" has three characters where base64 comes in groups of four, and an event without a body
    // fails with the same message. The cut module ends after 60 bytes, right behind "body=". A
    // well-formed file with another root is refused for its format.
    const QList<Case> cases = {
        {"base64.zlm", module(good + "<event name=\"bad\" body=\"abc\"/>"),
         QStringLiteral("Base64ToStr: illegal input length!")},
        {"nobody.zlm", module(good + "<event name=\"empty\"/>"), QStringLiteral("Base64ToStr: illegal input length!")},
        {"notxml.zlm", "this is no module", QString()},
        {"cut.zlm", module(good).left(60), QString()},
        {"root.zlm", "<?xml version=\"1.0\"?><Reports>" + good + "</Reports>", msg(MsgId::UiIllegalFileFormat)},
        // An entity would multiply a small file many times over.
        {"entity.zlm",
         "<?xml version=\"1.0\"?><!DOCTYPE Moduls_Zelko [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><Moduls_Zelko>" +
             good + "<event name=\"&e;&e;&e;\"/></Moduls_Zelko>",
         msg(MsgId::UiIllegalFileFormat)},
    };
    for (const Case &c : cases) {
        const QString bad = write(QString::fromLatin1(c.name), c.content);
        try {
            ImportEventModules(m_data.IBTransaction1, {goodFile, bad});
            ADD_FAILURE() << c.name << " imported";
        } catch (const TEventModuleError &e) {
            // The message begins with the path of the file at fault, so that among several chosen
            // files the user can find the bad one.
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
    // Here the file itself is readable and the refusal comes from the database, so the error is an
    // fb::Error and not a TEventModuleError.
    EXPECT_THROW(ImportEventModules(m_data.IBTransaction1, {goodFile, tooLong}), fb::Error);
    EXPECT_EQ(rows(), 0);
    // The good file goes in alone, so none of the refusals above was due to it, and the
    // transaction still works after them.
    EXPECT_EQ(ImportEventModules(m_data.IBTransaction1, {goodFile}), 1);
}

// A file is judged by its size before it is read: one past the bound (here
// a sparse file of a terabyte, which reading whole could never hold) is
// refused without taking its size in memory, one of the bound itself (the
// largest module the reader takes) is read.
TEST_F(EventModules, AFileLargerThanAnyModuleIsRefusedByItsSize)
{
    const QByteArray good = "<event name=\"good\" body=\"" + StrToBase64("var a = 1;").toLatin1() + "\"/>";
    QByteArray largest = module(good);
    // XML allows white space after the root element, so line feeds bring the module to exactly the
    // bound without changing what it says.
    largest.append(QByteArray(MaxEventModuleBytes - largest.size(), '\n'));
    const QString largestFile = write(QStringLiteral("largest.zlm"), largest);
    largest.clear();
    EXPECT_EQ(ImportEventModules(m_data.IBTransaction1, {largestFile}), 1);
    exec(QStringLiteral("delete from SPR_EVENTS"));

    const QString goodFile = write(QStringLiteral("good.zlm"), module(good));
    const struct
    {
        const char *name;
        qint64 size;
    } cases[] = {{"past.zlm", MaxEventModuleBytes + 1}, {"terabyte.zlm", 1ll << 40}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The file starts as a complete valid module and is then only lengthened, with no data
        // written for the added part.
        const QString bad = write(QString::fromLatin1(c.name), module(good));
        ASSERT_TRUE(QFile::resize(bad, c.size));
        try {
            ImportEventModules(m_data.IBTransaction1, {goodFile, bad});
            ADD_FAILURE() << "imported";
        } catch (const TEventModuleError &e) {
            // The whole message is compared here: the path and the general text for a wrong file
            // format.
            EXPECT_EQ(e.message(), bad + QStringLiteral(": ") + msg(MsgId::UiIllegalFileFormat));
        }
        EXPECT_EQ(rows(), 0);
        QFile::remove(bad);
    }
}

// The export writes no module the import would refuse: the largest script
// whose module fits the bound goes out and comes back whole; one three bytes
// longer (one more group of its encoding) is refused with its message, and
// the file chosen keeps what it held.
TEST_F(EventModules, TheExportWritesNoModuleTheImportWouldRefuse)
{
    TEventScriptRow row;
    row.VID = EventVidAksNaborAdd;
    row.NAME = QStringLiteral("Большой");
    row.IS_ACT = QStringLiteral("F");
    row.BODY = QStringLiteral("abc");
    ASSERT_TRUE(SaveEventScript(m_data, row));
    // "abc" takes four characters in base64, so the size less 4 is what the module needs around
    // its body.
    const qint64 overhead =
        EventModuleXml(LoadEventScript(m_data.IBTransaction1, row.ID_EVENT), ProgramVersion).size() - 4;
    // Four characters carry three bytes, and the division drops an unfinished group: with 4003
    // characters free there are 1000 groups, so 3000 bytes. That leaves at most 3 characters
    // unused, which the two size checks below confirm.
    const qint64 largest = (MaxEventModuleBytes - overhead) / 4 * 3;
    row.BODY = QString(largest, QLatin1Char('a'));
    // The third argument is the key the row is stored under, so this changes the existing row.
    ASSERT_TRUE(SaveEventScript(m_data, row, row.ID_EVENT));
    const QString fits = file(QStringLiteral("fits.zlm"));
    ExportEventModule(m_data.IBTransaction1, row.ID_EVENT, fits);
    EXPECT_LE(QFileInfo(fits).size(), MaxEventModuleBytes);
    EXPECT_GT(QFileInfo(fits).size(), MaxEventModuleBytes - 4);

    // Three bytes make one more group of four characters, more than the at most 3 left over.
    row.BODY.append(QStringLiteral("bbb"));
    ASSERT_TRUE(SaveEventScript(m_data, row, row.ID_EVENT));
    // The size has to be judged before the target is opened for writing, because opening it would
    // already empty the file.
    const QString kept = write(QStringLiteral("kept.zlm"), "before");
    try {
        ExportEventModule(m_data.IBTransaction1, row.ID_EVENT, kept);
        ADD_FAILURE() << "exported";
    } catch (const TEventModuleError &e) {
        EXPECT_EQ(e.message(), msgFormat(MsgId::EventModuleTooLarge, QString::number(MaxEventModuleBytes)));
    }
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), QByteArray("before"));

    exec(QStringLiteral("delete from SPR_EVENTS"));
    EXPECT_EQ(ImportEventModules(m_data.IBTransaction1, {fits}), 1);
    fb::Query q(m_data.IBTransaction1, QStringLiteral("select ID_EVENT from SPR_EVENTS"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(storedBody(q.value(0).toInt()).size(), largest);
}

TEST_F(EventModules, FilesOfEarlierVersionsAndMissingAttributesAreRead)
{
    const QString legacy = QStringLiteral("begin\r\n  // Наценка\r\nend.");
    // The note, the other element and the child inside the event are to be passed over. The index
    // is no number and the status is missing; both are read as 0.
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
    // The right is looked up at each save, so switching it in the middle of the test takes effect
    // at once.
    m_data.Rights[Right::EventSetup] = false;
    TEventScriptRow row;
    row.VID = EventVidAfterIzdSave;
    row.NAME = QStringLiteral("s");
    row.BODY = QStringLiteral("var a;");
    row.IS_ACT = QStringLiteral("T");
    EXPECT_FALSE(SaveEventScript(m_data, row));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::NoRightForOperation)});
    EXPECT_EQ(rows(), 0);

    // An inactive script may be stored without the right; only the step from inactive to active
    // asks for it.
    row.IS_ACT = QStringLiteral("F");
    ASSERT_TRUE(SaveEventScript(m_data, row));
    row.IS_ACT = QStringLiteral("T");
    row.NAME = QStringLiteral("changed");
    // A refused save stores nothing at all: the new name is dropped together with the activation.
    EXPECT_FALSE(SaveEventScript(m_data, row));
    EXPECT_EQ(LoadEventScript(m_data.IBTransaction1, row.ID_EVENT).NAME, QStringLiteral("s"));

    m_data.Rights[Right::EventSetup] = true;
    ASSERT_TRUE(SaveEventScript(m_data, row));
    // Keeping an active script active, under a new key, needs no right.
    m_data.Rights[Right::EventSetup] = false;
    // The row moves from its old key to 40. The old key has to be passed along, for it tells the
    // save which row to change and that it was active already.
    const int oldId = row.ID_EVENT;
    row.ID_EVENT = 40;
    row.IDX = 5;
    ASSERT_TRUE(SaveEventScript(m_data, row, oldId));
    const TEventScriptRow stored = LoadEventScript(m_data.IBTransaction1, 40);
    EXPECT_EQ(stored.IS_ACT, QStringLiteral("T"));
    EXPECT_EQ(stored.IDX, 5);
    EXPECT_EQ(rows(), 1);
    // One message for each of the two refusals, and none from the saves that were allowed.
    EXPECT_EQ(boxes.texts().size(), 2);
}

} // namespace
