#pragma once

#include <string>
#include <vector>

/// A virtual X server of the test's own, on a display number the server picks itself (so parallel
/// tests never fight over one), with Mesa's software rasteriser for GL. While it runs, DISPLAY names it
/// for the whole process and the programs it starts. Throws when the server does not come up.
class XvfbServer
{
public:
    /// `extraArguments` go to the server after the usual ones (for example "-extension", "GLX").
    explicit XvfbServer(const std::vector<std::string>& extraArguments = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    /// ":N"
    const std::string& display() const { return m_display; }

    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

private:
    int m_pid = -1;
    std::string m_display;
};
