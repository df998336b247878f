// A session as the program runs it: a main window that asks before it lets
// the user exit, a modal book open over it, the main event loop, and the
// program's answer to SIGINT and SIGTERM. Says "ready" once the book is
// shown, then what happens to the book and the main window as they close.
// The start-up test signals it there.

#include "core/forms/MsgBoxWindow.h"
#include "core/forms/MyForm.h"
#include "core/forms/StartUp.h"
#include "core/MsgBox.h"

#include "platform/fb/Shutdown.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

#include <cstdio>

namespace {

void say(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

class MainWindow : public TMyForm
{
public:
    bool Ending = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (!Ending) {
            say("asked");
            if (AskQuestion(QStringLiteral("Вы хотите выйти из программы?")) != MsgAnswer::Yes) {
                event->ignore();
                return;
            }
        }
        say("main closed");
        TMyForm::closeEvent(event);
    }
};

class Book : public TMyForm
{
protected:
    void FormShow() override
    {
        TMyForm::FormShow();
        QTimer::singleShot(0, [] { say("ready"); });
    }
    void FormClose() override
    {
        TMyForm::FormClose();
        say(result() == QDialog::Accepted ? "book saved" : "book given up");
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("session_helper"));
    fb::ShutdownGuard guard(OnTerminationSignal);
    const MsgBoxWindowScope boxes;
    MainWindow main;
    main.show();
    QTimer::singleShot(0, &main, [&main] {
        Book book;
        book.setParent(&main, Qt::Dialog);
        const int result = book.exec();
        std::printf("book returned %d\n", result);
        std::fflush(stdout);
    });
    SetSessionEnd([&main] {
        main.Ending = true;
        main.close();
    });
    const int result = app.exec();
    SetSessionEnd({});
    say("ended");
    return result;
}
