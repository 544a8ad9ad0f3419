/*
 * Puts single rows through a Layout made from a header and through processRow, then reads the
 * written text back by column name and compares it with what is expected. The expected values come
 * from the library driven step by step on a VolumeSheet, from starting movements worked out by
 * hand and then calibrated by the library, or from literal texts. Headers and fields are matched
 * by position, so a test that adds a column has to add its field at the same place. The
 * parameterised suites keep their cases in tables, and the random rows at the end compare two
 * starts that must agree to the byte.
 */
#include "csv_support.h"
#include "named_cases.h"
#include "row.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace stromarix;
using namespace stromarix::batch;
using stromarix::batch::test::readTable;
using stromarix::testkit::caseName;

namespace {

using stromarix::testkit::PrintTo;

// The four entries come first, then the four exits, in the order East, South, West, North. Other
// helpers rely on both the order and the length of eight: libraryFrom() pairs these names with
// totals by index, and ShareError skips the first eight names of a header.
const std::vector<std::string> kTotalsHeader{"EastIn",  "SouthIn",  "WestIn",  "NorthIn",
                                             "EastOut", "SouthOut", "WestOut", "NorthOut"};

// For headers that are meant to be valid. A failed check is reported but does not stop the test;
// headers meant to fail go to Layout::fromHeader directly.
Layout layoutOf(const std::vector<std::string>& header)
{
    std::string error;
    Layout layout = Layout::fromHeader(header, error);
    EXPECT_EQ(error, "");
    return layout;
}

// One row through processRow, read back by column name.
struct Processed {
    // `result` is what processRow returns for the run's tallies, `row` is what a reader of the
    // output would see. The tests use at(), which throws on a column that is not there, so a wrong
    // column name fails the test and does not pass for an empty value.
    RowResult result;
    std::map<std::string, std::string> row;
};

Processed process(const std::vector<std::string>& header, const std::vector<std::string>& fields,
                  const RowOptions& options = {})
{
    const Layout layout = layoutOf(header);
    CsvRecord record;
    record.fields.assign(fields, ',');
    record.line = 7;
    std::string text;
    // processRow appends the row alone, so the header is written first; without it readTable would
    // have no names for the values.
    appendLine(text, layout.outputHeader(), ',', "\n");
    Processed p;
    p.result = processRow(record, layout, options, ',', "\n", text);
    const auto table = readTable(text);
    // With no row written, `row` stays empty and the first at() in the test throws.
    EXPECT_EQ(table.rows.size(), 1u);
    if (!table.rows.empty())
        p.row = table.rows[0];
    return p;
}

TEST(Layout, OutputColumnsFollowTheInputsThenTheMissingOnes)
{
    const Layout layout = layoutOf({"id", "NorthOut", "EastIn", "SouthIn", "WestIn", "NorthIn",
                                    "EastOut", "SouthOut", "WestOut", "EastLeft", "note"});
    const std::vector<std::string>& h = layout.outputHeader();
    // 11 columns of the input, the 11 movements it lacks (EastLeft is there), 8 differences, then
    // passes, ended and message: 33.
    ASSERT_EQ(h.size(), 11u + 11u + 8u + 3u);
    EXPECT_EQ(std::vector<std::string>(h.begin(), h.begin() + 11),
              (std::vector<std::string>{"id", "NorthOut", "EastIn", "SouthIn", "WestIn", "NorthIn",
                                        "EastOut", "SouthOut", "WestOut", "EastLeft", "note"}));
    EXPECT_EQ(h[11], "EastRight");
    EXPECT_EQ(h[12], "EastStraight");
    EXPECT_EQ(h[13], "SouthRight"); // EastLeft is already there
    // The differences begin at 11 + 11 = 22. They go arm by arm, entry before exit, unlike the
    // totals, which have the four entries first, and end at 29.
    EXPECT_EQ(h[22], "EastInDiff");
    EXPECT_EQ(h[23], "EastOutDiff");
    EXPECT_EQ(h[29], "NorthOutDiff");
    EXPECT_EQ(std::vector<std::string>(h.end() - 3, h.end()),
              (std::vector<std::string>{"passes", "ended", "message"}));
}

TEST(Layout, ResultColumnsAlreadyInTheInputAreFilledInPlace)
{
    // An output file fed back in gets no second set of result columns.
    std::vector<std::string> header = kTotalsHeader;
    for (Cell c : movementCells())
        header.emplace_back(cellName(c));
    // The cells from kVolumeCellCount on are the differences, which follow the totals and
    // movements in the numbering of the cells.
    for (int i = kVolumeCellCount; i < kCellCount; ++i)
        header.emplace_back(cellName(cellAt(i)));
    header.insert(header.end(), {"passes", "ended", "message"});
    EXPECT_EQ(layoutOf(header).outputHeader(), header);
}

// `error` is a part of the message, looked for with find(), so the wording around it may change
// without touching the cases.
struct HeaderErrorCase {
    const char* name;
    std::vector<std::string> header;
    std::string error;
};

class LayoutError : public ::testing::TestWithParam<HeaderErrorCase> {};

TEST_P(LayoutError, SaysWhatToFix)
{
    std::string error;
    // The returned layout is dropped: for a bad header the error text is the result that counts.
    Layout::fromHeader(GetParam().header, error);
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// The ';' after EastIn in "WrongCase" shows that no other column is listed as lacking. " EastIn "
// in "Doubled" shows that blanks around a name do not make it a different column, and
// "DoubledResult" that a result column may not come twice either.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutError,
    ::testing::Values(HeaderErrorCase{"MissingTotals",
                                      {"EastIn", "SouthIn", "WestIn", "NorthIn", "EastOut",
                                       "SouthOut"},
                                      "lacks the column(s) WestOut, NorthOut"},
                      HeaderErrorCase{"WrongCase",
                                      {"eastin", "SouthIn", "WestIn", "NorthIn", "EastOut",
                                       "SouthOut", "WestOut", "NorthOut"},
                                      "lacks the column(s) EastIn;"},
                      HeaderErrorCase{"Doubled",
                                      {"EastIn", "SouthIn", "WestIn", "NorthIn", "EastOut",
                                       "SouthOut", "WestOut", "NorthOut", " EastIn "},
                                      "the column EastIn appears twice"},
                      HeaderErrorCase{"DoubledResult",
                                      {"EastIn", "SouthIn", "WestIn", "NorthIn", "EastOut",
                                       "SouthOut", "WestOut", "NorthOut", "ended", "ended"},
                                      "the column ended appears twice"}),
    caseName);

// Takes the totals by value and appends to its own copy, so shared constants can be passed in.
std::vector<std::string> withMovements(std::vector<std::string> totals,
                                       const std::vector<std::string>& movements)
{
    totals.insert(totals.end(), movements.begin(), movements.end());
    return totals;
}

// The movements follow the totals in the order Right, Straight, Left for East, South, West and
// North. The position of a movement among the twelve is therefore 3 * arm + turn: 4 is
// SouthStraight and 11 is NorthLeft.
std::vector<std::string> movementHeader()
{
    std::vector<std::string> h = kTotalsHeader;
    for (Cell c : movementCells())
        h.emplace_back(cellName(c));
    return h;
}

// The window's route for a row: "Toedelen" on a copy of the sheet, its values
// typed into the arms that have none (every arm, when none is typed), then
// "Kalibreren".
VolumeSheet byWindowRoute(const std::vector<std::string>& header,
                          const std::vector<std::string>& fields, CalibrationResult& result)
{
    VolumeSheet sheet;
    // The cells with a text in them. "0" is a typed value as much as "60" is; only an empty field
    // counts as not typed.
    std::vector<Cell> typed;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::optional<Cell> cell = cellFromName(header[i]);
        if (!cell)
            continue; // a count column
        // Empty texts are set as well. In an arm with some values typed they stay empty, and the
        // calibration then fails on them as the case "OneValueOfAnArm" expects.
        sheet.SetText(*cell, fields[i]);
        if (!fields[i].empty())
            typed.push_back(*cell);
    }
    // Distribute fills in the movements of all arms, which would overwrite the typed ones. Working
    // on a copy keeps `sheet` as it was typed, and the copy serves as the source for the other
    // arms.
    VolumeSheet distributed = sheet;
    Distribute(distributed);
    for (const char* arm : {"East", "South", "West", "North"}) {
        std::vector<Cell> cells;
        for (const char* turn : {"Right", "Straight", "Left"})
            cells.push_back(*cellFromName(std::string(arm) + turn));
        // One typed value is enough to make the arm a given one, and its other two cells are then
        // left alone.
        const bool given = std::ranges::any_of(
            cells, [&typed](Cell c) { return std::ranges::find(typed, c) != typed.end(); });
        if (!given)
            for (Cell c : cells)
                sheet.SetText(c, distributed.Text(c));
    }
    // Calibrates the sheet in place: the caller gets the final cells as the return value and the
    // number of passes through `result`.
    result = Calibrate(sheet);
    return sheet;
}

