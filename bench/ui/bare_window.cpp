// The yardstick for the start-up: a bare Qt window of the same size as the
// crossroads window, nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(480, 351);
    window.show();
    return QApplication::exec();
}
