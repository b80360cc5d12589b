#include "shell/desktop/uri_list.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

TEST(UriList, TakesLocalFilesInOrder)
{
    EXPECT_EQ(
        filesFromUriList("file:///a/Relat%C3%B3rio.final.pdf\r\n# comment\r\nhttp://x/y\r\nfile:///b%20c.tar.gz\r\n"),
        (std::vector<std::filesystem::path>{"/a/Relatório.final.pdf", "/b c.tar.gz"}));
    // GNOME's own list starts with the operation.
    EXPECT_EQ(filesFromUriList("copy\nfile:///a/100%25.png\nfile:///b"),
              (std::vector<std::filesystem::path>{"/a/100%.png", "/b"}));
    EXPECT_TRUE(filesFromUriList("").empty());
    EXPECT_TRUE(filesFromUriList("cut\n").empty());
}

TEST(UriList, KeepsNamesThatAreNotUtf8ByteForByte)
{
    EXPECT_EQ(filesFromUriList("file:///a/bad%FF.pdf\r\nfile://localhost/%E9t%E9%20%5B1%5D%3F.png\r\n"),
              (std::vector<std::filesystem::path>{"/a/bad\xff.pdf", "/\xE9t\xE9 [1]?.png"}));
}

TEST(UriList, LeavesOutWhatIsNotALocalFile)
{
    EXPECT_TRUE(filesFromUriList("file://elsewhere.example/a.pdf\nfile:///a%2\nfile:///a%00b\nfile:relative\n"
                                 "smb://host/share/a.pdf\ntrash:///a.pdf\n")
                    .empty());
    // A raw NUL byte inside a line would cut the path short for the system (here to /tmp).
    using namespace std::string_literals;
    EXPECT_EQ(filesFromUriList("file:///tmp\0/a.pdf\nfile:///b.pdf\n"s), std::vector<std::filesystem::path>{"/b.pdf"});
}

} // namespace
} // namespace sorvane
