// The own console's choices: which start waits for a key, what each dropped
// file gives, the output names a drop claims, and the language it speaks.

#include "files.h"
#include "named_cases.h"
#include "own_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace stromarix::batch {
namespace {

using stromarix::testkit::PrintTo;

using Arguments = std::vector<std::string>;

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test works in a folder of its own, and the fixture's fields record what the console and the
// run were asked to do. The callbacks from console() and run() hold `this`, so they may not
// outlive the test.
class OwnConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "-" + test->name();
        // A parameterised test has slashes in its names, as in "Cases/CompleteCommandLine"; left
        // in, they would be read as folders.
        std::replace(name.begin(), name.end(), '/', '-');
        // The clock's count keeps apart two runs of the same test, so that neither finds the
        // other's files.
        m_dir = fs::temp_directory_path() /
                (name + "-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        // With an error code, a folder that cannot be removed does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    std::string file(const std::string& name, const std::string& text = "x\n") const
    {
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before its path is returned.
        std::ofstream(m_dir / name, std::ios::binary) << text;
        return (m_dir / name).string();
    }
    // Only builds the path and makes nothing, so it also serves for files that must be missing and
    // for expected outputs.
    std::string at(const std::string& name) const { return (m_dir / name).string(); }

    std::vector<std::string> filesThere() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        // A directory is listed in no particular order; sorting lets the tests compare whole
        // lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    // A console that keeps what is said and counts the waits, and a run
    // that keeps its command lines and answers `status`.
    OwnConsole console(Language language = Language::English)
    {
        OwnConsole c;
        c.language = language;
        c.folder = "C:\\Programma's\\Stromarix\\";
        c.width = 80;
        // Appends, so a test that starts the console more than once clears m_said between the
        // starts.
        c.say = [this](const std::string& text) { m_said += text; };
        c.waitForKey = [this] { ++m_waits; };
        return c;
    }
    // Writes no file itself: whatever output is found after such a run was made by the code under
    // test.
    CommandLineRun run(int status)
    {
        return [this, status](const Arguments& arguments) {
            m_runs.push_back(arguments);
            return status;
        };
    }

    fs::path m_dir;
    std::string m_said;
    int m_waits = 0;
    std::vector<Arguments> m_runs;
};

struct LanguageCase {
    const char* name;
    // A Windows language identifier: the low ten bits give the language, the bits above them the
    // region. 0x0413 and 0x0813 both leave 0x13, Dutch.
    std::uint16_t id;
    Language language;
};

class DisplayLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(DisplayLanguage, DutchForEveryDutchOnly)
{
    EXPECT_EQ(languageOf(GetParam().id), GetParam().language);
}

// Korean (0x12) and Norwegian (0x14) lie on either side of Dutch (0x13), and Frisian shares its
// country but not its language; a test on a range or on the region would fail here.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayLanguage,
    ::testing::Values(LanguageCase{"DutchNetherlands", 0x0413, Language::Dutch},
                      LanguageCase{"DutchBelgium", 0x0813, Language::Dutch},
                      LanguageCase{"DutchNeutral", 0x0013, Language::Dutch},
                      LanguageCase{"EnglishUnitedStates", 0x0409, Language::English},
                      LanguageCase{"EnglishUnitedKingdom", 0x0809, Language::English},
                      LanguageCase{"German", 0x0407, Language::English},
                      LanguageCase{"Korean", 0x0412, Language::English},
                      LanguageCase{"Norwegian", 0x0414, Language::English},
                      LanguageCase{"Frisian", 0x0462, Language::English},
                      LanguageCase{"Unknown", 0x0000, Language::English}),
    testkit::caseName);

// Started by a script, a scheduled task or a launcher that makes a console
// for it: nobody is there to press a key.
struct CommandLineCase {
    const char* name;
    Arguments arguments; // IN: the input
};

class CompleteCommandLine : public OwnConsoleTest,
                            public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CompleteCommandLine, RunsAsGivenAndNeverWaits)
{
    const std::string in = file("in.csv");
    Arguments arguments{"stromarix-batch.exe"};
    // Only an argument that is exactly IN is replaced; the file's path is not known until the test
    // has its folder.
    for (const std::string& a : GetParam().arguments)
        arguments.push_back(a == "IN" ? in : a);
    // The run answers 1, not 0, so that a status lost on the way back would show.
    EXPECT_EQ(runInOwnConsole(arguments, run(1), console()), 1);
    EXPECT_EQ(m_runs, std::vector<Arguments>{arguments});
    EXPECT_EQ(m_waits, 0);
    EXPECT_EQ(m_said, "");
    // No output name was claimed: a drop would have left an in-uitkomst.csv here.
    EXPECT_EQ(filesThere(), std::vector<std::string>{"in.csv"});
}

