#include "core/forms/MyForm.h"

#include "core/forms/MTranslate.h"
#include "platform/grid/GridView.h"
#include "platform/registry/Registry.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <QSplitter>

#include <algorithm>
#include <cmath>

namespace {

const QString kColumnsKey = QStringLiteral("auto/grd");
const QString kGeometry = QStringLiteral("geometry");

QString subKeyPath(const QString &key, const QString &sub)
{
    return key + u'/' + sub;
}

// A splitter sizes its first pane; with fewer than two panes it sizes nothing.
bool isAttached(const QSplitter *splitter)
{
    return splitter->count() >= 2;
}

// The splitter's values under `sub` of the window's key: the first pane's
// bounds, and the width (or height) the first two panes shared, which a
// narrower window shares out again. A window writes all of its layout
// through its one key, so the file is written once.
void saveSplitter(reg::Key &key, const QString &sub, const QSplitter *splitter)
{
    const QRect pane = splitter->widget(0)->geometry();
    const QList<int> sizes = splitter->sizes();
    key.writeString(subKeyPath(sub, QStringLiteral("name")), splitter->objectName());
    key.writeInteger(subKeyPath(sub, QStringLiteral("left")), pane.x());
    key.writeInteger(subKeyPath(sub, QStringLiteral("top")), pane.y());
    key.writeInteger(subKeyPath(sub, QStringLiteral("height")), pane.height());
    key.writeInteger(subKeyPath(sub, QStringLiteral("width")), pane.width());
    key.writeInteger(subKeyPath(sub, QStringLiteral("extent")), sizes.at(0) + sizes.at(1));
}

// Where the splitter has the room it had, or more, the first pane takes the
// size it had and the second the rest. Where it has less (the window opens on
// a smaller screen than the one it was closed on), the panes get what a
// window shrunk from the old size to today's gives them: the splitter shares
// the room out by the sizes the panes had, a pane that does not stretch
// keeps its size while the others can give, and none goes below its minimum.
void restoreSplitter(const reg::Key &key, QSplitter *splitter)
{
    const bool horizontal = splitter->orientation() == Qt::Horizontal;
    const int first = std::max(0, key.readInteger(horizontal ? QStringLiteral("width") : QStringLiteral("height")));
    QList<int> sizes = splitter->sizes();
    const int pair = sizes.at(0) + sizes.at(1);
    int stored = key.readInteger(QStringLiteral("extent"), -1);
    if (stored < first) {
        // Stored without the room it had (by an earlier version): the second
        // pane keeps at least its minimum.
        const QSize least = splitter->widget(1)->minimumSizeHint().expandedTo(splitter->widget(1)->minimumSize());
        stored = std::max(pair, first + (horizontal ? least.width() : least.height()));
    }
    sizes[0] = first;
    sizes[1] = std::max(pair, stored) - first;
    splitter->setSizes(sizes);
}

// The grid's name and its columns under `sub` of the window's key.
void saveGrid(reg::Key &key, const QString &sub, const GridView *grid)
{
    key.writeString(subKeyPath(sub, QStringLiteral("name")), grid->objectName());
    for (const GridColumnState &s : grid->columnStates()) {
        const QString column = subKeyPath(subKeyPath(sub, kColumnsKey), s.name);
        const auto value = [&](const char *name) { return subKeyPath(column, QLatin1String(name)); };
        key.writeInteger(value("position"), s.position);
        key.writeInteger(value("width"), s.width);
        key.writeBool(value("visible"), s.visible);
        key.writeInteger(value("groupIndex"), s.groupIndex);
        key.writeInteger(value("sortIndex"), s.sortIndex);
        key.writeInteger(value("sortOrder"), s.sortOrder == Qt::DescendingOrder ? 1 : 0);
    }
}

void restoreGrid(const QString &path, GridView *grid)
{
    const QString columnsPath = subKeyPath(path, kColumnsKey);
    QList<GridColumnState> states;
    for (const QString &name : reg::Key::open(columnsPath).subKeys()) {
        const reg::Key column = reg::Key::open(subKeyPath(columnsPath, name));
        GridColumnState s;
        s.name = name;
        s.position = column.readInteger(QStringLiteral("position"));
        s.width = column.readInteger(QStringLiteral("width"));
        s.visible = column.readBool(QStringLiteral("visible"), true);
        s.groupIndex = column.readInteger(QStringLiteral("groupIndex"), -1);
        s.sortIndex = column.readInteger(QStringLiteral("sortIndex"), -1);
        s.sortOrder = column.readInteger(QStringLiteral("sortOrder")) == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
        states.append(s);
    }
    grid->setColumnStates(states);
}

QObject *findComponent(QWidget *window, const QString &name)
{
    for (QObject *o : FormComponents(window))
        if (o->objectName() == name)
            return o;
    return nullptr;
}

QList<QRect> availableScreens()
{
    QList<QRect> screens;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens.append(screen->availableGeometry());
    return screens;
}

// The frame the window manager has put around the window; null before it has
// framed it (and where no window manager frames windows).
QMargins knownFrame(const QWidget *window)
{
    return QMargins(window->geometry().left() - window->frameGeometry().left(),
                    window->geometry().top() - window->frameGeometry().top(),
                    window->frameGeometry().right() - window->geometry().right(),
                    window->frameGeometry().bottom() - window->geometry().bottom());
}

// Room for the frame the window manager puts around a window that has none yet.
QMargins frameAllowance(const QWidget *window)
{
    const QMargins known = knownFrame(window);
    if (!known.isNull())
        return known;
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return QMargins(4, title + 4, 4, 4);
}

// Moves and shrinks the window (frame at `framePos`, client area of
// `client`) so that it and its frame lie inside the available area of the
// screen it goes to. With the frame the window manager put round it
// (`framed`) the client area is placed inside that frame: the widget may
// not have heard of the frame yet and would take a frame position for the
// client area's.
void fitWindow(QWidget *window, QPoint framePos, QSize client, const QMargins *framed = nullptr)
{
    const QMargins frame = framed ? *framed : frameAllowance(window);
    const QRect fitted = FitToScreens(QRect(framePos, client.grownBy(frame)), availableScreens());
    const QSize size = fitted.size().shrunkBy(frame).expandedTo(window->minimumSize());
    if (framed) {
        window->setGeometry(QRect(fitted.topLeft() + QPoint(frame.left(), frame.top()), size));
        return;
    }
    window->resize(size);
    window->move(fitted.topLeft());
}

// A window placed before the window manager framed it was placed by a guess
// of its frame, and a frame position set then is taken for the client area's.
// Once the window is on the screen in its real frame it is placed again by
// that frame. The frame is known some moments after the window shows (no
// event tells when): it is looked for at each exposure and tick until it is
// there, for a few seconds at most (a display without a window manager never
// frames the window).
class TPlaceWhenFramed : public QObject
{
public:
    TPlaceWhenFramed(QWidget *window, void (*place)(QWidget *, const QMargins *))
        : QObject(window->windowHandle()), m_window(window), m_place(place), m_deadline(3000)
    {
        window->windowHandle()->installEventFilter(this);
        connect(&m_tick, &QTimer::timeout, this, &TPlaceWhenFramed::look);
        m_tick.start(20);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose)
            look();
        return false;
    }

private:
    void look()
    {
        QWindow *handle = m_window->windowHandle();
        if (m_done || !handle)
            return;
        if (!handle->isExposed() || handle->frameMargins().isNull()) {
            if (m_deadline.hasExpired())
                finish();
            return;
        }
        const QMargins frame = handle->frameMargins();
        finish();
        // A window manager that maximized the window, say, leaves it where
        // the placement puts it: nothing moves then.
        m_place(m_window, &frame);
    }
    void finish()
    {
        m_done = true;
        m_tick.stop();
        m_window->windowHandle()->removeEventFilter(this);
        deleteLater();
    }

