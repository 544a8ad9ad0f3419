// The real program on Windows: its files reached through other spellings,
// Unicode names, missing folders, read-only files and a killed run.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include "csv_support.h"
#include "files.h"
#include "named_cases.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using stromarix::batch::test::Outcome;
using stromarix::batch::test::slurp;
using stromarix::testkit::caseName;
using stromarix::testkit::PrintTo;

const char* const kHeader = "EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut\n";

// A path of the build machine as the tests see it.
std::wstring windowsPath(std::string p)
{
    // A path that starts with a slash gets a drive letter first, so "/build/x.exe" becomes
    // "Z:/build/x.exe" and then "Z:\build\x.exe". A path that already has a drive keeps it and
    // just has its slashes turned. An empty string passes through, as front() must not be called
    // on it.
    if (!p.empty() && p.front() == '/')
        p = "Z:" + p; // a path of the build machine, seen through Wine
    std::replace(p.begin(), p.end(), '/', '\\');
    return fs::path(p).wstring();
}

std::wstring exePath()
{
    return windowsPath(STROMARIX_BATCH_EXE);
}

std::string utf8(const std::wstring& text)
{
    // Three bytes for each UTF-16 unit is enough room: one unit by itself takes at most three
    // bytes in UTF-8, and a surrogate pair takes four for its two units. The string is cut to the
    // real length afterwards.
    std::string out(text.size() * 3, '\0');
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    // WideCharToMultiByte returns 0 on failure, and also for an empty text, as it refuses a length
    // of 0. Both give an empty string here.
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return out;
}

std::wstring quoted(const std::wstring& arg)
{
    // Enough for the names here: none ends in a backslash or holds a quote.
    return L"\"" + arg + L"\"";
}

// The program's command line, for CreateProcessW.
std::wstring commandLine(const std::vector<std::wstring>& args)
{
    // The program's own path goes first, and quoted: CreateProcessW gets no separate application
    // name in this file, so it takes the first token of the line as the program to start. A space
    // in the path would otherwise split it.
    std::wstring line = quoted(exePath());
    for (const std::wstring& a : args)
        line += L" " + quoted(a);
    return line;
}

void writeAll(const fs::path& file, const std::string& text)
{
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file, so a program started next finds it complete. Binary mode keeps "\n" a single byte,
    // which the comparisons with slurp() rely on.
    std::ofstream(file, std::ios::binary) << text;
}

// One run of the program with its standard streams redirected. The constructor starts it, wait()
// collects the status and both texts, and the destructor ends it if it still runs, so a test that
// returns early on a failed ASSERT or a skip leaves no process behind to hold files in its folder.
class Running {
public:
    // Standard output and error go to files in `folder`, new ones for each
    // run: a console host that a run without a console was given may hold
    // the last run's files open a moment after the run.
    Running(const std::vector<std::wstring>& args, const fs::path& folder, DWORD flags = 0)
        : m_out(folder / (L"stdout-" + std::to_wstring(++s_runs) + L".txt")),
          m_err(folder / (L"stderr-" + std::to_wstring(s_runs) + L".txt"))
    {
        // The line is kept in a string that can be changed, since CreateProcessW may write into
        // the buffer it is given.
        std::wstring line = commandLine(args);
        // The handles must be inheritable themselves, and CreateProcessW must also be told to pass
        // handles on (its TRUE below). Without either one the program would have no usable
        // standard streams.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        // Sharing for reading lets slurp() open the file, and sharing for deletion lets TearDown()
        // delete it, even if another process still has this handle.
        const auto open = [&](const fs::path& p) {
            return ::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                 &inherit, CREATE_ALWAYS, 0, nullptr);
        };
        const HANDLE out = open(m_out);
        const HANDLE err = open(m_err);
        // Standard input is the null device, so a read meets the end of the file at once and the
        // program cannot hang on input from the terminal the tests run in.
        const HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, &inherit,
                                        OPEN_EXISTING, 0, nullptr);
        STARTUPINFOW start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = in;
        start.hStdOutput = out;
        start.hStdError = err;
        // A failed start is remembered and not reported here; callers check started(). The three
        // handles are closed either way, as the program has its own inherited copies by then.
        m_started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                     nullptr, &start, &m_process) != 0;
        ::CloseHandle(in);
        ::CloseHandle(out);
        ::CloseHandle(err);
    }
    ~Running()
    {
        // Without a started process there are no handles to close. For one that has already ended,
        // the termination simply fails and the wait returns at once. Waiting matters for one still
        // alive: termination is asynchronous, and its files stay open until it is complete.
        if (m_started) {
            ::TerminateProcess(m_process.hProcess, 99);
            ::WaitForSingleObject(m_process.hProcess, INFINITE);
            ::CloseHandle(m_process.hProcess);
            ::CloseHandle(m_process.hThread);
        }
    }
    // The object owns the process and thread handles; a copy would close them a second time.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    bool started() const { return m_started; }
    DWORD id() const { return m_process.dwProcessId; }
    // A wait of zero milliseconds is just a look: WAIT_TIMEOUT means that the process has not
    // ended. If the start failed, the handle is null, the wait fails with another result and this
    // gives false.
    bool running() const { return ::WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT; }
    void kill() const
    {
        ::TerminateProcess(m_process.hProcess, 99);
        ::WaitForSingleObject(m_process.hProcess, INFINITE);
    }
    // Waits without a limit, then reads the two files. The order matters: before the process has
    // ended, its output may be incomplete. After kill() the status is 99.
    Outcome wait() const
    {
        Outcome r;
        ::WaitForSingleObject(m_process.hProcess, INFINITE);
        DWORD status = 0;
        ::GetExitCodeProcess(m_process.hProcess, &status);
        // Windows statuses are unsigned. One for a crash, such as 0xC0000005, turns into a
        // negative number here, so it cannot be mistaken for the 0, 1 or 2 that the tests expect.
        r.status = static_cast<int>(status);
        r.out = slurp(m_out);
        r.err = slurp(m_err);
        return r;
    }

private:
    // Shared by all runs in this test process. The initializer of m_out raises it and that of
    // m_err reads it, so the first run writes stdout-1.txt and stderr-1.txt.
    static inline int s_runs = 0;
    // m_out must stay declared before m_err: members are initialized in the order of declaration,
    // and the number in m_err's name is the one that m_out has just raised.
    fs::path m_out;
    fs::path m_err;
    PROCESS_INFORMATION m_process{};
    bool m_started = false;
};

