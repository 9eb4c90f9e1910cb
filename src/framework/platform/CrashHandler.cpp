#include "framework/platform/CrashHandler.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <dlfcn.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <string_view>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

// Everything that runs after a fault avoids the heap, locks and stdio where it can: the fault may
// have happened inside malloc or while the logger held its mutex. What can be known beforehand is
// prepared by installCrashHandler; the report is written with write(2) as it is produced, so a hang
// in symbol lookup still leaves the exception lines behind.

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
constexpr size_t kAltStackSize = 256 * 1024;
constexpr int kMaxFrames = 64;
constexpr size_t kMaxModulePath = 260;
constexpr size_t kMaxSymbolName = 254;
/// The window within which a fault address counts as a hit on the stack's guard region.
constexpr uintptr_t kStackOverflowReach = 64 * 1024;
/// The faults that raise no processor exception: an uncaught C++ exception and abort(). Reports name
/// them "Unknown exception" with these codes.
constexpr uint32_t kCppExceptionCode = 0xE06D7363;
constexpr uint32_t kFatalAppExitCode = 0x40000015;

struct ExceptionName
{
    uint32_t code;
    const char* name;
};

constexpr ExceptionName kExceptionNames[] = {
    {0x80000001, "Guard page"},
    {0x80000002, "Datatype misalignment"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0xC0000005, "Access violation"},
    {0xC0000006, "In page error"},
    {0xC0000008, "Invalid handle"},
    {0xC000001D, "Illegal instruction"},
    {0xC0000025, "Noncontinuable exception"},
    {0xC0000026, "Invalid disposition"},
    {0xC000008C, "Array bounds exceeded"},
    {0xC000008D, "Float denormal operand"},
    {0xC000008E, "Float divide by zero"},
    {0xC000008F, "Float inexact result"},
    {0xC0000090, "Float invalid operation"},
    {0xC0000091, "Float overflow"},
    {0xC0000092, "Float stack check"},
    {0xC0000093, "Float underflow"},
    {0xC0000094, "Integer divide by zero"},
    {0xC0000095, "Integer overflow"},
    {0xC0000096, "Privileged instruction"},
    {0xC00000FD, "Stack overflow"},
};

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

/// Text assembled in place, without allocating; what does not fit is cut off.
template <size_t Capacity> class FixedText
{
public:
    void append(std::string_view text, size_t maxLength = SIZE_MAX)
    {
        const size_t length = std::min({text.size(), maxLength, Capacity - m_size});
        std::memcpy(m_text + m_size, text.data(), length);
        m_size += length;
    }
    void appendDecimal(uint64_t value, int minDigits = 1)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0 || count < minDigits);
        while (count > 0)
            append(std::string_view(&digits[--count], 1));
    }
    void appendHex(uint64_t value, int minDigits, bool upperCase)
    {
        const char* alphabet = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
        char digits[20];
        int count = 0;
        do {
            digits[count++] = alphabet[value & 0xf];
            value >>= 4;
        } while (value != 0 || count < minDigits);
        while (count > 0)
            append(std::string_view(&digits[--count], 1));
    }
    void clear() { m_size = 0; }
    std::string_view view() const { return {m_text, m_size}; }
    /// The text with a terminating zero, for system calls.
    const char* c_str()
    {
        m_text[std::min(m_size, Capacity - 1)] = '\0';
        return m_text;
    }

private:
    char m_text[Capacity + 1];
    size_t m_size = 0;
};

FixedText<4096> g_header;          ///< report items 1 to 5
FixedText<PATH_MAX> g_programPath; ///< stands for the executable, which dladdr names by argv[0]
long g_utcOffset = 0;              ///< seconds east of UTC when the handler was installed
std::atomic<CrashDialog> g_dialog{nullptr};
std::atomic<pid_t> g_reportingThread{0};
void* g_altStack = nullptr;

bool writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(size_t(written));
    }
    return true;
}

/// Where the report goes: standard error, which stands for the log, and the report file.
struct ReportSink
{
    int file = -1;
    bool fileFailed = false;

    void write(std::string_view text)
    {
        writeAll(STDERR_FILENO, text);
        if (file >= 0 && !writeAll(file, text))
            fileFailed = true;
    }
};

