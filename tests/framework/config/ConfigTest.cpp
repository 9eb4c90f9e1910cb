/*
 * Covers configuration documents and the manager that loads, lists and saves them. Some tests edit
 * a bare Config in memory, while the others go through g_configs and compare the files in a
 * temporary write folder. The manager hands out one shared object per loaded file until it is
 * unloaded, and keeps the settings apart from that list. Shutting it down writes the settings but
 * no other configuration. Damaged files are moved to backup/corrupt when loaded, so their content
 * survives a fresh start.
 */
#include "framework/config/ConfigManager.h"
#include "framework/markup/QvUIVariables.h"

#include "WriteDirFixture.h"

namespace {

class ConfigTest : public WriteDirTest
{
protected:
    void SetUp() override
    {
        // The write folder has to exist before the manager starts using it.
        WriteDirTest::SetUp();
        g_configs.init();
    }
    void TearDown() override
    {
        // Shut-down may write the settings, so it must come before the folder is torn down.
        // Several tests have already called terminate() themselves, so a second call has to be
        // harmless.
        g_configs.terminate();
        WriteDirTest::TearDown();
    }
};

TEST_F(ConfigTest, ValuesReplaceInPlaceAndEmptyRemoves)
{
    Config config;
    config.setValue("first", "x");
    config.setValue("a", "1");
    config.setValue("last", "y");
    config.setValue("a", "2");
    EXPECT_EQ(config.getValue("a"), "2");
    EXPECT_EQ(config.getNode("first")->tag(), "first");
    // Setting an empty value is a removal. Since getValue() also answers "" for a key that is
    // absent, exists() is what tells whether the key is there.
    config.setValue("a", "");
    EXPECT_FALSE(config.exists("a"));
    EXPECT_EQ(config.getValue("a"), "");
    config.remove("missing");
    EXPECT_TRUE(config.exists("first") && config.exists("last"));
}

TEST_F(ConfigTest, ListsAndTextReads)
{
    Config config;
    config.setList("l", {"one", "two", "three"});
    EXPECT_EQ(config.getList("l"), (std::vector<std::string>{"one", "two", "three"}));
    // An empty list removes the key just as an empty value does.
    config.setList("l", {});
    EXPECT_FALSE(config.exists("l"));
    EXPECT_TRUE(config.getList("l").empty());

    // The quotes count as markup and not as part of the value, so they are gone when it is read.
    config.setValue("q", "\"quoted\"");
    EXPECT_EQ(config.getValue("q"), "quoted");
    // The variable lives in a global table outside the config, and a value naming it as
    // $var-accent reads as the variable's content.
    g_qvUIVars.setQvUIVar("accent", "#00ff00");
    config.setValue("v", "$var-accent");
    EXPECT_EQ(config.getValue("v"), "#00ff00");
}

TEST_F(ConfigTest, MergeNodeKeepsTheOldChildrenFirstAndSharesTheNode)
{
    Config config;
    auto old = QvMLNode::create("anything", true);
    old->addChild(QvMLNode::create("a", "1"));
    config.setNode("k", old);
    EXPECT_EQ(config.getNode("k"), old);
    // Storing a node renames it to its key, and the caller's pointer still refers to the stored
    // node.
    EXPECT_EQ(old->tag(), "k");

    auto extra = QvMLNode::create("other");
    extra->addChild(QvMLNode::create("b", "2"));
    config.mergeNode("k", extra);
    EXPECT_EQ(extra->tag(), "k");
    EXPECT_TRUE(extra->isUnique());
    // The node passed in becomes the stored one and takes over the old children ahead of its own,
    // giving a then b. It is also marked unique, although it was created without that flag.
    EXPECT_EQ(config.getNode("k"), extra);
    ASSERT_EQ(extra->size(), 2);
    EXPECT_EQ(extra->atIndex(0)->tag(), "a");
    EXPECT_EQ(extra->atIndex(1)->tag(), "b");

    auto replacement = QvMLNode::create("r");
    replacement->addChild(QvMLNode::create("c", "3"));
    config.setNode("k", replacement);
    // Unlike a merge, setNode() drops what was there: only c remains of a, b and c.
    EXPECT_EQ(config.getNode("k")->size(), 1);
    // Nothing is checked afterwards; a null node merely has to be tolerated.
    config.mergeNode("k", nullptr);
}

TEST_F(ConfigTest, ChangesSaveAndReadBackIdentically)
{
    const ConfigPtr config = g_configs.create("/prefs.qvml");
    ASSERT_TRUE(config);
    // Creating a configuration writes its file at once, with a lone line break for an empty
    // document.
    EXPECT_EQ(readFile("prefs.qvml"), "\n");
    EXPECT_EQ(config->getFileName(), "/prefs.qvml");

    // Values the reader would otherwise take for something else come back as they were set.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"name", "Knight"}, {"padded", "  two spaces  "}, {"tilde", "~"},        {"brackets", "[1, 2]"},
        {"block", "|"},     {"quoted", "\"q\""},          {"lines", "a\nb\n\n"}, {"path", "C:\\games\\x"},
    };
    for (const auto& [key, value] : values)
        config->setValue(key, value);
    config->setList("servers", {"a.example", " spaced ", "~"});
    auto window = QvMLNode::create("window", true);
    window->addChild(QvMLNode::create("size", "800 600"));
    config->setNode("window", window);
    ASSERT_TRUE(config->save());
    const std::string written = readFile("prefs.qvml");
    // Records what the live object answers before it is unloaded. The reloaded one is compared
    // with these answers and not with the raw input, because a quoted value already reads
    // differently in memory.
    std::vector<std::string> read;
    for (const auto& [key, value] : values)
        read.push_back(config->getValue(key));
    EXPECT_EQ(read[5], "q"); // a value set in quotes reads without them