struct WindowCase {
    const char* name;
    std::vector<std::string> header;
    std::vector<std::string> fields;
    std::string message; // empty: as the window's route gives
};

class AsTheWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(AsTheWindow, UntypedArmsStartFromToedelenThenAllCalibrate)
{
    const WindowCase& c = GetParam();
    const Processed p = process(c.header, c.fields);
    // A case with a message has no sheet to compare with: the row must end as an error with
    // exactly this text, and the window's route is not run.
    if (!c.message.empty()) {
        EXPECT_EQ(p.result.end, RowEnd::Error);
        EXPECT_EQ(p.row.at("message"), "line 7: " + c.message);
        return;
    }
    CalibrationResult expected;
    const VolumeSheet sheet = byWindowRoute(c.header, c.fields, expected);
    // Goes over the whole sheet: the totals as carried through, the movements and the differences.
    // The comparison is on text, so the way a number is written counts too.
    for (int i = 0; i < kCellCount; ++i)
        EXPECT_EQ(p.row.at(std::string(cellName(cellAt(i)))), sheet.Text(cellAt(i)))
            << cellName(cellAt(i));
    EXPECT_EQ(p.row.at("passes"), std::to_string(expected.passes));
    EXPECT_EQ(p.row.at("ended"), "stable") << p.row.at("message");
}

// Twelve movements with `typed` at the given positions, the rest empty.
std::vector<std::string> movementsAt(const std::vector<std::pair<std::size_t, std::string>>& typed)
{
    std::vector<std::string> m(12, "");
    for (const auto& [i, v] : typed)
        m[i] = v;
    return m;
}

