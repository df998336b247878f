/*
 * Edits a system's general settings, or just the name of a group, in a tree whose rows pair a
 * caption with an editor. LoadData reads the row into m_values, fills the combo lists and sets the
 * editors, with m_loading raised so that this does not count as editing. User input goes through
 * changed(), which updates m_values and enables the two actions. AApplyExecute writes from
 * m_values, not from the editors, apart from the name. Keys of m_values, m_editors and m_rows are
 * upper-case column names, and a key in another case would not be found.
 */
#include "refbooks/FrameSprSysShared.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/RefBook.h"
#include "platform/fb/Query.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The order must match the captions array in the constructor, which is walked with the same index:
// index 4 pairs ID_STV1 with "Створка низ". LoadData and holdChosenRows go through this list as
// well.
const char *const kMaterials[] = {"ID_RAMA1", "ID_RAMA2", "ID_RAMA3", "ID_RAMA4", "ID_STV1",
                                  "ID_STV2",  "ID_STV3",  "ID_STV4",  "ID_IMP"};

// What a system's columns name besides its profiles (kMaterials): a row of
// another book each, read "with lock" when it is chosen anew.
struct TNamedRow {
    // Upper-case column of the system's row, used as the key into m_values.
    const char *column;
    const char *table;
    // Key column in the other book's table, which the stored number refers to.
    const char *key;
};
const TNamedRow kNamedRows[] = {{"ID_ZAPOLN", "spr_zapoln_zag", "id_zapoln"},
                                {"ID_COLOR_GROUP", "spr_color_group1", "id_group"},
                                {"ID_COLOR", "spr_color", "id_color"}};

// Turns a query into combo items: the first selected column becomes the value, the second the
// trimmed text. A query passed in must therefore select in that order.
ComboItems readItems(fb::Transaction &tr, const QString &sql, const QVariant &param = {})
{
    fb::Query q(tr, sql);
    // Just the first named parameter is bound, and a null value goes in as 0. A system without a
    // colour group thus asks for group 0.
    if (!q.paramNames().isEmpty())
        q.setParam(q.paramNames().first(), param.isNull() ? QVariant(0) : param);
    q.execute();
    ComboItems items;
    while (q.next())
        items.append({q.value(1).toString().trimmed(), q.value(0)});
    return items;
}

// A null value or one missing from the list leaves the combo blank. Setting the index in code does
// not emit activated, so m_values keeps the stored number, and Apply writes it back even though
// the combo shows nothing.
void setComboValue(QComboBox *combo, const QVariant &value)
{
    combo->setCurrentIndex(value.isNull() ? -1 : combo->findData(value));
}

} // namespace

