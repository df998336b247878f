#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Software"));
    QApplication::setApplicationName(QStringLiteral("Zelko_Bauart4_start"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zelko. Bauart 4"));
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
