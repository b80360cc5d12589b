// The walk: every capability that the catalog offers as available for small generated files of
// each kind (and two files for the kinds with several-file tools) runs with its default options
// on files whose names hold what people's folders hold (brackets, "?", "*", "%03d", a leading
// dash, ":", a newline, bytes that are not UTF-8), in a folder whose own name is not UTF-8. Each
// result must be named after its input and read back as what its extension says.
#include "universal_fixtures.h"

#include "core/base/conversion_failure.h"
#include "core/platform/pdf_document.h"
#include "core/universal/job_engine.h"
#include "support/named_rows.h"
#include "support/run_program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

namespace sorvane::universal_testing {
namespace {

// Fixtures are made under plain names (no tool sees a hostile name while the test prepares) and
// then renamed.
fs::path renamed(const fs::path& made, const fs::path& target)
{
    // fs::rename throws on failure, so a fixture that was not made stops the test here.
    fs::rename(made, target);
    return target;
}

fs::path pdf(const fs::path& folder, const fs::path& name)
{
    // The second Td in each line is relative to that line's start, so Count and 12 sit 120 points
    // right of Name and Apples. The content file is given to mutool twice, for two pages.
    const fs::path page = writeFile(folder / "page.txt", "%%MediaBox 0 0 300 200\n%%Font F1 Helvetica\n"
                                                         "BT /F1 12 Tf 20 150 Td (Name) Tj 120 0 Td (Count) Tj ET\n"
                                                         "BT /F1 12 Tf 20 130 Td (Apples) Tj 120 0 Td (12) Tj ET\n");
    runTool({"mutool", "create", "-o", (folder / "made.pdf").string(), page.string(), page.string()});
    fs::remove(page);
    return renamed(folder / "made.pdf", folder / name);
}

fs::path ffmpegMade(const fs::path& folder, const fs::path& name, const std::string& extension,
                    std::vector<std::string> inputs)
{
    const fs::path made = folder / ("made." + extension);
    // Output goes to a fixed made.<extension>, from which ffmpeg picks the container. -y
    // overwrites it, and -nostdin keeps ffmpeg from reading the terminal.
    std::vector<std::string> argv{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    argv.insert(argv.end(), inputs.begin(), inputs.end());
    argv.push_back(made.string());
    runTool(argv);
    return renamed(made, folder / name);
}

// A page of large printed words, so that text recognition finds something.
fs::path image(const fs::path& folder, const fs::path& name)
{
    // ImageMagick's convert with the DejaVu-Sans font; if either is missing, runTool throws.
    runTool({"convert", "-size", "480x160", "xc:white", "-fill", "black", "-font", "DejaVu-Sans", "-pointsize", "48",
             "-annotate", "+20+100", "Hello there", (folder / "made.png").string()});
    return renamed(folder / "made.png", folder / name);
}

fs::path video(const fs::path& folder, const fs::path& name, const std::string& extension)
{
    // A three-second test pattern with a 440 Hz tone. -shortest ends the file with the shorter
    // stream, and yuv420p is the pixel format.
    return ffmpegMade(folder, name, extension,
                      {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=3", "-f", "lavfi", "-i",
                       "sine=frequency=440:duration=3", "-pix_fmt", "yuv420p", "-shortest"});
}

fs::path pandocMade(const fs::path& folder, const fs::path& name, const std::string& extension)
{
    // Two headings, so the made document has two sections.
    const fs::path source = writeFile(folder / "made.md", "# Title\n\nSome text.\n\n# Second\n\nMore text.\n");
    runTool({"pandoc", source.string(), "-o", (folder / ("made." + extension)).string()});
    fs::remove(source);
    return renamed(folder / ("made." + extension), folder / name);
}

fs::path archive(const fs::path& folder, const fs::path& name)
{
    fs::create_directory(folder / "src");
    writeFile(folder / "src/notes.txt", "remember");
    // -j stores notes.txt without its folder, while tar below keeps src/notes.txt.
    runTool({"zip", "-qrj", (folder / "made.zip").string(), (folder / "src").string()});
    fs::remove_all(folder / "src");
    return renamed(folder / "made.zip", folder / name);
}

fs::path tarGz(const fs::path& folder, const fs::path& name)
{
    fs::create_directory(folder / "src");
    writeFile(folder / "src/notes.txt", "remember");
    runTool({"tar", "-czf", (folder / "made.tar.gz").string(), "-C", folder.string(), "src"});
    fs::remove_all(folder / "src");
    return renamed(folder / "made.tar.gz", folder / name);
}

using Inputs = std::vector<fs::path>;

struct KindRow {
    const char* name;
    // Makes the row's inputs in the given folder and returns them in the order the job receives
    // them.
    Inputs (*make)(const fs::path& folder);
};

void PrintTo(const KindRow& row, std::ostream* out)
{
    *out << row.name;
}

// The options the palette sends: the capability and every field at its default.
channel::Map defaults(const FileCapability& capability)
{
    // Fields with no defaultValue still get a key here, set to whatever defaultValue holds.
    channel::Map options{{"capabilityID", capability.id}};
    for (const auto& field : capability.fields)
        options[field.key] = field.defaultValue;
    return options;
}

// The input's name without its extension, a compressed tar's two extensions together.
std::string stemOf(const fs::path& input)
{
    // The check for the compound extension comes first: for -good [1].tar.gz, stem() would keep
    // .tar and give -good [1].tar, while this gives -good [1].
    std::string name = input.filename().string();
    for (const char* compound : {".tar.gz"}) {
        if (name.ends_with(compound))
            return name.substr(0, name.size() - std::string(compound).size());
    }
    return input.stem().string();
}

std::string threeDigits(std::size_t n)
{
    std::string digits = std::to_string(n);
    // Pads to three digits only: 7 gives 007, 12 gives 012, and 1234 stays 1234.
    return std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

// What a result of `capability` made from an input of `kind` follows its input's name with; "#"
// counts the results from 1 and "###" does so in three digits.
std::string expectedSuffix(const FileCapability& capability, const std::string& kind, const fs::path& firstResult)
{
    // A suffix without a dot takes the result's own extension. For example, tool.crop on a PNG
    // expects -cropped.png, while tool.mute always expects -muted.mp4.
    static const std::map<std::string, std::string> tools{{"tool.compress", "-compressed"},
                                                          {"tool.metadata", "-metadata.json"},
                                                          {"tool.edit", "-edited.png"},
                                                          {"tool.annotate", "-annotated.png"},
                                                          {"tool.background", "-background.png"},
                                                          {"tool.crop", "-cropped"},
                                                          {"tool.redact", "-redacted"},
                                                          {"tool.mute", "-muted.mp4"},
                                                          {"tool.trim", "-trimmed"},
                                                          {"tool.speed", "-speed.mp4"},
                                                          {"tool.snapshot", "-snapshot.png"},
                                                          {"tool.normalize", "-normalized.m4a"},
                                                          {"tool.visualize", "-waveform.png"},
                                                          {"tool.channels", "-channels.m4a"},
                                                          {"tool.bleep", "-bleeped.m4a"},
                                                          {"tool.create_pdf", ".pdf"},
                                                          {"tool.collage", "-collage.png"},
                                                          {"tool.join", "-joined.mp4"},
                                                          {"tool.merge", "-combined.pdf"},
                                                          {"tool.rotate", "-rotated.pdf"},
                                                          {"tool.organize", "-edited.pdf"}};
    const std::string& id = capability.id;
    const std::string extension = firstResult.extension().string();
    if (id == "tool.split")
        return kind == "pdf" ? "-split.pdf" : "-part-###.mp4";
    if (const auto tool = tools.find(id); tool != tools.end())
        return tool->second.find('.') == std::string::npos ? tool->second + extension : tool->second;
    // Every other id is taken as convert.<target>. PNG or JPG from a non-image gives one numbered
    // page per result, and gz means a compressed tar.
    const std::string target = id.substr(std::string("convert.").size());
    if ((target == "png" || target == "jpg") && kind != "image")
        return "-page-#." + target;
    return target == "gz" ? ".tar.gz" : "." + target;
}

std::string expectedName(const std::string& stem, std::string suffix, std::size_t n)
{
    // ### is looked for before #, which it contains. For stem a and n = 2, -part-###.mp4 gives
    // a-part-002.mp4 and -page-#.png gives a-page-2.png.
    if (const auto at = suffix.find("###"); at != std::string::npos)
        suffix.replace(at, 3, threeDigits(n));
    else if (const auto one = suffix.find('#'); one != std::string::npos)
        suffix.replace(one, 1, std::to_string(n));
    return stem + suffix;
}

// Reads a result back with a reader of its format; the reader's complaint, or nothing.
std::optional<std::string> readBack(const fs::path& result)
{
    const std::string extension = result.extension().string().substr(1);
    // The readers are handed a plain name: some read "[...]", "?" and "*" in a name as patterns.
    TempFolder plain;
    // The link keeps the result's extension, so each reader still sees the format, and it lives in
    // its own temp folder, removed after the checks.
    const fs::path link = plain / ("result" + result.extension().string());
    fs::create_symlink(result, link);
    auto program = [&](std::vector<std::string> argv) -> std::optional<std::string> {
        argv.push_back(link.string());
        const auto run = test::runProgram(argv);
        if (run.exit != 0)
            return argv.front() + ": " + run.out + run.err;
        return std::nullopt;
    };
    if (extension == "pdf") {
        // A PDF must open through the product's PdfDocument with at least one page, and also pass
        // pdfinfo.
        const auto document = PdfDocument::open(result);
        if (!document || document->pageCount() < 1)
            return "not a readable PDF";
        return program({"pdfinfo"});
    }
    if (extension == "png" || extension == "jpg" || extension == "webp" || extension == "tiff" || extension == "bmp" ||
        extension == "gif" || extension == "avif" || extension == "heic")
        return program({"identify"});
    if (extension == "mp4" || extension == "mov" || extension == "m4a" || extension == "mp3" || extension == "wav" ||
        extension == "flac" || extension == "ogg" || extension == "opus" || extension == "aiff") {
        const auto run = test::runProgram({"ffprobe", "-v", "error", "-show_streams", "-of", "json", link.string()});
        // ffprobe must succeed and find at least one stream; an empty streams list counts as
        // unreadable.
        if (run.exit != 0 || nlohmann::json::parse(run.out)["streams"].empty())
            return "ffprobe: " + run.err;
        return std::nullopt;
    }
    // These formats are zip containers, so unzip's test of every entry checks them.
    if (extension == "zip" || extension == "docx" || extension == "xlsx" || extension == "pptx" ||
        extension == "epub" || extension == "odt" || extension == "ods")
        return program({"unzip", "-tqq"});
    if (extension == "gz" || extension == "tar")
        return program({"7zz", "t"});
    // Any other extension is read as text. It must not be empty, and JSON, RTF and HTML also get a
    // check of their form.
    const std::string text = readText(result);
    if (text.empty())
        return "empty";
    if (extension == "json" && !nlohmann::json::accept(text))
        return "not JSON";
    if (extension == "rtf" && !text.starts_with("{\\rtf1"))
        return "not a whole RTF document";
    if (extension == "html" && text.find("<html") == std::string::npos)
        return "not a whole HTML document";
    return std::nullopt;
}

class CapabilityWalk : public ::testing::TestWithParam<KindRow> {};

TEST_P(CapabilityWalk, EveryOfferedCapabilityNamesItsResultsAfterTheInputsAndTheyReadBack)
{
    TempFolder root;
    // A folder name that is not UTF-8, with brackets: tools work beside the user's files.
    const fs::path folder = root / "caf\xe9 [x]";
    fs::create_directory(folder);
    const Inputs inputs = GetParam().make(folder);
    JobEngine engine;
    std::vector<FileInfo> files;
    for (const auto& input : inputs)
        files.push_back(engine.inspect(input));
    // Format conversions come first, then tools, and both are offered for the same inspected
    // files.
    auto offer = engine.formats(files);
    for (auto& tool : engine.tools(files))
        offer.push_back(std::move(tool));

    ASSERT_FALSE(offer.empty());
    std::size_t ran = 0;
    for (const FileCapability& capability : offer) {
        // A capability with a requirement is not available on this machine. It is skipped and not
        // counted in ran.
        if (capability.requirement)
            continue;
        ++ran;
        // Each capability writes into its own folder, whose name also holds a non-UTF-8 byte.
        // Leftovers and results can then be told apart by capability.
        const fs::path out = folder / ("out \xff " + capability.id);
        fs::create_directory(out);
        std::vector<fs::path> results;
        std::optional<std::string> failure;
        try {
            CancellationToken token;
            results =
                capability.nativeAction
                    ? engine.run({.action = *capability.nativeAction, .inputs = inputs, .destination = out}, token, {})
                    : engine.run(JobRequest::fromWire("universal", inputs, out, defaults(capability)), token, {});
        } catch (const std::exception& e) {
            // The failure is kept rather than rethrown, so the remaining capabilities still run
            // and each failure is reported with its id.
            failure = failureDescription(e);
        }
        EXPECT_EQ(failure, std::nullopt) << capability.id;
        EXPECT_TRUE(noWorkspaceLeft(out)) << capability.id;
        // Without results there is no name to check.
        if (results.empty())
            continue;

        // Per-input results come in input order; a combined result is named after the first.
        const std::string suffix = expectedSuffix(capability, files.front().kind, results.front());
        // tool.merge is treated as combined even if its flag is not set.
        const bool perInput = !capability.combined && capability.id != "tool.merge";
        std::size_t n = 0;
        std::size_t input = 0;
        // n counts the current input's results. When a result does not match and another input
        // remains, matching moves to the next input and numbering restarts at 1. For stems a and b
        // with page images, the results are a-page-1, a-page-2, then b-page-1.
        for (const fs::path& result : results) {
            std::string expected = expectedName(stemOf(inputs[input]), suffix, n + 1);
            if (perInput && result.filename() != expected && input + 1 < inputs.size()) {
                ++input;
                n = 0;
                expected = expectedName(stemOf(inputs[input]), suffix, n + 1);
            }
            EXPECT_EQ(result.filename().string(), expected) << capability.id;
            EXPECT_EQ(result.parent_path(), out) << capability.id;
            EXPECT_EQ(readBack(result), std::nullopt) << capability.id << " " << result.filename();
            ++n;
        }
    }
    // At least one capability must have been available, so a kind whose every tool is missing
    // still fails.
    EXPECT_GT(ran, 0u);
}

// The Two rows give two inputs of one kind for the several-file tools. Spreadsheet and Subtitle
// inputs are written directly rather than made by a tool.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CapabilityWalk,
    ::testing::Values(
        KindRow{"Pdf", [](const fs::path& f) { return Inputs{pdf(f, "-notes [1]?.pdf")}; }},
        KindRow{"TwoPdfs",
                [](const fs::path& f) {
                    return Inputs{pdf(f, "a*%03d.pdf"), pdf(f, "b:\nc.pdf")};
                }},
        KindRow{"Image", [](const fs::path& f) { return Inputs{image(f, "-photo [1].png")}; }},
        KindRow{"TwoImages",
                [](const fs::path& f) {
                    return Inputs{image(f, "cat?.png"), image(f, "p%03d\xe9.png")};
                }},
        KindRow{"Video", [](const fs::path& f) { return Inputs{video(f, "clip:\n*.mp4", "mp4")}; }},
        KindRow{"TwoVideos",
                [](const fs::path& f) {
                    return Inputs{video(f, "[a].mp4", "mp4"), video(f, "-b%d.mov", "mov")};
                }},
        KindRow{"Audio",
                [](const fs::path& f) {
                    return Inputs{
                        ffmpegMade(f, "tone?\xff.wav", "wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=3"})};
                }},
        KindRow{"Presentation", [](const fs::path& f) { return Inputs{pandocMade(f, "deck [1]:.pptx", "pptx")}; }},
        KindRow{"Spreadsheet",
                [](const fs::path& f) { return Inputs{writeFile(f / "-table*.csv", "city,n\nZ\xc3\xbcrich,2\n")}; }},
        KindRow{"Ebook", [](const fs::path& f) { return Inputs{pandocMade(f, "book%03d.epub", "epub")}; }},
        KindRow{"Subtitle",
                [](const fs::path& f) {
                    return Inputs{writeFile(f / "talk\n[1].srt", "1\n00:00:01,000 --> 00:00:02,000\nHi\n")};
                }},
        KindRow{"Archive", [](const fs::path& f) { return Inputs{archive(f, "bundle?*.zip")}; }},
        KindRow{"CompressedTar", [](const fs::path& f) { return Inputs{tarGz(f, "-good [1].tar.gz")}; }},
        KindRow{"Document", [](const fs::path& f) { return Inputs{pandocMade(f, "notes\xff [1].docx", "docx")}; }}),
    test::RowName());

} // namespace
} // namespace sorvane::universal_testing
