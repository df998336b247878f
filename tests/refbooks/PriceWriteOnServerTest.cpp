#include "core/Consts.h"
#include "core/Messages.h"
#include "platform/fb/Query.h"
#include "refbooks/FrmESprMat.h"
#include "refbooks/FrmImportMatResult.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/MatEditors.h"
#include "refbooks/MatPrices.h"
#include "refbooks/PriceListLoad.h"
#include "tests/core/forms/NextModal.h"
#include "tests/refbooks/PriceListFiles.h"
#include "tests/refbooks/RefBookFixture.h"
#include "tests/support/FbServer.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

namespace {

using Outcome = TPriceWrite::Outcome;

// Two workstations on one database of a private server: `a` edits prices in
// its materials book while `b` loads a price list. Materials 1..N ('B-1'..),
// colour group 1 with the price groups 'Белый', 'Ламинация' and 'Окраска',
// each price 151.
class PriceWriteOnServer : public RefBookTest
{
protected:
    static constexpr int kMaterials = 3000;

    void SetUp() override
    {
        RefBookTest::SetUp();
        if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        server = std::make_unique<FbServer>();
        ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
        a.Connection = {server->databaseUrl(QStringLiteral("furns.fdb")), server->user(), server->password()};
        b.Connection = a.Connection;
        boxes.queueAnswer(MsgAnswer::Yes); // create the database
        a.ScriptPath = basaScript();
        ASSERT_EQ(a.ConnectBasa(), TFrmData::ConnectOk) << boxes.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(b.ConnectBasa(), TFrmData::ConnectOk);
        a.Rights.fill(true);
        b.Rights.fill(true);
        run(a, QStringLiteral("insert into spr_val (id_val, name, short_name) values (1, 'Рубль', 'руб')"));
        run(a, QStringLiteral("insert into spr_color_group1 (id_group, name) values (1, 'ПВХ')"));
        for (const char *row : {"(1, 1, 'Белый')", "(1, 2, 'Ламинация')", "(1, 3, 'Окраска')"})
            run(a, QStringLiteral("insert into spr_color_group2 (id_group, id_group_zena, name) values %1")
                       .arg(QString::fromUtf8(row)));
        run(a, QStringLiteral("insert into spr_mat_group (id_group, id_upper, name, prc_unit) values (1, 0, 'Профили', 1)"));
        run(a, QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                              "insert into spr_mat (id_mat, art, name, tip_mat, id_group, id_group_color, unit, koeff, "
                              "id_val) values (:i, 'B-' || :i, 'Брус', 1, 1, 1, 'м', 1, 1); "
                              "insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) "
                              "select :i, 1, id_group_zena, 151 from spr_color_group2 where id_group = 1; "
                              "i = i + 1; end end")
                   .arg(kMaterials));
        boxes.clear();
    }
    void TearDown() override
    {
        b.CloseBasa(true);
        a.CloseBasa(true);
        RefBookTest::TearDown();
    }
    static void run(TFrmData &data, const QString &sql)
    {
        fb::Query(data.IBTransaction1, sql).execute();
        data.CommitWork();
    }
    QVariant price(int idMat, int group)
    {
        fb::Query q(a.IBTransaction1, QStringLiteral("select zena from spr_mat_zena where id_mat = %1 and "
                                                     "id_group_color = 1 and id_group_zena = %2")
                                          .arg(idMat)
                                          .arg(group));
        q.execute();
        return q.next() ? q.value(0) : QVariant(QStringLiteral("deleted"));
    }

    std::unique_ptr<FbServer> server;
    TFrmData a;
    TFrmData b;
    // The base currency of the settings: the rouble.
    const TSettingsScope m_settings{[](TSettings &s) { s.VAL_BASE = 1; }};
};

} // namespace

