#include "framework/crypt/CryptSettings.h"

#include "support/ChildProcess.h"
#include "support/CursorFiles.h"
#include "support/DatWriter.h"
#include "support/Files.h"
#include "support/PackWriter.h"
#include "support/SprWriter.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

using namespace std::chrono_literals;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

const std::string kBannerLineOne =
    R"(\[[0-9-]+ [0-9:]+\] \[Info\] Velmora \(OpenGL ES\) x64 \([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}\))";

/// A folder the client starts in, with a home of its own so nothing reaches the user's home.
class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(work());
        fs::create_directories(home());
        setenv("HOME", home().c_str(), 1);
        // No chat client may answer a test run.
        setenv("XDG_RUNTIME_DIR", home().c_str(), 1);
        // A Fatal message must not wait for a user to close its dialog.
        setenv("VELMORA_NO_DIALOGS", "1", 1);
    }

    fs::path work() const { return m_temp.path() / "work"; }
    fs::path home() const { return m_temp.path() / "home"; }

    /// The thing-type and sprite files the client cannot start without.
    void writeSprites() const
    {
        DatWriter dat;
        dat.item().flag(5).group({});
        dat.creature().group({.type = 0, .patternX = 4});
        dat.save((work() / "Velmora.dat").string());
        SprWriter().runs(SprWriter::run(0, 3, {1, 2, 3})).empty().save((work() / "Velmora.spr").string());
    }
    void writeDataPack() const
    {
        PackWriter()
            .folder("things")
            .file("readme.txt", "data")
            .folder("cursors")
            .file("cursors.qvml", cursor_files::description())
            .file("arrow.png", cursor_files::arrowPng())
            .save((work() / "Velmora.bin").string());
    }
    /// Modules that write "module <name> loaded" to the log when they load; a priority makes one
    /// load automatically.
    struct ModuleSpec
    {
        std::string name;
        int autoloadPriority = -1;
        /// Lua run after the log line.
        std::string onLoad = {};
    };
    /// The modules, and the style files of the folder "client_styles" (name, text).
    void writeModulesPack(const std::vector<ModuleSpec>& modules,
                          const std::vector<std::pair<std::string, std::string>>& styles = {}) const
    {
        PackWriter pack(0x0102, crypt_settings::fileKey());
        for (const ModuleSpec& module : modules) {
            std::string description = "Module\n  name: " + module.name + "\n";
            if (module.autoloadPriority >= 0)
                description +=
                    "  autoload: true\n  autoload-priority: " + std::to_string(module.autoloadPriority) + "\n";
            description += "  @onLoad: g_logger.info('module " + module.name + " loaded') " + module.onLoad + "\n";
            pack.folder(module.name).file(module.name + ".qvmod", description);
        }
        if (!styles.empty()) {
            pack.folder("client_styles");
            for (const auto& [name, text] : styles)
                pack.file(name, text);
        }
        pack.save((work() / "Velmora.mod").string());
    }

    TempDir m_temp;
    /// The program's window opens on the test's own display.
    XvfbServer m_xvfb;
};

TEST_F(StartupTest, WithoutAWorkingDirectoryTheProgramEndsWithAFatalError)
{
    ChildProcess velmora(VELMORA_PROGRAM, {}, work());
    EXPECT_EQ(velmora.waitForExit(60s), 255);

    const std::string out = velmora.output();
    EXPECT_THAT(out, ContainsRegex("^" + kBannerLineOne + "\n"));
    EXPECT_THAT(out, ContainsRegex("\n"
                                   R"(\[[0-9-]+ [0-9:]+\] \[Fatal\] Failed to discover the working directory\.)"
                                   "\n$"));
    EXPECT_THAT(out, Not(HasSubstr("Version:")));
    EXPECT_THAT(velmora.errors(), HasSubstr("Failed to discover the working directory."));
    EXPECT_FALSE(fs::exists(home() / "velmora"));

    // The log is opened before the working directory is known: it lies in the current directory.
    const std::string log = readFile(work() / "velmora.log");
    EXPECT_THAT(log, ContainsRegex("^" + kBannerLineOne + "\n"));
    EXPECT_THAT(log, HasSubstr("[Fatal] Failed to discover the working directory."));
}

TEST_F(StartupTest, DamagedDataFilesEndTheProgram)
{
    // A damaged sprite file, then a good one without any thing-type file.
    const struct
    {
        std::string sprites;
        std::string error;
        std::string fatal;
    } cases[] = {
        {"sprites", "[Error] Failed to load sprites from '/Velmora.spr': in file '/Velmora.spr': read failed",
         R"(\[Fatal\] Failed to load Velmora\.spr\.)"},
        {SprWriter().empty().bytes(), "[Error] Failed to read dat '/Velmora.dat': unable to open file",
         R"(\[Fatal\] Failed to load Velmora\.dat\.)"},
    };
    for (const auto& c : cases) {
        writeFile(work() / "Velmora.spr", c.sprites);
        ChildProcess velmora(VELMORA_PROGRAM, {}, work());
        EXPECT_EQ(velmora.waitForExit(60s), 255);
        const std::string out = velmora.output();
        EXPECT_THAT(out, HasSubstr(c.error));
        EXPECT_THAT(out, ContainsRegex(c.fatal + "\n$"));
        EXPECT_THAT(out, Not(HasSubstr("Load time")));
    }
}