    // Without this, load() would return the listed object and the file would never be parsed.
    ASSERT_TRUE(g_configs.unload("/prefs.qvml"));
    const ConfigPtr again = g_configs.load("/prefs.qvml");
    ASSERT_TRUE(again);
    // The old object is still held by config, so the new one cannot share its address and the
    // comparison is reliable.
    EXPECT_NE(again, config);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(again->getValue(values[i].first), read[i]) << values[i].first;
    EXPECT_EQ(again->getList("servers"), (std::vector<std::string>{"a.example", " spaced ", "~"}));
    EXPECT_EQ(again->getNode("window")->at("size")->value<Size>(), Size(800, 600));

    ASSERT_TRUE(again->save());
    // Saving what was just loaded must give the same bytes, so repeated starts do not slowly alter
    // the file.
    EXPECT_EQ(readFile("prefs.qvml"), written);
}

TEST_F(ConfigTest, ManagerLoadsEachFileOnce)
{
    writeFile("a.qvml", "k: v\n");
    const ConfigPtr first = g_configs.load("/a.qvml");
    ASSERT_TRUE(first);
    EXPECT_EQ(g_configs.load("/a.qvml"), first);
    EXPECT_EQ(g_configs.get("/a.qvml"), first);
    EXPECT_EQ(g_configs.get("a.qvml"), nullptr); // names compare exactly

    writeFile("a.qvml", "k: changed\n");
    // The listed object is returned without looking at the file again, so the edit on disk shows
    // only after an unload.
    EXPECT_EQ(g_configs.load("/a.qvml")->getValue("k"), "v");
    EXPECT_TRUE(g_configs.unload("/a.qvml"));
    EXPECT_FALSE(g_configs.unload("/a.qvml"));
    EXPECT_EQ(g_configs.load("/a.qvml")->getValue("k"), "changed");

    // An unloaded config held elsewhere answers harmlessly.
    EXPECT_TRUE(first->getFileName().empty());
    // Unloading cut the object off from its document: setters are ignored, reads come back empty,
    // and save() and unload() report false.
    EXPECT_FALSE(first->save());
    first->setValue("x", "1");
    first->setList("y", {"1"});
    first->setNode("z", QvMLNode::create("z"));
    EXPECT_EQ(first->getValue("x"), "");
    EXPECT_FALSE(first->exists("z"));
    EXPECT_FALSE(first->unload());

    EXPECT_EQ(g_configs.load("/missing.qvml"), nullptr);
    EXPECT_EQ(g_configs.get("/missing.qvml"), nullptr);
}

TEST_F(ConfigTest, EmptyNamesAreRefusedWithAnError)
{
    EXPECT_EQ(g_configs.loadSettings(""), nullptr);
    EXPECT_EQ(g_configs.load(""), nullptr);
    const auto errors = messages(Fw::LogError);
    // One message is expected from each of the two calls, as settings and ordinary files share the
    // same refusal.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "Must provide a configuration file to load."), 2);
}

TEST_F(ConfigTest, DamagedFileIsQuarantinedAndReplaced)
{
    const std::string damaged = "a: 1\n   b: 2\n";
    writeFile("broken.qvml", damaged);
    EXPECT_FALSE(g_configs.isValid("/broken.qvml"));
    EXPECT_EQ(messages(Fw::LogWarning).back(), "Configuration file '/broken.qvml' is not valid: QvML error in "
                                               "'/broken.qvml' at line 2: must indent every 2 spaces");
    EXPECT_EQ(readFile("broken.qvml"), damaged); // isValid only looks
    EXPECT_TRUE(quarantined().empty());

    EXPECT_EQ(g_configs.load("/broken.qvml"), nullptr);
    const auto errors = messages(Fw::LogError);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Unable to parse configuration file '/broken.qvml': QvML error in '/broken.qvml' "
                             "at line 2: must indent every 2 spaces");
    ASSERT_EQ(quarantined().size(), 1u);
    // The quarantined copy keeps the damaged bytes exactly. Its name is taken from the folder
    // listing, so the test does not depend on how it is formed.
    EXPECT_EQ(readFile("backup/corrupt/" + quarantined()[0].filename().string()), damaged);
    EXPECT_FALSE(fs::exists(writeDir() / "broken.qvml"));

    // Written again because the failed load moved the first copy away. create() then replaces the
    // damaged file where load() had returned null.
    writeFile("broken.qvml", damaged);
    const ConfigPtr fresh = g_configs.create("/broken.qvml");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(readFile("broken.qvml"), "\n");
    EXPECT_TRUE(g_configs.isValid("/broken.qvml"));
    EXPECT_FALSE(g_configs.isValid("/nothing.qvml"));
}

