/*
 * Drives the event script editor without a person: fields are set directly, Post() stores the
 * script and DebugRun() runs it against the test database. The fixture supplies the hooks the
 * editor calls, counts document refreshes and records message boxes, whose answers are queued
 * beforehand. What a run did is judged by the DEBUG row in SPR_CONST, read in the editor's own
 * transaction and, for committed data, through a second connection.
 */
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "orders/EventScripts.h"
#include "orders/ScriptEditor.h"
#include "platform/script/ScriptWorker.h"
#include "platform/fb/Connection.h"
#include "tests/orders/MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

class ScriptEditor : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Leftover scripts and a leftover DEBUG row would falsify the checks, which take a missing
        // row as proof that nothing was written.
        exec(QStringLiteral("delete from SPR_EVENTS"));
        exec(QStringLiteral("delete from SPR_CONST where NAME = 'DEBUG'"));
        // Both hooks capture the fixture, so an editor using them must not outlive it.
        events.RefreshAccCnt = [this] { ++refreshes; };
        // The reference return type is needed: a deduced one would ask for a copy of the workers,
        // and the waiting count checked later would not be theirs.
        events.Workers = [this]() -> TScriptWorkers & { return workers; };
    }

    // The DEBUG constant as this transaction and as another workstation see it.
    QString debugValue(fb::Transaction &tr)
    {
        fb::Query q(tr, QStringLiteral("select S_VALUE from SPR_CONST where NAME = 'DEBUG'"));
        q.execute();
        // A marker for a missing row, which an empty value could not be told from.
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    QString published()
    {
        // A connection of its own sees only what has been committed, unlike debugValue() on the
        // editor's transaction.
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        return debugValue(tr);
    }

    static QString writesDebug()
    {
        // Four lines that store both ids and ask for a refresh; ids 12 and 34 leave the value
        // 12/34.
        return QStringLiteral("var q = Basa.query(\"insert into SPR_CONST (NAME, S_VALUE) values ('DEBUG', :v)\");\n"
                              "q.setParam('v', id_doc_acc + '/' + id_str);\n"
                              "q.exec();\n"
                              "RefreshCurrentDoc();\n");
    }

    // The workers of the table the editor is given, which counts the refresh
    // calls.
    TScriptWorkers workers;
    TEventScriptHooks events;
    int refreshes = 0;
    MsgRecorder boxes;
};

TEST_F(ScriptEditor, OkWritesTheFieldsAndAGroupKindStaysUnlessAMomentIsChosen)
{
    TEventScriptRow row;
    row.VID = EventVidAccGroup;
    row.BODY = EventScriptTemplate();
    TFrmEEventsScript editor(m_data, events, row);
    EXPECT_EQ(editor.CmbVid->count(), 3);
    // The group kind is not among the three moments on offer, so nothing is selected, and Post()
    // must then leave VID as it was.
    EXPECT_EQ(editor.CmbVid->currentIndex(), -1);
    EXPECT_EQ(editor.fsBody->toPlainText().split(QLatin1Char('\n')).size(), 12);
    editor.EName->setText(QStringLiteral("Итог"));
    editor.EIdx->setValue(4);
    ASSERT_TRUE(editor.Post());
    // The editor works on the caller's row: the new id arrives in it and serves to load the script
    // again.
    ASSERT_GT(row.ID_EVENT, 0);
    TEventScriptRow stored = LoadEventScript(m_data.IBTransaction1, row.ID_EVENT);
    EXPECT_EQ(stored.VID, EventVidAccGroup);
    EXPECT_EQ(stored.NAME, QStringLiteral("Итог"));
    EXPECT_EQ(stored.IDX, 4);
    EXPECT_EQ(stored.IS_ACT, QStringLiteral("F"));
    EXPECT_EQ(stored.BODY, EventScriptTemplate());

    editor.CmbVid->setCurrentIndex(editor.CmbVid->findData(int(EventVidBeforeAccSum)));
    // The check mark is outside the Cyrillic single-byte code pages, so its return shows that the
    // body is not forced through one.
    editor.fsBody->setPlainText(QStringLiteral("// ✓"));
    // Without the right Post() refuses with a message but the entered values stay in the editor,
    // so the second Post() saves them unchanged.
    m_data.Rights[Right::EventSetup] = false;
    editor.CbIsAct->setChecked(true);
    EXPECT_FALSE(editor.Post());
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::NoRightForOperation)});
    m_data.Rights[Right::EventSetup] = true;
    ASSERT_TRUE(editor.Post());
    stored = LoadEventScript(m_data.IBTransaction1, row.ID_EVENT);
    EXPECT_EQ(stored.VID, EventVidBeforeAccSum);
    EXPECT_EQ(stored.IS_ACT, QStringLiteral("T"));
    EXPECT_EQ(stored.BODY, QStringLiteral("// ✓"));
}

