// The X11 window's clipboard: CLIPBOARD and PRIMARY, served by the window while it owns them and read
// from their owners otherwise.

#include "framework/util/unicode.h"
#include "framework/window/x11/X11Native.h"

#include <chrono>
#include <poll.h>

namespace {

/// How long a read waits for the owner of a selection, and the most text it takes from it.
constexpr std::chrono::milliseconds kForeignSelectionTimeout{500};
constexpr size_t kMaxForeignSelectionBytes = 4 * 1024 * 1024;

/// UTF-8 text as the window hands it out: Latin-1 bytes when every character fits, else UTF-8.
std::string toClientText(const std::string& utf8)
{
    std::u16string wide = stdext::utf8_to_utf16(utf8);
    // A single character above 0xFF keeps the whole text in UTF-8: "é" (0xE9) alone becomes one
    // Latin-1 byte, but with "€" (0x20AC) beside it the input is returned unchanged. Characters
    // beyond 16 bits are covered as well, since their surrogates start at 0xD800.
    for (const char16_t unit : wide) {
        if (unit > 0xFF)
            return utf8;
    }
    return stdext::utf16_to_latin1(wide);
}

/// Waits for an event that `matches` accepts until the deadline; other events stay queued in order.
template <typename Match>
bool waitForEvent(Display* display, XEvent& event, std::chrono::steady_clock::time_point deadline, Match matches)
{
    // Xlib takes a plain function pointer, so the predicate cannot capture anything; the matcher
    // travels through the XPointer argument instead.
    struct Context
    {
        Match* matches;
    } context{&matches};
    // Xlib calls this while it goes through its queue with the display locked, so a matcher must
    // only inspect the event and not call Xlib itself.
    const auto predicate = [](Display*, XEvent* candidate, XPointer argument) -> Bool {
        return (*reinterpret_cast<Context*>(argument)->matches)(*candidate) ? True : False;
    };
    for (;;) {
        // Takes out only the matching event. When none matches, it also flushes the output buffer,
        // so a request made just before is on its way to the server before the wait below.
        if (XCheckIfEvent(display, &event, predicate, reinterpret_cast<XPointer>(&context)))
            return true;
        // Whole milliseconds only: with less than one left the count is 0 and the wait ends.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // The result of the poll is not needed. A timeout, a signal or an unrelated event all lead
        // back to the check of the queue and the deadline.
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        ::poll(&descriptor, 1, int(left.count()));
        XEventsQueued(display, QueuedAfterReading);
    }
}

} // namespace

void X11Window::setClipboardText(const std::string& text)
{
    Native& x = *m_x;
    if (!x.display)
        return;
    // Scripts hand over UTF-8 or Latin-1; what the window serves is UTF-8.
    x.selectionText[ClipboardSystem] = stdext::is_valid_utf8(text) ? text : stdext::latin1_to_utf8(text);
    // The text is stored before ownership is claimed, so a request that follows the claim finds
    // the new text. Only CLIPBOARD is claimed here, not PRIMARY.
    XSetSelectionOwner(x.display, x.atoms.clipboard, x.window, CurrentTime);
    // The server may refuse the claim without an error, so the flag follows the owner it reports.
    x.ownsSelection[ClipboardSystem] = XGetSelectionOwner(x.display, x.atoms.clipboard) == x.window;
    XFlush(x.display);
}

std::string X11Window::getClipboardText(ClipboardType type)
{
    Native& x = *m_x;
    // The type also indexes the per-selection arrays below; turning down other values keeps that
    // index in range.
    if (!x.display || (type != ClipboardSystem && type != ClipboardSelection))
        return {};
    const Atom selection = x.selectionAtom(type);
    // The flag can be out of date until the SelectionClear event is handled, so the server is
    // asked as well. Own text is returned directly: a request to oneself would sit in the queue
    // during waitForEvent, which leaves other events alone, and would run into the timeout.
    if (x.ownsSelection[type] && XGetSelectionOwner(x.display, selection) == x.window)
        return toClientText(x.selectionText[type]);
    return toClientText(readForeignSelection(selection));
}

