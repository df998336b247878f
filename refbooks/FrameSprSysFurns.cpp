/*
 * Two tabs, one for the fitting variants of a system and one for its parameter defaults, share a
 * base that builds the book and pane, reloads the list for the chosen system and offers the grid
 * as drag source. The base knows no table: each derived constructor supplies the statements,
 * columns, edit dialog and row copier, and has to do so before LoadData first opens the list. Both
 * lists filter by ID_SYS, which LoadData binds from Id. An edit runs from the pane into a dialog
 * that fills the row; a drop runs through CopyRow inside the caller's transaction.
 */
#include "refbooks/FrameSprSysFurns.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/RefBook.h"
#include "core/forms/ValueLists.h"
#include "platform/grid/GridView.h"
#include "refbooks/FrmParams.h"
#include "refbooks/BookRefs.h"
#include "refbooks/SysEntryCopy.h"

#include <QAction>
#include <QComboBox>
#include <QVBoxLayout>

// Book is built before Pane because the header declares it first, and Pane takes *Book. Swapping
// the two declarations would dereference a pointer that is not set yet.
TFrameSprSysList::TFrameSprSysList(TFrmData &data, QWidget *parent)
    : TFrameSprSys(data, parent), Book(new TRefBook(data, this)), Pane(new TBookPane(*Book, QString(), false, this))
{
    Book->MultiDelete = true;
    Book->RefreshAfterWrite = true;
    Book->FeedsCache = true;
    // Several rows can be selected, which both the multiple delete and the drag of selected rows
    // rely on.
    Pane->Grd->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A double click goes through the modify action instead of calling the dialog directly, so it
    // does nothing while that action is disabled.
    connect(Pane->Grd, &QAbstractItemView::doubleClicked, Pane, [this] { Pane->AMod->trigger(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Pane);
}

// Binds the list to the current Id and reads it again. A database error is reported here and does
// not reach the window.
void TFrameSprSysList::LoadData(int &paneHeight)
{
    TFrameSprSys::LoadData(paneHeight);
    // Has to be read before close(), after which the list would look inactive on every call and
    // the columns would be applied again at each change of system.
    const bool first = !Book->List.isActive();
    try {
        Book->List.close();
        Book->List.setParam(QStringLiteral("ID_SYS"), Id);
        Book->Open();
    } catch (const std::exception &e) {
        ReportError(e);
    }
    if (first) {
        Pane->ApplyColumns();
        Pane->EnableActions();
    }
}

GridView *TFrameSprSysList::DragSource() const
{
    return Pane->Grd;
}

TFrameSprSysFurns::TFrameSprSysFurns(TFrmData &data, QWidget *parent) : TFrameSprSysList(data, parent)
{
    Pane->Grd->setObjectName(QStringLiteral("GridTV_Furns"));
    // The list and the refresh of one row share this head, so a refreshed row has the same joined
    // names as the listed ones. The left joins keep a row in the list even when its type or
    // variant has no match.
    const QString head = QStringLiteral(
        "select sf.*, v.name name_var, f.name name_furn, v.id_tip from spr_sys_furns sf "
        "left join rsh_spr_tip_furn f on sf.id_tip_furn = f.id_tip_furn "
        "left join rsh_spr_tip_furn_var v on sf.id_tip_furn = v.id_tip_furn and sf.id_var = v.id_var ");
    // The dialog can change the type and variant, which are part of the key, so the stored row is
    // found by its old values. Changing variant 3 to 4 sets id_var = 4 where id_var = 3; with the
    // new value in the condition the update would miss its row.
    const QString byKey = QStringLiteral("id_sys = :OLD_ID_SYS and id_tip_furn = :OLD_ID_TIP_FURN and id_var = :OLD_ID_VAR");
    Book->List.setSelectSql(head + QStringLiteral("where sf.id_sys = :id_sys order by sf.idx, f.name, v.name"));
    Book->List.setRefreshSql(head + QStringLiteral("where sf.id_sys = :id_sys and sf.id_tip_furn = :id_tip_furn and sf.id_var = :id_var"));
    Book->List.setInsertSql(QStringLiteral("insert into spr_sys_furns (id_sys, id_tip_furn, id_var, idx) "
                                           "values (:id_sys, :id_tip_furn, :id_var, :idx)"));
    Book->List.setModifySql(QStringLiteral("update spr_sys_furns set id_tip_furn = :id_tip_furn, id_var = :id_var, "
                                           "idx = :idx where ") + byKey);
    Book->List.setDeleteSql(QStringLiteral("delete from spr_sys_furns where ") + byKey);
    Book->LockSql = QStringLiteral("select id_sys, id_tip_furn, id_var, idx from spr_sys_furns where ") + byKey +
                    QStringLiteral(" with lock");
    Book->KeyField = QStringLiteral("ID_VAR");
    // A variant is identified by its type together with its number, so the reference is read by
    // both, as in the join above.
    Book->Refs = {{QStringLiteral("ID_VAR"), QStringLiteral("select id_var from rsh_spr_tip_furn_var where "
                                                            "id_tip_furn = :id_tip_furn and id_var = :id_var with lock")}};
    // Type and variant start at 0, the value the dialog refuses, so a new row cannot be accepted
    // until both are chosen.
    Book->Defaults = [this](Dataset &row) { SetFields(row, {{"ID_SYS", Id}, {"ID_TIP_FURN", 0}, {"ID_VAR", 0}, {"IDX", 0}}); };
    // A pair the system has already is refused by its key.
    Book->WriteFailed = [](const std::exception &) {
        ShowMessage(msg(MsgId::SystemFittingsKitAddError));
        return true;
    };
    Pane->SetColumns({{"NAME_FURN", "Фурнитура", 220}, {"NAME_VAR", "Вариант комплектации", 220}, {"IDX", "Порядок", 70}});
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESysFurn>(Data, Id, row, this); };
    // Only the type and variant are handed over; the source row's IDX is not passed on.
    CopyRow = [](fb::Transaction &tr, int idSys, const QVariantMap &row) {
        AddSysFurnVar(tr, idSys, row.value(QStringLiteral("ID_TIP_FURN")).toInt(), row.value(QStringLiteral("ID_VAR")).toInt());
    };
}

TFrmESysFurn::TFrmESysFurn(TFrmData &data, int idSys, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Вариант фурнитуры"),
                  {{"ID_TIP_FURN", "Тип фурнитуры", TEditField::Combo},
                   {"ID_VAR", "Вариант комплектации", TEditField::Combo},
                   {"IDX", "Порядок", TEditField::Int}},
                  parent),
      IdSys(idSys)
{
    fb::Transaction &tr = data.IBTransaction1;
    QComboBox *types = ComboOf(*this, QStringLiteral("ID_TIP_FURN"));
    QComboBox *vars = ComboOf(*this, QStringLiteral("ID_VAR"));
    FillTipFurnCombo(tr, *types);
    // The type is selected only once its items exist, and before FollowMaterial, which fills the
    // variants at once from the type it finds in this editor.
    SetEditorValue(QStringLiteral("ID_TIP_FURN"), row.field(QStringLiteral("ID_TIP_FURN")));
    // The variant chosen before stays until another is picked.
    FollowMaterial(*this, QStringLiteral("ID_TIP_FURN"), QStringLiteral("ID_VAR"),
                   [&tr](QComboBox &c, const QVariant &type) { FillFurnVarCombo(tr, c, type); });
    // Runs when the user accepts. An empty combo has no current data, which converts to 0, so a
    // type without variants is refused just like an unchosen variant.
    CanClose = [this, types, vars] {
        if (types->currentData().toInt() == 0) {
            ShowMessage(msg(MsgId::SystemFittingsNoType));
            return false;
        }
        if (vars->currentData().toInt() == 0) {
            ShowMessage(msg(MsgId::SystemFittingsNoKit));
            return false;
        }
        return true;
    };
}

// Lists the parameters with names and values from left joins, while the row itself stores only the
// two ids. ID_STR is numbered per system: with 5 as the highest number in the system, the next row
// gets 6.
TFrameSprSysParams::TFrameSprSysParams(TFrmData &data, QWidget *parent) : TFrameSprSysList(data, parent)
{
    const TSysTable table{IdTable::SPR_PR_SYS_PARAMS,
                          {IdColumn::ID_SYS, IdColumn::ID_STR},
                          {"ID_PARAM_NAME", "ID_PARAM_VALUE"},
                          QStringLiteral(", n.name param_name, v.fvalue param_value"),
                          QStringLiteral("left join rsh_param_name n on t.id_param_name = n.id_param_name "
                                         "left join rsh_param_value v on t.id_param_value = v.id_param_value"),
                          {},
                          QStringLiteral("n.name")};
    SetSysStatements(*Book, table);
    // ID_SYS has to be set first, because SysRowNumber looks for the highest number among rows
    // with the same owner keys.
    Book->NewKey = [this, table](Dataset &row) {
        row.setField(QStringLiteral("ID_SYS"), Id);
        row.setField(QStringLiteral("ID_STR"), SysRowNumber(Data.IBTransaction1, table, row));
    };
    Pane->SetColumns({{"PARAM_NAME", "Параметр", 240}, {"PARAM_VALUE", "Значение", 200}});
    // Passes the key of the source row, its system and number, and not the values shown in the
    // grid.
    CopyRow = [](fb::Transaction &tr, int idSys, const QVariantMap &row) {
        CopySysParam(tr, idSys, row.value(QStringLiteral("ID_SYS")).toInt(), row.value(QStringLiteral("ID_STR")).toInt());
    };
    // The parameters book chooses; adding refuses a parameter the system
    // has, changing a row does not.
    Pane->Edit = [this](Dataset &row, bool isNew) {
        TFrmParams chooser(Data, this);
        // The exclusions come from the rows now in the list, so they are as fresh as its last
        // read.
        if (isNew)
            for (int r = 0; r < Book->List.rowCount(); ++r)
                chooser.ExcludedParamIds.append(Book->List.value(r, QStringLiteral("ID_PARAM_NAME")).toInt());
        else
            QMetaObject::invokeMethod(
                &chooser,
                [&chooser, name = row.field(QStringLiteral("ID_PARAM_NAME")),
                 value = row.field(QStringLiteral("ID_PARAM_VALUE"))] {
                    // Queued, so it runs inside the event loop that exec() starts. Name and value
                    // are captured by copy, and with the chooser as context the call is dropped if
                    // the dialog is gone.
                    chooser.Book->Locate(name);
                    chooser.Val->Locate(value);
                },
                Qt::QueuedConnection);
        // Cancelling, or accepting with no parameter selected, leaves the row untouched and
        // reports that nothing was edited.
        if (chooser.exec() != QDialog::Accepted || chooser.SelectedParam().isNull())
            return false;
        SetFields(row, {{"ID_PARAM_NAME", chooser.SelectedParam()}, {"ID_PARAM_VALUE", chooser.SelectedValue()}});
        return true;
    };
}
