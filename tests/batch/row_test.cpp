#include "csv_support.h"
#include "row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace stromarix;
using namespace stromarix::batch;
using stromarix::batch::test::readTable;

namespace {

const std::vector<std::string> kTotalsHeader{"EastIn",  "SouthIn",  "WestIn",  "NorthIn",
                                             "EastOut", "SouthOut", "WestOut", "NorthOut"};

Layout layoutOf(const std::vector<std::string>& header)
{
    std::string error;
    Layout layout = Layout::fromHeader(header, error);
    EXPECT_EQ(error, "");
    return layout;
}

// One row through processRow, read back by column name.
struct Processed {
    RowResult result;
    std::map<std::string, std::string> row;
};

Processed process(const std::vector<std::string>& header, const std::vector<std::string>& fields,
                  const RowOptions& options = {})
{
    const Layout layout = layoutOf(header);
    CsvRecord record;
    record.fields = fields;
    record.line = 7;
    std::string text;
    appendLine(text, layout.outputHeader(), ',', "\n");
    Processed p;
    p.result = processRow(record, layout, options, ',', "\n", text);
    const auto table = readTable(text);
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
    ASSERT_EQ(h.size(), 11u + 11u + 8u + 3u);
    EXPECT_EQ(std::vector<std::string>(h.begin(), h.begin() + 11),
              (std::vector<std::string>{"id", "NorthOut", "EastIn", "SouthIn", "WestIn", "NorthIn",
                                        "EastOut", "SouthOut", "WestOut", "EastLeft", "note"}));
    EXPECT_EQ(h[11], "EastRight");
    EXPECT_EQ(h[12], "EastStraight");
    EXPECT_EQ(h[13], "SouthRight"); // EastLeft is already there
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
    for (int i = kVolumeCellCount; i < kCellCount; ++i)
        header.emplace_back(cellName(cellAt(i)));
    header.insert(header.end(), {"passes", "ended", "message"});
    EXPECT_EQ(layoutOf(header).outputHeader(), header);
}

struct HeaderErrorCase {
    const char* name;
    std::vector<std::string> header;
    std::string error;
};

std::ostream& operator<<(std::ostream& os, const HeaderErrorCase& c)
{
    return os << c.name;
}

class LayoutError : public ::testing::TestWithParam<HeaderErrorCase> {};

TEST_P(LayoutError, SaysWhatToFix)
{
    std::string error;
    Layout::fromHeader(GetParam().header, error);
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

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
    [](const auto& info) { return std::string(info.param.name); });

// The window's way: the sheet the program would have after the same actions.
VolumeSheet byLibrary(const std::vector<std::string>& header,
                      const std::vector<std::string>& fields, bool distribute,
                      CalibrationResult& result)
{
    VolumeSheet sheet;
    for (std::size_t i = 0; i < header.size(); ++i)
        sheet.SetText(*cellFromName(header[i]), fields[i]);
    if (distribute)
        Distribute(sheet);
    result = Calibrate(sheet);
    return sheet;
}

struct ActionCase {
    const char* name;
    std::vector<std::string> header;
    std::vector<std::string> fields;
    bool distributed; // what the window user would have pressed first
};

std::ostream& operator<<(std::ostream& os, const ActionCase& c)
{
    return os << c.name;
}

class RowActions : public ::testing::TestWithParam<ActionCase> {};

TEST_P(RowActions, MatchTheWindow)
{
    const ActionCase& c = GetParam();
    CalibrationResult expected;
    const VolumeSheet sheet = byLibrary(c.header, c.fields, c.distributed, expected);
    const Processed p = process(c.header, c.fields);
    for (int i = 0; i < kCellCount; ++i)
        EXPECT_EQ(p.row.at(std::string(cellName(cellAt(i)))), sheet.Text(cellAt(i)))
            << cellName(cellAt(i));
    EXPECT_EQ(p.row.at("passes"), std::to_string(expected.passes));
    EXPECT_EQ(p.row.at("ended"), "stable");
}

std::vector<std::string> withMovements(std::vector<std::string> totals,
                                       const std::vector<std::string>& movements)
{
    totals.insert(totals.end(), movements.begin(), movements.end());
    return totals;
}

std::vector<std::string> movementHeader()
{
    std::vector<std::string> h = kTotalsHeader;
    for (Cell c : movementCells())
        h.emplace_back(cellName(c));
    return h;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowActions,
    ::testing::Values(
        ActionCase{"NoMovementColumns",
                   kTotalsHeader,
                   {"400", "300", "200", "100", "250", "250", "250", "250"},
                   true},
        ActionCase{"AllMovementsEmpty", movementHeader(),
                   withMovements({"400", "300", "200", "100", "250", "250", "250", "250"},
                                 std::vector<std::string>(12, "")),
                   true},
        // Typed movements are calibrated as they stand, not distributed anew.
        ActionCase{"TypedMovements", movementHeader(),
                   withMovements({"400", "300", "200", "100", "250", "250", "250", "250"},
                                 {"200", "100", "100", "100", "100", "100", "50", "50", "100", "30",
                                  "30", "40"}),
                   false},
        ActionCase{"TypedZerosStayZero", movementHeader(),
                   withMovements({"100", "100", "100", "100", "100", "100", "100", "100"},
                                 {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}),
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Row, SomeMovementsEmptyIsTheWindowsConversionError)
{
    std::vector<std::string> movements(12, "");
    movements[4] = "50"; // SouthStraight typed, the rest left empty
    const Processed p =
        process(movementHeader(),
                withMovements({"100", "100", "100", "100", "100", "100", "100", "100"}, movements));
    EXPECT_EQ(p.result.end, RowEnd::Error);
    EXPECT_EQ(p.row.at("ended"), "error");
    // Eleven cells hold the same empty text; the message names the one the
    // calibration read, the first movement.
    EXPECT_EQ(p.row.at("message"), "line 7: EastRight: '' is not a valid integer value");
    EXPECT_EQ(p.row.at("passes"), "1");
}

TEST(Row, ErrorKeepsWhatTheSheetHeldAndNamesTheCell)
{
    // Exit half-pass of pass 1 scales the movements into North (NorthOut 0):
    // EastRight becomes 0 and SouthStraight then divides 0 by 0.
    std::vector<std::string> movements(12, "0");
    movements[0] = "5"; // EastRight
    const Processed p = process(movementHeader(),
                                withMovements({"0", "0", "0", "0", "0", "0", "0", "0"}, movements));
    EXPECT_EQ(p.row.at("ended"), "error");
    EXPECT_EQ(p.row.at("message"), "line 7: Invalid floating point operation");
    EXPECT_EQ(p.row.at("EastRight"), "0");  // written before the failure
    EXPECT_EQ(p.row.at("EastInDiff"), "0"); // never updated
    EXPECT_EQ(p.row.at("passes"), "1");

    const Processed bad = process(kTotalsHeader, {"1", "2", "3x", "4", "1", "2", "3", "4"});
    EXPECT_EQ(bad.row.at("message"), "line 7: WestIn: '3x' is not a valid integer value");
    EXPECT_EQ(bad.row.at("WestIn"), "3x");
    EXPECT_EQ(bad.row.at("passes"), "0");
}

TEST(Row, ErrorWinsOverWarningButTheWarningIsCounted)
{
    // Totals 10 in and 5 out; the share of EastLeft divides by
    // SouthOut + WestOut + NorthOut = 5 - 5 + 0.
    const Processed p = process(kTotalsHeader, {"10", "0", "0", "0", "5", "5", "-5", "0"});
    EXPECT_TRUE(p.result.warning);
    EXPECT_EQ(p.result.end, RowEnd::Error);
    EXPECT_EQ(p.row.at("message"), "line 7: Floating point division by zero");

    const Processed w =
        process(kTotalsHeader, {"100", "100", "100", "100", "100", "100", "100", "90"});
    EXPECT_TRUE(w.result.warning);
    EXPECT_EQ(w.row.at("ended"), "stable");
    EXPECT_EQ(w.row.at("message"),
              "De totale som van ingaande intensiteiten is niet gelijk aan de totale som van "
              "uitgaande intensiteiten! (400 versus 390)");
}

TEST(Row, DistributeOnlyRedistributesTypedMovements)
{
    RowOptions options;
    options.distributeOnly = true;
    const Processed p =
        process(movementHeader(),
                withMovements({"100", "100", "100", "100", "100", "100", "100", "100"},
                              std::vector<std::string>(12, "7")),
                options);
    EXPECT_EQ(p.row.at("EastRight"), "33");
    EXPECT_EQ(p.row.at("NorthLeft"), "33");
    EXPECT_EQ(p.row.at("EastInDiff"), "1");
    EXPECT_EQ(p.row.at("passes"), "0");
    EXPECT_EQ(p.row.at("ended"), "distributed");
}

TEST(Row, PassBoundEndsTheCalibration)
{
    RowOptions options;
    options.maxPasses = 3; // this crossroads needs 7
    const Processed p =
        process(kTotalsHeader, {"400", "300", "200", "100", "250", "250", "250", "250"}, options);
    EXPECT_EQ(p.result.end, RowEnd::Bound);
    EXPECT_EQ(p.row.at("ended"), "bound");
    EXPECT_EQ(p.row.at("passes"), "3");
}

TEST(Row, BadRecordKeepsItsFieldsAndLeavesResultsEmpty)
{
    const std::vector<std::string> header{"id",       "EastIn",   "SouthIn",  "WestIn",
                                          "NorthIn",  "EastOut",  "SouthOut", "WestOut",
                                          "NorthOut", "EastRight"};
    const Processed p = process(header, {"k1", "5", "6"});
    EXPECT_EQ(p.row.at("id"), "k1");
    EXPECT_EQ(p.row.at("SouthIn"), "6");
    EXPECT_EQ(p.row.at("WestIn"), "");
    EXPECT_EQ(p.row.at("EastRight"), "");
    EXPECT_EQ(p.row.at("EastInDiff"), "");
    EXPECT_EQ(p.row.at("passes"), "");
    EXPECT_EQ(p.row.at("message"), "line 7: 3 fields where the header row has 10");
}

} // namespace
