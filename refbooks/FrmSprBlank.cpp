#include "refbooks/FrmSprBlank.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "platform/report/ReportTemplate.h"
#include "platform/rtf/PictureDecode.h"
#include "platform/rtf/RtfText.h"
#include "platform/text/NumberFormat.h"
#include "refbooks/BookUsage.h"

#include <QAction>
#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

namespace {

const char *const kRequisites[][2] = {
    {"FULL_NAME", "Полное наименование"}, {"UR_ADRES", "Юр. Адрес"},   {"FACT_ADRES", "Факт. Адрес"},
    {"INN", "ИНН / КПП"},                 {"OGRN", "ОГРН"},             {"BANK", "Банк"},
    {"BIK", "БИК"},                       {"RS", "Р/с"},                {"KS", "К/с"},
    {"BOSS_NAME", "Руководитель"},        {"BOSS_DOLJ", "должность"},   {"BUH_NAME", "Гл. бухгалтер"}};

QList<TEditField> fields()
{
    QList<TEditField> list{{QStringLiteral("IDX"), QStringLiteral("Номер"), TEditField::Int, {}, QStringLiteral("Основные")},
                           {QStringLiteral("NAME"), QStringLiteral("Наименование"), TEditField::Text, {}, QStringLiteral("Основные")}};
    for (const auto &[field, caption] : kRequisites)
        list.append({QLatin1String(field), QString::fromUtf8(caption), TEditField::Text, {}, QStringLiteral("Реквизиты")});
    return list;
}

// Web and mail addresses written as plain text are shown as links while they
// are on screen; the text itself stays as it is.
void markAddresses(QTextEdit *edit)
{
    static const QRegularExpression address(QStringLiteral(R"((?:https?://|ftp://|mailto:|www\.)[^\s<>"]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<QTextEdit::ExtraSelection> marks;
    const QString text = edit->toPlainText();
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        qsizetype end = match.capturedEnd();
        // Punctuation after an address ends the sentence, not the address.
        while (end > match.capturedStart() && QStringLiteral(".,;:!?)'").contains(text.at(end - 1)))
            --end;
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(edit->document());
        mark.cursor.setPosition(int(match.capturedStart()));
        mark.cursor.setPosition(int(end), QTextCursor::KeepAnchor);
        mark.format.setFontUnderline(true);
        mark.format.setForeground(QColor(Qt::blue));
        marks.append(mark);
    }
    edit->setExtraSelections(marks);
}

QString megabytes(qint64 bytes)
{
    return formatFloat(double(bytes) / (1 << 20), QStringLiteral("###,##0.0"), QLocale());
}

// The width of the page a letterhead is printed on, inside its margins, in
// pixels at 96 dots per inch: a report's page as it comes.
int pageWidth()
{
    return int(report::Page().contentWidth());
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, qstrcmp(format, "jpeg") == 0 ? 90 : -1);
    return data;
}

// The reads started and not yet ended, closed windows' among them.
std::atomic<int> lettersBeingRead{0};

} // namespace

int LetterheadsBeingRead()
{
    return lettersBeingRead.load();
}

// Reads letterhead texts into a view off the GUI thread: a text that takes
// long to read (one that came from outside) never holds the window up. One
// text is read at a time; a text asked for meanwhile is read next, and only
// the text asked for last is shown. A window that closes never waits: the
// read it started ends on its own and frees what it made.
class TLetterheadReading
{
public:
    TLetterheadReading(QTextEdit *view, std::function<void()> shown)
        : m_view(view), m_shown(std::move(shown)), m_alive(new QObject)
    {
    }

    // A read still going finds this gone when it ends.
    ~TLetterheadReading() { delete m_alive; }

    // Empties the view and shows the text once it is read.
    void read(const QByteArray &rtf)
    {
        m_view->clear();
        if (m_reading) {
            m_next = rtf;
            return;
        }
        start(rtf);
    }

    bool reading() const { return m_reading; }

private:
    void start(const QByteArray &rtf)
    {
        m_reading = true;
        ++lettersBeingRead;
        const QString placeholder = msg(MsgId::LetterheadEmbeddedObject);
        QThread *const main = m_view->thread();
        const QPointer<QObject> alive(m_alive);
        TLetterheadReading *const self = this;
        QThreadPool::globalInstance()->start([rtf, placeholder, main, alive, self] {
            auto *document = new QTextDocument;
            RtfToDocument(rtf, *document, placeholder);
            document->moveToThread(main);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [alive, self, document] {
                    --lettersBeingRead;
                    if (alive)
                        self->done(document);
                    else
                        delete document;
                },
                Qt::QueuedConnection);
        });
    }

    void done(QTextDocument *document)
    {
        m_reading = false;
        if (m_next) {
            delete document;
            start(*std::exchange(m_next, std::nullopt));
            return;
        }
        // The view owns the document and frees it when the next one comes;
        // it breaks the lines as the reader found best for the text.
        document->setParent(m_view);
        m_view->setWordWrapMode(document->defaultTextOption().wrapMode());
        m_view->setDocument(document);
        markAddresses(m_view);
        if (m_shown)
            m_shown();
    }

    QTextEdit *m_view;
    std::function<void()> m_shown;
    QObject *m_alive;
    bool m_reading = false;
    // The text asked for while another was being read.
    std::optional<QByteArray> m_next;
};