// B reads and plans a list of every price while 151 is stored; A changes
// three of them and deletes a fourth; B's load leaves those four as A left
// them, names them with what is stored now, and writes every other price,
// in the blocks the load writes as well as in its last rows.
TEST_F(PriceWriteOnServer, ALoadSkipsThePricesChangedMeanwhileAndWritesTheRest)
{
    const char *colors[] = {"Белый", "Ламинация", "Окраска"};
    TQXPriceMatArr rows;
    for (int m = 1; m <= kMaterials; ++m)
        for (int g = 1; g <= 3; ++g)
            rows.append({QStringLiteral("B-%1").arg(m), QStringLiteral("Брус"), QString::fromUtf8(colors[g - 1]),
                         QStringLiteral("м"), 1, QStringLiteral("руб"), 227.5});
    const TPricePlan plan = PlanPriceLoad(b.IBTransaction1, rows);
    ASSERT_EQ(plan.lines.size(), rows.size());

    // A's materials book showed 151 for each.
    struct Change
    {
        int idMat, group;
        double zena; // < 0: deleted
    };
    const Change changes[] = {{5, 1, 400}, {1500, 2, 401}, {2000, 1, -1}, {kMaterials, 3, 402}};
    TMatPrices prices(a.IBTransaction1);
    for (const Change &c : changes) {
        if (c.zena < 0)
            run(a, QStringLiteral("delete from spr_mat_zena where id_mat = %1 and id_group_zena = %2").arg(c.idMat).arg(c.group));
        else
            EXPECT_EQ(prices.Set({c.idMat, 1, c.group}, 151.0, c.zena).outcome, Outcome::Written);
    }

    const TPriceLoadCount count = ApplyPriceLoad(b.IBTransaction1, plan.lines, {});
    EXPECT_EQ(count.updated, int(rows.size()) - 4);
    ASSERT_EQ(count.skipped.size(), 4);
    for (qsizetype i = 0; i < count.skipped.size(); ++i) {
        const Change &c = changes[i];
        const TPriceSkip &skip = count.skipped[i];
        EXPECT_EQ(skip.source, (c.idMat - 1) * 3 + c.group - 1);
        if (c.zena < 0) {
            EXPECT_EQ(skip.write.outcome, Outcome::Deleted);
        } else {
            EXPECT_EQ(skip.write.outcome, Outcome::Changed);
            EXPECT_EQ(skip.write.stored, c.zena);
            EXPECT_EQ(price(c.idMat, c.group), c.zena) << "A's price stays";
        }
    }
    EXPECT_EQ(price(2000, 1), QStringLiteral("deleted")) << "a deleted price is not made again";
    fb::Query q(a.IBTransaction1, QStringLiteral("select count(*), sum(case when zena = 227.5 then 1 else 0 end) "
                                                 "from spr_mat_zena"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toInt(0), int(rows.size()) - 1);
    EXPECT_EQ(q.toInt(1), int(rows.size()) - 4) << "every other price is written";
}

// Through the windows: the load's message names the row skipped and the
// price stored now; a price changed under A's open list is told by A's
// window, and nothing is written over it.
TEST_F(PriceWriteOnServer, TheWindowsTellWhatWasNotWritten)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prices.xlsx"));
    WriteXlsxWithOpenpyxl(file, QStringLiteral("Артикул|Наименование|Цвет|Единица|Коэффициент|Валюта|Цена;"
                                               "B-1|Брус|Ламинация|м|#1|руб|#30;B-1|Брус|Белый|м|#1|руб|#227.5"));
    TMatTreeState treeA, treeB;
    TFrmSprMat windowA(a, treeA), windowB(b, treeB);
    windowA.show();
    windowB.show();
    ASSERT_TRUE(windowA.Books.Mats.Locate(1));
    windowA.QSprMatZena->open();
    ASSERT_EQ(windowA.QSprMatZena->value(0, QStringLiteral("GROUP_NAME")), QStringLiteral("Белый"));

    NextModal<TFrmImportMatResult> result([&](TFrmImportMatResult &w) {
        // A writes while B looks at the plan.
        EXPECT_TRUE(windowA.SetPrice(0, 400));
        w.accept();
    });
    EXPECT_TRUE(windowB.LoadPriceFile(file));
    EXPECT_EQ(price(1, 1), 400.0);
    EXPECT_EQ(price(1, 2), 30.0);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MaterialsLoadDone) + QLatin1Char('\n') +
                                         msgFormat(MsgId::MaterialsLoadSkipped, 1) + QLatin1Char('\n') +
                                         msgFormat(MsgId::MaterialsLoadSkippedRow, 2, QStringLiteral("B-1"),
                                                   QStringLiteral("Белый"), QStringLiteral("400"))});

    // A's list shows 30 for 'Ламинация' only after reading it again.
    boxes.clear();
    ASSERT_EQ(windowA.QSprMatZena->value(1, QStringLiteral("ZENA")), 151.0);
    EXPECT_FALSE(windowA.SetPrice(1, 50));
    EXPECT_EQ(price(1, 2), 30.0);
    EXPECT_EQ(boxes.texts(), QStringList{msgFormat(MsgId::MaterialsPriceChanged, QStringLiteral("30"))});
}

