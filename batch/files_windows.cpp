// The Windows counterpart of files_posix.cpp: the same promises with Win32's wide
// calls. Names arrive and leave as UTF-8.

#include "files.h"

#include "batch.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace stromarix::batch {

namespace {

std::wstring wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(n, 0)), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                              n);
    return out;
}

std::string utf8(const wchar_t* text)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

// A name as the system's file calls take it: past the 260-character limit
// in the \\?\ form, which takes a full path with backslashes only, as
// GetFullPathNameW makes it. Shorter names keep what Windows does with them
// (devices such as NUL, trailing dots).
std::wstring longForm(const std::wstring& name)
{
    constexpr std::size_t kShortest = MAX_PATH - 12; // CreateDirectoryW's limit, the lowest
    if (name.size() < kShortest || name.rfind(L"\\\\?\\", 0) == 0 || name.rfind(L"\\\\.\\", 0) == 0)
        return name;
    const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return name;
    std::wstring full(size, L'\0');
    const DWORD n = ::GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size)
        return name;
    full.resize(n);
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0)
        return full;
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2); // \\server\share\...
    return L"\\\\?\\" + full;
}

std::wstring systemName(const std::string& path)
{
    return longForm(wide(path));
}

// The errno a Win32 error stands for, so that messages and the error codes
// thrown read as on Linux.
int posixError(DWORD error) noexcept
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
        return EINVAL;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    default:
        return EIO;
    }
}

std::string reason(DWORD error)
{
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return "the file is in use by another program";
    const int e = posixError(error);
    if (e != EIO || error == ERROR_SUCCESS)
        return std::strerror(e);
    // No close errno: the system's own words.
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n > 0 ? utf8(text) : std::string();
    ::LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
        out.pop_back();
    return out.empty() ? "error " + std::to_string(error) : out;
}

[[noreturn]] void fail(DWORD error, const std::string& what)
{
    const bool inUse = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    throw std::system_error(posixError(error), std::generic_category(),
                            inUse ? what + " (the file is in use by another program)" : what);
}

// The temporary files to remove when Ctrl+C, Ctrl+Break or closing the
// console ends the run: the output's and the report's, both open at once.
// The handler runs on a thread of its own.
struct PendingTemp {
    wchar_t path[32768];
    std::atomic<bool> used{false};
};
PendingTemp g_pendingTemps[4];

BOOL WINAPI removeTempsAndDie(DWORD) noexcept
{
    // Also gone on exit: each is marked for deleting.
    for (PendingTemp& t : g_pendingTemps)
        if (t.used.exchange(false))
            ::DeleteFileW(t.path);
    return FALSE; // the default handler ends the process
}

// The slot the temporary file takes, or -1 when none is free. A Ctrl+C that
// the starting process chose to ignore stays ignored: the system calls no
// handler for it then.
int watchCtrlC(const std::wstring& temp)
{
    static const bool installed = ::SetConsoleCtrlHandler(removeTempsAndDie, TRUE) != 0;
    (void)installed;
    for (std::size_t i = 0; i < std::size(g_pendingTemps); ++i) {
        PendingTemp& t = g_pendingTemps[i];
        if (t.used.load() || temp.size() >= std::size(t.path))
            continue;
        std::copy(temp.c_str(), temp.c_str() + temp.size() + 1, t.path);
        t.used = true;
        return static_cast<int>(i);
    }
    return -1;
}

void unwatchCtrlC(int slot)
{
    if (slot >= 0)
        g_pendingTemps[static_cast<std::size_t>(slot)].used = false;
}

bool setDeleteOnClose(HANDLE file, bool remove) noexcept
{
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = remove ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof info) != 0;
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The folder part with its separator ("" for a bare name, "C:" kept).
std::string folderOf(const std::string& path)
{
    std::size_t end = path.size();
    while (end > 0 && !isSeparator(path[end - 1]) && path[end - 1] != ':')
        --end;
    return path.substr(0, end);
}