// In "TypedZerosStayZero" each arm counts as typed although its values are 0, so nothing is
// distributed. In "TwoArmsTypedWithZeros" South has 0, 250, 50 (its entry of 300) and North 10,
// 80, 10 (its entry of 100), while East and West start from the distribution.
INSTANTIATE_TEST_SUITE_P(
    Cases, AsTheWindow,
    ::testing::Values(
        WindowCase{"NoMovementColumns",
                   kTotalsHeader,
                   {"400", "300", "200", "100", "250", "250", "250", "250"},
                   ""},
        WindowCase{"AllMovementsEmpty", movementHeader(),
                   withMovements({"400", "300", "200", "100", "250", "250", "250", "250"},
                                 std::vector<std::string>(12, "")),
                   ""},
        // Typed movements are calibrated as they stand, not distributed anew.
        WindowCase{"TypedMovements", movementHeader(),
                   withMovements({"400", "300", "200", "100", "250", "250", "250", "250"},
                                 {"200", "100", "100", "100", "100", "100", "50", "50", "100", "30",
                                  "30", "40"}),
                   ""},
        WindowCase{"TypedZerosStayZero", movementHeader(),
                   withMovements({"100", "100", "100", "100", "100", "100", "100", "100"},
                                 {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}),
                   ""},
        // East typed from an older count, the other three arms from
        // "Toedelen" (South 100, 100, 100; West 67 each; North 33 each).
        WindowCase{"OneArmTyped", movementHeader(),
                   withMovements({"400", "300", "200", "100", "250", "250", "250", "250"},
                                 movementsAt({{0, "60"}, {1, "280"}, {2, "60"}})),
                   ""},
        WindowCase{
            "TwoArmsTypedWithZeros", movementHeader(),
            withMovements(
                {"400", "300", "200", "100", "300", "200", "250", "250"},
                movementsAt({{3, "0"}, {4, "250"}, {5, "50"}, {9, "10"}, {10, "80"}, {11, "10"}})),
            ""},
        // The input has no North columns at all: North is an arm without values.
        WindowCase{"ArmWithoutColumns",
                   {"EastIn", "SouthIn", "WestIn", "NorthIn", "EastOut", "SouthOut", "WestOut",
                    "NorthOut", "EastRight", "EastStraight", "EastLeft", "SouthRight",
                    "SouthStraight", "SouthLeft", "WestRight", "WestStraight", "WestLeft"},
                   {"400", "300", "200", "100", "250", "250", "250", "250", "", "", "", "50", "200",
                    "50", "", "", ""},
                   ""},
        // Count columns are read too; they change nothing of the start.
        WindowCase{"WithCountColumns",
                   [] {
                       // Built in place because the count column has to come after the twelve
                       // movements; the fields below get their 90 at the same position.
                       std::vector<std::string> h = movementHeader();
                       h.emplace_back("WestStraightCount");
                       return h;
                   }(),
                   [] {
                       std::vector<std::string> f =
                           withMovements({"400", "300", "200", "100", "250", "250", "250", "250"},
                                         movementsAt({{0, "60"}, {1, "280"}, {2, "60"}}));
                       f.emplace_back("90");
                       return f;
                   }(),
                   ""},
        // An arm with one of its three values stays typed: its empty cells
        // are the window's conversion error, met where the calibration first
        // reads one (SouthLeft, in the movements into West).
        WindowCase{"OneValueOfAnArm", movementHeader(),
                   withMovements({"100", "100", "100", "100", "100", "100", "100", "100"},
                                 movementsAt({{4, "50"}})),
                   "SouthLeft: '' is not a valid integer value"},
        // Typed traffic into an exit of 0 still ends in the window's 0/0, with
        // the reason; "Toedelen" sends nothing there.
        WindowCase{"TypedIntoAnExitOfZero", movementHeader(),
                   withMovements({"100", "100", "100", "0", "100", "100", "100", "0"},
                                 movementsAt({{0, "5"}, {1, "45"}, {2, "50"}})),
                   "Invalid floating point operation: NorthOut is 0 but starting "
                   "movements lead into it: EastRight 5"}),
    caseName);

TEST(Row, ErrorKeepsWhatTheSheetHeldAndNamesTheCell)
{
    // Exit half-pass of pass 1 scales the movements into North (NorthOut 0):
    // EastRight becomes 0 and SouthStraight then divides 0 by 0.
    std::vector<std::string> movements(12, "0");
    movements[0] = "5"; // EastRight
    // Here the sheet holds nothing but the 5 for EastRight. It runs from an entry of 0 to an exit
    // of 0, so the message gives two reasons, one for each end.
    const Processed p = process(movementHeader(),
                                withMovements({"0", "0", "0", "0", "0", "0", "0", "0"}, movements));
    EXPECT_EQ(p.row.at("ended"), "error");
    // The calculation's own error, and why: traffic typed into an arm that
    // nobody leaves by.
    EXPECT_EQ(p.row.at("message"),
              "line 7: Invalid floating point operation: NorthOut is 0 but starting movements "
              "lead into it: EastRight 5; EastIn is 0 but starting movements leave from it: "
              "EastRight 5");
    EXPECT_EQ(p.row.at("EastRight"), "0");  // written before the failure
    EXPECT_EQ(p.row.at("EastInDiff"), "0"); // never updated
    // The pass in which the calculation failed is counted. A row that fails while its totals are
    // read, as below, has 0 passes.
    EXPECT_EQ(p.row.at("passes"), "1");

    const Processed bad = process(kTotalsHeader, {"1", "2", "3x", "4", "1", "2", "3", "4"});
    EXPECT_EQ(bad.row.at("message"), "line 7: WestIn: '3x' is not a valid integer value");
    // The field is written back as it was read, not blanked or cut to the 3, so that the user can
    // find it in the output.
    EXPECT_EQ(bad.row.at("WestIn"), "3x");
    EXPECT_EQ(bad.row.at("passes"), "0");
}