    QWidget *m_window;
    void (*m_place)(QWidget *, const QMargins *);
    QTimer m_tick;
    QDeadlineTimer m_deadline;
    bool m_done = false;
};

void placeWhenFramed(QWidget *window, void (*place)(QWidget *, const QMargins *))
{
    if (!knownFrame(window).isNull() || !window->windowHandle())
        return;
    // One watcher a window: a second showing before the frame came replaces it.
    for (QObject *child : window->windowHandle()->children())
        if (auto *old = dynamic_cast<TPlaceWhenFramed *>(child))
            delete old;
    new TPlaceWhenFramed(window, place);
}

void centre(QWidget *window, const QMargins *framed = nullptr)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect whole = screen->geometry();
    // Halves go to the even neighbour.
    const int left = int(std::nearbyint(whole.width() / 2.0 - window->width() / 2.0));
    const int top = int(std::nearbyint(whole.height() / 2.0 - window->height() / 2.0));
    fitWindow(window, QPoint(whole.x() + left, whole.y() + top), window->size(), framed);
}

// A window that is to show maximized and knows no bounds of its own to go
// back to takes the whole available area of its screen, frame included: so
// it fills the screen also where the window manager ignores the request to
// maximize it.
void fillScreen(QWidget *window, const QMargins *framed = nullptr)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    fitWindow(window, area.topLeft(), area.size().shrunkBy(framed ? *framed : frameAllowance(window)), framed);
}

void fillScreenNowAndFramed(QWidget *window)
{
    fillScreen(window);
    placeWhenFramed(window, fillScreen);
}

void centreNowAndFramed(QWidget *window)
{
    centre(window);
    placeWhenFramed(window, centre);
}

bool insideAScreen(const QRect &frame)
{
    const QList<QRect> screens = availableScreens();
    return std::any_of(screens.begin(), screens.end(), [&frame](const QRect &screen) { return screen.contains(frame); });
}

// The bounds an earlier version stored: frame position and client size.
void loadBounds(QWidget *window, const reg::Key &key)
{
    if (key.readInteger(QStringLiteral("state")) == 1) {
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
        fillScreenNowAndFramed(window);
        return;
    }
    const QRect stored(key.readInteger(QStringLiteral("left")), key.readInteger(QStringLiteral("top")),
                       key.readInteger(QStringLiteral("width")), key.readInteger(QStringLiteral("height")));
    fitWindow(window, stored.topLeft(), stored.size());
}

