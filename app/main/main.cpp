// Placeholder entry point until the platform layer and the main window exist.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QMainWindow frame;
    frame.setWindowTitle("Lumivra");
    frame.showMaximized();
    if (std::getenv("LUMIVRA_QUIT_AFTER_MS"))
        QTimer::singleShot(std::atoi(std::getenv("LUMIVRA_QUIT_AFTER_MS")), &qtApp, &QApplication::quit);
    return qtApp.exec();
}