TFrameSprSysShared::TFrameSprSysShared(TFrmData &data, QWidget *parent)
    : TFrameSprSys(data, parent), VGrid(new QTreeWidget(this)), AApply(new QAction(QStringLiteral("Применить"), this)),
      ACancel(new QAction(QStringLiteral("Отменить"), this))
{
    AApply->setObjectName(QStringLiteral("AApply"));
    ACancel->setObjectName(QStringLiteral("ACancel"));
    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolBar1"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions({AApply, ACancel});
    connect(AApply, &QAction::triggered, this, [this] { AApplyExecute(); });
    connect(ACancel, &QAction::triggered, this, &TFrameSprSysShared::ACancelExecute);

    VGrid->setObjectName(QStringLiteral("VGrid"));
    VGrid->setColumnCount(2);
    VGrid->setHeaderHidden(true);
    VGrid->setRootIsDecorated(false);
    VGrid->setSelectionMode(QAbstractItemView::NoSelection);
    VGrid->header()->resizeSection(0, 218);
    // LoadData hides the materials category by its position, topLevelItem(1), so it has to stay
    // second.
    auto *main = new QTreeWidgetItem(VGrid, {QStringLiteral("Основные")});
    auto *materials = new QTreeWidgetItem(VGrid, {QStringLiteral("Материалы по умолчанию")});
    for (QTreeWidgetItem *category : {main, materials}) {
        category->setFirstColumnSpanned(true);
        QFont bold = category->font(0);
        bold.setBold(true);
        category->setFont(0, bold);
    }

    auto *used = new QCheckBox(this);
    addRow(main, QStringLiteral("IS_HIDE"), QStringLiteral("Используется"), used);
    // The box asks whether the system is used while the column says whether it is hidden, so a
    // ticked box stores "F". LoadData mirrors this by ticking the box for anything but "T", null
    // included.
    connect(used, &QCheckBox::toggled, this,
            [this](bool on) { changed(QStringLiteral("IS_HIDE"), on ? QStringLiteral("F") : QStringLiteral("T")); });
    auto *name = new QLineEdit(this);
    addRow(main, QStringLiteral("NAME"), QStringLiteral("Наименование"), name);
    // textEdited comes only from typing, so setText during loading does not reach changed().
    connect(name, &QLineEdit::textEdited, this, [this](const QString &text) { changed(QStringLiteral("NAME"), text); });
    QComboBox *group = combo(main, QStringLiteral("ID_COLOR_GROUP"), QStringLiteral("Цветовая группа"));
    // combo() has already connected its own handler to this signal, and Qt runs handlers in the
    // order they were connected. The new group is therefore in m_values by the time fillColors
    // reads it.
    connect(group, qOverload<int>(&QComboBox::activated), this, [this] { fillColors(); });
    combo(main, QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"));
    auto *minW = new QSpinBox(this);
    minW->setRange(0, 1000);
    addRow(main, QStringLiteral("RSKL_MIN_W"), QStringLiteral("Минимальная толщина рамки"), minW);
    // valueChanged also fires when code sets the value, as toggled does for the check box;
    // m_loading is what keeps loading from marking the page as modified.
    connect(minW, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int v) { changed(QStringLiteral("RSKL_MIN_W"), v); });
    QComboBox *basa = combo(main, QStringLiteral("RSKL_VID_BASA"), QStringLiteral("База расчета"));
    // A fixed list, filled once here; LoadData only selects the value in it.
    setComboItems(*basa, {{QStringLiteral("По габаритам заполнения"), 0}, {QStringLiteral("По световому проему"), 1}});

    const char *const captions[] = {"Рама низ",    "Рама лево",    "Рама верх",    "Рама право", "Створка низ",
                                    "Створка лево", "Створка верх", "Створка право", "Импост"};
    for (int i = 0; i < 9; ++i)
        combo(materials, QLatin1String(kMaterials[i]), QString::fromUtf8(captions[i]));
    combo(materials, QStringLiteral("ID_ZAPOLN"), QStringLiteral("Заполнение"));
    VGrid->expandAll();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    layout->addWidget(VGrid, 1);
    // Both actions start out disabled until the first change.
    clearModified();
}

// Files an editor under its column name, which is its object name and its key in both maps. The
// row is created inside a category already in the tree, as setItemWidget needs an item that
// belongs to the tree.
void TFrameSprSysShared::addRow(QTreeWidgetItem *category, const QString &column, const QString &caption, QWidget *editor)
{
    auto *row = new QTreeWidgetItem(category, {caption});
    editor->setObjectName(column);
    VGrid->setItemWidget(row, 1, editor);
    m_editors.insert(column, editor);
    m_rows.insert(column, row);
}

QComboBox *TFrameSprSysShared::combo(QTreeWidgetItem *category, const QString &column, const QString &caption)
{
    auto *c = new QComboBox(this);
    addRow(category, column, caption, c);
    // activated is emitted for the user's choice only. The item's data, not its text or index, is
    // what goes into m_values.
    connect(c, qOverload<int>(&QComboBox::activated), this, [this, c, column] { changed(column, c->currentData()); });
    return c;
}