TEST_F(ConfigTest, SettingsAreSavedAtShutDownAndOthersAreNot)
{
    writeFile("config.qvml", "volume: 3\n");
    writeFile("other.qvml", "k: old\n");
    const ConfigPtr settings = g_configs.loadSettings("/config.qvml");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings, g_configs.getSettings());
    EXPECT_EQ(settings->getValue("volume"), "3");
    EXPECT_EQ(g_configs.get("/config.qvml"), nullptr); // the settings are not in the list

    settings->setValue("volume", "7");
    g_configs.load("/other.qvml")->setValue("k", "new");
    g_configs.terminate();
    EXPECT_EQ(readFile("config.qvml"), "volume: 7\n");
    // The change to the other file is lost because nobody called save() on it.
    EXPECT_EQ(readFile("other.qvml"), "k: old\n");
    EXPECT_EQ(g_configs.getSettings(), nullptr);
    // The pointer still held here outlives the manager's settings and answers like an unloaded
    // configuration.
    EXPECT_TRUE(settings->getFileName().empty());
}

// Two of the literals are split after \x01 because a hex escape takes in every hex digit that
// follows, and the e of "evil" and the "b" would become part of it.
TEST_F(ConfigTest, SavedSettingsWithLineBreakBytesLoadAgain)
{
    // Byte 0x01 reads as a line break, so text from a server that holds one must be written as one:
    // raw inside quotes it broke the file, and the next start quarantined every setting.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"motd", "Welcome\x01 to the server"},
        {"injected", "x\x01"
                     "evil: 1"},
        {"carriage", "a\r\x01"
                     "b"},
        {"alone", "\x01"},
    };
    writeFile("config.qvml", "volume: 3\n");
    const ConfigPtr settings = g_configs.loadSettings("/config.qvml");
    ASSERT_TRUE(settings);
    for (const auto& [key, value] : values)
        settings->setValue(key, value);
    settings->setList("list", {"item\x01 two"});
    g_configs.terminate();

    // Ending and starting the manager stands in for a restart, so the values below come from the
    // file and not from memory.
    g_configs.init();
    const ConfigPtr again = g_configs.loadSettings("/config.qvml");
    ASSERT_TRUE(again) << readFile("config.qvml");
    EXPECT_TRUE(quarantined().empty());
    EXPECT_EQ(again->getValue("volume"), "3");
    EXPECT_EQ(again->getValue("motd"), "Welcome\n to the server");
    EXPECT_EQ(again->getValue("injected"), "x\nevil: 1");
    // The text after the line break has the form of an entry of its own, so it must stay inside
    // the value and not turn into a key.
    EXPECT_FALSE(again->exists("evil"));
    EXPECT_EQ(again->getValue("carriage"), "a\nb");
    EXPECT_EQ(again->getValue("alone"), "\n");
    EXPECT_EQ(again->getList("list"), (std::vector<std::string>{"item\n two"}));
}

TEST_F(ConfigTest, DamagedSettingsStartEmptyAndAreWrittenFreshAtShutDown)
{
    writeFile("config.qvml", "\tbroken\n");
    // A null result means that nothing could be read, not that there are no settings:
    // getSettings() still gives an empty document bound to this file name.
    EXPECT_EQ(g_configs.loadSettings("/config.qvml"), nullptr);
    ASSERT_EQ(quarantined().size(), 1u);
    const ConfigPtr settings = g_configs.getSettings();
    EXPECT_EQ(settings->getFileName(), "/config.qvml");
    settings->setValue("volume", "5");
    g_configs.terminate();
    EXPECT_EQ(readFile("config.qvml"), "volume: 5\n");
}

TEST_F(ConfigTest, MissingSettingsStayBoundAndAreCreatedAtShutDown)
{
    EXPECT_EQ(g_configs.loadSettings("/config.qvml"), nullptr);
    // A missing file is normal at a first start, so unlike a damaged one it logs no error.
    EXPECT_TRUE(messages(Fw::LogError).empty());
    g_configs.getSettings()->setValue("lang", "en");
    g_configs.terminate();
    EXPECT_EQ(readFile("config.qvml"), "lang: en\n");
}

} // namespace
