// The yardstick for the start-up: a bare Qt window of the same size as the
// crossroads window that shows one line of text (--text), so that the font
// system's cost is in it too. Without --text the window is empty, which
// bench/ui/run.sh shows for reference only.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(480, 351);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        auto* label = new QLabel(QStringLiteral("Iteratie 0"), &window);
        label->move(5, 5);
    }
    window.show();
    return QApplication::exec();
}