TEST(Row, ErrorWinsOverWarningButTheWarningIsCounted)
{
    // Totals 10 in and 5 out; the share of EastLeft divides by
    // SouthOut + WestOut + NorthOut = 5 - 5 + 0.
    const Processed p = process(kTotalsHeader, {"10", "0", "0", "0", "5", "5", "-5", "0"});
    // 10 in against 5 out is a warning, and the division by zero an error. The message has room
    // for the error alone, so the warning survives only in the returned result.
    EXPECT_TRUE(p.result.warning);
    EXPECT_EQ(p.result.end, RowEnd::Error);
    EXPECT_EQ(p.row.at("message"), "line 7: Floating point division by zero");

    // Unequal totals do not stop the calibration: the row still ends as stable. The warning stands
    // in the message without the line number that errors carry.
    const Processed w =
        process(kTotalsHeader, {"100", "100", "100", "100", "100", "100", "100", "90"});
    EXPECT_TRUE(w.result.warning);
    EXPECT_EQ(w.row.at("ended"), "stable");
    EXPECT_EQ(w.row.at("message"),
              "De totale som van ingaande intensiteiten is niet gelijk aan de totale som van "
              "uitgaande intensiteiten! (400 versus 390)");
}

TEST(Row, PassBoundEndsTheCalibration)
{
    RowOptions options;
    options.maxPasses = 3; // this crossroads needs 7
    const Processed p =
        process(kTotalsHeader, {"400", "300", "200", "100", "250", "250", "250", "250"}, options);
    // Reaching the bound is an end of its own, neither an error nor stable, and `passes` gives the
    // bound itself.
    EXPECT_EQ(p.result.end, RowEnd::Bound);
    EXPECT_EQ(p.row.at("ended"), "bound");
    EXPECT_EQ(p.row.at("passes"), "3");
}

TEST(Row, BadRecordKeepsItsFieldsAndLeavesResultsEmpty)
{
    const std::vector<std::string> header{"id",       "EastIn",   "SouthIn",  "WestIn",
                                          "NorthIn",  "EastOut",  "SouthOut", "WestOut",
                                          "NorthOut", "EastRight"};
    // 3 fields under 10 columns: the three are kept, the rest is blank. `passes` is blank as well
    // and not 0, because such a row never gets as far as a sheet.
    const Processed p = process(header, {"k1", "5", "6"});
    EXPECT_EQ(p.row.at("id"), "k1");
    EXPECT_EQ(p.row.at("SouthIn"), "6");
    EXPECT_EQ(p.row.at("WestIn"), "");
    EXPECT_EQ(p.row.at("EastRight"), "");
    EXPECT_EQ(p.row.at("EastInDiff"), "");
    EXPECT_EQ(p.row.at("passes"), "");
    EXPECT_EQ(p.row.at("message"), "line 7: 3 fields where the header row has 10");
}

// The same order as movementHeader(), with the totals in front, so a share has the same position
// among its twelve as its movement has.
std::vector<std::string> shareHeader()
{
    std::vector<std::string> h = kTotalsHeader;
    for (Cell c : movementCells())
        h.push_back(std::string(cellName(c)) + "Share");
    return h;
}

// The totals of the worked example: 400, 300, 200, 100 in, 250 out each.
const std::vector<std::string> kTotals{"400", "300", "200", "100", "250", "250", "250", "250"};
// An entry of 100 over three equal exits gives 33 for each turn after rounding, which leaves 100 -
// 99 = 1 as the difference of the entry.
const std::vector<std::string> kHundreds(8, "100");

// What the library gives when the twelve movements start as given: the sheet
// with its differences, and calibrated unless only a first estimate is asked for.
std::map<std::string, std::string> libraryFrom(const std::vector<std::string>& totals,
                                               const std::array<std::int64_t, 12>& start,
                                               bool calibrate)
{
    // Bypasses the row code: the start is written straight into the cells, so a mistake in how a
    // row chooses its start cannot reach the expected values as well.
    VolumeSheet sheet;
    for (std::size_t i = 0; i < 8; ++i)
        sheet.SetText(*cellFromName(kTotalsHeader[i]), totals[i]);
    for (std::size_t i = 0; i < 12; ++i)
        sheet.Write(movementCells()[i], start[i]);
    std::int32_t passes = 0;
    // Without calibration the differences have to be worked out by a call of their own, and
    // `passes` stays 0.
    if (calibrate)
        passes = Calibrate(sheet).passes;
    else
        UpdateDifferences(sheet);
    std::map<std::string, std::string> row;
    for (int i = 0; i < kCellCount; ++i)
        row[std::string(cellName(cellAt(i)))] = sheet.Text(cellAt(i));
    // Stored under the name of the output column, so that one loop over the map compares the
    // passes together with the cells.
    row["passes"] = std::to_string(passes);
    return row;
}

