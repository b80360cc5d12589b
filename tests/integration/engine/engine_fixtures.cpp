#include "engine_fixtures.h"

#include "core/platform/bitmap.h"
#include "core/platform/image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sorvane::engine_testing {

fs::path makePdf(const fs::path& path, const std::vector<PageSpec>& pages)
{
    std::vector<std::string> argv{"mutool", "create", "-o", path.string()};
    std::vector<fs::path> contents;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PageSpec& page = pages[i];
        std::ostringstream content;
        content << "%%MediaBox 0 0 " << page.width << ' ' << page.height << '\n';
        if (page.rotate != 0)
            content << "%%Rotate " << page.rotate << '\n';
        content << "%%Font F1 Helvetica\n";
        double y = page.height - 30;
        for (const auto& line : page.lines) {
            content << "BT /F1 12 Tf 20 " << y << " Td (" << line << ") Tj ET\n";
            y -= 16;
        }
        const fs::path file = path.parent_path() / (".page-" + std::to_string(i) + ".txt");
        std::ofstream(file) << content.str();
        contents.push_back(file);
        argv.push_back(file.string());
    }
    runTool(argv);
    for (const auto& file : contents)
        fs::remove(file);
    return path;
}

fs::path makeNumberedPdf(const fs::path& path, int count)
{
    std::vector<PageSpec> pages(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        pages[static_cast<std::size_t>(i)].lines = {"Page " + std::to_string(i + 1)};
    return makePdf(path, pages);
}

fs::path makeLockedPdf(const fs::path& source, const fs::path& path)
{
    runTool({"qpdf", "--encrypt", "secret", "owner", "256", "--", source.string(), path.string()});
    return path;
}

fs::path makeImage(const fs::path& path, int width, int height, int bands, std::uint8_t value, std::uint8_t alpha)
{
    Bitmap image(width, height, bands);
    std::uint8_t* data = image.data();
    for (std::size_t i = 0; i < image.byteCount(); ++i) {
        const bool isAlpha = image.hasAlpha() && (i % static_cast<std::size_t>(bands)) == static_cast<std::size_t>(bands - 1);
        data[i] = isAlpha ? alpha : value;
    }
    const bool jpeg = path.extension() == ".jpg" || path.extension() == ".jpeg";
    writeBytes(path, encodeImage(image, jpeg ? ImageFormat::jpeg : ImageFormat::png, 0.9));
    return path;
}

fs::path makeOrientedJpeg(const fs::path& path, int width, int height, int orientation)
{
    Bitmap image(width, height, 3);
    std::memset(image.data(), 90, image.byteCount());
    std::vector<std::uint8_t> jpeg = encodeImage(image, ImageFormat::jpeg, 0.9);
    // An APP1 segment holding an EXIF block with one entry, the orientation (tag 0x0112, SHORT).
    const std::vector<std::uint8_t> exif{
        0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,                     // marker, length 34, "Exif\0\0"
        'M',  'M',  0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,                       // big-endian TIFF header
        0x00, 0x01,                                                            // one entry
        0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,                       // orientation, SHORT, 1
        0x00, static_cast<std::uint8_t>(orientation), 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}; // value; no next IFD
    jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    writeBytes(path, jpeg);
    return path;
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> folderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool noWorkspaceLeft(const fs::path& folder)
{
    const auto names = folderNames(folder);
    return std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.rfind(".sorvane-", 0) == 0; });
}

RunOutcome runEngine(const std::string& action, const std::vector<fs::path>& inputs, const channel::Map& options,
                     const std::optional<fs::path>& destination, EngineSettings settings, CancellationToken* token)
{
    RunOutcome outcome;
    ConversionEngine engine(std::move(settings));
    CancellationToken ownToken;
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

} // namespace sorvane::engine_testing
