#pragma once

// The input file and the output file, and the other calls on the operating
// system's files; the rest of the program uses none of its own. The output
// goes to a temporary file in the target's folder that is renamed over the
// target only when complete, so an interrupted run never leaves a
// half-written file under the final name. files_posix.cpp does this with POSIX
// calls, files_windows.cpp with Win32's wide calls; names are UTF-8 in both.

#include "batch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stromarix::batch {

#ifdef _WIN32
using FileHandle = void*; // HANDLE
#else
using FileHandle = int;
#endif

FileHandle standardOutput() noexcept;

// POSIX: opens /dev/null on each of descriptors 0, 1 and 2 that is closed,
// so that no file opened later takes its number and passes for standard
// input or output. Opened the wrong way round, so that using it fails as
// using a closed descriptor does. Windows: nothing to reserve (a file never
// becomes a standard handle); standard error is set to UTF-8. Call first thing.
void reserveStandardDescriptors() noexcept;

// The program's arguments in UTF-8: argv itself on POSIX, the wide command
// line on Windows (argv there is in the ANSI code page and loses characters).
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Whether standard error goes to a terminal (the progress bar's condition).
bool standardErrorIsTerminal() noexcept;

// Writes to an open file, retrying short writes.
class FileSink final : public Sink {
public:
    explicit FileSink(FileHandle file) : m_file(file) {}
    void write(std::string_view data) override;

private:
    FileHandle m_file;
};

class InputFile {
public:
    // "-" is standard input. Throws StartError when the file cannot be opened.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Up to `size` bytes; 0 at the end. Throws std::system_error.
    std::size_t read(char* buffer, std::size_t size);

    bool isRegularFile() const noexcept { return m_regular; }
    std::uint64_t size() const noexcept { return m_size; }
    // Device and inode; on Windows volume serial number and file index.
    std::uint64_t device() const noexcept { return m_device; }
    std::uint64_t inode() const noexcept { return m_inode; }
    bool isStandardInput() const noexcept { return m_standard; }

private:
    std::string m_path;
    FileHandle m_file;
    bool m_standard = false;
    bool m_regular = false;
    std::uint64_t m_size = 0;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
};

// Whether file is open on the input file itself (standard output appended to
// the input would read its own output without end).
bool isInputFile(FileHandle file, const InputFile& input) noexcept;

// Whether two names, of files that need not exist yet, name the same file
// (the report and the output must differ). Windows ignores case.
bool nameTheSameFile(const std::string& a, const std::string& b);

class OutputFile {
public:
    // Throws StartError when `path` is the input (by device and inode, so a
    // second name or a link is caught too) or when no file can be made there.
    // POSIX: a symbolic link is followed: the file it points to is written,
    // and made if missing; the link stays. Windows: a link named as output is
    // replaced by the file, as any file is.
    OutputFile(const std::string& path, const InputFile& input);
    // Removes the temporary file unless commit() has run.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    FileHandle file() const noexcept { return m_file; }
    // Flushes to disk and moves the file to its name. Throws std::system_error.
    void commit();

private:
    std::string m_path; // the final name, links followed
    std::string m_temp; // empty when writing straight to a device or pipe
    FileHandle m_file;
};

} // namespace stromarix::batch
