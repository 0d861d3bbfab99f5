#pragma once

// Runs the built zort-check (ZORT_CHECK_EXE) as a user would, for the command-line tests: the
// arguments go to it as bytes, exactly as given (a name need not be UTF-8), and standard output
// and error are caught through pipes.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zort::test {

// A fresh folder under the system's temporary folder, removed with all it holds.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zort-cli-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }

    bool isValid() const { return !m_path.empty(); }
    const std::filesystem::path &path() const { return m_path; }
    // The path of name inside the folder, as text.
    std::string filePath(const std::string &name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

inline std::string readAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<cannot read " + path.string() + ">";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool writeAll(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return bool(out);
}

struct Outcome
{
    int status = -1; // the exit status; 1000 + the signal for a run ended by one
    std::string out;
    std::string err;
};

// How a child is started besides its arguments.
struct ChildSetting
{
    std::vector<std::pair<std::string, std::string>> environment; // set on top of ours
    std::string workingFolder; // empty: ours
    unsigned timeLimitSeconds = 120; // a hung child ends by SIGALRM and fails its test
};

namespace detail {

// In the child: the environment and working folder of setting, then program in place of it.
[[noreturn]] inline void execChild(const std::string &program,
                                   const std::vector<std::string> &arguments,
                                   const ChildSetting &setting)
{
    std::vector<char *> argv {const_cast<char *>(program.c_str())};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
    ::setenv("LANG", "ru_RU.UTF-8", 1);
    for (const auto &[name, value] : setting.environment)
        ::setenv(name.c_str(), value.c_str(), 1);
    if (!setting.workingFolder.empty() && ::chdir(setting.workingFolder.c_str()) != 0)
        std::_Exit(126);
    ::alarm(setting.timeLimitSeconds);
    ::execv(program.c_str(), argv.data());
    std::_Exit(127);
}

} // namespace detail

// Starts program with arguments under Russian regional settings (dates "dd.MM.yyyy", times
// "HH:mm:ss"), standard output and error going to the files named; returns its process id.
inline pid_t startChild(const std::string &program, const std::vector<std::string> &arguments,
                        const std::string &outFile, const std::string &errFile,
                        const ChildSetting &setting = {})
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    const int outFd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0)
        std::_Exit(126);
    detail::execChild(program, arguments, setting);
}

// The outcome of a finished child.
inline int statusOf(int waitStatus)
{
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1000 + WTERMSIG(waitStatus);
}

// Runs program to its end and gives what it printed, read through pipes: a file-size limit the
// child sets for itself (ulimit -f) does not stop what it says reaching us.
inline Outcome runChild(const std::string &program, const std::vector<std::string> &arguments,
                        const ChildSetting &setting = {})
{
    Outcome run;
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) {
        ADD_FAILURE() << "no pipes for the child's output";
        return run;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (::dup2(outPipe[1], 1) < 0 || ::dup2(errPipe[1], 2) < 0)
            std::_Exit(126);
        for (const int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            ::close(fd);
        detail::execChild(program, arguments, setting);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    pollfd streams[] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string *texts[] = {&run.out, &run.err};
    int open = 2;
    char buffer[65536];
    while (child > 0 && open > 0) {
        if (::poll(streams, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0)
                continue;
            const ssize_t got = ::read(streams[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, std::size_t(got));
            } else {
                ::close(streams[i].fd);
                streams[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd &stream : streams) {
        if (stream.fd >= 0)
            ::close(stream.fd);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "could not run " << program;
        return run;
    }
    run.status = statusOf(status);
    if (run.status >= 1000)
        ADD_FAILURE() << program << " ended by signal " << run.status - 1000;
    return run;
}

inline Outcome zortCheck(const std::vector<std::string> &arguments,
                         const ChildSetting &setting = {})
{
    return runChild(ZORT_CHECK_EXE, arguments, setting);
}

} // namespace zort::test
