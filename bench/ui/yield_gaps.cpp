// How long the crossroads window goes without handling events while a long
// calibration runs: a zero-interval timer fires at every chance the event
// loop gets, and the largest interval between two firings is the longest
// time the window did not answer.
//
// Usage: stromarix-yield-gaps [EAST-IN EAST-OUT SOUTH-IN SOUTH-OUT WEST-IN
//                              WEST-OUT NORTH-IN NORTH-OUT]
// For instance 629394 563034 387331 558214 634789 417154 348523 774832 takes
// 142,243 passes, the longest found.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "HoofdUnit.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    stromarix::ui::THoofdForm form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    // Totals (unequal) for which the calibration takes over ten thousand passes.
    const struct {
        const char* field;
        const char* value;
    } totals[] = {{"Edit1", "40898"},   {"Edit113", "78574"}, {"Edit5", "75977"},
                  {"Edit118", "85078"}, {"Edit9", "72761"},   {"Edit103", "55171"},
                  {"Edit13", "55185"},  {"Edit110", "75680"}};
    // Other totals may be given in the same order: East in and out, South,
    // West, North.
    const bool given = argc == 9;
    for (std::size_t i = 0; i < std::size(totals); ++i) {
        auto* edit = form.findChild<QLineEdit*>(QLatin1String(totals[i].field));
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(given ? argv[i + 1] : totals[i].value));
    }

    // Answers the balance warning of the distribution.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    answer.start(10);
    form.findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click();

    std::vector<qint64> firings;
    firings.reserve(1 << 17);
    QElapsedTimer clock;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (form.Busy())
            firings.push_back(clock.nsecsElapsed());
    });
    probe.start();
    clock.start();
    form.findChild<QPushButton*>(QStringLiteral("BitBtn4"))->click();
    const qint64 total = clock.nsecsElapsed();
    probe.stop();

    const QString label = form.findChild<QLabel*>(QStringLiteral("Label21"))->text();
    std::vector<qint64> gaps;
    for (std::size_t i = 1; i < firings.size(); ++i)
        gaps.push_back(firings[i] - firings[i - 1]);
    if (gaps.empty()) {
        std::fprintf(stderr, "the calibration never yielded\n");
        return 1;
    }
    std::sort(gaps.begin(), gaps.end());
    const auto ms = [](qint64 ns) { return static_cast<double>(ns) / 1e6; };
    std::printf("calibration: %s, %.0f ms in all, %zu chances to handle events\n",
                qPrintable(label), ms(total), firings.size());
    std::printf("gap between two: median %.3f ms, 99th percentile %.3f ms, largest %.3f ms\n",
                ms(gaps[gaps.size() / 2]), ms(gaps[gaps.size() * 99 / 100]), ms(gaps.back()));
    return ms(gaps.back()) <= 50.0 ? 0 : 3;
}
