/*
 * Shows the kits, the material lines of the current kit and the parameters of the current line,
 * and defines the dialog for a line. Books holds the three linked lists; the window gives each a
 * pane, columns and an editor. Materials picked in the materials book go one by one to
 * AddMatInKomplCnt, which opens the line dialog on a new row.
 */
#include "refbooks/FrmSprRshKompl2.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "platform/grid/GridView.h"
#include "refbooks/BookKeys.h"
#include "refbooks/BookSql.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/FrmERshKomplParam.h"
#include "refbooks/MatColorLists.h"

#include <QAction>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The codes stored in VID_RSH, shared by the grid column and the line dialog. The sign tells the
// side: 1 is the sash, -1 the frame, and 0 means no fixing.
ComboItems fixings()
{
    return {{QStringLiteral("Не крепить"), 0}, {msg(MsgId::FittingsOnSash), 1}, {msg(MsgId::FittingsOnFrame), -1}};
}

} // namespace

// Cnt and Params are pointers taken out of Books, so Books has to stay declared before them in the
// class.
TFrmSprRshKompl2::TFrmSprRshKompl2(TFrmData &data, TMatTreeState &materials, QWidget *parent)
    : TFrmRefBook(data, parent), Books(data, *Book, this), Cnt(Books.Cnt), Params(Books.Params)
{
    setWindowTitle(QStringLiteral("Справочник комплектов"));

    for (auto [a, name] : {std::pair{Pane->AAdd, "AKomplAdd"}, {Pane->ADel, "AKomplDel"}, {Pane->AMod, "AKomplMod"}})
        a->setObjectName(QLatin1String(name));
    Pane->HideWithoutRight = true;
    Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование комплекта"), 260}});
    // A kit has one field to edit, so a single line is asked for instead of a dialog class. The
    // text for a new kit is passed along with isNew.
    Pane->Edit = [this](Dataset &row, bool isNew) {
        return EditNameLine(row, QStringLiteral("NAME"), QStringLiteral("Наименование"), msg(MsgId::KitsNewKit), isNew, this);
    };

    CntPane = new TBookPane(*Cnt, QStringLiteral("Cnt"), false, this);
    CntPane->HideWithoutRight = true;
    CntPane->SetColumns({{QStringLiteral("MAT_ART"), QStringLiteral("Артикул"), 100},
                         {QStringLiteral("MAT_NAME"), QStringLiteral("Наименование"), 180},
                         {QStringLiteral("COLOR_NAME"), QStringLiteral("Цвет"), 100},
                         {QStringLiteral("MAT_UNIT"), QStringLiteral("Единица"), 60},
                         {QStringLiteral("NORMA"), QStringLiteral("Кол"), 50},
                         {QStringLiteral("VID_RSH"), QStringLiteral("Крепить"), 90, fixings()}});
    CntPane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprRshKomplCnt>(Data, row, this); };
    disconnect(CntPane->AAdd, &QAction::triggered, CntPane, nullptr);
    // Replaces the pane's own handler, cut just above, so that one click does not add twice.
    // Without a kit, or when the lines may not be edited, the click does nothing.
    connect(CntPane->AAdd, &QAction::triggered, this, [this, &materials] {
        if (!Book->IsEmpty() && Cnt->CanEdit())
            ChooseMaterials(Data, materials, this, 0, [this](int idMat) { AddMatInKomplCnt(idMat); }, false);
    });
    Panes.append(CntPane);

    ParamsPane = new TBookPane(*Params, QStringLiteral("Params"), false, this);
    ParamsPane->HideWithoutRight = true;
    ParamsPane->SetColumns({{QStringLiteral("PARAM_NAME"), QStringLiteral("Параметр"), 140},
                            {QStringLiteral("PARAM_VALUE"), QStringLiteral("Значение"), 120}});
    ParamsPane->Edit = [this](Dataset &row, bool isNew) {
        // A new parameter needs a line to belong to: with no lines the editor answers false before
        // a dialog opens. Existing parameters go straight to the dialog.
        return !(isNew && Cnt->IsEmpty()) && RunDialog<TFrmERshKomplParam>(Data, row, this);
    };
    Panes.append(ParamsPane);

    auto *right = new QSplitter(Qt::Vertical, this);
    right->setObjectName(QStringLiteral("Splitter2"));
    right->addWidget(CntPane);
    right->addWidget(ParamsPane);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    // The pane is taken out of the body's layout first, as the splitter becomes its new place.
    Body->removeWidget(Pane);
    splitter->addWidget(Pane);
    splitter->addWidget(right);
    splitter->setSizes({300, 700});
    Body->addWidget(splitter, 1);
    WindowToolBar();
    resize(1000, 600);
}

// Returns false without a current kit. Otherwise Add gets the dialog's answer, and a cancelled
// dialog leaves the kit as it was.
bool TFrmSprRshKompl2::AddMatInKomplCnt(int idMat)
{
    if (Book->IsEmpty())
        return false;
    return Cnt->Add([&](Dataset &row) {
        // Set before the dialog is built, which takes its starting material from the row.
        row.setField(QStringLiteral("ID_MAT"), idMat);
        return CntPane->Edit(row, true);
    });
}

// The colour field has no items in this list, since they depend on the material.
TFrmESprRshKomplCnt::TFrmESprRshKomplCnt(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Состав комплекта"),
                  {{QStringLiteral("ID_MAT"), QStringLiteral("Материал"), TEditField::Combo, MaterialItems(data.IBTransaction1)},
                   {QStringLiteral("NORMA"), QStringLiteral("Норма расхода"), TEditField::Float},
                   {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo},
                   {QStringLiteral("VID_RSH"), QStringLiteral(" Вариант крепления "), TEditField::Combo, fixings()}},
                  parent)
{
    FollowMaterialColors(*this, data, {});
    // Repeated after the colour list is tied to the material: the base built this combo while it
    // was still empty.
    SetEditorValue(QStringLiteral("ID_COLOR"), row.field(QStringLiteral("ID_COLOR")));
}
