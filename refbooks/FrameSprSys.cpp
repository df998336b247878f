/*
 * Builds the editing frames for the parts of a profile system: a header list on top and, in tabs
 * below it, elements, specification lines and the lines' conditions. A table description is turned
 * into SQL, key numbering and a book with its pane, so a derived frame mainly describes its
 * tables. The set-up calls depend on each other: SetZag comes first, then SetElem and SetSpec, and
 * after SetSpec come SetPrim and EnableCopyPaste. LoadData then opens the lists for the system in
 * Id. Rows dragged onto a system are copied by DropOn through the CopyRow callback. The functions
 * at the end fill the combo boxes of the line dialogs.
 */
#include "refbooks/FrameSprSys.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/MsgBox.h"
#include "core/Messages.h"
#include "core/forms/MTranslate.h"
#include "core/forms/FrmRefEdit.h"
#include "core/forms/RefBook.h"
#include "core/forms/ValueLists.h"
#include "platform/fb/Query.h"
#include "platform/grid/GridView.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/FrmSprSysSelectParam.h"
#include "refbooks/BookRefs.h"
#include "refbooks/ParamConditions.h"
#include "refbooks/SpecRowsActions.h"

#include <QAction>
#include <QComboBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Writes the format once for each part, with every %c replaced by it: ID_SYS and ID_STR with "t.%c
// = :%c" and " and " give "t.ID_SYS = :ID_SYS and t.ID_STR = :ID_STR". No parts give an empty
// text.
QString joined(const QStringList &parts, const QString &format, const QString &separator)
{
    QStringList out;
    for (const QString &p : parts)
        out.append(QString(format).replace(QStringLiteral("%c"), p));
    return out.join(separator);
}

QStringList names(const QList<IdColumn> &columns)
{
    QStringList out;
    for (IdColumn c : columns)
        out.append(IdName(c));
    return out;
}

} // namespace

// Derives all statements of a book from the table description. The last key column is the row's
// own number and those before it name its owners, so the order of t.keys matters.
void SetSysStatements(TRefBook &book, const TSysTable &t)
{
    const QString table = IdName(t.table);
    const QStringList keys = names(t.keys);
    const QStringList owners = keys.mid(0, keys.size() - 1);
    // The names follow "t.*" directly, so a non-empty t.names has to begin with a comma.
    const QString head = QStringLiteral("select t.*%1 from %2 t %3").arg(t.names, table, t.joins);
    // Without a filter of its own the list shows the rows of its owners. A table with a single key
    // column has no owners and must bring a filter, or the where clause would be empty.
    const QString filter = t.filter.isEmpty() ? joined(owners, QStringLiteral("t.%c = :%c"), QStringLiteral(" and ")) : t.filter;
    book.List.setSelectSql(head + QStringLiteral(" where ") + filter +
                           (t.orderBy.isEmpty() ? QString() : QStringLiteral(" order by ") + t.orderBy));
    book.List.setRefreshSql(head + QStringLiteral(" where ") + joined(keys, QStringLiteral("t.%c = :%c"), QStringLiteral(" and ")));
    const QStringList stored = keys + t.columns;
    book.List.setInsertSql(QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(table, stored.join(QStringLiteral(", ")),
                                    joined(stored, QStringLiteral(":%c"), QStringLiteral(", "))));
    // Used without the alias t, as the update, delete and lock statements name the table directly.
    const QString byKey = joined(keys, QStringLiteral("%c = :OLD_%c"), QStringLiteral(" and "));
    // A table made of key columns only has nothing to update, and an update with an empty set list
    // would not be valid SQL.
    if (!t.columns.isEmpty())
        book.List.setModifySql(QStringLiteral("update %1 set %2 where %3")
                                   .arg(table, joined(t.columns, QStringLiteral("%c = :%c"), QStringLiteral(", ")), byKey));
    book.List.setDeleteSql(QStringLiteral("delete from %1 where %2").arg(table, byKey));
    book.LockSql = QStringLiteral("select %1 from %2 where %3 with lock").arg(stored.join(QStringLiteral(", ")), table, byKey);
    book.KeyField = keys.last();
    book.Refs = NamedBookRows(t.columns);
}

