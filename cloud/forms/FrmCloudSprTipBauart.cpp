/*
 * Edits the net_tip_bauart table as a reference book whose rows carry a picture. The list paints
 * the picture in a column of its own and opens the edit dialog on a row. That dialog leaves the
 * plain fields to its base class and adds a picture editor, whose bytes go into the row only after
 * the base class has accepted. The picture editor keeps the encoded bytes as its state and derives
 * the shown picture from them at each change and resize.
 */
#include "cloud/forms/FrmCloudSprTipBauart.h"

#include "platform/file/PrivateFile.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/RefBook.h"
#include "platform/dataset/Dataset.h"
#include "platform/grid/DatasetModel.h"
#include "platform/grid/GridView.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kPictureHeight = 56;
const QString ImgField = QStringLiteral("IMG");

// Draws the row's picture (PNG, or any other the web stored) within its
// cell, keeping its proportions.
class PngDelegate : public QStyledItemDelegate
{
public:
    // The grid owns the delegate as its parent; the dataset is only referenced and must outlive
    // it.
    PngDelegate(GridView *grid, Dataset &list) : QStyledItemDelegate(grid), m_grid(grid), m_list(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base class paints first, so background and selection lie under the picture.
        QStyledItemDelegate::paint(painter, option, index);
        // The index is turned into a record number of the dataset; a negative one has no row to
        // read a picture from.
        const int record = m_grid->gridModel()->record(index);
        if (record < 0)
            return;
        const QImage image = QImage::fromData(m_list.value(record, ImgField).toByteArray());
        if (image.isNull())
            return;
        // Two pixels stay free on each side. A 400 x 200 picture in a 120 x 60 cell has 116 x 56
        // to fill and becomes 112 x 56; a picture smaller than the cell is enlarged in the same
        // way.
        const QSize size = image.size().scaled(option.rect.adjusted(2, 2, -2, -2).size(), Qt::KeepAspectRatio);
        QRect target(QPoint(), size);
        target.moveCenter(option.rect.center());
        painter->drawImage(target, image);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Raises the base size where it is smaller than the picture height and leaves a larger one
        // as it is.
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(kPictureHeight, kPictureHeight));
    }

private:
    GridView *m_grid;
    Dataset &m_list;
};

QByteArray toPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TFrmCloudSprTipBauart::TFrmCloudSprTipBauart(TFrmData &data, QWidget *parent) : TFrmRefBook(data, parent)
{
    setWindowTitle(QStringLiteral("Типовые конструкции для .NET"));
    Book->SetTable(QStringLiteral("net_tip_bauart"), QStringLiteral("id_bauart"),
                   {QStringLiteral("idx"), QStringLiteral("name"), QStringLiteral("is_act"), QStringLiteral("img"),
                    QStringLiteral("script_body"), QStringLiteral("komment")},
                   QStringLiteral("idx"));
    Book->NewKey = MaxKey(*Book, IdTable::NET_TIP_BAUART, IdColumn::ID_BAUART);
    Book->Defaults = [](Dataset &row) {
        row.setField(QStringLiteral("IDX"), 0);
        row.setField(QStringLiteral("IS_ACT"), 0);
    };
    // The picture column turns its value into an empty text, so the bytes are not written under
    // the picture.
    Pane->SetColumns({{QStringLiteral("IDX"), QStringLiteral("Порядок"), 70},
                      {QStringLiteral("IS_ACT"), QStringLiteral("Активна"), 70, {{QStringLiteral("✔"), 1}}},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), 260},
                      {ImgField, QStringLiteral("Картинка"), 120, {}, [](const QVariant &) { return QString(); }}});
    // Column 3 is the place of ImgField in the list above, counted from 0, and has to change when
    // the columns are reordered.
    Pane->Grd->setItemDelegateForColumn(3, new PngDelegate(Pane->Grd, Book->List));
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmECloudSprTipBauart>(row, this); };
    resize(640, 480);
}

TPngImageEdit::TPngImageEdit(QWidget *parent) : QFrame(parent), m_view(new QLabel(this))
{
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(240, 160);
    m_view->setAlignment(Qt::AlignCenter);
    // The picture follows the frame's size, never the other way round.
    m_view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_view);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &TPngImageEdit::contextMenu);
    showImage();
}

QVariant TPngImageEdit::Value() const
{
    return m_png.isEmpty() ? QVariant() : QVariant(m_png);
}

void TPngImageEdit::SetValue(const QVariant &png)
{
    // The bytes are kept as they come, without encoding them again, so a picture that was only
    // looked at still equals the loaded value when the dialog is accepted.
    m_png = png.toByteArray();
    showImage();
}

void TPngImageEdit::SetImage(const QImage &image)
{
    // Loaded and pasted pictures both pass through here and become PNG; a null image clears the
    // editor.
    m_png = image.isNull() ? QByteArray() : toPng(image);
    showImage();
}

bool TPngImageEdit::LoadFile(const QString &fileName)
{
    QImageReader reader(fileName);
    const QImage image = reader.read();
    // Checked before SetImage, which would take a null image as an order to clear the current
    // picture.
    if (image.isNull()) {
        ShowError(msg(MsgId::UiIllegalFileFormat));
        return false;
    }
    SetImage(image);
    return true;
}

bool TPngImageEdit::SaveFile(const QString &fileName) const
{
    // The answer is the reason of a failure, so an empty one means that the file was written.
    if (const QString reason = privatefile::Write(fileName, m_png); !reason.isEmpty()) {
        ShowError(msg(MsgId::UiStreamWriteError) + QStringLiteral(": ") + reason);
        return false;
    }
    return true;
}

