// Grabs the real windows, headless, into PNG files for the documentation:
// the crossroads window after a distribution and a calibration, and the
// info window.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>

#include "HelpUnit.h"
#include "HoofdUnit.h"

namespace {

void Type(QWidget* window, const char* field, const QString& text)
{
    auto* edit = window->findChild<QLineEdit*>(QLatin1String(field));
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

bool Save(QWidget* window, const QString& path)
{
    const QPixmap picture = window->grab();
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));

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

    helpForm.show();
    if (!QTest::qWaitForWindowExposed(&helpForm))
        return 1;

    const bool ok = Save(&hoofdForm, out.filePath(QStringLiteral("hoofdvenster.png"))) &&
                    Save(&helpForm, out.filePath(QStringLiteral("info.png")));
    return ok ? 0 : 1;
}