// The editor shows line ends as LF; a body keeps its own bytes through OK,
// unchanged or edited.
TEST_F(ScriptEditor, OkKeepsTheBodysLineEndsAndByteOrderMark)
{
    // An untouched body comes back byte for byte. In an edited one the typed LF takes the body's
    // own line end: CRLF in the second case, LF in the third.
    const struct
    {
        QString body;
        QString typed; // appended in the editor; nothing for an OK without a change
        QString stored;
    } cases[] = {
        {QStringLiteral("\uFEFFvar a = 1;\r\nvar b = 2;\r\n"), {},
         QStringLiteral("\uFEFFvar a = 1;\r\nvar b = 2;\r\n")},
        {QStringLiteral("var a = 1;\r\n"), QStringLiteral("\nvar c;"), QStringLiteral("var a = 1;\r\n\r\nvar c;")},
        {QStringLiteral("var a = 1;\nvar b;"), QStringLiteral("\nvar c;"), QStringLiteral("var a = 1;\nvar b;\nvar c;")},
    };
    for (const auto &c : cases) {
        TEventScriptRow row;
        row.VID = EventVidAccGroup;
        row.BODY = c.body;
        TFrmEEventsScript editor(m_data, events, row);
        // With nothing typed the text is not even set again, so this case is a plain OK.
        if (!c.typed.isEmpty())
            editor.fsBody->setPlainText(editor.fsBody->toPlainText() + c.typed);
        ASSERT_TRUE(editor.Post());
        EXPECT_EQ(LoadEventScript(m_data.IBTransaction1, row.ID_EVENT).BODY, c.stored) << c.body.toStdString();
    }
}

TEST_F(ScriptEditor, ADebugRunThatDoesNotCompileShowsMessageAndPosition)
{
    TEventScriptRow row;
    TFrmEEventsScript editor(m_data, events, row);
    // The bad line is the fifth, after the four of writesDebug(), and its semicolon is the ninth
    // character, hence 5:9. The script is rejected as a whole: the valid lines before it do not
    // run either, so there is no DEBUG row and no refresh.
    editor.fsBody->setPlainText(writesDebug() + QStringLiteral("var x = ;\n"));
    editor.DebugRun(5, 6);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts().first(), QStringLiteral("Ошибка - проверьте модуль\nСообщение: "
                                                    "SyntaxError: Expected token `numeric literal'\nПозиция: 5:9"));
    EXPECT_EQ(debugValue(m_data.IBTransaction1), QStringLiteral("<none>"));
    EXPECT_EQ(refreshes, 0);
}

