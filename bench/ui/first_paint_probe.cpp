// Loaded into a Qt program with LD_PRELOAD: when the program's first window
// has painted itself, writes the wall-clock time and the peak resident size
// to the file named by STROMARIX_PROBE_OUT and ends the process. The program
// itself is not changed.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

long PeakResidentKiB()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kib = std::strtol(line + 6, nullptr, 10);
    std::fclose(status);
    return kib;
}

void Report()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    const long kib = PeakResidentKiB();
    if (const char* path = std::getenv("STROMARIX_PROBE_OUT")) {
        if (std::FILE* out = std::fopen(path, "w")) {
            std::fprintf(out, "%lld %ld\n", ns, kib);
            std::fclose(out);
        }
    }
    _exit(0);
}

class FirstPaint final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            m_seen = true;
            // After this paint and the flush that follows it.
            QTimer::singleShot(0, &Report);
        }
        return false;
    }

private:
    bool m_seen = false;
};

void Install()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaint);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)