// `start` is not compared directly unless distributeOnly is set: it goes through the library
// first, and the two end results must agree. `byHand` adds literal values, which would still catch
// a mistake shared by the library and the row code.
struct SeedCase {
    const char* name;
    std::vector<std::string> totals;
    std::vector<std::string> header; // the totals' columns first
    std::vector<std::string> given;  // the fields after the totals
    const char* split;               // empty: none
    const char* weights;             // empty: none
    bool distributeOnly;
    std::array<std::int64_t, 12> start;                      // worked out by hand
    std::vector<std::pair<std::string, std::string>> byHand; // results worked out by hand
};

class Seeds : public ::testing::TestWithParam<SeedCase> {};

TEST_P(Seeds, StartTheMovementsAsWorkedOutByHand)
{
    const SeedCase& c = GetParam();
    RowOptions options;
    std::string error;
    // An empty string leaves the option unset, which is a different case from weights of 1,1,1,
    // although both must give the same start.
    if (*c.split != '\0')
        options.split = parseTurns(c.split, error);
    if (*c.weights != '\0')
        options.weights = TurnWeights::from(*parseTurns(c.weights, error));
    options.distributeOnly = c.distributeOnly;
    // Checked before the row is run. The weights were already dereferenced above, so a case must
    // hold weights that parse.
    ASSERT_EQ(error, "");
    std::vector<std::string> fields = c.totals;
    fields.insert(fields.end(), c.given.begin(), c.given.end());
    const Processed p = process(c.header, fields, options);

    for (const auto& [name, value] : libraryFrom(c.totals, c.start, !c.distributeOnly))
        EXPECT_EQ(p.row.at(name), value) << name;
    EXPECT_EQ(p.row.at("ended"), c.distributeOnly ? "distributed" : "stable");
    EXPECT_EQ(p.row.at("message"), "");
    for (const auto& [name, value] : c.byHand)
        EXPECT_EQ(p.row.at(name), value) << name;
    // Columns that are no cells of the sheet (the shares) are carried through.
    for (std::size_t i = 0; i < c.header.size(); ++i) {
        // The name of a share is not a cell name, so its field must come out as the same text: a
        // "1" from 1, 3, 1 stays "1" and is not turned into 20 %.
        if (!cellFromName(c.header[i])) {
            EXPECT_EQ(p.row.at(c.header[i]), fields[i]) << c.header[i];
        }
    }
}

// The other nine are empty and not 0, so South, West and North count as arms without values.
std::vector<std::string> eastOnly(const char* r, const char* s, const char* l)
{
    std::vector<std::string> v(12, "");
    v[0] = r;
    v[1] = s;
    v[2] = l;
    return v;
}

// With four equal exits the exit totals cancel out and the weights alone decide: 1,3,1 gives South
// 300 * 3 / 5 = 180 straight on and 60 for each turn. A split of 15,70,15 takes parts of the
// entry: West 200 gives 30, 140, 30. Under distributeOnly East's typed 100, 200, 100 give way to
// 60, 280, 60.
INSTANTIATE_TEST_SUITE_P(
    Cases, Seeds,
    ::testing::Values(
        // "Toedelen": East 400 over three exits of 250 is 133 each, South 100,
        // West 67, North 33.
        SeedCase{"ToedelenWithoutOptions",
                 kTotals,
                 kTotalsHeader,
                 {},
                 "",
                 "",
                 false,
                 {133, 133, 133, 100, 100, 100, 67, 67, 67, 33, 33, 33},
                 {{"EastRight", "115"}, {"EastStraight", "131"}, {"NorthLeft", "37"}}},
        SeedCase{"TurnWeightsOfOneAreToedelen",
                 kTotals,
                 kTotalsHeader,
                 {},
                 "",
                 "1,1,1",
                 false,
                 {133, 133, 133, 100, 100, 100, 67, 67, 67, 33, 33, 33},
                 {{"EastRight", "115"}, {"EastStraight", "131"}, {"NorthLeft", "37"}}},
        // East 400 over North, West, South (250 each) by 1, 3, 1: 80, 240, 80.
        SeedCase{"TurnWeightsFavourTheStraightMovement",
                 kTotals,
                 kTotalsHeader,
                 {},
                 "",
                 "1,3,1",
                 false,
                 {80, 240, 80, 60, 180, 60, 40, 120, 40, 20, 60, 20},
                 {}},
        // East 400 by 10/80/10, South 300 by 20/60/20 (written as 1, 3, 1),
        // West and North without shares: they start from "Toedelen".
        SeedCase{"SharesSplitTheEntry",
                 kTotals,
                 shareHeader(),
                 {"10", "80", "10", "1", "3", "1", "", "", "", "", "", ""},
                 "",
                 "",
                 false,
                 {40, 320, 40, 60, 180, 60, 67, 67, 67, 33, 33, 33},
                 {}},
        // East typed, the rest by the split.
        SeedCase{"SplitSeedsEveryArmWithoutValuesOrShares",
                 kTotals,
                 movementHeader(),
                 eastOnly("100", "200", "100"),
                 "15,70,15",
                 "",
                 false,
                 {100, 200, 100, 45, 210, 45, 30, 140, 30, 15, 70, 15},
                 {}},
        // Only the first estimate: typed values are replaced, as "Toedelen"
        // replaces them, and nothing is calibrated.
        SeedCase{"DistributeOnlyStopsAtTheFirstEstimate",
                 kTotals,
                 movementHeader(),
                 eastOnly("100", "200", "100"),
                 "15,70,15",
                 "",
                 true,
                 {60, 280, 60, 45, 210, 45, 30, 140, 30, 15, 70, 15},
                 {{"passes", "0"}}},
        SeedCase{"DistributeOnlyRedistributesTypedMovements",
                 kHundreds,
                 movementHeader(),
                 std::vector<std::string>(12, "7"),
                 "",
                 "",
                 true,
                 {33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33},
                 {{"EastInDiff", "1"}, {"passes", "0"}}}),
    caseName);