/// "%b %d %Y %H:%M:%S" in local time, from the offset known at install time: localtime is not safe
/// inside a signal handler.
template <size_t N> void appendLocalDate(FixedText<N>& out)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t seconds = int64_t(now.tv_sec) + g_utcOffset;
    int64_t days = seconds / 86400;
    int64_t secondOfDay = seconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    out.append(kMonths[month - 1]);
    out.append(" ");
    out.appendDecimal(uint64_t(day), 2);
    out.append(" ");
    out.appendDecimal(uint64_t(year));
    out.append(" ");
    out.appendDecimal(uint64_t(secondOfDay / 3600), 2);
    out.append(":");
    out.appendDecimal(uint64_t(secondOfDay / 60 % 60), 2);
    out.append(":");
    out.appendDecimal(uint64_t(secondOfDay % 60), 2);
}

void writeFrame(ReportSink& sink, int index, void* address)
{
    FixedText<1024> line;
    line.append("    ");
    line.appendDecimal(uint64_t(index));
    line.append(": ");

    Dl_info info{};
    const bool found = ::dladdr(address, &info) != 0 && info.dli_fname;
    if (!found)
        line.append("Unknown");
    else if (info.dli_fname[0] == '\0' || std::strcmp(info.dli_fname, program_invocation_name) == 0)
        line.append(g_programPath.view(), kMaxModulePath);
    else
        line.append(info.dli_fname, kMaxModulePath);

    if (found && info.dli_sname && info.dli_saddr) {
        int status = -1;
        char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        line.append("(");
        line.append(status == 0 && demangled ? demangled : info.dli_sname, kMaxSymbolName);
        std::free(demangled);
        line.append("+0x");
        line.appendHex(uintptr_t(address) - uintptr_t(info.dli_saddr), 1, false);
        line.append(")");
    }
    line.append(" [0x");
    line.appendHex(uintptr_t(address), 16, true);
    line.append("]\n");
    sink.write(line.view());
}

void writeReport(uint32_t code, uintptr_t address, void* const* frames, int frameCount)
{
    FixedText<PATH_MAX + 32> path;
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof(cwd))) {
        path.append(cwd);
        if (path.view().back() != '/')
            path.append("/");
    }
    path.append("crashreport.log");

    ReportSink sink;
    sink.file = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);

    sink.write(g_header.view());
    FixedText<256> line;
    line.append("crash date: ");
    appendLocalDate(line);
    line.append("\nexception: ");
    line.append(crashExceptionName(code));
    line.append(" (0x");
    line.appendHex(code, 8, false);
    line.append(")\nexception address: 0x");
    line.appendHex(address, 8, false);
    line.append("\n  backtrace:\n");
    sink.write(line.view());
    for (int i = 0; i < frameCount; ++i)
        writeFrame(sink, i, frames[i]);
    sink.write("\n");

    const bool saved = sink.file >= 0 && !sink.fileFailed;
    if (sink.file >= 0)
        ::close(sink.file);

    FixedText<PATH_MAX + 128> message;
    if (saved) {
        message.append("Crash report saved to file ");
        message.append(path.view());
        message.append("\n");
    } else {
        message.append("Failed to save crash report!\n");
    }
    writeAll(STDERR_FILENO, message.view());

    message.clear();
    message.append("The application has crashed.\n\nA crash report has been written to:\n");
    message.append(path.view());
    if (const CrashDialog dialog = g_dialog.load())
        dialog(message.c_str());
}

