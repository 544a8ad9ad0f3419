// Grabs the real windows, headless, into PNG files for the documentation:
// the crossroads window after a distribution and a calibration, and the
// info window. With --screen it takes what the screen shows instead of a
// fresh rendering: at a fractional scale the two can differ, since on the
// screen each control paints only where it changed.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <cstring>

#include "HelpUnit.h"
#include "HoofdUnit.h"

namespace {

void Type(QWidget* window, const char* field, const QString& text)
{
    auto* edit = window->findChild<QLineEdit*>(QLatin1String(field));
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

bool g_fromScreen = false;

bool Save(QWidget* window, const QString& path)
{
    QTest::qWait(100); // the last paints reach the screen
    const QPixmap picture =
        g_fromScreen ? window->screen()->grabWindow(window->winId()) : window->grab();
    if (!picture.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s (%dx%d)\n", qPrintable(path), picture.width(), picture.height());
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    g_fromScreen = argc == 3 && std::strcmp(argv[1], "--screen") == 0;
    if (argc != 2 + int(g_fromScreen)) {
        std::fprintf(stderr, "usage: %s [--screen] OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[argc - 1]));

    stromarix::ui::THoofdForm hoofdForm;
    stromarix::ui::THelpForm helpForm(&hoofdForm);
    hoofdForm.SetHelpForm(&helpForm);
    hoofdForm.show();
    if (!QTest::qWaitForWindowExposed(&hoofdForm))
        return 1;

    // The example of the calibration: entries 400, 300, 200, 100, exits 250.
    const struct {
        const char* field;
        const char* value;
    } totals[] = {{"Edit1", "400"},   {"Edit5", "300"},   {"Edit9", "200"},   {"Edit13", "100"},
                  {"Edit113", "250"}, {"Edit118", "250"}, {"Edit103", "250"}, {"Edit110", "250"}};
    for (const auto& t : totals)
        Type(&hoofdForm, t.field, QLatin1String(t.value));
    hoofdForm.findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click();
    hoofdForm.findChild<QPushButton*>(QStringLiteral("BitBtn4"))->click();
    QApplication::processEvents();
    // Before the info window opens on top of it.
    if (!Save(&hoofdForm, out.filePath(QStringLiteral("hoofdvenster.png"))))
        return 1;

    helpForm.show();
    if (!QTest::qWaitForWindowExposed(&helpForm))
        return 1;
    return Save(&helpForm, out.filePath(QStringLiteral("info.png"))) ? 0 : 1;
}