struct ShareErrorCase {
    const char* name;
    std::vector<std::string> movements; // twelve movement values
    std::vector<std::string> shares;    // twelve shares
    std::string message;
};

class ShareError : public ::testing::TestWithParam<ShareErrorCase> {};

TEST_P(ShareError, IsAnErrorRowNamingTheColumn)
{
    const ShareErrorCase& c = GetParam();
    std::vector<std::string> header = movementHeader();
    const std::vector<std::string> shares = shareHeader();
    // Skips the eight totals at the front of shareHeader(); with them in, the header would have
    // those columns twice and be refused before a row is read.
    header.insert(header.end(), shares.begin() + 8, shares.end());
    std::vector<std::string> fields = kTotals;
    fields.insert(fields.end(), c.movements.begin(), c.movements.end());
    fields.insert(fields.end(), c.shares.begin(), c.shares.end());
    const Processed p = process(header, fields);
    EXPECT_EQ(p.row.at("ended"), "error");
    EXPECT_EQ(p.row.at("message"), "line 7: " + c.message);
}

// Twelve empty fields: columns that are present but say nothing. An arm with three empty shares is
// an arm without shares, so in these cases just the arm with something filled in gives an error.
const std::vector<std::string> kNone(12, "");

std::vector<std::string> eastShares(std::string r, std::string s, std::string l)
{
    std::vector<std::string> v = kNone;
    v[0] = std::move(r);
    v[1] = std::move(s);
    v[2] = std::move(l);
    return v;
}

// In "ValuesAndShares" the value and the share belong to different turns, position 10 and position
// 11: the conflict is between the arm's two kinds of input, not within one turn. In "Empty" one
// share of three is lacking, which is an error although three empty ones are not. "0.0" counts as
// 0, and three zeros are refused here because there are 400 vehicles to divide.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShareError,
    ::testing::Values(
        ShareErrorCase{"ValuesAndShares",
                       {"", "", "", "", "", "", "", "", "", "", "5", ""},
                       [] {
                           std::vector<std::string> v = kNone;
                           v[11] = "20";
                           return v;
                       }(),
                       "North has movement values (NorthStraight) and shares (NorthLeftShare); "
                       "an arm takes one or the other, not both (to read an output back in, leave "
                       "out its share columns: its movement columns hold the result)"},
        ShareErrorCase{"Negative", kNone, eastShares("10", "-80", "10"),
                       "EastStraightShare: '-80' is negative"},
        ShareErrorCase{"NotANumber", kNone, eastShares("10", "80%", "10"),
                       "EastStraightShare: '80%' is not a number"},
        ShareErrorCase{"Empty", kNone, eastShares("10", "90", ""),
                       "EastLeftShare: '' is empty; give 0 for a turn nobody makes"},
        ShareErrorCase{"AllZeroWithTraffic", kNone, eastShares("0", "0.0", "0"),
                       "EastRightShare, EastStraightShare and EastLeftShare are all 0 while "
                       "EastIn is 400"}),
    caseName);

TEST(Counts, AddGehColumnsAndNeverFeedTheEstimate)
{
    std::vector<std::string> header = kTotalsHeader;
    header.insert(header.end(), {"EastRightCount", "EastStraightCount", "NorthLeftCount"});
    std::vector<std::string> fields = kTotals;
    // The worked example gives EastRight 115, EastStraight 131, NorthLeft 37.
    // GEH: sqrt(2 * 15^2 / 215) = 1.45; sqrt(2 * 69^2 / 331) = 5.36;
    // NorthLeft not counted.
    fields.insert(fields.end(), {"100", "200", ""});
    const Processed p = process(header, fields);
    const Processed plain = process(kTotalsHeader, kTotals);
    // Compared with a run on the same totals without counts: the movements must come out the same,
    // whatever the counts say.
    for (Cell c : movementCells())
        EXPECT_EQ(p.row.at(std::string(cellName(c))), plain.row.at(std::string(cellName(c))));
    EXPECT_EQ(p.row.at("EastRightGEH"), "1.45");
    EXPECT_EQ(p.row.at("EastStraightGEH"), "5.36");
    EXPECT_EQ(p.row.at("NorthLeftGEH"), "");
    // There is no SouthRightCount column, yet the GEH column is there: one count column brings in
    // the GEH columns of the twelve movements, blank where there is no count.
    EXPECT_EQ(p.row.at("SouthRightGEH"), "");
    EXPECT_EQ(p.row.at("GEHUnder5"), "1");
    EXPECT_EQ(p.result.geh.counted, 2);
    EXPECT_EQ(p.result.geh.under, 1);
    // Counted by kind of turn. The one left turn with a count column has an empty field, so the
    // last number is 0.
    EXPECT_EQ(p.result.geh.kindCounted, (std::array<std::int64_t, 3>{1, 1, 0}));

    const Layout layout = layoutOf(header);
    const std::vector<std::string>& h = layout.outputHeader();
    // Counts add 13 columns after the message, twelve GEH values and GEHUnder5, which puts the
    // message 14th from the end.
    EXPECT_EQ(h[h.size() - 14], "message");
    EXPECT_EQ(h[h.size() - 13], "EastRightGEH");
    EXPECT_EQ(h.back(), "GEHUnder5");

    // The last field belongs to NorthLeftCount. An empty count is allowed, a text that is no
    // number makes the row an error.
    fields.back() = "many";
    EXPECT_EQ(process(header, fields).row.at("message"),
              "line 7: NorthLeftCount: 'many' is not a number");
}

