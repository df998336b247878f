/*
 * Stores product states as serialised documents and steps back by loading the one below the top.
 */
#include "editor/EditorUndo.h"

#include "model/IzdDocument.h"
#include "model/QXIzd.h"

void TEditorUndo::Push(const TQXIzd &izd)
{
    m_docs.append(SaveIzdDocument(izd));
}

std::unique_ptr<TQXIzd> TEditorUndo::Undo(TSpecEngine *engine, QString &message)
{
    message.clear();
    if (Top() <= 0)
        return nullptr;
    std::unique_ptr<TQXIzd> izd = LoadIzdDocument(m_docs.at(Top() - 1), engine, message);
    // Removed only after a successful load; the document just loaded becomes the top.
    if (izd)
        m_docs.removeLast();
    return izd;
}

qsizetype TEditorUndo::Bytes() const
{
    qsizetype n = 0;
    for (const QByteArray &doc : m_docs)
        n += doc.size();
    return n;
}
