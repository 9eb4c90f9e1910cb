/*
 * Covers decoding of Ogg Vorbis files from the resource system: reported format and size, reading
 * to the end, rewinding, bad input, and the callbacks that give the decoder access to a stream.
 * Loading answers bad input in two ways: a file that cannot be opened or has an unknown signature
 * throws, while one with the right signature but no Vorbis data gives null and a logged error.
 * Only the buffer test opens a device, since decoding needs none.
 */
#include "SoundFixture.h"

#include "framework/crypt/CryptSettings.h"
#include "framework/sound/OggStreamCallbacks.h"
#include "framework/sound/SoundBuffer.h"
#include "framework/sound/SoundFile.h"
#include "framework/util/exception.h"

#include "support/PackWriter.h"

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

std::string readAll(const SoundFilePtr& file)
{
    // The buffer has 4096 bytes to spare, so a decoder that yields more than getSize promised
    // shows up as a longer string. A negative result from read becomes an empty one.
    std::string pcm(std::size_t(file->getSize()) + 4096, '\0');
    const int got = file->read(pcm.data(), int(pcm.size()));
    pcm.resize(std::size_t(std::max(got, 0)));
    return pcm;
}

} // namespace

TEST_F(SoundTest, OggFilesReportTheirFormatAndDecodedSize)
{
    struct Case
    {
        int channels;
        int rate;
        int frames;
        int format;
    };
    const Case cases[] = {
        {1, 22050, 22050, AL_FORMAT_MONO16}, // one second of mono: 44,100 bytes
        {2, 44100, 30000, AL_FORMAT_STEREO16},
        {6, 44100, 4000, AL_UNDETERMINED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        writeOgg("tone.ogg", c.channels, c.frames, c.rate);
        const SoundFilePtr file = SoundFile::loadSoundFile("/tone.ogg");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->getChannels(), c.channels);
        EXPECT_EQ(file->getRate(), c.rate);
        EXPECT_EQ(file->getBps(), 16);
        // This is the decoded size in bytes: six channels of 4000 frames give 2 x 6 x 4000 =
        // 48,000. Such a file still decodes although no sample format is determined for it.
        EXPECT_EQ(file->getSize(), 2 * c.channels * c.frames);
        EXPECT_EQ(file->getSampleFormat(), c.format);
        EXPECT_EQ(file->getName(), "/tone.ogg");
        EXPECT_EQ(readAll(file).size(), std::size_t(file->getSize()));
    }
}

TEST_F(SoundTest, ReadEndsAtTheEndAndResetRewinds)
{
    writeOgg("tone.ogg", 2, 20000);
    const SoundFilePtr file = SoundFile::loadSoundFile("/tone.ogg");
    ASSERT_TRUE(file);

    const std::string first = readAll(file);
    ASSERT_EQ(first.size(), 80000u);
    char byte = 0;
    EXPECT_EQ(file->read(&byte, 1), 0);

    file->reset();
    EXPECT_EQ(readAll(file), first);
}

TEST_F(SoundTest, FilesThatAreNotOggAreRefused)
{
    // Three bytes are fewer than the four of the "OggS" signature, so the format check must cope
    // with a file shorter than that.
    writeFile("tiny.ogg", "Ogg");
    writeFile("wave.ogg", "RIFF\x24\0\0\0WAVEfmt ");
    for (const std::string name : {"/tiny.ogg", "/wave.ogg"}) {
        try {
            SoundFile::loadSoundFile(name);
            FAIL() << name << " was accepted";
        } catch (const stdext::exception& e) {
            EXPECT_EQ(std::string(e.what()), "unknown sound file format " + name);
        }
    }

    try {
        SoundFile::loadSoundFile("/missing.ogg");
        FAIL() << "a missing file was opened";
    } catch (const stdext::exception& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("unable to open file '/missing.ogg'")) << e.what();
    }
}

TEST_F(SoundTest, OggSignatureWithoutVorbisGivesNullAndOneError)
{
    writeFile("junk.ogg", "OggS" + std::string(5000, '\x5a'));
    EXPECT_EQ(SoundFile::loadSoundFile("/junk.ogg"), nullptr);
    // Counting the message, not just finding it, shows that the failure is reported once.
    EXPECT_EQ(logCount(Fw::LogError, "ogg file not supported: /junk.ogg"), 1);
}

