#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/// A program started by a test in a folder of its choice, its standard output and error going to files.
class ChildProcess
{
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& workingDir);
    ~ChildProcess();

    void signal(int signal) const;
    /// The exit status, or nullopt when the process did not end in time (it is then killed).
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    /// Waits until the standard output holds `text`; false on timeout or when the process ended first.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);

    std::string output() const;
    std::string errors() const;

private:
    bool reap();

    int m_pid = -1;
    bool m_exited = false;
    int m_status = -1;
    std::filesystem::path m_stdoutPath;
    std::filesystem::path m_stderrPath;
};
