/*
 * Sets up a reference book window over spr_tip_bauart whose first column shows the picture of the
 * row. The list and its single-row refresh share one select, so a refreshed row has the same
 * columns, including the joined system name. PictureDelegate reads the picture bytes from that
 * same list while painting, and the pane's edit handler opens the two-field dialog at the end.
 */
#include "refbooks/FrmSprTipBauart.h"

#include "core/FrmData.h"
#include "platform/grid/GridView.h"
#include "platform/wmf/WmfPlayer.h"
#include "core/forms/RefBook.h"

#include <QAction>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kPictureHeight = 56;

// Draws the row's stored picture stretched into its cell.
class PictureDelegate : public QStyledItemDelegate
{
public:
    PictureDelegate(GridView *grid, Dataset &list) : QStyledItemDelegate(grid), m_grid(grid), m_list(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base call draws the background and selection first. The SHEMA column's formatter
        // returns an empty string, so no text lies under the picture.
        QStyledItemDelegate::paint(painter, option, index);
        const int record = m_grid->gridModel()->record(index);
        WmfPlayer player;
        if (record < 0 || !player.load(m_list.value(record, QStringLiteral("SHEMA")).toByteArray()))
            return;
        const QRectF cell = QRectF(option.rect).adjusted(2, 2, -2, -2);
        const QRect b = player.bounds();
        // The scale below divides by both sizes, so a picture without an extent is not drawn.
        if (b.width() <= 0 || b.height() <= 0)
            return;
        // Stretched within the cell, keeping the picture's proportions.
        const double scale = qMin(cell.width() / b.width(), cell.height() / b.height());
        // For a cell area of 86 by 52 and a picture of 200 by 100 the scale is min(0.43, 0.52) =
        // 0.43, which gives a target of 86 by 43, centred in the cell.
        QRectF target(0, 0, b.width() * scale, b.height() * scale);
        target.moveCenter(cell.center());
        painter->fillRect(target, Qt::white);
        player.play(*painter, target);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Raises a smaller hint to 56 in either direction and keeps a larger one.
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(kPictureHeight, kPictureHeight));
    }

private:
    GridView *m_grid;
    Dataset &m_list;
};

// Ends before any where or order clause, so that both users can append their own. The left join
// keeps constructions without a matching system; their sys_name is null.
const QString kSelect = QStringLiteral(
    "select t.id_bauart, t.name, t.komment, t.id_sys, t.idx, t.shema, t.w, t.h, s.name sys_name "
    "from spr_tip_bauart t left join spr_pr_sys s on s.id_sys = t.id_sys");

} // namespace

TFrmSprTipBauart::TFrmSprTipBauart(TFrmData &data, QWidget *parent) : TFrmRefBook(data, parent)
{
    setWindowTitle(QStringLiteral("Типовые конструкции"));
    Book->KeyField = QStringLiteral("ID_BAUART");
    Book->List.setSelectSql(kSelect + QStringLiteral(" order by t.name"));
    Book->List.setRefreshSql(kSelect + QStringLiteral(" where t.id_bauart = :id_bauart"));
    // Writes the two texts alone; the system, sizes and picture are shown in the grid but not
    // changed by this statement.
    Book->List.setModifySql(
        QStringLiteral("update spr_tip_bauart set name = :name, komment = :komment where id_bauart = :old_id_bauart"));
    Book->List.setDeleteSql(QStringLiteral("delete from spr_tip_bauart where id_bauart = :old_id_bauart"));
    Book->LockSql = QStringLiteral("select name, komment from spr_tip_bauart where id_bauart = :old_id_bauart with lock");
    // Rows come from order lines only.
    Pane->AAdd->setVisible(false);
    Pane->SetColumns({{QStringLiteral("SHEMA"), QStringLiteral("Рисунок"), 90, {}, [](const QVariant &) { return QString(); }},
                      {QStringLiteral("SYS_NAME"), QStringLiteral("Система"), 140},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), 200},
                      {QStringLiteral("KOMMENT"), QStringLiteral("Комментарий"), 200},
                      {QStringLiteral("W"), QStringLiteral("Ширина"), 70},
                      {QStringLiteral("H"), QStringLiteral("Высота"), 70}});
    // The number 0 is the place of SHEMA in the column list above and has to follow it if the
    // columns are reordered. The view does not take ownership of a delegate, so the grid is passed
    // as its parent.
    Pane->Grd->setItemDelegateForColumn(0, new PictureDelegate(Pane->Grd, Book->List));
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprTipBauart2>(row, this); };
    resize(820, 480);
}

TFrmESprTipBauart2::TFrmESprTipBauart2(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Типовая конструкция"),
                  {{QStringLiteral("NAME"), QStringLiteral("Наименование")},
                   {QStringLiteral("KOMMENT"), QStringLiteral("Комментарий")}},
                  parent)
{
}
