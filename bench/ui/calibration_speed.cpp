// A long calibration in the crossroads window against the same calibration
// in the library: the window's time, the library's time (Calibrate on the
// same sheet, no hooks), each the best of five runs taken in turn, their
// ratio, and the longest time the window went without handling events. A zero-interval timer fires
// at every chance the event loop gets; the largest interval between two firings is the longest time
// the window did not answer. Also counts the frames that showed the pass counter, to see that it
// kept counting.
//
// Usage: stromarix-calibration-speed [EAST-IN EAST-OUT SOUTH-IN SOUTH-OUT
//                                     WEST-IN WEST-OUT NORTH-IN NORTH-OUT]
// The default totals take 142,243 passes and end in a cycle of 6,230.
// Exit status 3 when the window takes over 1.5 times the library's time or
// leaves events waiting for over 50 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <set>
#include <vector>

#include "HoofdUnit.h"
#include "stromarix/calculation.h"

namespace {

// The window may cost half again what the calculation costs alone, no more.
constexpr double kRatioLimit = 1.5;

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

// Notes the pass counter's text at each of its paints.
struct CounterPaints final : QObject {
    std::vector<QString> shown;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            shown.push_back(static_cast<QLabel*>(watched)->text());
        return false;
    }
};

// Notes when the first box opens: the calibration has ended by then, and the
// time the box stays open is no part of it.
struct BoxOpens final : QObject {
    const QElapsedTimer* clock = nullptr;
    qint64 at = -1;
    double cpuMs = 0;
    const QWidget* form = nullptr;
    // When the box at the end began to be made: the calibration and the
    // cells it shows came before, the box's own making after.
    qint64 made = -1;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (made < 0 && event->type() == QEvent::ChildAdded && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow() && watched != form)
            made = clock->nsecsElapsed();
        if (at < 0 && event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            at = clock->nsecsElapsed();
            cpuMs = CpuMs();
        }
        return false;
    }
};

constexpr int kRounds = 5;

bool sameCells(const stromarix::VolumeSheet& a, const stromarix::VolumeSheet& b)
{
    for (int c = 0; c < stromarix::kCellCount; ++c)
        if (a.Text(stromarix::cellAt(c)) != b.Text(stromarix::cellAt(c)))
            return false;
    return true;
}

struct WindowRun {
    double ms = 0;
    double cpuMs = 0;
    double boxMadeMs = -1;
    // Between two chances to handle events, sorted; the first from the start
    // of the run, the last up to its end.
    std::vector<qint64> gaps;
    std::size_t counterPaints = 0;
    std::size_t counterNumbers = 0;
    QString counterText;
};

