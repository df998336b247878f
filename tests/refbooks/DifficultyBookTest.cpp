#include "core/FrmData.h"
#include "orders/AccSums.h"
#include "refbooks/FrmSprDiff.h"
#include "tests/core/forms/NextModal.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QAction>

namespace {

class DifficultyBook : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
    }

    // A category added as the user adds one: "Добавить", a name typed, OK.
    int addCategory(TFrmSprDiff &w, const QString &name)
    {
        NextModal<TFrmESprDiff> ok([name](TFrmESprDiff &dialog) {
            dialog.SetEditorValue(QStringLiteral("NAME"), name);
            dialog.accept();
        });
        w.Pane->AAdd->trigger();
        return w.Book->CurrentKey().toInt();
    }
};

} // namespace

// Until its conditions are narrowed a new category is every product's: any
// flags, counts and area from 0 to 100 (bounds included), every line kind.
TEST_F(DifficultyBook, ANewCategoryMatchesEveryProduct)
{
    TFrmSprDiff w(m_data);
    w.Book->Open();
    const int id = addCategory(w, QStringLiteral("Обычная"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(column(QStringLiteral("select koeff from spr_diff")), QVariantList{1.0});

    struct Product
    {
        const char *what;
        bool arc, not90, shtulp;
        int imp, stv, rama;
        double area;
        int typ;
    };
    const Product products[] = {
        {"a plain window", false, false, false, 0, 0, 1, 1.2, 0},
        {"an arched window with a false mullion", true, true, true, 2, 2, 1, 2.5, 0},
        {"a tiny one", false, false, false, 0, 0, 1, 0, 0},
        {"a large glazing of many parts", false, true, false, 100, 100, 100, 100, 0},
        {"an area just rounded onto the bound", false, false, false, 0, 0, 1, 100.004, 0},
        {"a mosquito net", false, false, false, 0, 0, 1, 0.8, 2},
        {"a filling", false, false, false, 0, 0, 1, 1.1, 3},
    };
    for (const Product &p : products)
        EXPECT_EQ(FindSprDiff(m_data.IBTransaction1, p.arc, p.not90, p.shtulp, p.imp, p.stv, p.rama, p.area, p.typ), id)
            << p.what;

    // Beyond the default ranges it no longer applies.
    EXPECT_EQ(FindSprDiff(m_data.IBTransaction1, false, false, false, 0, 0, 1, 100.01, 0), 0);
    EXPECT_EQ(FindSprDiff(m_data.IBTransaction1, false, false, false, 101, 0, 1, 1, 0), 0);
    EXPECT_EQ(FindSprDiff(m_data.IBTransaction1, false, false, false, 0, 101, 1, 1, 0), 0);
    EXPECT_EQ(FindSprDiff(m_data.IBTransaction1, false, false, false, 0, 0, 101, 1, 0), 0);
}

// The first of two matching categories in "Порядок" is chosen, whatever
// their names.
TEST_F(DifficultyBook, TheLowerOrderWinsOverTheName)
{
    TFrmSprDiff w(m_data);
    w.Book->Open();
    const int later = addCategory(w, QStringLiteral("А первая по имени"));
    const int first = addCategory(w, QStringLiteral("Я последняя по имени"));
    exec(QStringLiteral("update spr_diff set idx = 5 where id_diff = :id"), {{QStringLiteral("id"), later}});
    exec(QStringLiteral("update spr_diff set idx = 1 where id_diff = :id"), {{QStringLiteral("id"), first}});
    EXPECT_EQ(FindSprDiff(m_data.IBTransaction1, false, false, false, 0, 0, 1, 1.5, 0), first);
}
