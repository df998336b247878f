/*
 * Lists the orders of several package files with a decision for each and imports the marked ones.
 * The constructor reads the files into m_files, then adds one entry to m_rows and one row to Model
 * per order, in the same sequence, so one row number serves both. The toolbar actions only change
 * marks, through mark(). BtnLoadClick goes through the marked rows from top to bottom with the
 * decisions made when the window opened, and stops at the first order it cannot lock or import.
 */
#include "exchange/FrmActLoadPackMulti.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "orders/AccLock.h"
#include "orders/AccOperations.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <optional>

using namespace exchange;

TFrmActLoadPackMulti::TFrmActLoadPackMulti(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine,
                                           const QStringList &files, QWidget *parent)
    : TMyForm(parent), Model(new QStandardItemModel(0, 7, this)), Grd(new QTreeView(this)),
      BtnLoad(new QPushButton(QStringLiteral("Загрузить"), this)), ProgressBar(new QProgressBar(this)), m_data(data),
      m_events(events), m_engine(engine), m_settings(CurrentBatchSettings())
{
    setWindowTitle(QStringLiteral("Загрузка пакетов заказов"));
    resize(800, 450);
    WriteLog(msg(MsgId::LoadPackagesOpening) + QString::number(files.size()));
    Model->setHorizontalHeaderLabels({QStringLiteral("Загр."), QStringLiteral("Файл"), QStringLiteral("Дата"),
                                      QStringLiteral("Счет"), QStringLiteral("Отдел"), QStringLiteral("Год"),
                                      QStringLiteral("Результат")});
    // Files are read in memory: nothing of them is written to disk.
    for (const QString &path : files) {
        // Each file has its own try, so one that fails is logged and reported while the others are
        // still listed. A file for which ReadBatchFile returns nothing is passed over without a
        // message.
        try {
            if (std::optional<BatchFile> file = ReadBatchFile(path))
                m_files.push_back(std::move(*file));
        } catch (const std::exception &e) {
            LogError(e, QFileInfo(path).fileName());
            ShowMessage(msg(MsgId::LoadPackagesReadError) + QFileInfo(path).fileName());
        }
    }
    // A row refers to its order by indexes into m_files and its orders, which stay valid because
    // neither vector changes after the constructor. The second order of the first file, for
    // instance, gets file 0 and order 1.
    for (int f = 0; f < int(m_files.size()); ++f) {
        const BatchFile &file = m_files[size_t(f)];
        for (int o = 0; o < int(file.orders.size()); ++o) {
            const TPackRec &rec = file.orders[size_t(o)];
            TAccState state;
            GetAccStateByNumber(data.IBTransaction1, rec.docnum, rec.depno, rec.docdate.year(), state);
            // A decision below 0 refuses the order, and 0 or more lets it in, with 1 meaning that
            // it replaces an existing one. Orders let in start out marked.
            const int decision = DecideBatchOrder(state, m_settings);
            m_rows.push_back({f, o, decision});
            QList<QStandardItem *> items;
            auto *load = new QStandardItem;
            load->setCheckState(decision >= 0 ? Qt::Checked : Qt::Unchecked);
            items << load << new QStandardItem(QFileInfo(file.path).fileName())
                  << new QStandardItem(rec.docdate.toString(QStringLiteral("dd.MM.yyyy")))
                  << new QStandardItem(QString::number(rec.docnum)) << new QStandardItem(QString::number(rec.depno))
                  << new QStandardItem(QString::number(rec.docdate.year()))
                  << new QStandardItem(BatchDecisionText(decision));
            for (QStandardItem *item : items)
                item->setEditable(false);
            // The check box is still drawn from its stored state, but a click cannot change it.
            // That leaves mark() as the user's only way to set it, so a refused order cannot be
            // marked by hand.
            load->setCheckable(false);
            Model->appendRow(items);
        }
    }
    Grd->setObjectName(QStringLiteral("Grd"));
    Grd->setModel(Model);
    Grd->setRootIsDecorated(false);
    Grd->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    AAct = new QAction(QStringLiteral("Загружать"), this);
    AAct->setObjectName(QStringLiteral("AAct"));
    AUnAct = new QAction(QStringLiteral("Не загружать"), this);
    AUnAct->setObjectName(QStringLiteral("AUnAct"));
    auto *tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions({AAct, AUnAct});
    ProgressBar->setVisible(false);
    BtnLoad->setObjectName(QStringLiteral("BtnLoad"));
    BtnLoad->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ProgressBar, 1);
    buttons->addWidget(BtnLoad);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tools);
    layout->addWidget(Grd, 1);
    layout->addLayout(buttons);
    connect(AAct, &QAction::triggered, this, [this] { mark(true); });
    connect(AUnAct, &QAction::triggered, this, [this] { mark(false); });
    connect(BtnLoad, &QPushButton::clicked, this, &TFrmActLoadPackMulti::BtnLoadClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (Model->rowCount() > 0)
        Grd->setCurrentIndex(Model->index(0, 0));
}

