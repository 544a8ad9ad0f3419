// --round: totals, movement values and counts with decimals, rounded to
// whole vehicles before anything else.

#include "batch.h"
#include "csv_support.h"
#include "row.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace stromarix;
using namespace stromarix::batch;

namespace {

using stromarix::testkit::PrintTo;

class StringSink final : public Sink {
public:
    void write(std::string_view data) override { text += data; }
    std::string text;
};

struct Outcome {
    Summary summary;
    std::string out;
};

Outcome runOn(std::string input, bool round)
{
    CsvReader reader(test::memorySource(std::move(input)));
    StringSink sink;
    BatchOptions options;
    options.row.round = round;
    Outcome r;
    r.summary = runBatch(reader, sink, options);
    r.out = sink.text;
    return r;
}

struct RoundCase {
    const char* name;
    const char* withDecimals; // header and rows
    const char* rounded;      // the same, rounded by hand
    std::int64_t roundedRows;
};

class RoundedRun : public ::testing::TestWithParam<RoundCase> {};

// The run on decimals is the run on the whole numbers nearest to them: the
// same estimates, GEH and output, counted as rounded.
TEST_P(RoundedRun, IsTheRunOnTheNearestWholeNumbers)
{
    const RoundCase& c = GetParam();
    const Outcome decimals = runOn(c.withDecimals, true);
    const Outcome whole = runOn(c.rounded, false);
    EXPECT_EQ(decimals.out, whole.out);
    EXPECT_EQ(decimals.summary.errors, 0);
    EXPECT_EQ(decimals.summary.rounded, c.roundedRows);
    EXPECT_EQ(decimals.summary.geh.counted, whole.summary.geh.counted);
    EXPECT_EQ(decimals.summary.geh.under, whole.summary.geh.under);
    // A run on whole numbers rounds nothing.
    EXPECT_EQ(runOn(c.rounded, true).summary.rounded, 0);
}

// Row N1 of the Toronto counts as a model might give it; halves go to the
// even neighbour (43.5 to 44, 78.5 to 78, 2.5 to 2).
INSTANTIATE_TEST_SUITE_P(
    Files, RoundedRun,
    ::testing::Values(
        RoundCase{"Point",
                  "id,EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut,"
                  "SouthRightCount,WestRightCount\n"
                  "N1,0.4,43.5,181.49,78.5,205.5,60.2,0,38.0,15.5,2.5\n"
                  "N2,0,31,124,50,134,39,0,32,8,5\n",
                  "id,EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut,"
                  "SouthRightCount,WestRightCount\n"
                  "N1,0,44,181,78,206,60,0,38,16,2\n"
                  "N2,0,31,124,50,134,39,0,32,8,5\n",
                  1},
        RoundCase{"CommaInSemicolonFiles",
                  "id;EastIn;SouthIn;WestIn;NorthIn;EastOut;SouthOut;WestOut;NorthOut;"
                  "SouthRightCount\n"
                  "N1;0,4;43,5;181,49;78,5;205,5;60,2;0;38,0;15,5\n"
                  "N2;0;31;124;50;134;39;0;32;8,4\n",
                  "id;EastIn;SouthIn;WestIn;NorthIn;EastOut;SouthOut;WestOut;NorthOut;"
                  "SouthRightCount\n"
                  "N1;0;44;181;78;206;60;0;38;16\n"
                  "N2;0;31;124;50;134;39;0;32;8\n",
                  2},
        RoundCase{"MovementValues",
                  "EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut,"
                  "EastRight,EastStraight,EastLeft\n"
                  "100,100,100,100,100,100,100,100,20.5,59.5,20.1\n",
                  "EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut,"
                  "EastRight,EastStraight,EastLeft\n"
                  "100,100,100,100,100,100,100,100,20,60,20\n",
                  1}),
    stromarix::testkit::caseName);

TEST(RoundedRun, SummaryCountsTheRoundedRows)
{
    Summary s;
    s.rows = 4;
    EXPECT_EQ(formatSummary(s), "4 rows, 0 warnings, 0 cycles, 0 bounds, 0 errors, 0.00 s");
    s.round = true;
    s.rounded = 3;
    EXPECT_EQ(formatSummary(s), "4 rows (3 rounded to whole vehicles), 0 warnings, 0 cycles, "
                                "0 bounds, 0 errors, 0.00 s");
}

struct DecimalRowsCase {
    const char* name;
    const char* input;
    bool round;
    std::int64_t errors;
    std::int64_t rounded;
    std::int64_t thousands;
    const char* column;              // read back from each row
    std::vector<std::string> values; // the column's value, row by row
};

class DecimalRows : public ::testing::TestWithParam<DecimalRowsCase> {};

TEST_P(DecimalRows, AreRoundedOnlyWhenAskedAndCounted)
{
    const DecimalRowsCase& c = GetParam();
    const Outcome r = runOn(c.input, c.round);
    EXPECT_EQ(r.summary.errors, c.errors);
    EXPECT_EQ(r.summary.rounded, c.rounded);
    EXPECT_EQ(r.summary.thousands, c.thousands);
    const test::Table table = test::readTable(r.out);
    ASSERT_EQ(table.rows.size(), c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i)
        EXPECT_EQ(table.rows[i].at(c.column), c.values[i]) << "row " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalRows,
    ::testing::Values(
        // Without --round a total with decimals is an error row, and its
        // message says what would read it; other bad totals are not told to round.
        DecimalRowsCase{"WithoutRoundADecimalTotalSaysThatRoundExists",
                        "id;EastIn;SouthIn;WestIn;NorthIn;EastOut;SouthOut;WestOut;NorthOut\n"
                        "a;0;44;181,49;79;206;60;0;38\n"
                        "b;0;44;x;79;206;60;0;38\n",
                        false,
                        2,
                        0,
                        0,
                        "message",
                        {"line 2: WestIn: '181,49' is not a valid integer value; "
                         "--round rounds decimals to whole vehicles",
                         "line 3: WestIn: 'x' is not a valid integer value"}},
        // In a file separated by ';' a total like 1.234 may be a spreadsheet's
        // thousands; rounded, it is 1, and the run warns.
        DecimalRowsCase{"AThousandsLookalikeIsRoundedAndWarnedOf",
                        "EastIn;SouthIn;WestIn;NorthIn;EastOut;SouthOut;WestOut;NorthOut\n"
                        "1.234;0;0;0;1;0;0;0\n"
                        "1,4;0;0;0;1;0;0;0\n",
                        true,
                        0,
                        2,
                        1,
                        "EastIn",
                        {"1", "1"}}),
    stromarix::testkit::caseName);

// Learning reads the row as the run does: rounded.
TEST(RoundedRun, LearningSeesTheRoundedRow)
{
    std::string error;
    const Layout layout = Layout::fromHeader({"EastIn", "SouthIn", "WestIn", "NorthIn", "EastOut",
                                              "SouthOut", "WestOut", "NorthOut", "EastRightCount"},
                                             error);
    ASSERT_EQ(error, "");
    CsvRecord record;
    record.fields.assign({"10.5", "0", "0", "20", "0", "0.2", "29.5", "0", "6.5"}, ',');
    RowOptions options;
    const std::optional<CountedRow> unrounded = readCountedRow(record, layout, options, ',');
    ASSERT_TRUE(unrounded);
    EXPECT_NE(unrounded->unreadable >> index(Cell::EastIn) & 1, 0u);
    options.round = true;
    const std::optional<CountedRow> counted = readCountedRow(record, layout, options, ',');
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->unreadable, 0u);
    EXPECT_EQ(counted->volumes[static_cast<std::size_t>(index(Cell::EastIn))], 10);
    EXPECT_EQ(counted->volumes[static_cast<std::size_t>(index(Cell::WestOut))], 30);
    EXPECT_EQ(counted->volumes[static_cast<std::size_t>(index(Cell::SouthOut))], 0);
    EXPECT_EQ(counted->counts[movementIndex(Cell::EastRight)], 6);
}

} // namespace
