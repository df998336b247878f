#include "refbooks/FrmSprBlank.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "refbooks/BookUsage.h"
#include "platform/rtf/RtfText.h"

#include <QColor>
#include <QFormLayout>
#include <QRegularExpression>
#include <QTextCursor>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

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

void showRtf(QTextEdit *view, const QVariant &body)
{
    RtfToDocument(body.toByteArray(), *view->document(), msg(MsgId::LetterheadEmbeddedObject));
    markAddresses(view);
}

} // namespace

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

void TFrmSprBlank::FormShow()
{
    TFrmRefBook::FormShow();
    RichView->setEnabled(Data.Rights[Right::LetterheadsEdit]);
    showBody();
}

void TFrmSprBlank::showBody()
{
    if (Book->List.state() == Dataset::Browse)
        showRtf(RichView, Book->List.currentRow() >= 0 ? Book->List.field(QStringLiteral("BODY")) : QVariant());
}

TFrmESprBlank::TFrmESprBlank(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Бланк"), fields(), parent), Body(new QTextEdit(this)), m_row(row)
{
    Body->setObjectName(QStringLiteral("BODY"));
    Body->setAcceptRichText(true);
    showRtf(Body, row.field(QStringLiteral("BODY")));
    m_loaded = Body->toHtml();
    connect(Body, &QTextEdit::textChanged, this, [this] { markAddresses(Body); });
    auto *page = Pages->widget(0);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Содержание"), Body);
    static_cast<QVBoxLayout *>(page->layout())->insertLayout(page->layout()->count() - 1, form, 1);
    resize(560, 480);
}

void TFrmESprBlank::accept()
{
    // An untouched text keeps its stored bytes; an edited one is written
    // again with its pictures, objects and links as they came.
    if (Body->toHtml() != m_loaded)
        m_row.setField(QStringLiteral("BODY"), DocumentToRtf(*Body->document()));
    TFrmRefEdit::accept();
}