// Single entry point for edits. Signals raised while the editors are being filled are dropped,
// otherwise opening a system would enable Apply.
void TFrameSprSysShared::changed(const QString &column, const QVariant &value)
{
    if (m_loading)
        return;
    m_values.insert(column, value);
    Modified = true;
    AApply->setEnabled(true);
    ACancel->setEnabled(true);
}

void TFrameSprSysShared::clearModified()
{
    Modified = false;
    AApply->setEnabled(false);
    ACancel->setEnabled(false);
}

// Refills the colour list for the group now held in m_values. LoadData calls it while loading, and
// the group combo calls it on a user's choice.
void TFrameSprSysShared::fillColors()
{
    auto *colors = static_cast<QComboBox *>(Editor(QStringLiteral("ID_COLOR")));
    // The previous flag is kept and put back below. Simply clearing it would end the loading state
    // in the middle of LoadData, and the editors set afterwards would count as changes.
    const bool loading = std::exchange(m_loading, true);
    setComboItems(*colors, readItems(Data.IBTransaction1,
                                     QStringLiteral("select c.id_color, c.name from spr_color c, spr_color_group3 g3 "
                                                    "where g3.id_group = :id_group and g3.id_color = c.id_color"),
                                     m_values.value(QStringLiteral("ID_COLOR_GROUP"))));
    // The stored colour stays until another is chosen.
    setComboValue(colors, m_values.value(QStringLiteral("ID_COLOR")));
    m_loading = loading;
}

// A column without a row is ignored.
void TFrameSprSysShared::showRow(const QString &column, bool visible)
{
    if (QTreeWidgetItem *row = Row(column))
        row->setHidden(!visible);
}