FileIdentity identityOf(HANDLE file)
{
    FileIdentity id;
    if (file == nullptr || file == INVALID_HANDLE_VALUE)
        return id;
    const DWORD type = ::GetFileType(file);
    BY_HANDLE_FILE_INFORMATION info{};
    if (type == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info)) {
        id.known = true;
        id.device = info.dwVolumeSerialNumber;
        id.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    // NUL, CON: writers may share them; they have no index to compare.
    id.shared = type == FILE_TYPE_CHAR;
    return id;
}

// Opened for nothing but its identity, so a file in use is looked at too;
// links are followed, a folder is opened too.
HANDLE openToLookAt(const std::wstring& name)
{
    return ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// What stands at an output's name before the run.
struct ExistingOutput {
    bool exists = false;
    bool isDisk = true; // a file or folder, not a device or pipe
};

// Looks at what the output's name holds and refuses, before the work, what
// the run could not replace: a folder, a read-only file, a file another
// program holds open.
ExistingOutput lookAtOutput(const std::wstring& name, const std::string& path,
                            const std::string& what, const std::string& option)
{
    const HANDLE existing = openToLookAt(name);
    ExistingOutput found;
    found.exists = existing != INVALID_HANDLE_VALUE;
    if (!found.exists)
        return found;
    BY_HANDLE_FILE_INFORMATION info{};
    found.isDisk = ::GetFileType(existing) == FILE_TYPE_DISK;
    if (found.isDisk)
        ::GetFileInformationByHandle(existing, &info);
    ::CloseHandle(existing);
    if (!found.isDisk)
        return found;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw StartError("the " + what + " " + path + " is a folder; name a file with " + option);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        // Windows will not rename over it; say so before the work, not after.
        throw StartError("cannot write the " + what + " " + path + ": " +
                         reason(ERROR_ACCESS_DENIED) + " (the file is read-only)");
    // The finished file is renamed over this one, which fails while another
    // program holds it open without sharing that (as a spreadsheet holds a
    // CSV file): found before the work. The name itself, a link too, is what
    // the rename replaces.
    const HANDLE held = ::CreateFileW(
        name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (held != INVALID_HANDLE_VALUE)
        ::CloseHandle(held);
    else if (::GetLastError() == ERROR_SHARING_VIOLATION)
        throw StartError("cannot write the " + what + " " + path + ": " +
                         reason(ERROR_SHARING_VIOLATION) + "; close it there and start again");
    return found;
}

// The output's name as its temporary's part: NAME shortened to stay within
// 255 UTF-16 units with what the temporary adds, as a name that fits must
// not fail for its temporary.
std::wstring temporaryBase(const std::string& path, const std::string& folder)
{
    std::wstring base = wide(path.substr(folder.size()));
    constexpr std::size_t kLongest = 255;
    constexpr std::size_t kAdded = 24;
    if (base.size() + kAdded > kLongest) {
        std::size_t keep = kLongest - kAdded;
        if (keep > 0 && base[keep - 1] >= 0xD800 && base[keep - 1] <= 0xDBFF)
            --keep; // the first half of a surrogate pair
        base.resize(keep);
    }
    return base;
}

// Creates ".NAME.<pid>-<n>" beside the output, under the first free n of a
// hundred tries. Returns its handle and sets `temp` to its name, or returns
// INVALID_HANDLE_VALUE with the last failure in `error`.
HANDLE createTemporary(const std::string& path, std::wstring& temp, DWORD& error)
{
    const std::string folder = folderOf(path);
    const std::wstring base = temporaryBase(path, folder);
    const std::wstring wfolder = wide(folder);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = longForm(wfolder + L"." + base + L"." + std::to_wstring(::GetCurrentProcessId()) +
                        L"-" + std::to_wstring(counter++));
        // Shared for deleting, so that the Ctrl+C handler can remove it
        // while it is open.
        const HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

FileHandle standardOutput() noexcept
{
    return ::GetStdHandle(STD_OUTPUT_HANDLE);
}

void reserveStandardDescriptors() noexcept
{
    // A file opened later never takes a standard handle's place, so there is
    // nothing to hold; a missing handle fails on use. The console's code page
    // is left alone: it belongs to the window the user typed in, and tell()
    // needs none.
}

std::vector<std::string> utf8Arguments(int argc, char** argv)
{
    int n = 0;
    wchar_t** wargv = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    if (wargv == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back(utf8(wargv[i]));
    ::LocalFree(wargv);
    return out;
}

bool standardErrorIsTerminal() noexcept
{
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return err != nullptr && err != INVALID_HANDLE_VALUE && ::GetFileType(err) == FILE_TYPE_CHAR &&
           ::GetConsoleMode(err, &mode) != 0;
}

void tell(std::string_view text, bool toOutput)
{
    std::FILE* stream = toOutput ? stdout : stderr;
    std::fflush(stream); // what the C library holds (the progress bar) comes first
    const HANDLE handle = ::GetStdHandle(toOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        ::GetFileType(handle) != FILE_TYPE_CHAR || !::GetConsoleMode(handle, &mode)) {
        // A file or a pipe takes the UTF-8 bytes, in text mode as before.
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fflush(stream);
        return;
    }
    const std::wstring w = wide(std::string(text));
    std::size_t done = 0;
    while (done < w.size()) {
        std::size_t chunk = std::min<std::size_t>(w.size() - done, 8192);
        if (done + chunk < w.size() && w[done + chunk - 1] >= 0xD800 &&
            w[done + chunk - 1] <= 0xDBFF)
            --chunk; // keep a surrogate pair together
        DWORD written = 0;
        if (!::WriteConsoleW(handle, w.data() + done, static_cast<DWORD>(chunk), &written,
                             nullptr) ||
            written == 0)
            return;
        done += written;
    }
}

int standardErrorWidth() noexcept
{
    // The console wraps at its buffer's width; a narrower window shows less.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (standardErrorIsTerminal() &&
        ::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info) &&
        info.dwSize.X > 0) {
        const int window = info.srWindow.Right - info.srWindow.Left + 1;
        return window > 1 ? std::min<int>(window, info.dwSize.X) : info.dwSize.X;
    }
    return 80;
}

int outputWidth() noexcept
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info) &&
        info.srWindow.Right > info.srWindow.Left)
        return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