void TPngImageEdit::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    showImage();
}

void TPngImageEdit::showImage()
{
    // Decoded from the full bytes each time, not from the pixmap on show, so shrinking and then
    // enlarging the frame loses no detail.
    const QImage image = QImage::fromData(m_png);
    if (image.isNull()) {
        m_view->setPixmap({});
        // Bytes that cannot be decoded show a word in place of the picture, which tells them from
        // an empty editor.
        m_view->setText(m_png.isEmpty() ? QString() : msg(MsgId::UiPicture));
        return;
    }
    // The label can have no size before the first layout; 236 x 156 is the frame's minimum of 240
    // x 160 less the margins of 2 on each side.
    const QSize room = m_view->size().isEmpty() ? QSize(236, 156) : m_view->size();
    // Pictures are only ever reduced here: 100 x 80 is shown as it is, while 600 x 300 in a room
    // of 236 x 156 becomes 236 x 118.
    const bool fits = image.width() <= room.width() && image.height() <= room.height();
    m_view->setPixmap(QPixmap::fromImage(fits ? image : image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TPngImageEdit::contextMenu(const QPoint &at)
{
    QMenu menu(this);
    const bool has = !m_png.isEmpty();
    // Read once before the menu opens and copied into the paste handler, so what enabled the item
    // is also what gets pasted, even if the clipboard changes meanwhile.
    const QImage clip = QApplication::clipboard()->image();
    menu.addAction(msg(MsgId::UiCopy), this, [this] {
        QApplication::clipboard()->setImage(QImage::fromData(m_png));
    })->setEnabled(has);
    menu.addAction(msg(MsgId::UiPaste), this, [this, clip] { SetImage(clip); })->setEnabled(!clip.isNull());
    menu.addAction(msg(MsgId::UiDelete), this, [this] { SetValue(QVariant()); })->setEnabled(has);
    menu.addSeparator();
    menu.addAction(msg(MsgId::UiLoad), this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                          QStringLiteral("*.png *.jpg *.jpeg *.bmp *.gif"));
        if (!name.isEmpty())
            LoadFile(name);
    });
    menu.addAction(msg(MsgId::UiSaveAs), this, [this] {
        const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("*.png"));
        if (!name.isEmpty())
            SaveFile(name);
    })->setEnabled(has);
    // Blocks until the menu closes, which lets the menu live on the stack.
    menu.exec(mapToGlobal(at));
}

TFrmECloudSprTipBauart::TFrmECloudSprTipBauart(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Типовая конструкция"),
                  {{QStringLiteral("IDX"), QStringLiteral("Порядок"), TEditField::Int, {}, QStringLiteral("Основные")},
                   {QStringLiteral("NAME"), QStringLiteral("Наименование"), TEditField::Text, {},
                    QStringLiteral("Основные")},
                   {QStringLiteral("IS_ACT"), QStringLiteral("Активна"), TEditField::Check,
                    {{QString(), 1}, {QString(), 0}}, QStringLiteral("Основные")},
                   {QStringLiteral("KOMMENT"), QStringLiteral("Комментарий"), TEditField::Memo, {},
                    QStringLiteral("Основные")},
                   {QStringLiteral("SCRIPT_BODY"), QStringLiteral("Скрипт"), TEditField::Memo, {},
                    QStringLiteral("Скрипт")}},
                  parent),
      Img(new TPngImageEdit(this)), m_row(row), m_loadedImg(row.field(ImgField))
{
    Img->setObjectName(ImgField);
    Img->SetValue(m_loadedImg);
    // The picture stands above the comment, on the first page.
    QWidget *komment = Editor(QStringLiteral("KOMMENT"));
    // Relies on the page built by the base class: the first item of its layout must be the form
    // that holds the editors. Another nesting there would break this lookup and the one for the
    // script below.
    auto *form = qobject_cast<QFormLayout *>(komment->parentWidget()->layout()->itemAt(0)->layout());
    int at = 0;
    QFormLayout::ItemRole role;
    form->getWidgetPosition(komment, &at, &role);
    // Inserting at the comment's own row pushes the comment down by one.
    form->insertRow(at, QStringLiteral("Картинка"), Img);
    // The script page is the script alone, over the whole page.
    if (auto *script = qobject_cast<QPlainTextEdit *>(Editor(QStringLiteral("SCRIPT_BODY")))) {
        script->setLineWrapMode(QPlainTextEdit::NoWrap);
        script->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        auto *page = static_cast<QBoxLayout *>(script->parentWidget()->layout());
        auto *scriptForm = qobject_cast<QFormLayout *>(page->itemAt(0)->layout());
        int row = 0;
        QFormLayout::ItemRole role;
        scriptForm->getWidgetPosition(script, &row, &role);
        // takeRow hands the row over without deleting its widgets, where removeRow would destroy
        // the script editor too. The caption and both layout items must then be deleted here,
        // while the editor stays and goes into the page directly.
        const QFormLayout::TakeRowResult taken = scriptForm->takeRow(row);
        delete taken.labelItem->widget();
        delete taken.labelItem;
        delete taken.fieldItem;
        page->insertWidget(0, script, 1);
        // The last item of the page gives up its stretch, so the script with stretch 1 takes the
        // free height.
        page->setStretch(page->count() - 1, 0);
    }
    resize(560, 520);
}

void TFrmECloudSprTipBauart::accept()
{
    // The base class decides first. Unless it closes the dialog as accepted, the row's picture is
    // left alone; after that it is written only if it differs from the loaded value.
    TFrmRefEdit::accept();
    if (result() == QDialog::Accepted && Img->Value() != m_loadedImg)
        m_row.setField(ImgField, Img->Value());
}
