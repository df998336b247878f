#include "core/forms/MsgBoxWindow.h"

#include "core/Messages.h"
#include "core/MsgBox.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::Icon toIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton toButton(MsgAnswer answer)
{
    switch (answer) {
    case MsgAnswer::Ok:
        return QMessageBox::Ok;
    case MsgAnswer::Cancel:
        return QMessageBox::Cancel;
    case MsgAnswer::Yes:
        return QMessageBox::Yes;
    case MsgAnswer::No:
        return QMessageBox::No;
    case MsgAnswer::Retry:
        return QMessageBox::Retry;
    }
    return QMessageBox::Ok;
}

// The window a box belongs to: the active one, or during start-up, while no
// window is active yet, the splash, so that the box stands in front of it.
QWidget *boxOwner()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        if (window->isVisible() && window->windowType() == Qt::SplashScreen)
            return window;
    return nullptr;
}

MsgAnswer showBox(const MsgRequest &request)
{
    // A box without a caption of its own bears the application title, not the
    // executable's name, which an untitled window would get. The title is set
    // before the translation is read, so it keeps its default text.
    const QString caption =
        request.caption.isEmpty() ? Messages::defaultText(MsgId::ApplicationTitle) : request.caption;
    QMessageBox box(toIcon(request.icon), caption, request.text, QMessageBox::NoButton, boxOwner());
    const QList<MsgAnswer> answers = MsgAnswers(request.buttons);
    for (MsgAnswer a : answers)
        box.addButton(toButton(a));
    box.setDefaultButton(toButton(answers.first()));
    box.setEscapeButton(toButton(EscapeAnswer(request.buttons)));
    const int pressed = box.exec();
    for (MsgAnswer a : answers)
        if (pressed == toButton(a))
            return a;
    return EscapeAnswer(request.buttons);
}

} // namespace

MsgBoxWindowScope::MsgBoxWindowScope() : MsgHandlerScope(showBox) {}
