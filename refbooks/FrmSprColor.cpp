/*
 * Shows the colours on one tab and, on the other, three linked lists: material colour groups,
 * their price groups and the colour codes of a price group. The lists come from Books, and this
 * window adds panes, dialogs and messages to them. A new price group or code is refused while the
 * list it depends on is empty. The code dialog takes its material group from the row, so the row
 * must be filled in before the dialog opens.
 */
#include "refbooks/FrmSprColor.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "orders/AccUsage.h"
#include "platform/grid/GridView.h"
#include "refbooks/MatColorLists.h"

#include <QAction>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Used by both the grid column and the dialog, so VID reads the same in each. The 0 of a simple
// colour is also what the dialog's queries select by.
ComboItems colorKinds()
{
    return {{msg(MsgId::ColorSimple), 0}, {msg(MsgId::ColorComplex), 1}};
}

// Asks for the one field NAME in a small window titled by `caption`. Its answer becomes the answer
// of the pane's Edit.
bool askName(Dataset &row, bool isNew, MsgId caption, QWidget *parent)
{
    return EditNameLine(row, QStringLiteral("NAME"), QStringLiteral("Наименование"), QString(), isNew, parent,
                        msg(caption));
}

} // namespace

// Group1, Group2 and Kod are taken from Books, so Books must stay declared before them in the
// class: members are initialized in the order of declaration, not of this list. Books itself is
// built over the Book that the base constructor has made.
TFrmSprColor::TFrmSprColor(TFrmData &data, QWidget *parent)
    : TFrmRefBook(data, parent), Pages(new QTabWidget(this)), Books(data, *Book, this), Group1(Books.Group1),
      Group2(Books.Group2), Kod(Books.Kod)
{
    setWindowTitle(QStringLiteral("Справочник цветов"));

    // The first pair fixes the element type of the list, and the other braces are converted to it.
    for (auto [a, name] : {std::pair{Pane->AAdd, "AColorAdd"}, {Pane->ADel, "AColorDel"}, {Pane->AMod, "AColorMod"}})
        a->setObjectName(QLatin1String(name));
    // A simple colour has no text of its own: the first function draws six blocks and the second
    // gives them the stored colour. Both test for null, so a colour stored as 0 still shows, and a
    // row without one stays blank.
    Pane->SetColumns({{QStringLiteral("VID"), QStringLiteral("Вид цвета"), 80, colorKinds()},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), 200},
                      {QStringLiteral("COLOR"), QStringLiteral("Цвет простой"), 90,
                       {},
                       [](const QVariant &v) { return v.isNull() ? QString() : QStringLiteral("██████"); },
                       [](const QVariant &v) { return v.isNull() ? QVariant() : QVariant(WinColorToQColor(v.toInt())); }},
                      {QStringLiteral("COLOR_IN_NAME"), QStringLiteral("Цвет изнутри"), 150},
                      {QStringLiteral("COLOR_OUT_NAME"), QStringLiteral("Цвет снаружи"), 150}});
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprColor>(Data, row, this); };

    Group1Pane = new TBookPane(*Group1, QStringLiteral("Group1"), false, this);
    Group1Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Цветовая группа (материал)"), 220}});
    Group1Pane->Edit = [this](Dataset &row, bool isNew) { return askName(row, isNew, MsgId::ColorMaterialGroup, this); };
    Panes.append(Group1Pane);

    Group2Pane = new TBookPane(*Group2, QStringLiteral("Group2"), false, this);
    Group2Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Ценовая группа (прайс)"), 220}});
    // With no material group to belong to, a new price group is refused before the name is asked.
    // Renaming an existing one skips that test.
    Group2Pane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Group1->IsEmpty()) && askName(row, isNew, MsgId::ColorPriceGroup, this);
    };
    // The pane's own add handler has to go first, or a click would run it beside the one connected
    // next, and the user would be asked twice.
    disconnect(Group2Pane->AAdd, &QAction::triggered, Group2Pane, nullptr);
    connect(Group2Pane->AAdd, &QAction::triggered, this, [this] {
        // The message needs both a stored group and at least one material that got a price; a
        // count of 0 adds the group silently.
        if (Books.AddPriceGroup([this](Dataset &row) { return Group2Pane->Edit(row, true); }) &&
            Books.PricedMaterials() > 0)
            ShowMessage(msgFormat(MsgId::ColorMaterialsUpdated, Books.PricedMaterials()));
    });
    Panes.append(Group2Pane);

    KodPane = new TBookPane(*Kod, QStringLiteral("Kod"), false, this);
    KodPane->SetColumns({{QStringLiteral("COLOR_NAME"), QStringLiteral("Цвет"), 180},
                         {QStringLiteral("KOD"), QStringLiteral("Код"), 90}});
    KodPane->Edit = [this](Dataset &row, bool isNew) {
        if (isNew && Group2->IsEmpty())
            return false;
        // Both keys come from the current price group and are set before the dialog is made,
        // because its constructor reads ID_GROUP from the row for the uniqueness check.
        if (isNew) {
            row.setField(QStringLiteral("ID_GROUP"), Group2->List.field(QStringLiteral("ID_GROUP")));
            row.setField(QStringLiteral("ID_GROUP_ZENA"), Group2->List.field(QStringLiteral("ID_GROUP_ZENA")));
        }
        return RunDialog<TFrmESprColorGroup3>(Data, row, isNew, this);
    };
    Panes.append(KodPane);

    auto *groups = new QSplitter(Qt::Horizontal, this);
    groups->setObjectName(QStringLiteral("SplitterGroups"));
    groups->addWidget(Group1Pane);
    groups->addWidget(Group2Pane);
    groups->addWidget(KodPane);
    Pages->setObjectName(QStringLiteral("Pages"));
    // The base put the pane straight into Body; it leaves that layout to become the first tab, and
    // Pages takes over its place.
    Body->removeWidget(Pane);
    Pages->addTab(Pane, QStringLiteral("Цвета"));
    Pages->addTab(groups, QStringLiteral("Цветовые группы"));
    Body->addWidget(Pages, 1);
    WindowToolBar();
    resize(900, 560);
}

