#pragma once

// The editor's undo stack: every state of the product as its whole kind-1
// document, written by the product itself. An undo drops the top document and
// builds a new product from the one below; there is no redo.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class TQXIzd;
class TSpecEngine;

class TEditorUndo
{
public:
    // Appends the product's document.
    void Push(const TQXIzd &izd);
    // A new product, calculating with `engine`, from the snapshot below the
    // top, which is then dropped.
    // Null, with the stack unchanged, at the first snapshot (the opened state
    // can never be undone) or when the snapshot cannot be read (the reason in
    // `message`).
    std::unique_ptr<TQXIzd> Undo(TSpecEngine *engine, QString &message);

    // FUndoTop: index of the top snapshot, -1 while empty; always count - 1.
    int Top() const { return int(m_docs.size()) - 1; }
    int Count() const { return int(m_docs.size()); }
    const QByteArray &At(int index) const { return m_docs.at(index); }
    // Bytes held by all snapshots.
    qsizetype Bytes() const;
    void Clear() { m_docs.clear(); }

private:
    QList<QByteArray> m_docs;
};
