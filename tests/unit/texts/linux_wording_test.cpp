// The core's user-visible texts use the Linux wording: no text names a macOS place, application,
// key or setting that a Linux user does not have. The table pairs each macOS wording with the
// words that take its place; the test reads every string literal of src/core (adjacent pieces
// joined) and looks for the macOS side.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Wording {
    const char* macos; // found in a text, it is a fault
    const char* linux; // what the text says instead
};

const Wording wordings[] = {
    {"Finder", "the file manager (\"in the file manager\", \"File manager selection\")"},
    {"Reveal in", "\"Show in Folder\""},
    {"Preview", "\"a PDF editor\""},
    {"your Mac", "\"this computer\""},
    {"Apple Vision", "\"Tesseract\""},
    {"\u2318", "\"Ctrl\""},
    {"Command", "\"Ctrl\""},
    {"\u2303", "\"Ctrl+Alt+\""},
    {"\u2325", "\"Ctrl+Alt+\""},
    {"Control\u2013Option", "\"Ctrl+Alt+\""},
    {"\u21e7", "\"Shift\""},
    {"menu bar", "\"tray icon\""},
    {"menu-bar", "\"tray icon\""},
    {"System Settings", "the desktop's settings, naming the setting"},
    {"Privacy & Security", "the desktop's settings, naming the setting"},
    {"macOS", "\"Linux\""},
    {".AppleSystemUIFont", "the desktop's UI font"},
    {"installed in Applications", "\"Check that ~/.config/autostart can be written.\""},
};

struct Literal {
    std::string text;
    std::string where; // file:line
};

// The string literals of a C++ source, each run of adjacent literals joined into one text.
// Comments, character literals and raw strings are understood; escapes are kept as written.
std::vector<Literal> literals(const fs::path& file, const std::string& source)
{
    std::vector<Literal> found;
    bool joinable = false; // only white space or comments since the last literal
    int line = 1;
    for (std::size_t i = 0; i < source.size();) {
        const char c = source[i];
        if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            if (i == std::string::npos)
                break;
        } else if (source.compare(i, 2, "/*") == 0) {
            const std::size_t end = source.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? source.size() : end + 2;
            line += static_cast<int>(
                std::count(source.begin() + static_cast<long>(i), source.begin() + static_cast<long>(stop), '\n'));
            i = stop;
        } else if (c == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(source[i - 1])))) {
            // A character literal (a digit separator such as 1'000 follows a digit and is skipped above).
            ++i;
            while (i < source.size() && source[i] != '\'')
                i += source[i] == '\\' ? 2 : 1;
            ++i;
            joinable = false;
        } else if (c == '"' || source.compare(i, 2, "R\"") == 0) {
            std::string text;
            if (c == 'R') {
                const std::size_t open = source.find('(', i);
                const std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
                const std::size_t end = source.find(close, open);
                text = source.substr(open + 1, end - open - 1);
                i = end + close.size();
            } else {
                ++i;
                while (i < source.size() && source[i] != '"') {
                    const std::size_t step = source[i] == '\\' ? 2 : 1;
                    text += source.substr(i, step);
                    i += step;
                }
                ++i;
            }
            if (joinable && !found.empty())
                found.back().text += text;
            else
                found.push_back({text, file.filename().string() + ":" + std::to_string(line)});
            joinable = true;
            continue;
        } else {
            if (c == '\n')
                ++line;
            else if (!std::isspace(static_cast<unsigned char>(c)))
                joinable = false;
            ++i;
        }
    }
    return found;
}

TEST(LinuxWording, NoTextOfTheCoreNamesAMacOSPlace)
{
    int literalCount = 0;
    for (const auto& entry : fs::recursive_directory_iterator(SORVANE_CORE_SOURCES)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string source(std::istreambuf_iterator<char>(in), {});
        for (const Literal& literal : literals(entry.path(), source)) {
            ++literalCount;
            for (const Wording& wording : wordings) {
                EXPECT_EQ(literal.text.find(wording.macos), std::string::npos)
                    << literal.where << ": \"" << literal.text << "\" says " << wording.macos << "; on Linux it says "
                    << wording.linux;
            }
        }
    }
    // The scan reached the core's texts (a wrong folder would pass vacuously).
    EXPECT_GT(literalCount, 500);
}

TEST(LinuxWording, TheScanFindsJoinedLiteralsAndSkipsComments)
{
    const std::string source = "// in Finder\n"
                               "const char* a = \"Reveal \" /* Finder */ \"in Finder\";\n"
                               "char b = '\"'; int c = 1'000; auto d = R\"(in Preview)\";\n";
    const std::vector<Literal> found = literals("sample.cpp", source);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].text, "Reveal in Finder");
    EXPECT_EQ(found[0].where, "sample.cpp:2");
    EXPECT_EQ(found[1].text, "in Preview");
}

} // namespace
