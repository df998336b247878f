#pragma once

#include <QDialog>
#include <QList>
#include <QRect>

// The base of the program's windows. Each time a window is shown it takes
// back the layout that the last window of its class left (position, size,
// maximized state, splitters, grid column layouts) and translates its texts
// (or, in capture mode, writes them out); each time it closes it stores its
// layout. Layouts live under Forms\<class name in lower case> in the registry:
// the values state, left, top, width and height, and Qt's record of the
// window's geometry (value "geometry"), which tells the frame from the client
// area and keeps the bounds a maximized window goes back to. A layout stored
// without the record is taken from the five values.
//
// A window derives from TMyForm, declares Q_OBJECT (its class name names its
// layout and its translation section), builds its widgets in its constructor
// with object names, and sets its designed size:
//
//   class TFrmSprVal : public TMyForm
//   {
//       Q_OBJECT
//   public:
//       explicit TFrmSprVal(QWidget *parent = nullptr);
//   protected:
//       void FormShow() override;  // TMyForm::FormShow() first, then its own
//   };
//
// The layout memory covers the window's named components: each QSplitter (it
// sizes its first pane; nest splitters for more panes) and each GridView. A
// splitter keeps its first pane's bounds and the room its first two panes
// shared (value "extent"): opened with less room, as on a smaller screen, it
// shares the room out as a window shrunk to today's size would. The
// window is a QDialog: exec() shows it modally, show() without; a main window
// built on it places its menu bar with layout()->setMenuBar() and keeps the
// Escape key from closing it.
class TMyForm : public QDialog
{
    Q_OBJECT

public:
    explicit TMyForm(QWidget *parent = nullptr);

protected:
    // Restores the layout, then translates or captures the texts. A window
    // with show handling of its own overrides this and calls it first.
    virtual void FormShow();
    // Stores the layout; runs when the window closes (accept, reject, close).
    // A window with close handling of its own calls it from its override.
    virtual void FormClose();

    void showEvent(QShowEvent *event) override;
    void done(int result) override;
};

// The registry key of a window's layout: "Forms/<class name in lower case>".
QString FormLayoutKey(const QWidget *window);

// Write and read the window's layout; both open and close the registry
// themselves. Without a stored layout the window is centred on the screen
// with its designed size, or, when it is to show maximized, given the whole
// available area of the screen, so that it fills the screen also where the
// window manager ignores the request to maximize (as it does with a stored
// maximized state without bounds). A restored window comes back with the
// frame and client area it had; either way it lies inside the available area
// of the screen it opens on, shrunk when it is larger.
void SaveFormLayout(QWidget *window);
void LoadFormLayout(QWidget *window);

// Where a window rectangle (with its frame) may go on today's screens (their
// available areas, the primary first): onto the screen whose top edge holds
// at least 40 pixels of it (or its whole width when narrower), else the one
// it overlaps most (the primary when none), shrunk and moved to lie inside.
QRect FitToScreens(const QRect &window, const QList<QRect> &screens);
