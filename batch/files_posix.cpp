#include "files.h"

#include "batch.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace stromarix::batch {

namespace {

std::string reason(int error)
{
    return std::strerror(error);
}

// The temporary files to remove when a signal ends the run: the output's and
// the report's, both open at once. Fixed buffers, because the handler may
// only use async-signal-safe calls.
struct PendingTemp {
    std::array<char, 4096> path{};
    volatile std::sig_atomic_t used = 0;
};
std::array<PendingTemp, 4> g_pendingTemps{};
constexpr std::array<int, 4> kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void removeTempsAndDie(int signal)
{
    for (const PendingTemp& t : g_pendingTemps)
        if (t.used != 0)
            ::unlink(t.path.data());
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Delivered, with the default action, when the handler returns.
    ::raise(signal);
}

// Once, at the first temporary file. A signal ignored when the program
// started (nohup, trap '' HUP) stays ignored: whoever started the run chose
// that it survives the signal.
void installHandlers()
{
    static const bool installed = [] {
        for (int s : kEndingSignals) {
            struct sigaction current {};
            if (::sigaction(s, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
                continue;
            struct sigaction handler {};
            handler.sa_handler = removeTempsAndDie;
            ::sigemptyset(&handler.sa_mask);
            for (int other : kEndingSignals)
                ::sigaddset(&handler.sa_mask, other); // one handler at a time
            ::sigaction(s, &handler, nullptr);
        }
        return true;
    }();
    (void)installed;
}

// The slot the temporary file takes, or -1 when none is free (or the name
// is too long to hold): then a signal leaves it, as a kill -9 would.
int watchSignals(const std::string& temp)
{
    installHandlers();
    for (std::size_t i = 0; i < g_pendingTemps.size(); ++i) {
        PendingTemp& t = g_pendingTemps[i];
        if (t.used != 0 || temp.size() >= t.path.size())
            continue;
        std::memcpy(t.path.data(), temp.c_str(), temp.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst); // the name before the mark
        t.used = 1;
        return static_cast<int>(i);
    }
    return -1;
}

// Holds the ending signals back while it lives: a temporary file is made and
// put in its slot as one step, so that no signal can end the run in between
// and leave the file behind.
class SignalsHeld {
public:
    SignalsHeld()
    {
        installHandlers();
        sigset_t ending;
        ::sigemptyset(&ending);
        for (int s : kEndingSignals)
            ::sigaddset(&ending, s);
        ::pthread_sigmask(SIG_BLOCK, &ending, &m_before);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_before{};
};

void unwatchSignals(int slot)
{
    if (slot >= 0)
        g_pendingTemps[static_cast<std::size_t>(slot)].used = 0;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a chain of symbolic links ends, whether or not a file is there; the
// path itself when it is no link.
std::string followLinks(const std::string& path)
{
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) == target.size())
            throw StartError("cannot follow the link " + p + ": " +
                             reason(n < 0 ? errno : ENAMETOOLONG));
        target.resize(static_cast<std::size_t>(n));
        p = target.front() == '/' ? target : folderOf(p) + "/" + target;
    }
    throw StartError("cannot follow the link " + path + ": " + reason(ELOOP));
}

// ".NAME.XXXXXX" beside the output. NAME is shortened where needed, at the
// start of a character, so that the name stays within the folder's limit
// on the length of a name: a name that is itself within it must not fail.
std::string temporaryPattern(const std::string& path)
{
    const std::string folder = folderOf(path);
    std::string base = baseOf(path);
    long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = NAME_MAX;
    constexpr std::size_t kAdded = 8; // "." and ".XXXXXX"
    const auto limit = static_cast<std::size_t>(longest);
    if (base.size() + kAdded > limit) {
        std::size_t keep = limit > kAdded ? limit - kAdded : 0;
        while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
            --keep; // inside a UTF-8 sequence
        base.resize(keep);
    }
    return folder + "/." + base + ".XXXXXX";
}

} // namespace

void reserveStandardDescriptors() noexcept
{
    // In order, so that each open takes the lowest free number: this one.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd)
            ::close(held);
    }
}

FileHandle standardOutput() noexcept
{
    return STDOUT_FILENO;
}

std::vector<std::string> utf8Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

bool standardErrorIsTerminal() noexcept
{
    return ::isatty(STDERR_FILENO) == 1;
}

void tell(std::string_view text, bool toOutput)
{
    std::FILE* stream = toOutput ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

int standardErrorWidth() noexcept
{
    struct winsize size {};
    if (::isatty(STDERR_FILENO) == 1 && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 &&
        size.ws_col > 0)
        return size.ws_col;
    return 80;
}

int outputWidth() noexcept
{
    struct winsize size {};
    if (::isatty(STDOUT_FILENO) == 1 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
        size.ws_col > 0)
        return size.ws_col;
    return 80;
}

bool ownsConsoleAlone() noexcept
{
    return false;
}

void waitForKey() noexcept {}

std::string programFolder()
{
    return {};
}

std::uint16_t displayLanguage() noexcept
{
    return 0;
}

std::string deviceBehindName(const std::string&)
{
    return {};
}

bool nameExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

NewFile createNewFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? NewFile::NameTaken : NewFile::Failed;
    ::close(fd);
    return NewFile::Made;
}

bool removeFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

std::string longPathForm(const std::string& path)
{
    return path;
}

