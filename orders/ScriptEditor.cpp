/*
 * Edits one event script and tries it out. The form loads a script row into its fields, and OK
 * saves them through Post. FillTree sets up a script host without running anything, to list the
 * names a script can use. The debug button asks for an order and a line; DebugRun then runs the
 * editor's current text, saved or not, in the data object's transaction under a savepoint that the
 * user's answer keeps or undoes. Both prepare their hosts by the same calls, so the tree matches
 * what a run offers.
 */
#include "orders/ScriptEditor.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/ValueLists.h"
#include "orders/EventScripts.h"
#include "platform/fb/Savepoint.h"
#include "platform/script/ScriptHost.h"
#include "platform/script/ScriptWorker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>

namespace {

// Colours the script's keywords, numbers, texts and comments.
class ScriptHighlighter : public QSyntaxHighlighter
{
public:
    explicit ScriptHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
    {
        m_keyword.setForeground(QColor(0, 0, 160));
        m_keyword.setFontWeight(QFont::Bold);
        m_number.setForeground(QColor(0, 128, 128));
        m_string.setForeground(QColor(160, 0, 160));
        m_comment.setForeground(QColor(0, 128, 0));
        m_comment.setFontItalic(true);
    }

protected:
    // Qt calls this for one line at a time, and a later setFormat replaces an earlier one.
    // Keywords and numbers therefore come first, with texts and comments painted over them: in "//
    // if 5" both if and 5 end up in the comment colour.
    void highlightBlock(const QString &text) override
    {
        static const QRegularExpression keywords(QStringLiteral(
            "\\b(break|case|catch|const|continue|default|delete|do|else|false|finally|for|function|if|in|"
            "instanceof|let|new|null|return|switch|this|throw|true|try|typeof|undefined|var|void|while)\\b"));
        static const QRegularExpression numbers(QStringLiteral("\\b\\d+(\\.\\d+)?([eE][-+]?\\d+)?\\b"));
        for (const QRegularExpression *re : {&keywords, &numbers}) {
            for (auto it = re->globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                setFormat(m.capturedStart(), m.capturedLength(), re == &keywords ? m_keyword : m_number);
            }
        }
        // Texts and comments, left to right, a block comment running on
        // from the line before.
        setCurrentBlockState(0);
        int i = 0;
        // The first line of a document sees -1 here; a 1 was left by closeComment on the line
        // before. The reset to 0 has to precede this call, which sets 1 again if the comment stays
        // open.
        if (previousBlockState() == 1)
            i = closeComment(text, 0, 0);
        while (i < text.size()) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('/') && text.mid(i, 2) == QLatin1String("//")) {
                setFormat(i, text.size() - i, m_comment);
                break;
            }
            if (c == QLatin1Char('/') && text.mid(i, 2) == QLatin1String("/*")) {
                i = closeComment(text, i, i + 2);
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
                // A backslash skips the character after it: in 'a\'b' end goes 1, 2, 4, 5 and
                // stops at the last quote. A backslash ending the line can carry end past the
                // text, hence the min below. An unclosed text is coloured to the end of its line
                // and does not run on.
                int end = i + 1;
                while (end < text.size() && text.at(end) != c)
                    end += text.at(end) == QLatin1Char('\\') ? 2 : 1;
                end = std::min<int>(end + 1, text.size());
                setFormat(i, end - i, m_string);
                i = end;
                continue;
            }
            ++i;
        }
    }

private:
    // Formats a block comment that starts at `from` and may end from `search`
    // on; the position after it, or the line's end with the comment still open.
    int closeComment(const QString &text, int from, int search)
    {
        const int end = text.indexOf(QLatin1String("*/"), search);
        if (end < 0) {
            // The next line reads this 1 as its previousBlockState; Qt highlights that line again
            // when the state changes.
            setFormat(from, text.size() - from, m_comment);
            setCurrentBlockState(1);
            return static_cast<int>(text.size());
        }
        setFormat(from, end + 2 - from, m_comment);
        return end + 2;
    }

    QTextCharFormat m_keyword;
    QTextCharFormat m_number;
    QTextCharFormat m_string;
    QTextCharFormat m_comment;
};

// Spaces around the number are accepted. An empty text, "1.5" or a value beyond int gives nullopt,
// which keeps 0 a valid entry.
std::optional<int> wholeNumber(const QLineEdit *edit)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// The braces enclose nothing but comments, so the untouched template is an empty block that does
// nothing when run.
QString EventScriptTemplate()
{
    return QStringList{QStringLiteral("{"),
                       QStringLiteral("  // Введите сюда текст обработки"),
                       QString(),
                       QStringLiteral("  // Переменные:"),
                       QStringLiteral("  // id_doc_acc - код счета"),
                       QStringLiteral("  // id_str - код изделия"),
                       QStringLiteral("  // Basa - объект базы данных"),
                       QString(),
                       QStringLiteral("  // Процедуры"),
                       QStringLiteral("  // procedure RefreshCurrentDoc - обновляет содержимое текущего счета"),
                       QString(),
                       QStringLiteral("}")}
        .join(QLatin1Char('\n'));
}

