// GEH values as the batch program writes them, and the report page built from them.

#include "format.h"
#include "report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace stromarix;
using namespace stromarix::batch;

namespace {

struct GehCase {
    const char* name;
    double estimate;
    double count;
    const char* text; // two decimals
    bool under;
};

class Geh : public ::testing::TestWithParam<GehCase> {};

TEST_P(Geh, MatchesTheFormulaWorkedByHand)
{
    const GehCase& c = GetParam();
    const std::optional<double> g = geh(c.estimate, c.count);
    ASSERT_TRUE(g);
    std::string text;
    appendTwoDecimals(text, *g, '.');
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(gehUnderLimit(c.estimate, c.count), c.under);
}

// sqrt(2 * 20^2 / 180) = sqrt(4.444) = 2.108; sqrt(2 * 20^2 / 32) = 5 exactly;
// sqrt(2 * 19^2 / 31) = sqrt(23.29) = 4.826; sqrt(2 * 2^2 / 512) = 0.125, a
// half in the third decimal; sqrt(2 * 10^12 / (3 * 10^6)) = 816.497.
INSTANTIATE_TEST_SUITE_P(Values, Geh,
                         ::testing::Values(GehCase{"Close", 100, 80, "2.11", true},
                                           GehCase{"ExactlyFiveIsNotUnder", 26, 6, "5.00", false},
                                           GehCase{"JustUnder", 25, 6, "4.83", true},
                                           GehCase{"HalfRoundsUp", 257, 255, "0.13", true},
                                           GehCase{"BothZero", 0, 0, "0.00", true},
                                           GehCase{"CountOnly", 0, 50, "10.00", false},
                                           GehCase{"DecimalCount", 12, 12.5, "0.14", true},
                                           GehCase{"Large", 2000000, 1000000, "816.50", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Geh, UndefinedWhereTheSumIsNotPositive)
{
    EXPECT_FALSE(geh(-5, 2));
    EXPECT_FALSE(gehUnderLimit(-5, 2));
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
        t.add(i % 3, i < 17);
    EXPECT_EQ(describeTally(t),
              "GEH under 5 for 17 of 20 counted movements (85.0 %): meets the 85 % aim");
    t.add(0, false);
    EXPECT_EQ(describeTally(t),
              "GEH under 5 for 17 of 21 counted movements (81.0 %): below the 85 % aim");
    EXPECT_EQ(t.kindCounted, (std::array<std::int64_t, 3>{8, 7, 6}));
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

RowGeh rowWith(std::int64_t line, int counted, int under)
{
    RowGeh r;
    r.line = line;
    r.label = "r" + std::to_string(line);
    for (int i = 0; i < counted; ++i) {
        r.counted |= static_cast<std::uint16_t>(1 << i);
        r.estimate[static_cast<std::size_t>(i)] = 100 + i;
        r.count[static_cast<std::size_t>(i)] = i < under ? 100 + i : 10;
        if (i < under)
            r.under |= static_cast<std::uint16_t>(1 << i);
    }
    r.largest = under < counted ? *geh(100, 10) : 0;
    return r;
}

TEST(GehReport, DrawsEvenlyChosenPointsWithinTheBound)
{
    GehReport report(1000);
    for (int row = 0; row < 5000; ++row)
        report.add(rowWith(row + 2, 12, 12));
    // 60000 movements: the stride doubles until at most 1000 remain.
    EXPECT_LE(report.pointsDrawn(), 1000u);
    EXPECT_GE(report.pointsDrawn(), 500u);
    const std::string page = report.html({"in.csv", "Toedelen", 5000, 0});
    const std::string drawn = std::to_string(report.pointsDrawn()) + " of 60000 counted movements "
                                                                     "drawn: one in every 64";
    EXPECT_NE(page.find(drawn), std::string::npos);
    std::size_t circles = 0;
    for (std::size_t at = page.find("<circle"); at != std::string::npos;
         at = page.find("<circle", at + 1))
        ++circles;
    EXPECT_EQ(circles, report.pointsDrawn());
}

TEST(GehReport, IsSelfContainedAndEscapesWhatItQuotes)
{
    GehReport report;
    report.add(rowWith(2, 12, 12));
    report.add(rowWith(3, 12, 6));
    RowGeh odd = rowWith(4, 4, 1);
    odd.label = "<b>&\"";
    report.add(odd);
    const std::string page = report.html({"a<b>.csv", "--split 15,70,15", 3, 0});
    for (const char* outside : {"<script", "src=", "href=", "@import", "url(http", "<link"})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    EXPECT_NE(page.find("a&lt;b&gt;.csv"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;&amp;&quot;"), std::string::npos);
    // 12 + 6 + 1 of 28; by row: one all under, one at 50 %, one under 50 %.
    EXPECT_NE(page.find("GEH under 5 for 19 of 28 counted movements (67.9 %): below the 85 % aim"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><td>all of them</td><td>1</td>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>50 % to under 85 %</td><td>1</td>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>under 50 %</td><td>1</td>"), std::string::npos);
    // The worst row first.
    EXPECT_LT(page.find("<td>&lt;b&gt;"), page.find("<td>r3</td>"));
}

TEST(GehReport, SaysSoWhenNothingWasCounted)
{
    const std::string page = GehReport().html({"in.csv", "Toedelen", 3, 0});
    EXPECT_NE(page.find("The input has no counted movements to compare with"), std::string::npos);
    EXPECT_EQ(page.find("aim"), std::string::npos);
}

} // namespace

namespace {

TEST(DecimalText, HasNoTrailingZerosAndNoPointForWholeNumbers)
{
    for (const auto& [d, text] :
         std::vector<std::pair<stromarix::Decimal, std::string>>{{{3000, 3}, "3"},
                                                                 {{7025, 3}, "7.025"},
                                                                 {{1500, 3}, "1.5"},
                                                                 {{5, 2}, "0.05"},
                                                                 {{16, 0}, "16"}})
        EXPECT_EQ(decimalText(d), text);
}

TEST(GehReport, DrawsTheLearnedCurveWithTheChosenWeight)
{
    GehReport report;
    std::vector<stromarix::Decimal> k{{1000, 3}, {3000, 3}, {7025, 3}};
    report.setLearned(k, {10, 25, 28}, 2, 28);
    ReportInfo info;
    info.input = "in.csv";
    const std::string page = report.html(info);
    EXPECT_NE(page.find("<h2>The learned straight weight</h2>"), std::string::npos);
    EXPECT_NE(page.find("k = 7.025</text>"), std::string::npos);
    EXPECT_NE(page.find("<polyline"), std::string::npos);
    EXPECT_EQ(GehReport().html(info).find("learned straight weight"), std::string::npos);
}

} // namespace
