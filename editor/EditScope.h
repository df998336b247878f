#pragma once

// The one way an editing command ends. Opened before the command changes the
// product, the scope holds a copy of it; the command changes the product as
// it likes and ends the scope:
//  - Commit recalculates the product (ARshIzd), checks its geometry and,
//    when it holds, pushes one undo snapshot and refreshes the window
//    (selection, command states, inspector header, view); a product that
//    fails the check comes back as the copy, after the refusal;
//  - Discard puts the copy back, after its message;
//  - a scope left without either (an early return, an exception) puts the
//    copy back silently, unless the product is as it was.
// Since every change ends here, the top undo snapshot is the product as it
// stands between commands: a change that began in an earlier call (a drag,
// a property dialog) ends through a scope whose copy is that snapshot.

#include <QByteArray>
#include <QString>

class TEditorCtl;

// What a committed change tells the window to rebuild: the product tree too
// when objects came or went, the rest only when values of objects changed.
enum class TEditChange { Objects, Values };

class TEditScope
{
public:
    explicit TEditScope(TEditorCtl &ctl);
    // The scope of a change begun before this call: its copy is the top undo
    // snapshot.
    static TEditScope SinceLastSnapshot(TEditorCtl &ctl);
    ~TEditScope();
    TEditScope(const TEditScope &) = delete;
    TEditScope &operator=(const TEditScope &) = delete;

    // True when the change stays; false, after `refusal` (none when empty),
    // when the copy came back.
    bool Commit(const QString &refusal = QString(), TEditChange change = TEditChange::Objects);
    // The copy back (or the product recalculated when it is unchanged),
    // after `message` when there is one.
    void Discard(const QString &message = QString());

private:
    TEditScope(TEditorCtl &ctl, QByteArray before);
    // Puts the copy back when the product differs from it; true when it did.
    bool RestoreCopy();
    void Refresh(TEditChange change = TEditChange::Objects);

    TEditorCtl *m_ctl;
    QByteArray m_before;
    bool m_open = true;
};