// Random rows with zero and negative totals, some arms typed.
class RandomRows {
public:
    // The seed is fixed and the numbers come from the engine with %, not from a library
    // distribution, whose results may differ between standard libraries. A failing row therefore
    // comes back on the next run.
    explicit RandomRows(std::uint64_t seed) : m_rng(seed) {}

    // Of 20 outcomes, 5 give 0, 2 a negative total from -500 to -1, 1 a tiny one from 1 to 3 and
    // 12 a total from 1 to 3000. The zeros and negatives lead to divisors of 0, the tiny ones to
    // strong rounding.
    std::string total()
    {
        const std::uint64_t r = m_rng() % 20;
        if (r < 5)
            return "0";
        // The cast comes before the minus sign: negating the unsigned remainder would wrap to a
        // huge number. A remainder of 499 gives -500.
        if (r < 7)
            return std::to_string(-static_cast<int>(m_rng() % 500) - 1);
        if (r < 8)
            return std::to_string(m_rng() % 3 + 1);
        return std::to_string(m_rng() % 3000 + 1);
    }
    std::vector<std::string> totals()
    {
        std::vector<std::string> f;
        for (int i = 0; i < 8; ++i)
            f.push_back(total());
        return f;
    }
    // `percent` out of 100: coin(40) is true for the remainders 0 to 39. It draws from the same
    // engine as the totals, so an added or moved call changes the rows that follow.
    bool coin(int percent) { return static_cast<int>(m_rng() % 100) < percent; }

private:
    std::mt19937_64 m_rng;
};

// "--turn-weights 1,1,1" is "Toedelen": the same output, byte for byte, for
// rows of totals and rows with typed arms, errors included.
TEST(StartsAgree, UnitTurnWeightsGiveTheDefaultOutput)
{
    RandomRows rows(21);
    RowOptions unit;
    // These set weights are the 1,1,1 of the comment above; the other run gets options with none
    // set, so the two take their start from different settings.
    unit.weights = TurnWeights{};
    const Layout totalsOnly = layoutOf(kTotalsHeader);
    const Layout withMovements = layoutOf(movementHeader());
    int errors = 0;
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::string> fields = rows.totals();
        const bool typed = i % 2 == 1;
        if (typed) {
            for (int arm = 0; arm < 4; ++arm) {
                // Drawn once for an arm, so that it has either three values or three empty fields.
                // An arm typed in part would fail on its empty cells.
                const bool given = rows.coin(40);
                for (int turn = 0; turn < 3; ++turn)
                    fields.push_back(given ? rows.total() : "");
            }
        }
        // The layout has to fit the number of fields, 20 with the movements and 8 without;
        // otherwise the row would be refused for its length and no start would be compared.
        const Layout& layout = typed ? withMovements : totalsOnly;
        CsvRecord record;
        record.fields.assign(fields, ',');
        record.line = i + 2;
        std::string byDefault;
        std::string byWeights;
        const RowResult r = processRow(record, layout, {}, ',', "\n", byDefault);
        processRow(record, layout, unit, ',', "\n", byWeights);
        // Stops at the first difference, because a mistake in the start could otherwise be
        // reported thousands of times.
        ASSERT_EQ(byWeights, byDefault);
        errors += r.end == RowEnd::Error ? 1 : 0;
    }
    EXPECT_GT(errors, 0); // the error rows were compared too
}

// Traffic with no arm to leave by starts at 0 whatever the start, as in
// "Toedelen", and the differences say where it is.
TEST(StartsAgree, TrafficWithNowhereToGoIsNoError)
{
    for (const char* weights : {"", "1,1,1", "1,3,1"}) {
        RowOptions options;
        std::string error;
        if (*weights != '\0')
            options.weights = TurnWeights::from(*parseTurns(weights, error));
        // The 100 vehicles enter from East, and the only exit with traffic is East itself, which
        // none of East's movements leads to. The movements stay 0, so the entry lacks 100 - 0 =
        // 100 and the exit has 0 - 100 = -100: the two differences have opposite signs.
        const Processed p =
            process(kTotalsHeader, {"100", "0", "0", "0", "100", "0", "0", "0"}, options);
        EXPECT_EQ(p.row.at("ended"), "stable") << weights;
        EXPECT_EQ(p.row.at("EastRight"), "0") << weights;
        EXPECT_EQ(p.row.at("EastInDiff"), "100") << weights;
        EXPECT_EQ(p.row.at("EastOutDiff"), "-100") << weights;
    }
}

