// A small program the platform tests start: it prints its command line or crashes in a chosen way
// with the crash report installed.
#include "framework/platform/CrashHandler.h"
#include "framework/platform/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <sys/resource.h>

volatile int g_keepRecursing = 1;

// Faults are raised in assembly so that the sanitizers' own checks of null loads and division do
// not see them first: the crash report is what is under test.
extern "C" __attribute__((noinline)) int crashChildReadNull()
{
    int value = 0;
    const int* volatile address = nullptr;
    const int* pointer = address;
    asm volatile("movl (%1), %0" : "=r"(value) : "r"(pointer) : "memory");
    return value;
}

extern "C" __attribute__((noinline)) int crashChildDivide(int dividend, int divisor)
{
    int quotient = 0;
    asm volatile("cltd\n\tidivl %2" : "=a"(quotient) : "a"(dividend), "r"(divisor) : "edx");
    return quotient;
}

extern "C" __attribute__((noinline)) int crashChildRecurse(int depth)
{
    volatile char frame[512];
    frame[0] = char(depth);
    if (!g_keepRecursing)
        return frame[0];
    return crashChildRecurse(depth + 1) + frame[0];
}

int main(int argc, char** argv)
{
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "args") {
        std::vector<std::string> args{"unchanged"};
        g_platform.getCommandLineArgs(args);
        for (const std::string& arg : args)
            std::printf("[%s]\n", arg.c_str());
        return 0;
    }

    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    installCrashHandler({"Crash Child", "test compiler", "Jan 01 2026", "Release"});

    volatile int zero = 0;
    if (mode == "null")
        return crashChildReadNull();
    if (mode == "divide")
        return crashChildDivide(7, zero);
    if (mode == "abort")
        std::abort();
    if (mode == "overflow")
        return crashChildRecurse(0);
    if (mode == "terminate")
        throw std::runtime_error("nobody catches this");
    return 2;
}
