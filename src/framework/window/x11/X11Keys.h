#pragma once

#include "framework/core/const.h"

namespace x11keys {

/// The key code of an X key symbol: the unshifted symbol of the key's first group, so that letters,
/// digits and punctuation give the same code with or without Shift. Keypad digits give 0 (they reach
/// the application only as text); the keypad's navigation symbols give the keypad codes 141-150 while
/// Num Lock is off and 0 while it is on; modifier keys give their codes (21-23), which never become key
/// events; every unknown symbol gives 0.
Fw::Key keyCode(unsigned long keysym, bool numLockOn);

} // namespace x11keys
