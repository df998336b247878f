/*
 * Lets the user look over what a price list would do to the materials before it is loaded, and
 * covers the waits around that. ReadPriceListWithProgress reads the file on a worker thread while
 * a modal progress window runs its event loop on the GUI thread; the two share an atomic stop
 * flag, the result and the stored exception. The result window then shows the rows it is given in
 * a read-only table and holds the load settings, which Options() turns into a value. It writes
 * nothing to the database itself. TWaitPopup is a bare label for work that blocks the GUI thread.
 */
#include "refbooks/FrmImportMatResult.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/forms/ComboValues.h"
#include "platform/grid/GridView.h"
#include "platform/text/NumberFormat.h"
#include "refbooks/SprMat.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <thread>

namespace {

// The result rows as a table: "№ стр", the file row's seven cells, the
// operation and the comment.
class TResultModel : public QAbstractTableModel
{
public:
    // Keeps its own copy of the rows, so the caller's list need not outlive the window.
    TResultModel(const TPriceResults &rows, QObject *parent) : QAbstractTableModel(parent), m_rows(rows) {}

    // The table is flat: a valid parent is a cell, and a cell has no children.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 10; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const TPriceResultRow &r = m_rows.at(index.row());
        switch (index.column()) {
        case 0:
            // Counts result rows from 1; it is the position in the list, not a number stored in
            // the row.
            return index.row() + 1;
        case 1:
            return r.row.art;
        case 2:
            return r.row.name;
        case 3:
            return r.row.color;
        case 4:
            return r.row.unit;
        case 5:
            // Coefficient and price leave the model as text in the default locale's form, so a
            // consumer of these cells gets strings, not numbers.
            return formatFloat(r.row.koeff, QStringLiteral("###,##0.######"), QLocale());
        case 6:
            return r.row.valName;
        case 7:
            return formatFloat(r.row.zena, QStringLiteral("###,##0.######"), QLocale());
        case 8:
            return PriceOpCaption(r.op);
        default:
            return r.komment;
        }
    }

private:
    TPriceResults m_rows;
};

} // namespace

