#pragma once

// The progress line on a terminal: how far a run, or the learning before it,
// has come, written over itself.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace stromarix::batch {

// Shows the line at most five times a second on `stream`; nothing when
// `stream` is null. `width` is the terminal's columns; 0: standard error's,
// asked at every update, so that a window made narrower is followed.
class Progress {
public:
    Progress(std::FILE* stream, int width) : m_stream(stream), m_width(width) {}

    // The run: rows written, and bytes of the input's `total` read (0 when
    // its size is unknown).
    void rows(std::int64_t rows, std::uint64_t bytes, std::uint64_t total);
    // Learning: the share `done` of its work on `rows` counted rows.
    void learning(std::int64_t rows, double done);
    // Blanks the line, so that what is written next starts on a clean one.
    void clear();
    // Times from now on: the work the line tells of starts here.
    void restart();

private:
    using Clock = std::chrono::steady_clock;
    // Seconds since the start, or a negative number when no line is due.
    double due();
    double secondsLeft(double elapsed, double done) const;
    int width() const;
    void show(std::string_view text, int width);

    std::FILE* m_stream;
    int m_width;
    Clock::time_point m_start = Clock::now();
    Clock::time_point m_last{};
    std::size_t m_shown = 0; // characters of the line shown last
};

// The progress line for a terminal `width` columns wide: "[####....]  50%
// 1000 rows  250 rows/s  4 s left", with the bar narrower, then the speed, the
// bar, the row count and the time left left out as the terminal narrows, so
// that it stays shorter than the width and the terminal never breaks it onto
// a new line. `done` is the share of the input read, negative when the
// input's size is unknown ("1000 rows  250 rows/s").
std::string progressLine(std::int64_t rows, double rate, double done, double secondsLeft,
                         int width);

// The same while learning: "[####....]  50%  learning from 1000 counted
// rows  4 s left", shortened in the same way; without the time left when
// `secondsLeft` is negative.
std::string learningLine(std::int64_t rows, double done, double secondsLeft, int width);

} // namespace stromarix::batch
