/*
 * Both actions work on the buffer that m_buffer points to at that moment. Copying fills it from
 * the lines; pasting writes its rows under the headers, reads the lines again and then emits
 * Pasted.
 */
#include "refbooks/SpecRowsActions.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/RefBook.h"
#include "platform/dataset/Dataset.h"

#include <QAction>
#include <QWidget>

TSpecRowsActions::TSpecRowsActions(TFrmData &data, TSpecKind kind, Dataset &lines, Dataset &headers, QWidget *owner)
    : QObject(owner), ASpecCopy(new QAction(QStringLiteral("Копировать"), owner)),
      ASpecPaste(new QAction(QStringLiteral("Вставить"), owner)), m_data(data), m_kind(kind), m_lines(lines),
      m_headers(headers)
{
    ASpecCopy->setObjectName(QStringLiteral("ASpecCopy"));
    ASpecPaste->setObjectName(QStringLiteral("ASpecPaste"));
    connect(ASpecCopy, &QAction::triggered, this, &TSpecRowsActions::ASpecCopyExecute);
    connect(ASpecPaste, &QAction::triggered, this, &TSpecRowsActions::ASpecPasteExecute);
    UpdatePaste();
}

void TSpecRowsActions::UpdatePaste()
{
    ASpecPaste->setEnabled(!m_buffer->isEmpty());
}

void TSpecRowsActions::UseBuffer(TSysCopyPaste &buffer)
{
    // Kept as a pointer, so the buffer has to outlive its use by these actions.
    m_buffer = &buffer;
    UpdatePaste();
}

void TSpecRowsActions::ASpecCopyExecute()
{
    try {
        CopySpecRows(*m_buffer, m_kind, m_lines, m_data.IBTransaction1);
    } catch (const std::exception &e) {
        ReportError(e);
    }
    UpdatePaste();
}

void TSpecRowsActions::ASpecPasteExecute()
{
    if (m_buffer->isEmpty() || m_headers.isEmpty())
        return;
    // After a failed write the lines are not read again and Pasted is not emitted.
    if (!RunBookWrite([&] { PasteSpecRows(*m_buffer, m_kind, m_headers, m_data.IBTransaction1); }))
        return;
    // The rows are already written, so a failed reading is reported but does not hold back the
    // signal.
    try {
        m_lines.reopen();
    } catch (const std::exception &e) {
        ReportError(e);
    }
    emit Pasted();
}