TFrmImportMatResult::TFrmImportMatResult(TFrmData &data, const TPriceResults &results, const ComboItems &groups,
                                         int idGroup, int idPred, QWidget *parent)
    : TMyForm(parent), m_data(data)
{
    setWindowTitle(QStringLiteral("Результат загрузки прайс-листа"));
    auto *layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(Pages, 1);

    Grd = new GridView(Pages);
    Grd->setObjectName(QStringLiteral("GrdResult"));
    const char *captions[] = {"№ стр", "Артикул", "Наименование", "Цвет", "Единица", "Коэфф.",
                              "Валюта", "Цена",  "Операция",     "Комментарий"};
    const char *names[] = {"ColNum", "ColArt", "ColName", "ColColor", "ColUnit", "ColKoeff",
                           "ColVal", "ColZena", "ColLoad", "ColKomment"};
    QList<GridColumn> columns;
    // Column c takes names[c], captions[c] and, below, widths[c], and data() answers it in case c.
    // A column added or moved must change in all of these, together with the count of 10 here and
    // in columnCount().
    for (int c = 0; c < 10; ++c)
        columns.append({QLatin1String(names[c]), QString::fromUtf8(captions[c]), c, {}});
    Grd->setColumns(columns);
    // The grid is the model's parent and deletes it.
    Grd->setSourceModel(new TResultModel(results, Grd));
    const int widths[] = {45, 100, 170, 90, 60, 60, 60, 70, 170, 150};
    for (int c = 0; c < 10; ++c)
        Grd->setColumnWidth(c, widths[c]);
    Pages->addTab(Grd, QStringLiteral("Операции над материалами"));

    auto *settings = new QWidget(Pages);
    auto *form = new QFormLayout(settings);
    CmbPred = new QComboBox(settings);
    CmbPred->setObjectName(QStringLiteral("CmbPred"));
    // The empty entry with key 0 comes first, so a load without a supplier gives idPred 0 in
    // Options().
    FillCombo(*CmbPred,
              ComboItems{{QString(), 0}} +
                  ReadComboItems(data.IBTransaction1, QStringLiteral("select id_pred, name from spr_pred order by name")),
              idPred);
    EKoeff = new QDoubleSpinBox(settings);
    EKoeff->setObjectName(QStringLiteral("EKoeff"));
    EKoeff->setDecimals(4);
    // Without this the spin box would keep Qt's default maximum of 99.99 and cut larger
    // coefficients down to it.
    EKoeff->setRange(0, 1000000);
    EKoeff->setValue(1.0);
    ChkLoadNew = new QCheckBox(QStringLiteral("Загружать новые материалы"), settings);
    ChkLoadNew->setObjectName(QStringLiteral("ChkLoadNew"));
    CmbGroup = new QComboBox(settings);
    CmbGroup->setObjectName(QStringLiteral("CmbGroup"));
    FillCombo(*CmbGroup, groups, idGroup);
    // Stays empty until FormShow() fills it.
    CmbColorGroup = new QComboBox(settings);
    CmbColorGroup->setObjectName(QStringLiteral("CmbColorGroup"));
    form->addRow(QStringLiteral("Назначить поставщика"), CmbPred);
    form->addRow(QStringLiteral("Коэффициент цены"), EKoeff);
    form->addRow(QString(), ChkLoadNew);
    form->addRow(QStringLiteral("Группа для новых материалов"), CmbGroup);
    form->addRow(QStringLiteral("Цветовая группа для новых"), CmbColorGroup);
    Pages->addTab(settings, QStringLiteral("Настройки загрузки"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(960, 560);
}

void TFrmImportMatResult::FormShow()
{
    TMyForm::FormShow();
    Pages->setCurrentIndex(0);
    // The colour groups are read when the window is shown, and the choice starts at key 0, "do not
    // assign". The supplier and group lists were filled by the constructor and keep what it
    // preset.
    FillCombo(*CmbColorGroup,
              ComboItems{{msg(MsgId::PriceImportDoNotAssign), 0}} +
                  ReadComboItems(m_data.IBTransaction1, QStringLiteral("select id_group, name from SPR_COLOR_GROUP1 order by name")),
              0);
}

// Reads the widgets directly, so it can be called after exec() has returned, as long as the window
// exists. A combo without a current key gives 0 through toInt().
TPriceLoadOptions TFrmImportMatResult::Options() const
{
    TPriceLoadOptions options;
    options.koeff = EKoeff->value();
    options.loadNew = ChkLoadNew->isChecked();
    options.idPred = CurrentComboValue(*CmbPred).toInt();
    options.idGroup = CurrentComboValue(*CmbGroup).toInt();
    options.idGroupColor = CurrentComboValue(*CmbColorGroup).toInt();
    return options;
}

TFrmPriceListProgress::TFrmPriceListProgress(QWidget *parent) : TMyForm(parent)
{
    setWindowTitle(QStringLiteral("Загрузить прайс"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(msg(MsgId::MaterialsPleaseWait), this);
    label->setObjectName(QStringLiteral("LWait"));
    layout->addWidget(label);
    Bar = new QProgressBar(this);
    Bar->setObjectName(QStringLiteral("Bar"));
    // The scale is the reader's permille: a report of 350 fills 35 % of the bar.
    Bar->setRange(0, 1000);
    Bar->setValue(0);
    layout->addWidget(Bar);
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmPriceListProgress::reject);
    layout->addWidget(BtnCancel, 0, Qt::AlignRight);
    resize(420, 110);
}

// Does not call the base reject(): that would end exec() at once and leave the GUI thread frozen
// in join() until the worker noticed the flag. A second press has no further effect, so the button
// goes gray.
void TFrmPriceListProgress::reject()
{
    // The window stays until the worker has seen the stop and ended.
    m_cancel = true;
    BtnCancel->setEnabled(false);
}

// Runs the worker and the window side by side and sorts out the ending after the join. `read` is
// assigned only on success; after a stop or an error it keeps what it held.
bool ReadPriceListWithProgress(QWidget *parent, const QString &fileName, TPriceListRead &read)
{
    TFrmPriceListProgress window(parent);
    TReadControl control;
    control.cancel = &window.CancelFlag();
    // Called on the worker thread, where widgets must not be touched, so the new position is
    // queued to the window's own thread.
    control.progress = [&window](int permille) {
        QMetaObject::invokeMethod(&window, [&window, permille] { window.Bar->setValue(permille); }, Qt::QueuedConnection);
    };
    TPriceListRead result;
    std::exception_ptr error;
    // Everything the worker posts reaches the window before its last post,
    // which ends the window's loop; the window outlives the thread.
    std::thread worker([&] {
        // An exception leaving a thread's function would terminate the program, so it is carried
        // over and thrown again after the join.
        try {
            result = LoadPriceListXls(fileName, control);
        } catch (...) {
            error = std::current_exception();
        }
        // Posted after success, failure and stop alike, since nothing else ends exec(). If the
        // read is over before exec() starts, the queued call waits for the loop.
        QMetaObject::invokeMethod(&window, &QDialog::accept, Qt::QueuedConnection);
    });
    window.exec();
    // `result` and `error` have no lock; the join is what makes them readable here.
    worker.join();
    // Tested before the error, so an exception from a stopped read is dropped. A stop pressed just
    // as the read finishes also discards the result.
    if (window.Cancelled())
        return false;
    if (error)
        std::rethrow_exception(error);
    read = std::move(result);
    return true;
}

// The label has no parent, which makes it a window of its own; the destructor must delete it.
TWaitPopup::TWaitPopup(const QString &text) : m_label(new QLabel(text))
{
    m_label->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_label->setObjectName(QStringLiteral("WaitPopup"));
    m_label->setAlignment(Qt::AlignCenter);
    QFont font = m_label->font();
    font.setPixelSize(30);
    m_label->setFont(font);
    m_label->resize(500, 25 + 20);
    // On a free area of 1920x1080 at the origin the centre is (959, 539) and the label's own is
    // (249, 22), so it goes to (710, 517). Without a primary screen it stays where the system puts
    // it.
    if (const QScreen *screen = QApplication::primaryScreen())
        m_label->move(screen->availableGeometry().center() - m_label->rect().center());
    m_label->show();
    // The caller is about to block the event loop, so the text is painted now. User input is held
    // back, otherwise a click could start another action in the middle of the run.
    m_label->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TWaitPopup::~TWaitPopup()
{
    delete m_label;
}

void TWaitPopup::SetText(const QString &text)
{
    m_label->setText(text);
    // Paints at once because no event loop may be running to do it later.
    m_label->repaint();
}
