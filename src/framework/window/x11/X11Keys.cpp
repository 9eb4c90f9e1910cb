/*
 * Translates X keysyms into Fw::Key codes. keyCode settles the keypad first, whose meaning depends
 * on Num Lock, and looks the rest up in a table; a keysym found in neither gives Fw::KeyUnknown.
 * The table is built on first use and not changed afterwards.
 */
#include "framework/window/x11/X11Keys.h"

#include <X11/keysym.h>
#include <unordered_map>

namespace x11keys {

namespace {

// The static local is initialised once even when several threads come first together, and the
// returned reference stays valid until the program exits.
const std::unordered_map<unsigned long, Fw::Key>& keyTable()
{
    static const std::unordered_map<unsigned long, Fw::Key> table = [] {
        std::unordered_map<unsigned long, Fw::Key> keys = {
            {XK_Escape, Fw::KeyEscape},
            {XK_Tab, Fw::KeyTab},
            {XK_ISO_Left_Tab, Fw::KeyTab},
            {XK_BackSpace, Fw::KeyBackspace},
            {XK_Return, Fw::KeyEnter},
            {XK_KP_Enter, Fw::KeyEnter},
            {XK_Insert, Fw::KeyInsert},
            {XK_Delete, Fw::KeyDelete},
            // Keypad Delete is not among the keypad's navigation keys: it stays Delete.
            {XK_KP_Delete, Fw::KeyDelete},
            {XK_Pause, Fw::KeyPause},
            {XK_Break, Fw::KeyPause},
            {XK_Print, Fw::KeyPrintScreen},
            {XK_Sys_Req, Fw::KeyPrintScreen},
            {XK_Home, Fw::KeyHome},
            {XK_End, Fw::KeyEnd},
            {XK_Prior, Fw::KeyPageUp},
            {XK_Next, Fw::KeyPageDown},
            {XK_Up, Fw::KeyUp},
            {XK_Down, Fw::KeyDown},
            {XK_Left, Fw::KeyLeft},
            {XK_Right, Fw::KeyRight},
            {XK_Num_Lock, Fw::KeyNumLock},
            {XK_Scroll_Lock, Fw::KeyScrollLock},
            {XK_Caps_Lock, Fw::KeyCapsLock},
            {XK_Control_L, Fw::KeyCtrl},
            {XK_Control_R, Fw::KeyCtrl},
            {XK_Shift_L, Fw::KeyShift},
            {XK_Shift_R, Fw::KeyShift},
            {XK_Alt_L, Fw::KeyAlt},
            {XK_Alt_R, Fw::KeyAlt},
            {XK_Meta_L, Fw::KeyAlt},
            {XK_Meta_R, Fw::KeyAlt},
            // AltGr is the right Alt key.
            {XK_ISO_Level3_Shift, Fw::KeyAlt},
            {XK_Super_L, Fw::KeyMeta},
            {XK_Super_R, Fw::KeyMeta},
            {XK_Menu, Fw::KeyMenu},
            {XK_space, Fw::KeySpace},
            {XK_semicolon, Fw::KeySemicolon},
            {XK_slash, Fw::KeySlash},
            {XK_grave, Fw::KeyGrave},
            {XK_bracketleft, Fw::KeyLeftBracket},
            {XK_backslash, Fw::KeyBackslash},
            {XK_bracketright, Fw::KeyRightBracket},
            {XK_apostrophe, Fw::KeyApostrophe},
            {XK_minus, Fw::KeyMinus},
            {XK_equal, Fw::KeyEqual},
            {XK_comma, Fw::KeyComma},
            {XK_period, Fw::KeyPeriod},
        };
        // Relies on both sets of digit codes being consecutive: digit 7 maps XK_7 to Fw::Key0 + 7.
        for (unsigned long digit = 0; digit <= 9; ++digit)
            keys[XK_0 + digit] = Fw::Key(Fw::Key0 + digit);
        // Both cases lead to the same key, since Shift or Caps Lock can change the keysym: XK_c
        // and XK_C each give Fw::KeyA + 2.
        for (unsigned long letter = 0; letter < 26; ++letter) {
            keys[XK_A + letter] = Fw::Key(Fw::KeyA + letter);
            keys[XK_a + letter] = Fw::Key(Fw::KeyA + letter);
        }
        // F1 to F5 here and F6 to F12 below; higher function keys are not in the table.
        for (unsigned long f = 0; f < 5; ++f)
            keys[XK_F1 + f] = Fw::Key(Fw::KeyF1 + f);
        // 133 is left out between F5 and F6.
        for (unsigned long f = 0; f < 7; ++f)
            keys[XK_F6 + f] = Fw::Key(Fw::KeyF6 + f);
        return keys;
    }();
    return table;
}

/// The keypad's navigation symbols in the order of the digits they share a key with.
constexpr unsigned long kKeypadNavigation[] = {XK_KP_Insert, XK_KP_End,   XK_KP_Down, XK_KP_Next, XK_KP_Left,
                                               XK_KP_Begin,  XK_KP_Right, XK_KP_Home, XK_KP_Up,   XK_KP_Prior};

} // namespace

Fw::Key keyCode(unsigned long keysym, bool numLockOn)
{
    // Keypad digits and the separator are unknown whatever numLockOn says.
    if ((keysym >= XK_KP_0 && keysym <= XK_KP_9) || keysym == XK_KP_Separator)
        return Fw::KeyUnknown;
    // The position in the array is the digit: XK_KP_Home is entry 7, so it gives Fw::KeyNumpad0 +
    // 7 with Num Lock off and Fw::KeyUnknown with it on. Reordering the array would change the
    // keys.
    for (int digit = 0; digit < 10; ++digit) {
        if (keysym == kKeypadNavigation[digit])
            return numLockOn ? Fw::KeyUnknown : Fw::Key(Fw::KeyNumpad0 + digit);
    }
    const auto& table = keyTable();
    // Keypad operators such as XK_KP_Add are not in the table and so end up unknown.
    const auto it = table.find(keysym);
    return it == table.end() ? Fw::KeyUnknown : it->second;
}

} // namespace x11keys
