// Runs the real stromarix-batch as a user would.

#include "csv_support.h"
#include "program_runner.h"

#include <stromarix/calculation.h>

#include "named_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace stromarix;
using stromarix::batch::test::Launch;
using stromarix::batch::test::Outcome;
using stromarix::batch::test::readTable;
using stromarix::batch::test::slurp;
using stromarix::batch::test::Stdio;
using stromarix::batch::test::Table;
using stromarix::batch::test::waitAtMost;
using stromarix::batch::test::waitFor;
namespace fs = std::filesystem;

namespace {

using stromarix::testkit::PrintTo;

void spit(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::path(::testing::TempDir()) / "batch-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path file(const std::string& name, const std::string& text)
    {
        const fs::path p = m_dir / name;
        spit(p, text);
        return p;
    }

    // Runs the program with `input` on standard input; stderrFd, when given,
    // replaces the capture of standard error; closedFd, when given, is one of
    // 0, 1 and 2 that the program finds closed.
    Outcome run(std::vector<std::string> args, const std::string& input = "", int stderrFd = -1,
                int closedFd = -1)
    {
        const fs::path in = file(".stdin", input);
        Launch launch{std::move(args), {Stdio::readFrom(in), Stdio{}, Stdio{}}, {}};
        if (stderrFd >= 0)
            launch.stdio[2] = Stdio::descriptor(stderrFd);
        if (closedFd >= 0)
            launch.stdio[static_cast<std::size_t>(closedFd)] = Stdio::closed();
        const Outcome r = batch::test::runToEnd(std::move(launch), m_dir);
        fs::remove(in);
        return r;
    }

    // The program's exit status, run with the given standard descriptors.
    int statusOf(std::vector<std::string> args, const Stdio& in, const Stdio& out)
    {
        return waitFor(batch::test::start(Launch{std::move(args), {in, out, Stdio{}}, {}}));
    }

    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

const std::string kTotals = "EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut";

// The library's answer for one crossroads, as the window gives it.
struct Expected {
    VolumeSheet sheet;
    CalibrationResult result;
};

Expected byLibrary(const std::array<const char*, 8>& totals)
{
    Expected e;
    const std::array<Cell, 8> cells{Cell::EastIn,  Cell::SouthIn,  Cell::WestIn,  Cell::NorthIn,
                                    Cell::EastOut, Cell::SouthOut, Cell::WestOut, Cell::NorthOut};
    for (std::size_t i = 0; i < cells.size(); ++i)
        e.sheet.SetText(cells[i], totals[i]);
    Distribute(e.sheet);
    e.result = Calibrate(e.sheet);
    return e;
}

std::string join(const std::array<const char*, 8>& values, char sep = ',')
{
    std::string s;
    for (const char* v : values)
        s += (s.empty() ? "" : std::string(1, sep)) + v;
    return s;
}

TEST_F(Program, WorkedExamplesGiveTheLibrarysResults)
{
    const std::vector<std::array<const char*, 8>> examples{
        {"100", "100", "100", "100", "100", "100", "100", "100"},
        {"400", "300", "200", "100", "250", "250", "250", "250"},
        {"1000", "0", "0", "0", "0", "200", "300", "500"},
        {"0", "0", "0", "0", "0", "0", "0", "0"},
        {"100", "100", "100", "100", "100", "100", "100", "90"},
        {" 12", "+7", "$1F", "0x1f", "10", "20", "20", "31"},
    };
    std::string input = kTotals + "\n";
    for (const auto& e : examples)
        input += join(e) + "\n";
    const Outcome r = run({"-", "-j2"}, input);
    ASSERT_EQ(r.status, 0) << r.err;
    const Table t = readTable(r.out);
    ASSERT_EQ(t.rows.size(), examples.size());
    for (std::size_t i = 0; i < examples.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        const Expected e = byLibrary(examples[i]);
        for (int c = 0; c < kCellCount; ++c)
            EXPECT_EQ(t.rows[i].at(std::string(cellName(cellAt(c)))), e.sheet.Text(cellAt(c)))
                << cellName(cellAt(c));
        EXPECT_EQ(t.rows[i].at("passes"), std::to_string(e.result.passes));
        EXPECT_EQ(t.rows[i].at("ended"), "stable");
        EXPECT_EQ(t.rows[i].at("message"), BalanceWarning(e.sheet).value_or(""));
    }
    // The documented calibration of the second example, as an anchor.
    const auto& row = t.rows[1];
    EXPECT_EQ(row.at("EastRight") + " " + row.at("EastStraight") + " " + row.at("EastLeft") + " " +
                  row.at("NorthRight") + " " + row.at("NorthStraight") + " " + row.at("NorthLeft"),
              "115 131 153 30 34 37");
    EXPECT_EQ(row.at("EastOutDiff") + " " + row.at("NorthOutDiff"), "-2 2");
    EXPECT_EQ(row.at("passes"), "7");
    EXPECT_NE(r.err.find("6 rows, 1 warning, 0 cycles, 0 bounds, 0 errors"), std::string::npos)
        << r.err;
}

TEST_F(Program, EveryKindOfBadRowIsReportedInPlace)
{
    const std::string input = "id," + kTotals + "\n" +                 // line 1
                              "good,100,100,100,100,100,100,100,100\n" // 2
                              "value,1.5,0,0,0,0,0,0,0\n"              // 3
                              "few,1,2\n"                              // 4
                              "many,1,1,1,1,1,1,1,1,1\n"               // 5
                              "divide,10,0,0,0,5,5,-5,0\n"             // 6
                              "\"after\"quote,1,1,1,1,1,1,1,1\n"       // 7
                              "\"two\nlines\",0,0,0,0,0,0,0,0\n"       // 8-9
                              "big,2147483648,0,0,0,0,0,0,0\n"         // 10
                              "empty,,0,0,0,0,0,0,0\n"                 // 11
                              "\"open,1,1,1,1,1,1,1,1\n"               // 12
                              "swallowed,1,1,1,1,1,1,1,1\n";
    const fs::path in = file("in.csv", input);
    const Outcome r = run({in.string()});
    EXPECT_EQ(r.status, 1);
    const Table t = readTable(r.out);
    ASSERT_EQ(t.rows.size(), 10u);
    struct Want {
        const char* id;
        const char* ended;
        const char* message;
    };
    const std::vector<Want> want{
        {"good", "stable", ""},
        {"value", "error", "line 3: EastIn: '1.5' is not a valid integer value"},
        {"few", "error", "line 4: 3 fields where the header row has 9"},
        {"many", "error", "line 5: 10 fields where the header row has 9"},
        {"divide", "error", "line 6: Floating point division by zero"},
        {"afterquote", "error", "line 7: text after a closing quote"},
        {"two\nlines", "stable", ""},
        {"big", "error", "line 10: EastIn: '2147483648' is not a valid integer value"},
        {"empty", "error", "line 11: EastIn: '' is not a valid integer value"},
        {"open,1,1,1,1,1,1,1,1\nswallowed,1,1,1,1,1,1,1,1\n", "error",
         "line 12: unterminated quote"},
    };
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].id);
        EXPECT_EQ(t.rows[i].at("id"), want[i].id);
        EXPECT_EQ(t.rows[i].at("ended"), want[i].ended);
        EXPECT_EQ(t.rows[i].at("message").substr(0, std::string(want[i].message).size()),
                  want[i].message);
        EXPECT_EQ(t.rows[i].at("message").empty(), std::string(want[i].message).empty());
    }
    EXPECT_NE(r.err.find("10 rows, 1 warning, 0 cycles, 0 bounds, 8 errors"), std::string::npos)
        << r.err;
    // The field beyond the header's count stays in the row, at its end.
    const std::size_t many = r.out.find("\nmany,") + 1;
    ASSERT_NE(many, 0u);
    const std::string line = r.out.substr(many, r.out.find('\n', many) - many);
    EXPECT_TRUE(line.ends_with(",line 5: 10 fields where the header row has 9,1")) << line;
}

