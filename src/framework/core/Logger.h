#pragma once

#include "framework/core/const.h"

#include <cstdint>
#include <deque>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

/// The one channel every part of the client reports through. Each message becomes the line
/// "[time] [level] message" on standard output, in the log file, in a history of the last 1000 lines,
/// and for the script handler (delivered on the main thread through the event dispatcher).
/// Any thread may log. A Fatal message ends the process with exit status 255.
class Logger
{
public:
    struct LogMessage
    {
        Fw::LogLevel level;
        std::string line;
        uint32_t time; ///< seconds since 1970, as scripts have always received it
    };

    /// (level, whole line, seconds since 1970)
    using LogHandler = std::function<void(Fw::LogLevel, const std::string&, int64_t)>;
    /// Shows the bare message of a Fatal line to the user; the window installs one once it exists.
    using FatalDialog = std::function<void(std::string_view message)>;
    /// Returns the script stack for traceback lines; the Lua engine installs one once it exists.
    using TracebackProvider = std::function<std::string()>;

    static constexpr size_t kMaxHistory = 1000;

    ~Logger();

    void log(Fw::LogLevel level, std::string_view message);
    void logTraceback(Fw::LogLevel level, std::string_view message);

    template <typename... Args> void logFormatted(Fw::LogLevel level, std::string_view format, const Args&... args)
    {
        if (level == Fw::LogDebug)
            return;
        log(level, formatOrExplain(format, fmt::make_format_args(args...)));
    }

    template <typename... Args>
    void logTracebackFormatted(Fw::LogLevel level, std::string_view format, const Args&... args)
    {
        if (level == Fw::LogDebug)
            return;
        logTraceback(level, formatOrExplain(format, fmt::make_format_args(args...)));
    }

    template <typename... Args> void debug(std::string_view format, const Args&... args) {}
    template <typename... Args> void info(std::string_view format, const Args&... args)
    {
        logFormatted(Fw::LogInfo, format, args...);
    }
    template <typename... Args> void warning(std::string_view format, const Args&... args)
    {
        logFormatted(Fw::LogWarning, format, args...);
    }
    template <typename... Args> void error(std::string_view format, const Args&... args)
    {
        logFormatted(Fw::LogError, format, args...);
    }
    template <typename... Args> void fatal(std::string_view format, const Args&... args)
    {
        logFormatted(Fw::LogFatal, format, args...);
    }
    template <typename... Args> void protocol(std::string_view format, const Args&... args)
    {
        logFormatted(Fw::LogProtocol, format, args...);
    }
    template <typename... Args> void traceError(std::string_view format, const Args&... args)
    {
        logTracebackFormatted(Fw::LogError, format, args...);
    }

    /// Opens the log file for appending. A later call closes the earlier file first.
    void setLogFile(const std::string& file);
    void setOnLog(LogHandler handler);
    /// Replays the history to the handler, directly on the calling thread.
    void fireOldMessages();

    void setFatalDialog(FatalDialog dialog);
    void setTracebackProvider(TracebackProvider provider);

    std::vector<LogMessage> history() const;
    /// How many messages were logged since the start; a mark for `historySince`.
    uint64_t loggedCount() const;
    /// The kept messages logged after `loggedCount` answered `mark` (older ones may have left the history).
    std::vector<LogMessage> historySince(uint64_t mark) const;

    static std::string_view levelName(Fw::LogLevel level);
    /// The line as it is written: "[%Y-%m-%d %H:%M:%S] [level] message", in local time.
    static std::string formatLine(Fw::LogLevel level, std::string_view message, int64_t time);

private:
    static std::string formatOrExplain(std::string_view format, fmt::format_args args);
    [[noreturn]] void endProcess(std::string_view message);

    std::deque<LogMessage> m_history;
    uint64_t m_loggedCount = 0;
    LogHandler m_handler;
    std::ofstream m_file;
    FatalDialog m_fatalDialog;
    TracebackProvider m_tracebackProvider;
    mutable std::mutex m_mutex;
    bool m_fatal = false;
};

extern Logger g_logger;
