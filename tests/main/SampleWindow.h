#pragma once

#include "framework/util/point.h"

#include "support/TempDir.h"

#include <X11/Xlib.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// A point of the window and the colour it should show.
using PixelProbe = std::pair<Point, std::array<int, 3>>;

/// The login window's top-left corner in the sample's window of that size: it sits in the middle.
constexpr Point loginWindowAt(int windowWidth = 800, int windowHeight = 600)
{
    return {(windowWidth - 1) / 2 - 139, (windowHeight - 1) / 2 - 99};
}

/// A copy of the generated sample folder, so that the client's log and anything it writes stay out of
/// the build tree, with a home of its own.
std::filesystem::path copySampleFolder(const TempDir& temp);

/// The sample's window ("Velmora sample") on a connection of its own to the X server: what it shows,
/// and input through XTest at window coordinates.
class SampleWindow
{
public:
    /// Waits until the window is mapped.
    SampleWindow();
    ~SampleWindow();
    SampleWindow(const SampleWindow&) = delete;
    SampleWindow& operator=(const SampleWindow&) = delete;

    bool isShown() const { return m_window.has_value(); }
    std::array<int, 3> pixel(int x, int y) const;
    /// Waits until each point shows its colour, within `tolerance` per channel; the points that never
    /// did, described.
    std::string waitFor(const std::vector<PixelProbe>& probes, int tolerance = 2) const;

    /// How many pixels of the rectangle show `colour`, within 2 per channel.
    int countPixels(int x, int y, int width, int height, const std::array<int, 3>& colour) const;

    void click(int x, int y, unsigned int button = 1) const;
    /// Presses and releases the key, with the modifiers (ShiftMask, ControlMask) held.
    void type(KeySym key, unsigned int modifiers = 0) const;
    /// Types lower-case letters, digits, spaces, dots and colons.
    void typeText(const std::string& text) const;
    /// Empties the text edit that has the focus.
    void clearField() const;
    /// Types the account and the password into the login window's emptied fields and presses its button.
    void logIn(const std::string& account, const std::string& password) const;
    /// Resizes the window, as a player maximising it does, and moves it to the screen's top-left corner.
    void resize(int width, int height);
    /// Asks the window to close, as its close button does.
    void close() const;
    /// Writes what the window shows as a PNG.
    void saveScreenshot(const std::filesystem::path& file) const;

private:
    Display* m_display = nullptr;
    std::optional<Window> m_window;
    Point m_origin;
};