void TFrameSprSysShared::LoadData(int &paneHeight)
{
    TFrameSprSys::LoadData(paneHeight);
    m_loading = true;
    VGrid->setUpdatesEnabled(false);
    // The frame is reused for one node after another, so values of the previous one must not
    // remain and be written to this one.
    m_values.clear();
    try {
        fb::Transaction &tr = Data.IBTransaction1;
        // For a group, Id is a group number. Reading spr_pr_sys with it could fetch an unrelated
        // system that happens to have the same number.
        if (!IsGroup) {
            fb::Query q(tr, QStringLiteral("select * from spr_pr_sys where id_sys = :id_sys"));
            q.setParam(QStringLiteral("id_sys"), Id);
            q.execute();
            if (q.next())
                for (int i = 0; i < q.fieldCount(); ++i)
                    m_values.insert(q.fieldName(i).toUpper(), q.value(i));
        }
        // Grouping lists a material once even if several entries of the system use it: two entries
        // with material 15 give one item. The left join keeps an entry whose material row is
        // missing, with empty brackets for its text. A group asks for system 0.
        const ComboItems profiles = readItems(
            tr, QStringLiteral("select p.id_mat, '(' || trim(coalesce(m.art, '')) || ') ' || trim(coalesce(m.name, '')) "
                               "from spr_pr_sys_profils p left join spr_mat m on p.id_mat = m.id_mat "
                               "where p.id_sys = :id_sys group by p.id_mat, m.art, m.name order by m.art"),
            IsGroup ? 0 : Id);
        for (const char *column : kMaterials)
            setComboItems(*static_cast<QComboBox *>(Editor(QLatin1String(column))), profiles);
        setComboItems(*static_cast<QComboBox *>(Editor(QStringLiteral("ID_ZAPOLN"))),
                      readItems(tr, QStringLiteral("select id_zapoln, name from spr_zapoln_zag order by name")));
        setComboItems(*static_cast<QComboBox *>(Editor(QStringLiteral("ID_COLOR_GROUP"))),
                      readItems(tr, QStringLiteral("select id_group, name from spr_color_group1 order by name")));
        // Must follow the reading of the system's row, because the colour query takes its group
        // from m_values.
        fillColors();
        if (IsGroup) {
            fb::Query q(tr, QStringLiteral("select name from spr_pr_sys_group where id_group = :id"));
            q.setParam(QStringLiteral("id"), Id);
            q.execute();
            m_values.insert(QStringLiteral("NAME"), q.next() ? q.value(0) : QVariant());
        }
    } catch (const std::exception &e) {
        ReportError(e);
    }

    static_cast<QCheckBox *>(Editor(QStringLiteral("IS_HIDE")))
        ->setChecked(m_values.value(QStringLiteral("IS_HIDE")).toString() != QLatin1String("T"));
    static_cast<QLineEdit *>(Editor(QStringLiteral("NAME")))->setText(m_values.value(QStringLiteral("NAME")).toString().trimmed());
    static_cast<QSpinBox *>(Editor(QStringLiteral("RSKL_MIN_W")))->setValue(m_values.value(QStringLiteral("RSKL_MIN_W")).toInt());
    // Runs after the lists are filled, since a value can only be found among items already
    // present.
    for (const QString &column : m_editors.keys())
        if (auto *c = qobject_cast<QComboBox *>(Editor(column)))
            setComboValue(c, m_values.value(column));

    const bool glazing = !IsGroup && Vid != 0;
    // Visibility is set broadly first and then narrowed, so the order of these calls matters: a
    // later call overrides an earlier one. A group ends up with the name alone.
    for (const QString &column : m_editors.keys())
        showRow(column, !IsGroup);
    showRow(QStringLiteral("NAME"), true);
    // A system with a nonzero Vid keeps three of the material rows, ID_RAMA1, ID_RAMA2 and ID_IMP,
    // which get other captions below.
    for (const char *column : {"ID_RAMA3", "ID_RAMA4", "ID_STV1", "ID_STV2", "ID_STV3", "ID_STV4", "ID_ZAPOLN"})
        showRow(QLatin1String(column), !IsGroup && !glazing);
    showRow(QStringLiteral("RSKL_MIN_W"), glazing);
    showRow(QStringLiteral("RSKL_VID_BASA"), glazing);
    // Captions are set on each load, in both directions, because the same rows serve either kind
    // of system in turn.
    Row(QStringLiteral("ID_RAMA1"))->setText(0, glazing ? msg(MsgId::SystemSharedProfileHorizontal) : msg(MsgId::SystemSharedFrameBottom));
    Row(QStringLiteral("ID_RAMA2"))->setText(0, glazing ? msg(MsgId::SystemSharedProfileVertical) : msg(MsgId::SystemSharedFrameLeft));
    Row(QStringLiteral("ID_IMP"))->setText(0, glazing ? msg(MsgId::SystemSharedDivider) : QStringLiteral("Импост"));
    VGrid->topLevelItem(1)->setHidden(IsGroup);
    VGrid->setUpdatesEnabled(true);
    // Lowered only after the last editor is set, so none of the signals raised above reached
    // changed().
    m_loading = false;
    clearModified();
}