TFrmEnterValueFromDebugEvent::TFrmEnterValueFromDebugEvent(QWidget *parent)
    : TMyForm(parent), Eid_part(new QLineEdit(QStringLiteral("0"), this)),
      EId_Doc_Acc(new QLineEdit(QStringLiteral("0"), this)), EId_Doc_Zad(new QLineEdit(QStringLiteral("0"), this)),
      EId_Izd(new QLineEdit(QStringLiteral("0"), this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("Параматеры задачи"));
    Eid_part->setObjectName(QStringLiteral("Eid_part"));
    EId_Doc_Acc->setObjectName(QStringLiteral("EId_Doc_Acc"));
    EId_Doc_Zad->setObjectName(QStringLiteral("EId_Doc_Zad"));
    EId_Izd->setObjectName(QStringLiteral("EId_Izd"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Партия"), Eid_part);
    form->addRow(QStringLiteral("Счет"), EId_Doc_Acc);
    form->addRow(QStringLiteral("Задание"), EId_Doc_Zad);
    form->addRow(QStringLiteral("Изделие"), EId_Izd);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(260, 180);
}

std::optional<std::pair<int, int>> TFrmEnterValueFromDebugEvent::Values() const
{
    const auto doc = wholeNumber(EId_Doc_Acc);
    const auto str = wholeNumber(EId_Izd);
    if (!doc || !str)
        return std::nullopt;
    return std::make_pair(*doc, *str);
}

// OK and Cancel both end here. Returning without the base call keeps the dialog open with its
// input; a cancelled dialog is not checked. An Accepted result therefore guarantees that Values()
// holds a pair, which BtnDebugClick relies on.
void TFrmEnterValueFromDebugEvent::done(int result)
{
    if (result == QDialog::Accepted && !Values()) {
        ShowMessage(msg(MsgId::UiInvalidEditValue));
        return;
    }
    TMyForm::done(result);
}

TFrmEEventsScript::TFrmEEventsScript(TFrmData &data, const TEventScriptHooks &events, TEventScriptRow &row,
                                     QWidget *parent)
    : TMyForm(parent), EIdx(new QSpinBox(this)), EName(new QLineEdit(this)),
      CbIsAct(new QCheckBox(QStringLiteral("Активно"), this)), CmbVid(new QComboBox(this)),
      fsBody(new QPlainTextEdit(this)), fsTree1(new QTreeWidget(this)),
      BtnOk(new QPushButton(QStringLiteral("ОК"), this)), BtnCancel(new QPushButton(QStringLiteral("Отмена"), this)),
      BtnDebug(new QPushButton(QStringLiteral("Отладка"), this)), m_data(data), m_events(events), m_row(row)
{
    setWindowTitle(QStringLiteral("Обработка события"));
    EIdx->setObjectName(QStringLiteral("EIdx"));
    EName->setObjectName(QStringLiteral("EName"));
    CbIsAct->setObjectName(QStringLiteral("CbIsAct"));
    CmbVid->setObjectName(QStringLiteral("CmbVid"));
    fsBody->setObjectName(QStringLiteral("fsBody"));
    fsTree1->setObjectName(QStringLiteral("fsTree1"));
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnDebug->setObjectName(QStringLiteral("BtnDebug"));

    // A spin box spans 0 to 99 by default and would clamp a stored IDX outside that.
    EIdx->setRange(INT_MIN, INT_MAX);
    EIdx->setMaximumWidth(120);
    EName->setMaxLength(100);
    fsBody->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    fsBody->setLineWrapMode(QPlainTextEdit::NoWrap);
    new ScriptHighlighter(fsBody->document());
    fsTree1->setHeaderHidden(true);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Порядок"), EIdx);
    fields->addRow(QStringLiteral("Наименование"), EName);
    fields->addRow(QStringLiteral("Момент запуска"), CmbVid);
    fields->addRow(QString(), CbIsAct);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("SplitterBody"));
    splitter->addWidget(fsBody);
    splitter->addWidget(fsTree1);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnDebug);
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    ComboItems moments;
    FillEventVidCombo(moments);
    // The items must be in place before findData below. It returns -1 for a VID that is not among
    // them; the combo then shows no choice and Post leaves VID alone.
    setComboItems(*CmbVid, moments);
    EIdx->setValue(row.IDX);
    EName->setText(row.NAME);
    CbIsAct->setChecked(row.IS_ACT == QLatin1String("T"));
    // A script filed under a group keeps its kind until a moment is chosen.
    CmbVid->setCurrentIndex(CmbVid->findData(row.VID));
    fsBody->setPlainText(row.BODY);

    // Exceptions are caught inside the slot because Qt does not support them passing through
    // signal delivery. When Post returns false the form stays open with the edits.
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        try {
            if (Post())
                accept();
        } catch (const std::exception &e) {
            ReportError(e);
        }
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnDebug, &QPushButton::clicked, this, [this] {
        try {
            BtnDebugClick();
        } catch (const std::exception &e) {
            ReportError(e);
        }
    });
    resize(820, 560);
}

