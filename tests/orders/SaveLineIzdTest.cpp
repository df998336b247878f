#include "orders/SaveLineIzd.h"

#include "model/SprCache.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/wmf/WmfPlayer.h"
#include "tests/support/FixtureWindow.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

// The fixture books (filling type 1 "4-16-4": glass, spacer, glass, whose
// glass and spacer elements are named "Стекло 4М1" and "16") and a
// test net 50 with three content lines: the cloth in white by perimeter in
// cells 500 wide, a cap in a colour without price, and a line with no area
// range; net 51 with one line on the condition Тип=B.
class SaveLineIzd : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = new TempDatabase(TempDatabase::basaScript(), fixturewindow::Scripts());
        fb::Transaction tr(s_db->connection());
        for (const char *sql :
             {"insert into spr_mosk_zag (id_mosk, name, delta_w, delta_h) values (50, 'Сетка тест', 0, 0)",
              "insert into spr_mosk_cnt (id_mosk, id_mosk_str, id_mat, id_color, norma, w, vid_rash, sqrt_min, sqrt_max, "
              "koeff, is_step, delta_step, step_w, step_h) values (50, 1, 701, 1, 1, 0, 2, 0, 10, 0, 'F', 0, 500, 0)",
              "insert into spr_mosk_cnt (id_mosk, id_mosk_str, id_mat, id_color, norma, w, vid_rash, sqrt_min, sqrt_max, "
              "koeff, is_step, delta_step, step_w, step_h) values (50, 2, 601, 99, 2, 0, 100, 0, 10, 0, 'F', 0, 0, 0)",
              "insert into spr_mosk_cnt (id_mosk, id_mosk_str, id_mat, id_color, norma, w, vid_rash, sqrt_min, sqrt_max, "
              "koeff, is_step, delta_step, step_w, step_h) values (50, 3, 601, 1, 1, 0, 100, 0, 0, 0, 'F', 0, 0, 0)",
              "insert into spr_mosk_zag (id_mosk, name, delta_w, delta_h) values (51, 'Сетка по типу', 0, 0)",
              "insert into spr_mosk_cnt (id_mosk, id_mosk_str, id_mat, id_color, norma, w, vid_rash, sqrt_min, sqrt_max, "
              "koeff, is_step, delta_step, step_w, step_h) values (51, 1, 701, 1, 1, 0, 100, 0, 10, 0, 'F', 0, 0, 0)",
              "insert into rsh_param_name (id_param_name, name) values (9001, 'Тип')",
              "insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (9001, 9001, 'B')",
              "insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, id_str, id_param_name, id_param_value) "
              "values (0, 7, 51, 1, 1, 9001, 9001)",
              "insert into doc_acc_zag (id_doc, depno, docnum, kurs) values (1, 0, 1, 1)"})
            fb::Query(tr, QString::fromUtf8(sql)).execute();
        tr.commit();
        fb::Transaction load(s_db->connection());
        LoadAllSpr(load, fixturewindow::RateDate());
    }
    static void TearDownTestSuite()
    {
        SprCache::makeCurrent(nullptr);
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override { m_tr = std::make_unique<fb::Transaction>(s_db->connection()); }
    void TearDown() override { m_tr->rollback(); }

    QStringList rows(const QString &sql, int idStr)
    {
        fb::Query q(*m_tr, sql);
        q.setParam(QStringLiteral("s"), idStr);
        q.execute();
        QStringList out;
        while (q.next()) {
            QStringList v;
            for (int i = 0; i < q.fieldCount(); ++i)
                v << (q.isNull(i) ? QStringLiteral("-") : q.value(i).toString());
            out << v.join(QLatin1Char(' '));
        }
        return out;
    }

    static TempDatabase *s_db;
    std::unique_ptr<fb::Transaction> m_tr;
};

TempDatabase *SaveLineIzd::s_db = nullptr;