TEST_F(Program, NulInANumberIsShownInTheMessage)
{
    const std::string input = kTotals + "\n1" + '\0' + "2,0,0,0,0,0,0,0\n";
    const Outcome r = run({"-"}, input);
    EXPECT_EQ(r.status, 1);
    const Table t = readTable(r.out);
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].at("EastIn"), std::string("1\0"
                                                  "2",
                                                  3)); // carried as it was
    EXPECT_EQ(t.rows[0].at("message"), "line 2: EastIn: '1\\02' is not a valid integer value");
}

TEST_F(Program, SemicolonByteOrderMarkAndCrLfAreKept)
{
    const std::string input = "\xEF\xBB\xBF"
                              "naam;EastIn;SouthIn;WestIn;NorthIn;EastOut;SouthOut;WestOut;NorthOut"
                              "\r\n"
                              "Kruising 1;400;300;200;100;250;250;250;250\r\n"
                              "Kruising 2;1,5;0;0;0;0;0;0;0\r\n";
    const Outcome r = run({"-"}, input);
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.out.rfind("\xEF\xBB\xBF"
                          "naam;EastIn;",
                          0),
              0u)
        << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.find("\r\n") + 1); // first line ends in CR LF
    const Table t = readTable(r.out);
    EXPECT_EQ(t.separator, ';');
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.header.front(), "naam"); // the mark is not part of the name
    EXPECT_EQ(t.rows[0].at("naam"), "Kruising 1");
    EXPECT_EQ(t.rows[0].at("EastRight"), "115");
    EXPECT_EQ(t.rows[0].at("passes"), "7");
    EXPECT_EQ(t.rows[1].at("message"), "line 3: EastIn: '1,5' is not a valid integer value; "
                                       "--round rounds decimals to whole vehicles");

    // Same numbers as the comma-separated form.
    const Outcome comma =
        run({"-"}, "naam," + kTotals + "\nKruising 1,400,300,200,100,250,250,250,250\n");
    const Table c = readTable(comma.out);
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_EQ(c.rows[0], t.rows[0]);
}

TEST_F(Program, OtherColumnsAreCarriedThroughInPlace)
{
    const std::string header = "id,NorthOut,name,EastIn,SouthIn,WestIn,NorthIn,EastOut,"
                               "SouthOut,WestOut,EastRight,x,EastStraight";
    const std::string input = header + "\n" +
                              "7,250,\"Markt; \"\"oost\"\"\nhoek\",400,300,200,100,250,250,250,,"
                              "52.1,\n"
                              "8,100,plein,100,100,100,100,100,100,100,50,4.9,20\n";
    const Outcome r = run({"-"}, input);
    ASSERT_EQ(r.status, 0) << r.err;
    const Table t = readTable(r.out);
    ASSERT_EQ(t.rows.size(), 2u);
    const std::vector<std::string> firstColumns(t.header.begin(), t.header.begin() + 13);
    std::vector<std::string> inputColumns;
    std::stringstream names(header);
    for (std::string n; std::getline(names, n, ',');)
        inputColumns.push_back(n);
    EXPECT_EQ(firstColumns, inputColumns);
    EXPECT_EQ(t.header[13], "EastLeft");
    EXPECT_EQ(t.rows[0].at("id"), "7");
    EXPECT_EQ(t.rows[0].at("name"), "Markt; \"oost\"\nhoek");
    EXPECT_EQ(t.rows[0].at("x"), "52.1");
    EXPECT_EQ(t.rows[0].at("EastRight"), "115");
    EXPECT_EQ(t.rows[0].at("EastStraight"), "131");
    EXPECT_EQ(t.rows[0].at("ended"), "stable");
    EXPECT_EQ(t.rows[1].at("name"), "plein");
    EXPECT_EQ(t.rows[1].at("x"), "4.9");

    // Row 8 has movement values for East: calibrated as typed, the column it
    // lacks counting as the window's untouched "0"; the arms without any
    // column start from "Toedelen".
    VolumeSheet sheet;
    for (Cell c : {Cell::EastIn, Cell::SouthIn, Cell::WestIn, Cell::NorthIn, Cell::EastOut,
                   Cell::SouthOut, Cell::WestOut, Cell::NorthOut})
        sheet.Write(c, 100);
    VolumeSheet distributed = sheet;
    Distribute(distributed);
    for (Arm a : {Arm::South, Arm::West, Arm::North})
        for (Cell c : movementsFrom(a))
            sheet.SetText(c, distributed.Text(c));
    sheet.Write(Cell::EastRight, 50);
    sheet.Write(Cell::EastStraight, 20);
    const CalibrationResult result = Calibrate(sheet);
    for (Cell c : movementCells())
        EXPECT_EQ(t.rows[1].at(std::string(cellName(c))), sheet.Text(c)) << cellName(c);
    EXPECT_EQ(t.rows[1].at("passes"), std::to_string(result.passes));
}

struct StatusCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string err; // part of standard error; empty: nothing at all on it
    std::string out; // part of standard output; empty: nothing at all on it
};

class ExitStatus : public Program, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ExitStatus, TellsHowTheRunWent)
{
    const StatusCase& c = GetParam();
    const Outcome r = run(c.args, c.input);
    EXPECT_EQ(r.status, c.status) << r.err;
    // Every text contains the empty one: an empty expectation is compared whole.
    if (c.err.empty())
        EXPECT_EQ(r.err, "");
    else
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.out.empty())
        EXPECT_EQ(r.out, "");
    else
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitStatus,
    ::testing::Values(
        StatusCase{
            "AllRowsCalculated", {"-"}, kTotals + "\n1,1,1,1,1,1,1,1\n", 0, "1 row,", "stable"},
        StatusCase{"HeaderOnly", {"-"}, kTotals + "\n", 0, "0 rows", "passes,ended,message"},
        StatusCase{"PassBoundIsNoError",
                   {"--max-passes", "3", "-"},
                   kTotals + "\n400,300,200,100,250,250,250,250\n",
                   0,
                   "1 bound",
                   ",3,bound,"},
        StatusCase{"DistributeOnly",
                   {"--distribute-only", "-"},
                   kTotals + "\n100,100,100,100,100,100,100,100\n",
                   0,
                   "1 row,",
                   "33,33,1,-1,1,-1,1,-1,1,-1,0,distributed,"},
        StatusCase{"SomeRowInError",
                   {"-"},
                   kTotals + "\n1,1,1,1,1,1,1,1\nx,1,1,1,1,1,1,1\n",
                   1,
                   "1 error",
                   "error"},
        StatusCase{"MissingColumn",
                   {"-"},
                   "EastIn,SouthIn\n1,2\n",
                   2,
                   "lacks the column(s) WestIn, NorthIn, EastOut",
                   ""},
        StatusCase{"EmptyInput", {"-"}, "", 2, "the input is empty", ""},
        StatusCase{"NoSuchFile",
                   {"/nonexistent/in.csv"},
                   "",
                   2,
                   "cannot open the input /nonexistent/in.csv",
                   ""},
        StatusCase{"NoInputNamed", {}, "", 2, "INPUT is required", ""},
        StatusCase{"UnknownOption", {"--fast", "-"}, "", 2, "--fast", ""},
        StatusCase{"BadWorkerCount", {"-j", "0", "-"}, "", 2, "--jobs", ""},
        StatusCase{"OutputInMissingFolder",
                   {"-", "-o", "/nonexistent/out.csv"},
                   kTotals + "\n",
                   2,
                   "cannot create a file in the folder",
                   ""},
        StatusCase{"OutputCannotBeWritten",
                   {"-", "-o", "/dev/full"},
                   kTotals + "\n1,1,1,1,1,1,1,1\n",
                   2,
                   "cannot write the output",
                   ""},
        StatusCase{"Help", {"--help"}, "", 0, "", "--distribute-only"},
        StatusCase{"Version", {"--version"}, "", 0, "", "stromarix-batch " STROMARIX_VERSION},
        StatusCase{
            "QuietSaysNothing", {"-q", "-"}, kTotals + "\n1,1,1,1,1,1,1,1\n", 0, "", "stable"}),
    stromarix::testkit::caseName);

