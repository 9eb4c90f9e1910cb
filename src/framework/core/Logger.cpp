/*
 * Turns a message into one timestamped line and sends it, under m_mutex, to standard output, the
 * open log file, the handler's queue and a bounded history. The formatting wrappers and
 * logTraceback end in log, which drops Debug messages and, after a Fatal one, everything else. The
 * installed callbacks are copied under the lock and called after it is let go, because m_mutex
 * isn't recursive and a callback may itself log. A Fatal message leaves through endProcess, which
 * doesn't return.
 */
#include "framework/core/Logger.h"

#include "framework/core/AsyncDispatcher.h"
#include "framework/core/EventDispatcher.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
int64_t secondsSinceEpoch()
{
    return int64_t(std::time(nullptr));
}

/// What the logger appends to traceback lines where a native stack would stand.
constexpr std::string_view kNativeTraceMarker = "\nat:\n\t[C++]: ";
} // namespace

Logger::~Logger()
{
    std::lock_guard lock(m_mutex);
    m_file.close();
    m_handler = nullptr;
    m_history.clear();
}

std::string_view Logger::levelName(Fw::LogLevel level)
{
    switch (level) {
    case Fw::LogDebug:
        return "Debug";
    case Fw::LogInfo:
        return "Info";
    case Fw::LogWarning:
        return "Warn";
    case Fw::LogError:
        return "Error";
    case Fw::LogLuaError:
        return "Lua Error";
    case Fw::LogFatal:
        return "Fatal";
    case Fw::LogProtocol:
        return "Protocol";
    }
    return "Unknown";
}

std::string Logger::formatLine(Fw::LogLevel level, std::string_view message, int64_t time)
{
    std::time_t seconds = std::time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char timeText[32];
    const size_t length = std::strftime(timeText, sizeof(timeText), "%Y-%m-%d %H:%M:%S", &local);
    return fmt::format("[{}] [{}] {}", std::string_view(timeText, length), levelName(level), message);
}

std::string Logger::formatOrExplain(std::string_view format, fmt::format_args args)
{
    // A format string that doesn't fit its arguments makes fmt throw; the raw format and the
    // reason are returned instead, so a bad log call still leaves a trace.
    try {
        return fmt::vformat(format, args);
    } catch (const std::exception& e) {
        return fmt::format("{} (format error: {})", format, e.what());
    }
}

void Logger::log(Fw::LogLevel level, std::string_view message)
{
    if (level == Fw::LogDebug)
        return;

    // One clock reading serves the written line, the handler and the history, so all three carry
    // the same second.
    const int64_t now = secondsSinceEpoch();
    std::string line = formatLine(level, message, now);

    {
        std::lock_guard lock(m_mutex);
        // Set by the first Fatal message: a later one, from another thread or from the fatal
        // dialog, returns here and doesn't enter endProcess a second time.
        if (m_fatal)
            return;

        const std::string output = line + '\n';
        std::fwrite(output.data(), 1, output.size(), stdout);
        std::fflush(stdout);

        if (m_file.is_open() && m_file.good()) {
            m_file << output;
            m_file.flush();
        }

        if (m_handler) {
            // The handler runs later on the main thread and sees the handler set at that moment.
            g_dispatcher.addEvent([this, level, line, now] {
                LogHandler handler;
                {
                    std::lock_guard lock(m_mutex);
                    handler = m_handler;
                }
                if (handler)
                    handler(level, line, now);
            });
        }

        // The move must follow the lambda's capture above, which copies line. Pushing before
        // trimming lets the deque hold 1001 entries for a moment, after which the oldest is
        // dropped.
        m_history.push_back({level, std::move(line), uint32_t(now)});
        ++m_loggedCount;
        if (m_history.size() > kMaxHistory)
            m_history.pop_front();

        if (level == Fw::LogFatal)
            m_fatal = true;
    }

    // Stays outside the block above because endProcess locks m_mutex again to read the dialog.
    if (level == Fw::LogFatal)
        endProcess(message);
}

void Logger::endProcess(std::string_view message)
{
    // Standard error first: with no display (tests, CI) the dialog shows nothing and must not block.
    const std::string text = fmt::format("FATAL ERROR: {}\n", message);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);

    FatalDialog dialog;
    {
        std::lock_guard lock(m_mutex);
        dialog = m_fatalDialog;
    }
    if (dialog)
        dialog(message);

    g_asyncDispatcher.terminate();
    std::exit(-1);
}

void Logger::logTraceback(Fw::LogLevel level, std::string_view message)
{
    if (level == Fw::LogDebug)
        return;
    std::string text(message);
    TracebackProvider provider;
    {
        std::lock_guard lock(m_mutex);
        provider = m_tracebackProvider;
    }
    if (provider)
        text += provider();
    text += kNativeTraceMarker;
    log(level, text);
}

void Logger::setLogFile(const std::string& file)
{
    {
        std::lock_guard lock(m_mutex);
        // Reopening an open stream would fail and silence file logging for the rest of the run.
        if (m_file.is_open())
            m_file.close();
        m_file.clear();
        m_file.open(file, std::ios::out | std::ios::app);
        if (m_file.is_open() && m_file.good()) {
            m_file.flush();
            return;
        }
    }
    // Reached only after the lock's scope has ended, since error goes through log, which takes
    // m_mutex.
    error("Unable to save log to '{}'", file);
}

void Logger::setOnLog(LogHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void Logger::fireOldMessages()
{
    // The replay works on copies, so a handler that logs or replaces itself changes neither the
    // deque being walked nor the function being run.
    std::deque<LogMessage> history;
    LogHandler handler;
    {
        std::lock_guard lock(m_mutex);
        history = m_history;
        handler = m_handler;
    }
    if (!handler)
        return;
    for (const LogMessage& message : history)
        handler(message.level, message.line, int64_t(message.time));
}

void Logger::setFatalDialog(FatalDialog dialog)
{
    std::lock_guard lock(m_mutex);
    m_fatalDialog = std::move(dialog);
}

void Logger::setTracebackProvider(TracebackProvider provider)
{
    std::lock_guard lock(m_mutex);
    m_tracebackProvider = std::move(provider);
}

std::vector<Logger::LogMessage> Logger::history() const
{
    std::lock_guard lock(m_mutex);
    return {m_history.begin(), m_history.end()};
}

uint64_t Logger::loggedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_loggedCount;
}

std::vector<Logger::LogMessage> Logger::historySince(uint64_t mark) const
{
    std::lock_guard lock(m_mutex);
    // A mark at or past the count gives 0 instead of wrapping around. With 1500 messages logged,
    // mark 1450 asks for the last 50, while mark 200 asks for 1300 and gets the 1000 still kept.
    const uint64_t newer = mark < m_loggedCount ? m_loggedCount - mark : 0;
    const size_t kept = size_t(std::min<uint64_t>(newer, m_history.size()));
    return {m_history.end() - std::ptrdiff_t(kept), m_history.end()};
}