TEST_F(SaveLineIzd, ANetLineWithItsRowsAndPicture)
{
    const int idStr = SaveIzdToAcc(*m_tr, 1, 0, 50, 0, 2, 0, 1000, 1400, 1, QStringLiteral("к"), QStringLiteral("A=1"));
    ASSERT_GT(idStr, 0);
    EXPECT_EQ(rows(QStringLiteral("select ordno, typ_izd, id_sys, id_color, f_sqrt, perimetr, params from doc_acc_cnt "
                                  "where id_str = :s"),
                   idStr),
              QStringList{QStringLiteral("1 2 50 - 1.4 4.8 A=1")});
    EXPECT_EQ(rows(QStringLiteral("select spr_vid, name, is_quad from doc_acc_cnt_elem where id_str = :s"), idStr),
              QStringList{QStringLiteral("3 Сетка тест 1")});
    // Cloth: 1000 div 500 = 2 cells, by the perimeter: 2 x 2 x 2400; the cap
    // without a price in its colour is free and colourless; the line without
    // an area range never applies.
    EXPECT_EQ(rows(QStringLiteral("select id_detal, id_mat, id_color, kol, qty, w, zena_exp > 0 from doc_acc_cnt_detals "
                                  "where id_str = :s order by id_detal"),
                   idStr),
              (QStringList{QStringLiteral("1 701 1 9600 1 4800 true"), QStringLiteral("2 601 0 2 2 0 false")}));

    // Rewritten: same id and number, new sizes and rows, accessory rows kept.
    fb::Query(*m_tr, QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str) values (1, 1, %1)").arg(idStr))
        .execute();
    EXPECT_EQ(SaveIzdToAcc(*m_tr, 1, idStr, 50, 0, 1, 1, 500, 600, 1, QString(), QString()), idStr);
    EXPECT_EQ(rows(QStringLiteral("select ordno, kol, w, params from doc_acc_cnt where id_str = :s"), idStr),
              QStringList{QStringLiteral("1 1 500 A=1")});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_cnt_detals where id_str = :s"), idStr), QStringList{"2"});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_cnt_aks where id_str = :s"), idStr), QStringList{"1"});

    EXPECT_EQ(SaveIzdToAcc(*m_tr, 1, idStr, 50, 0, 1, 2, 500, 600, 1, QString(), QString()), 0) << "no such mode";
}

TEST_F(SaveLineIzd, NetParametersReadAlikeWhateverTheirLineBreaks)
{
    struct Case
    {
        const char *params;
        int rows;
    };
    // A condition excludes the line only when the list gives Тип another
    // value, letter case counting; "Тип=B\r" read as a value would.
    for (const Case &c : {Case{"Тип=B\r\nЦвет=Белый", 1}, Case{"Цвет=Белый\rТип=B\r\n", 1}, Case{"Тип=b", 0},
                          Case{"тип=b", 1}, Case{"Тип=C\r\nЦвет=Белый", 0}, Case{"Цвет=Белый", 1}}) {
        const int idStr = SaveIzdToAcc(*m_tr, 1, 0, 51, 0, 1, 0, 600, 800, 1, QString(), QString::fromUtf8(c.params));
        ASSERT_GT(idStr, 0);
        EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_cnt_detals where id_str = :s"), idStr),
                  QStringList{QString::number(c.rows)})
            << c.params;
    }
    // Stored as the line dialog writes it back.
    const int idStr = SaveIzdToAcc(*m_tr, 1, 0, 51, 0, 1, 0, 600, 800, 1, QString(),
                                   QStringLiteral(" Тип=B \r\n\r\nЦвет=Белый\r\n"));
    EXPECT_EQ(rows(QStringLiteral("select params from doc_acc_cnt where id_str = :s"), idStr),
              QStringList{QStringLiteral("Тип=B\nЦвет=Белый")});
}

TEST_F(SaveLineIzd, AFillingLineWithItsFormulaRowsAndPicture)
{
    const int idStr = SaveZapolnIzdToAcc(*m_tr, 1, 0, 1, 0, 1, 0, 600, 800, 1, QString());
    ASSERT_GT(idStr, 0);
    EXPECT_EQ(rows(QStringLiteral("select spr_vid, name from doc_acc_cnt_elem where id_str = :s"), idStr),
              QStringList{QStringLiteral("2 Стекло 4М1x16xСтекло 4М1")});
    // Layer by layer: the glass by area (0.48 m2 x 1.05) and its edge strip
    // (no area range: always), the spacer frame by its perimeter.
    EXPECT_EQ(rows(QStringLiteral("select id_detal, id_mat, kol from doc_acc_cnt_detals where id_str = :s order by "
                                  "id_detal"),
                   idStr),
              (QStringList{"1 201 504000", "2 202 2760", "3 202 2760", "4 201 504000", "5 202 2760"}));

    fb::Query q(*m_tr, QStringLiteral("select scheme from doc_acc_cnt where id_str = :s"));
    q.setParam(QStringLiteral("s"), idStr);
    q.execute();
    ASSERT_TRUE(q.next());
    const QByteArray picture = q.value(0).toByteArray();
    WmfPlayer player;
    ASSERT_TRUE(player.load(picture)) << player.errorString().toStdString();
    EXPECT_EQ(player.bounds(), QRect(0, 0, 720, 920));

    // An independent reader takes the picture and finds both sizes in it.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("filling.wmf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(picture);
    out.close();
    QProcess svg;
    svg.start(QStringLiteral("wmf2svg"), {file});
    ASSERT_TRUE(svg.waitForFinished(30000));
    const QByteArray text = svg.readAllStandardOutput();
    EXPECT_TRUE(text.contains(">600<")) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(">800<"));
}

} // namespace