/// Lets the signal's default action end the process, as if no handler had been installed.
[[noreturn]] void endBySignal(int signal)
{
    struct sigaction defaultAction
    {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signal, &defaultAction, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

/// One report per process. A second thread that crashes meanwhile waits for the first to end the
/// process; a fault inside the report itself ends the process at once.
void claimReport(int signal)
{
    const pid_t self = ::gettid();
    pid_t expected = 0;
    if (g_reportingThread.compare_exchange_strong(expected, self))
        return;
    if (expected == self)
        endBySignal(signal);
    for (;;)
        ::pause();
}

bool isStackOverflow(int signal, const siginfo_t* info, uintptr_t stackPointer)
{
    if (signal != SIGSEGV || !info || stackPointer == 0)
        return false;
    const auto address = uintptr_t(info->si_addr);
    return address + kStackOverflowReach >= stackPointer && address <= stackPointer + kStackOverflowReach;
}

/// The index of the frame at `address`, so that the handler's own frames stay out of the report.
int innermostFrame(void* const* frames, int count, uintptr_t address, int fallback)
{
    for (int i = 0; i < count; ++i) {
        if (uintptr_t(frames[i]) == address)
            return i;
    }
    return fallback;
}

void onCrashSignal(int signal, siginfo_t* info, void* context)
{
    claimReport(signal);

    uintptr_t programCounter = 0;
    uintptr_t stackPointer = 0;
#if defined(__x86_64__)
    if (const auto* machine = static_cast<const ucontext_t*>(context)) {
        programCounter = uintptr_t(machine->uc_mcontext.gregs[REG_RIP]);
        stackPointer = uintptr_t(machine->uc_mcontext.gregs[REG_RSP]);
    }
#endif
    const uint32_t code =
        crashExceptionCode(signal, info ? info->si_code : 0, isStackOverflow(signal, info, stackPointer));

    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    const int first = innermostFrame(frames, count, programCounter, 0);
    writeReport(code, programCounter, frames + first, count - first);
    endBySignal(signal);
}

[[noreturn]] void onTerminate()
{
    claimReport(SIGABRT);
    // The report starts where std::terminate called this handler.
    const auto caller = uintptr_t(__builtin_extract_return_addr(__builtin_return_address(0)));
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    const int first = innermostFrame(frames, count, caller, count > 1 ? 1 : 0);
    writeReport(kCppExceptionCode, caller, frames + first, count - first);
    endBySignal(SIGABRT);
}

void installAltStack()
{
    if (!g_altStack) {
        void* stack = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (stack == MAP_FAILED)
            return;
        g_altStack = stack;
    }
    stack_t altStack{};
    altStack.ss_sp = g_altStack;
    altStack.ss_size = kAltStackSize;
    ::sigaltstack(&altStack, nullptr);
}

} // namespace

uint32_t crashExceptionCode(int signal, int signalCode, bool stackOverflow)
{
    switch (signal) {
    case SIGSEGV:
        return stackOverflow ? 0xC00000FD : 0xC0000005;
    case SIGBUS:
        return signalCode == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTINV:
            return 0xC0000090;
        case FPE_FLTSUB:
            return 0xC000008C;
        default:
            return 0xC0000090;
        }
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGTRAP:
        return signalCode == TRAP_TRACE ? 0x80000004 : 0x80000003;
    case SIGABRT:
        return kFatalAppExitCode;
    default:
        return 0;
    }
}

const char* crashExceptionName(uint32_t code)
{
    for (const ExceptionName& entry : kExceptionNames) {
        if (entry.code == code)
            return entry.name;
    }
    return "Unknown exception";
}

void setCrashDialog(CrashDialog dialog)
{
    g_dialog.store(dialog);
}

void installCrashHandler(const CrashReportFacts& facts)
{
    g_header.clear();
    g_header.append(fmt::format("== application crashed\napp name: {}\nbuild compiler: {}\nbuild date: {}\n"
                                "build type: {}\n",
                                facts.appName, facts.buildCompiler, facts.buildDate, facts.buildType));

    g_programPath.clear();
    char program[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof(program));
    g_programPath.append(length > 0 ? std::string_view(program, size_t(length)) : std::string_view("Unknown"));

    ::tzset();
    const time_t now = ::time(nullptr);
    tm local{};
    if (::localtime_r(&now, &local))
        g_utcOffset = local.tm_gmtoff;

    // The unwinder loads a library and allocates on its first use: do that now, not after a fault.
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    installAltStack();

    struct sigaction action
    {};
    action.sa_sigaction = onCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kCrashSignals)
        sigaddset(&action.sa_mask, signal);
    for (int signal : kCrashSignals)
        ::sigaction(signal, &action, nullptr);

    std::set_terminate(onTerminate);
}
