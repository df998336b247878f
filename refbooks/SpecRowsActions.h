#pragma once

#include "refbooks/SysCopyPaste.h"

#include <QObject>

#include <functional>

class QAction;
class QWidget;
class TFrmData;

// "Копировать" (ASpecCopy) and "Вставить" (ASpecPaste) of a book with
// specification lines, over a copy buffer (TSysCopyPaste):
//
//   auto *spec = new TSpecRowsActions(Data, TSpecKind::Joint, Lines->List, Headers->List, this);
//   LinesPane->Tools->addActions({spec->ASpecCopy, spec->ASpecPaste});
//   connect(spec, &TSpecRowsActions::Pasted, ...);   // e.g. mark the cache for reloading
//
// Copy takes the rows selected in `lines`; paste goes into every row
// selected in `headers` and then reads `lines` again. Paste is enabled
// exactly while the buffer holds a line; a book calls UpdatePaste() when it
// opens or loads a system, since another window may have filled the buffer.
// Errors are reported as the program reports database errors; a failed
// paste leaves nothing behind. A selected header that another workstation
// deleted meanwhile stops the paste, for every header, with "Строка не
// найдена".
class TSpecRowsActions : public QObject
{
    Q_OBJECT

public:
    TSpecRowsActions(TFrmData &data, TSpecKind kind, Dataset &lines, Dataset &headers, QWidget *owner);

    QAction *ASpecCopy;
    QAction *ASpecPaste;

    void ASpecCopyExecute();
    void ASpecPasteExecute();
    void UpdatePaste();
    // The buffer the actions copy to and paste from: one of their own until
    // the book hands them the one it shares with other windows.
    void UseBuffer(TSysCopyPaste &buffer);

signals:
    // Lines were pasted and published.
    void Pasted();

private:
    TFrmData &m_data;
    TSpecKind m_kind;
    Dataset &m_lines;
    Dataset &m_headers;
    TSysCopyPaste m_ownBuffer;
    TSysCopyPaste *m_buffer = &m_ownBuffer;
};