// Each case has something besides plain file names, if only a lone dash, and that is enough not to
// count as a drop.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompleteCommandLine,
    ::testing::Values(CommandLineCase{"QuietWithOutput", {"IN", "-q", "-o", "uit.csv"}},
                      CommandLineCase{"Output", {"IN", "-o", "uit.csv"}},
                      CommandLineCase{"Report", {"IN", "--report", "r.html"}},
                      CommandLineCase{"QuietFirst", {"-q", "IN"}},
                      CommandLineCase{"InputAndADash", {"IN", "-"}},
                      CommandLineCase{"WindowsHelp", {"/?"}}, CommandLineCase{"Help", {"--help"}},
                      CommandLineCase{"Version", {"--version"}}),
    testkit::caseName);

TEST_F(OwnConsoleTest, DoubleClickExplainsInTheDisplayLanguageAndWaits)
{
    for (const Language language : {Language::English, Language::Dutch}) {
        m_said.clear();
        m_waits = 0;
        // The program's name alone, as a double click gives it. The run is never called, so the 0
        // is the console's own answer.
        EXPECT_EQ(runInOwnConsole({"stromarix-batch.exe"}, run(0), console(language)), 0);
        EXPECT_TRUE(m_runs.empty());
        EXPECT_EQ(m_waits, 1);
        const bool dutch = language == Language::Dutch;
        EXPECT_NE(m_said.find(dutch ? "Sleep een of meer CSV-bestanden op stromarix-batch.exe"
                                    : "drop one or more CSV files on stromarix-batch.exe"),
                  std::string::npos)
            << m_said;
        EXPECT_NE(m_said.find(dutch ? "NAAM-uitkomst.csv" : "NAME-uitkomst.csv"), std::string::npos)
            << m_said;
        EXPECT_NE(m_said.find("C:\\Programma's\\Stromarix\\"), std::string::npos) << m_said;
        const std::string last = dutch ? "\nDruk op een toets om dit venster te sluiten.\n"
                                       : "\nPress any key to close this window.\n";
        // The min keeps the start of substr from wrapping below zero when less was said than the
        // expected ending; the comparison then fails instead of substr throwing.
        EXPECT_EQ(m_said.substr(m_said.size() - std::min(m_said.size(), last.size())), last);
        // Broken to the console's width, never by the console.
        std::size_t start = 0;
        // Measures each line without its newline. Nothing is left over after the last one, since
        // the text was just seen to end in a newline. At most 79 characters pass, as a line of 80
        // would fill the console's row.
        for (std::size_t end; (end = m_said.find('\n', start)) != std::string::npos;
             start = end + 1)
            EXPECT_LT(end - start, 80u) << m_said.substr(start, end - start);
    }
}

// Names come from the input's name without its extension. b-uitkomst.csv is there already, so
// b.txt gets b-uitkomst-2.csv; a.csv takes a-uitkomst.csv, so a.txt, third in the drop, gets
// a-uitkomst-2.csv.
TEST_F(OwnConsoleTest, EachDroppedFileGetsItsOwnOutputAndOneWait)
{
    const std::string a = file("a.csv");
    const std::string b = file("b.txt");
    const std::string aText = file("a.txt");
    const std::string kept = file("b-uitkomst.csv", "kept\n");
    EXPECT_EQ(runInOwnConsole({"stromarix-batch.exe", a, b, aText}, run(1), console()), 1);
    const std::vector<Arguments> expected{
        {"stromarix-batch.exe", a, "-o", at("a-uitkomst.csv")},
        {"stromarix-batch.exe", b, "-o", at("b-uitkomst-2.csv")},
        {"stromarix-batch.exe", aText, "-o", at("a-uitkomst-2.csv")}};
    EXPECT_EQ(m_runs, expected);
    EXPECT_EQ(m_waits, 1);
    EXPECT_EQ(slurp(kept), "kept\n");
    // In each expected command line, element 1 is the input and element 3 the output after -o. A
    // file's header has to come before the line that names its results.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string header =
            "stromarix-batch: file " + std::to_string(i + 1) + " of 3: " + expected[i][1] + "\n";
        const std::string result = "stromarix-batch: the results are in " + expected[i][3] + "\n";
        const std::size_t h = m_said.find(header);
        EXPECT_NE(h, std::string::npos) << m_said;
        EXPECT_LT(h, m_said.find(result)) << m_said;
    }
}

TEST_F(OwnConsoleTest, DroppedFileSaysWhereItsResultsAreInTheDisplayLanguage)
{
    const std::string in = file("tellingen.csv");
    EXPECT_EQ(runInOwnConsole({"stromarix-batch.exe", in}, run(0), console(Language::Dutch)), 0);
    // Compared whole: a single file gets no "file 1 of 1" line before its result.
    EXPECT_EQ(m_said, "stromarix-batch: de uitkomst staat in " + at("tellingen-uitkomst.csv") +
                          "\n\nDruk op een toets om dit venster te sluiten.\n");
    EXPECT_EQ(m_waits, 1);
}

