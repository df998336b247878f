#include "PropDialogsFixture.h"

#include "model/SprCache.h"
#include "model/SprLookups.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/grid/ParamGrid.h"
#include "tests/support/TempDatabase.h"

#include <QDoubleSpinBox>
#include <QPushButton>

using namespace propdlg;

namespace {

// The accessory dialog over a database of the fixture window's books with
// three more sets in a group whose name sorts first.
class AksDialogTest : public PropDialogsTest
{
protected:
    static void SetUpTestSuite()
    {
        PropDialogsTest::SetUpTestSuite();
        db_ = std::make_unique<TempDatabase>(TempDatabase::basaScript(), fixturewindow::Scripts());
        tr_ = std::make_unique<fb::Transaction>(db_->connection());
        for (const char *sql : {
                 "INSERT INTO AKS_NABOR_GROUP (ID_GROUP, ID_UPPER, NAME, RAZMER) VALUES (2, 0, 'Отливы', 100)",
                 "INSERT INTO AKS_NABOR_ZAG (ID_NABOR, ID_GROUP, NAME, ID_MAT, ID_COLOR) VALUES (3, 2, 'Отлив 150', 801, 1)",
                 "INSERT INTO AKS_NABOR_ZAG (ID_NABOR, ID_GROUP, NAME, ID_MAT, ID_COLOR) VALUES (2, 2, 'Отлив 100', 801, 1)",
                 // Cached only while an ExtraSet lives.
                 "INSERT INTO AKS_NABOR_ZAG (ID_NABOR, ID_GROUP, NAME, ID_MAT, ID_COLOR) VALUES (7, 2, 'Отлив с параметрами', 801, 1)",
             }) {
            fb::Query q(*tr_, QString::fromUtf8(sql));
            q.execute();
        }
        tr_->commitRetaining();
    }
    static void TearDownTestSuite()
    {
        tr_.reset();
        db_.reset();
        PropDialogsTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        PropDialogsTest::SetUp();
        dialogs.transaction = [] { return tr_.get(); };
    }

