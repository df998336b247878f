/*
 * Edits a report template as XML text and shows beside it an outline, a status line and a picture
 * of one prepared page. The work centres on Validate: the constructor calls it once, the m_check
 * timer calls it after a pause in typing or a change of order or page number, and Save calls it
 * before writing. Validate rebuilds the outline, parses the template and, with a database
 * connection, prepares the report for the order in EAccId. Edits set m_modified, a successful Save
 * clears it, and done reads it to decide whether to ask before closing.
 */
#include "orders/FrmReportDesigner.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "orders/ReportPrint.h"
#include "orders/ReportVars.h"
#include "platform/guard/XmlGuard.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportRender.h"
#include "platform/report/ReportVariables.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>

namespace {

// Resolution of the preview on a 96 DPI screen; Validate scales it with the screen's logical DPI,
// so 144 gives 90.
constexpr double PreviewDpi = 60;

// What an element of the template is called in the outline.
QString outlineText(const xmlguard::Reader &xml)
{
    const QXmlStreamAttributes a = xml.attributes();
    const QString name = xml.name().toString();
    // The name attribute tells elements of one kind apart in the tree: a dataset named Orders
    // reads "dataset Orders".
    if (name == QLatin1String("report") || name == QLatin1String("dataset") || name == QLatin1String("page") ||
        name == QLatin1String("param"))
        return name + QLatin1Char(' ') + a.value(QStringLiteral("name")).toString();
    if (name == QLatin1String("band")) {
        // A band of type Header bound to the dataset Orders reads "band Header (Orders)"; without
        // the attribute the brackets are left out.
        QString text = QStringLiteral("band ") + a.value(QStringLiteral("type")).toString();
        if (a.hasAttribute(QStringLiteral("dataset")))
            text += QStringLiteral(" (") + a.value(QStringLiteral("dataset")).toString() + QLatin1Char(')');
        return text;
    }
    if (name == QLatin1String("picture"))
        return name + QLatin1Char(' ') + a.value(QStringLiteral("field")).toString();
    return name;
}

} // namespace

TFrmReportDesigner::TFrmReportDesigner(TFrmData &data, const QByteArray &body, int formTip, int idForm,
                                       QWidget *parent)
    : TMyForm(parent), EBody(new QPlainTextEdit(this)), TVOutline(new QTreeWidget(this)), LStatus(new QLabel(this)),
      LPreview(new QLabel), EAccId(new QSpinBox(this)), EPage(new QSpinBox(this)),
      BtnSave(new QPushButton(QStringLiteral("Сохранить"), this)),
      BtnClose(new QPushButton(QStringLiteral("Закрыть"), this)), m_data(data), m_formTip(formTip), m_idForm(idForm),
      m_check(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Дизайнер отчета"));
    EBody->setObjectName(QStringLiteral("EBody"));
    TVOutline->setObjectName(QStringLiteral("TVOutline"));
    LStatus->setObjectName(QStringLiteral("LStatus"));
    LPreview->setObjectName(QStringLiteral("LPreview"));
    EAccId->setObjectName(QStringLiteral("EAccId"));
    EPage->setObjectName(QStringLiteral("EPage"));
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnClose->setObjectName(QStringLiteral("BtnClose"));

    EBody->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    EBody->setLineWrapMode(QPlainTextEdit::NoWrap);
    TVOutline->setHeaderHidden(true);
    LStatus->setWordWrap(true);
    LStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LPreview->setAlignment(Qt::AlignCenter);
    // A spin box stops at 99 by default, which would cut off larger order numbers.
    EAccId->setRange(0, INT_MAX);
    // The real page count is known only after Validate has prepared the report, which then raises
    // the maximum.
    EPage->setRange(1, 1);
    auto *previewScroll = new QScrollArea(this);
    // LPreview was created without a parent; the scroll area takes ownership of it here.
    previewScroll->setWidget(LPreview);
    previewScroll->setWidgetResizable(true);
    previewScroll->setBackgroundRole(QPalette::Dark);

    auto *previewBox = new QWidget(this);
    auto *previewFields = new QFormLayout;
    previewFields->addRow(QStringLiteral("Счет"), EAccId);
    previewFields->addRow(QStringLiteral("Страница"), EPage);
    auto *previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addLayout(previewFields);
    previewLayout->addWidget(previewScroll, 1);

    auto *right = new QSplitter(Qt::Vertical, this);
    right->setObjectName(QStringLiteral("SplitterRight"));
    right->addWidget(TVOutline);
    right->addWidget(previewBox);
    right->setStretchFactor(1, 2);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("SplitterBody"));
    splitter->addWidget(EBody);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(LStatus, 1);
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    // Filled before textChanged is connected below, so loading the template does not count as an
    // edit and m_modified stays false.
    EBody->setPlainText(QString::fromUtf8(body));
    // Each start() restarts the single shot, so a run of keystrokes leads to one check, 400 ms
    // after the last of them.
    m_check->setSingleShot(true);
    m_check->setInterval(400);
    connect(m_check, &QTimer::timeout, this, &TFrmReportDesigner::Validate);
    connect(EBody, &QPlainTextEdit::textChanged, this, [this] {
        m_modified = true;
        m_check->start();
    });
    connect(EAccId, &QSpinBox::valueChanged, this, [this] { m_check->start(); });
    connect(EPage, &QSpinBox::valueChanged, this, [this] { m_check->start(); });
    connect(TVOutline, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const QTextBlock block = EBody->document()->findBlockByNumber(item->data(0, Qt::UserRole).toInt() - 1);
        if (!block.isValid())
            return;
        QTextCursor cursor(block);
        EBody->setTextCursor(cursor);
        EBody->centerCursor();
        EBody->setFocus();
    });
    connect(BtnSave, &QPushButton::clicked, this, &TFrmReportDesigner::Save);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(1100, 720);
    // Fills the outline, the status and the preview for the template just loaded, without waiting
    // for the timer.
    Validate();
}