// Has the owner write the selection into a property of this window, waits for its notice and reads
// the property. The result is UTF-8, and empty when there is no owner, time runs out or the text
// is over the cap.
std::string X11Window::readForeignSelection(unsigned long selection)
{
    Native& x = *m_x;
    if (XGetSelectionOwner(x.display, selection) == None)
        return {};
    // One deadline for the whole read: both targets and all pieces of a long text share the same
    // 500 ms.
    const auto deadline = std::chrono::steady_clock::now() + kForeignSelectionTimeout;

    for (const Atom target : {x.atoms.utf8String, Atom(XA_STRING)}) {
        // Removes what an earlier read may have left, so that it cannot be taken for the new
        // answer.
        XDeleteProperty(x.display, x.window, x.atoms.selectionProperty);
        XConvertSelection(x.display, selection, target, x.atoms.selectionProperty, x.window, CurrentTime);
        XEvent notify;
        if (!waitForEvent(x.display, notify, deadline, [&](const XEvent& event) {
                return event.type == SelectionNotify && event.xselection.requestor == x.window &&
                       event.xselection.selection == selection;
            }))
            return {};
        // The owner cannot supply this target. The loop goes on to the plain STRING one, whereas a
        // timeout above gives up at once.
        if (notify.xselection.property == None)
            continue;

        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        // The length is counted in 32-bit units, hence the division: 4 MiB is 1,048,576 units.
        // True deletes the property once it has been read to its end, which in a transfer by
        // pieces also tells the owner to go on.
        if (XGetWindowProperty(x.display, x.window, x.atoms.selectionProperty, 0, long(kMaxForeignSelectionBytes / 4),
                               True, AnyPropertyType, &type, &format, &count, &remaining, &data) != Success)
            return {};
        std::string text;
        if (type == x.atoms.incr) {
            // A large text comes in pieces, each announced by a new value of the property.
            if (data)
                XFree(data);
            for (;;) {
                XEvent piece;
                if (!waitForEvent(x.display, piece, deadline, [&](const XEvent& event) {
                        return event.type == PropertyNotify && event.xproperty.window == x.window &&
                               event.xproperty.atom == x.atoms.selectionProperty &&
                               event.xproperty.state == PropertyNewValue;
                    }))
                    return {};
                data = nullptr;
                if (XGetWindowProperty(x.display, x.window, x.atoms.selectionProperty, 0,
                                       long(kMaxForeignSelectionBytes / 4), True, AnyPropertyType, &type, &format,
                                       &count, &remaining, &data) != Success)
                    return {};
                const size_t bytes = data && format == 8 ? count : 0;
                // The cap applies to the sum of the pieces and is checked before appending; the
                // piece is freed before either way out.
                const bool fits = text.size() + bytes <= kMaxForeignSelectionBytes;
                if (fits && bytes > 0)
                    text.append(reinterpret_cast<const char*>(data), bytes);
                if (data)
                    XFree(data);
                if (!fits)
                    return {}; // more than the cap
                if (bytes == 0)
                    break;
            }
        } else {
            // The count is in items, which equal bytes only in format 8. Other formats leave the
            // text empty.
            if (data && format == 8)
                text.assign(reinterpret_cast<const char*>(data), count);
            if (data)
                XFree(data);
            // The server keeps a property that was not read to its end; the next read's
            // XDeleteProperty removes it.
            if (remaining > 0)
                return {}; // more than the cap
        }
        // STRING is Latin-1 by convention, so it is converted to give callers UTF-8 from either
        // target.
        return target == x.atoms.utf8String ? text : stdext::latin1_to_utf8(text);
    }
    return {};
}

// Serves another client that asks for a selection this window owns: the data goes into a property
// on the requestor's window, then a SelectionNotify tells it where to look. It is the counterpart
// of readForeignSelection.
void X11Window::handleSelectionRequest(void* nativeEvent)
{
    Native& x = *m_x;
    const XSelectionRequestEvent& request = static_cast<XEvent*>(nativeEvent)->xselectionrequest;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // None means refusal. It is replaced only after data has been written, so a branch that writes
    // nothing refuses by itself.
    reply.property = None;

    int type = -1;
    if (request.selection == x.atoms.clipboard)
        type = ClipboardSystem;
    else if (request.selection == XA_PRIMARY)
        type = ClipboardSelection;
    // Old clients name no property: the target then doubles as one.
    const Atom property = request.property == None ? request.target : request.property;

    if (type >= 0 && x.ownsSelection[size_t(type)]) {
        // The limit below is in bytes, while Xlib gives request sizes in four-byte units, and 0
        // for the extended size where the server has no large requests. With 65,535 units it is
        // 65,535 * 4 - 64 = 262,076 bytes of text.
        const std::string& text = x.selectionText[size_t(type)];
        // Larger answers would need transfers in pieces; such a text is refused rather than cut.
        const size_t limit = size_t(XExtendedMaxRequestSize(x.display) ? XExtendedMaxRequestSize(x.display)
                                                                       : XMaxRequestSize(x.display)) *
                                 4 -
                             64;
        if (request.target == x.atoms.targets) {
            const Atom targets[] = {x.atoms.targets, x.atoms.utf8String, XA_STRING, x.atoms.text};
            // Format 32 data is passed to Xlib as an array of longs, which Atom matches on 64-bit
            // systems too. The last argument counts the entries and must follow the array.
            XChangeProperty(x.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), 4);
            reply.property = property;
        } else if ((request.target == x.atoms.utf8String || request.target == x.atoms.text) && text.size() <= limit) {
            // TEXT leaves the encoding to the owner, so the property's type names UTF-8 for both
            // targets.
            XChangeProperty(x.display, request.requestor, property, x.atoms.utf8String, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
            reply.property = property;
        } else if (request.target == XA_STRING) {
            // The limit is checked after conversion, because the text can shrink: "é" takes two
            // bytes in UTF-8 and one in Latin-1.
            const std::string latin1 = stdext::utf8_to_latin1(text);
            if (latin1.size() <= limit) {
                XChangeProperty(x.display, request.requestor, property, XA_STRING, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
                reply.property = property;
            }
        }
    }
    // Sent for refusals too, so that the requestor need not wait for its own timeout. With no
    // event mask it goes to the client that created the window.
    XSendEvent(x.display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(x.display);
}

// Another client has taken the selection. Only the flag drops; the stored text stays but is no
// longer served, as both readers of it check the flag.
void X11Window::handleSelectionClear(void* nativeEvent)
{
    Native& x = *m_x;
    const XSelectionClearEvent& clear = static_cast<XEvent*>(nativeEvent)->xselectionclear;
    if (clear.selection == x.atoms.clipboard)
        x.ownsSelection[ClipboardSystem] = false;
    else if (clear.selection == XA_PRIMARY)
        x.ownsSelection[ClipboardSelection] = false;
}
