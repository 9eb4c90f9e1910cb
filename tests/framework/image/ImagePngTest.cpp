/*
 * Round-trips pictures through Image's PNG saving and loading, against a write directory that
 * lives in a temporary folder. The fixture opens g_resources before a test and terminates it
 * afterwards, so a picture saved or planted in the folder can be loaded by its resource name.
 * Failures are observed through the logger: errors() reads the error lines that came after a mark
 * set at the end of the set-up.
 */
#include "framework/core/Logger.h"
#include "framework/image/Apng.h"
#include "framework/image/Image.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"
#include "framework/util/exception.h"

#include "support/Files.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<uint8_t>;

/// `g_resources` with a fresh temporary folder as its write directory.
class ImagePngTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.setWriteDir(m_temp.path().string() + "/"));
        // Taken last, so that entries logged earlier, those of the set-up included, stay out of
        // errors().
        m_logMark = g_logger.history().size();
    }
    void TearDown() override { g_resources.terminate(); }

    void write(const std::string& name, const PngWriter& png)
    {
        // The iterator pair keeps the zero bytes a PNG contains; a C string would end at the
        // first.
        writeFile(m_temp.path() / name, std::string(png.bytes().begin(), png.bytes().end()));
    }

    std::vector<std::string> errors() const
    {
        std::vector<std::string> lines;
        const auto history = g_logger.history();
        for (size_t i = m_logMark; i < history.size(); ++i)
            if (history[i].level == Fw::LogError)
                lines.push_back(history[i].line);
        return lines;
    }

    TempDir m_temp;
    size_t m_logMark = 0;
};

TEST_F(ImagePngTest, SavedPicturesLoadBackWithOrWithoutTheExtension)
{
    // All 24 values differ, so a swapped channel, pixel or row would show.
    const Pixels rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    Image(Size(3, 2), 4, rgba.data()).savePNG("/shot.png");
    const std::string bytes = readFile(m_temp.path() / "shot.png");
    ASSERT_GT(bytes.size(), 8u);
    // The first signature byte is 137, so the letters start at index 1.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");

    for (const char* name : {"/shot", "/shot.png"}) {
        const ImagePtr loaded = Image::loadPNG(name);
        ASSERT_TRUE(loaded) << name;
        EXPECT_EQ(loaded->getSize(), Size(3, 2));
        EXPECT_EQ(loaded->getBpp(), 4);
        EXPECT_EQ(loaded->getPixels(), rgba);
    }

    // Pictures of fewer channels are written as RGBA too.
    const Pixels grey = {10, 200};
    Image(Size(2, 1), 1, grey.data()).savePNG("/grey.png");
    EXPECT_EQ(Image::loadPNG("/grey")->getPixels(), (Pixels{10, 10, 10, 255, 200, 200, 200, 255}));
    EXPECT_TRUE(errors().empty());
}

TEST_F(ImagePngTest, MissingFilesAreLoggedAndOtherBytesAreQuietlyNothing)
{
    EXPECT_FALSE(Image::loadPNG("/nothing"));
    const auto logged = errors();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("unable to load image '/nothing.png': "), std::string::npos) << logged[0];

    writeFile(m_temp.path() / "text.png", "hello");
    EXPECT_FALSE(Image::loadPNG("/text"));
    // Still the one entry from the missing file: bytes that are no PNG give null without a new
    // error.
    EXPECT_EQ(errors().size(), 1u);

    EXPECT_THROW(Image(Size(1, 1)).savePNG("/no/such/folder/x.png"), stdext::exception);
}

TEST_F(ImagePngTest, AnAnimatedFileGivesItsDefaultImageOrElseItsFirstFrame)
{
    PngWriter withDefault;
    // The IDAT stands before the first fcTL, which makes it a default image outside the animation.
    withDefault.ihdr(1, 1, 8, 6).actl(2, 0).idat({{9, 9, 9, 255}});
    withDefault.fctl(1, 1, 0, 0, 1, 10, 0, 0).fdat({{1, 1, 1, 255}});
    withDefault.fctl(1, 1, 0, 0, 1, 10, 0, 0).fdat({{2, 2, 2, 255}}).iend();
    write("default.png", withDefault);
    EXPECT_EQ(Image::loadPNG("/default")->getPixels(), (Pixels{9, 9, 9, 255}));

    PngWriter framesOnly;
    framesOnly.ihdr(1, 1, 8, 6).actl(2, 0);
    // Here an fcTL precedes the IDAT, so the same data is the first frame.
    framesOnly.fctl(1, 1, 0, 0, 1, 10, 0, 0).idat({{1, 1, 1, 255}});
    framesOnly.fctl(1, 1, 0, 0, 1, 10, 0, 0).fdat({{2, 2, 2, 255}}).iend();
    write("frames.png", framesOnly);
    EXPECT_EQ(Image::loadPNG("/frames")->getPixels(), (Pixels{1, 1, 1, 255}));
}

} // namespace
