// The five ways to start on real counts (tests/batch/data): totals alone,
// shares from an older count, --split, --turn-weights, and the GEH columns.
// The expected estimates were worked out independently of the program (the
// calculation rules followed in exact fractions), the GEH values from them by
// hand.

#include "csv_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using stromarix::batch::test::Outcome;
using stromarix::batch::test::readTable;
using stromarix::batch::test::slurp;
using stromarix::batch::test::Table;
namespace fs = std::filesystem;

namespace {

const fs::path kData = STROMARIX_BATCH_DATA;

Outcome run(const std::string& args)
{
    // CTest runs the cases side by side: one file per process.
    const fs::path err =
        fs::path(::testing::TempDir()) / ("workflow-" + std::to_string(::getpid()) + ".stderr");
    const std::string command =
        std::string("'") + STROMARIX_BATCH_EXE + "' " + args + " 2>'" + err.string() + "'";
    Outcome r;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            r.out.append(buffer, n);
        const int status = ::pclose(p);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    r.err = slurp(err);
    fs::remove(err);
    return r;
}

std::string data(const char* name)
{
    return "'" + (kData / name).string() + "'";
}

// A row of the output by its id.
const std::map<std::string, std::string>& row(const Table& t, const std::string& id)
{
    for (const auto& r : t.rows)
        if (r.at("id") == id)
            return r;
    throw std::runtime_error("no row " + id);
}

struct Check {
    const char* id;
    const char* column;
    const char* value;
};

struct WorkflowCase {
    const char* name;
    const char* args;
    const char* file;
    std::vector<Check> checks;
    const char* summary;
};

std::ostream& operator<<(std::ostream& os, const WorkflowCase& c)
{
    return os << c.name;
}

class Workflow : public ::testing::TestWithParam<WorkflowCase> {};

TEST_P(Workflow, GivesTheEstimatesAndGehWorkedOutByHand)
{
    const WorkflowCase& c = GetParam();
    const Outcome r = run(std::string(c.args) + " " + data(c.file));
    ASSERT_EQ(r.status, 0) << r.err;
    const Table out = readTable(r.out);
    const Table in = readTable(slurp(kData / c.file));
    // Rows in = rows out, and every input column carried through untouched.
    ASSERT_EQ(out.rows.size(), in.rows.size());
    for (std::size_t i = 0; i < in.rows.size(); ++i)
        for (const auto& [name, value] : in.rows[i])
            EXPECT_EQ(out.rows[i].at(name), value) << name;
    for (const Check& k : c.checks)
        EXPECT_EQ(row(out, k.id).at(k.column), k.value) << k.id << " " << k.column;
    EXPECT_NE(r.err.find(c.summary), std::string::npos) << r.err;
}

// GEH = sqrt(2 (M - C)^2 / (M + C)):
//   52 vs 25: sqrt(1458 / 77) = 4.351     58 vs 17: sqrt(3362 / 75) = 6.695
//   44 vs 1: sqrt(3698 / 45) = 9.065      15 vs 21: sqrt(72 / 36) = 1.414
//   18 vs 9: sqrt(162 / 27) = 2.449       23 vs 4: sqrt(722 / 27) = 5.171
//   35 vs 16: sqrt(722 / 51) = 3.763      17 vs 23: sqrt(72 / 40) = 1.342
//   1 vs 4: sqrt(18 / 5) = 1.897
INSTANTIATE_TEST_SUITE_P(
    RealCounts, Workflow,
    ::testing::Values(
        WorkflowCase{"TotalsAlone",
                     "",
                     "toronto_counts.csv",
                     {{"A", "SouthRight", "52"},
                      {"A", "SouthRightGEH", "4.35"},
                      {"A", "WestRight", "58"},
                      {"A", "WestRightGEH", "6.70"},
                      {"A", "NorthLeft", "44"},
                      {"A", "NorthLeftGEH", "9.07"},
                      {"A", "EastRightGEH", ""},
                      {"A", "GEHUnder5", "3"}},
                     "GEH under 5 for 16 of 28 counted movements (57.1 %): below the 85 % aim"},
        WorkflowCase{"Split",
                     "--split 15,70,15",
                     "toronto_counts.csv",
                     {{"N1", "NorthLeft", "15"},
                      {"N1", "NorthLeftGEH", "1.41"},
                      {"N1", "WestLeft", "18"},
                      {"N1", "WestLeftGEH", "2.45"},
                      // South's left turn would go west, where nothing leaves.
                      {"N1", "SouthLeft", "0"},
                      {"N1", "GEHUnder5", "7"}},
                     "GEH under 5 for 28 of 28 counted movements (100.0 %): meets the 85 % aim"},
        WorkflowCase{"TurnWeights",
                     "--turn-weights 1,3,1",
                     "toronto_counts.csv",
                     {{"B", "NorthLeft", "23"},
                      {"B", "NorthLeftGEH", "5.17"},
                      {"B", "WestRight", "35"},
                      {"B", "WestRightGEH", "3.76"},
                      {"B", "GEHUnder5", "6"}},
                     "GEH under 5 for 25 of 28 counted movements (89.3 %): meets the 85 % aim"},
        WorkflowCase{"SharesFromAnOlderCount",
                     "",
                     "toronto_shares.csv",
                     {{"B", "WestLeft", "17"},
                      {"B", "WestLeftGEH", "1,34"},
                      {"B", "NorthLeft", "1"},
                      {"B", "NorthLeftGEH", "1,90"},
                      {"N2", "SouthRight", "8"},
                      {"N2", "SouthRightGEH", "0,00"},
                      {"B", "GEHUnder5", "7"}},
                     "GEH under 5 for 14 of 14 counted movements (100.0 %): meets the 85 % aim"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartOptions, SplitAndTurnWeightsTogetherAreRefused)
{
    const Outcome r = run("--split 15,70,15 --turn-weights 1,3,1 " + data("toronto_counts.csv"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--split and --turn-weights"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(StartOptions, BadSplitsAndWeightsAreRefused)
{
    for (const char* args : {"--split 15,70", "--split 0,0,0", "--split 15,-70,15",
                             "--turn-weights 1,0,1", "--turn-weights 1,x,1"}) {
        const Outcome r = run(std::string(args) + " " + data("toronto_counts.csv"));
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
    }
}

} // namespace
