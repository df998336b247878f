/*
 * Runs the database check on the window's own thread and shows its log as it grows. After the
 * confirmation BitBtn1Click hands RunDatabaseCheck two callbacks that edit a local list of lines,
 * and each change rewrites the memo and lets the window repaint. Both buttons stay disabled from
 * the start of the check until it ends or throws.
 */
#include "core/forms/FrmActCheckDB.h"

#include "core/CheckDB.h"
#include "core/DbError.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/FrmRefBook.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmActCheckDB::TFrmActCheckDB(TFrmData &data, QWidget *parent) : TMyForm(parent), m_data(data)
{
    setObjectName(QStringLiteral("FrmActCheckDB"));
    setWindowTitle(QStringLiteral("Проверка базы данных"));
    auto *info = new QLabel(QStringLiteral("Проверка базы. Рекомендуется перед проверкой сделать резервную копию базы"), this);
    info->setObjectName(QStringLiteral("Panel1"));
    info->setWordWrap(true);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    BitBtn1 = new QPushButton(QStringLiteral("Выполнить"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Закрыть"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmActCheckDB::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);
    resize(560, 400);
}

void TFrmActCheckDB::BitBtn1Click()
{
    if (AskQuestion(msg(MsgId::CheckBackupAdvice) + QLatin1Char('\n') + msg(MsgId::CheckExclusiveAdvice) +
                        QLatin1Char('\n') + msg(MsgId::CheckAskContinue),
                    MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    QStringList lines;
    const auto show = [this, &lines] {
        Memo1->setPlainText(lines.join(QLatin1Char('\n')));
        // The check occupies this thread, so without this call the new text would not be painted
        // until the end.
        QApplication::processEvents();
    };
    TCheckDBLog log;
    log.add = [&](const QString &line) {
        lines << line;
        show();
    };
    // Overwrites the newest line, as for a running progress. It needs an add before it in the same
    // run, because last() requires a list that is not empty.
    log.replaceLast = [&](const QString &line) {
        lines.last() = line;
        show();
    };
    // The list is still empty here, which clears the log of the previous run.
    show();
    const auto running = [this](bool yes) {
        BitBtn1->setEnabled(!yes);
        BitBtn2->setEnabled(!yes);
    };
    // Handling events while the check runs also delivers clicks; the disabled button keeps a
    // second check from starting inside the first.
    running(true);
    try {
        RunDatabaseCheck(m_data, log, [this] { ReloadReferenceCache(m_data); });
    } catch (const std::exception &e) {
        // The buttons come back before the report, so the check can be repeated; the lines logged
        // so far stay in the memo.
        running(false);
        ReportError(e);
        return;
    }
    running(false);
    ShowMessage(msg(MsgId::CheckFinished));
}
