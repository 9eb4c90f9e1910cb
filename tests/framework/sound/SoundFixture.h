#pragma once

#include "framework/core/AsyncDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"
#include "framework/sound/SoundManager.h"
#include "framework/sound/SoundSource.h"

#include "support/ManualClock.h"
#include "support/OggVorbisWriter.h"
#include "support/TempDir.h"

#include <AL/al.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

/// Sound tests run on OpenAL Soft's null output (or its loopback device where the mixer must advance
/// by exact sample counts), over sound files written into a mounted temporary directory, with one
/// manual clock for the manager's poll and for fades.
class SoundTest : public ::testing::Test
{
protected:
    static constexpr int kRate = 44100;

    void SetUp() override
    {
        // Before the first OpenAL call: the library reads its configuration then.
        setenv("ALSOFT_DRIVERS", "null", 1);
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.addSearchPath(m_temp.path().string()));
        g_asyncDispatcher.init();
        m_clock.setMicros(1'000'000);
        g_sounds.setClock(&m_clock.clock());
        SoundSource::setFadeClock(&m_clock.clock());
    }

    void TearDown() override
    {
        g_sounds.terminate();
        g_asyncDispatcher.terminate();
        g_resources.terminate();
        g_sounds.setClock(nullptr);
        SoundSource::setFadeClock(nullptr);
    }

    /// The loopback device: nothing plays until `render`.
    void openLoopback() { ASSERT_TRUE(g_sounds.initLoopback(kRate)); }
    static void render(double seconds) { g_sounds.renderLoopback(int(seconds * kRate)); }

    void writeFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(m_temp.path() / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    /// An Ogg Vorbis file of `frames` samples per channel.
    void writeOgg(const std::string& name, int channels, int frames, int rate = kRate)
    {
        writeFile(name, makeOggVorbis(channels, rate, frames));
    }

    /// The next working poll: a frame 100 ms after the last, once the worker has opened every file
    /// asked for so far (the poll itself takes only finished loads).
    void poll()
    {
        finishLoads();
        m_clock.advanceMillis(SoundManager::kPollInterval);
        g_sounds.poll();
    }
    /// Waits for the running worker to finish every task queued before this one.
    static void finishLoads()
    {
        g_asyncDispatcher.schedule([] {}).wait();
    }
    void advance(int millis) { m_clock.advanceMillis(millis); }

    static float alGain(const SoundSourcePtr& source)
    {
        ALfloat gain = -1;
        alGetSourcef(source->getSourceId(), AL_GAIN, &gain);
        return gain;
    }
    static ALint alState(const SoundSourcePtr& source)
    {
        ALint state = 0;
        alGetSourcei(source->getSourceId(), AL_SOURCE_STATE, &state);
        return state;
    }

    /// How many messages at `level` end with exactly `message`.
    static long logCount(Fw::LogLevel level, const std::string& message)
    {
        const auto history = g_logger.history();
        return std::count_if(history.begin(), history.end(), [&](const Logger::LogMessage& entry) {
            return entry.level == level && entry.line.ends_with("] " + message);
        });
    }
    static bool logged(Fw::LogLevel level, const std::string& message) { return logCount(level, message) > 0; }

    TempDir m_temp;
    ManualClock m_clock;
};
