// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "framework/window/egl/EglContext.h"

#include "support/XvfbServer.h"

#include <X11/Xlib.h>
#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(EglContextTest, TheOptionsChooseTheDriversInTheirOrder)
{
    using Driver = EglContext::Driver;
    const struct
    {
        std::vector<std::string> commandLine;
        std::vector<Driver> drivers;
    } cases[] = {
        {{"velmora"}, {Driver::Hardware, Driver::Software}},
        {{"velmora", "-warp"}, {Driver::Software}},
        {{"velmora", "-dx9"}, {Driver::Hardware}},
        {{"velmora", "-warp", "-dx9", "-dx11"}, {Driver::Hardware}},
        {{"velmora", "--warp"}, {Driver::Hardware, Driver::Software}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EglContext::driversFor(c.commandLine), c.drivers) << c.commandLine.back();
}

/// Changes of the process environment made through the C library, counted.
std::atomic<int> g_environmentChanges = 0;

} // namespace

// The program's own calls, and its libraries', reach these first.
extern "C" int setenv(const char* name, const char* value, int overwrite)
{
    static const auto next = reinterpret_cast<int (*)(const char*, const char*, int)>(dlsym(RTLD_NEXT, "setenv"));
    ++g_environmentChanges;
    return next(name, value, overwrite);
}

extern "C" int unsetenv(const char* name)
{
    static const auto next = reinterpret_cast<int (*)(const char*)>(dlsym(RTLD_NEXT, "unsetenv"));
    ++g_environmentChanges;
    return next(name);
}

namespace {

TEST(EglContextTest, OpeningTheDisplayLeavesTheProcessEnvironmentAlone)
{
    // The display opens once threads run (the worker, the audio and GL libraries), which may read the
    // environment at any moment.
    XvfbServer xvfb;
    Display* display = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(display, nullptr);
    using Driver = EglContext::Driver;
    const std::vector<Driver> lists[] = {{Driver::Hardware, Driver::Software}, {Driver::Hardware}, {Driver::Software}};
    for (const auto& drivers : lists) {
        const int changesBefore = g_environmentChanges;
        EglContext egl;
        egl.openDisplay(display, drivers);
        EXPECT_EQ(g_environmentChanges, changesBefore)
            << drivers.size() << " drivers, the first software: " << (drivers.front() == Driver::Software);
        // The server has no hardware driver: a list without the software one falls back to the default.
        EXPECT_EQ(egl.platformName(), "X11-EGL-software");
        egl.terminate();
    }
    XCloseDisplay(display);
}

TEST(EglContextTest, PreparingTheProcessForcesOrLiftsTheSoftwareRasteriser)
{
    using Driver = EglContext::Driver;
    const struct
    {
        std::vector<Driver> drivers;
        const char* given;
        const char* expected;
    } cases[] = {
        {{Driver::Software}, nullptr, "1"},
        {{Driver::Software}, "0", "1"},
        {{Driver::Hardware}, "1", nullptr},
        {{Driver::Hardware, Driver::Software}, "1", "1"},
        {{Driver::Hardware, Driver::Software}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        if (c.given)
            setenv("LIBGL_ALWAYS_SOFTWARE", c.given, 1);
        else
            unsetenv("LIBGL_ALWAYS_SOFTWARE");
        EglContext::prepareEnvironment(c.drivers);
        const char* value = std::getenv("LIBGL_ALWAYS_SOFTWARE");
        EXPECT_EQ(value ? std::optional<std::string>(value) : std::nullopt,
                  c.expected ? std::optional<std::string>(c.expected) : std::nullopt)
            << c.drivers.size() << " drivers, given " << (c.given ? c.given : "nothing");
    }
}

} // namespace
