/*
 * Drives the window that lists event scripts in a tree of kinds, through its actions and against
 * real rows of SPR_EVENTS. SetUp stores five scripts, a test selects a node or script, triggers an
 * action and compares the rows shown. Actions that open a dialog block until it closes, so the
 * handler that fills it in, or the queued answer to a question, must be in place before the action
 * is called.
 */
#include "orders/EventScripts.h"
#include "orders/FrmEventsScript.h"
#include "orders/ScriptEditor.h"
#include "tests/core/forms/NextModal.h"
#include "tests/orders/MainWindowFixture.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

class EventsScriptList : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_data.Rights.fill(true);
        exec(QStringLiteral("delete from SPR_EVENTS"));
        int id = 0;
        // Ids follow the order of this list, from 1 to 5. Script b is stored before a but has the
        // higher IDX, so a list in id order would be noticed.
        for (const auto &[vid, idx, name] : {std::tuple{101, 2, "b"}, std::tuple{101, 1, "a"}, std::tuple{100, 5, "group"},
                                            std::tuple{201, 1, "set"}, std::tuple{301, 1, "total"}})
            exec(QStringLiteral("insert into SPR_EVENTS (ID_EVENT, VID, IDX, IS_ACT, NAME) values (:id, :vid, :idx, 'T', :name)"),
                 {{"id", ++id}, {"vid", vid}, {"idx", idx}, {"name", QString::fromLatin1(name)}});
    }

    // Keeps the order of Rows(), so comparing the result checks the sorting as well as the
    // content.
    static QStringList names(const TFrmEventsScript &window)
    {
        QStringList list;
        for (const TEventScriptListRow &r : window.Rows())
            list << r.NAME;
        return list;
    }

    const TEventScriptHooks noWindow;
    MsgRecorder boxes;
};

TEST_F(EventsScriptList, ANodeShowsTheScriptsOfItsKind)
{
    TFrmEventsScript window(m_data, noWindow);
    window.show();
    EXPECT_EQ(window.TV->topLevelItem(0)->text(0), QStringLiteral("События"));
    EXPECT_EQ(window.TV->topLevelItem(0)->child(1)->child(0)->text(0), QStringLiteral("Добавление комплекта"));
    // Kind 0 shows everything, and a round hundred shows its own scripts and those of the kinds
    // below it: 200 lists "set", which is filed under 201. Kind sorts before IDX, so "group" with
    // IDX 5 precedes "a" with IDX 1.
    const struct
    {
        int vid;
        QStringList names;
    } cases[] = {
        {0, {"group", "a", "b", "set", "total"}},
        {100, {"group", "a", "b"}},
        {101, {"a", "b"}},
        {200, {"set"}},
        {201, {"set"}},
        {300, {"total"}},
    };
    for (const auto &c : cases) {
        window.SelectVid(c.vid);
        EXPECT_EQ(window.SelectedVid(), c.vid);
        EXPECT_EQ(names(window), c.names) << c.vid;
    }
    window.reject();
}

TEST_F(EventsScriptList, AddUnderANodeDeleteAndMoveThroughModuleFiles)
{
    TFrmEventsScript window(m_data, noWindow);
    window.show();
    window.SelectVid(0);
    window.AAdd->trigger(); // the root takes no scripts: nothing opens

    window.SelectVid(EventVidAccGroup);
    {
        // The handler runs while AAddExecute is still waiting on the editor; its click on BtnOk
        // lets that call return.
        NextModal<TFrmEEventsScript> answer([](TFrmEEventsScript &editor) {
            EXPECT_EQ(editor.fsBody->toPlainText(), EventScriptTemplate());
            editor.EName->setText(QStringLiteral("Итог группы"));
            editor.BtnOk->click();
        });
        window.AAddExecute();
    }
    ASSERT_EQ(names(window), QStringList({"Итог группы", "total"}));
    // The new script is the current one after adding, which is how the test learns its id.
    const int added = window.CurrentId();
    const TEventScriptRow stored = LoadEventScript(m_data.IBTransaction1, added);
    EXPECT_EQ(stored.VID, EventVidAccGroup) << "a script filed under a group keeps the group's kind";
    EXPECT_EQ(stored.IS_ACT, QStringLiteral("F"));

    QTemporaryDir tmp;
    {
        NextModal<QFileDialog> save([&](QFileDialog &d) {
            EXPECT_TRUE(d.selectedFiles().value(0).endsWith(QStringLiteral("/Итог группы.zlm")));
            d.selectFile(tmp.filePath(QStringLiteral("total.zlm")));
            // accept() is protected in QFileDialog but public in QDialog, hence the cast.
            static_cast<QDialog &>(d).accept();
        });
        window.AExportExecute();
    }
    {
        NextModal<QFileDialog> open([&](QFileDialog &d) {
            d.selectFile(tmp.filePath(QStringLiteral("total.zlm")));
            static_cast<QDialog &>(d).accept();
        });
        window.AImportExecute();
    }
    // The import adds a row and replaces none: the added script, its copy and "total" make three.
    ASSERT_EQ(window.Rows().size(), 3);
    for (const TEventScriptListRow &r : window.Rows()) {
        if (r.ID_EVENT != added && r.NAME == QLatin1String("Итог группы")) {
            EXPECT_EQ(r.IS_ACT, QStringLiteral("F")) << "imported scripts arrive inactive";
        }
    }

    // Original and copy now share a name, so the one to delete is chosen by id.
    window.SelectScript(added);
    boxes.queueAnswer(MsgAnswer::No);
    window.ADelExecute();
    EXPECT_EQ(window.Rows().size(), 3);
    boxes.queueAnswer(MsgAnswer::Yes);
    window.ADelExecute();
    EXPECT_EQ(names(window).size(), 2);
    // The name is still listed because the imported copy is a script of its own and outlives the
    // original.
    EXPECT_TRUE(names(window).contains(QStringLiteral("Итог группы")));
    EXPECT_NE(window.CurrentId(), added);
    EXPECT_EQ(boxes.texts(), QStringList({"Удалить?", "Удалить?"}));
    window.reject();
}

} // namespace
