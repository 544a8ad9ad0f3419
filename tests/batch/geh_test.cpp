// GEH values and shares as the batch program writes them: the GEH columns,
// the summary's verdict and its percentages.

#include "format.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace stromarix;
using namespace stromarix::batch;

namespace {

using stromarix::testkit::PrintTo;

struct WrittenCase {
    const char* name;
    double estimate;
    double count;
    const char* text;
};

class GehWritten : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(GehWritten, HasTwoDecimalsThatNeverContradictTheVerdict)
{
    const WrittenCase& c = GetParam();
    const std::optional<double> g = geh(c.estimate, c.count);
    ASSERT_TRUE(g);
    std::string text;
    appendGeh(text, *g, gehUnderLimit(c.estimate, c.count), '.');
    EXPECT_EQ(text, c.text);
}

// The values themselves are the calculation's (its own test); here only how
// they are written: two decimals, a half in the third rounding up (0.125), as
// many whole digits as it takes, and the values just under 5 (4.9961 and
// 4.9976), which to nearest would read 5.00, next to 5 itself and just over.
INSTANTIATE_TEST_SUITE_P(Values, GehWritten,
                         ::testing::Values(WrittenCase{"Close", 100, 80, "2.11"},
                                           WrittenCase{"HalfRoundsUp", 257, 255, "0.13"},
                                           WrittenCase{"BothZero", 0, 0, "0.00"},
                                           WrittenCase{"CountOnly", 0, 50, "10.00"},
                                           WrittenCase{"Large", 2000000, 1000000, "816.50"},
                                           WrittenCase{"UnderFiveNeverReadsFive", 54, 23, "4.99"},
                                           WrittenCase{"UnderFiveNeverReadsFiveAgain", 57, 25,
                                                       "4.99"},
                                           WrittenCase{"ExactlyFive", 26, 6, "5.00"},
                                           WrittenCase{"JustOverFive", 35, 11, "5.00"}),
                         stromarix::testkit::caseName);

// Whoever keeps the values under 5.00 of a GEH column counts what the
// summary counts, whatever the estimate and count.
TEST(GehWritten, FilteringTheColumnGivesTheVerdict)
{
    for (int estimate = 0; estimate <= 400; ++estimate)
        for (int tenths = 0; tenths <= 4000; tenths += 5) {
            const double count = tenths / 10.0;
            const std::optional<double> g = geh(estimate, count);
            if (!g)
                continue;
            const bool under = gehUnderLimit(estimate, count);
            std::string text;
            appendGeh(text, *g, under, '.');
            ASSERT_EQ(std::stod(text) < 5.0, under) << estimate << " " << count << " " << text;
            // And it is the value to nearest wherever that reads as the verdict.
            std::string nearest;
            appendTwoDecimals(nearest, *g, '.');
            if ((std::stod(nearest) < 5.0) == under) {
                ASSERT_EQ(text, nearest);
            }
        }
}

TEST(Geh, DecimalCommaForSemicolonFiles)
{
    std::string text;
    appendTwoDecimals(text, 12.345678, ',');
    EXPECT_EQ(text, "12,35");
    // Whole parts of every length take the same digits.
    for (const auto& [value, written] :
         {std::pair{0.004, "0,00"}, std::pair{7.0, "7,00"}, std::pair{1234.5, "1234,50"},
          std::pair{99999.999, "100000,00"}, std::pair{50000000.0, "50000000,00"}}) {
        text.clear();
        appendTwoDecimals(text, value, ',');
        EXPECT_EQ(text, written);
    }
}

TEST(GehTally, TellsWhetherTheAimIsMet)
{
    GehTally t;
    for (int i = 0; i < 20; ++i)
        t.add(0, i < 17);
    EXPECT_EQ(describeTally(t),
              "GEH under 5 for 17 of 20 counted movements (85.0 %): meets the 85 % aim");
    t.add(0, false);
    EXPECT_EQ(describeTally(t),
              "GEH under 5 for 17 of 21 counted movements (81.0 %): below the 85 % aim");
}

// What is printed agrees with the verdict: 1699 of 2000 is 84.95 %, which
// one decimal rounded to nearest would print as the aim itself.
TEST(GehTally, APercentBelowTheAimNeverReadsAsTheAim)
{
    GehTally t;
    for (int i = 0; i < 2000; ++i)
        t.add(0, i < 1699);
    EXPECT_EQ(describeTally(t),
              "GEH under 5 for 1699 of 2000 counted movements (84.9 %): below the 85 % aim");
    EXPECT_EQ(percent(2, 3), "66.7");
    EXPECT_EQ(percent(9999, 10000), "99.9");
    EXPECT_EQ(percent(3, 3), "100.0");
    EXPECT_EQ(percent(0, 0), "0.0");
}

} // namespace
