// One start of a window with layout memory, for the geometry test: shows the
// window, waits until the window manager has framed it, optionally moves its
// client area to a given point, prints where its frame and client area are, and
// closes it, which stores its layout.
//
//   core_form_geometry_helper <registry folder> [<client x> <client y> | max]
//
// With "max" the window shows maximized, and where it stands is printed once
// its frame fills the available area or after 5 s.
//
// Output: "frame X Y W H client X Y W H". Exit code 3 when no window manager
// framed the window, 4 when the move did not arrive.

#include "core/forms/MyForm.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

class TFrmGeometryProbe : public TMyForm
{
    Q_OBJECT

public:
    TFrmGeometryProbe()
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("probe"), this));
        resize(320, 200);
    }
};

bool waitFor(const std::function<bool()> &condition, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("FormGeometryHelper"));
    const QStringList args = QApplication::arguments();
    const bool maximized = args.size() == 3 && args.at(2) == QLatin1String("max");
    if (args.size() != 2 && args.size() != 4 && !maximized)
        return 2;
    const reg::FolderScope registry(args.at(1));

    TFrmGeometryProbe form;
    if (maximized)
        form.showMaximized();
    else
        form.show();
    QWindow *window = form.windowHandle();
    if (!waitFor([&] { return window->isExposed() && !window->frameMargins().isNull(); }))
        return 3;
    if (maximized)
        waitFor([&] { return window->frameGeometry() == window->screen()->availableGeometry(); }, 5000);
    if (args.size() == 4) {
        // The client area is placed: where a move puts the frame depends on
        // whether the window manager has read the window's new hints yet.
        const QPoint target(args.at(2).toInt(), args.at(3).toInt());
        form.setGeometry(QRect(target, form.size()));
        if (!waitFor([&] { return window->geometry().topLeft() == target && window->framePosition() != target; }))
            return 4;
    }
    const QRect frame = window->frameGeometry();
    const QRect client = form.geometry();
    std::printf("frame %d %d %d %d client %d %d %d %d\n", frame.x(), frame.y(), frame.width(), frame.height(),
                client.x(), client.y(), client.width(), client.height());
    form.accept();
    return 0;
}

#include "FormGeometryHelper.moc"