QString TFrmReportDesigner::Validate()
{
    // A direct call, such as the one from Save, makes a pending timed check needless.
    m_check->stop();
    fillOutline();
    QString problem;
    try {
        report::Template tmpl = report::Template::parse(EBody->toPlainText().toUtf8());
        report::SimpleEvaluator evaluator{QLocale()};
        RegisterReportFunctions(evaluator);
        RegisterInertReportFunctions(evaluator);
        const report::Engine engine(std::move(tmpl), evaluator);
        // Without a connection the check ends with parsing and building the engine, and the
        // preview keeps what it showed.
        if (m_data.Connected()) {
            report::Variables variables;
            SetReportVars(m_formTip, m_idForm, variables, m_data.IBTransaction1);
            ReportContext context = SessionReportContext(m_data);
            context.accId = EAccId->value();
            // The order typed in EAccId also stands as the whole selection, replacing whatever the
            // session context brought along.
            context.selectedAccIds = {context.accId};
            SetReportValueHandler(variables, context);
            report::FbDataSource source(m_data.BASA);
            const report::PreparedReport prepared = engine.prepare(source, variables, QLocale());
            // Never below 1, so that EPage keeps a valid range for a report without pages.
            // Lowering the maximum under the current value moves EPage, which starts m_check for
            // one more pass.
            EPage->setMaximum(std::max(1, int(prepared.pages.size())));
            // EPage counts from 1 and the pages from 0, so page 3 is drawn from index 2. A report
            // without pages leaves the previous picture in place.
            if (!prepared.pages.isEmpty())
                LPreview->setPixmap(QPixmap::fromImage(
                    report::pageImage(prepared.pages.at(std::min<int>(EPage->value(), prepared.pages.size()) - 1),
                                      PreviewDpi * logicalDpiX() / 96.0)));
        }
    } catch (const report::Error &e) {
        // An error thrown while preparing skips setPixmap, so the last good page stays visible
        // beside the message.
        problem = e.message();
    }
    LStatus->setText(problem.isEmpty() ? QStringLiteral("Шаблон без ошибок") : problem);
    QPalette palette = LStatus->palette();
    palette.setColor(QPalette::WindowText, problem.isEmpty() ? QColor(0, 110, 0) : QColor(180, 0, 0));
    LStatus->setPalette(palette);
    return problem;
}

void TFrmReportDesigner::fillOutline()
{
    TVOutline->clear();
    // The outline stops where the template's reader refuses; its status says why.
    xmlguard::Reader xml(EBody->toPlainText(), report::kMaxTemplateChars);
    // The chain of elements still open, outermost first. A start element becomes a child of the
    // last one and is pushed, an end element pops it, so siblings land under the same parent.
    QList<QTreeWidgetItem *> parents;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            auto *item = parents.isEmpty() ? new QTreeWidgetItem(TVOutline) : new QTreeWidgetItem(parents.last());
            item->setText(0, outlineText(xml));
            // Read back by the double click handler to find the line in EBody.
            item->setData(0, Qt::UserRole, int(xml.lineNumber()));
            parents << item;
        } else if (xml.isEndElement() && !parents.isEmpty()) {
            parents.removeLast();
        }
    }
    TVOutline->expandToDepth(2);
}

bool TFrmReportDesigner::Save()
{
    // Checked again here because the text may have changed since the last timed check. A template
    // with a problem never reaches OnSave.
    const QString problem = Validate();
    if (!problem.isEmpty()) {
        ShowError(problem);
        return false;
    }
    // With no handler set, nothing can be written, and that counts as not saved. The bytes are
    // UTF-8, as the constructor expects them.
    if (!OnSave || !OnSave(EBody->toPlainText().toUtf8()))
        return false;
    // Cleared only after OnSave reports success, so a failed write still makes done ask.
    m_modified = false;
    return true;
}

void TFrmReportDesigner::done(int result)
{
    // The close button and the dialog's other ways of closing end up here. Returning without
    // calling the base method keeps the window open, which is how a failed save or a cancelled
    // question preserves the text.
    if (m_modified) {
        switch (AskQuestion(msg(MsgId::SystemSharedAskSave), MsgButtons::YesNoCancel)) {
        case MsgAnswer::Yes:
            if (!Save())
                return;
            break;
        case MsgAnswer::No:
            break;
        default:
            return;
        }
    }
    TMyForm::done(result);
}
