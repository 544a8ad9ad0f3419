#pragma once

// Starting the real stromarix-batch in the tests, the one way: posix_spawn
// with each standard descriptor taken from where the test says, no shell in
// between, so that no quoting or redirection of a shell stands between a
// test and what the program is given.

#include "csv_support.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace stromarix::batch::test {

// Where one of the program's standard descriptors comes from or goes to.
struct Stdio {
    enum class Kind : std::uint8_t { Null, Descriptor, Read, Write, Append, Closed, Pipe };
    Kind kind = Kind::Null; // Null: /dev/null; Pipe: a pipe runToEnd reads to its end
    int fd = -1;
    std::string path;

    static Stdio descriptor(int fd) { return {Kind::Descriptor, fd, {}}; }
    static Stdio readFrom(const std::filesystem::path& p) { return {Kind::Read, -1, p.string()}; }
    static Stdio writeTo(const std::filesystem::path& p) { return {Kind::Write, -1, p.string()}; }
    static Stdio appendTo(const std::filesystem::path& p) { return {Kind::Append, -1, p.string()}; }
    static Stdio closed() { return {Kind::Closed, -1, {}}; }
    static Stdio pipe() { return {Kind::Pipe, -1, {}}; }
};

// What runs the program as nobody when the tests run as root.
inline constexpr const char* kSetpriv = "/usr/bin/setpriv";

struct Launch {
    std::vector<std::string> args;
    std::array<Stdio, 3> stdio{};  // standard input, output, error
    std::vector<int> closeInChild; // the test's own ends of pipes
    // Run by root, the program runs as nobody: a folder closed to it then
    // stops it as it stops a user. The standard files are opened before.
    bool asNobody = false;
};

// The running program, or -1 when it could not be started.
inline pid_t start(const Launch& launch)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int i = 0; i < 3; ++i) {
        const Stdio& s = launch.stdio[static_cast<std::size_t>(i)];
        const int write = O_WRONLY | O_CREAT | O_NOCTTY;
        switch (s.kind) {
        case Stdio::Kind::Null:
            posix_spawn_file_actions_addopen(&actions, i, "/dev/null", i == 0 ? O_RDONLY : O_WRONLY,
                                             0);
            break;
        case Stdio::Kind::Descriptor:
            posix_spawn_file_actions_adddup2(&actions, s.fd, i);
            break;
        case Stdio::Kind::Read:
            posix_spawn_file_actions_addopen(&actions, i, s.path.c_str(), O_RDONLY, 0);
            break;
        case Stdio::Kind::Write:
            posix_spawn_file_actions_addopen(&actions, i, s.path.c_str(), write | O_TRUNC, 0644);
            break;
        case Stdio::Kind::Append:
            posix_spawn_file_actions_addopen(&actions, i, s.path.c_str(), write | O_APPEND, 0644);
            break;
        case Stdio::Kind::Closed:
        case Stdio::Kind::Pipe: // runToEnd makes the pipe; start alone cannot
            posix_spawn_file_actions_addclose(&actions, i);
            break;
        }
    }
    for (int fd : launch.closeInChild)
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> args;
    // posix_spawn cannot drop root's rights; setpriv drops them, then starts
    // the program.
    if (launch.asNobody && ::geteuid() == 0)
        args = {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    args.push_back(STROMARIX_BATCH_EXE);
    args.insert(args.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status, 128 + the signal that ended it, or -1.
inline int waitFor(pid_t pid)
{
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits for `pid` at most `seconds`; a run still going then is killed and
// counts as hung (-2).
inline int waitAtMost(pid_t pid, int seconds)
{
    for (int i = 0; i < seconds * 100; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    waitFor(pid);
    return -2;
}

// Everything that can be read from `fd` until its last writer closes it.
inline std::string drain(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// Runs the program to its end. Standard output and error that the launch
// leaves at Null are caught in files of `dir`, removed afterwards; standard
// output as a pipe is read to its end, as "| cat" would.
inline Outcome runToEnd(Launch launch, const std::filesystem::path& dir)
{
    const std::filesystem::path out =
        dir / (".stdout-" + std::to_string(::getpid()) + "-" + std::to_string(::gettid()));
    const std::filesystem::path err = dir / (out.filename().string() + ".err");
    const bool catchOut = launch.stdio[1].kind == Stdio::Kind::Null;
    const bool catchErr = launch.stdio[2].kind == Stdio::Kind::Null;
    if (catchOut)
        launch.stdio[1] = Stdio::writeTo(out);
    if (catchErr)
        launch.stdio[2] = Stdio::writeTo(err);
    int pipeFds[2] = {-1, -1};
    if (launch.stdio[1].kind == Stdio::Kind::Pipe) {
        if (::pipe(pipeFds) != 0)
            return {};
        launch.stdio[1] = Stdio::descriptor(pipeFds[1]);
        launch.closeInChild.push_back(pipeFds[0]);
    }
    Outcome r;
    const pid_t pid = start(launch);
    if (pipeFds[0] >= 0) {
        ::close(pipeFds[1]);
        r.out = drain(pipeFds[0]);
        ::close(pipeFds[0]);
    }
    r.status = waitFor(pid);
    if (catchOut)
        r.out = slurp(out);
    if (catchErr)
        r.err = slurp(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

} // namespace stromarix::batch::test
