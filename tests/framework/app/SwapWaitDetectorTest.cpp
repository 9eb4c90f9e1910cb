/*
 * Feeds made-up presentation times to a detector that decides whether a buffer swap waits for the
 * display. The detector starts out assuming that it does, and only an unbroken run of quick frames
 * changes that. The table covers steady, jittering and broken runs, and the second test covers
 * what follows a verdict.
 */
#include "framework/app/SwapWaitDetector.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(SwapWaitDetectorTest, OnlyARunOfFramesQuickerThanTheDisplayShowsASwapThatDoesNotWait)
{
    constexpr int64_t k60Hz = 16'667;
    constexpr int64_t k144Hz = 6'944;
    const struct
    {
        const char* name;
        int64_t interval;
        /// Microseconds between presented frames, repeated in turn.
        std::vector<int64_t> spacings;
        int frames;
        bool waits;
    } cases[] = {
        {"a swap that waits for 60 Hz", k60Hz, {16'667}, 200, true},
        {"one that waits, jittering", k60Hz, {14'000, 19'334}, 200, true},
        {"one that waits for 144 Hz", k144Hz, {6'944}, 200, true},
        {"a swap that returns at once", k60Hz, {500}, 9, false},
        {"one quick frame short of the run", k60Hz, {500}, 8, true},
        {"quick runs broken by a slow frame", k60Hz, {500, 500, 500, 500, 500, 500, 500, 20'000}, 200, true},
        {"frames at the 144 Hz pace on a 60 Hz display", k60Hz, {6'944}, 9, false},
    };
    // The last advance of now is never presented, so 9 frames give 8 gaps and 8 frames give 7.
    // Eight quick gaps in a row are enough and seven are not, which is why the broken pattern,
    // seven of 500 and one of 20000, never tips over.
    for (const auto& c : cases) {
        SwapWaitDetector detector;
        detector.setRefreshInterval(c.interval);
        int64_t now = 1'000'000;
        for (int frame = 0; frame < c.frames; ++frame) {
            detector.framePresented(now);
            now += c.spacings[size_t(frame) % c.spacings.size()];
        }
        EXPECT_EQ(detector.swapWaits(), c.waits) << c.name;
    }
}

TEST(SwapWaitDetectorTest, TheVerdictStaysOnceTheLoopPacesItself)
{
    // No refresh interval is set here, so the detector's initial one has to count gaps of 100 as
    // quick.
    SwapWaitDetector detector;
    int64_t now = 0;
    for (int frame = 0; frame < 9; ++frame)
        detector.framePresented(now += 100);
    ASSERT_FALSE(detector.swapWaits());
    // Paced at the display's rate, the frames now look like a waiting swap's.
    for (int frame = 0; frame < 100; ++frame)
        detector.framePresented(now += 16'667);
    EXPECT_FALSE(detector.swapWaits());
}

} // namespace