// One calibration in the window, up to the moment the box at the end shows.
WindowRun calibrateInWindow(stromarix::ui::THoofdForm& form)
{
    std::vector<qint64> firings;
    firings.reserve(1 << 16);
    QElapsedTimer clock;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (form.Busy())
            firings.push_back(clock.nsecsElapsed());
    });
    auto* counter = form.findChild<QLabel*>(QStringLiteral("Label21"));
    CounterPaints paints;
    counter->installEventFilter(&paints);
    BoxOpens box;
    box.clock = &clock;
    box.form = &form;
    QApplication::instance()->installEventFilter(&box);
    probe.start();
    const double cpu = CpuMs();
    clock.start();
    form.findChild<QPushButton*>(QStringLiteral("BitBtn4"))->click();
    const qint64 ended = box.at >= 0 ? box.at : clock.nsecsElapsed();

    WindowRun run;
    run.ms = Ms(ended);
    run.cpuMs = (box.at >= 0 ? box.cpuMs : CpuMs()) - cpu;
    QApplication::instance()->removeEventFilter(&box);
    probe.stop();
    counter->removeEventFilter(&paints);
    if (box.made >= 0)
        run.boxMadeMs = Ms(box.made);

    firings.insert(firings.begin(), 0);
    firings.push_back(ended);
    for (std::size_t i = 1; i < firings.size(); ++i)
        run.gaps.push_back(firings[i] - firings[i - 1]);
    std::sort(run.gaps.begin(), run.gaps.end());
    run.counterPaints = paints.shown.size();
    run.counterNumbers = std::set<QString>(paints.shown.begin(), paints.shown.end()).size();
    run.counterText = counter->text();
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    stromarix::ui::THoofdForm form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    const struct {
        const char* field;
        const char* value;
    } totals[] = {{"Edit1", "629394"},   {"Edit113", "563034"}, {"Edit5", "387331"},
                  {"Edit118", "558214"}, {"Edit9", "634789"},   {"Edit103", "417154"},
                  {"Edit13", "348523"},  {"Edit110", "774832"}};
    // Other totals may be given in the same order: East in and out, South,
    // West, North.
    const bool given = argc == 9;
    for (std::size_t i = 0; i < std::size(totals); ++i) {
        auto* edit = form.findChild<QLineEdit*>(QLatin1String(totals[i].field));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(given ? argv[i + 1] : totals[i].value));
    }

    // Answers the balance warning of the distribution and the box at the end.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    answer.start(10);

    // The library and the window on the same sheet, one after the other five
    // times: the best run of each. The distribution puts the same movements
    // back before every window run.
    auto* distribute = form.findChild<QPushButton*>(QStringLiteral("BitBtn3"));
    distribute->click();
    const stromarix::VolumeSheet prepared = form.Sheet();
    stromarix::VolumeSheet library;
    stromarix::CalibrationResult result;
    double libraryMs = 1e300;
    double libraryCpuMs = 1e300;
    WindowRun best;
    double longest = 0;
    for (int round = 0; round < kRounds; ++round) {
        library = prepared;
        QElapsedTimer clock;
        const double cpu = CpuMs();
        clock.start();
        result = stromarix::Calibrate(library);
        libraryMs = std::min(libraryMs, Ms(clock.nsecsElapsed()));
        libraryCpuMs = std::min(libraryCpuMs, CpuMs() - cpu);

        if (round > 0)
            distribute->click();
        if (!sameCells(form.Sheet(), prepared)) {
            std::fprintf(stderr, "the distribution did not put the same movements back\n");
            return 1;
        }
        const WindowRun run = calibrateInWindow(form);
        if (!sameCells(form.Sheet(), library)) {
            std::fprintf(stderr, "the window's result differs from the library's\n");
            return 1;
        }
        if (run.gaps.size() < 3) {
            std::fprintf(stderr, "the calibration never yielded\n");
            return 1;
        }
        longest = std::max(longest, Ms(run.gaps.back()));
        if (round == 0 || run.ms < best.ms)
            best = run;
    }

    const double ratio = best.ms / libraryMs;
    const std::vector<qint64>& gaps = best.gaps;
    std::printf("calibration: %d passes, %s\n", result.passes,
                result.end == stromarix::CalibrationEnd::Cycle   ? "ends in a cycle"
                : result.end == stromarix::CalibrationEnd::Bound ? "ends at the bound"
                                                                 : "ends stable");
    std::printf("library (best of %d): %.1f ms, %.1f ms CPU\n", kRounds, libraryMs, libraryCpuMs);
    std::printf("window (best of %d):  %.1f ms, %.1f ms CPU", kRounds, best.ms, best.cpuMs);
    if (best.boxMadeMs >= 0)
        std::printf("; the box at the end begun at %.1f ms (ratio %.2f)", best.boxMadeMs,
                    best.boxMadeMs / libraryMs);
    std::printf("\n");
    std::printf("ratio window/library: %.2f (CPU %.2f; limit %.1f)\n", ratio,
                best.cpuMs / libraryCpuMs, kRatioLimit);
    std::printf("chances to handle events: %zu; gap between two: median %.3f ms, "
                "99th percentile %.3f ms, longest %.3f ms, in any run %.3f ms (limit 50)\n",
                gaps.size() - 1, Ms(gaps[gaps.size() / 2]), Ms(gaps[gaps.size() * 99 / 100]),
                Ms(gaps.back()), longest);
    std::printf("pass counter painted %zu times with %zu different numbers, last \"%s\"\n",
                best.counterPaints, best.counterNumbers, qPrintable(best.counterText));
    return ratio <= kRatioLimit && longest <= 50.0 ? 0 : 3;
}