    static inline std::unique_ptr<TempDatabase> db_;
    static inline std::unique_ptr<fb::Transaction> tr_;
};

// A set of two lines whose conditions name three parameters, one of them
// twice, added to the current books while it lives.
class ExtraSet
{
public:
    ExtraSet() : scope_(Books()) {}

private:
    static SprBooks Books()
    {
        SprBooks books = SprCache::current().books();
        TQXAks_Nabor_Zag set;
        set.id_nabor = 7;
        set.name = QStringLiteral("Отлив с параметрами");
        set.mat = GetSprMatById(801);
        set.mat.h_prof = 0;
        set.mat.l = 12;
        TQXAks_Nabor_Cnt a;
        a.id_str = 1;
        a.params = {{2, 22, QStringLiteral("Цвет уплотнителя"), QStringLiteral("Серый")},
                    {3, 31, QStringLiteral("Москитная сетка"), QStringLiteral("Да")}};
        TQXAks_Nabor_Cnt b;
        b.id_str = 2;
        b.params = {{3, 32, QStringLiteral("Москитная сетка"), QStringLiteral("Нет")},
                    {1, 11, QStringLiteral("Сторона открывания"), QStringLiteral("Левая")}};
        set.lines = {a, b};
        books.aksNabors << set;
        return books;
    }
    SprCacheScope scope_;
};

TEST_F(AksDialogTest, ListsAndValuesOfTheFixtureAccessories)
{
    TPropAksEdit e(ctl, tr_.get());
    ASSERT_TRUE(e.Open(right_piece));
    // Every set by group name, then set name.
    EXPECT_EQ(Texts(e.nabors), QStringList({"Отлив 100=2", "Отлив 150=3", "Отлив с параметрами=7", "Подоконник 200=1"}));
    EXPECT_EQ(e.id_nabor, 1);
    EXPECT_EQ(Texts(e.colors), QStringList{"белый=1"});
    EXPECT_EQ(e.id_color, 1);
    EXPECT_EQ(e.width, 200);
    EXPECT_EQ(e.stor_index, 0); // "Снаружи"
    EXPECT_EQ(e.angle, "180");
    // The set's parameter, which the piece lacks, shows the product's value.
    EXPECT_EQ(e.params, (QList<TAksParamRow>{{"Москитная сетка", "Да", 3}}));
    EXPECT_TRUE(e.grid_enabled);

    ASSERT_TRUE(e.Open(sill));
    EXPECT_EQ(e.stor_index, 1); // "Внутри"
}

TEST_F(AksDialogTest, ParameterValuesComeFromTheAccessoryThenTheProduct)
{
    ExtraSet extra;
    As<TQXAks>(right_piece)->params = {QStringLiteral("Цвет уплотнителя=Серый")};
    ctl.FIzd->params = {QStringLiteral("Сторона открывания=Левая"), QStringLiteral("Сторона открывания=Правая"),
                        QStringLiteral("Москитная сетка=Да")};
    TPropAksEdit e(ctl, tr_.get());
    ASSERT_TRUE(e.Open(right_piece));
    e.params[0].value = QStringLiteral("typed");
    e.ChooseNabor(7);
    // Once each, in the order of the lines; the accessory's own value, else
    // the product's last one; typed values are not carried over.
    EXPECT_EQ(e.params, (QList<TAksParamRow>{{"Цвет уплотнителя", "Серый", 2},
                                             {"Москитная сетка", "Да", 3},
                                             {"Сторона открывания", "Правая", 1}}));
    // A set material without a width leaves the width as it was.
    EXPECT_EQ(e.width, 200);

    // A set without parameters disables the grid.
    e.ChooseNabor(2);
    EXPECT_TRUE(e.params.isEmpty());
    EXPECT_FALSE(e.grid_enabled);
}

TEST_F(AksDialogTest, OpeningKeepsTheWidthTheAccessoryWasSavedWith)
{
    As<TQXAks>(sill)->w_mat = 250;
    TPropAksEdit e(ctl, tr_.get());
    ASSERT_TRUE(e.Open(sill));
    EXPECT_EQ(e.width, 250);
    // Picking a set whose material has a width takes that width.
    e.ChooseNabor(1);
    EXPECT_EQ(e.width, 200);
}

TEST_F(AksDialogTest, OkRefusals)
{
    struct Case
    {
        QString value;
        int color;
        QStringList refusals;
    };
    const QList<Case> cases = {
        {"Да", 1, {}},
        {"", 1, {"Не все параметры заполнены"}},
        {"  ", 1, {"Не все параметры заполнены"}},
        {"Да", 0, {"Выберите цвет!"}},
        {"", 0, {"Не все параметры заполнены", "Выберите цвет!"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusals.join(u';').toStdString());
        TPropAksEdit e(ctl, tr_.get());
        ASSERT_TRUE(e.Open(sill));
        e.params[0].value = c.value;
        e.id_color = c.color;
        EXPECT_EQ(e.CheckOk(), c.refusals);
        // With every value filled the dialog's list is rebuilt from the rows;
        // the sill's own list is empty.
        const bool filled = !c.value.trimmed().isEmpty();
        EXPECT_EQ(e.own_params, filled ? QStringList{"Москитная сетка=Да"} : QStringList());
    }
}

TEST_F(AksDialogTest, OkWritesTheAccessoryWithOneSnapshotCancelNothing)
{
    ExtraSet extra;
    const int snapshots = ctl.undo.Count();
    answer = [](QDialog &) { return 2; };
    dialogs.EditAksProperties(ctl, right_piece);
    EXPECT_EQ(opened, QStringList{"FrmEPropAks"});
    EXPECT_EQ(ctl.undo.Count(), snapshots);

    answer = [](QDialog &d) {
        auto &f = dynamic_cast<TFrmEPropAks &>(d);
        f.cmbNabor->setCurrentIndex(f.cmbNabor->findData(7));
        f.EW_Mat_X->setValue(180);
        f.EL1->setValue(30);
        f.EL2->setValue(40);
        f.BtnVRazmer->click();
        f.ChkStor->setCurrentIndex(1);
        for (int i = 0; i < f.GrdParams->paramCount(); ++i)
            f.GrdParams->setParamValue(i, f.GrdParams->paramValue(i) + "!");
        f.done(1);
        return f.result();
    };
    dialogs.EditAksProperties(ctl, right_piece);
    EXPECT_EQ(ctl.undo.Count(), snapshots + 1);
    const TQXAks *a = As<TQXAks>(right_piece);
    EXPECT_EQ(a->aks_nabor.id_nabor, 7);
    EXPECT_TRUE(a->is_front);
    EXPECT_EQ(a->l1, 0);
    EXPECT_EQ(a->l2, 0);
    EXPECT_EQ(a->w_mat_x, 180);
    EXPECT_EQ(a->w_mat, 180);
    EXPECT_EQ(a->w1, 0);
    EXPECT_EQ(a->h_mat, 12);
    EXPECT_EQ(a->color.id_color, 1);
    EXPECT_EQ(a->params, QStringList({"Цвет уплотнителя=Черный!", "Москитная сетка=Да!", "Сторона открывания=!"}));
}

TEST_F(AksDialogTest, OneSelectedAccessoryOpensItsDialogWithTheLockedListDisabled)
{
    bool list_disabled = false;
    answer = [&](QDialog &d) {
        auto &f = dynamic_cast<TFrmEPropAks &>(d);
        // "Москитная сетка" is locked: its list shows, disabled.
        if (f.GrdParams->openValueList(0))
            list_disabled = f.GrdParams->valueList() && !f.GrdParams->valueList()->isEnabled();
        return 2;
    };
    Select({sill});
    ASelectPropertyExecute(ctl, dialogs);
    EXPECT_EQ(opened, QStringList{"FrmEPropAks"});
    EXPECT_TRUE(list_disabled);
}

} // namespace
