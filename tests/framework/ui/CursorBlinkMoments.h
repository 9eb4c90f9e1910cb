#pragma once

/// A step of the frame clock after a blink restart, and whether the text edit's cursor shows then.
struct CursorBlinkMoment
{
    int afterMillis;
    bool shown;
};

/// Shown until 334 ms, hidden to 665; the first frame after 665 ms restarts the period and draws no
/// cursor, so the frame after that shows it again.
inline constexpr CursorBlinkMoment kCursorBlinkMoments[] = {{0, true},  {333, true}, {1, false},  {331, false},
                                                            {1, false}, {0, true},   {333, true}, {1, false}};