bool ownsConsoleAlone() noexcept
{
    // Started from a command prompt, the console holds the prompt too. A
    // program or script that starts this one without a console of its own
    // also gives it a new console, but hands it files or pipes to talk
    // through: that run must never wait for a key.
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE h = ::GetStdHandle(which);
        DWORD mode = 0;
        if (h == nullptr || h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_CHAR ||
            !::GetConsoleMode(h, &mode))
            return false;
    }
    DWORD ids[2] = {};
    return ::GetConsoleProcessList(ids, 2) == 1;
}

void waitForKey() noexcept
{
    // The console's own input, whatever standard input is.
    const HANDLE in =
        ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return;
    // A key pressed during the run does not count: the summary must be seen.
    ::FlushConsoleInputBuffer(in);
    INPUT_RECORD record{};
    DWORD n = 0;
    while (::ReadConsoleInputW(in, &record, 1, &n) && n == 1) {
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown)
            continue;
        const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
        if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU)
            break;
    }
    ::CloseHandle(in);
}

std::string programFolder()
{
    std::wstring name(32768, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0 || n >= name.size())
        return {};
    name.resize(n);
    return folderOf(utf8(name.c_str()));
}

std::uint16_t displayLanguage() noexcept
{
    return ::GetUserDefaultUILanguage();
}

std::string deviceBehindName(const std::string& path)
{
    const std::string folder = folderOf(path);
    const std::string name = path.substr(folder.size());
    // The part before any extension, and trailing blanks, which Windows drops.
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // COM1 to COM9, and COM¹, COM² and COM³ (superscript digits), LPT as well.
    const std::string number = base.size() > 3 ? base.substr(3) : std::string();
    const bool numbered = (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) &&
                          ((number.size() == 1 && number[0] >= '1' && number[0] <= '9') ||
                           number == "\xc2\xb9" || number == "\xc2\xb2" || number == "\xc2\xb3");
    if (!numbered && base != "NUL" && base != "CON" && base != "PRN" && base != "AUX")
        return {};
    const bool bare = name.size() == base.size();
    if (bare && (folder.empty() || folder == "\\\\.\\" || folder == "//./"))
        return {};
    return base;
}