TEST_F(Program, QuietLeavesStandardErrorEmpty)
{
    EXPECT_EQ(run({"--quiet", "-"}, kTotals + "\n1,1,1,1,1,1,1,1\n").err, "");
    // Also with more workers asked for than there are cores.
    std::string rows = kTotals + "\n";
    for (int i = 0; i < 2000; ++i)
        rows += "400,300,200,100,250,250,250,250\n";
    EXPECT_EQ(run({"-q", "-j", "1024", "-"}, rows).err, "");
    EXPECT_EQ(run({"-"}, kTotals + "\n1,1,1,1,1,1,1,1\n").err.rfind("stromarix-batch: 1 row, ", 0),
              0u);
}

TEST_F(Program, RefusesToWriteOverTheInput)
{
    const std::string input = kTotals + "\n1,1,1,1,1,1,1,1\n";
    const fs::path in = file("in.csv", input);
    fs::create_hard_link(in, m_dir / "hard.csv");
    fs::create_symlink(in, m_dir / "soft.csv");
    for (const fs::path& out :
         {in, m_dir / "." / "in.csv", m_dir / "hard.csv", m_dir / "soft.csv"}) {
        SCOPED_TRACE(out.string());
        const Outcome r = run({in.string(), "-o", out.string()});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("refusing to write over the input file"), std::string::npos) << r.err;
        EXPECT_EQ(slurp(in), input);
    }
    // Also when the input comes in on standard input.
    EXPECT_EQ(statusOf({"-", "-o", in.string()}, Stdio::readFrom(in), Stdio{}), 2);
    EXPECT_EQ(slurp(in), input);
    // And when standard output is appended to the input.
    EXPECT_EQ(statusOf({in.string()}, Stdio{}, Stdio::appendTo(in)), 2);
    EXPECT_EQ(slurp(in), input);
    EXPECT_EQ(listing(), (std::vector<std::string>{"hard.csv", "in.csv", "soft.csv"}));
}

