#include "EditorFixture.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/EditorGlView.h"
#include "editor/FrmEDocAccCnt.h"
#include "editor/inspector/InspCalc.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <GL/gl.h>
#include <GL/glu.h>

using namespace edtest;

namespace {

// The window's callbacks capture this fixture, so a test may change price or calc_messages after
// Show() and the next calculation sees the new value. Windows are locals of the test body and so
// are gone before these members.
class FrmEDocAccCntTest : public ::testing::Test
{
protected:
    FrmEDocAccCntTest() : books_(Books()) {}

    // A window over the document, shown, with its product built.
    std::unique_ptr<TFrmEDocAccCnt> Show(const QByteArray &document)
    {
        auto w = std::make_unique<TFrmEDocAccCnt>(&engine_);
        // Both callbacks must be in place before show(), because the product is calculated and
        // priced while the window opens.
        w->ctl.recalc = [this](TQXIzd &izd, bool) {
            build::RecalcFrames(izd);
            izd.calc_messages = calc_messages;
        };
        w->ctl.price = [this](const TQXIzd &) { return price; };
        w->SetDocument(document);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // Loading finishes in the event loop. The wait also ends when the window has closed
        // itself, so a failed load does not use up the 5 seconds; callers therefore check Izd()
        // before using it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->Izd() != nullptr || !w->isVisible(); }, 5000));
        return w;
    }

    static QByteArray Rectangle(int w, int h)
    {
        TQXIzd izd{nullptr};
        build::SetUpProduct(izd);
        // The colour comes from the current SprCache, so this works only while books_ is in scope.
        izd.color = SprCache::current().books().colors.first();
        izd.MakeRectangle(w, h);
        return SaveIzdDocument(izd);
    }

    static QAction *Action(TFrmEDocAccCnt &w, const char *name)
    {
        // The lookup goes by object name and gives null for an unknown one. Callers use the result
        // unchecked, so the name has to match exactly.
        return w.findChild<QAction *>(QLatin1String(name));
    }

    build::StandInEngine engine_;
    SprCacheScope books_;
    double price = 1234.5;
    QStringList calc_messages;
};

TEST_F(FrmEDocAccCntTest, OpensAWholeProductWithItsPages)
{
    auto w = Show(Rectangle(1000, 1500));
    ASSERT_TRUE(w->Izd());
    ASSERT_TRUE(w->View()->glReady()) << w->View()->glError().toStdString();
    QStringList tabs;
    for (int i = 0; i < w->cxPageControl3->count(); ++i)
        tabs << w->cxPageControl3->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Инспектор", "Сообщения", "Дополнительно", "Аксессуары"}));
    EXPECT_EQ(w->cxPageControl3->currentIndex(), 0);
    EXPECT_EQ(w->Label4->text(), PriceText(1234.5, QString()));
    EXPECT_FALSE(Action(*w, "AUndo")->isEnabled());
    EXPECT_FALSE(Action(*w, "ADelElem")->isEnabled());
    EXPECT_EQ(Action(*w, "AUndo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(Action(*w, "ARshIzd")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F9));
    EXPECT_EQ(Action(*w, "ADelElem")->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(Action(*w, "ACancel")->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->L1->text().startsWith(msg(MsgId::EditorDrawing)); }, 5000));
    // The product is unchanged since it was opened, so cancelling must close the window without a
    // question.
    MsgRecorder boxes;
    w->ACancelExecute();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), ResultCancel);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmEDocAccCntTest, GridStepThatIsNoPositiveNumberKeepsTheOldOne)
{
    auto w = Show(Rectangle(1000, 1500));
    for (const char *bad : {"abc", "0", "-10"}) {
        // A new recorder for each round, so that texts() holds only the box of this value.
        MsgRecorder boxes;
        w->EStepGrid->setText(QString::fromLatin1(bad));
        // setText() does not emit editingFinished, the signal on which the step is checked, so the
        // test emits it by hand.
        emit w->EStepGrid->editingFinished();
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorBadGridStep)}) << bad;
        EXPECT_EQ(w->EStepGrid->text(), u"50");
        EXPECT_EQ(w->FGridStep, 50);
    }
    w->EStepGrid->setText(QStringLiteral("20"));
    emit w->EStepGrid->editingFinished();
    EXPECT_EQ(w->FGridStep, 20);
    EXPECT_EQ(w->View()->gridStep, 20);
}