bool TFrameSprSysShared::AApplyExecute()
{
    const QString name = static_cast<QLineEdit *>(Editor(QStringLiteral("NAME")))->text();
    // The name is taken from the editor because LoadData shows it trimmed, while m_values may
    // still hold it as it was read.
    m_values.insert(QStringLiteral("NAME"), name);
    try {
        fb::Transaction &tr = Data.IBTransaction1;
        TUnitOfWork unit(tr);
        // The row stays until it is stored; one deleted elsewhere is not
        // reported as stored, nor is a row chosen anew that is gone.
        if (!HoldBookRow(tr, IsGroup ? QStringLiteral("spr_pr_sys_group") : QStringLiteral("spr_pr_sys"),
                         IsGroup ? QStringLiteral("id_group") : QStringLiteral("id_sys"), Id))
            throw TBookConflict(true);
        // A group refers to no rows of other books, so there is nothing more to hold.
        if (!IsGroup)
            holdChosenRows();
        if (IsGroup) {
            fb::Query q(tr, QStringLiteral("update spr_pr_sys_group set name = :name where id_group = :id_group"));
            q.setParam(QStringLiteral("name"), name);
            q.setParam(QStringLiteral("id_group"), Id);
            q.execute();
        } else {
            fb::Query q(tr, QStringLiteral(
                                "update spr_pr_sys set name = :name, id_imp = :id_imp, id_zapoln = :id_zapoln, "
                                "id_rama1 = :id_rama1, id_rama2 = :id_rama2, id_rama3 = :id_rama3, id_rama4 = :id_rama4, "
                                "id_stv1 = :id_stv1, id_stv2 = :id_stv2, id_stv3 = :id_stv3, id_stv4 = :id_stv4, "
                                "is_hide = :is_hide, id_color_group = :id_color_group, id_color = :id_color, "
                                "rskl_min_w = :rskl_min_w, rskl_vid_basa = :rskl_vid_basa where id_sys = :id_sys"));
            // Parameters are bound by name: id_sys from Id, the others from the m_values entry of
            // the same name in upper case. A column added to the statement is thus bound by
            // itself, provided LoadData has read it.
            for (const QString &param : q.paramNames())
                q.setParam(param, param.compare(QLatin1String("id_sys"), Qt::CaseInsensitive) == 0
                                      ? QVariant(Id)
                                      : m_values.value(param.toUpper()));
            q.execute();
        }
        unit.Commit();
    } catch (const TBookConflict &) {
        // On this path and on the one below Modified stays set, so the entered values are kept and
        // can be applied again or cancelled.
        ShowMessage(msg(MsgId::MainRowNotFound));
        return false;
    } catch (const std::exception &e) {
        // The node keeps the name that is stored.
        ReportError(e);
        return false;
    }
    // Reached only after the commit, so the tree does not show a name that was not stored.
    if (Node)
        Node->setText(0, name);
    clearModified();
    return true;
}

// Runs inside the unit of work opened by AApplyExecute, after the system's own row is held, so the
// stored values compared here belong to a row already locked.
void TFrameSprSysShared::holdChosenRows()
{
    fb::Transaction &tr = Data.IBTransaction1;
    fb::Query stored(tr, QStringLiteral("select * from spr_pr_sys where id_sys = :id_sys"));
    stored.setParam(QStringLiteral("id_sys"), Id);
    stored.execute();
    if (!stored.next())
        throw TBookConflict(true);
    // With 15 stored in ID_RAMA1, choosing 22 makes the material row 22 be held, while leaving 15
    // holds nothing. An old reference whose row is gone therefore does not block saving other
    // fields. Null and 0 mean nothing is chosen and are skipped.
    const auto chosenAnew = [&](const char *column) {
        const QVariant value = m_values.value(QLatin1String(column));
        return value.toInt() > 0 && value.toInt() != stored.value(QLatin1String(column)).toInt();
    };
    const auto hold = [&](const char *table, const char *key, const char *column) {
        if (chosenAnew(column)
            && !HoldBookRow(tr, QLatin1String(table), QLatin1String(key), m_values.value(QLatin1String(column)).toInt()))
            throw TBookConflict(true);
    };
    for (const char *column : kMaterials)
        hold("spr_mat", "id_mat", column);
    for (const TNamedRow &row : kNamedRows)
        hold(row.table, row.key, row.column);
}

void TFrameSprSysShared::ACancelExecute()
{
    // LoadData wants a height to fill in; it is of no use here. The reload itself clears the
    // modified state.
    int height = 0;
    LoadData(height);
}

bool TFrameSprSysShared::CanLeave()
{
    if (!Modified)
        return true;
    switch (AskQuestion(msg(MsgId::SystemSharedAskSave), MsgButtons::YesNoCancel)) {
    case MsgAnswer::Yes:
        // A failed store returns false, which keeps the user on the page with the changes intact.
        return AApplyExecute();
    case MsgAnswer::No:
        ACancelExecute();
        return true;
    default:
        return false;
    }
}
