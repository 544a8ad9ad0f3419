#include "files.h"

#include "batch.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace stromarix::batch {

namespace {

std::string reason(int error)
{
    return std::strerror(error);
}

// The temporary file to remove when a signal ends the run. A fixed buffer,
// because the handler may only use async-signal-safe calls.
std::array<char, 4096> g_pendingTemp{};
volatile std::sig_atomic_t g_hasPendingTemp = 0;

extern "C" void removeTempAndDie(int signal)
{
    if (g_hasPendingTemp != 0)
        ::unlink(g_pendingTemp.data());
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void watchSignals(const std::string& temp)
{
    if (temp.size() >= g_pendingTemp.size())
        return;
    std::memcpy(g_pendingTemp.data(), temp.c_str(), temp.size() + 1);
    g_hasPendingTemp = 1;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        std::signal(s, removeTempAndDie);
}

void unwatchSignals()
{
    g_hasPendingTemp = 0;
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

void FileSink::write(std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(m_file, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "cannot write the output");
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

InputFile::InputFile(const std::string& path)
    : m_path(path == "-" ? "standard input" : path), m_file(-1), m_standard(path == "-")
{
    if (m_standard) {
        m_file = 0;
    } else {
        m_file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_file < 0)
            throw StartError("cannot open the input " + path + ": " + reason(errno));
    }
    struct stat st {};
    if (::fstat(m_file, &st) == 0) {
        m_regular = S_ISREG(st.st_mode);
        m_size = m_regular ? static_cast<std::uint64_t>(st.st_size) : 0;
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
    if (S_ISDIR(st.st_mode)) {
        // The destructor does not run for a constructor that throws.
        if (m_file > 0)
            ::close(m_file);
        throw StartError("the input " + path + " is a folder, not a file");
    }
}

InputFile::~InputFile()
{
    if (m_file > 0)
        ::close(m_file);
}

std::size_t InputFile::read(char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(m_file, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "cannot read " + m_path);
    }
}

namespace {

// Whether st is the input's own file (a hard link or symlink to it counts).
bool isInput(const struct stat& st, const InputFile& input) noexcept
{
    return input.isRegularFile() && st.st_dev == input.device() && st.st_ino == input.inode();
}

} // namespace

bool isInputFile(FileHandle file, const InputFile& input) noexcept
{
    struct stat st {};
    return ::fstat(file, &st) == 0 && isInput(st, input);
}

bool nameTheSameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

OutputFile::OutputFile(const std::string& path, const InputFile& input)
    : m_path(followLinks(path)), m_file(-1)
{
    // Names the link's target too when the two differ.
    const std::string named = m_path == path ? path : path + " (" + m_path + ")";
    struct stat st {};
    const bool exists = ::stat(m_path.c_str(), &st) == 0;
    if (exists && isInput(st, input))
        throw StartError("refusing to write over the input file " + named +
                         "; name another output file with -o");
    if (exists && S_ISDIR(st.st_mode))
        throw StartError("the output " + named + " is a folder; name a file with -o");

    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe cannot be replaced by renaming; write to it.
        m_file = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_file < 0)
            throw StartError("cannot open the output " + named + ": " + reason(errno));
        return;
    }

    std::string pattern = temporaryPattern(m_path);
    m_file = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_file < 0)
        throw StartError("cannot create a file in the folder of " + named + ": " + reason(errno));
    m_temp = pattern;
    watchSignals(m_temp);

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
        unwatchSignals();
    }
}

void OutputFile::commit()
{
    const int fd = m_file;
    m_file = -1;
    if (m_temp.empty()) {
        if (::close(fd) != 0)
            throw std::system_error(errno, std::generic_category(), "cannot write " + m_path);
        return;
    }
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced)
        throw std::system_error(errno, std::generic_category(), "cannot write " + m_path);
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(),
                                "cannot rename the finished output to " + m_path);
    m_temp.clear();
    unwatchSignals();
}

} // namespace stromarix::batch