TEST(StartsAgree, SharesOfAnArmWithoutEntryChangeNothingElse)
{
    std::vector<std::string> header = movementHeader();
    // 150 in and 150 out, so no warning gets in the way. WestIn is 0: shares of 30 for each turn
    // divide nothing.
    std::vector<std::string> fields{"50", "0", "0", "100", "0", "0", "0", "150"};
    for (const char* v : {"50", "0", "0"})
        fields.emplace_back(v); // East typed
    for (int i = 0; i < 9; ++i)
        fields.emplace_back("");
    const Processed plain = process(header, fields);
    EXPECT_EQ(plain.row.at("ended"), "stable");
    // The same two vectors grow by a column and a field at a time, after the plain run has been
    // made from them.
    for (const char* share : {"WestRightShare", "WestStraightShare", "WestLeftShare"}) {
        header.emplace_back(share);
        fields.emplace_back("30");
    }
    const Processed withShares = process(header, fields);
    for (int i = 0; i < kCellCount; ++i) {
        const std::string name(cellName(cellAt(i)));
        EXPECT_EQ(withShares.row.at(name), plain.row.at(name)) << name;
    }
    EXPECT_EQ(withShares.row.at("ended"), "stable");
    // The passes must agree too: equal cells alone could hide that the calibration began somewhere
    // else.
    EXPECT_EQ(withShares.row.at("passes"), plain.row.at("passes"));
}

TEST(Layout, WarnsOfColumnsThatLookLikeMisspeltOnes)
{
    std::vector<std::string> header = kTotalsHeader;
    for (const char* name : {"eastrightshare", "EastRightcount", "EastRigthCount",
                             "NorthLeftShares", "naam", "EastRightShare"})
        header.emplace_back(name);
    const std::vector<std::string> warnings = layoutOf(header).warnings();
    // Four of the six names. "naam" is too far from a known column to be a slip, and
    // EastRightShare is spelt right. The warnings follow the order of the columns, so index 2 is
    // EastRigthCount. EastRightShare next to eastrightshare is not a doubled column, as case
    // counts.
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_EQ(warnings[0], "the column eastrightshare is carried through as it stands; did you "
                           "mean EastRightShare? (column names are case-sensitive)");
    EXPECT_NE(warnings[2].find("did you mean EastRightCount?"), std::string::npos);
    EXPECT_NE(warnings[3].find("did you mean NorthLeftShare?"), std::string::npos);
}

TEST(Row, NulInAShareIsShownAsBackslashZero)
{
    std::vector<std::string> header = kTotalsHeader;
    header.emplace_back("EastRightShare");
    std::vector<std::string> fields{"10", "0", "0", "0", "0", "0", "0", "10"};
    // The length of 2 keeps the NUL, where a plain literal would end the string. The "2" is added
    // apart because "\02" in a literal would be read as a single octal character.
    fields.emplace_back(std::string("1\0", 2) + "2");
    const Processed p = process(header, fields);
    EXPECT_EQ(p.row.at("message"), "line 7: EastRightShare: '1\\02' is not a number");
}

TEST(Row, AThousandsLookingDecimalInASemicolonFileIsFlagged)
{
    std::vector<std::string> header = kTotalsHeader;
    header.emplace_back("EastRightCount");
    const Layout layout = layoutOf(header);
    // Flagged is a point followed by exactly three digits, as a spreadsheet writes thousands. A
    // comma is a decimal sign in such a file, "1.23" has two digits after the point, and "1234"
    // has no point.
    for (const auto& [count, flagged] :
         std::vector<std::pair<std::string, bool>>{{"1.234", true},
                                                   {"12.345", true},
                                                   {"1,234", false},
                                                   {"1.23", false},
                                                   {"1234", false}}) {
        std::vector<std::string> fields{"10", "0", "0", "0", "0", "0", "0", "10", count};
        CsvRecord record;
        record.fields.assign(fields, ';');
        std::string out;
        EXPECT_EQ(processRow(record, layout, {}, ';', "\n", out).thousands, flagged) << count;
        // processRow appends, so the first row is cleared before the same fields are run again as
        // a file separated by commas, where a point can only be a decimal one.
        out.clear();
        record.fields.assign(fields, ',');
        EXPECT_FALSE(processRow(record, layout, {}, ',', "\n", out).thousands) << count;
    }
}

TEST(Row, BothMovementsAndSharesSaysHowToReadAnOutputBack)
{
    std::vector<std::string> header = movementHeader();
    header.emplace_back("EastRightShare");
    // The eight totals, then 10, 0, 0 for East; nine empty movements and the share follow in the
    // order of the header. This is what an output looks like when its share column is read in
    // again.
    std::vector<std::string> fields{"10", "0", "0", "0", "0", "0", "0", "10", "10", "0", "0"};
    for (int i = 0; i < 9; ++i)
        fields.emplace_back("");
    fields.emplace_back("100");
    const Processed p = process(header, fields);
    EXPECT_NE(p.row.at("message").find("to read an output back in, leave out its share columns"),
              std::string::npos)
        << p.row.at("message");
}

} // namespace