TLetterheadEdit::TLetterheadEdit(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
}

bool TLetterheadEdit::InsertPicture(const QImage &image, const QByteArray &data, const QByteArray &format)
{
    const int page = pageWidth();
    QImage shown = image;
    QByteArray bytes = data;
    QByteArray blip = format == "jpeg" ? QByteArray("jpeg") : QByteArray("png");
    if (shown.width() > page) {
        shown = picture::Narrowed(shown, page);
        bytes.clear();
    }
    if (bytes.isEmpty() || (format != "png" && format != "jpeg"))
        bytes = encoded(shown, blip.constData());
    const QByteArray group = RtfPictureGroup(bytes, blip, shown.size(), shown.size());
    // The group goes last into the text as it is, and is weighed there with
    // the pictures it has: one that is already there counts once.
    QByteArray rtf = DocumentToRtf(*document());
    rtf.insert(rtf.lastIndexOf('}'), group);
    if (const qint64 bytesDrawn = RtfPictureBytes(rtf); bytesDrawn > rtftext::PictureBudget) {
        ShowWarning(msgFormat(MsgId::LetterheadPicturesTooLarge, megabytes(bytesDrawn), megabytes(rtftext::PictureBudget)));
        return false;
    }
    QTextCursor cursor = textCursor();
    InsertRtfGroup(cursor, group, msg(MsgId::LetterheadEmbeddedObject));
    setTextCursor(cursor);
    return true;
}

bool TLetterheadEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

void TLetterheadEdit::insertFromMimeData(const QMimeData *source)
{
    // A picture copied from another program comes as an image; text copied
    // here (pictures among it) comes as rich text.
    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (!image.isNull())
            InsertPicture(image);
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

TFrmSprBlank::TFrmSprBlank(TFrmData &data, QWidget *parent) : TFrmRefBook(data, parent), RichView(new QTextEdit(this))
{
    setWindowTitle(QStringLiteral("Справочник бланков"));
    SetSelectAction(QStringLiteral("AOk"), QStringLiteral("ОК"));
    SetCloseAction(QStringLiteral("ACancel"), QStringLiteral("Отмена"));
    SelectNeedsRow = true;
    QStringList columns{QStringLiteral("IDX"), QStringLiteral("NAME"), QStringLiteral("BODY")};
    for (const auto &[field, caption] : kRequisites)
        columns.append(QLatin1String(field));
    Book->SetTable(QStringLiteral("SPR_BLANK"), QStringLiteral("ID_BLANK"), columns, QStringLiteral("idx"));
    Book->EditRight = Right::LetterheadsEdit;
    Book->NewKey = MaxKey(*Book, IdTable::SPR_BLANK, IdColumn::ID_BLANK);
    Book->IsUnused = [this](const Dataset &row) {
        return IsBookRowUnused(Data.IBTransaction1, TBookUse::Letterhead, row.field(QStringLiteral("ID_BLANK")).toInt());
    };
    Pane->SetColumns({{QStringLiteral("IDX"), QStringLiteral("Номер"), 70}, {QStringLiteral("NAME"), QStringLiteral("Наименование"), 300}});
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprBlank>(row, this); };

    RichView->setObjectName(QStringLiteral("RichView"));
    RichView->setReadOnly(true);
    m_reading = std::make_unique<TLetterheadReading>(RichView, nullptr);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    Body->removeWidget(Pane);
    splitter->addWidget(Pane);
    splitter->addWidget(RichView);
    splitter->setSizes({220, 200});
    Body->addWidget(splitter, 1);
    connect(&Book->List, &Dataset::currentRowChanged, this, &TFrmSprBlank::showBody);
    connect(&Book->List, &Dataset::rowChanged, this, &TFrmSprBlank::showBody);
    resize(620, 520);
}

TFrmSprBlank::~TFrmSprBlank() = default;

bool TFrmSprBlank::BodyReading() const
{
    return m_reading->reading();
}