bool nameExists(const std::string& path)
{
    return ::GetFileAttributesW(systemName(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

NewFile createNewFile(const std::string& path)
{
    const HANDLE file = ::CreateFileW(systemName(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? NewFile::NameTaken
                                                                           : NewFile::Failed;
    }
    ::CloseHandle(file);
    return NewFile::Made;
}

bool removeFile(const std::string& path)
{
    return ::DeleteFileW(systemName(path).c_str()) != 0;
}

std::string longPathForm(const std::string& path)
{
    return utf8(systemName(path).c_str());
}

void FileSink::write(std::string_view data)
{
    while (!data.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(m_file, data.data(), chunk, &written, nullptr))
            fail(::GetLastError(), "cannot write " + m_what);
        data.remove_prefix(written);
    }
}

InputFile::InputFile(const std::string& path, const std::string& what)
    : m_path(path == "-" ? "standard input" : path), m_file(INVALID_HANDLE_VALUE),
      m_standard(path == "-")
{
    if (m_standard) {
        m_file = ::GetStdHandle(STD_INPUT_HANDLE);
    } else {
        // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, to say it is one.
        m_file = ::CreateFileW(systemName(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (m_file == INVALID_HANDLE_VALUE)
            throw StartError("cannot open " + what + " " + path + ": " + reason(::GetLastError()));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = m_file != nullptr && m_file != INVALID_HANDLE_VALUE &&
                       ::GetFileType(m_file) == FILE_TYPE_DISK &&
                       ::GetFileInformationByHandle(m_file, &info);
    if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        if (!m_standard)
            ::CloseHandle(m_file);
        throw StartError(what + " " + path + " is a folder, not a file");
    }
    if (known) {
        m_regular = true;
        m_size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        m_modified = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                     info.ftLastWriteTime.dwLowDateTime;
    }
    m_identity = identityOf(m_file);
}

void InputFile::rewind()
{
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(m_file, start, nullptr, FILE_BEGIN))
        fail(::GetLastError(), "cannot read " + m_path + " again");
}

bool InputFile::changedSinceOpened() const
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!m_regular || !::GetFileInformationByHandle(m_file, &info))
        return false;
    const std::uint64_t size =
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const std::uint64_t modified =
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime;
    return size != m_size || modified != m_modified;
}

InputFile::~InputFile()
{
    if (!m_standard && m_file != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_file);
    if (m_reader.load() != nullptr)
        ::CloseHandle(m_reader.load());
}

void InputFile::interrupt() noexcept
{
    // A ReadFile on a pipe waits in the reading thread; cancel it there. A
    // read that has not yet checked the mark sees it; one between the mark
    // and its ReadFile is cancelled once it is in it, so a few tries.
    m_interrupted = true;
    void* reader = m_reader.load();
    for (int tries = 0; reader != nullptr && m_inRead && tries < 200; ++tries) {
        if (::CancelSynchronousIo(reader))
            break;
        ::Sleep(5);
    }
}

std::size_t InputFile::read(char* buffer, std::size_t size)
{
    // The header is read on the calling thread, the rows on the reader's.
    if (!m_regular && m_readerId != ::GetCurrentThreadId()) {
        HANDLE self = nullptr;
        if (::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                              &self, THREAD_TERMINATE, FALSE, 0)) {
            m_readerId = ::GetCurrentThreadId();
            if (void* before = m_reader.exchange(self))
                ::CloseHandle(before);
        }
    }
    m_inRead = true;
    if (m_interrupted) {
        m_inRead = false;
        fail(ERROR_OPERATION_ABORTED, "stopped reading " + m_path);
    }
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    const bool ok = ::ReadFile(m_file, buffer, want, &got, nullptr) != 0;
    const DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
    m_inRead = false;
    if (ok)
        return got;
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
        return 0; // the writing end of a pipe has closed: the end
    fail(error, (m_interrupted ? "stopped reading " : "cannot read ") + m_path);
}

FileIdentity identify(FileHandle file)
{
    return identityOf(file);
}

FileIdentity identify(const std::string& path)
{
    const std::wstring name = systemName(path);
    const HANDLE existing = openToLookAt(name);
    if (existing != INVALID_HANDLE_VALUE) {
        const FileIdentity id = identityOf(existing);
        ::CloseHandle(existing);
        return id;
    }
    // No file there (yet): the one a write would make, in its folder.
    const std::string folder = folderOf(path);
    const HANDLE parent = openToLookAt(systemName(folder.empty() ? "." : folder));
    if (parent == INVALID_HANDLE_VALUE)
        return {};
    FileIdentity id = identityOf(parent);
    ::CloseHandle(parent);
    id.missing = path.substr(folder.size());
    return id;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) noexcept
{
    if (!a.known || !b.known || a.device != b.device || a.inode != b.inode)
        return false;
    const std::wstring x = wide(a.missing);
    const std::wstring y = wide(b.missing);
    return ::CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(),
                                  static_cast<int>(y.size()), TRUE) == CSTR_EQUAL;
}