TEST_F(FrmEDocAccCntTest, NewProductAsksOnCancel)
{
    auto w = Show(NewRequest(900, 1200));
    ASSERT_TRUE(w->Izd());
    // A new product can be undone as soon as it opens, unlike the loaded one above, and so
    // cancelling has something to ask about.
    EXPECT_TRUE(Action(*w, "AUndo")->isEnabled());
    MsgRecorder boxes;
    // The answer is queued first because the box is raised and answered inside the call.
    boxes.queueAnswer(MsgAnswer::Cancel);
    w->ACancelExecute();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorAskSaveProduct)});
    boxes.queueAnswer(MsgAnswer::No);
    // Answering No closes the window with ResultAbort, which callers can tell from the
    // ResultCancel of an unchanged product.
    w->reject();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), ResultAbort);
}

TEST_F(FrmEDocAccCntTest, OkRefusesAboveTheLimitAndHandsBackTheTopSnapshot)
{
    auto w = Show(Rectangle(1000, 1500));
    ASSERT_TRUE(w->Izd());
    // Writing to the model leaves the undo stack alone; the AAddInUndo action then records the
    // moved corner as snapshot 1, above the opening one at 0.
    static_cast<TQXSoed *>(w->Izd()->FindObjectById(CornerTR))->x = 1200;
    Action(*w, "AAddInUndo")->trigger();
    MsgRecorder boxes;
    // One hundredth above the limit is refused, while exactly 10000000 passes further down. The
    // price is asked for again on each OK, so changing the member is enough.
    price = 10000000.01;
    w->AOkExecute();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorProductCalcError)});
    // With the price now within the limit, a calculation message alone still keeps the window open
    // and is listed in LBMessage.
    calc_messages = {QStringLiteral("Нет соединения")};
    price = 10000000;
    w->AOkExecute();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->LBMessage->topLevelItemCount(), 1);
    calc_messages.clear();
    w->AOkExecute();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), ResultOk);
    EXPECT_EQ(w->Document(), w->ctl.undo.At(1));
    QString message;
    // Loading the returned document again proves that it holds the moved corner and not the
    // product as opened.
    auto back = LoadIzdDocument(w->Document(), nullptr, message);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<TQXSoed *>(back->FindObjectById(CornerTR))->x, 1200);
}

TEST_F(FrmEDocAccCntTest, BadDocumentClosesWithoutSaving)
{
    // The recorder must exist before show(), since the box comes up while the window loads the
    // document and closes itself.
    MsgRecorder boxes;
    auto w = std::make_unique<TFrmEDocAccCnt>(&engine_);
    w->SetDocument(QByteArray("<Orvanex_4><izd vid=\"3\"/></Orvanex_4>"));
    w->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 5000));
    EXPECT_EQ(w->result(), ResultNone);
    EXPECT_FALSE(w->Izd());
    ASSERT_EQ(boxes.shown().size(), 1);
}

// Draws a square of 100 x 100 model units at (x, y) under the given name.
void Square(int name, float x, float y)
{
    // The name is set before glBegin, as OpenGL does not allow glLoadName between glBegin and
    // glEnd. Names are unsigned there, so -1 goes in as 4294967295 and comes back as -1 once read
    // as qint32.
    glLoadName(GLuint(name));
    glBegin(GL_QUADS);
    glVertex3f(x, y, 0);
    glVertex3f(x + 100, y, 0);
    glVertex3f(x + 100, y + 100, 0);
    glVertex3f(x, y + 100, 0);
    glEnd();
}

