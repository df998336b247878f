// The fixture window's glazing-bar variant as the editor opens it under X:
// its golden document (tests/fixtures/window_rskl.xml) with the right glass
// unit's 3 x 2 layout, calculated to the golden price, and a screenshot.

#include "core/MsgBox.h"
#include "editor/EditorGlView.h"
#include "editor/FrmEDocAccCnt.h"
#include "model/QXKontur.h"
#include "model/QXZapoln.h"
#include "tests/support/FixtureWindow.h"
#include "tests/support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

TEST(RsklFixtureWindow, EditorShowsTheGoldenDocumentsLayout)
{
    // Declared before the window, so the books outlive it.
    const fixturewindow::Books books(fixturewindow::RsklScripts());
    QFile file(TempDatabase::fixturePath(QStringLiteral("window_rskl.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QFile spec(TempDatabase::fixturePath(QStringLiteral("window_rskl_spec.tsv")));
    ASSERT_TRUE(spec.open(QIODevice::ReadOnly));
    // Empty parts are skipped so that a final newline does not hide the last line, which holds the
    // word price, a tab and the number.
    const QStringList spec_lines = QString::fromUtf8(spec.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_TRUE(spec_lines.last().startsWith(QStringLiteral("price\t")));
    const double golden_price = spec_lines.last().section(u'\t', 1).toDouble();

    TFrmEDocAccCnt w{fixturewindow::Engine()};
    w.resize(1200, 800);
    w.SetDocument(file.readAll());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The document may be opened only after the window is shown, so the test polls for up to five
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Izd() != nullptr; }, 5000));
    ASSERT_TRUE(w.View()->glReady()) << w.View()->glError().toStdString();

    std::size_t bars = 0;
    std::size_t joints = 0;
    for (const auto &kontur : w.Izd()->konturs)
        for (const auto &zapoln : kontur->zapolns) {
            bars += zapoln->rskl_elems.size();
            joints += zapoln->rskl_soeds.size();
            for (const auto &bar : zapoln->rskl_elems)
                EXPECT_EQ(bar->sys_profil->ID_SYS_STR, 1);
        }
    // Three cells by two need two vertical lines and one horizontal. Their two crossings cut them
    // into 2 x 2 + 3 = 7 bars, and six outer ends plus two crossings make 8 joints.
    EXPECT_EQ(bars, 7u);
    EXPECT_EQ(joints, 8u);
    // Half a hundredth of tolerance: the totals must agree to the second decimal.
    EXPECT_NEAR(w.Izd()->SpecDetalsTotal(), golden_price, 0.005);

    const QImage view = w.View()->grabFramebuffer();
    QImage shot = w.grab().toImage();
    {
        // Lays the framebuffer over the view's place, scaled to its widget size; the block ends
        // the painter before the image is saved.
        QPainter painter(&shot);
        painter.drawImage(w.View()->mapTo(&w, QPoint(0, 0)), view.scaled(w.View()->size()));
    }
    EXPECT_TRUE(
        shot.save(QDir(qEnvironmentVariable("ZB_BINARY_DIR")).filePath(QStringLiteral("editor-window-rskl.png"))));

    MsgRecorder boxes;
    // Queued before closing, so a question asked then does not wait for a user.
    boxes.queueAnswer(MsgAnswer::No);
    w.reject();
}