// Gives the number for the last key column. The owner keys must already be in the row, as the
// numbering reads them from there.
int SysRowNumber(fb::Transaction &tr, const TSysTable &t, const Dataset &row)
{
    const int sys = row.field(IdName(t.keys.first())).toInt();
    switch (t.numbering) {
    case TSysTable::PerOwner:
        // With three keys the owner is the system and the header together, so the lines of system
        // 7, header 3 are numbered apart from those of header 4. With two keys the system alone is
        // the owner.
        if (t.keys.size() == 3)
            return NextMaxId(tr, t.table, t.keys.last(),
                             {{t.keys.at(0), sys}, {t.keys.at(1), row.field(IdName(t.keys.at(1))).toInt()}});
        return NextMaxId(tr, t.table, t.keys.last(), {{t.keys.at(0), sys}});
    case TSysTable::PerSystem:
        // Leaves out the header key even when there is one, so a number is not repeated within the
        // system.
        return NextMaxId(tr, t.table, t.keys.last(), {{t.keys.at(0), sys}});
    case TSysTable::WholeTable:
        return NextMaxId(tr, t.table, t.keys.last());
    case TSysTable::Kept:
        break;
    }
    // Reached for Kept, the one numbering that also uses the generator from the table description.
    return NextKeyAbove(tr, t.generator, t.table, t.keys.last());
}

namespace {

// The materials book in choose mode, handing on each chosen material with
// its name.
void chooseInBook(TFrmData &data, TMatTreeState &tree, QWidget *parent, const TChosenMaterial &chosen)
{
    // The callback holds a reference to chosen, so it may be called only while the caller's
    // function object still exists.
    ChooseMaterials(
        data, tree, parent, 0,
        [&data, &chosen](int idMat) {
            fb::Query q(data.IBTransaction1, QStringLiteral("select name from spr_mat where id_mat = :id_mat"));
            q.setParam(QStringLiteral("id_mat"), idMat);
            q.execute();
            // A material that cannot be found is still handed on, with an empty name.
            chosen(idMat, q.next() ? q.value(0).toString().trimmed() : QString());
        },
        false);
}

} // namespace

// Works on its own copy of the description and returns it. The table needs id_mat and id_color
// columns, and its own joins must not use the aliases m and c.
TSysTable WithMatColorNames(TSysTable table)
{
    table.names += QStringLiteral(", m.art mat_art, m.name mat_name, c.name color_name");
    // Left joins keep a line in the list when its material or colour has no match.
    table.joins += QStringLiteral(" left join spr_mat m on m.id_mat = t.id_mat "
                                  "left join view_colors_rsh c on c.id_color = t.id_color");
    return table;
}

TFrameSprSys::TFrameSprSys(TFrmData &data, QWidget *parent) : QWidget(parent), Data(data) {}

void TFrameSprSys::LoadData(int &)
{
    if (CaptureMode())
        CaptureFormTexts(this);
    else
        TranslateForm(this);
}

// Copies the dragged rows into the system idSys as one unit: the commit comes after the last row,
// so an exception on any row keeps all of them from being stored.
void TFrameSprSys::DropOn(int idSys)
{
    TRefBook *book = DragBook();
    if (!book || !CopyRow || !CanDropOn(idSys))
        return;
    QList<QVariantMap> rows;
    // The values are taken out of the list before anything is written. With no selection the
    // current row counts as the dragged one.
    book->List.forEachSelected([&] { rows.append(RowValues(book->List)); });
    if (rows.isEmpty() && book->List.currentRow() >= 0)
        rows.append(RowValues(book->List));
    const bool stored = RunBookWrite([&] {
        fb::Transaction &tr = Data.IBTransaction1;
        // Throwing here leaves the unit before its commit, so nothing is copied to a system that
        // is gone.
        TUnitOfWork unit(tr);
        // The target system is there, and stays until the copies are stored.
        if (!HoldBookRow(tr, QStringLiteral("spr_pr_sys"), QStringLiteral("id_sys"), idSys))
            throw TBookConflict(true);
        for (const QVariantMap &row : std::as_const(rows))
            CopyRow(tr, idSys, row);
        unit.Commit();
    });
    if (!stored)
        return;
    // Copies made in another system do not belong to the list shown, so it is read again only when
    // the target is the open system.
    if (idSys == Id)
        book->Refresh();
}

// The base rule ignores the target and asks only whether the frame has a grid to drag from.
bool TFrameSprSys::CanDropOn(int) const
{
    return DragSource() != nullptr;
}