TEST_F(Program, OutputFileGetsWhatStandardOutputWouldAndNoLeftovers)
{
    std::string input = "id," + kTotals + "\n";
    for (int i = 0; i < 2000; ++i)
        input += std::to_string(i) + ",400,300,200,100,250,250,250,250\n";
    const fs::path in = file("in.csv", input);
    const fs::path out = file("out.csv", "old contents\n");
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const Outcome toFile = run({in.string(), "-o", out.string(), "-j2"});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    const Outcome toStdout = run({in.string()});
    EXPECT_EQ(slurp(out), toStdout.out);
    EXPECT_EQ(fs::status(out).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(listing(), (std::vector<std::string>{"in.csv", "out.csv"}));
}

// Where -o writes when it names a link, or a name as long as a name may be.
struct OutputNameCase {
    const char* name;
    std::string output;                                     // -o, in the test's folder
    std::vector<std::pair<std::string, std::string>> links; // link, where it points
    std::vector<std::string> folders;                       // made first
    std::string written;                                    // the file that gets the output
};

class OutputName : public Program, public ::testing::WithParamInterface<OutputNameCase> {};

TEST_P(OutputName, WritesTheFileMeantAndLeavesNothingElse)
{
    const OutputNameCase& c = GetParam();
    for (const std::string& f : c.folders)
        fs::create_directory(m_dir / f);
    for (const auto& [link, target] : c.links)
        fs::create_symlink(target, m_dir / link);
    const std::string input = kTotals + "\n1,1,1,1,1,1,1,1\n";
    const fs::path in = file("in.csv", input);
    const Outcome expected = run({in.string()});
    const Outcome r = run({in.string(), "-o", (m_dir / c.output).string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(m_dir / c.written), expected.out);
    for (const auto& [link, target] : c.links)
        EXPECT_TRUE(fs::is_symlink(m_dir / link)) << link; // still a link
    // Nothing beside what the case made: no temporary left, no stray file.
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(m_dir))
        files += e.is_regular_file() && !e.is_symlink() ? 1 : 0;
    EXPECT_EQ(files, 2u); // in.csv and the output
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputName,
    ::testing::Values(
        OutputNameCase{"DanglingLink", "out.csv", {{"out.csv", "real.csv"}}, {}, "real.csv"},
        OutputNameCase{"DanglingLinkIntoFolder",
                       "out.csv",
                       {{"out.csv", "sub/real.csv"}},
                       {"sub"},
                       "sub/real.csv"},
        OutputNameCase{"ChainOfLinks",
                       "a.csv",
                       {{"a.csv", "sub/b.csv"}, {"sub/b.csv", "../c.csv"}},
                       {"sub"},
                       "c.csv"},
        // 248 and 255 bytes, within the 255 a name may have; the
        // temporary's name would not be, as it stood.
        OutputNameCase{
            "LongName", std::string(244, 'n') + ".csv", {}, {}, std::string(244, 'n') + ".csv"},
        OutputNameCase{
            "LongestName", std::string(251, 'n') + ".csv", {}, {}, std::string(251, 'n') + ".csv"}),
    stromarix::testkit::caseName);

TEST_F(Program, DanglingLinkIntoAMissingFolderIsRefusedByName)
{
    fs::create_symlink("nowhere/real.csv", m_dir / "out.csv");
    const fs::path in = file("in.csv", kTotals + "\n1,1,1,1,1,1,1,1\n");
    const Outcome r = run({in.string(), "-o", (m_dir / "out.csv").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot create a file in the folder of"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nowhere/real.csv"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_symlink(m_dir / "out.csv"));
}

// With a standard descriptor closed, the next file opened would take its
// number: the temporary output could pass for the input, or the input for
// the output. The run must fail as one on a stream it cannot use.
struct ClosedCase {
    const char* name;
    int closed;
    std::vector<std::string> args; // IN stands for the input file, OUT for -o's
    std::string err;               // part of standard error
};

class ClosedDescriptor : public Program, public ::testing::WithParamInterface<ClosedCase> {};

TEST_P(ClosedDescriptor, FailsAsOnAStreamThatCannotBeUsed)
{
    const ClosedCase& c = GetParam();
    const std::string input = kTotals + "\n1,1,1,1,1,1,1,1\n";
    const fs::path in = file("in.csv", input);
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
        a = a == "IN" ? in.string() : a == "OUT" ? (m_dir / "out.csv").string() : a;
    const Outcome r = run(args, input, -1, c.closed);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(slurp(in), input);
    EXPECT_EQ(listing(), std::vector<std::string>{"in.csv"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedDescriptor,
    ::testing::Values(
        ClosedCase{"StandardInput", 0, {"-", "-o", "OUT"}, "cannot read standard input"},
        ClosedCase{"StandardOutput", 1, {"IN"}, "cannot write the output"}),
    stromarix::testkit::caseName);

TEST_F(Program, EndlessHeaderIsRefusedAtTheRecordBound)
{
    const Outcome r = run({"/dev/zero"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the header row cannot be read: record longer than 1 MiB"),
              std::string::npos)
        << r.err;
}

// The record bound counts bytes: a header of tens of thousands of short
// columns is well within it.
TEST_F(Program, ManyColumnsWithinTheBoundAreCarried)
{
    const std::string empties(40000, ',');
    const Outcome r = run({"-"}, "x" + empties + "," + kTotals + "\n" + "y" + empties +
                                     ",400,300,200,100,250,250,250,250\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Table t = readTable(r.out);
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].at("x"), "y");
    EXPECT_EQ(t.rows[0].at("EastRight"), "115");
}

// Writes what it can to a pipe whose reader may have ended, without the
// SIGPIPE that would end the test; the number of bytes written.
std::size_t feedPipe(int fd, const std::string& text)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ::sigaction(SIGPIPE, &ignore, &before);
    std::size_t sent = 0;
    for (int i = 0; i < 2000 && sent < text.size(); ++i) {
        const ssize_t n = ::write(fd, text.data() + sent, text.size() - sent);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EPIPE)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::sigaction(SIGPIPE, &before, nullptr);
    return sent;
}

// Which temporary files -o and --report make: ".out.csv.XXXXXX", ".rep.html.XXXXXX".
struct InterruptCase {
    const char* name;
    bool output;
    bool report;
    int signal;
};

class Interrupted : public Program, public ::testing::WithParamInterface<InterruptCase> {
protected:
    // Starts a run on a pipe that has had a header and a row, and waits
    // until its temporary files are there. The pipe's writing end is `feed`.
    pid_t startWaitingRun(const InterruptCase& c, int& feed)
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return -1;
        std::vector<std::string> args{"-"};
        if (c.output)
            args.insert(args.end(), {"-o", (m_dir / "out.csv").string()});
        if (c.report)
            args.insert(args.end(), {"--report", (m_dir / "rep.html").string()});
        const pid_t pid =
            batch::test::start(Launch{args, {Stdio::descriptor(pipeFds[0]), {}, {}}, {pipeFds[1]}});
        ::close(pipeFds[0]);
        feed = pipeFds[1];
        const std::string part = "id," + kTotals + ",EastRightCount\nA,1,1,1,1,1,1,1,1,1\n";
        if (::write(feed, part.data(), part.size()) != static_cast<ssize_t>(part.size()))
            return pid;
        const std::size_t expected = (c.output ? 1u : 0u) + (c.report ? 1u : 0u);
        for (int i = 0; i < 500 && temporaries() < expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return pid;
    }

    std::size_t temporaries() const
    {
        std::size_t n = 0;
        for (const std::string& name : listing())
            n += name.rfind(".out.csv.", 0) == 0 || name.rfind(".rep.html.", 0) == 0 ? 1 : 0;
        return n;
    }
};

TEST_P(Interrupted, LeavesNoFileBehind)
{
    const InterruptCase& c = GetParam();
    int feed = -1;
    const pid_t pid = startWaitingRun(c, feed);
    ASSERT_GT(pid, 0);
    // The program now waits for more input with its temporary files open.
    EXPECT_EQ(temporaries(), (c.output ? 1u : 0u) + (c.report ? 1u : 0u));
    ::kill(pid, c.signal);
    EXPECT_EQ(waitAtMost(pid, 60), 128 + c.signal);
    ::close(feed);
    EXPECT_EQ(listing(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, Interrupted,
                         ::testing::Values(InterruptCase{"OutputTerm", true, false, SIGTERM},
                                           InterruptCase{"ReportTerm", false, true, SIGTERM},
                                           InterruptCase{"BothTerm", true, true, SIGTERM},
                                           InterruptCase{"BothInt", true, true, SIGINT},
                                           InterruptCase{"BothHup", true, true, SIGHUP}),
                         stromarix::testkit::caseName);

// A signal that was ignored when the run started (nohup, trap '' HUP, a
// background job's SIGINT) stays ignored: the run goes on to the end.
class IgnoredSignal : public Interrupted {};

TEST_P(IgnoredSignal, DoesNotEndTheRun)
{
    const InterruptCase& c = GetParam();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(c.signal, &ignore, &before), 0);
    int feed = -1;
    const pid_t pid = startWaitingRun(c, feed); // inherits the ignored signal
    ::sigaction(c.signal, &before, nullptr);
    ASSERT_GT(pid, 0);
    ::kill(pid, c.signal);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string rest = "B,2,2,2,2,2,2,2,2,2\n";
    EXPECT_EQ(feedPipe(feed, rest), rest.size());
    ::close(feed);
    EXPECT_EQ(waitAtMost(pid, 60), 0);
    EXPECT_EQ(readTable(slurp(m_dir / "out.csv")).rows.size(), 2u);
    EXPECT_NE(slurp(m_dir / "rep.html").find("</html>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, IgnoredSignal,
                         ::testing::Values(InterruptCase{"Hup", true, true, SIGHUP},
                                           InterruptCase{"Int", true, true, SIGINT}),
                         stromarix::testkit::caseName);

// A fatal write error with workers ends the run at once, although the input
// is a pipe that stays open: the reader does not wait for more input first.
TEST_F(Program, FailedWriteDoesNotWaitForTheInputToEnd)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // A file size limit stands in for a full disk: the header fits, the
    // first rows do not. The limit is set once the program waits for its
    // input, and the signal it would raise is ignored when the program
    // starts, so that the write fails instead.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &before), 0);
    const fs::path err = m_dir / ".stderr";
    const pid_t pid =
        batch::test::start(Launch{{"-", "-j2", "-o", (m_dir / "out.csv").string()},
                                  {Stdio::descriptor(pipeFds[0]), Stdio{}, Stdio::writeTo(err)},
                                  {pipeFds[1]}});
    ::sigaction(SIGXFSZ, &before, nullptr);
    ASSERT_GT(pid, 0);
    const struct rlimit limit {
        4096, 4096
    };
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);
    ::close(pipeFds[0]);
    // Enough rows for a few chunks, then the pipe stays open and silent.
    std::string rows = kTotals + "\n";
    for (int i = 0; i < 20000; ++i)
        rows += "400,300,200,100,250,250,250,250\n";
    ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK); // the run may end before it reads all
    feedPipe(pipeFds[1], rows);
    const int status = waitAtMost(pid, 60);
    ::close(pipeFds[1]);
    EXPECT_EQ(status, 2) << "-2: still running with the input open";
    EXPECT_NE(slurp(err).find("cannot write the output: File too large"), std::string::npos)
        << slurp(err);
    fs::remove(err);
    EXPECT_EQ(listing(), std::vector<std::string>{});
}

TEST_F(Program, WorkerCountAndInputKindDoNotChangeTheOutput)
{
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> volume(0, 3000);
    std::string input = "id;" + kTotals + "\n";
    std::replace(input.begin(), input.end(), ',', ';');
    for (int i = 0; i < 3000; ++i) {
        std::array<int, 8> v{};
        for (int& x : v)
            x = volume(rng);
        input += std::to_string(i);
        for (int x : v)
            input += ";" + std::to_string(x);
        if (i % 97 == 0)
            input += ";extra"; // a bad row now and then
        input += "\n";
    }
    const fs::path in = file("in.csv", input);
    const Outcome one = run({in.string(), "-j1"});
    ASSERT_EQ(one.status, 1) << one.err;
    EXPECT_EQ(readTable(one.out).rows.size(), 3000u);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{in.string(), "-j2"}, {in.string(), "-j3"}, {"-", "-j2"}}) {
        const Outcome other = run(args, input);
        EXPECT_EQ(other.status, 1);
        EXPECT_TRUE(other.out == one.out) << args[1];
    }
}

// Any two of the input, the older count, the output, the report and
// standard output that are one file under two names are refused before the
// run, and every file stays as it was.
struct OneFileCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links; // link, where it points
    std::vector<std::string> args; // IN: the input; names in the test's folder
    Stdio out;       // standard output; REP, OLD: appended to the report, the older count
    std::string err; // part of standard error
};