TEST_F(ScriptEditor, ADebugRunIsKeptOnlyWhenConfirmed)
{
    TEventScriptRow row;
    TFrmEEventsScript editor(m_data, events, row);
    editor.fsBody->setPlainText(writesDebug());

    // Queued before the run, because the question is asked inside DebugRun().
    boxes.queueAnswer(MsgAnswer::No);
    editor.DebugRun(0, 0);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Процедура завершена\nСохранить изменения?")});
    // The script's refresh call went through, yet the answer No takes back the row it had
    // inserted.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(debugValue(m_data.IBTransaction1), QStringLiteral("<none>"));

    boxes.queueAnswer(MsgAnswer::Yes);
    editor.DebugRun(12, 34);
    EXPECT_EQ(debugValue(m_data.IBTransaction1), QStringLiteral("12/34"));
    // Yes also commits: the value is visible from another connection.
    EXPECT_EQ(published(), QStringLiteral("12/34"));
    // The runs leased the workers of the table and gave them back.
    EXPECT_EQ(workers.waiting(), 2u);

    // A run that fails undoes what it wrote and asks nothing.
    boxes.clear();
    editor.fsBody->setPlainText(QStringLiteral("Basa.query(\"delete from SPR_CONST where NAME = 'DEBUG'\").exec();\n"
                                               "throw new Error('стоп');"));
    editor.DebugRun(0, 0);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Error: стоп\nПозиция: 2")});
    EXPECT_EQ(debugValue(m_data.IBTransaction1), QStringLiteral("12/34"));
}

TEST_F(ScriptEditor, TheDebugDialogReadsTheOrderAndTheLine)
{
    // Empty fields read as 0, blanks around a number are ignored and negative numbers pass. The
    // third field has no influence, even with text in it.
    TFrmEnterValueFromDebugEvent dialog;
    EXPECT_EQ(dialog.Values(), std::make_pair(0, 0));
    dialog.EId_Doc_Acc->setText(QStringLiteral(" 17 "));
    dialog.EId_Izd->setText(QStringLiteral("-3"));
    dialog.Eid_part->setText(QStringLiteral("not read"));
    EXPECT_EQ(dialog.Values(), std::make_pair(17, -3));
    // Not a whole number, so Values() returns nothing and accept() must show the message and keep
    // the dialog open.
    dialog.EId_Izd->setText(QStringLiteral("3.5"));
    EXPECT_FALSE(dialog.Values());
    // Shown first, since otherwise isVisible() could not tell a refused accept() from a successful
    // one.
    dialog.show();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::UiInvalidEditValue)});
    dialog.reject();
}

TEST_F(ScriptEditor, Screenshot)
{
    TEventScriptRow row;
    row.VID = EventVidAfterIzdSave;
    row.IDX = 1;
    row.IS_ACT = QStringLiteral("T");
    row.NAME = QStringLiteral("Наценка на створки");
    // Only displayed, not run or saved. It mixes block and line comments, both kinds of quotes,
    // numbers and Cyrillic text to give the picture varied content.
    row.BODY = QStringLiteral("/* Наценка 5% на изделия с створками */\n"
                              "var q = Basa.query('select KOL, NAME from DOC_ACC_CNT where ID_STR = :str');\n"
                              "q.setParam('str', id_str);\n"
                              "for (q.open(); !q.eof; q.next()) {\n"
                              "    if (q.field('KOL') > 10)\n"
                              "        throw new Error(\"Слишком много: \" + q.field('NAME'));\n"
                              "}\n"
                              "q.close();\n"
                              "RefreshCurrentDoc(); // обновить строки\n");
    TFrmEEventsScript editor(m_data, events, row);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QTreeWidget *tree = editor.fsTree1;
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 2);
    EXPECT_GT(tree->topLevelItem(3)->child(0)->childCount(), 5);
    const QImage picture = editor.grab().toImage();
    EXPECT_EQ(picture.size(), editor.size() * editor.devicePixelRatio());
    QTemporaryDir folder;
    // Without ZB_SHOTS_DIR the picture goes to a folder that is deleted when the test ends.
    const QString dir = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : folder.path();
    EXPECT_TRUE(picture.save(QDir(dir).filePath(QStringLiteral("script_editor.png"))));
    editor.reject();
}

} // namespace
