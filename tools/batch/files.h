#pragma once

// The input file and the output file, and the other calls on the operating
// system's files; the rest of the program uses none of its own. The output
// goes to a temporary file in the target's folder that is renamed over the
// target only when complete, so an interrupted run never leaves a
// half-written file under the final name.

#include "batch.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stromarix::batch {

constexpr int kStandardOutput = 1;

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file opened later takes its number and passes for standard input or
// output. Opened the wrong way round, so that using it fails as using a
// closed descriptor does. Call first thing.
void reserveStandardDescriptors() noexcept;

// Whether standard error goes to a terminal (the progress bar's condition).
bool standardErrorIsTerminal() noexcept;

// Writes to a file descriptor, retrying short writes.
class FdSink final : public Sink {
public:
    explicit FdSink(int fd) : m_fd(fd) {}
    void write(std::string_view data) override;

private:
    int m_fd;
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
    dev_t device() const noexcept { return m_device; }
    ino_t inode() const noexcept { return m_inode; }
    bool isStandardInput() const noexcept { return m_fd == 0; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_regular = false;
    std::uint64_t m_size = 0;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

// Whether fd is open on the input file itself (standard output appended to
// the input would read its own output without end).
bool isInputFile(int fd, const InputFile& input) noexcept;

class OutputFile {
public:
    // Throws StartError when `path` is the input (by device and inode, so a
    // second name or a link is caught too) or when no file can be made there.
    // A symbolic link is followed: the file it points to is written, and
    // made if missing; the link stays.
    OutputFile(const std::string& path, const InputFile& input);
    // Removes the temporary file unless commit() has run.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const noexcept { return m_fd; }
    // Flushes to disk and moves the file to its name. Throws std::system_error.
    void commit();

private:
    std::string m_path; // the final name, links followed
    std::string m_temp; // empty when writing straight to a device or pipe
    int m_fd = -1;
};

} // namespace stromarix::batch