class OneFile : public Program, public ::testing::WithParamInterface<OneFileCase> {};

TEST_P(OneFile, IsRefusedBeforeTheRun)
{
    const OneFileCase& c = GetParam();
    const std::string input = "id," + kTotals + ",EastRightCount\nA,1,1,1,1,1,1,1,1,1\n";
    const fs::path in = file("in.csv", input);
    const fs::path rep = file("rep.html", "old report\n");
    const std::string older = "id,EastRightCount\nA,4\n";
    const fs::path old = file("old.csv", older);
    for (const auto& [link, target] : c.links)
        fs::create_symlink(target, m_dir / link);
    const std::vector<std::string> before = listing();
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(a == "IN"                         ? in.string()
                       : a.starts_with("-") || a == "id" ? a
                                                         : (m_dir / a).string());
    Stdio out = c.out;
    if (out.path == "REP")
        out.path = rep.string();
    else if (out.path == "OLD")
        out.path = old.string();
    const Outcome r = batch::test::runToEnd(Launch{args, {Stdio{}, out, Stdio{}}, {}}, m_dir);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(slurp(in), input);
    EXPECT_EQ(slurp(rep), "old report\n");
    EXPECT_EQ(slurp(old), older);
    EXPECT_EQ(listing(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneFile,
    ::testing::Values(
        OneFileCase{"OutputLinkToReport",
                    {{"lnk.csv", "rep.html"}},
                    {"IN", "-o", "lnk.csv", "--report", "rep.html"},
                    {},
                    "the report and the output need different files"},
        OneFileCase{"ReportDanglingLinkToOutput",
                    {{"lnk.html", "out.csv"}},
                    {"IN", "-o", "out.csv", "--report", "lnk.html"},
                    {},
                    "the report and the output need different files"},
        OneFileCase{"TwoSpellingsOfANewFile",
                    {},
                    {"IN", "-o", "new.csv", "--report", "./new.csv"},
                    {},
                    "the report and the output need different files"},
        OneFileCase{"ReportIsInput",
                    {{"lnk.html", "in.csv"}},
                    {"IN", "--report", "lnk.html"},
                    {},
                    "refusing to write the report over the input file"},
        OneFileCase{"ReportIsStandardOutput",
                    {},
                    {"IN", "--report", "rep.html"},
                    Stdio::appendTo("REP"),
                    "the report and the output need different files"},
        OneFileCase{"BothOnStandardOutputsPipe",
                    {},
                    {"IN", "-o", "/dev/stdout", "--report", "/dev/stdout"},
                    Stdio::pipe(),
                    "the report and the output need different files"},
        OneFileCase{"OutputIsTheOlderCount",
                    {},
                    {"IN", "--prior-counts", "old.csv", "--key", "id", "-o", "old.csv"},
                    {},
                    "refusing to write the output over the older count"},
        OneFileCase{"ReportIsTheOlderCount",
                    {},
                    {"IN", "--prior-counts", "old.csv", "--key", "id", "--report", "old.csv"},
                    {},
                    "refusing to write the report over the older count"},
        OneFileCase{"OutputLinkToTheOlderCount",
                    {{"lnk.csv", "old.csv"}},
                    {"IN", "--prior-counts", "old.csv", "--key", "id", "-o", "lnk.csv"},
                    {},
                    "refusing to write the output over the older count"},
        OneFileCase{"StandardOutputAppendsToTheOlderCount",
                    {},
                    {"IN", "--prior-counts", "old.csv", "--key", "id"},
                    Stdio::appendTo("OLD"),
                    "refusing to write the output over the older count"},
        OneFileCase{"OlderCountIsTheInput",
                    {{"lnk.csv", "in.csv"}},
                    {"IN", "--prior-counts", "lnk.csv", "--key", "id", "-o", "out.csv"},
                    {},
                    "is the input"},
        OneFileCase{"OutputLinkToTheCounts",
                    {{"lnk.csv", "old.csv"}},
                    {"IN", "--counts", "old.csv", "--key", "id", "-o", "lnk.csv"},
                    {},
                    "refusing to write the output over the counts"},
        OneFileCase{"StandardOutputAppendsToTheCounts",
                    {},
                    {"IN", "--counts", "old.csv", "--key", "id"},
                    Stdio::appendTo("OLD"),
                    "refusing to write the output over the counts"},
        OneFileCase{"ReportIsTheCounts",
                    {},
                    {"IN", "--counts", "old.csv", "--key", "id", "--report", "old.csv"},
                    {},
                    "refusing to write the report over the counts"},
        OneFileCase{"CountsAreTheInput",
                    {{"lnk.csv", "in.csv"}},
                    {"IN", "--counts", "lnk.csv", "--key", "id", "-o", "out.csv"},
                    {},
                    "is the input"},
        OneFileCase{"CountsAreTheOlderCount",
                    {{"lnk.csv", "old.csv"}},
                    {"IN", "--prior-counts", "old.csv", "--counts", "lnk.csv", "--key", "id"},
                    {},
                    "--prior-counts and --counts name one file"}),
    stromarix::testkit::caseName);

// The output is put in place before the report: when the report cannot
// be, the output is there all the same, and the message names the report.
TEST_F(Program, OutputIsCommittedBeforeTheReport)
{
    int feed = -1;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const fs::path out = m_dir / "out.csv";
    const fs::path rep = m_dir / "rep.html";
    const fs::path err = m_dir / ".stderr";
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = batch::test::start(
        Launch{{"-", "-o", out.string(), "--report", rep.string()},
               {Stdio::descriptor(pipeFds[0]), Stdio{}, Stdio::descriptor(errFd)},
               {pipeFds[1]}});
    ::close(errFd);
    ::close(pipeFds[0]);
    feed = pipeFds[1];
    ASSERT_GT(pid, 0);
    const std::string input = kTotals + ",EastRightCount\n1,1,1,1,1,1,1,1,1\n";
    EXPECT_EQ(feedPipe(feed, input), input.size());
    // Once both temporary files are open, a folder that is not empty takes
    // the report's name: no file can be renamed over it.
    bool open = false;
    for (int i = 0; i < 500 && !open; ++i) {
        int temporaries = 0;
        for (const std::string& name : listing())
            temporaries += name.rfind(".out.csv.", 0) == 0 || name.rfind(".rep.html.", 0) == 0;
        open = temporaries == 2;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(open);
    fs::create_directory(rep);
    spit(rep / "keep", "");
    ::close(feed);
    EXPECT_EQ(waitAtMost(pid, 60), 2);
    const std::string said = slurp(err);
    fs::remove(err);
    EXPECT_NE(said.find("cannot rename the finished report to"), std::string::npos) << said;
    EXPECT_EQ(readTable(slurp(out)).rows.size(), 1u);
    EXPECT_EQ(listing(), (std::vector<std::string>{"out.csv", "rep.html"}));
}

// -o and --report name a device or a pipe (/dev/stdout when standard output
// is a pipe): written directly, as cp does.
TEST_F(Program, StandardOutputByNameIsWrittenDirectly)
{
    const std::string input = kTotals + ",EastRightCount\n1,1,1,1,1,1,1,1,1\n";
    const fs::path in = file("in.csv", input);
    const Outcome plain = run({in.string()});
    ASSERT_EQ(plain.status, 0);
    auto throughPipe = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {in.string(), "-q"});
        const Outcome r =
            batch::test::runToEnd(Launch{args, {Stdio{}, Stdio::pipe(), Stdio{}}, {}}, m_dir);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    EXPECT_EQ(throughPipe({"-o", "/dev/stdout"}), plain.out);
    const std::string page =
        throughPipe({"-o", (m_dir / "out.csv").string(), "--report", "/dev/stdout"});
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u) << page.substr(0, 100);
    EXPECT_EQ(slurp(m_dir / "out.csv"), plain.out);
    // And when standard output is the input, the same refusal as for -o.
    EXPECT_EQ(statusOf({in.string(), "-o", "/dev/stdout"}, Stdio{}, Stdio::appendTo(in)), 2);
    EXPECT_EQ(slurp(in), input);
    EXPECT_EQ(listing(), (std::vector<std::string>{"in.csv", "out.csv"}));
}

// What goes wrong with the report is said of the report, not of -o.
struct ReportTroubleCase {
    const char* name;
    std::vector<std::string> args; // IN: the input
    std::string err;               // part of standard error
};

class ReportTrouble : public Program, public ::testing::WithParamInterface<ReportTroubleCase> {};

TEST_P(ReportTrouble, NamesTheReport)
{
    const ReportTroubleCase& c = GetParam();
    const fs::path in = file("in.csv", kTotals + ",EastRightCount\n1,1,1,1,1,1,1,1,1\n");
    fs::create_directory(m_dir / "folder");
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(a == "IN" ? in.string() : a == "FOLDER" ? (m_dir / "folder").string() : a);
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // The message is the report's, not the output's: no -o in it, the
    // test's own folder (whose random name may hold "-o") left out.
    std::string said = r.err;
    for (std::size_t at; (at = said.find(m_dir.string())) != std::string::npos;)
        said.erase(at, m_dir.string().size());
    EXPECT_EQ(said.find("-o"), std::string::npos) << r.err;
    EXPECT_EQ(listing(), (std::vector<std::string>{"folder", "in.csv"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportTrouble,
    ::testing::Values(
        ReportTroubleCase{
            "Folder", {"IN", "--report", "FOLDER"}, "is a folder; name a file with --report"},
        ReportTroubleCase{"FullDisk", {"IN", "--report", "/dev/full"}, "cannot write the report"},
        ReportTroubleCase{"Dash", {"IN", "--report", "-"}, "--report writes a file"},
        ReportTroubleCase{"Empty", {"IN", "--report", ""}, "--report needs a file name"}),
    stromarix::testkit::caseName);

// In a folder where no file can be made, the output and the report are
// written in place. A run that is refused leaves them, and the older count,
// as they were; one that starts writes the output there. As root, whom no
// folder's permissions stop, the program runs as nobody.
struct InPlaceCase {
    const char* name;
    std::vector<std::string> args; // files in the folder; "<" before a name: standard input
    int status;
    std::string err; // part of standard error
};

class InPlace : public Program, public ::testing::WithParamInterface<InPlaceCase> {
protected:
    Outcome runIn(const fs::path& folder, const std::vector<std::string>& args)
    {
        Launch launch;
        launch.asNobody = true;
        for (const std::string& a : args) {
            if (a.starts_with("<"))
                launch.stdio[0] = Stdio::readFrom(folder / a.substr(1));
            else // the files' names, and no other argument, have a dot
                launch.args.push_back(a.find('.') == std::string::npos ? a : (folder / a).string());
        }
        return runToEnd(launch, m_dir);
    }
};

TEST_P(InPlace, RefusedRunLeavesEveryFileAsItWas)
{
    if (::geteuid() == 0 && !fs::exists(stromarix::batch::test::kSetpriv))
        GTEST_SKIP() << "run as root, this needs setpriv (util-linux) to run the program as nobody";
    const InPlaceCase& c = GetParam();
    const fs::path folder = m_dir / "closed";
    fs::create_directory(folder);
    const std::string input = "id," + kTotals + ",EastRightCount\nA,1,1,1,1,1,1,1,1,1\n";
    const std::string older = "id,EastRightCount\nA,4\n";
    spit(folder / "in.csv", input);
    spit(folder / "old.csv", older);
    spit(folder / "out.csv", "old output\n");
    spit(folder / "rep.html", "old report\n");
    spit(folder / "bad.csv", "id,EastIn\nA,1\n");
    for (const char* name : {"out.csv", "rep.html", "old.csv"})
        fs::permissions(folder / name, fs::perms::all & ~fs::perms::owner_exec &
                                           ~fs::perms::group_exec & ~fs::perms::others_exec);
    fs::permissions(m_dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const Outcome r = runIn(folder, c.args);
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(slurp(folder / "in.csv"), input);
    EXPECT_EQ(slurp(folder / "old.csv"), older);
    if (c.status == 0) {
        const Table out = readTable(slurp(folder / "out.csv"));
        ASSERT_EQ(out.rows.size(), 1u);
        EXPECT_EQ(out.rows[0].at("ended"), "stable");
        return;
    }
    EXPECT_EQ(slurp(folder / "out.csv"), "old output\n");
    EXPECT_EQ(slurp(folder / "rep.html"), "old report\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InPlace,
    ::testing::Values(
        InPlaceCase{"MissingOlderCount",
                    {"in.csv", "--prior-counts", "missing.csv", "--key", "id", "-o", "out.csv",
                     "--report", "rep.html"},
                    2,
                    "cannot open"},
        InPlaceCase{"OlderCountWithoutTheKey",
                    {"in.csv", "--prior-counts", "bad.csv", "--key", "site", "-o", "out.csv",
                     "--report", "rep.html"},
                    2,
                    "no key column site"},
        InPlaceCase{"InputWithoutTheKey",
                    {"bad.csv", "--prior-counts", "old.csv", "--key", "id", "-o", "out.csv"},
                    2,
                    "lacks the column"},
        InPlaceCase{
            "LearningFromStandardInput",
            {"--turn-weights", "learn", "-", "<in.csv", "-o", "out.csv", "--report", "rep.html"},
            2,
            "reads the input twice"},
        InPlaceCase{"HeaderLacksTotals",
                    {"bad.csv", "-o", "out.csv", "--report", "rep.html"},
                    2,
                    "lacks the column"},
        InPlaceCase{"OutputIsTheOlderCount",
                    {"in.csv", "--prior-counts", "old.csv", "--key", "id", "-o", "old.csv"},
                    2,
                    "over the older count"},
        InPlaceCase{"CountsInTheInputAndFromAFile",
                    {"in.csv", "--counts", "old.csv", "--key", "id", "-o", "out.csv", "--report",
                     "rep.html"},
                    2,
                    "give the counts in one place"},
        InPlaceCase{"OutputIsTheCounts",
                    {"in.csv", "--counts", "old.csv", "--key", "id", "-o", "old.csv"},
                    2,
                    "over the counts"},
        InPlaceCase{"ARunThatStarts",
                    {"in.csv", "--prior-counts", "old.csv", "--key", "id", "-o", "out.csv"},
                    0,
                    "1 row"}),
    stromarix::testkit::caseName);

// Learning reads the input, then the run reads it again from the same open
// file: an input that grows in between is noticed, and nothing is written.
TEST_F(Program, LearningStopsWhenTheInputChangesUnderIt)
{
    std::string input = "id," + kTotals + ",EastRightCount,EastStraightCount,EastLeftCount\n";
    for (int i = 0; i < 4000; ++i)
        input += std::to_string(i) + ",300,200,100,400,250,250,250,250,40,160,70\n";
    const fs::path in = file("in.csv", input);
    const fs::path out = m_dir / "out.csv";
    const fs::path err = m_dir / ".stderr";
    const pid_t pid = batch::test::start(
        Launch{{"--turn-weights", "learn", in.string(), "-o", out.string(), "-j1"},
               {Stdio{}, Stdio{}, Stdio::writeTo(err)},
               {}});
    ASSERT_GT(pid, 0);
    // Once the program reads the input (it has looked at its size and time
    // on opening it), a row is added to it.
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    bool reading = false;
    for (int i = 0; i < 5000 && !reading; ++i) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(proc / "fd", ec)) {
            if (fs::read_symlink(e.path(), ec) != in)
                continue;
            std::ifstream info(proc / "fdinfo" / e.path().filename());
            std::string field;
            long long position = 0;
            while (info >> field && field != "pos:")
                ;
            reading = reading || (info >> position && position > 0);
        }
        if (!reading)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(reading);
    std::ofstream(in, std::ios::app) << "late,1,1,1,1,1,1,1,1,1,1,1\n";
    EXPECT_EQ(waitAtMost(pid, 120), 2);
    const std::string said = slurp(err);
    fs::remove(err);
    EXPECT_NE(said.find("changed while it was read"), std::string::npos) << said;
    EXPECT_EQ(listing(), (std::vector<std::string>{"in.csv"}));
}

// A column of the input named start is the user's: carried through as it
// stands. How each arm began goes in startedFrom, which an output read back
// in has filled again.
TEST_F(Program, TheUsersStartColumnIsKept)
{
    const std::string header = "id,start," + kTotals + ",SouthLeftCount,NorthLeftCount\n";
    // West has no exit: South's left turn leads there, so an arm whose older
    // count only turned left starts as "Toedelen".
    const fs::path in = file("in.csv", header + "A,07:00,0,100,100,100,100,100,0,100,5,30\n");
    const fs::path old =
        file("old.csv", "id,SouthRightCount,SouthStraightCount,SouthLeftCount,WestRightCount\n"
                        "A,0,0,9,4\n");
    const Outcome prior = run({in.string(), "--prior-counts", old.string(), "--key", "id"});
    ASSERT_EQ(prior.status, 0) << prior.err;
    const Table first = readTable(prior.out);
    ASSERT_EQ(first.rows.size(), 1u);
    EXPECT_EQ(first.rows[0].at("start"), "07:00");
    EXPECT_EQ(first.rows[0].at("startedFrom"), "toedelen/toedelen/prior-counts/toedelen");

    const Outcome learn = run({in.string(), "--turn-weights", "learn"});
    ASSERT_EQ(learn.status, 0) << learn.err;
    const Table learned = readTable(learn.out);
    ASSERT_EQ(learned.rows.size(), 1u);
    EXPECT_EQ(learned.rows[0].at("start"), "07:00");
    EXPECT_EQ(learned.rows[0].at("startedFrom").rfind("weights 1,", 0), 0u);

    // Read back in, its movements replaced by the split: every arm but
    // South, whose left turn is all the split gives and leads into West,
    // starts from the split.
    const fs::path back = file("back.csv", prior.out);
    const Outcome again = run({back.string(), "--split", "0,0,100", "--distribute-only"});
    ASSERT_EQ(again.status, 0) << again.err;
    const Table second = readTable(again.out);
    ASSERT_EQ(second.rows.size(), 1u);
    EXPECT_EQ(second.header, first.header);
    EXPECT_EQ(second.rows[0].at("start"), "07:00");
    EXPECT_EQ(second.rows[0].at("startedFrom"), "split/toedelen/split/split");
}

// Count columns, and every row in error: the report and the summary say that
// no counted row could be estimated, not that there are no counts.
TEST_F(Program, AllRowsInErrorSayNoCountedRowCouldBeEstimated)
{
    const fs::path in = file("in.csv", kTotals + ",EastRightCount\nx,1,1,1,1,1,1,1,5\n"
                                                 "1,1,1,1,1,1,1,1,1,1,1\n");
    const fs::path rep = m_dir / "rep.html";
    const Outcome r = run({in.string(), "--report", rep.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(slurp(rep).find("No counted row could be estimated: 2 rows ended in error"),
              std::string::npos);
    EXPECT_NE(r.err.find("no counted row could be estimated"), std::string::npos) << r.err;
}

// Learning from counted rows that all end in error claims no weight, and the
// report draws no curve of shares that were never measured.
TEST_F(Program, LearningFromRowsAllInErrorClaimsNothing)
{
    // Shares that cannot split the entry, and a total that is no number.
    const fs::path in =
        file("in.csv", kTotals + ",EastRightShare,EastStraightShare,EastLeftShare,EastRightCount\n"
                                 "100,1,1,1,25,25,25,28,0,0,0,5\n"
                                 "x,1,1,1,1,1,1,1,,,,5\n");
    const fs::path rep = m_dir / "rep.html";
    const Outcome r = run({in.string(), "--turn-weights", "learn", "--report", rep.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("learned straight weight"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no counted row could be estimated to learn from: straight weight 3"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(slurp(rep).find("learned straight weight"), std::string::npos);
}

// A pseudo-terminal for standard error; reads what the program wrote to it.
class Terminal {
public:
    Terminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
    }
    ~Terminal()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    int slave() const { return m_slave; }
    std::string drain()
    {
        ::fcntl(m_master, F_SETFL, O_NONBLOCK);
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(m_master, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

private:
    int m_master = -1;
    int m_slave = -1;
};

// Runs with standard error on a terminal.
class OnATerminal : public Program {
protected:
    // What the run showed on the terminal; the run must succeed.
    std::string shown(const std::vector<std::string>& args, const std::string& input = "")
    {
        Terminal tty;
        if (tty.slave() < 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return {};
        }
        const Outcome r = run(args, input, tty.slave());
        EXPECT_EQ(r.status, 0) << r.err;
        return tty.drain();
    }
};

TEST_F(OnATerminal, ProgressOnlyOnATerminalAndForAFile)
{
    std::string input = kTotals + "\n";
    for (int i = 0; i < 500; ++i)
        input += "400,300,200,100,250,250,250,250\n";
    const fs::path in = file("in.csv", input);
    const std::string onTerminal = shown({in.string()});
    EXPECT_NE(onTerminal.find("rows/s"), std::string::npos) << onTerminal;
    // Only a carriage return and blanks: a dumb terminal shows escapes.
    EXPECT_EQ(onTerminal.find('\x1b'), std::string::npos) << onTerminal;
    EXPECT_NE(onTerminal.find("500 rows, 0 warnings"), std::string::npos) << onTerminal;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-"}, std::vector<std::string>{"--quiet", in.string()}})
        EXPECT_EQ(shown(args, input).find("rows/s"), std::string::npos) << args[0];
    // Not a terminal: the summary alone.
    const Outcome plain = run({in.string()});
    EXPECT_EQ(plain.err.find("rows/s"), std::string::npos);
}

// Learning, which may take a while before the first row is written, shows
// how far it has come too, and blanks its line before the run's.
TEST_F(OnATerminal, LearningShowsItsProgress)
{
    std::string input = kTotals + ",EastRightCount,EastStraightCount,EastLeftCount\n";
    for (int i = 0; i < 300; ++i)
        input += "400,300,200,100,250,250,250,250,40,160,70\n";
    const fs::path in = file("in.csv", input);
    const std::string onTerminal = shown({in.string(), "--turn-weights", "learn"});
    const std::size_t learning = onTerminal.find("learning from 300 counted rows");
    const std::size_t running = onTerminal.find("rows/s");
    ASSERT_NE(learning, std::string::npos) << onTerminal;
    ASSERT_NE(running, std::string::npos) << onTerminal;
    EXPECT_LT(learning, running);
    EXPECT_NE(onTerminal.find("learned straight weight"), std::string::npos) << onTerminal;
}

std::string squeezed(const std::string& text)
{
    std::string out;
    std::istringstream words(text);
    for (std::string w; words >> w;)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// The option's long name ("--output"), or the first word for INPUT.
std::string optionKey(const std::string& tag)
{
    const std::size_t dashes = tag.find("--");
    if (dashes != std::string::npos) {
        std::size_t end = dashes + 2;
        while (end < tag.size() &&
               (std::islower(static_cast<unsigned char>(tag[end])) != 0 || tag[end] == '-'))
            ++end;
        return tag.substr(dashes, end - dashes);
    }
    std::istringstream words(tag);
    std::string first;
    words >> first;
    return first;
}

// Roff text as it reads: font changes, escapes and quotes taken out.
std::string plainRoff(const std::string& line)
{
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'f')
            i += 2; // \fB, \fI, \fR
        else if (line[i] != '\\' && line[i] != '"')
            out += line[i];
    }
    return out;
}

// Options and their descriptions as --help shows them.
std::map<std::string, std::string> helpOptions(const std::string& help)
{
    std::map<std::string, std::string> options;
    std::istringstream lines(help);
    std::string key;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  ", 0) != 0) {
            key.clear();
            continue;
        }
        if (line[2] != ' ') { // a name, maybe with its description beside it
            const std::size_t gap = line.find("  ", 2);
            key = optionKey(line.substr(2, gap == std::string::npos ? gap : gap - 2));
            options[key] = gap == std::string::npos ? "" : squeezed(line.substr(gap));
        } else if (!key.empty()) {
            options[key] = squeezed(options[key] + " " + line);
        }
    }
    return options;
}

// The same from the man page's OPTIONS section (.TP, a tag line, the text).
std::map<std::string, std::string> manOptions(const std::string& page)
{
    std::map<std::string, std::string> options;
    std::istringstream lines(page);
    bool inOptions = false;
    std::string key;
    bool tagNext = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".SH", 0) == 0) {
            inOptions = line == ".SH OPTIONS";
            continue;
        }
        if (!inOptions)
            continue;
        if (line == ".TP") {
            tagNext = true;
            continue;
        }
        if (tagNext) {
            key = optionKey(plainRoff(line.substr(line.find(' ') + 1)));
            options[key] = "";
            tagNext = false;
        } else if (!key.empty()) {
            std::string text = line;
            for (std::size_t dash; (dash = text.find("\\-")) != std::string::npos;)
                text.erase(dash, 1);
            options[key] = squeezed(options[key] + " " + text);
        }
    }
    return options;
}

TEST_F(Program, ManualPageListsTheOptionsOfHelp)
{
    const Outcome help = run({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::map<std::string, std::string> fromHelp = helpOptions(help.out);
    EXPECT_EQ(fromHelp.size(), 15u); // INPUT and fourteen options
    EXPECT_EQ(fromHelp.count("--max-passes"), 1u);
    EXPECT_EQ(manOptions(slurp(STROMARIX_BATCH_MAN)), fromHelp);
}

TEST_F(Program, ManualPageIsDated)
{
    std::istringstream page(slurp(STROMARIX_BATCH_MAN));
    std::string title;
    std::getline(page, title);
    // The release's date and version, as the project gives them.
    const std::string expected =
        ".TH STROMARIX-BATCH 1 \"" STROMARIX_RELEASE_DATE "\" \"Stromarix " STROMARIX_VERSION "\" ";
    EXPECT_EQ(title.substr(0, expected.size()), expected);
}

std::vector<std::string> wordsOf(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::size_t longestLine(const std::string& text)
{
    std::istringstream lines(text);
    std::size_t longest = 0;
    for (std::string line; std::getline(lines, line);)
        longest = std::max(longest, line.size());
    return longest;
}

// A terminal wraps a line as long as itself: the help's lines stay shorter,
// broken between words, and Windows' ways to ask for it give the same text.
TEST_F(Program, HelpIsBrokenBetweenWordsWithinEightyColumns)
{
    const Outcome help = run({"--help"});
    ASSERT_EQ(help.status, 0);
    EXPECT_LT(longestLine(help.out), 80u) << help.out;
    EXPECT_NE(help.out.find(" (through\n                              a temporary file"),
              std::string::npos); // a long description, broken in its column
    for (const char* other : {"-?", "/?"}) {
        const Outcome r = run({other});
        EXPECT_EQ(r.status, 0) << other;
        EXPECT_EQ(r.out, help.out) << other;
    }
}

// The help to a terminal 60 columns wide, as it shows it.
TEST_F(Program, HelpFollowsTheTerminalsWidth)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = 60;
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);

    const pid_t pid =
        batch::test::start(Launch{{"--help"}, {Stdio{}, Stdio::writeTo(terminal), Stdio{}}, {}});
    ASSERT_GT(pid, 0);
    std::string shown;
    char buffer[4096];
    // Read until the program's end closes the terminal's last writer.
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(waitFor(pid), 0);
    ::close(master);
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());

    EXPECT_LT(longestLine(shown), 60u) << shown;
    EXPECT_EQ(wordsOf(shown), wordsOf(run({"--help"}).out));
    // An option's description stays in its column.
    EXPECT_NE(shown.find("\n  -o,--output FILE            Write to FILE instead of\n"
                         "                              standard output"),
              std::string::npos)
        << shown;
}

} // namespace
