#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <csignal>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

using namespace std::chrono_literals;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string kBannerLineOne = R"(\[[0-9-]+ [0-9:]+\] \[Info\] Velmora \(OpenGL ES\) x64 \([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}\))";

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StartupTest, WithoutAWorkingDirectoryTheProgramEndsWithAFatalError)
{
    TempDir folder;
    ChildProcess velmora(VELMORA_PROGRAM, {}, folder.path());
    EXPECT_EQ(velmora.waitForExit(60s), 255);

    const std::string out = velmora.output();
    EXPECT_THAT(out, ContainsRegex("^" + kBannerLineOne + "\n"));
    EXPECT_THAT(out, ContainsRegex("\n" R"(\[[0-9-]+ [0-9:]+\] \[Fatal\] Failed to discover the working directory\.)" "\n$"));
    EXPECT_THAT(out, Not(HasSubstr("Version:")));
    EXPECT_THAT(velmora.errors(), HasSubstr("Failed to discover the working directory."));

    // The log is opened before the working directory is known: it lies in the current directory.
    const std::string log = readFile(folder.path() / "velmora.log");
    EXPECT_THAT(log, ContainsRegex("^" + kBannerLineOne + "\n"));
    EXPECT_THAT(log, HasSubstr("[Fatal] Failed to discover the working directory."));
}

TEST(StartupTest, WithTheSpriteFileTheProgramRunsUntilAskedToStop)
{
    TempDir folder;
    std::ofstream(folder.path() / "Velmora.spr") << "marker";
    ChildProcess velmora(VELMORA_PROGRAM, {"--some-option"}, folder.path());
    ASSERT_TRUE(velmora.waitForOutput("Load time: ", 60s)) << velmora.output() << velmora.errors();

    const std::string out = velmora.output();
    EXPECT_THAT(out, HasSubstr("[Info] Startup options:  --some-option\n"));
    EXPECT_THAT(out, HasSubstr("[Info] Version: 19.1.6 (dde80718 @ v19s2-prod-test)\n"));
    EXPECT_THAT(out, HasSubstr("[Info] Build: velmora-build:19.1.6:dde80718\n"));
    EXPECT_THAT(out, ContainsRegex(R"(\[Info\] Load time: [0-9]+ms)" "\n"));

    velmora.signal(SIGTERM);
    EXPECT_EQ(velmora.waitForExit(60s), 0) << velmora.output() << velmora.errors();
}

} // namespace