void loadLayout(QWidget *window, const reg::Key &key)
{
    // Qt's own record knows the frame apart from the client area, which the
    // bounds alone cannot tell before the window manager has framed the
    // window; it also keeps the bounds a maximized window goes back to.
    const QByteArray geometry = key.readBinary(kGeometry);
    if (geometry.isEmpty() || !window->restoreGeometry(geometry))
        loadBounds(window, key);
    else if (!window->isMaximized() && !window->isFullScreen() && !insideAScreen(window->frameGeometry()))
        // Qt brings a record of a larger screen back onto this one, but
        // leaves the window larger than it.
        fitWindow(window, window->frameGeometry().topLeft(), window->size());
    for (const QString &sub : key.subKeys()) {
        const QString path = subKeyPath(key.path(), sub);
        const reg::Key item = reg::Key::open(path);
        if (!item.isOpen())
            continue;
        QObject *component = findComponent(window, item.readString(QStringLiteral("name")));
        const QString kind = sub.left(3);
        if (kind == QLatin1String("spl")) {
            if (auto *splitter = qobject_cast<QSplitter *>(component); splitter && isAttached(splitter))
                restoreSplitter(item, splitter);
        } else if (kind == QLatin1String("Tvi")) {
            if (auto *grid = qobject_cast<GridView *>(component))
                restoreGrid(path, grid);
        }
    }
}

} // namespace

TMyForm::TMyForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("MyForm"));
}

void TMyForm::FormShow()
{
    LoadFormLayout(this);
    if (CaptureMode())
        CaptureFormTexts(this);
    else
        TranslateForm(this);
}

void TMyForm::FormClose()
{
    SaveFormLayout(this);
}

void TMyForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window system shows a window again after it was minimized; that
    // is no new showing.
    if (!event->spontaneous())
        FormShow();
}

void TMyForm::done(int result)
{
    if (isVisible())
        FormClose();
    QDialog::done(result);
}

QString FormLayoutKey(const QWidget *window)
{
    return QStringLiteral("Forms/") + QString::fromLatin1(window->metaObject()->className()).toLower();
}

void SaveFormLayout(QWidget *window)
{
    const QString path = FormLayoutKey(window);
    reg::Key key = reg::Key::create(path);
    key.writeInteger(QStringLiteral("state"), window->isMaximized() ? 1 : 0);
    key.writeInteger(QStringLiteral("left"), window->x());
    key.writeInteger(QStringLiteral("top"), window->y());
    key.writeInteger(QStringLiteral("width"), window->width());
    key.writeInteger(QStringLiteral("height"), window->height());
    key.writeBinary(kGeometry, window->saveGeometry());
    // Components removed since the last save leave nothing behind.
    for (const QString &sub : key.subKeys())
        key.deleteSubKey(sub);

    const QObjectList components = FormComponents(window);
    int splitters = 0;
    for (QObject *o : components)
        if (auto *splitter = qobject_cast<QSplitter *>(o); splitter && isAttached(splitter))
            saveSplitter(key, QStringLiteral("spl%1").arg(++splitters), splitter);
    int views = 0;
    for (QObject *o : components)
        if (auto *grid = qobject_cast<GridView *>(o))
            saveGrid(key, QStringLiteral("Tview%1").arg(++views), grid);
}

void LoadFormLayout(QWidget *window)
{
    const reg::Key key = reg::Key::open(FormLayoutKey(window));
    if (!key.isOpen()) {
        if (window->windowState() & Qt::WindowMaximized)
            fillScreenNowAndFramed(window);
        else
            centreNowAndFramed(window);
        return;
    }
    try {
        loadLayout(window, key);
    } catch (const reg::Error &) {
        // Values changed by hand to another type: what was read so far stays,
        // the rest as designed; the next close writes the key anew.
    }
}

QRect FitToScreens(const QRect &window, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return window;
    // The screen whose top edge holds a grip of the window, else the one it
    // overlaps most, else the primary.
    const int grip = std::min(window.width(), 40);
    const QRect *target = nullptr;
    for (const QRect &s : screens) {
        const int overlap = std::min(window.right(), s.right()) - std::max(window.left(), s.left()) + 1;
        if (window.top() >= s.top() && window.top() <= s.bottom() && overlap >= grip) {
            target = &s;
            break;
        }
    }
    if (!target) {
        target = &screens.first();
        qint64 best = 0;
        for (const QRect &s : screens) {
            const QRect common = s.intersected(window);
            const qint64 area = qint64(common.width()) * common.height();
            if (area > best) {
                best = area;
                target = &s;
            }
        }
    }
    QRect fitted(window.topLeft(), QSize(std::min(window.width(), target->width()), std::min(window.height(), target->height())));
    fitted.moveTo(std::clamp(fitted.x(), target->left(), target->right() - fitted.width() + 1),
                  std::clamp(fitted.y(), target->top(), target->bottom() - fitted.height() + 1));
    return fitted;
}