// A copies a material while B changes one of its prices and deletes
// another: the copy takes the source's prices as stored when it is stored
// (B's price, no row for the deleted one), and A's window names the price
// groups whose prices are not the ones its list showed. A copy made with
// nothing changed meanwhile says nothing.
TEST_F(PriceWriteOnServer, ACopyTakesThePricesStoredNowAndNamesThoseChangedMeanwhile)
{
    TMatTreeState tree;
    TFrmSprMat window(a, tree);
    window.show();
    ASSERT_TRUE(window.Books.Mats.Locate(7));
    window.QSprMatZena->open();
    ASSERT_EQ(window.QSprMatZena->rowCount(), 3);
    NextModal<TFrmESprMat> changed([&](TFrmESprMat &d) {
        EXPECT_EQ(TMatPrices(b.IBTransaction1).Set({7, 1, 1}, 151.0, 400).outcome, Outcome::Written);
        run(b, QStringLiteral("delete from spr_mat_zena where id_mat = 7 and id_group_zena = 3"));
        d.Editors->EArt->setText(QStringLiteral("B-7/2"));
        d.accept();
    });
    window.ADubleExecute();
    const auto copyOf = [&](const char *art) {
        fb::Query q(a.IBTransaction1, QStringLiteral("select id_mat from spr_mat where art = '%1'").arg(QLatin1String(art)));
        q.execute();
        return q.next() ? q.toInt(0) : 0;
    };
    const int copy = copyOf("B-7/2");
    ASSERT_GT(copy, kMaterials);
    EXPECT_EQ(price(copy, 1), 400.0);
    EXPECT_EQ(price(copy, 2), 151.0);
    EXPECT_EQ(price(copy, 3), QStringLiteral("deleted"));
    EXPECT_EQ(price(7, 1), 400.0) << "the source keeps B's price";
    EXPECT_EQ(boxes.texts(),
              QStringList{msgFormat(MsgId::MaterialsCopyPricesChanged,
                                    QStringLiteral("Белый, ") +
                                        msgFormat(MsgId::MaterialsCopyPriceDeleted, QStringLiteral("Окраска")))});
    EXPECT_EQ(boxes.texts().value(0),
              QStringLiteral("Пока делалась копия, другой пользователь изменил цены материала. Копия получила цены, "
                             "сохранённые сейчас: Белый, Окраска (цена удалена)."));

    boxes.clear();
    ASSERT_TRUE(window.Books.Mats.Locate(7));
    window.QSprMatZena->open();
    NextModal<TFrmESprMat> unchanged([](TFrmESprMat &d) {
        d.Editors->EArt->setText(QStringLiteral("B-7/3"));
        d.accept();
    });
    window.ADubleExecute();
    const int second = copyOf("B-7/3");
    ASSERT_GT(second, copy);
    EXPECT_EQ(price(second, 1), 400.0);
    EXPECT_EQ(price(second, 2), 151.0);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
}
