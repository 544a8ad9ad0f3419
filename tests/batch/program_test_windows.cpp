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

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using stromarix::batch::test::Outcome;
using stromarix::batch::test::slurp;

const char* const kHeader = "EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut\n";

std::wstring exePath()
{
    std::string p = STROMARIX_BATCH_EXE;
    if (!p.empty() && p.front() == '/')
        p = "Z:" + p; // a path of the build machine, seen through Wine
    std::replace(p.begin(), p.end(), '/', '\\');
    return fs::path(p).wstring();
}

std::wstring quoted(const std::wstring& arg)
{
    // Enough for the names here: none ends in a backslash or holds a quote.
    return L"\"" + arg + L"\"";
}

void writeAll(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

class Running {
public:
    // Standard output and error go to files in `folder`.
    Running(const std::vector<std::wstring>& args, const fs::path& folder, DWORD flags = 0)
        : m_out(folder / L"stdout.txt"), m_err(folder / L"stderr.txt")
    {
        std::wstring line = quoted(exePath());
        for (const std::wstring& a : args)
            line += L" " + quoted(a);
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const auto open = [&](const fs::path& p) {
            return ::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                 &inherit, CREATE_ALWAYS, 0, nullptr);
        };
        const HANDLE out = open(m_out);
        const HANDLE err = open(m_err);
        const HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, &inherit,
                                        OPEN_EXISTING, 0, nullptr);
        STARTUPINFOW start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = in;
        start.hStdOutput = out;
        start.hStdError = err;
        m_started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                     nullptr, &start, &m_process) != 0;
        ::CloseHandle(in);
        ::CloseHandle(out);
        ::CloseHandle(err);
    }
    ~Running()
    {
        if (m_started) {
            ::TerminateProcess(m_process.hProcess, 99);
            ::WaitForSingleObject(m_process.hProcess, INFINITE);
            ::CloseHandle(m_process.hProcess);
            ::CloseHandle(m_process.hThread);
        }
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    bool started() const { return m_started; }
    DWORD id() const { return m_process.dwProcessId; }
    bool running() const { return ::WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT; }
    void kill() const
    {
        ::TerminateProcess(m_process.hProcess, 99);
        ::WaitForSingleObject(m_process.hProcess, INFINITE);
    }
    Outcome wait() const
    {
        Outcome r;
        ::WaitForSingleObject(m_process.hProcess, INFINITE);
        DWORD status = 0;
        ::GetExitCodeProcess(m_process.hProcess, &status);
        r.status = static_cast<int>(status);
        r.out = slurp(m_out);
        r.err = slurp(m_err);
        return r;
    }

private:
    fs::path m_out;
    fs::path m_err;
    PROCESS_INFORMATION m_process{};
    bool m_started = false;
};

class WindowsProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        m_dir = fs::temp_directory_path() /
                ("stromarix-batch-" + std::to_string(::GetCurrentProcessId()) + "-" + name);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(m_dir / L"old.csv", fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove_all(m_dir, ec);
    }

    Outcome run(const std::vector<std::wstring>& args)
    {
        Running r(args, m_dir);
        EXPECT_TRUE(r.started());
        return r.wait();
    }

    // The files in `folder` other than what run() keeps there.
    static std::vector<std::wstring> filesIn(const fs::path& folder)
    {
        std::vector<std::wstring> names;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::wstring n = e.path().filename().wstring();
            if (n != L"stdout.txt" && n != L"stderr.txt")
                names.push_back(n);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

const std::string kInput = std::string(kHeader) + "100,200,300,400,250,250,250,250\n";

TEST_F(WindowsProgram, UnicodeNamesAreReadAndWrittenWithNothingLeftOver)
{
    const fs::path folder = m_dir / L"map \u00fc\u20ac";
    fs::create_directories(folder);
    const fs::path in = folder / L"tellingen \u00fc.csv";
    const fs::path out = folder / L"uit \u20ac \U0001F6A6.csv";
    writeAll(in, kInput);

    const Outcome toStdout = run({in.wstring(), L"-q"});
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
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
    EXPECT_NE(r.err.find("ontbreekt \xc3\xbc\xe2\x82\xac.csv: No such file or directory"),
              std::string::npos)
        << r.err;
}

TEST_F(WindowsProgram, OldOutputIsReplacedWhole)
{
    const fs::path in = m_dir / L"in.csv";
    const fs::path out = m_dir / L"out.csv";
    writeAll(in, kInput);
    writeAll(out, std::string(100000, 'x'));
    const Outcome r = run({in.wstring(), L"-q", L"-o", out.wstring()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(out).rfind("EastIn,SouthIn,", 0), 0u);
    EXPECT_EQ(slurp(out).find('x'), std::string::npos);
    EXPECT_EQ(filesIn(m_dir), (std::vector<std::wstring>{L"in.csv", L"out.csv"}));
}

struct Refusal {
    const char* name;
    // The output named from the input's full path and the test's folder.
    std::wstring (*output)(const fs::path& input, const fs::path& dir);
    const char* message;
};

std::wstring upperWithForwardSlashes(const fs::path& input, const fs::path&)
{
    std::wstring p = input.wstring();
    std::transform(p.begin(), p.end(), p.begin(), [](wchar_t c) {
        return c == L'\\' ? L'/' : static_cast<wchar_t>(::towupper(c));
    });
    return p;
}

std::wstring throughDotDot(const fs::path& input, const fs::path& dir)
{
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

class RefusedOutput : public WindowsProgram, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedOutput, StopsBeforeTheWorkAndLosesNothing)
{
    const fs::path in = m_dir / L"In Put.csv";
    writeAll(in, kInput);
    fs::create_directories(m_dir / L"sub");
    const std::string old = "old,contents\n";
    writeAll(m_dir / L"old.csv", old);
    fs::permissions(m_dir / L"old.csv", fs::perms::owner_write, fs::perm_options::remove);

    std::vector<wchar_t> previous(MAX_PATH);
    ::GetCurrentDirectoryW(MAX_PATH, previous.data());
    ASSERT_TRUE(::SetCurrentDirectoryW(m_dir.c_str()));
    const Outcome r = run({in.wstring(), L"-o", GetParam().output(in, m_dir)});
    ::SetCurrentDirectoryW(previous.data());

    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(slurp(in), kInput);
    EXPECT_EQ(slurp(m_dir / L"old.csv"), old);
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
        Refusal{"Folder", aFolder, "is a folder; name a file with -o"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsProgram, ReportAndOutputInOtherCaseAreOneFile)
{
    const fs::path in = m_dir / L"in.csv";
    writeAll(in, kInput);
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
        while (r.running() && std::chrono::steady_clock::now() < until) {
            for (const std::wstring& n : filesIn(m_dir))
                if (n.rfind(L".uit.csv.", 0) == 0 && fs::file_size(m_dir / n) > 0)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    const std::string m_old = std::string(kHeader) + "old\n";
};

TEST_F(Interrupted, KilledRunLeavesTheOldOutputWhole)
{
    Running r(args(), m_dir);
    ASSERT_TRUE(r.started());
    ASSERT_TRUE(caughtWriting(r)) << "the run ended before it could be caught half-written";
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
    if (::GetConsoleWindow() == nullptr && ::AllocConsole()) {
        ::SetStdHandle(STD_INPUT_HANDLE, handles[0]);
        ::SetStdHandle(STD_OUTPUT_HANDLE, handles[1]);
        ::SetStdHandle(STD_ERROR_HANDLE, handles[2]);
    }
    Running r(args(), m_dir, CREATE_NEW_PROCESS_GROUP);
    ASSERT_TRUE(r.started());
    ASSERT_TRUE(caughtWriting(r)) << "the run ended before it could be caught half-written";
    if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, r.id()))
        GTEST_SKIP() << "no console to send Ctrl+Break through (error " << ::GetLastError() << ")";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (r.running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (r.running())
        GTEST_SKIP() << "Ctrl+Break did not reach the program: it has no console here";
    EXPECT_NE(r.wait().status, 0);
    EXPECT_EQ(slurp(m_dir / L"uit.csv"), m_old);
    EXPECT_EQ(filesIn(m_dir), (std::vector<std::wstring>{L"groot.csv", L"uit.csv"}));
}

// Wine shows the Linux files under Z:, /dev/full among them: every write
// there fails as on a full disk.
TEST_F(WindowsProgram, FullDeviceFailsWithStatusTwo)
{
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

} // namespace
