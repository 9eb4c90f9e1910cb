#pragma once

#include <cstdint>
#include <string>

/// The build facts a crash report opens with; the application hands them over at start-up.
struct CrashReportFacts
{
    std::string appName;
    std::string buildCompiler;
    std::string buildDate;
    std::string buildType;
};

/// Installs the crash report for the faults nothing else handles (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
/// SIGTRAP, SIGABRT and std::terminate): the report goes to standard error and is appended to
/// "crashreport.log" in the current directory, then the process ends by the signal's default action.
/// The handlers run on an alternate stack of the calling thread, so a stack overflow there is reported
/// too. Call it once, early, from the main thread; a later call replaces the facts.
void installCrashHandler(const CrashReportFacts& facts);

/// Shows the crash message to the user after the report is written. It runs inside a signal handler
/// of a crashed process and must not block without a display.
using CrashDialog = void (*)(const char* message);
void setCrashDialog(CrashDialog dialog);

/// The exception code a signal is reported with (`signalCode` is siginfo's si_code).
uint32_t crashExceptionCode(int signal, int signalCode, bool stackOverflow);
/// The name a report gives an exception code; "Unknown exception" for codes of no known fault.
const char* crashExceptionName(uint32_t code);