OutputFile::OutputFile(const std::string& path, const std::string& what, const std::string& option)
    : m_path(path), m_what(what), m_file(INVALID_HANDLE_VALUE)
{
    const std::wstring name = systemName(path);
    const ExistingOutput existing = lookAtOutput(name, path, what, option);
    if (existing.exists && !existing.isDisk) {
        // A device (NUL, CON) or a named pipe cannot be replaced; write to it.
        m_file = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (m_file == INVALID_HANDLE_VALUE)
            throw StartError("cannot open the " + what + " " + path + ": " +
                             reason(::GetLastError()));
        return;
    }

    std::wstring temp;
    DWORD error = ERROR_SUCCESS;
    m_file = createTemporary(path, temp, error);
    if (m_file != INVALID_HANDLE_VALUE) {
        m_temp = utf8(temp.c_str());
        m_slot = watchCtrlC(temp);
        // Marked for deleting until commit(): the system removes it when
        // the handle closes however the process ends, killed included.
        setDeleteOnClose(m_file, true);
        return;
    }
    if (existing.exists && error == ERROR_ACCESS_DENIED) {
        // A file one may write in a folder one may not add to: written in
        // place, as copy does; a stopped run leaves it incomplete.
        // Emptied by begin(), once nothing can refuse the run.
        m_file = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        m_inPlace = m_file != INVALID_HANDLE_VALUE;
        if (m_file != INVALID_HANDLE_VALUE)
            return;
        throw StartError("cannot open the " + what + " " + path + ": " + reason(::GetLastError()));
    }
    throw StartError("cannot create a file in the folder of " + path + ": " + reason(error));
}

OutputFile::~OutputFile()
{
    if (m_file != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_file);
    if (!m_temp.empty()) {
        ::DeleteFileW(systemName(m_temp).c_str());
        unwatchCtrlC(m_slot);
    }
}

void OutputFile::begin()
{
    if (m_inPlace && !::SetEndOfFile(m_file))
        fail(::GetLastError(), "cannot write " + m_path);
    m_inPlace = false;
}

void OutputFile::commit()
{
    const HANDLE file = m_file;
    m_file = INVALID_HANDLE_VALUE;
    if (m_temp.empty()) {
        // Written in place: on disk before the run says it is done.
        const bool disk = ::GetFileType(file) == FILE_TYPE_DISK;
        const bool flushed = !disk || ::FlushFileBuffers(file) != 0;
        const DWORD flushError = ::GetLastError();
        if (!::CloseHandle(file) || !flushed)
            fail(!flushed ? flushError : ::GetLastError(), "cannot write " + m_path);
        return;
    }
    if (!setDeleteOnClose(file, false)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        fail(error, "cannot keep the finished " + m_what + " " + m_path);
    }
    const bool flushed = ::FlushFileBuffers(file) != 0;
    const DWORD flushError = ::GetLastError();
    const bool closed = ::CloseHandle(file) != 0;
    if (!flushed || !closed)
        fail(!flushed ? flushError : ::GetLastError(), "cannot write " + m_path);
    if (!::MoveFileExW(systemName(m_temp).c_str(), systemName(m_path).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail(::GetLastError(), "cannot rename the finished " + m_what + " to " + m_path);
    m_temp.clear();
    unwatchCtrlC(m_slot);
}

} // namespace stromarix::batch
