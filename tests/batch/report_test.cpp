// The GEH report page: what it counts, what it draws, and that it stands on
// its own.

#include "report.h"

#include <stromarix/geh.h>
#include <stromarix/volume_sheet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

using namespace stromarix;
using namespace stromarix::batch;

namespace {

// Fills in just the input, the start and the row count; program and date keep their defaults, so a
// test that looks for them sets them itself.
ReportInfo infoFor(std::string input, std::string start, std::int64_t rows)
{
    ReportInfo info;
    info.input = std::move(input);
    info.start = std::move(start);
    info.rows = rows;
    return info;
}

// Counts the first `counted` movements by index and makes the first `under` of them exact hits.
// rowWith(3, 12, 6) sets bits 0 to 11 in `counted` and bits 0 to 5 in `under`; `under` must not
// exceed `counted`, and 12 movements fit the 16 bits.
RowGeh rowWith(std::int64_t line, int counted, int under)
{
    RowGeh r;
    r.line = line;
    r.label = "r" + std::to_string(line);
    for (int i = 0; i < counted; ++i) {
        r.counted |= static_cast<std::uint16_t>(1 << i);
        r.estimate[static_cast<std::size_t>(i)] = 100 + i;
        // An exact hit has GEH 0. A count of 10 against an estimate of 100 or more gives at least
        // 12.14, well over the limit of 5.
        r.count[static_cast<std::size_t>(i)] = i < under ? 100 + i : 10;
        if (i < under)
            r.under |= static_cast<std::uint16_t>(1 << i);
    }
    // One fixed value for a row with misses, however many there are, so that two such rows tie on
    // `largest` and their order on the page has to come from something else.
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
    // The stride doubles only when the bound is passed, so about half the bound must remain. Here
    // a stride of 32 would leave 1875 points, and 64 leaves 937 or 938.
    EXPECT_GE(report.pointsDrawn(), 500u);
    const std::string page = report.html(infoFor("in.csv", "Toedelen", 5000));
    const std::string drawn = std::to_string(report.pointsDrawn()) + " of 60000 counted movements "
                                                                     "drawn: one in every 64";
    EXPECT_NE(page.find(drawn), std::string::npos);
    // Counts the elements in the page itself, so that the number in the caption is also the number
    // drawn. A circle used for anything else, such as a legend, would break this.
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
    // Holds the four characters that must be escaped in HTML text and attributes. With 1 of 4
    // under 5 this row is at 25 %, below the 50 % of row 3, which is why it comes first among the
    // worst.
    odd.label = "<b>&\"";
    report.add(odd);
    const std::string page = report.html(infoFor("a<b>.csv", "--split 15,70,15", 3));
    // Each of these would make a browser fetch or run something. A plain "url(" is not in the
    // list, because a reference to an element of the same page is allowed.
    for (const char* outside : {"<script", "src=", "href=", "@import", "url(http", "<link"})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    EXPECT_NE(page.find("a&lt;b&gt;.csv"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;&amp;&quot;"), std::string::npos);
    // 12 + 6 + 1 of 28; by row: one all under, one at 50 %, one under 50 %.
    EXPECT_NE(page.find("GEH under 5 for 19 of 28 counted movements (67.9 %): below the 85 % aim"),
              std::string::npos);
    // The bands are closed at their lower end: row 3, with 6 of 12, is exactly 50 % and belongs to
    // "50 % to under 85 %", not to the band below.
    EXPECT_NE(page.find("<tr><td>all of them</td><td>1</td>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>50 % to under 85 %</td><td>1</td>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>under 50 %</td><td>1</td>"), std::string::npos);
    // The worst row first.
    EXPECT_LT(page.find("<td>&lt;b&gt;"), page.find("<td>r3</td>"));
}

TEST(GehReport, SaysSoWhenNothingWasCounted)
{
    const std::string page = GehReport().html(infoFor("in.csv", "Toedelen", 3));
    EXPECT_NE(page.find("The input has no counted movements to compare with"), std::string::npos);
    // Searches the whole page, so no other text on it may contain these three letters when nothing
    // was counted.
    EXPECT_EQ(page.find("aim"), std::string::npos);
}

TEST(DecimalText, HasNoTrailingZerosAndNoPointForWholeNumbers)
{
    // A Decimal is written as its digits and the number of decimals: {7025, 3} is 7.025. {5, 2}
    // has fewer digits than decimals and needs zeros put in front, and {3000, 3} loses its point
    // along with its zeros.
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
    std::vector<stromarix::GehTally> tallies(3);
    for (std::size_t i = 0; i < 3; ++i) {
        tallies[i].counted = 28;
        // Hits out of 28 for the three weights, rising so that the last weight is the best one.
        tallies[i].under = std::array<std::int64_t, 3>{10, 25, 28}[i];
    }
    // The last argument is an index into `k`, not a weight: 2 picks 7.025. No rows are added, so
    // the curve must come from these tallies alone.
    report.setLearned(k, tallies, 2);
    ReportInfo info;
    info.input = "in.csv";
    const std::string page = report.html(info);
    EXPECT_NE(page.find("<h2>The learned straight weight</h2>"), std::string::npos);
    EXPECT_NE(page.find("k = 7.025</text>"), std::string::npos);
    EXPECT_NE(page.find("<polyline"), std::string::npos);
    EXPECT_EQ(GehReport().html(info).find("learned straight weight"), std::string::npos);
}

// One junction's counted movements: East right 100 against 10 (GEH
// sqrt(2 * 90^2 / 110) = 12.14), West left 30 against 60 (sqrt(1800 / 90) =
// 4.47), South straight 0 against 0 and North left 1 against 1.5
// (sqrt(0.5 / 2.5) = 0.45); East left estimated 40, not counted.
RowGeh junction(std::int64_t line)
{
    RowGeh r;
    r.line = line;
    r.label = "K17";
    // Keeps the parallel fields of one movement in step: estimate, count, both bit masks and the
    // running largest GEH. `under` is passed by hand and not derived from the GEH, so a caller has
    // to give the value that matches.
    auto put = [&r](Cell c, std::int32_t estimate, double count, bool under) {
        const std::size_t m = movementIndex(c);
        r.estimate[m] = estimate;
        r.count[m] = count;
        r.counted |= static_cast<std::uint16_t>(1u << m);
        r.under |= static_cast<std::uint16_t>(under ? 1u << m : 0u);
        r.largest = std::max(r.largest, *geh(estimate, count));
    };
    put(Cell::EastRight, 100, 10, false);
    put(Cell::WestLeft, 30, 60, true);
    put(Cell::SouthStraight, 0, 0, true);
    put(Cell::NorthLeft, 1, 1.5, true);
    // An estimate without its bit in `counted`: it must give no point in the scatter plot, but it
    // still appears in the junction's picture.
    r.estimate[movementIndex(Cell::EastLeft)] = 40;
    return r;
}

// The scatter plot's points, each as its whole element.
std::vector<std::string> circles(const std::string& page)
{
    // Each piece runs from "<circle" up to its closing tag, so it includes the title inside the
    // element, by which the tests tell the movements apart.
    std::vector<std::string> found;
    for (std::size_t at = page.find("<circle"); at != std::string::npos;
         at = page.find("<circle", at + 1))
        found.push_back(page.substr(at, page.find("</circle>", at) - at));
    return found;
}

double attribute(const std::string& element, const std::string& name)
{
    // The blank in front and the =" behind make the name match as a whole; otherwise "x" would be
    // found in "cx" and "r" at the end of a longer name.
    const std::size_t at = element.find(" " + name + "=\"");
    EXPECT_NE(at, std::string::npos) << name << " in " << element;
    // The 3 skips the blank, the equals sign and the quote; std::stod then stops at the closing
    // quote. An absent attribute gives 0 after the failed check, since npos in substr would go
    // wrong.
    return at == std::string::npos ? 0 : std::stod(element.substr(at + name.size() + 3));
}

TEST(GehReport, EveryPointSaysWhatItIs)
{
    GehReport report;
    report.add(junction(9));
    const std::vector<std::string> points = circles(report.html(infoFor("in.csv", "", 1)));
    ASSERT_EQ(points.size(), 4u);
    std::vector<std::string> titles;
    for (const std::string& p : points)
        titles.push_back(p.substr(p.find("<title>")));
    // Sorted because the order of drawing is not what this test is about: the point over GEH 5
    // comes last on the page but first by name.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles,
              (std::vector<std::string>{
                  "<title>K17 (line 9): East right, estimate 100, count 10, GEH 12.14</title>",
                  "<title>K17 (line 9): North left, estimate 1, count 1.5, GEH 0.45</title>",
                  "<title>K17 (line 9): South straight, estimate 0, count 0, GEH 0.00</title>",
                  "<title>K17 (line 9): West left, estimate 30, count 60, GEH 4.47</title>"}));
}

// Among thousands, the points over GEH 5 are ringed and drawn last, on top.
TEST(GehReport, PointsOverFiveStandOut)
{
    GehReport report;
    for (int row = 0; row < 300; ++row)
        report.add(junction(row + 2));
    const std::vector<std::string> points = circles(report.html(infoFor("in.csv", "", 300)));
    ASSERT_EQ(points.size(), 1200u);
    std::size_t ringed = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // East right, at 12.14, is the one movement of junction() over 5, so its name in the title
        // tells which points must be ringed.
        const bool over = points[i].find("East right") != std::string::npos;
        EXPECT_EQ(points[i].find(" stroke=") != std::string::npos, over) << points[i];
        // 300 rows give 900 points under 5 and 300 over. An SVG paints in document order, so the
        // indices from 900 on lie on top.
        EXPECT_EQ(over, i >= 900) << i;
        if (over)
            ++ringed;
        EXPECT_GT(attribute(points[i], "r"), over ? 4.5 : 2.5);
    }
    EXPECT_EQ(ringed, 300u);
}

// Points at 0 and 1 lie wholly inside the frame, apart from each other.
TEST(GehReport, PointsAtZeroAndOneAreNotCutByTheFrame)
{
    GehReport report;
    report.add(junction(2));
    const std::string page = report.html(infoFor("in.csv", "", 1));
    const std::size_t plot = page.find("aria-label=\"estimate against count\"");
    ASSERT_NE(plot, std::string::npos);
    // Starts after the plot's definitions, so that a rectangle inside them is not taken for the
    // frame.
    const std::string frame = page.substr(page.find("<rect", page.find("</defs>", plot)));
    const double left = attribute(frame, "x");
    const double top = attribute(frame, "y");
    const double right = left + attribute(frame, "width");
    const double bottom = top + attribute(frame, "height");
    double zeroX = 0;
    double oneY = 0;
    for (const std::string& p : circles(page)) {
        const double x = attribute(p, "cx");
        const double y = attribute(p, "cy");
        const double r = attribute(p, "r") + 1.5; // and half a ring
        // In an SVG y grows downwards, so `bottom` is the larger number. The whole disc with its
        // ring must fit, not just the centre.
        EXPECT_TRUE(x - r >= left && x + r <= right && y - r >= top && y + r <= bottom) << p;
        if (p.find("South straight") != std::string::npos)
            zeroX = x;
        if (p.find("North left") != std::string::npos)
            oneY = y;
    }
    EXPECT_GT(zeroX, left);
    EXPECT_LT(oneY, bottom - 15) << "1 is drawn apart from 0";
}

TEST(GehReport, WorstRowsNameTheLargestMovementAndDrawTheJunction)
{
    GehReport report;
    report.add(junction(5));
    report.add(rowWith(6, 12, 12)); // all under: not among the worst
    const std::string page = report.html(infoFor("in.csv", "", 2));
    EXPECT_NE(page.find("<td>12.14 (East right)</td>"), std::string::npos);
    // The search includes the start of the path, so a style rule or another element of the same
    // class is not counted as a picture.
    std::size_t pictures = 0;
    for (std::size_t at = page.find("class=\"junction\"><path"); at != std::string::npos;
         at = page.find("class=\"junction\"><path", at + 1))
        ++pictures;
    EXPECT_EQ(pictures, 1u);
    // East's right turn enters heading west, at the kerb on the north side
    // (y 56, above the middle at 66), from the junction's edge (x 82) out to
    // 48 px, the row's largest value; its count of 10 is a tick at 4.8 px.
    const std::string bar = "<g><title>East right: estimate 100, count 10, GEH 12.14</title>"
                            "<line x1=\"82.0\" y1=\"56.0\" x2=\"130.0\" y2=\"56.0\" "
                            "stroke-width=\"7\" stroke=\"#c40000\"/>"
                            "<line x1=\"86.8\" y1=\"61.0\" x2=\"86.8\" y2=\"51.0\"";
    EXPECT_NE(page.find(bar), std::string::npos);
    // West's left turn enters heading east, in the lane furthest from the
    // kerb (north, y 56), 30 of 100 long; it is under 5, in the colour of
    // left turns. East left was not counted.
    EXPECT_NE(page.find("<g><title>West left: estimate 30, count 60, GEH 4.47</title>"
                        "<line x1=\"50.0\" y1=\"56.0\" x2=\"35.6\" y2=\"56.0\" "
                        "stroke-width=\"7\" stroke=\"#8a3ab9\"/>"),
              std::string::npos);
    // A movement without a count is still drawn, and its title says so in place of a GEH.
    EXPECT_NE(page.find("<g><title>East left: estimate 40, not counted</title>"),
              std::string::npos);
}

TEST(GehReport, NamesTheProgramAndTheDate)
{
    ReportInfo info = infoFor("in.csv", "\"Toedelen\"", 0);
    info.program = "stromarix-batch 9.8.7";
    info.date = "2026-12-15 14:03";
    EXPECT_NE(GehReport().html(info).find("Made by stromarix-batch 9.8.7 on 2026-12-15 14:03."),
              std::string::npos);
    // "2026-12-15 14:03": digits but for the dashes, the blank and the colon.
    const std::string date = reportDate();
    ASSERT_EQ(date.size(), 16u) << date;
    // Compares a digit with itself and anything else with '#', so a wrong character fails and the
    // message shows where. The time itself depends on when the test runs, so just its shape is
    // checked.
    for (std::size_t i = 0; i < date.size(); ++i)
        EXPECT_EQ(date[i], i == 4 || i == 7                                    ? '-'
                           : i == 10                                           ? ' '
                           : i == 13                                           ? ':'
                           : std::isdigit(static_cast<unsigned char>(date[i])) ? date[i]
                                                                               : '#')
            << date;
}

// A long text in the figures' table would push every number far from its
// label; the input and the first estimate stand above it.
TEST(GehReport, SummaryFiguresStandApartFromLongTexts)
{
    // Parentheses are needed here: with braces this would be a string of two characters instead of
    // 200.
    const std::string start(200, 'x');
    const std::string page = GehReport().html(infoFor("in.csv", start, 7));
    const std::size_t table = page.find("<table class=\"figures\">");
    ASSERT_NE(table, std::string::npos);
    // Cut at the end of the table, because the long text must be absent here and yet present
    // elsewhere on the page.
    const std::string figures = page.substr(table, page.find("</table>", table) - table);
    EXPECT_NE(figures.find("<tr><th>Rows</th><td>7</td></tr>"), std::string::npos);
    EXPECT_EQ(figures.find(start), std::string::npos);
    EXPECT_NE(page.find(start), std::string::npos);
}

} // namespace