// Gives each test an empty folder of its own, and run() to start the program and wait for it. The
// redirected output lands in that same folder, which is why filesIn() leaves those names out.
class WindowsProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        // Suites with parameters have slashes in their names, as in "Cases/RefusedOutput". Left
        // in, they would turn the one folder name into several nested folders.
        std::replace(name.begin(), name.end(), '/', '_');
        m_dir = fs::temp_directory_path() /
                ("stromarix-batch-" + std::to_string(::GetCurrentProcessId()) + "-" + name);
        // The process number in the name keeps test programs that run side by side apart. Windows
        // uses such numbers again, though, so remains of an earlier run under the same name are
        // cleared first.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ec;
        // RefusedOutput makes old.csv read-only, which can keep Windows from deleting it, so
        // writing is allowed again first. In tests without that file the call fails; the error
        // code takes that up instead of an exception, and is reused for the removal.
        fs::permissions(m_dir / L"old.csv", fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove_all(m_dir, ec);
    }

    Outcome run(const std::vector<std::wstring>& args)
    {
        Running r(args, m_dir);
        // The ASSERT macros return without a value and so cannot be used in a function that
        // returns an Outcome.
        EXPECT_TRUE(r.started());
        return r.wait();
    }

    // The files in `folder` other than what run() keeps there.
    static std::vector<std::wstring> filesIn(const fs::path& folder)
    {
        std::vector<std::wstring> names;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::wstring n = e.path().filename().wstring();
            // rfind with position 0 looks at the start of the name alone, so these are tests for a
            // prefix.
            if (n.rfind(L"stdout-", 0) != 0 && n.rfind(L"stderr-", 0) != 0)
                names.push_back(n);
        }
        // The order in which a directory is listed is not specified. Sorting makes the result
        // comparable with a fixed list. It goes by character code, so capitals come before small
        // letters: "In Put.csv", "old.csv", "sub".
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

// One valid row whose inflows and outflows both add up to 1000: 100+200+300+400 and four times
// 250.
const std::string kInput = std::string(kHeader) + "100,200,300,400,250,250,250,250\n";

TEST_F(WindowsProgram, UnicodeNamesAreReadAndWrittenWithNothingLeftOver)
{
    const fs::path folder = m_dir / L"map \u00fc\u20ac";
    fs::create_directories(folder);
    const fs::path in = folder / L"tellingen \u00fc.csv";
    // The character beyond U+FFFF takes two UTF-16 units, a surrogate pair, so code that handles
    // one unit at a time would damage this name even if it coped with the other two characters.
    const fs::path out = folder / L"uit \u20ac \U0001F6A6.csv";
    writeAll(in, kInput);

    const Outcome toStdout = run({in.wstring(), L"-q"});
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    // Makes sure that there is a result row at the start of a line. Without it, the comparison of
    // the file with standard output below would also succeed on two equally useless texts.
    ASSERT_NE(toStdout.out.find("\n100,200,300,400,"), std::string::npos) << toStdout.out;

    const Outcome toFile = run({in.wstring(), L"-q", L"-o", out.wstring()});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(slurp(out), toStdout.out);
    EXPECT_EQ(filesIn(folder), (std::vector<std::wstring>{in.filename(), out.filename()}));
}

TEST_F(WindowsProgram, MessagesNameUnicodeFilesInUtf8)
{
    const Outcome r = run({(m_dir / L"ontbreekt \u00fc\u20ac.csv").wstring()});
    EXPECT_EQ(r.status, 2);
    // The bytes of the redirected stream are compared as they are: c3 bc is U+00FC and e2 82 ac is
    // U+20AC in UTF-8. Each hex escape ends at the first character that is not a hex digit, here a
    // backslash or the dot.
    EXPECT_NE(r.err.find("ontbreekt \xc3\xbc\xe2\x82\xac.csv: No such file or directory"),
              std::string::npos)
        << r.err;
}