TEST_F(StartupTest, WithoutThePacksStartUpGoesOnUntilTheFirstRequiredModule)
{
    writeSprites();
    ChildProcess velmora(VELMORA_PROGRAM, {}, work());
    EXPECT_EQ(velmora.waitForExit(60s), 255);
    const std::string out = velmora.output();
    EXPECT_THAT(out, HasSubstr("'Velmora.bin'"));
    EXPECT_THAT(out, HasSubstr("'Velmora.mod'"));
    EXPECT_THAT(out, HasSubstr("[Fatal] Unable to load 'corelib' module"));
    EXPECT_TRUE(fs::is_directory(home() / "velmora"));
}

TEST_F(StartupTest, AMissingRequiredModuleEndsTheProgram)
{
    writeSprites();
    writeDataPack();
    writeModulesPack({{"corelib"}, {"client"}});
    ChildProcess velmora(VELMORA_PROGRAM, {}, work());
    EXPECT_EQ(velmora.waitForExit(60s), 255);
    EXPECT_THAT(velmora.output(), HasSubstr("[Fatal] Unable to load 'gamelib' module"));
}

TEST_F(StartupTest, WithItsDataTheProgramRunsUntilAskedToStopAndSavesItsSettings)
{
    writeSprites();
    writeDataPack();
    // The client's styles are imported after "gamelib" and before the modules of priority 100 and up.
    const std::string styleCheck = "g_logger.info('style class: ' .. g_ui.getStyleClass('StartupPanel'))";
    writeModulesPack({{"corelib"},
                      {"gamelib"},
                      {"client"},
                      {"game_interface"},
                      {"late", 600},
                      {"early", 10, styleCheck},
                      {"middle", 200, styleCheck},
                      {"edge", 99},
                      {"never", 9999}},
                     {{"panel.qvui", "StartupPanel < UIWidget\n  width: 10\n"}, {"notes.txt", "Not < A style\n"}});
    ChildProcess velmora(VELMORA_PROGRAM, {"--some-option"}, work());
    ASSERT_TRUE(velmora.waitForOutput("Load time: ", 60s)) << velmora.output() << velmora.errors();

    const std::string out = velmora.output();
    // The automatic modules load in three waves around the modules the client cannot run without.
    std::vector<std::string> loaded;
    for (size_t at = out.find("module "); at != std::string::npos; at = out.find("module ", at + 1)) {
        const size_t end = out.find(" loaded", at);
        if (end != std::string::npos && out.find('\n', at) > end)
            loaded.push_back(out.substr(at + 7, end - at - 7));
    }
    EXPECT_EQ(loaded, (std::vector<std::string>{"early", "edge", "corelib", "gamelib", "middle", "client", "late",
                                                "game_interface"}));
    EXPECT_THAT(out, HasSubstr("[Info] style class: \n"));
    EXPECT_THAT(out, HasSubstr("[Info] style class: UIWidget\n"));
    EXPECT_LT(out.find("style class: \n"), out.find("style class: UIWidget"));
    EXPECT_THAT(out, HasSubstr("[Info] Startup options:  --some-option\n"));
    EXPECT_THAT(out, HasSubstr("[Info] Version: 19.1.6 (dde80718 @ v19s2-prod-test)\n"));
    EXPECT_THAT(out, HasSubstr("[Info] Build: velmora-build:19.1.6:dde80718\n"));
    EXPECT_THAT(out, HasSubstr("[Info] Lua: LuaJIT 2.1.0-beta3\n"));
    // The GL strings of the window's context: Mesa's software rasteriser on the test's display.
    EXPECT_THAT(out, ContainsRegex(R"(\[Info\] GPU: [^\n]*llvmpipe[^\n]*\n)"));
    EXPECT_THAT(out, ContainsRegex(R"(\[Info\] Renderer: OpenGL OpenGL ES [23]\.[0-9][^\n]*Mesa[^\n]*\n)"));
    EXPECT_THAT(out, ContainsRegex(R"(\[Info\] Load time: [0-9]+ms)"
                                   "\n"));
    EXPECT_THAT(out, Not(HasSubstr("[Error]")));
    EXPECT_EQ(readFile(home() / "velmora" / "data" / "things" / "readme.txt"), "data");

    velmora.signal(SIGTERM);
    EXPECT_EQ(velmora.waitForExit(60s), 0) << velmora.output() << velmora.errors();
    EXPECT_TRUE(fs::exists(home() / "velmora" / "config.qvml"));
}

// Mesa can be told to offer an older OpenGL; the desktop OpenGL program then ends before it draws.
TEST_F(StartupTest, BelowOpenGlTwoTheDesktopProgramEndsWithAFatalError)
{
    setenv("MESA_GL_VERSION_OVERRIDE", "1.4", 1);
    ChildProcess velmora(VELMORA_GL_PROGRAM, {}, work());
    unsetenv("MESA_GL_VERSION_OVERRIDE");
    EXPECT_EQ(velmora.waitForExit(60s), 255);
    const std::string out = velmora.output();
    EXPECT_THAT(out, ContainsRegex(R"(\[Fatal\] Your device doesn't support OpenGL >= 2\.0, try to use DX version )"
                                   R"(or install graphics drivers\.)"
                                   "\n$"));
    EXPECT_THAT(velmora.errors(), HasSubstr("FATAL ERROR: Your device doesn't support OpenGL >= 2.0"));
    EXPECT_THAT(out, Not(HasSubstr("[Error]")));
}

} // namespace
