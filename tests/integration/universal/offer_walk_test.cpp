// Every capability that the catalog offers as available for a generated file of each kind (and
// for two files of the kinds with several-file tools) runs: none fails as unavailable.
#include "universal_fixtures.h"

#include "core/base/conversion_failure.h"
#include "core/universal/job_engine.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

namespace sorvane::universal_testing {
namespace {

// Builds a two-page PDF by passing the same page description to mutool twice, then deletes the
// description so only the PDF is left in the folder.
fs::path pdf(const TempFolder& f, const std::string& name)
{
    const fs::path page = writeFile(f / (name + ".page"), "%%MediaBox 0 0 300 200\n%%Font F1 Helvetica\n"
                                                          "BT /F1 12 Tf 20 150 Td (Name) Tj 120 0 Td (Count) Tj ET\n"
                                                          "BT /F1 12 Tf 20 130 Td (Apples) Tj 120 0 Td (12) Tj ET\n");
    const fs::path file = f / name;
    runTool({"mutool", "create", "-o", file.string(), page.string(), page.string()});
    fs::remove(page);
    return file;
}

// Prepends the flags shared by every generated input: errors only, no reading from standard input,
// and overwrite of an existing output.
fs::path ffmpegMade(const TempFolder& f, const std::string& name, std::vector<std::string> inputs)
{
    std::vector<std::string> argv{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    argv.insert(argv.end(), inputs.begin(), inputs.end());
    argv.push_back((f / name).string());
    runTool(argv);
    return f / name;
}

// A page of large printed words, so that text recognition finds something.
fs::path image(const TempFolder& f, const std::string& name)
{
    // Rendered through a temporary PDF at 96 dots per inch; both the page description and the PDF
    // are removed so the folder holds just the image.
    const fs::path page = writeFile(f / (name + ".page"), "%%MediaBox 0 0 300 120\n%%Font F1 Helvetica\n"
                                                          "BT /F1 36 Tf 20 50 Td (Hello there) Tj ET\n");
    const fs::path pdf = f / (name + ".pdf");
    runTool({"mutool", "create", "-o", pdf.string(), page.string()});
    runTool({"mutool", "draw", "-q", "-r", "96", "-o", (f / name).string(), pdf.string()});
    fs::remove(page);
    fs::remove(pdf);
    return f / name;
}

fs::path video(const TempFolder& f, const std::string& name)
{
    // Six seconds of 160x120 test pattern with a 440 Hz tone; -shortest stops at the shorter of
    // the two streams.
    return ffmpegMade(f, name,
                      {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=6", "-f", "lavfi", "-i",
                       "sine=frequency=440:duration=6", "-pix_fmt", "yuv420p", "-shortest"});
}

fs::path audio(const TempFolder& f, const std::string& name)
{
    return ffmpegMade(f, name, {"-f", "lavfi", "-i", "sine=frequency=440:duration=6"});
}

fs::path pandocMade(const TempFolder& f, const std::string& name)
{
    const fs::path source = writeFile(f / (name + ".md"), "# Title\n\nSome text.\n\n# Second\n\nMore text.\n");
    // Pandoc picks the output format from the extension of name, so one helper makes pptx, epub
    // and docx inputs.
    runTool({"pandoc", source.string(), "-o", (f / name).string()});
    fs::remove(source);
    return f / name;
}

fs::path archive(const TempFolder& f, const std::string& name)
{
    fs::create_directory(f / "src");
    writeFile(f / "src/notes.txt", "remember");
    // The -j flag drops folder names, so the archive holds notes.txt at its top level; -r walks
    // the source folder and -q keeps output quiet.
    runTool({"zip", "-qrj", (f / name).string(), (f / "src").string()});
    fs::remove_all(f / "src");
    return f / name;
}

struct KindRow {
    const char* name;
    // Captureless lambdas in the rows convert to this plain function pointer.
    std::vector<fs::path> (*make)(const TempFolder&);
};

void PrintTo(const KindRow& row, std::ostream* out)
{
    *out << row.name;
}

class OfferWalk : public ::testing::TestWithParam<KindRow> {};

// The options the palette sends: the capability and every field at its default.
channel::Map defaults(const FileCapability& capability)
{
    // Every field key is set, so the run sees the same options a user sending the defaults would.
    channel::Map options{{"capabilityID", capability.id}};
    for (const auto& field : capability.fields)
        options[field.key] = field.defaultValue;
    return options;
}

TEST_P(OfferWalk, EveryAvailableCapabilityRuns)
{
    TempFolder folder;
    // The generated inputs live in the same folder as each capability's output folder and are
    // removed with it.
    const std::vector<fs::path> inputs = GetParam().make(folder);
    JobEngine engine;
    std::vector<FileInfo> files;
    for (const auto& input : inputs)
        files.push_back(engine.inspect(input));
    // Format conversions and tools are walked as one list, in that order.
    auto offer = engine.formats(files);
    for (auto& tool : engine.tools(files))
        offer.push_back(std::move(tool));

    ASSERT_FALSE(offer.empty());
    for (const FileCapability& capability : offer) {
        // Capabilities with a requirement set are skipped, so only those offered as available must
        // succeed.
        if (capability.requirement)
            continue;
        const fs::path out = folder / ("out-" + capability.id);
        // A separate folder per capability keeps results and leftovers from one run out of the
        // checks on the next.
        fs::create_directory(out);
        std::optional<std::string> failure;
        try {
            CancellationToken token;
            // A native action is run directly; any other capability goes through the same wire
            // request the palette would send.
            const auto results =
                capability.nativeAction
                    ? engine.run({.action = *capability.nativeAction, .inputs = inputs, .destination = out}, token, {})
                    : engine.run(JobRequest::fromWire("universal", inputs, out, defaults(capability)), token, {});
            EXPECT_FALSE(results.empty()) << capability.id;
        } catch (const std::exception& e) {
            // Failures are recorded instead of ending the loop, so one broken capability does not
            // hide the rest.
            failure = failureDescription(e);
        }
        EXPECT_EQ(failure, std::nullopt) << capability.id;
        // The output folder must hold no leftover workspace after the run, whether it succeeded or
        // failed.
        EXPECT_TRUE(noWorkspaceLeft(out)) << capability.id;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OfferWalk,
    ::testing::Values(
        KindRow{"Pdf", [](const TempFolder& f) { return std::vector<fs::path>{pdf(f, "Relatório.final.pdf")}; }},
        KindRow{"TwoPdfs",
                [](const TempFolder& f) {
                    return std::vector<fs::path>{pdf(f, "a.pdf"), pdf(f, "b.pdf")};
                }},
        KindRow{"Image", [](const TempFolder& f) { return std::vector<fs::path>{image(f, "photo.png")}; }},
        KindRow{"TwoImages",
                [](const TempFolder& f) {
                    return std::vector<fs::path>{image(f, "a.png"), image(f, "Relatório.final.png")};
                }},
        KindRow{"Video", [](const TempFolder& f) { return std::vector<fs::path>{video(f, "clip.mp4")}; }},
        KindRow{"TwoVideos",
                [](const TempFolder& f) {
                    // Mixing mp4 and mov checks that combined tools accept differing containers.
                    return std::vector<fs::path>{video(f, "a.mp4"), video(f, "b.mov")};
                }},
        KindRow{"Audio", [](const TempFolder& f) { return std::vector<fs::path>{audio(f, "tone.wav")}; }},
        KindRow{"Presentation", [](const TempFolder& f) { return std::vector<fs::path>{pandocMade(f, "deck.pptx")}; }},
        KindRow{"Spreadsheet",
                [](const TempFolder& f) { return std::vector<fs::path>{writeFile(f / "table.csv", "a,b\n1,2\n")}; }},
        KindRow{"Ebook", [](const TempFolder& f) { return std::vector<fs::path>{pandocMade(f, "book.epub")}; }},
        KindRow{"Subtitle",
                [](const TempFolder& f) {
                    return std::vector<fs::path>{writeFile(f / "talk.srt", "1\n00:00:01,000 --> 00:00:02,000\nHi\n")};
                }},
        KindRow{"Archive", [](const TempFolder& f) { return std::vector<fs::path>{archive(f, "bundle.zip")}; }},
        KindRow{"Document", [](const TempFolder& f) { return std::vector<fs::path>{pandocMade(f, "notes.docx")}; }}),
    test::RowName());

} // namespace
} // namespace sorvane::universal_testing