TEST_F(SoundTest, DamagedFilesDecodeWhatTheyCanAndNeverOverrun)
{
    const std::string whole = makeOggVorbis(2, kRate, 60000);
    std::string corrupted = whole;
    // Overwrites 2000 bytes from a third of the way in with a fixed pattern, so each run does the
    // same damage. The data must be about 3000 bytes or longer for the range to stay in bounds.
    for (std::size_t i = whole.size() / 3; i < whole.size() / 3 + 2000; ++i)
        corrupted[i] = char(i * 131);
    writeFile("cut.ogg", whole.substr(0, whole.size() / 2));
    writeFile("corrupted.ogg", corrupted);

    for (const std::string name : {"/cut.ogg", "/corrupted.ogg"}) {
        SCOPED_TRACE(name);
        const SoundFilePtr file = SoundFile::loadSoundFile(name);
        if (!file)
            continue; // refusing a damaged file is as good as decoding part of it
        std::vector<char> pcm(std::size_t(file->getSize()) + 1000, '\0');
        const int got = file->read(pcm.data(), int(pcm.size()));
        EXPECT_GE(got, 0);
        EXPECT_LE(got, int(pcm.size()));
        // Undamaged, 60000 stereo frames would decode to 240,000 bytes, so the damage must cost
        // some output.
        EXPECT_LT(got, 240000);
    }
}

TEST_F(SoundTest, StreamCallbacksAnswerErrorValuesInsteadOfThrowing)
{
    FileStream stream("/memory.ogg", std::string("0123456789"));

    EXPECT_EQ(oggstream::seek(&stream, 4, SEEK_SET), 0);
    EXPECT_EQ(oggstream::tell(&stream), 4);
    EXPECT_EQ(oggstream::seek(&stream, -2, SEEK_CUR), 0);
    EXPECT_EQ(oggstream::tell(&stream), 2);
    // From the end of ten bytes, -3 lands on 7; the failed seeks further down must leave that
    // position alone.
    EXPECT_EQ(oggstream::seek(&stream, -3, SEEK_END), 0);
    EXPECT_EQ(oggstream::tell(&stream), 7);

    // Past either end, and an origin that does not exist: the stream would throw.
    EXPECT_EQ(oggstream::seek(&stream, 11, SEEK_SET), -1);
    EXPECT_EQ(oggstream::seek(&stream, -20, SEEK_CUR), -1);
    EXPECT_EQ(oggstream::seek(&stream, 1, SEEK_END), -1);
    EXPECT_EQ(oggstream::seek(&stream, 0, 42), -1);
    EXPECT_EQ(oggstream::tell(&stream), 7);

    char bytes[8] = {};
    // Cleared beforehand because the Vorbis library takes a read of zero bytes with errno set for
    // a failure, not for the end of data.
    errno = 0;
    EXPECT_EQ(oggstream::read(bytes, 1, sizeof(bytes), &stream), 3u);
    EXPECT_EQ(std::string(bytes, 3), "789");
    EXPECT_EQ(oggstream::read(bytes, 1, sizeof(bytes), &stream), 0u);
    EXPECT_EQ(errno, 0); // the end of data is not an error
    EXPECT_EQ(oggstream::close(&stream), 0);
}

TEST_F(SoundTest, BufferFillsFromMonoAndStereoButNotSixChannels)
{
    openLoopback();
    writeOgg("mono.ogg", 1, 5000);
    writeOgg("six.ogg", 6, 5000);

    // Both buffers are locals, so they are destroyed before TearDown terminates the sound manager.
    SoundBuffer mono;
    EXPECT_TRUE(mono.fillBuffer(SoundFile::loadSoundFile("/mono.ogg")));
    ALint size = 0;
    alGetBufferi(mono.getBufferId(), AL_SIZE, &size);
    EXPECT_EQ(size, 10000);

    SoundBuffer six;
    EXPECT_FALSE(six.fillBuffer(SoundFile::loadSoundFile("/six.ogg")));
    EXPECT_TRUE(logged(Fw::LogError, "unable to determine sample format for '/six.ogg'"));
}

TEST_F(SoundTest, FilesInsideTheModulesPackDecodeLikeFilesOnDisk)
{
    const std::string ogg = makeOggVorbis(2, kRate, 50000);
    // The pack is saved in the mounted directory so that loadPack finds it by name; its folder
    // then appears under the mount point as /modules/game_sounds.
    PackWriter(0x0102, crypt_settings::fileKey())
        .folder("game_sounds")
        .file("tone.ogg", ogg)
        .save((m_temp.path() / "Velmora.mod").string());
    ASSERT_NE(g_resources.loadPack("Velmora.mod", "modules", true, true), 0);

    const SoundFilePtr file = SoundFile::loadSoundFile("/modules/game_sounds/tone.ogg");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getChannels(), 2);
    EXPECT_EQ(file->getSize(), 2 * 2 * 50000);
    EXPECT_EQ(readAll(file).size(), std::size_t(file->getSize()));
}
