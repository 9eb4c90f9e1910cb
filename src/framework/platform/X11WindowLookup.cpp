/*
 * Finds top-level X11 windows by their class and the local process that owns one. Each lookup
 * opens its own display connection, lists the candidate windows, and hands those of the right
 * class to a visitor until one accepts. While the connection lives, X errors are ignored, because
 * windows can disappear between the calls.
 */
#include "framework/platform/X11WindowLookup.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace X11WindowLookup {

namespace {

/// A window may vanish between listing it and reading it; Xlib's default handler would end the
/// process on the resulting BadWindow.
int ignoreXError(Display*, XErrorEvent*)
{
    // Xlib ignores this value; returning at all is what keeps the process alive.
    return 0;
}

// Owns the display connection and the error handler swapped in for its lifetime. The handler
// belongs to the whole process, not to one display, so the previous one is kept and put back.
// Without a reachable display nothing is swapped and display() is null.
class Connection
{
public:
    Connection() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display)
            m_previousHandler = XSetErrorHandler(ignoreXError);
    }
    ~Connection()
    {
        if (!m_display)
            return;
        // Errors arrive asynchronously. The sync brings in those still outstanding while the
        // ignoring handler is installed; afterwards they would reach the previous one.
        XSync(m_display, False);
        XSetErrorHandler(m_previousHandler);
        XCloseDisplay(m_display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return m_display; }

private:
    Display* m_display;
    XErrorHandler m_previousHandler = nullptr;
};

/// The 32-bit items of a window property (Xlib hands them out as longs).
std::vector<unsigned long> cardinalProperty(Display* display, Window window, const char* name, Atom type)
{
    const Atom atom = XInternAtom(display, name, True);
    // The atom is looked up without creating it. None means the server does not know the name, so
    // no window can carry the property.
    if (atom == None)
        return {};
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, and this limit is large enough to fetch the property in one
    // call.
    const int status = XGetWindowProperty(display, window, atom, 0, LONG_MAX / 4, False, type, &actualType, &format,
                                          &count, &remaining, &data);
    std::vector<unsigned long> items;
    // A property of another type or item size leaves the list empty, just like a missing one.
    if (status == Success && data && actualType == type && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

/// The client windows the window manager lists, or, without one that does, the root's children and
/// their children (a reparenting manager puts the client inside its frame).
std::vector<Window> topLevelWindows(Display* display)
{
    const Window root = DefaultRootWindow(display);
    std::vector<Window> windows;
    for (unsigned long window : cardinalProperty(display, root, "_NET_CLIENT_LIST", XA_WINDOW))
        windows.push_back(Window(window));
    if (!windows.empty())
        return windows;

    // A std::function, because the lambda has to call itself by name.
    const std::function<void(Window, int)> collect = [&](Window parent, int depth) {
        Window rootReturn = 0;
        Window parentReturn = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, parent, &rootReturn, &parentReturn, &children, &count))
            return;
        for (unsigned int i = 0; i < count; ++i) {
            windows.push_back(children[i]);
            if (depth > 0)
                collect(children[i], depth - 1);
        }
        if (children)
            XFree(children);
    };
    // Depth 1 visits the root's children and then their children, and stops there.
    collect(root, 1);
    return windows;
}

bool hasClass(Display* display, Window window, std::string_view windowClass)
{
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint))
        return false;
    // The comparison is exact and case-sensitive, and looks at the class part of the hint, not the
    // instance name.
    const bool matches = hint.res_class && windowClass == hint.res_class;
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return matches;
}

/// A pid is meaningful only on the machine the window's client runs on.
bool runsOnThisHost(Display* display, Window window)
{
    XTextProperty machine{};
    // A window that does not name its machine is taken as local.
    if (!XGetWMClientMachine(display, window, &machine) || !machine.value)
        return true;
    // The buffer is zeroed and gethostname gets one byte less, so the name always ends in a zero
    // byte.
    char host[HOST_NAME_MAX + 1]{};
    const bool local = ::gethostname(host, sizeof(host) - 1) == 0 &&
                       std::string_view(reinterpret_cast<const char*>(machine.value), machine.nitems) == host;
    XFree(machine.value);
    return local;
}

// Returns true as soon as `visit` accepts a window of the class; a visitor returning false moves
// the search on to the next one. An empty class or a missing display gives false without any
// visit.
template <typename Visit> bool forEachWindowOfClass(std::string_view windowClass, Visit visit)
{
    if (windowClass.empty())
        return false;
    Connection connection;
    Display* display = connection.display();
    if (!display)
        return false;
    for (Window window : topLevelWindows(display)) {
        if (hasClass(display, window, windowClass) && visit(display, window))
            return true;
    }
    return false;
}

} // namespace

bool windowExists(std::string_view windowClass)
{
    return forEachWindowOfClass(windowClass, [](Display*, Window) { return true; });
}

std::optional<pid_t> findWindowOwner(std::string_view windowClass)
{
    std::optional<pid_t> owner;
    forEachWindowOfClass(windowClass, [&](Display* display, Window window) {
        const auto pid = cardinalProperty(display, window, "_NET_WM_PID", XA_CARDINAL);
        // The pid must be positive and fit a signed 32-bit pid_t. A window without a usable local
        // pid is passed over, so a later window of the same class can still supply the owner.
        if (pid.empty() || pid.front() == 0 || pid.front() > 0x7fffffffUL || !runsOnThisHost(display, window))
            return false;
        owner = pid_t(pid.front());
        return true;
    });
    return owner;
}

} // namespace X11WindowLookup
