// The progress line at every terminal width: never as wide as the terminal,
// so that the terminal never breaks it onto a new line at each update.

#include "progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace stromarix::batch {
namespace {

struct Width {
    int columns;
    const char* line; // 1000 rows, 250 rows/s, half read, 4 s left
};

class ProgressAtWidth : public ::testing::TestWithParam<Width> {};

TEST_P(ProgressAtWidth, LeavesOutWhatDoesNotFit)
{
    EXPECT_EQ(progressLine(1000, 250, 0.5, 4, GetParam().columns), GetParam().line);
}

// Worked out by hand: "[" bar "] " then " 50%  1000 rows  250 rows/s  4 s
// left" (37 characters); the bar 24 wide, or what is left of the width
// down to 10.
INSTANTIATE_TEST_SUITE_P(
    Columns, ProgressAtWidth,
    ::testing::Values(Width{120,
                            "[############............]  50%  1000 rows  250 rows/s  4 s left"},
                      Width{65, "[############............]  50%  1000 rows  250 rows/s  4 s left"},
                      Width{60, "[#########..........]  50%  1000 rows  250 rows/s  4 s left"},
                      Width{51, "[#####.....]  50%  1000 rows  250 rows/s  4 s left"},
                      Width{50, "[##########...........]  50%  1000 rows  4 s left"},
                      Width{40, "[#####......]  50%  1000 rows  4 s left"},
                      Width{38, " 50%  1000 rows  4 s left"},
                      Width{26, " 50%  1000 rows  4 s left"}, Width{25, " 50%  4 s left"},
                      Width{15, " 50%  4 s left"}, Width{14, " 50%"}, Width{5, " 50%"}),
    [](const auto& info) { return std::to_string(info.param.columns); });

TEST(Progress, UnknownSizeShowsRowsAndSpeed)
{
    EXPECT_EQ(progressLine(1000, 250, -1, 0, 80), "1000 rows  250 rows/s");
    EXPECT_EQ(progressLine(1000, 250, -1, 0, 15), "1000 rows");
}

// While learning, the bar and the share of the work done, then what is
// learned from, shortened as the run's line is.
TEST(Progress, LearningSaysFromHowManyRows)
{
    EXPECT_EQ(learningLine(1000, 0.25, 12, 80),
              "[######..................]  25%  learning from 1000 counted rows  12 s left");
    // 39 columns of room: " 25%  learning  12 s left" (25) leaves 11 for the bar.
    EXPECT_EQ(learningLine(1000, 0.25, 12, 40), "[##.........]  25%  learning  12 s left");
    EXPECT_EQ(learningLine(1000, 0.25, 12, 30), " 25%  learning  12 s left");
    EXPECT_EQ(learningLine(1000, 0.25, 12, 20), " 25%  12 s left");
    // Too soon to tell the time left.
    EXPECT_EQ(learningLine(1000, 0, -1, 80),
              "[........................]   0%  learning from 1000 counted rows");
}

TEST(Progress, NeverReachesTheLastColumn)
{
    for (int width = 2; width <= 200; ++width)
        for (const double done : {-1.0, 0.0, 0.5, 1.0}) {
            for (const std::string& line :
                 {progressLine(123456789, 98765.4, done, 86400, width),
                  learningLine(123456789, std::max(done, 0.0), 86400, width)}) {
                EXPECT_LT(line.size(), static_cast<std::size_t>(width)) << width << ": " << line;
                EXPECT_FALSE(line.empty()) << width;
            }
        }
}

} // namespace
} // namespace stromarix::batch