void TFrmSprBlank::FormShow()
{
    TFrmRefBook::FormShow();
    RichView->setEnabled(Data.Rights[Right::LetterheadsEdit]);
    showBody();
}

void TFrmSprBlank::showBody()
{
    if (Book->List.state() == Dataset::Browse)
        m_reading->read(Book->List.currentRow() >= 0 ? Book->List.field(QStringLiteral("BODY")).toByteArray()
                                                     : QByteArray());
}

TFrmESprBlank::TFrmESprBlank(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Бланк"), fields(), parent), Body(new TLetterheadEdit(this)),
      AInsertPicture(new QAction(QStringLiteral("Вставить рисунок"), this)), m_row(row)
{
    Body->setObjectName(QStringLiteral("BODY"));
    AInsertPicture->setObjectName(QStringLiteral("AInsertPicture"));
    connect(AInsertPicture, &QAction::triggered, this, &TFrmESprBlank::AInsertPictureExecute);
    connect(Body, &QTextEdit::textChanged, this, [this] {
        markAddresses(Body);
        m_edited = true;
    });
    // Nothing is typed into the text before it is there.
    Body->setReadOnly(true);
    AInsertPicture->setEnabled(false);
    m_reading = std::make_unique<TLetterheadReading>(Body, [this] {
        m_edited = false;
        Body->setReadOnly(false);
        AInsertPicture->setEnabled(true);
    });
    m_reading->read(row.field(QStringLiteral("BODY")).toByteArray());

    auto *insertPicture = new QPushButton(AInsertPicture->text(), this);
    insertPicture->setObjectName(QStringLiteral("BtnInsertPicture"));
    connect(insertPicture, &QPushButton::clicked, AInsertPicture, &QAction::trigger);
    connect(AInsertPicture, &QAction::changed, insertPicture,
            [this, insertPicture] { insertPicture->setEnabled(AInsertPicture->isEnabled()); });
    insertPicture->setEnabled(false);
    auto *text = new QVBoxLayout;
    text->addWidget(Body, 1);
    text->addWidget(insertPicture, 0, Qt::AlignLeft);
    auto *page = Pages->widget(0);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Содержание"), text);
    auto *pageLayout = static_cast<QVBoxLayout *>(page->layout());
    pageLayout->insertLayout(pageLayout->count() - 1, form, 1);
    pageLayout->setStretch(pageLayout->count() - 1, 0); // the text takes the page's height
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    resize(560, 480);
}

TFrmESprBlank::~TFrmESprBlank() = default;

bool TFrmESprBlank::BodyReading() const
{
    return m_reading->reading();
}

void TFrmESprBlank::AInsertPictureExecute()
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Рисунки (*.png *.jpg *.jpeg *.bmp)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();
    QFile file(fileName);
    // A file larger than a picture's memory holds no picture a letterhead
    // takes.
    const QByteArray data =
        file.size() <= picture::MemoryBudget && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const std::optional<picture::Cost> cost = picture::Measure(data);
    const QByteArray format = cost ? cost->format : QByteArray();
    if (format != "png" && format != "jpeg" && format != "bmp") {
        ShowWarning(msgFormat(MsgId::LetterheadPictureUnreadable, QFileInfo(fileName).fileName()));
        return;
    }
    // A picture wider than the page is narrowed as it is read, in its
    // colours (a JPEG is decoded at about the smaller size).
    picture::Refusal why = picture::Refusal::None;
    const QImage image = picture::Decode(data, format, {}, pageWidth(), &why);
    if (image.isNull()) {
        const MsgId words = why == picture::Refusal::Costly ? MsgId::LetterheadPictureCostly
                            : why == picture::Refusal::Cut  ? MsgId::LetterheadPictureCut
                                                            : MsgId::LetterheadPictureUnreadable;
        ShowWarning(msgFormat(words, QFileInfo(fileName).fileName()));
        return;
    }
    // A PNG or JPEG file that fits the page goes in byte for byte.
    Body->InsertPicture(image, image.size() == cost->size ? data : QByteArray(), format);
}

void TFrmESprBlank::accept()
{
    // An untouched text keeps its stored bytes; an edited one is written
    // again with its pictures, objects and links as they came.
    if (!m_reading->reading() && m_edited) {
        const QByteArray rtf = DocumentToRtf(*Body->document());
        if (const qint64 bytes = RtfPictureBytes(rtf); bytes > rtftext::PictureBudget) {
            ShowWarning(msgFormat(MsgId::LetterheadPicturesTooLarge, megabytes(bytes), megabytes(rtftext::PictureBudget)));
            return;
        }
        m_row.setField(QStringLiteral("BODY"), rtf);
    }
    TFrmRefEdit::accept();
}