TFrameSprSysSettings::TFrameSprSysSettings(TFrmData &data, TSysEntry entry, QWidget *parent)
    : TFrameSprSys(data, parent), Entry(entry), Splitter(new QSplitter(Qt::Vertical, this)), Pages(new QTabWidget(this))
{
    Splitter->setObjectName(QStringLiteral("Splitter1"));
    Pages->setObjectName(QStringLiteral("PageControl1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter);
    // The tabs are the only pane for now; SetZag later puts the header pane above them.
    Splitter->addWidget(Pages);
}

// Makes a book and its pane, set up alike for header, element and specification lists. What
// differs, such as the master and the clean-up after deletion, is added by the caller.
TSysLevel TFrameSprSysSettings::level(const QString &prefix, const TSysTable &table, const QList<TBookColumn> &columns)
{
    TSysLevel l;
    l.Book = new TRefBook(Data, this);
    l.Book->MultiDelete = true;
    l.Book->RefreshAfterWrite = true;
    l.Book->FeedsCache = true;
    SetSysStatements(*l.Book, table);
    // The table is captured by value because the callback runs long after this call. The
    // comparison with Zag.Book works only at that time, as SetZag assigns Zag after this method
    // returns.
    l.Book->NewKey = [this, book = l.Book, table](Dataset &row) {
        const QStringList keys = names(table.keys);
        fb::Transaction &tr = Data.IBTransaction1;
        // Owner keys: the system, and the header row's keys below it.
        row.setField(keys.first(), book == Zag.Book ? QVariant(Id) : Zag.Book->List.field(keys.first()));
        // The owner keys are copied under the same names, so the header table must have columns
        // named like them. With keys system, header, line only the header key is copied here; with
        // two keys the loop does nothing.
        for (int i = 1; i < keys.size() - 1; ++i)
            row.setField(keys.at(i), Zag.Book->List.field(keys.at(i)));
        // Comes last, as the number is counted within the owner keys set above.
        row.setField(keys.last(), SysRowNumber(tr, table, row));
    };
    l.Pane = new TBookPane(*l.Book, prefix, false, this);
    l.Pane->SetColumns(columns);
    l.Pane->Grd->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(l.Pane->Grd, &QAbstractItemView::doubleClicked, l.Pane, [pane = l.Pane] {
        if (pane->AMod->isEnabled())
            pane->AMod->trigger();
    });
    return l;
}

void TFrameSprSysSettings::SetZag(const TSysTable &table, const QList<TBookColumn> &columns)
{
    // Kept because headerSql and ZagKey read it, also from callbacks that run later.
    m_zag = table;
    Zag = level(QStringLiteral("Zag"), table, columns);
    Zag.Book->MasterSql = QStringLiteral("select id_sys from spr_pr_sys where id_sys = :id_sys with lock");
    // Deletes what belongs to the header entry, in the same transaction as the header itself.
    Zag.Book->AfterWrite = [this](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            DeleteSysEntryRows(Data.IBTransaction1, Entry, row.value(QStringLiteral("ID_SYS")).toInt(),
                               row.value(ZagKey()).toInt());
    };
    // Inserting at 0 moves the tabs to index 1, and the stretch factor then gives them the extra
    // height when the frame grows.
    Splitter->insertWidget(0, Zag.Pane);
    Splitter->setStretchFactor(1, 1);
}

// Needs SetZag first: the lock statement is built from the header's keys and the list follows the
// header list.
void TFrameSprSysSettings::SetElem(const QString &page, const TSysTable &table, const QList<TBookColumn> &columns)
{
    Elem = level(QStringLiteral("Elem"), table, columns);
    Elem.Book->MasterSql = headerSql();
    Elem.Book->List.setMaster(&Zag.Book->List);
    Pages->addTab(Elem.Pane, page);
}

// The key list must have the header's key in second place, where the clean-up below and SetPrim
// look for it.
void TFrameSprSysSettings::SetSpec(const QString &page, const TSysTable &table, const QList<TBookColumn> &columns)
{
    m_spec = table;
    Spec = level(QStringLiteral("Spec"), table, columns);
    Spec.Book->MasterSql = headerSql();
    Spec.Book->List.setMaster(&Zag.Book->List);
    Spec.Book->AfterWrite = [this](const QVariantMap &row, TRefBook::Write what) {
        // The entry's number is used directly as the condition kind, so both enumerations must
        // keep matching values.
        if (what == TRefBook::Write::Deleted)
            DeleteParamConditions(Data.IBTransaction1, row.value(QStringLiteral("ID_SYS")).toInt(),
                                  TConditionKind(int(Entry)), row.value(SpecKey()).toInt(),
                                  row.value(IdName(m_spec.keys.at(1))).toInt());
    };
    // The lines get a splitter of their own so that SetPrim can place the conditions beside them.
    auto *lines = new QSplitter(Qt::Horizontal, this);
    lines->setObjectName(QStringLiteral("Splitter2"));
    lines->addWidget(Spec.Pane);
    Pages->addTab(lines, page);
}

void TFrameSprSysSettings::SetPrim(bool anyKind)
{
    const QString zag = IdName(m_spec.keys.at(1));
    auto *conditions = new TParamConditions(Data, TConditionKind(int(Entry)), Spec.Book->List,
                                            IdName(m_spec.table), QStringLiteral("ID_SYS"), zag,
                                            SpecKey(), this);
    Prim.Book = conditions;
    Prim.Book->MultiDelete = true;
    // The capture saves the old callback before the new one replaces it. The old one runs first
    // because it fills the owner fields that the numbering then reads.
    if (anyKind)
        // Numbered after the line's conditions of every kind.
        Prim.Book->NewKey = [this, setOwner = Prim.Book->NewKey](Dataset &row) {
            setOwner(row);
            row.setField(QStringLiteral("ID_STR"),
                         NextMaxId(Data.IBTransaction1, IdTable::SPR_RSH_PARAM_PRIM, IdColumn::ID_STR,
                                   {{IdColumn::ID_SYS, row.field(QStringLiteral("ID_SYS")).toInt()},
                                    {IdColumn::ID_OBJ_ZAG, row.field(QStringLiteral("ID_OBJ_ZAG")).toInt()},
                                    {IdColumn::ID_OBJ_CNT, row.field(QStringLiteral("ID_OBJ_CNT")).toInt()}}));
        };
    Prim.Pane = conditions->NewPane(QStringLiteral("Param"), this);
    Prim.Pane->Grd->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The fillings and adjacencies ask in their own applicability dialog.
    if (Entry == TSysEntry::Zapoln || Entry == TSysEntry::Pril)
        Prim.Pane->Edit = [this](Dataset &row, bool isNew) {
            return !(isNew && Spec.Book->IsEmpty()) && RunDialog<TFrmSprSysSelectParam_ImgCmb>(Data, row, this);
        };
    connect(Prim.Pane->Grd, &QAbstractItemView::doubleClicked, Prim.Pane, [pane = Prim.Pane] { pane->AMod->trigger(); });
    // The cast holds only after SetSpec, which made a splitter the parent of this pane.
    auto *lines = static_cast<QSplitter *>(Spec.Pane->parentWidget());
    lines->addWidget(Prim.Pane);
    // The splitter shares its real width in this proportion, about 71 to 29 percent.
    lines->setSizes({640, 260});
}

void TFrameSprSysSettings::throughMaterials(TSysLevel &l, const std::function<void(Dataset &, int, const QString &)> &prepare)
{
    // Removes the pane's own reaction to Add; otherwise one click would also start the ordinary
    // way of adding.
    l.Pane->AAdd->disconnect(l.Pane);
    connect(l.Pane->AAdd, &QAction::triggered, this, [this, book = l.Book, pane = l.Pane, prepare] {
        // A line needs a header row for its owner keys, while a header row can be added to an
        // empty list.
        if (book != Zag.Book && Zag.Book->IsEmpty())
            return;
        const TChosenMaterial chosen = [book, pane, prepare](int idMat, const QString &name) {
            // Runs for each chosen material: prepare fills the row first, so the dialog opens with
            // the material in place. Cancelling the dialog returns false to Add.
            book->Add([&](Dataset &row) {
                prepare(row, idMat, name);
                return !pane->Edit || pane->Edit(row, true);
            });
        };
        // A ChooseMaterial callback takes precedence over the materials book; with neither set,
        // Add does nothing.
        if (ChooseMaterial)
            ChooseMaterial(this, chosen);
        else if (m_materials)
            chooseInBook(Data, *m_materials, this, chosen);
    });
}

void TFrameSprSysSettings::AddSpecThroughMaterials(const std::function<void(Dataset &, int, const QString &)> &prepare)
{
    throughMaterials(Spec, prepare);
}

void TFrameSprSysSettings::AddZagThroughMaterials(const std::function<void(Dataset &, int, const QString &)> &prepare)
{
    throughMaterials(Zag, prepare);
}

// Needs SetZag and SetSpec first, as it uses both lists and the tool bar of the lines.
void TFrameSprSysSettings::EnableCopyPaste(TSpecKind kind)
{
    m_copy = new TSpecRowsActions(Data, kind, Spec.Book->List, Zag.Book->List, this);
    ASpecCopy = m_copy->ASpecCopy;
    ASpecPaste = m_copy->ASpecPaste;
    Spec.Pane->Tools->addActions({ASpecCopy, ASpecPaste});
}

// Builds the statement that locks the header row of a line, so that another transaction cannot
// delete the header meanwhile. It takes the plain key names as parameters, without the OLD_
// prefix.
QString TFrameSprSysSettings::headerSql() const
{
    const QStringList keys = names(m_zag.keys);
    return QStringLiteral("select %1 from %2 where %3 with lock")
        .arg(keys.join(QStringLiteral(", ")), IdName(m_zag.table), joined(keys, QStringLiteral("%c = :%c"), QStringLiteral(" and ")));
}

QString TFrameSprSysSettings::ZagKey() const
{
    return IdName(m_zag.keys.last());
}

QString TFrameSprSysSettings::SpecKey() const
{
    return IdName(m_spec.keys.last());
}

// Shows the system in Id. A non-zero paneHeight is applied to the header pane; zero is replaced by
// the present height, so the caller can hand the same variable to the next frame.
void TFrameSprSysSettings::LoadData(int &paneHeight)
{
    TFrameSprSys::LoadData(paneHeight);
    // Must be asked before the lists are closed below, since afterwards none of them is active.
    const bool first = !Zag.Book->List.isActive();
    try {
        // Details close before their masters and open after them, so no detail list is open
        // without its master. Levels that the frame did not set up are null and are skipped.
        for (TRefBook *b : {Prim.Book, Spec.Book, Elem.Book, Zag.Book})
            if (b)
                b->List.close();
        Zag.Book->List.setParam(QStringLiteral("ID_SYS"), Id);
        for (TRefBook *b : {Zag.Book, Elem.Book, Spec.Book, Prim.Book})
            if (b)
                b->Open();
    } catch (const std::exception &e) {
        ReportError(e);
    }
    // Columns and actions are set up on the first load only; later loads keep the columns as the
    // user has them.
    if (first)
        for (TBookPane *p : {Zag.Pane, Elem.Pane, Spec.Pane, Prim.Pane})
            if (p) {
                p->ApplyColumns();
                p->EnableActions();
            }
    UpdatePasteAction();
    if (paneHeight != 0) {
        const int total = Splitter->sizes().value(0) + Splitter->sizes().value(1);
        // The tabs get what is left, at least 1: of 600 in all, a height of 200 leaves 400, and a
        // height of 700 leaves 1.
        Splitter->setSizes({paneHeight, std::max(total - paneHeight, 1)});
    } else {
        paneHeight = Splitter->sizes().value(0);
    }
}

int TFrameSprSysSettings::UpperPaneHeight() const
{
    return Splitter->sizes().value(0);
}

// Null once dragging is switched off, which also makes CanDropOn false and so stops DropOn.
GridView *TFrameSprSysSettings::DragSource() const
{
    return m_drags ? Zag.Pane->Grd : nullptr;
}

// Reaches only the levels already set up, so it is called after the Set methods; a level made
// later would again allow several rows.
void TFrameSprSysSettings::SelectSingleRows()
{
    m_drags = false;
    // The loop goes over copies of the levels, but these hold pointers, so the changes reach the
    // real books and panes.
    for (const TSysLevel &l : {Zag, Elem, Spec, Prim})
        if (l.Book) {
            l.Book->MultiDelete = false;
            l.Pane->Grd->setSelectionMode(QAbstractItemView::SingleSelection);
        }
}

// Adapts a plain copy function to CopyRow. Its numbers are, in order, the target system, the
// source system and the source header; its result is not used.
void TFrameSprSysSettings::CopyEntriesBy(int (*copy)(fb::Transaction &, int, int, int))
{
    CopyRow = [this, copy](fb::Transaction &tr, int idSys, const QVariantMap &row) {
        copy(tr, idSys, row.value(QStringLiteral("ID_SYS")).toInt(), row.value(ZagKey()).toInt());
    };
}

// Has an effect only after EnableCopyPaste, which makes the actions.
void TFrameSprSysSettings::UseCopyBuffer(TSysCopyPaste &buffer)
{
    if (m_copy)
        m_copy->UseBuffer(buffer);
}

void TFrameSprSysSettings::UpdatePasteAction()
{
    if (m_copy)
        m_copy->UpdatePaste();
}

// Null when the field's editor is not a combo box.
QComboBox *ComboOf(const TFrmRefEdit &dialog, const QString &field)
{
    return qobject_cast<QComboBox *>(dialog.Editor(field));
}

ComboItems AllMaterials(fb::Transaction &transaction)
{
    // In SQL, joining text with null gives null, so without coalesce a material lacking either
    // article or name would show an empty line.
    fb::Query q(transaction, QStringLiteral("select id_mat, trim(coalesce(art, '')) || '  ' || trim(coalesce(name, '')) "
                                            "from spr_mat order by art"));
    q.execute();
    ComboItems items;
    while (q.next())
        items.append({q.value(1).toString(), q.value(0)});
    return items;
}

// Keeps the colour list in step with the chosen material. Both fields must have combo box editors,
// as the pointers are used unchecked.
void FollowMaterial(TFrmRefEdit &dialog, const QString &materialField, const QString &colorField,
                    const std::function<void(QComboBox &, const QVariant &)> &fill, bool selectFirst)
{
    QComboBox *material = ComboOf(dialog, materialField);
    QComboBox *color = ComboOf(dialog, colorField);
    // Read before the first fill, which replaces the colour list and with it the selection.
    const QVariant stored = dialog.EditorValue(colorField);
    // Holds its own copy of fill, as it runs after this function has returned. Errors are reported
    // here because an exception must not pass through Qt's signal delivery.
    const auto refill = [material, color, fill] {
        try {
            fill(*color, material->currentData());
        } catch (const std::exception &e) {
            ReportError(e);
        }
    };
    refill();
    // A stored colour that the material does not offer gives index -1, which leaves no colour
    // selected. This runs once; later changes of material only refill the list.
    color->setCurrentIndex(selectFirst && color->count() > 0 ? 0 : color->findData(stored));
    QObject::connect(material, qOverload<int>(&QComboBox::currentIndexChanged), color, refill);
}

void ColorsOfMaterial(TFrmRefEdit &dialog, fb::Transaction &transaction, const QList<int> &special,
                      const QString &materialField, const QString &colorField)
{
    // The transaction is held by reference and must outlive the dialog, while the special colours
    // are copied.
    FollowMaterial(dialog, materialField, colorField, [&transaction, special](QComboBox &c, const QVariant &mat) {
        FillRshMatColorCombo(transaction, c, mat, special);
    });
}

QList<TEditField> MaterialLineFields(fb::Transaction &transaction, const ComboItems &bases)
{
    // The colour field gets no choices here because they depend on the material; ColorsOfMaterial
    // can fill them once the dialog exists.
    return {{"ID_MAT", "Материал", TEditField::Combo, AllMaterials(transaction)},
            {"ID_COLOR", "Цвет", TEditField::Combo},
            {"VID_RASH", "База", TEditField::Combo, bases},
            {"KOL", "Количество", TEditField::Float},
            {"RAZMER", "Размер", TEditField::Float},
            {"KOEFF", "Коэффициент", TEditField::Float},
            {"UGOL", "Угол", TEditField::Combo, CutAngles()}};
}

ComboItems CutAngles()
{
    // Each caption is paired with the number stored for it, so the second choice stores 45.
    return {{QStringLiteral("Не считать"), 0}, {QStringLiteral("Основной"), 45}, {QStringLiteral("90"), 90}};
}

// Sets the fields in the map's key order, not in the order they were listed; fields not in the map
// are not touched.
void SetFields(Dataset &row, const QVariantMap &values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        row.setField(it.key(), it.value());
}