TFrmActLoadPackMulti::~TFrmActLoadPackMulti() = default;

void TFrmActLoadPackMulti::mark(bool on)
{
    // With no current row the index is -1 and nothing happens.
    const int row = Grd->currentIndex().row();
    if (row < 0 || row >= int(m_rows.size()))
        return;
    // A refused order cannot be marked.
    if (on && m_rows[size_t(row)].decision < 0)
        return;
    Model->item(row, ColLoad)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TFrmActLoadPackMulti::BtnLoadClick()
{
    // The rows are collected before the import starts, because the loop below clears marks as it
    // goes and its progress needs the total.
    std::vector<int> marked;
    for (int row = 0; row < int(m_rows.size()); ++row)
        if (Model->item(row, ColLoad)->checkState() == Qt::Checked)
            marked.push_back(row);
    if (marked.empty())
        return;
    ProgressBar->setVisible(true);
    ProgressBar->setMaximum(100);
    m_data.ImportMessages.clear();
    for (size_t i = 0; i < marked.size(); ++i) {
        // Counts the orders already finished: with four marked the bar shows 0, 25, 50 and 75, and
        // reaches 100 only after the loop.
        ProgressBar->setValue(int(i * 100 / marked.size()));
        const Row &row = m_rows[size_t(marked[i])];
        const BatchFile &file = m_files[size_t(row.file)];
        try {
            // Replacing deletes the order: not while another workstation works with it.
            std::optional<TAccLock> lock;
            if (row.decision == 1) {
                const TPackRec &order = file.orders[size_t(row.order)];
                // The order is looked up again because its decision dates from the opening of the
                // window. If it has since gone, there is nothing to lock and the import goes
                // ahead. The lock is declared outside this block so that it lasts through
                // ImportBatchOrder.
                TAccState state;
                GetAccStateByNumber(m_data.IBTransaction1, order.docnum, order.depno,
                                    order.docdate.isValid() ? order.docdate.year() : 0, state);
                if (state.exists && !lock.emplace(m_data, state.idDoc).locked()) {
                    ProgressBar->setVisible(false);
                    return;
                }
            }
            ImportBatchOrder(m_data.IBTransaction1, m_events, m_engine, file, file.orders[size_t(row.order)],
                             row.decision, m_settings, m_data.ImportMessages);
        } catch (const std::exception &e) {
            // What went in before stays; this order is left out and the window stays open.
            ReportError(e, msg(MsgId::PackNotImported));
            ProgressBar->setVisible(false);
            return;
        }
        // Only an imported order loses its mark, so after a stop the button resumes with the rest.
        // If rows 0, 2 and 5 were marked and row 2 fails, rows 2 and 5 stay marked.
        Model->item(marked[i], ColLoad)->setCheckState(Qt::Unchecked);
    }
    ProgressBar->setValue(100);
    // Reached only when every marked order went in; the early returns above leave the window open.
    accept();
}

void TFrmActLoadPackMulti::done(int result)
{
    // Both accept() and reject() end here, so either way of closing is logged, with result 1 or 0.
    WriteLog(msg(MsgId::LoadPackagesClosing) + QString::number(result));
    TMyForm::done(result);
}