// The status of the worst: a failed file among good ones is not lost.
TEST_F(OwnConsoleTest, FailedDropLeavesNoEmptyOutputAndSaysSo)
{
    const std::string good = file("goed.csv");
    const std::string missing = at("ontbreekt.csv");
    // The missing file comes first in the drop and fails with 2, the good one after it gives 0;
    // returning the last status would give 0.
    const auto statusByInput = [&](const Arguments& arguments) {
        m_runs.push_back(arguments);
        return arguments[1] == missing ? 2 : 0;
    };
    for (const Language language : {Language::English, Language::Dutch}) {
        m_said.clear();
        EXPECT_EQ(runInOwnConsole({"stromarix-batch.exe", missing, good}, statusByInput,
                                  console(language)),
                  2);
        EXPECT_NE(m_said.find(language == Language::Dutch
                                  ? "geen uitkomst voor " + missing +
                                        "; de melding hierboven zegt waarom\n"
                                  : "no results for " + missing + "; the message above says why\n"),
                  std::string::npos)
            << m_said;
    }
    // The good file was run once for each language, and the second round found goed-uitkomst.csv
    // taken. Nothing is left under ontbreekt's name. The numbered name sorts first because '-'
    // comes before '.'.
    EXPECT_EQ(filesThere(),
              (std::vector<std::string>{"goed-uitkomst-2.csv", "goed-uitkomst.csv", "goed.csv"}));
}

// A run that fails after its output is complete (a report it cannot
// rename) keeps that output.
TEST_F(OwnConsoleTest, FailedRunKeepsAnOutputItWrote)
{
    const std::string in = file("in.csv");
    // Writes beside the output and renames over it, so the file under the claimed name is no
    // longer the one the claim made. Judging by the status of 2 alone would delete finished
    // results.
    const auto writes = [&](const Arguments& arguments) {
        const fs::path temp = m_dir / ".tijdelijk";
        std::ofstream(temp, std::ios::binary) << "EastIn\n";
        fs::rename(temp, arguments[3]);
        return 2;
    };
    EXPECT_EQ(runInOwnConsole({"stromarix-batch.exe", in}, writes, console()), 2);
    EXPECT_EQ(slurp(at("in-uitkomst.csv")), "EastIn\n");
}

TEST_F(OwnConsoleTest, ClaimedNamesSkipWhatIsThereAndAreMadeEmpty)
{
    file("a-uitkomst.csv", "kept\n");
    // A folder takes up a name as much as a file does. With a-uitkomst.csv and a-uitkomst-2.csv
    // both taken, the first claim gets number 3.
    fs::create_directory(m_dir / "a-uitkomst-2.csv");
    const DroppedOutput first = claimDroppedOutput(at("a.csv"));
    // "a.txt" and "a" give the same base as "a.csv". Each claim leaves its file in place, which is
    // what moves the next one on to 4 and then 5.
    const DroppedOutput second = claimDroppedOutput(at("a.txt"));
    const DroppedOutput noExtension = claimDroppedOutput(at("a"));
    EXPECT_EQ(first.name, at("a-uitkomst-3.csv"));
    EXPECT_EQ(second.name, at("a-uitkomst-4.csv"));
    EXPECT_EQ(noExtension.name, at("a-uitkomst-5.csv"));
    EXPECT_TRUE(first.made && second.made && noExtension.made);
    EXPECT_EQ(slurp(first.name), "");
    EXPECT_EQ(slurp(at("a-uitkomst.csv")), "kept\n");

    // In a folder that does not exist no number would help: the plain name comes back, with `made`
    // false.
    const DroppedOutput nowhere = claimDroppedOutput(at("geen map/a.csv"));
    EXPECT_EQ(nowhere.name, at("geen map/a-uitkomst.csv"));
    EXPECT_FALSE(nowhere.made);
}

// Files dropped at the same time start programs at the same time: each
// takes a name of its own.
TEST_F(OwnConsoleTest, DropsAtOnceNeverShareAName)
{
    constexpr int kDrops = 16;
    // Sized before the threads start: each writes only its own element, so no lock is needed and
    // the vector never moves.
    std::vector<std::string> names(kDrops);
    {
        // The threads are joined when this vector goes out of scope, at the inner brace; only
        // after that may the names be read.
        std::vector<std::jthread> drops;
        for (int i = 0; i < kDrops; ++i)
            drops.emplace_back([&, i] {
                // Even and odd drops differ only in extension, so all sixteen compete for the same
                // series of names.
                names[static_cast<std::size_t>(i)] =
                    claimDroppedOutput(at(i % 2 == 0 ? "a.csv" : "a.txt")).name;
            });
    }
    // A set drops duplicates, so equal sizes mean that no name was given twice. The folder must
    // then hold one file for each claim and nothing else.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(filesThere().size(), names.size());
}

} // namespace
} // namespace stromarix::batch