void FileSink::write(std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(m_file, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "cannot write " + m_what);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

namespace {

std::uint64_t modificationTime(const struct stat& st)
{
    return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
}

FileIdentity identityOf(const struct stat& st)
{
    FileIdentity id;
    id.known = true;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.shared = S_ISCHR(st.st_mode);
    return id;
}

} // namespace

FileIdentity identify(FileHandle file)
{
    struct stat st {};
    return ::fstat(file, &st) == 0 ? identityOf(st) : FileIdentity{};
}

FileIdentity identify(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return identityOf(st);
    // No file there (yet): the one a write would make, where the links lead.
    std::string target;
    try {
        target = followLinks(path);
    } catch (const StartError&) {
        return {};
    }
    if (::stat(folderOf(target).c_str(), &st) != 0)
        return {};
    FileIdentity id = identityOf(st);
    id.missing = baseOf(target);
    id.shared = false;
    return id;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) noexcept
{
    return a.known && b.known && a.device == b.device && a.inode == b.inode &&
           a.missing == b.missing;
}

InputFile::InputFile(const std::string& path, const std::string& what)
    : m_path(path == "-" ? "standard input" : path), m_file(-1), m_standard(path == "-")
{
    if (m_standard) {
        m_file = 0;
    } else {
        m_file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_file < 0)
            throw StartError("cannot open " + what + " " + path + ": " + reason(errno));
    }
    struct stat st {};
    if (::fstat(m_file, &st) == 0) {
        m_regular = S_ISREG(st.st_mode);
        m_size = m_regular ? static_cast<std::uint64_t>(st.st_size) : 0;
        m_modified = modificationTime(st);
        m_identity = identityOf(st);
    }
    if (S_ISDIR(st.st_mode)) {
        // The destructor does not run for a constructor that throws.
        if (m_file > 0)
            ::close(m_file);
        throw StartError(what + " " + path + " is a folder, not a file");
    }
    // What a read that waits for input also listens to; a file on disk never waits.
    if (!m_regular && ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wake[0] = m_wake[1] = -1;
}

void InputFile::rewind()
{
    if (::lseek(m_file, 0, SEEK_SET) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot read " + m_path + " again");
}

bool InputFile::changedSinceOpened() const
{
    struct stat st {};
    if (!m_regular || ::fstat(m_file, &st) != 0)
        return false;
    return static_cast<std::uint64_t>(st.st_size) != m_size || modificationTime(st) != m_modified;
}

InputFile::~InputFile()
{
    if (m_file > 0)
        ::close(m_file);
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

void InputFile::interrupt() noexcept
{
    if (m_wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    }
}

std::size_t InputFile::read(char* buffer, std::size_t size)
{
    for (;;) {
        if (m_wake[0] >= 0) {
            std::array<pollfd, 2> wait{pollfd{m_file, POLLIN, 0}, pollfd{m_wake[0], POLLIN, 0}};
            if (::poll(wait.data(), wait.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                throw std::system_error(errno, std::generic_category(), "cannot read " + m_path);
            }
            if (wait[1].revents != 0)
                throw std::system_error(ECANCELED, std::generic_category(),
                                        "stopped reading " + m_path);
        }
        const ssize_t n = ::read(m_file, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "cannot read " + m_path);
    }
}

OutputFile::OutputFile(const std::string& path, const std::string& what, const std::string& option)
    : m_path(path), m_what(what), m_file(-1)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            throw StartError("the " + what + " " + path + " is a folder; name a file with " +
                             option);
        // A device or a pipe cannot be replaced by renaming; write to it.
        // Opened by the name given, since a link such as /dev/stdout may
        // lead to no name at all (a pipe).
        m_file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_file < 0)
            throw StartError("cannot open the " + what + " " + path + ": " + reason(errno));
        return;
    }

    m_path = followLinks(path);
    // Names the link's target too when the two differ.
    const std::string named = m_path == path ? path : path + " (" + m_path + ")";
    const bool exists = ::stat(m_path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        throw StartError("the " + what + " " + named + " is a folder; name a file with " + option);

    std::string pattern = temporaryPattern(m_path);
    const SignalsHeld held;
    m_file = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_file < 0) {
        const int error = errno;
        if (exists && (error == EACCES || error == EPERM || error == EROFS)) {
            // A file one may write in a folder one may not add to: written
            // in place, as cp does; a stopped run leaves it incomplete.
            // Emptied by begin(), once nothing can refuse the run.
            m_file = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
            m_inPlace = m_file >= 0;
            if (m_file >= 0)
                return;
            throw StartError("cannot open the " + what + " " + named + ": " + reason(errno));
        }
        throw StartError("cannot create a file in the folder of " + named + ": " + reason(error));
    }
    m_temp = pattern;
    m_slot = watchSignals(m_temp);

    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(m_file, mode);
}

OutputFile::~OutputFile()
{
    if (m_file >= 0)
        ::close(m_file);
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        unwatchSignals(m_slot);
    }
}

void OutputFile::begin()
{
    if (m_inPlace && ::ftruncate(m_file, 0) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot write " + m_path);
    m_inPlace = false;
}

void OutputFile::commit()
{
    const int fd = m_file;
    m_file = -1;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Written to disk before it takes the name (or, written in place,
    // before the run says it is done).
    const bool synced = !regular || ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced)
        throw std::system_error(errno, std::generic_category(), "cannot write " + m_path);
    if (m_temp.empty())
        return;
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(),
                                "cannot rename the finished " + m_what + " to " + m_path);
    m_temp.clear();
    unwatchSignals(m_slot);
}

} // namespace stromarix::batch