void TFrmEEventsScript::FormShow()
{
    TMyForm::FormShow();
    FillTree();
}

void TFrmEEventsScript::FillTree()
{
    fsTree1->clear();
    // Declared before host and so destroyed after it: workers held here outlive the host that uses
    // them.
    std::optional<TScriptWorkers> own;
    ScriptHost host(EventScriptWorkers(m_events, own));
    // The ids are 0 because just the registered names are wanted; nothing is compiled or run here.
    PrepareEventScript(host, m_data.IBTransaction1, 0, 0);
    RegisterEventScriptProcs(host, m_events);
    const QList<ScriptHost::Entry> entries = host.registry();
    const std::pair<ScriptHost::Entry::Kind, QString> groups[] = {
        {ScriptHost::Entry::Variable, QStringLiteral("Переменные")},
        {ScriptHost::Entry::Procedure, QStringLiteral("Процедуры")},
        {ScriptHost::Entry::Object, QStringLiteral("Объекты")},
        {ScriptHost::Entry::Class, QStringLiteral("Классы")},
    };
    // The registry is a flat list. Each group picks the entries of its kind, while methods and
    // properties hang under the entry whose name equals their parent and get no group of their
    // own.
    for (const auto &[kind, caption] : groups) {
        auto *group = new QTreeWidgetItem(fsTree1, {caption});
        for (const ScriptHost::Entry &e : entries) {
            if (e.kind != kind)
                continue;
            auto *item = new QTreeWidgetItem(group, {e.name});
            if (!e.description.isEmpty())
                item->setToolTip(0, e.category + QStringLiteral(": ") + e.description);
            for (const ScriptHost::Entry &member : entries) {
                if ((member.kind == ScriptHost::Entry::Method || member.kind == ScriptHost::Entry::Property) &&
                    member.parent == e.name)
                    new QTreeWidgetItem(item, {member.name});
            }
        }
    }
    // Depth 0 is the groups and depth 1 the names; expanding both brings the members into view.
    fsTree1->expandToDepth(1);
}

// Works on a copy, so fields the form does not show keep their values, and a refused or failed
// save leaves m_row as it was. m_row takes the new values after a successful save, and a later
// Post starts from them.
bool TFrmEEventsScript::Post()
{
    TEventScriptRow row = m_row;
    row.IDX = EIdx->value();
    row.NAME = EName->text();
    row.IS_ACT = CbIsAct->isChecked() ? QStringLiteral("T") : QStringLiteral("F");
    if (CmbVid->currentIndex() >= 0)
        row.VID = CmbVid->currentData().toInt();
    row.BODY = EventBodyFromEditor(m_row.BODY, fsBody->toPlainText());
    if (!SaveEventScript(m_data, row))
        return false;
    m_row = row;
    return true;
}

void TFrmEEventsScript::BtnDebugClick()
{
    TFrmEnterValueFromDebugEvent dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto values = dialog.Values();
    DebugRun(values->first, values->second);
}

void TFrmEEventsScript::DebugRun(int idDocAcc, int idStr)
{
    fb::Transaction &transaction = m_data.IBTransaction1;
    std::optional<TScriptWorkers> own;
    ScriptHost host(EventScriptWorkers(m_events, own));
    PrepareEventScript(host, transaction, idDocAcc, idStr);
    RegisterEventScriptProcs(host, m_events);
    // Compiled before the savepoint is opened: a script that fails here has not run, so there is
    // nothing to undo.
    if (const auto error = host.compile(fsBody->toPlainText(), EName->text())) {
        ShowMessage(msg(MsgId::ScriptModuleError) + QLatin1Char('\n') + msg(MsgId::ScriptMessage) +
                    QStringLiteral(": ") + error->message() + QLatin1Char('\n') + msg(MsgId::ScriptPosition) +
                    QStringLiteral(": ") + error->position());
        return;
    }
    // The run works on real orders: its writes are kept only when the user
    // says so.
    fb::Savepoint unit(transaction);
    // Only ScriptError is handled here; other standard exceptions go on to the debug button's
    // handler, which reports them.
    try {
        host.run();
    } catch (const ScriptError &e) {
        // Undone before the message is shown, so the writes do not stay pending until the user
        // closes it.
        unit.rollback();
        const QString message = EventScriptErrorText(e, EName->text());
        ShowError(message + (e.position().isEmpty() ? QString()
                                                     : QLatin1Char('\n') + msg(MsgId::ScriptPosition) +
                                                           QStringLiteral(": ") + e.position()));
        return;
    }
    // The run's writes are still pending under the savepoint while the question shows; any answer
    // other than Yes undoes them.
    if (AskQuestion(msg(MsgId::ScriptProcedureDone) + QLatin1Char('\n') + msg(MsgId::SystemSharedAskSave)) !=
        MsgAnswer::Yes) {
        unit.rollback();
        return;
    }
    // Releasing the savepoint leaves the run's writes in the transaction, and the commit then
    // makes them lasting. The other ways out of this method commit nothing.
    unit.release();
    m_data.CommitWork();
}
