#include "progress.h"

#include "files.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace stromarix::batch {

namespace {

// Seconds after which the time left is worth telling.
constexpr double kSettled = 0.5;

std::string formatted(const char* pattern, double value)
{
    char text[64];
    const int n = std::snprintf(text, sizeof text, pattern, value);
    return std::string(text, static_cast<std::size_t>(std::clamp(n, 0, 63)));
}

// The first of `lines` that fits in `room` characters, or the last one cut.
std::string firstFitting(std::size_t room, std::initializer_list<std::string> lines)
{
    for (const std::string& line : lines)
        if (line.size() <= room)
            return line;
    return std::data(lines)[lines.size() - 1].substr(0, room);
}

// A bar of `done` before the first of `rests` that leaves it room for ten
// characters or more; without a bar, the first of `bare` that fits.
std::string withBar(double done, std::size_t room, std::initializer_list<std::string> rests,
                    std::initializer_list<std::string> bare)
{
    constexpr std::size_t kWidest = 24;
    constexpr std::size_t kNarrowest = 10;
    for (const std::string& rest : rests) {
        // "[", the bar, "] ", the rest.
        if (rest.size() + 3 + kNarrowest > room)
            continue;
        const std::size_t bar = std::min(kWidest, room - rest.size() - 3);
        const std::size_t filled = static_cast<std::size_t>(done * static_cast<double>(bar));
        return "[" + std::string(filled, '#') + std::string(bar - filled, '.') + "] " + rest;
    }
    return firstFitting(room, bare);
}

// Never the terminal's last column: a line that reaches it may be broken
// onto a new one.
std::size_t roomIn(int width)
{
    return static_cast<std::size_t>(std::max(width - 1, 1));
}

} // namespace

void Progress::rows(std::int64_t rows, std::uint64_t bytes, std::uint64_t total)
{
    const double elapsed = due();
    if (elapsed < 0)
        return;
    const double rate = elapsed > 0 ? static_cast<double>(rows) / elapsed : 0;
    double done = -1;
    double left = 0;
    if (total > 0 && bytes > 0) {
        done = std::min(1.0, static_cast<double>(bytes) / static_cast<double>(total));
        left = secondsLeft(elapsed, done);
    }
    const int columns = width();
    show(progressLine(rows, rate, done, left, columns), columns);
}

void Progress::learning(std::int64_t rows, double done)
{
    const double elapsed = due();
    if (elapsed < 0 || done <= 0)
        return;
    // The first rows, with the threads still starting, say little of the
    // time the rest will take.
    const double left = elapsed >= kSettled ? secondsLeft(elapsed, done) : -1;
    const int columns = width();
    show(learningLine(rows, std::min(done, 1.0), left, columns), columns);
}

void Progress::clear()
{
    if (m_stream == nullptr || m_shown == 0)
        return;
    show({}, width());
    std::fputc('\r', m_stream);
    std::fflush(m_stream);
}

void Progress::restart()
{
    m_start = Clock::now();
    m_last = {};
}

double Progress::due()
{
    if (m_stream == nullptr)
        return -1;
    const Clock::time_point now = Clock::now();
    if (now - m_last < std::chrono::milliseconds(200))
        return -1;
    m_last = now;
    return std::chrono::duration<double>(now - m_start).count();
}

double Progress::secondsLeft(double elapsed, double done) const
{
    return elapsed * (1 - done) / done;
}

int Progress::width() const
{
    return m_width > 0 ? m_width : standardErrorWidth();
}

// Writes over the line shown before with a carriage return and blanks where
// the new one is shorter: no terminal escapes, which a dumb terminal (or a
// log of the session) would show as they are. The blanks too stop short of
// the last column.
void Progress::show(std::string_view text, int width)
{
    std::string line = "\r";
    line += text;
    const std::size_t blank = std::min(m_shown, roomIn(width));
    if (text.size() < blank)
        line.append(blank - text.size(), ' ');
    m_shown = text.size();
    std::fputs(line.c_str(), m_stream);
    std::fflush(m_stream);
}

std::string progressLine(std::int64_t rows, double rate, double done, double secondsLeft, int width)
{
    const std::size_t room = roomIn(width);
    const std::string count = std::to_string(rows) + " rows";
    const std::string speed = formatted("%.0f rows/s", rate);
    if (done < 0)
        return firstFitting(room, {count + "  " + speed, count});

    const std::string percent = formatted("%3.0f%%", std::floor(done * 100));
    const std::string left = formatted("%.0f s left", std::ceil(secondsLeft));
    return withBar(
        done, room,
        {percent + "  " + count + "  " + speed + "  " + left, percent + "  " + count + "  " + left},
        {percent + "  " + count + "  " + left, percent + "  " + left, percent});
}

std::string learningLine(std::int64_t rows, double done, double secondsLeft, int width)
{
    const std::string percent = formatted("%3.0f%%", std::floor(done * 100));
    const std::string left =
        secondsLeft < 0 ? "" : formatted("  %.0f s left", std::ceil(secondsLeft));
    const std::string what = "learning from " + std::to_string(rows) + " counted rows";
    return withBar(done, roomIn(width),
                   {percent + "  " + what + left, percent + "  learning" + left},
                   {percent + "  learning" + left, percent + left, percent});
}

} // namespace stromarix::batch