TEST_F(FrmEDocAccCntTest, PickPassNamesWhatLiesUnderThePixel)
{
    auto w = Show(Rectangle(1000, 1000));
    ASSERT_TRUE(w->View()->glReady());
    int drawn = 150;
    // The view calls this for the pick pass too, so the squares drawn here are what Pick() can
    // find.
    w->View()->drawProduct = [&](gl::GlApi &, bool) {
        Square(Glass, 450, 450);
        for (int i = 0; i < drawn; ++i)
            Square(-1 - i, 0, 0);
    };
    w->View()->update();
    QTest::qWait(0);
    // The pixel of a model point: through the view's own projection.
    const auto pixel = [&](double mx, double my) {
        w->View()->makeCurrent();
        GLdouble model[16], projection[16];
        GLint viewport[4];
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(w->ctl.view.pan_x, w->ctl.view.pan_y, 0);
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLdouble wx, wy, wz;
        gluProject(mx, my, 0, model, projection, viewport, &wx, &wy, &wz);
        w->View()->doneCurrent();
        const double dpr = w->View()->devicePixelRatioF();
        // gluProject counts device pixels from the bottom, Qt logical pixels from the top. In a
        // viewport 800 high with a ratio of 2, wy = 200 becomes (800 - 200) / 2 = 300.
        return QPoint(int(wx / dpr), int((viewport[3] - wy) / dpr));
    };
    QList<qint32> names;
    TCadPoint world;
    const QPoint centre = pixel(500, 500);
    w->View()->Pick(centre.x(), centre.y(), names, world);
    EXPECT_EQ(names, QList<qint32>{Glass});
    // Cutting the position down to a whole pixel loses a fraction, hence the tolerance of 5 units.
    EXPECT_NEAR(world.x, 500, 5);
    EXPECT_NEAR(world.y, 500, 5);

    // 150 names under one pixel overflow the 400-integer buffer; the pass
    // draws again into a larger one and loses none.
    const QPoint corner = pixel(50, 50);
    w->View()->Pick(corner.x(), corner.y(), names, world);
    // A hit record with one name takes four integers, so 150 hits need 600. The size is asserted
    // first because first() and last() need a list that is not empty.
    ASSERT_EQ(names.size(), drawn);
    EXPECT_EQ(names.first(), -1);
    EXPECT_EQ(names.last(), -drawn);

    // A pan moves the model under the cursor.
    w->ctl.view.pan_x = 200;
    w->View()->Pick(centre.x(), centre.y(), names, world);
    // The old centre pixel now shows x = 500 - 200 = 300, left of the square that starts at 450.
    // The names of the previous pick must not linger in the list.
    EXPECT_TRUE(names.isEmpty());
    const QPoint panned = pixel(500, 500);
    w->View()->Pick(panned.x(), panned.y(), names, world);
    EXPECT_EQ(names, QList<qint32>{Glass});
}

TEST(PriceEventScriptsTest, ActiveKind101ScriptWarns)
{
    TempDatabase db(TempDatabase::basaScript());
    // Inserts and checks share one transaction, so the rows are seen without a commit.
    fb::Transaction tr(db.connection());
    EXPECT_FALSE(HasPriceEventScripts(tr));
    // Neither row counts on its own: the first has the right kind but is inactive, the second is
    // active but of another kind.
    fb::Query(tr, QStringLiteral("insert into spr_events (id_event, vid, is_act) values (1, 101, 'F')")).execute();
    fb::Query(tr, QStringLiteral("insert into spr_events (id_event, vid, is_act) values (2, 301, 'T')")).execute();
    EXPECT_FALSE(HasPriceEventScripts(tr));
    fb::Query(tr, QStringLiteral("insert into spr_events (id_event, vid, is_act) values (3, 101, 'T')")).execute();
    EXPECT_TRUE(HasPriceEventScripts(tr));
}

} // namespace