TEST_F(WindowsProgram, OldOutputIsReplacedWhole)
{
    const fs::path in = m_dir / L"in.csv";
    const fs::path out = m_dir / L"out.csv";
    writeAll(in, kInput);
    // Far longer than the new result. If the program wrote over the start of the file without
    // cutting it off, a tail of x's would remain and the search for 'x' below would find it.
    writeAll(out, std::string(100000, 'x'));
    const Outcome r = run({in.wstring(), L"-q", L"-o", out.wstring()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(out).rfind("EastIn,SouthIn,", 0), 0u);
    EXPECT_EQ(slurp(out).find('x'), std::string::npos);
    EXPECT_EQ(filesIn(m_dir), (std::vector<std::wstring>{L"in.csv", L"out.csv"}));
}

// One way to name an output that the program must refuse. The output is a function and not a
// string, because the folder it lies in exists only once SetUp() has run.
struct Refusal {
    const char* name;
    // The output named from the input's full path and the test's folder.
    std::wstring (*output)(const fs::path& input, const fs::path& dir);
    // A part of the expected text on standard error. It is searched for and not compared whole,
    // since the messages may also hold paths that differ with each run.
    const char* message;
    // Cases that list three values get -o; the report cases give a fourth.
    const wchar_t* option = L"-o"; // or --report, with the output on standard output
};

std::wstring upperWithForwardSlashes(const fs::path& input, const fs::path&)
{
    // Windows ignores case in names and takes either slash, so "C:\t\In Put.csv" and "C:/T/IN
    // PUT.CSV" are the same file. A plain comparison of the two strings would not see that.
    std::wstring p = input.wstring();
    std::transform(p.begin(), p.end(), p.begin(), [](wchar_t c) {
        return c == L'\\' ? L'/' : static_cast<wchar_t>(::towupper(c));
    });
    return p;
}

std::wstring throughDotDot(const fs::path& input, const fs::path& dir)
{
    // The path operator joins the parts without folding "..", so the program really gets
    // "...\sub\..\In Put.csv" and has to resolve it before it can recognize its input.
    return (dir / L"sub" / L".." / input.filename()).wstring();
}

std::wstring relativeName(const fs::path& input, const fs::path&)
{
    return input.filename().wstring(); // the process starts in the test's folder
}

std::wstring missingFolder(const fs::path&, const fs::path& dir)
{
    return (dir / L"bestaat niet" / L"out.csv").wstring();
}

std::wstring readOnlyFile(const fs::path&, const fs::path& dir)
{
    return (dir / L"old.csv").wstring();
}

std::wstring aFolder(const fs::path&, const fs::path& dir)
{
    return (dir / L"sub").wstring();
}

std::wstring deviceWithExtension(const fs::path&, const fs::path& dir)
{
    // Windows reserves the device names with an extension behind them too; the message is expected
    // to name the device, NUL, without the extension.
    return (dir / L"nul.csv").wstring();
}

std::wstring numberedDeviceInCapitals(const fs::path&, const fs::path& dir)
{
    // Two dots: what counts is the part before the first one. Cutting off just the last extension
    // would leave "COM7.Uit", which matches no device.
    return (dir / L"COM7.Uit.TXT").wstring();
}

std::wstring deviceInAFolder(const fs::path&, const fs::path& dir)
{
    return (dir / L"sub" / L"Lpt1").wstring();
}

std::wstring deviceByRelativeName(const fs::path&, const fs::path&)
{
    return L"aux.html";
}

std::wstring superscriptDevice(const fs::path&, const fs::path& dir)
{
    // U+00B9 is a superscript one. Windows counts the superscript digits one to three as digits in
    // COM and LPT names, so this is a device too. The message is expected to show it in UTF-8, as
    // c2 b9.
    return (dir / L"COM\u00b9.csv").wstring();
}

std::wstring superscriptDeviceInSmallLetters(const fs::path&, const fs::path& dir)
{
    return (dir / L"lpt\u00b3.txt").wstring();
}

std::wstring nulReport(const fs::path&, const fs::path& dir)
{
    return (dir / L"nul.html").wstring();
}

std::wstring conReport(const fs::path&, const fs::path&)
{
    return L"con.html";
}

std::wstring conReportInCapitals(const fs::path&, const fs::path& dir)
{
    return (dir / L"CON.html").wstring();
}

// WindowsProgram already derives from ::testing::Test, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RefusedOutput : public WindowsProgram, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedOutput, StopsBeforeTheWorkAndLosesNothing)
{
    const fs::path in = m_dir / L"In Put.csv";
    writeAll(in, kInput);
    fs::create_directories(m_dir / L"sub");
    const std::string old = "old,contents\n";
    writeAll(m_dir / L"old.csv", old);
    // On Windows, taking away the write permission sets the read-only attribute. It has to come
    // after writeAll(), which could not open the file any more.
    fs::permissions(m_dir / L"old.csv", fs::perms::owner_write, fs::perm_options::remove);

    std::vector<wchar_t> previous(MAX_PATH);
    ::GetCurrentDirectoryW(MAX_PATH, previous.data());
    // The program is started without a folder of its own and so inherits this one, which gives the
    // relative names their meaning. The old folder must be restored before TearDown(), as Windows
    // does not remove a folder that is a process's current one.
    ASSERT_TRUE(::SetCurrentDirectoryW(m_dir.c_str()));
    const Outcome r = run({in.wstring(), GetParam().option, GetParam().output(in, m_dir)});
    ::SetCurrentDirectoryW(previous.data());

    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    // In the report cases the results would go to standard output, so an empty one shows there
    // that the run stopped before it produced any.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(slurp(in), kInput);
    EXPECT_EQ(slurp(m_dir / L"old.csv"), old);
    // The whole folder is compared, so a new output, a stray temporary file or a lost file would
    // each fail the test.
    EXPECT_EQ(filesIn(m_dir), (std::vector<std::wstring>{L"In Put.csv", L"old.csv", L"sub"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOutput,
    ::testing::Values(
        Refusal{"InputInCapitalsWithSlashes", upperWithForwardSlashes,
                "refusing to write over the input file"},
        Refusal{"InputThroughDotDot", throughDotDot, "refusing to write over the input file"},
        Refusal{"InputByRelativeName", relativeName, "refusing to write over the input file"},
        Refusal{"MissingFolder", missingFolder, "cannot create a file in the folder of"},
        Refusal{"ReadOnlyOutput", readOnlyFile, "(the file is read-only)"},
        Refusal{"Folder", aFolder, "is a folder; name a file with -o"},
        Refusal{"DeviceWithExtension", deviceWithExtension, "would be the device NUL, not a file"},
        Refusal{"NumberedDeviceInCapitals", numberedDeviceInCapitals, "would be the device COM7"},
        Refusal{"DeviceInAFolder", deviceInAFolder, "would be the device LPT1"},
        Refusal{"DeviceByRelativeName", deviceByRelativeName, "would be the device AUX"},
        Refusal{"SuperscriptDevice", superscriptDevice, "would be the device COM\xc2\xb9, not a"},
        Refusal{"SuperscriptDeviceInSmallLetters", superscriptDeviceInSmallLetters,
                "would be the device LPT\xc2\xb3, not a"},
        Refusal{"ReportOnNul", nulReport, "nul.html would be the device NUL, not a file",
                L"--report"},
        Refusal{"ReportOnConByRelativeName", conReport,
                "the report con.html would be the device CON, not a file", L"--report"},
        Refusal{"ReportOnConInCapitals", conReportInCapitals, "would be the device CON, not a file",
                L"--report"}),
    caseName);

TEST_F(WindowsProgram, DeviceNamedPlainlyIsWritten)
{
    const fs::path in = m_dir / L"in.csv";
    writeAll(in, kInput);
    // The counterpart of the refused names: the bare device name, in either case, is a deliberate
    // choice and must work. The results vanish in the device, so the status is 0 and standard
    // output stays empty.
    for (const wchar_t* device : {L"NUL", L"nul"}) {
        const Outcome r = run({in.wstring(), L"-q", L"-o", device});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(filesIn(m_dir), (std::vector<std::wstring>{L"in.csv"}));
}

// A spreadsheet holds the CSV file it shows open, sharing reading only.
struct HeldOpen {
    // Serves twice: it tells the cases apart and it is the word in the message, as in "cannot
    // write the report ...: the file is in use by another program".
    const char* name;
    const wchar_t* option;
    const wchar_t* file;
};

class OutputInUse : public WindowsProgram, public ::testing::WithParamInterface<HeldOpen> {};

TEST_P(OutputInUse, IsFoundBeforeTheRun)
{
    const fs::path in = m_dir / L"in.csv";
    const fs::path held = m_dir / GetParam().file;
    writeAll(in, kInput);
    writeAll(held, "old\n");
    // While this handle is open, others may open the file for reading, but an attempt to open it
    // for writing or deletion fails with a sharing violation. It must stay open for the whole run
    // and be closed before the folder is cleaned up.
    const HANDLE open = ::CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    const Outcome r = run({in.wstring(), GetParam().option, held.wstring()});
    ::CloseHandle(open);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write the " + std::string(GetParam().name) + " " +
                         utf8(held.wstring()) +
                         ": the file is in use by another program; close it there"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(slurp(held), "old\n");
    EXPECT_EQ(filesIn(m_dir), (std::vector<std::wstring>{L"in.csv", held.filename()}));
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputInUse,
                         ::testing::Values(HeldOpen{"output", L"-o", L"uit.csv"},
                                           HeldOpen{"report", L"--report", L"rapport.html"}),
                         caseName);

// Names past the 260 characters Windows allows without the \\?\ form, as a
// folder deep in a network share gives them: given whole, with forward
// slashes, and relative through "..". (Wine takes long names in any form;
// Windows takes them only in that one.) The folder itself stays just short
// of the limit, so that the test can list and remove it.
TEST_F(WindowsProgram, LongNamesAreReadAndWritten)
{
    // With a test folder of 60 characters this gives 180, so the deep folder has 60+1+180 = 241
    // characters whatever the length of the first part. The input's name adds a separator and 34
    // more, 276 in total, which is past 260.
    const std::size_t room = 240 - m_dir.wstring().size();
    ASSERT_GT(room, 20u) << "the temporary folder's name is too long for this test";
    const std::wstring folder(room, L'm');
    const fs::path deep = m_dir / folder;
    fs::create_directories(deep);
    const std::wstring name = L"tellingen van het hele netwerk.csv";
    const fs::path in = deep / name;
    ASSERT_GT(in.wstring().size(), 260u);
    writeAll(in, kInput);
    const Outcome expected = run({in.wstring(), L"-q"});
    ASSERT_EQ(expected.status, 0) << expected.err;

    const auto output = [&](int n) {
        return L"uitkomst van het hele netwerk-" + std::to_wstring(n) + L".csv";
    };
    std::wstring slashes = (deep / output(1)).wstring();
    std::replace(slashes.begin(), slashes.end(), L'\\', L'/');
    // With a folder name of 180 characters this relative name has 180+4+180+1+35 = 400 by itself,
    // before the current folder is put in front. It must be resolved against that folder and have
    // its ".." folded.
    const std::wstring relative = folder + L"\\..\\" + folder + L"\\" + output(2);
    // Room for the longest path Windows can give, 32767 characters and the closing null, where
    // MAX_PATH would be too small for a long current folder.
    std::vector<wchar_t> previous(32768);
    ::GetCurrentDirectoryW(static_cast<DWORD>(previous.size()), previous.data());
    ASSERT_TRUE(::SetCurrentDirectoryW(m_dir.c_str()));
    const Outcome whole =
        run({in.wstring(), L"-q", L"-o", (deep / output(0)).wstring(), L"--report",
             (deep / L"rapport van het hele netwerk.html").wstring()});
    const Outcome withSlashes = run({in.wstring(), L"-q", L"-o", slashes});
    const Outcome throughDotDot = run({in.wstring(), L"-q", L"-o", relative});
    ::SetCurrentDirectoryW(previous.data());

    for (const Outcome* r : {&whole, &withSlashes, &throughDotDot})
        EXPECT_EQ(r->status, 0) << r->err;
    // The three spellings must all have led to files in the same deep folder, each with what the
    // program wrote to standard output for the same input.
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(slurp(deep / output(n)), expected.out) << n;
    EXPECT_EQ(filesIn(deep), (std::vector<std::wstring>{L"rapport van het hele netwerk.html", name,
                                                        output(0), output(1), output(2)}));
}

struct LongForm {
    const char* name;
    std::string path;
    std::string form;
};

class LongPathForm : public ::testing::TestWithParam<LongForm> {};

TEST_P(LongPathForm, PassesTheLimitOnlyWhereNeeded)
{
    EXPECT_EQ(stromarix::batch::longPathForm(GetParam().path), GetParam().form);
}

// Long enough to carry each name it is used in past 260: "C:\data\" has 8 characters and ".csv"
// has 4, which makes 262.
const std::string kLong(250, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, LongPathForm,
    ::testing::Values(LongForm{"ShortAsGiven", "C:/kort/../uit.csv", "C:/kort/../uit.csv"},
                      LongForm{"DeviceAsGiven", "NUL", "NUL"},
                      LongForm{"Drive", "C:\\data\\" + kLong + ".csv",
                               "\\\\?\\C:\\data\\" + kLong + ".csv"},
                      LongForm{"SlashesAndDotDot", "C:/data/weg/../" + kLong + ".csv",
                               "\\\\?\\C:\\data\\" + kLong + ".csv"},
                      LongForm{"Share", "\\\\server\\deel\\" + kLong + ".csv",
                               "\\\\?\\UNC\\server\\deel\\" + kLong + ".csv"},
                      LongForm{"AlreadyLong", "\\\\?\\C:\\data\\" + kLong + ".csv",
                               "\\\\?\\C:\\data\\" + kLong + ".csv"}),
    caseName);

// Both programs declare that they take names past 260 characters, which
// Windows 10 and 11 then allow them where long names are switched on.
TEST(WindowsManifest, BothProgramsAreLongPathAware)
{
    std::vector<std::wstring> programs{fs::absolute(exePath()).wstring()};
#ifdef STROMARIX_WINDOW_EXE
    programs.push_back(windowsPath(STROMARIX_WINDOW_EXE));
#endif
    for (const std::wstring& program : programs) {
        // Opened as data, so the program's code does not run and the libraries it needs are not
        // loaded; just its resources can be read.
        const HMODULE image = ::LoadLibraryExW(
            program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(image, nullptr) << utf8(program);
        const HRSRC found =
            ::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
        ASSERT_NE(found, nullptr) << utf8(program);
        const char* text = static_cast<const char*>(::LockResource(::LoadResource(image, found)));
        // The resource is not closed by a null character, so its size is passed along. The copy
        // must be made before FreeLibrary, which unmaps the memory that `text` points into.
        const std::string manifest(text, ::SizeofResource(image, found));
        ::FreeLibrary(image);
        // The element is searched for letter by letter. A manifest that wrote it with a namespace
        // prefix or a line break inside would fail here, even if it meant the same.
        EXPECT_NE(manifest.find("<longPathAware "
                                "xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                                "WindowsSettings\">true</longPathAware>"),
                  std::string::npos)
            << utf8(program) << "\n"
            << manifest;
    }
}

TEST_F(WindowsProgram, ReportAndOutputInOtherCaseAreOneFile)
{
    const fs::path in = m_dir / L"in.csv";
    writeAll(in, kInput);
    // Neither file exists yet, so the program cannot find out by opening them that they are one;
    // the names must be compared without regard to case.
    const Outcome r = run({in.wstring(), L"-o", (m_dir / L"Uit.csv").wstring(), L"--report",
                           (m_dir / L"UIT.CSV").wstring()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the report and the output need different files"), std::string::npos)
        << r.err;
    EXPECT_EQ(filesIn(m_dir), (std::vector<std::wstring>{L"in.csv"}));
}

TEST_F(WindowsProgram, RowErrorsGiveStatusOne)
{
    const fs::path in = m_dir / L"in.csv";
    // The fourth field is not a number. A bad row is reported in the results and gives status 1,
    // with nothing on standard error; status 2 in the other tests stands for a run that could not
    // be done.
    writeAll(in, kInput + "1,2,3,x,1,2,3,4\n");
    const Outcome r = run({in.wstring(), L"-q"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("error"), std::string::npos) << r.out;
}

// A run over many rows, caught while its temporary file is being written.
class Interrupted : public WindowsProgram {
protected:
    void SetUp() override
    {
        WindowsProgram::SetUp();
        std::ofstream f(m_dir / L"groot.csv", std::ios::binary);
        f << kHeader;
        // Each row is 32 bytes, so the file is about 12.8 million bytes, meant to keep the run
        // going long enough to be caught. Both sums grow by i % 50 together (for i = 7, 1007 in
        // and 1007 out), so the rows stay balanced.
        for (int i = 0; i < 400000; ++i)
            f << 100 + i % 50 << ",200,300,400," << 250 + i % 50 << ",250,250,250\n";
        writeAll(m_dir / L"uit.csv", m_old);
    }

    std::vector<std::wstring> args() const
    {
        return {(m_dir / L"groot.csv").wstring(), L"-q", L"-j1", L"-o",
                (m_dir / L"uit.csv").wstring()};
    }

    bool caughtWriting(const Running& r)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Looks every 5 ms until the program ends or a minute has passed; both of those give
        // false. A temporary file that is still empty does not count, as the tests want the run
        // stopped with part of its output written.
        while (r.running() && std::chrono::steady_clock::now() < until) {
            for (const std::wstring& n : filesIn(m_dir))
                if (n.rfind(L".uit.csv.", 0) == 0 && fs::file_size(m_dir / n) > 0)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The last line is not a result row, so any contents the program wrote would differ from this.
    const std::string m_old = std::string(kHeader) + "old\n";
};

TEST_F(Interrupted, KilledRunLeavesTheOldOutputWhole)
{
    Running r(args(), m_dir);
    ASSERT_TRUE(r.started());
    ASSERT_TRUE(caughtWriting(r)) << "the run ended before it could be caught half-written";
    // The program gets no chance to clean up, so its temporary file must vanish by itself when
    // Windows closes the dead process's handles. kill() waits for the process to end, so the
    // folder is not listed before that.
    r.kill(); // as Task Manager ends it: no handler runs
    EXPECT_EQ(slurp(m_dir / L"uit.csv"), m_old);
    EXPECT_EQ(filesIn(m_dir), (std::vector<std::wstring>{L"groot.csv", L"uit.csv"}));
}

TEST_F(Interrupted, CtrlBreakRemovesTheTemporaryFile)
{
    // The program must share a console with this test to be sent the key;
    // a test run without one makes one (the standard handles stay as they
    // are).
    const HANDLE handles[] = {::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
                              ::GetStdHandle(STD_ERROR_HANDLE)};
    // A process can have one console at most, so a new one is made just when there is none.
    // AllocConsole may replace the standard handles, and the saved ones are put back so that the
    // test's own output goes where it went before.
    if (::GetConsoleWindow() == nullptr && ::AllocConsole()) {
        ::SetStdHandle(STD_INPUT_HANDLE, handles[0]);
        ::SetStdHandle(STD_OUTPUT_HANDLE, handles[1]);
        ::SetStdHandle(STD_ERROR_HANDLE, handles[2]);
    }
    // In a group of its own the process number is also the group number, so the event below
    // reaches the program and not the test itself. Such a group starts with Ctrl+C ignored, which
    // is why Ctrl+Break is sent.
    Running r(args(), m_dir, CREATE_NEW_PROCESS_GROUP);
    ASSERT_TRUE(r.started());
    ASSERT_TRUE(caughtWriting(r)) << "the run ended before it could be caught half-written";
    if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, r.id()))
        GTEST_SKIP() << "no console to send Ctrl+Break through (error " << ::GetLastError() << ")";
    // The wait has a limit, because the event can be sent with success and still not arrive. The
    // test is then skipped and not failed, and the destructor of `r` ends the program.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (r.running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (r.running())
        GTEST_SKIP() << "Ctrl+Break did not reach the program: it has no console here";
    // Other than after a kill, the program's own handling takes part here, so the status is its
    // own choice; it just must not claim success.
    EXPECT_NE(r.wait().status, 0);
    EXPECT_EQ(slurp(m_dir / L"uit.csv"), m_old);
    EXPECT_EQ(filesIn(m_dir), (std::vector<std::wstring>{L"groot.csv", L"uit.csv"}));
}

// Wine shows the Linux files under Z:, /dev/full among them: every write
// there fails as on a full disk.
TEST_F(WindowsProgram, FullDeviceFailsWithStatusTwo)
{
    // Opening an existing device creates nothing, so this is a plain test of whether it is there.
    // On Windows itself there is normally no such path and the test is skipped.
    const HANDLE full = ::CreateFileW(L"Z:\\dev\\full", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (full != INVALID_HANDLE_VALUE)
        ::CloseHandle(full);
    if (full == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "no full device here (Wine shows Linux's /dev/full as Z:\\dev\\full)";
    const fs::path in = m_dir / L"in.csv";
    writeAll(in, kInput);
    const Outcome r = run({in.wstring(), L"-q", L"-o", L"Z:\\dev\\full"});
    EXPECT_EQ(r.status, 2);
    // Standard error is a text stream: CR LF ends its lines on Windows.
    EXPECT_EQ(r.err, "stromarix-batch: cannot write the output: No space left on device\r\n");
}

// What the own console says it speaks: Dutch where Windows shows Dutch.
bool displayIsDutch()
{
    // The sublanguage is left out, so Dutch of the Netherlands and of Belgium both count.
    return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_DUTCH;
}

const wchar_t* pressAnyKey()
{
    return displayIsDutch() ? L"Druk op een toets om dit venster te sluiten."
                            : L"Press any key to close this window.";
}

const wchar_t* resultsAreIn()
{
    return displayIsDutch() ? L"de uitkomst staat in " : L"the results are in ";
}

// The program as Explorer starts it, on a double-click or a file dropped on
// it: in a console of its own, which closes when it ends. The test looks at
// the console's screen and presses a key in it as a user would.
class OwnConsole : public WindowsProgram {
protected:
    void TearDown() override
    {
        // The program has the test's folder as its current one, so it must have ended before the
        // base class can remove that folder.
        closeConsole();
        WindowsProgram::TearDown();
    }

    void start(const std::vector<std::wstring>& args)
    {
        // Ends the run before this one, if any, so a test can start the program more than once and
        // m_process refers to one process at a time.
        closeConsole();
        std::wstring line = commandLine(args);
        // No standard handles are set and none are inherited, so the program's streams belong to
        // its new console. That is what a start from Explorer looks like to it.
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                                     CREATE_NEW_CONSOLE, nullptr, m_dir.c_str(), &startup,
                                     &m_process));
    }

    // Attaches the test to the program's console for `use`. Only once the
    // program has counted the processes in its console: before, the test
    // would be a second one there.
    template <typename Use> bool inConsole(Use use) const
    {
        ::FreeConsole();
        // A process can be attached to one console at a time, hence the FreeConsole before.
        // Attaching fails when the program has already ended; `use` is then not called. Afterwards
        // the test has no console at all.
        if (!::AttachConsole(m_process.dwProcessId))
            return false;
        use();
        ::FreeConsole();
        return true;
    }

    // Nothing outside the console shows that the program has looked: wait
    // until it has used no processor time for a while (it then waits for a
    // key, or reads the input), at least three seconds after its start: a
    // busy machine may take that long to start a program under Wine.
    void settle() const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // A value that no real reading has, so the first reading does not count as unchanged.
        std::uint64_t before = ~0ull;
        int still = 0;
        // Ten equal readings, 100 ms apart, make about a second without processor time; any use in
        // between starts the count again. The loop also stops when the program ends or the minute,
        // which includes the three seconds above, is over.
        while (still < 10 && running() && std::chrono::steady_clock::now() < until) {
            FILETIME created{}, ended{}, kernel{}, user{};
            ::GetProcessTimes(m_process.hProcess, &created, &ended, &kernel, &user);
            // Both times come as two 32-bit halves and are joined before they are added. Kernel
            // and user time both count, as a program that is starting spends much of its time in
            // the system.
            const std::uint64_t used =
                (std::uint64_t(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime) +
                (std::uint64_t(user.dwHighDateTime) << 32 | user.dwLowDateTime);
            still = used == before ? still + 1 : 0;
            before = used;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    void closeConsole()
    {
        if (m_process.hProcess != nullptr) {
            ::TerminateProcess(m_process.hProcess, 99);
            ::WaitForSingleObject(m_process.hProcess, INFINITE);
            ::CloseHandle(m_process.hProcess);
            ::CloseHandle(m_process.hThread);
        }
        // Clearing the handles makes a second call do nothing, which start(), inSharedConsole()
        // and TearDown() rely on, as they call this without knowing whether a run is open.
        m_process = {};
    }

    struct Screen {
        std::vector<std::wstring> rows; // the console's lines up to the cursor
        // The rows one after another: a line the console broke is whole.
        std::wstring flat() const
        {
            // The spaces at the end of each row are kept. A path that runs over the edge fills its
            // row to the last column, so joining the rows gives it back unbroken, while separate
            // lines stay apart by their padding.
            std::wstring all;
            for (const std::wstring& r : rows)
                all += r;
            return all;
        }
        std::wstring text() const
        {
            std::wstring all;
            for (const std::wstring& r : rows) {
                std::wstring row = r;
                // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the
                // whole row is erased as intended.
                row.erase(row.find_last_not_of(L' ') + 1);
                all += row + L"\n";
            }
            return all;
        }
    };

    static Screen screenOf(HANDLE out)
    {
        Screen shown;
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (::GetConsoleScreenBufferInfo(out, &info)) {
            // Reads from the top of the buffer and not of the window, so lines that have scrolled
            // out of sight are included. The cursor's own row counts too, since a prompt leaves
            // the cursor behind its text.
            for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
                std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
                DWORD got = 0;
                ::ReadConsoleOutputCharacterW(out, row.data(), info.dwSize.X, COORD{0, y}, &got);
                // Keeps just the characters that were really read; a failed read gives an empty
                // row. The callers therefore test for an empty row before they look at its last
                // column.
                row.resize(got);
                shown.rows.push_back(row);
            }
        }
        return shown;
    }

    Screen screen() const
    {
        Screen shown;
        // CONOUT$ means the console the process is attached to at that moment, so it has to be
        // opened inside inConsole(). If attaching or opening fails, the screen comes back without
        // rows.
        inConsole([&] {
            const HANDLE out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, 0, nullptr);
            if (out == INVALID_HANDLE_VALUE)
                return;
            shown = screenOf(out);
            ::CloseHandle(out);
        });
        return shown;
    }

    // Runs the program in a console this test shares with it, as a command
    // prompt's, `columns` wide; `watch` sees the screen while it runs. The
    // exit status, or -1 when it did not end.
    template <typename Watch>
    int inSharedConsole(const std::vector<std::wstring>& args, SHORT columns, Watch watch)
    {
        closeConsole();
        // Saved because giving up and making consoles can change the process's standard handles;
        // they are put back at the end, after the console is gone.
        const HANDLE standard[] = {::GetStdHandle(STD_INPUT_HANDLE),
                                   ::GetStdHandle(STD_OUTPUT_HANDLE),
                                   ::GetStdHandle(STD_ERROR_HANDLE)};
        ::FreeConsole();
        if (!::AllocConsole()) {
            ADD_FAILURE() << "no console (error " << ::GetLastError() << ")";
            return -1;
        }
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const HANDLE out =
            ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
        const HANDLE in =
            ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
        // The window first: the buffer is never narrower than it.
        const SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), 24};
        ::SetConsoleWindowInfo(out, TRUE, &window);
        ::SetConsoleScreenBufferSize(out, COORD{columns, 300});
        // The size is read back because the two calls above can fail. The callers judge line
        // breaks by this width, so another width would make their checks meaningless.
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ::GetConsoleScreenBufferInfo(out, &info);
        EXPECT_EQ(info.dwSize.X, columns);

        std::wstring line = commandLine(args);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = out;
        int status = -1;
        if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             m_dir.c_str(), &startup, &m_process)) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (running() && std::chrono::steady_clock::now() < until) {
                watch(screenOf(out));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // Once more after the end: the last lines may have appeared after the last look in the
            // loop. Callers that keep the screen they were shown last thus have the final one.
            watch(screenOf(out));
            DWORD code = 0;
            // The status is asked for just when the program has ended. While it runs, Windows
            // answers with STILL_ACTIVE, 259, which would look like a real status; a run past the
            // two minutes keeps -1.
            if (!running() && ::GetExitCodeProcess(m_process.hProcess, &code))
                status = static_cast<int>(code);
        } else {
            ADD_FAILURE() << "could not start the program (error " << ::GetLastError() << ")";
        }
        ::CloseHandle(in);
        ::CloseHandle(out);
        ::FreeConsole();
        ::SetStdHandle(STD_INPUT_HANDLE, standard[0]);
        ::SetStdHandle(STD_OUTPUT_HANDLE, standard[1]);
        ::SetStdHandle(STD_ERROR_HANDLE, standard[2]);
        return status;
    }

    // The screen once the program asks for a key (it has then said all).
    Screen waitingScreen()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        Screen shown;
        // Comes before the first look at the screen, since that look attaches the test to the
        // console and the program would then count one process more.
        settle();
        while (std::chrono::steady_clock::now() < until && running()) {
            shown = screen();
            if (shown.text().find(pressAnyKey()) != std::wstring::npos)
                return shown;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        DWORD status = 0;
        ::GetExitCodeProcess(m_process.hProcess, &status);
        const std::wstring text = shown.text();
        ADD_FAILURE() << "the program did not wait for a key; status " << status << ", screen:\n"
                      << utf8(text);
        return shown;
    }

    bool running() const { return ::WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT; }

    // The console's output code page, looked at while the program waits.
    UINT outputCodePage() const
    {
        ::FreeConsole();
        if (!::AttachConsole(m_process.dwProcessId))
            return 0;
        // The call reports on the console the test is attached to, so it must stand between
        // attaching and letting go. The 0 for a failed attach differs from any real code page.
        const UINT page = ::GetConsoleOutputCP();
        ::FreeConsole();
        return page;
    }

    // Presses and lets go of `key`; the program's exit status, or -1 when it
    // is still running after a while.
    int press(WORD key = 'A')
    {
        INPUT_RECORD records[2]{};
        for (int i = 0; i < 2; ++i) {
            records[i].EventType = KEY_EVENT;
            // The first record is the key going down, the second the same key coming up.
            records[i].Event.KeyEvent.bKeyDown = i == 0;
            records[i].Event.KeyEvent.wRepeatCount = 1;
            records[i].Event.KeyEvent.wVirtualKeyCode = key;
            // For capital letters and digits the virtual key code equals the character code, so
            // one value fills both fields. Another key would need its character set apart.
            records[i].Event.KeyEvent.uChar.UnicodeChar = static_cast<WCHAR>(key);
        }
        inConsole([&] {
            const HANDLE in = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
            DWORD written = 0;
            ::WriteConsoleInputW(in, records, 2, &written);
            ::CloseHandle(in);
        });
        // Half a minute for the program to react and close. The test has let go of the console by
        // now, so it does not keep it open.
        if (::WaitForSingleObject(m_process.hProcess, 30000) != WAIT_OBJECT_0)
            return -1;
        DWORD status = 0;
        ::GetExitCodeProcess(m_process.hProcess, &status);
        return static_cast<int>(status);
    }

    PROCESS_INFORMATION m_process{};
};

TEST_F(OwnConsole, DoubleClickExplainsAndWaitsForAKey)
{
    start({});
    const Screen shown = waitingScreen();
    const std::wstring text = shown.text();
    // The sentence may be broken at the console's edge, so it is searched for in the joined rows.
    EXPECT_NE(shown.flat().find(displayIsDutch()
                                    ? L"Sleep een of meer CSV-bestanden op stromarix-batch.exe"
                                    : L"drop one or more CSV files on stromarix-batch.exe"),
              std::wstring::npos)
        << utf8(text);
    EXPECT_NE(text.find(L"-uitkomst.csv"), std::wstring::npos) << utf8(text);
    EXPECT_NE(text.find(L"README.md"), std::wstring::npos) << utf8(text);
    EXPECT_NE(text.find(L"LEESMIJ.txt"), std::wstring::npos) << utf8(text);
    EXPECT_EQ(text.find(L"INPUT is required"), std::wstring::npos) << utf8(text);
    // The prompt on the screen does not prove that the program waits. A program that printed it
    // and then ended would be gone after this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(running()) << "closed without a key";
    EXPECT_EQ(press(), 0);
}

// A complete command line in a console made for the program (a scheduled
// task, a launcher) ends on its own: nobody may be there to press a key.
struct CommandLineCase {
    const char* name;
    std::vector<std::wstring> args; // IN, OUT: the input and the output in the test's folder
};

class CompleteCommandLine : public OwnConsole,
                            public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CompleteCommandLine, NeverWaitsForAKey)
{
    writeAll(m_dir / L"in.csv", kInput);
    std::vector<std::wstring> args;
    // The placeholders are filled in here because the test's folder is not known when the cases
    // are listed. Any other word is passed on as it is.
    for (const std::wstring& a : GetParam().args)
        args.push_back(a == L"IN"    ? (m_dir / L"in.csv").wstring()
                       : a == L"OUT" ? (m_dir / L"uit.csv").wstring()
                                     : a);
    start(args);
    // The wait has a limit, as a program that wants a key would otherwise hold up the tests
    // forever. The screen in the message shows what it asked for.
    ASSERT_EQ(::WaitForSingleObject(m_process.hProcess, 60000), WAIT_OBJECT_0)
        << "still running: it waits for a key; screen:\n"
        << utf8(screen().text());
    DWORD status = 99;
    ::GetExitCodeProcess(m_process.hProcess, &status);
    EXPECT_EQ(status, 0u);
    // The help case names no output, so there is no file to look at.
    if (std::find(GetParam().args.begin(), GetParam().args.end(), L"OUT") !=
        GetParam().args.end()) {
        EXPECT_EQ(slurp(m_dir / L"uit.csv").rfind("EastIn,", 0), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CompleteCommandLine,
                         ::testing::Values(CommandLineCase{"QuietWithOutput",
                                                           {L"IN", L"-q", L"-o", L"OUT"}},
                                           CommandLineCase{"Output", {L"IN", L"-o", L"OUT"}},
                                           CommandLineCase{"WindowsHelp", {L"/?"}}),
                         caseName);

// The help in a command prompt's console: no line reaches the console's
// last column, where the console itself would break it, mid-word.
TEST_F(OwnConsole, HelpAsWindowsAsksForItFitsTheConsole)
{
    Screen shown;
    // Each look replaces the one before, and the last comes after the program has ended, so
    // `shown` holds the complete help.
    EXPECT_EQ(inSharedConsole({L"/?"}, 80, [&](const Screen& now) { shown = now; }), 0);
    const std::wstring text = shown.text();
    EXPECT_NE(text.find(L"--turn-weights R,S,L|learn  Instead of"), std::wstring::npos)
        << utf8(text);
    // Without enough rows the loop below could pass with nothing to check.
    ASSERT_GT(shown.rows.size(), 20u);
    // Rows are read at the full width of 80 columns, so the last character of a row is the
    // console's last column. It must be blank: text there would mean a line that touches the edge
    // or was broken by it.
    for (const std::wstring& row : shown.rows)
        EXPECT_TRUE(row.empty() || row.back() == L' ') << utf8(row);
}

// In a console 40 columns wide the progress line stays on one line of it
// at every update, and is gone at the end.
TEST_F(OwnConsole, ProgressFitsANarrowConsole)
{
    {
        // The block closes the file before the program starts; an open stream could still hold
        // rows back in its buffer.
        std::ofstream f(m_dir / L"groot.csv", std::ios::binary);
        f << kHeader;
        for (int i = 0; i < 300000; ++i)
            f << 100 + i % 50 << ",200,300,400," << 250 + i % 50 << ",250,250,250\n";
    }
    constexpr SHORT kColumns = 40;
    int seen = 0;
    Screen last;
    const int status = inSharedConsole(
        {L"groot.csv", L"-j1", L"-o", L"uit.csv"}, kColumns, [&](const Screen& now) {
            last = now;
            // The summary also contains " rows" and may take more than one line of 40 columns, so
            // screens that show it are left out of the count below.
            if (now.text().find(L"stromarix-batch:") != std::wstring::npos)
                return; // the summary: the progress is gone
            int rows = 0;
            for (const std::wstring& row : now.rows)
                if (row.find(L" rows") != std::wstring::npos ||
                    row.find(L'#') != std::wstring::npos) {
                    ++rows;
                    EXPECT_TRUE(row.empty() || row.back() == L' ') << utf8(now.text());
                }
            // Counts the looks at which progress was visible, one each at most. If there were
            // none, the checks on the rows would have tested nothing, so the test fails on that
            // further down.
            seen += rows > 0;
            // Progress that wrapped, or that started a new line at an update, would show up as two
            // rows.
            EXPECT_LE(rows, 1) << utf8(now.text());
        });
    EXPECT_EQ(status, 0) << utf8(last.text());
    ASSERT_GT(seen, 0) << "the run ended before its progress showed: " << utf8(last.text());
    EXPECT_EQ(last.text().find(L'#'), std::wstring::npos) << utf8(last.text());
    EXPECT_NE(last.flat().find(L"stromarix-batch: 300000 rows"), std::wstring::npos)
        << utf8(last.text());
}

TEST_F(OwnConsole, DroppedFileIsCalculatedBesideItself)
{
    const fs::path in = m_dir / L"tellingen \u00fc\u20ac.csv";
    writeAll(in, kInput);
    // The expected result comes from a plain run to standard output, so the test does not repeat
    // the calculation or its number format.
    const Outcome expected = run({in.wstring(), L"-q"});
    ASSERT_EQ(expected.status, 0) << expected.err;
    // Taken before the start, to check later that the program shows the name correctly without
    // switching the console to another code page.
    const UINT codePage = ::GetOEMCP(); // a new console's

    start({in.wstring()});
    const Screen shown = waitingScreen();
    const std::wstring text = shown.text();
    // The ending goes between the stem and the extension, and the new file lies in the folder of
    // the input.
    const fs::path out = m_dir / L"tellingen \u00fc\u20ac-uitkomst.csv";
    EXPECT_NE(text.find(L"stromarix-batch: 1 row"), std::wstring::npos) << utf8(text);
    // The name as it is, in a console left at its own code page.
    EXPECT_NE(shown.flat().find(resultsAreIn() + out.wstring()), std::wstring::npos) << utf8(text);
    EXPECT_EQ(outputCodePage(), codePage);
    EXPECT_TRUE(running()) << "closed without a key";
    EXPECT_EQ(press(), 0);
    EXPECT_EQ(slurp(out), expected.out);

    // Dropped again: the first results stay, the new ones take the next name.
    writeAll(out, "kept\n");
    // Starting again first closes the previous console. The output now holds "kept", which a
    // program that overwrote its earlier results would destroy.
    start({in.wstring()});
    // The screen is not needed here, but the wait is: the key should not be sent before the
    // program asks for it.
    waitingScreen();
    EXPECT_EQ(press(), 0);
    EXPECT_EQ(slurp(out), "kept\n");
    EXPECT_EQ(slurp(m_dir / L"tellingen \u00fc\u20ac-uitkomst-2.csv"), expected.out);
}

// Several files dropped at once, two of them with one stem: each is
// calculated into a name of its own.
TEST_F(OwnConsole, SeveralDroppedFilesAreEachCalculated)
{
    // Other numbers than in kInput, all traffic going from east to south, so results that ended up
    // under each other's names would be noticed.
    const std::string other = std::string(kHeader) + "1000,0,0,0,0,1000,0,0\n";
    writeAll(m_dir / L"a.csv", kInput);
    writeAll(m_dir / L"a.txt", other);
    writeAll(m_dir / L"b.csv", kInput);
    const Outcome first = run({(m_dir / L"a.csv").wstring(), L"-q"});
    const Outcome second = run({(m_dir / L"a.txt").wstring(), L"-q"});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;

    start(
        {(m_dir / L"a.csv").wstring(), (m_dir / L"a.txt").wstring(), (m_dir / L"b.csv").wstring()});
    const Screen shown = waitingScreen();
    // The stem "a" is taken by a.csv first, so a.txt moves on to "-2"; b.csv is not affected. The
    // order of the files on the command line decides who gets the plain name.
    for (const wchar_t* out : {L"a-uitkomst.csv", L"a-uitkomst-2.csv", L"b-uitkomst.csv"})
        EXPECT_NE(shown.flat().find(resultsAreIn() + (m_dir / out).wstring()), std::wstring::npos)
            << utf8(shown.text());
    EXPECT_EQ(press(), 0);
    EXPECT_EQ(slurp(m_dir / L"a-uitkomst.csv"), first.out);
    EXPECT_EQ(slurp(m_dir / L"a-uitkomst-2.csv"), second.out);
    // b.csv has the same contents as a.csv, so the first result serves for both.
    EXPECT_EQ(slurp(m_dir / L"b-uitkomst.csv"), first.out);
}

TEST_F(OwnConsole, FailedDropSaysWhyAndWaits)
{
    start({(m_dir / L"ontbreekt \u00fc\u20ac.csv").wstring()});
    const Screen shown = waitingScreen();
    EXPECT_NE(shown.flat().find(L"cannot open the input " +
                                (m_dir / L"ontbreekt \u00fc\u20ac.csv").wstring()),
              std::wstring::npos);
    // The status of the failure must survive the wait for the key: 2, the same as for a missing
    // input on the command line.
    EXPECT_EQ(press(), 2);
    // start() redirects nothing to files, so the folder must be entirely empty: no output and no
    // temporary file for an input that could not be opened.
    EXPECT_EQ(filesIn(m_dir), std::vector<std::wstring>{});
}

} // namespace
