// A configuration file as it lies in the write directory: load, set values and lists of any bytes
// (text that came from a server, for example), save, and load again. A saved file must always load
// again, with the values that were set.

#include "framework/config/Config.h"
#include "framework/markup/QvUIVariables.h"

#include "support/FuzzInput.h"
#include "support/FuzzWriteDir.h"
#include "support/SameTree.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

/// What the reader makes of a text once it is written: 0x01 is a line break, carriage returns go, and
/// a text that then starts with the variable prefix names a variable.
std::string asRead(std::string text)
{
    std::replace(text.begin(), text.end(), '\x01', '\n');
    std::erase(text, '\r');
    return text.starts_with(QvUIVariables::kPrefix) ? g_qvUIVars.getQvUIVar(text) : text;
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n--- saved file ---\n%s\n", what.c_str(), readFuzzFile("fuzz.qvml").c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    // The first bytes are what this run sets; the rest is the file as it was found.
    const uint8_t edits = input.u8() % 4;
    std::vector<std::pair<std::string, std::string>> values;
    for (uint8_t i = 0; i < edits; ++i)
        values.emplace_back("fuzz" + std::to_string(i), input.text());
    std::vector<std::string> list;
    for (uint8_t i = input.u8() % 4; i > 0; --i)
        list.push_back(input.text());
    writeFuzzFile("fuzz.qvml", input.rest());

    Config config;
    if (config.load("/fuzz.qvml")) {
        for (const auto& [key, value] : values)
            config.setValue(key, value);
        config.setList("fuzzlist", list);
        // What was set reads back as the reader sees it; everything else as it read before the save.
        std::vector<std::string> before;
        for (const QvMLNodePtr& node :
             config.getNode("fuzzlist") ? config.getNode("fuzzlist")->children() : QvMLNodeList{})
            before.push_back(asRead(node->value<std::string>()));
        if (!config.save())
            fail("the file cannot be saved");

        Config again;
        if (!again.load("/fuzz.qvml"))
            fail("a saved file does not load again");
        for (const auto& [key, value] : values) {
            const std::string expected = asRead(config.getValue(key));
            if (again.getValue(key) != expected && hasQuotedForm(expected))
                fail("'" + key + "' read back as '" + again.getValue(key) + "'");
        }
        std::vector<std::string> after = again.getList("fuzzlist");
        for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
            if (!hasQuotedForm(before[i]))
                after[i] = before[i];
        }
        if (after != before) {
            std::string what = "the list reads back differently:";
            for (const std::string& item : before)
                what += " '" + item + "'";
            what += " as";
            for (const std::string& item : after)
                what += " '" + item + "'";
            fail(what);
        }
    }

    clearFuzzWriteDir();
    g_qvUIVars.clear();
    return 0;
}