// The base runs first, so the state set here for the delete action is the last one given while the
// window is being shown. Without the right to edit the book the action is left as it was.
void TFrmSprColor::FormShow()
{
    TFrmRefBook::FormShow();
    Pages->setCurrentIndex(0);
    // Deleting a price group deletes purchase prices.
    if (Group2->CanEdit())
        Group2Pane->ADel->setEnabled(Data.Rights[Right::MaterialsEditPrices]);
}

// A complex colour is made of simple ones: both combos list rows with VID 0. They are read when
// the dialog is built, so a colour added just before is offered.
TFrmESprColor::TFrmESprColor(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Цвет"),
                  {{QStringLiteral("NAME"), QStringLiteral("Наименование")},
                   {QStringLiteral("VID"), QStringLiteral(" Вариант цвета "), TEditField::Combo, colorKinds()},
                   {QStringLiteral("COLOR"), QStringLiteral("Простой цвет"), TEditField::Color},
                   {QStringLiteral("ID_COLOR_IN"), QStringLiteral("Цвет изнутри"), TEditField::Combo,
                    ReadComboItems(data.IBTransaction1,
                                   QStringLiteral("select id_color, name from spr_color where vid = 0 order by name"))},
                   {QStringLiteral("ID_COLOR_OUT"), QStringLiteral("Цвет снаружи"), TEditField::Combo,
                    ReadComboItems(data.IBTransaction1,
                                   QStringLiteral("select id_color, name from spr_color where vid = 0 order by name"))}},
                  parent)
{
}

TFrmESprColorGroup3::TFrmESprColorGroup3(TFrmData &data, Dataset &row, bool isNew, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Код цвета"),
                  {{QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo, ColorItems(data.IBTransaction1)},
                   {QStringLiteral("KOD"), QStringLiteral("Код")}},
                  parent)
{
    // The group and the stored colour are copied now, as they were when the dialog opened; the
    // check on OK compares the editor with them. `data` is held by reference and must outlive the
    // dialog.
    const QVariant group = row.field(QStringLiteral("ID_GROUP"));
    const QVariant stored = isNew ? QVariant() : row.field(QStringLiteral("ID_COLOR"));
    CanClose = [this, &data, group, stored, isNew] {
        const QVariant color = EditorValue(QStringLiteral("ID_COLOR"));
        // Tested before the zero below: a null value also turns into 0, and the user would get the
        // message about a bad colour instead of the one about choosing none.
        if (color.isNull() || color.toString().isEmpty()) {
            ShowMessage(msg(MsgId::NoColorChosen));
            return false;
        }
        if (color.toInt() == 0) {
            ShowMessage(msg(MsgId::ColorGroupBadColor));
            return false;
        }
        // A code moved to another colour must find it free, as a new one.
        const bool asNew = isNew || color.toInt() != stored.toInt();
        // With colour 5 stored, OK on 5 checks as Editing, and OK on 8 checks as Inserting. A new
        // code has no stored colour and goes as Inserting whatever is chosen.
        if (!IsColorGroup3Unique(data.IBTransaction1, group.toInt(), color.toInt(),
                                 asNew ? TColorGroup3Edit::Inserting : TColorGroup3Edit::Editing)) {
            ShowMessage(msg(MsgId::ColorGroupColorNotAllowed));
            return false;
        }
        return true;
    };
}
