/*
 * Tests how a file name is resolved against the path of the file that mentions it, by a table of
 * results and by sources that must throw.
 */
#include "framework/util/path.h"

#include "framework/util/exception.h"

#include <gtest/gtest.h>

namespace {

TEST(PathTest, ResolvesAgainstTheDirectoryOfTheSource)
{
    // The directory part runs through the last slash, so "/bar.qvui" yields "/" and an empty file
    // name yields the bare directory. Nothing is normalised: ".." stays in the result.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"img.png", "/modules/foo/bar.qvui", "/modules/foo/img.png"},
        {"/data/img.png", "/modules/foo/bar.qvui", "/data/img.png"},
        {"/data/img.png", "no-slash", "/data/img.png"}, // absolute paths never look at the source
        {"img.png", "/modules/foo/", "/modules/foo/img.png"},
        {"../img.png", "/modules/foo/bar.qvui", "/modules/foo/../img.png"},
        {"img.png", "/bar.qvui", "/img.png"},
        {"", "/modules/foo/bar.qvui", "/modules/foo/"},
    };
    for (const auto& [file, source, resolved] : cases)
        EXPECT_EQ(stdext::resolve_path(file, source), resolved) << file << " from " << source;
}

TEST(PathTest, SourceWithoutSlashThrows)
{
    for (const char* source : {"bar.qvui", ""}) {
        try {
            stdext::resolve_path("img.png", source);
            // Reached only when the call returns normally; otherwise a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << "no exception for source '" << source << "'";
        } catch (const stdext::exception& e) {
            EXPECT_EQ(std::string(e.what()), "invalid source path '" + std::string(source) + "', for file 'img.png'");
        }
    }
}

} // namespace
