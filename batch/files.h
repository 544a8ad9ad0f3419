#pragma once

// The input file and the output files (the output and the report), and the
// other calls on the operating system's files; the rest of the program uses
// none of its own. An output goes to a temporary file in the target's folder
// that is renamed over the target only when complete, so an interrupted run
// never leaves a half-written file under the final name, and every temporary
// file still open is removed when a signal ends the run. files_posix.cpp does this with POSIX
// calls, files_windows.cpp with Win32's wide calls; names are UTF-8 in both.

#include "batch.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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
// becomes a standard handle). Call first thing.
void reserveStandardDescriptors() noexcept;

// The program's arguments in UTF-8: argv itself on POSIX, the wide command
// line on Windows (argv there is in the ANSI code page and loses characters).
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Whether standard error goes to a terminal (the progress bar's condition).
bool standardErrorIsTerminal() noexcept;
// The columns a line on standard error's terminal has before it wraps; 80
// when it is not one.
int standardErrorWidth() noexcept;

// Writes a message in UTF-8 to standard error, or to standard output when
// `toOutput`. To a Windows console as UTF-16 (WriteConsoleW), so that every
// character shows whatever the console's code page, which stays the user's;
// elsewhere the bytes as they are.
void tell(std::string_view text, bool toOutput = false);

// The width in columns of the terminal (Windows: the console window) that
// standard output shows in; 80 when it is not one.
int outputWidth() noexcept;

// Whether the program is alone in a console made for it: Windows starts it
// so when it is double-clicked in Explorer or a file is dropped on it, and
// the window closes as soon as it ends. False when any standard handle is
// not that console (a script's start with files or pipes). Always false on
// POSIX.
bool ownsConsoleAlone() noexcept;
// Waits until a key is pressed in that console.
void waitForKey() noexcept;
// The folder the program itself is in (with its separator), or "".
std::string programFolder();
// Windows' display language (a LANGID such as 0x0413, Dutch as in the
// Netherlands); 0 on POSIX.
std::uint16_t displayLanguage() noexcept;

// Windows: the device a name reaches although it looks like a file's
// (C:\uitvoer\nul.csv is NUL: NUL, CON, PRN, AUX, COM1-9 and LPT1-9 with
// any extension, in any case), or "" when it names no device that way. The
// device's bare name (NUL, nul:, \\.\NUL) is a plain request for it and
// gives "". POSIX: always "".
std::string deviceBehindName(const std::string& path);

// Whether anything (a file, a folder, a link) has this name.
bool nameExists(const std::string& path);

// Makes an empty file under this name unless anything has it, in one step,
// so that two programs never both take one name.
enum class NewFile { Made, NameTaken, Failed };
NewFile createNewFile(const std::string& path);
// Removes a file; false when it could not.
bool removeFile(const std::string& path);

// Windows: a name of 248 characters or more in the form that passes the
// system's 260-character limit (\\?\C:\..., \\?\UNC\server\share\...),
// made absolute; shorter names, and every name on POSIX, as given.
std::string longPathForm(const std::string& path);

// Writes to an open file, retrying short writes. `what` names it in the
// message of a failed write ("cannot write the report").
class FileSink final : public Sink {
public:
    explicit FileSink(FileHandle file, std::string what = "the output")
        : m_file(file), m_what(std::move(what))
    {}
    void write(std::string_view data) override;

private:
    FileHandle m_file;
    std::string m_what;
};

// Which file a name or an open file stands for, so that two names (or a name
// and standard output) that reach one file are known as one: device and
// inode on POSIX, volume serial number and file index on Windows. A name
// with no file yet stands for the file that would be made: its folder's
// identity and the name in it.
struct FileIdentity {
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string missing; // the name to be made in that folder; empty when the file exists
    bool shared = false; // a character device (/dev/null, NUL, a terminal): writers may share it
};

// Links are followed, a dangling one to the file it would make (POSIX; on
// Windows the output replaces a link named as output, so a dangling link is
// itself the file meant).
FileIdentity identify(const std::string& path);
FileIdentity identify(FileHandle file);
// Whether both are known and one file. Windows ignores case in missing names.
bool sameFile(const FileIdentity& a, const FileIdentity& b) noexcept;

class InputFile {
public:
    // "-" is standard input. Throws StartError when the file cannot be
    // opened; `what` names it there ("the input", "the older count").
    explicit InputFile(const std::string& path, const std::string& what = "the input");
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Up to `size` bytes; 0 at the end. Throws std::system_error, also once
    // interrupt() has been called.
    std::size_t read(char* buffer, std::size_t size);
    // Makes a read that waits for input (a pipe, a terminal) give up at
    // once, and every later one; from any thread.
    void interrupt() noexcept;

    // Back to the start of a regular file, to read it once more from the
    // same open file. Throws std::system_error.
    void rewind();
    // Whether a regular file's size or modification time differ from what
    // they were when it was opened (another program wrote to it).
    bool changedSinceOpened() const;

    bool isRegularFile() const noexcept { return m_regular; }
    std::uint64_t size() const noexcept { return m_size; }
    const FileIdentity& identity() const noexcept { return m_identity; }
    bool isStandardInput() const noexcept { return m_standard; }

private:
    std::string m_path;
    FileHandle m_file;
    bool m_standard = false;
    bool m_regular = false;
    std::uint64_t m_size = 0;
    std::uint64_t m_modified = 0; // in the system's own units
    FileIdentity m_identity;
#ifdef _WIN32
    std::atomic<void*> m_reader{nullptr}; // the thread that reads, to cancel its ReadFile
    unsigned long m_readerId = 0;         // and its id
    std::atomic<bool> m_interrupted{false};
    std::atomic<bool> m_inRead{false}; // between the mark's check and ReadFile's end
#else
    int m_wake[2] = {-1, -1}; // a byte in it interrupts a waiting read
#endif
};

class OutputFile {
public:
    // `what` is "output" or "report", `option` the option that names it
    // ("-o"), both for messages. A regular file, or a name with no file yet,
    // is written through a temporary file in its folder, removed on a signal
    // and renamed over the file by commit(). POSIX: a symbolic link is
    // followed: the file it points to is written, and made if missing; the
    // link stays. Windows: a link named as output is replaced by the file,
    // as any file is. What is not a regular file (a device, a pipe,
    // /dev/stdout), and a regular file in a folder where no file can be
    // made, is written directly, as cp does. Throws StartError when it cannot
    // be opened or is a folder. The caller has made sure it is not the input.
    OutputFile(const std::string& path, const std::string& what, const std::string& option);
    // Removes the temporary file unless commit() has run.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    FileHandle file() const noexcept { return m_file; }
    // Empties a file written in place, which is opened as it stands: called
    // once the run is certain to start, so that a run refused before leaves
    // it as it was. Throws std::system_error.
    void begin();
    // Flushes to disk and moves the file to its name. Throws std::system_error.
    void commit();

private:
    std::string m_path; // the final name, links followed
    std::string m_what;
    std::string m_temp; // empty when writing straight to the file
    FileHandle m_file;
    bool m_inPlace = false; // a regular file written straight, emptied by begin()
    int m_slot = -1;        // where the temporary waits to be removed on a signal
};

} // namespace stromarix::batch
