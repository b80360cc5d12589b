/*
 * Builds fixture inputs and runs the conversion engine for the engine integration tests.
 * makePdfWithTextLayer writes a one-page PDF whose shown bytes are mapped by a ToUnicode CMap to
 * chosen code points. runEngine wraps one ConversionEngine::run call: it records every progress
 * report and turns a thrown exception into failure text and a cancelled flag, so the exception
 * does not escape. noWorkspaceLeft and fileNames reduce folder listings and output paths to plain
 * names that the tests compare.
 */
#include "engine_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace sorvane::test {

fs::path makePdfWithTextLayer(const fs::path& path, const std::vector<char32_t>& codePoints)
{
    std::ostringstream map;
    std::string shown;
    // The count written before beginbfchar is codePoints.size(), which matches the one entry the
    // loop writes for each code point.
    map << "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Fixture def "
           "1 begincodespacerange <00> <FF> endcodespacerange "
        << codePoints.size() << " beginbfchar ";
    // Code point i is shown as the one-byte code 'A'+i. For example, {0x2028, 0xE9, 0x2029} gives
    // the shown string "ABC" and the entries "<41> <2028> <42> <00E9> <43> <2029>".
    for (std::size_t i = 0; i < codePoints.size(); ++i) {
        const char letter = static_cast<char>('A' + i);
        shown += letter;
        char entry[32];
        std::snprintf(entry, sizeof entry, "<%02X> <%04X> ", static_cast<unsigned>(letter),
                      static_cast<unsigned>(codePoints[i]));
        map << entry;
    }
    map << "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
    // The page draws the letters, so its text layer can only come out as the mapped code points
    // through the font's ToUnicode stream.
    const std::string content = "BT /F1 12 Tf 20 100 Td (" + shown + ") Tj ET";
    // Objects are numbered from 1 in this order: catalog 1, pages 2, page 3, font 4, content 5,
    // CMap 6. The references inside them depend on that order.
    return writeFile(path,
                     rawPdfBytes({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] "
                                  "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
                                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>",
                                  pdfStream("", content), pdfStream("", map.str())},
                                 "/Root 1 0 R"));
}

bool noWorkspaceLeft(const fs::path& folder)
{
    const auto names = folderNames(folder);
    // rfind starting at position 0 can only match at the start, so this is a prefix test.
    return std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.rfind(".sorvane-", 0) == 0; });
}

RunOutcome runEngine(const std::string& action, const std::vector<fs::path>& inputs, const channel::Map& options,
                     const std::optional<fs::path>& destination, EngineSettings settings, CancellationToken* token)
{
    RunOutcome outcome;
    ConversionEngine engine(std::move(settings));
    // When the caller passes no token, run gets this local one, which nothing cancels.
    CancellationToken ownToken;
    // The lambda appends to outcome by reference. outcome lives until this function returns, after
    // run has finished.
    ProgressCallback progress = [&](std::int64_t completed, std::int64_t total) {
        outcome.progress.emplace_back(completed, total);
    };
    try {
        outcome.outputs = engine.run(action, inputs, destination, options, token ? *token : ownToken, progress);
    } catch (const ConversionFailure& failure) {
        outcome.failure = failure.description();
        outcome.cancelled = failure.isCancelled();
    } catch (const std::exception& e) {
        outcome.failure = failureDescription(e);
    }
    return outcome;
}

std::vector<std::string> fileNames(const std::vector<fs::path>& paths)
{
    std::vector<std::string> names;
    for (const auto& path : paths)
        names.push_back(path.filename().string());
    return names;
}

} // namespace sorvane::test
