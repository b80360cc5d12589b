// Hostile files through inspection as it reads them from disk: the signature checks, the SVG scan
// for what could reach outside the drawing, and the PNG header read from the chunks.
//
// The first byte picks the file's extension. When the second byte's top four bits are all set, the
// rest is split at the third byte's place and white space is put between the two parts, so that
// the second part starts just before or after the end of the 2 MiB head, or of the first 1 MiB
// piece that the SVG scan reads after it. Such a file takes a hundred times longer to inspect than
// a small one, so only one input in sixteen is made that way.
//
// Two answers are checked against a plain reference:
// - An SVG is refused exactly when its whole text, lowercased, holds a marker or "href" with only
//   XML white space before an "=".
// - A PNG size read from the chunks is the size the image library reads from the same bytes.
// Any difference stops the run.
#include "core/base/conversion_failure.h"
#include "core/files/content_inspection.h"
#include "core/files/utf8_text.h"
#include "core/platform/image.h"
#include "core/platform/platform_error.h"
#include "core/platform/png_header.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr std::array<std::string_view, 16> extensions = {"svg", "png", "webp", "avif", "bmp",  "mp4",  "mp3", "srt",
                                                         "vtt", "txt", "md",   "csv",  "docx", "epub", "SVG", "xyz"};
constexpr std::size_t headSize = 2'097'152;
constexpr std::size_t pieceSize = 1 << 20;
constexpr std::string_view svgRefusal = "Use a self-contained SVG without scripts or external references.";

const std::filesystem::path& folder()
{
    static const std::filesystem::path made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-fuzz-inspection-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        std::atexit([] { std::filesystem::remove_all(folder()); });
        return std::filesystem::path(pattern);
    }();
    return made;
}

std::string lowered(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// What the scan must find, found the simplest way: in the whole text at once.
bool reachesOutside(std::string_view whole)
{
    const std::string text = lowered(whole);
    for (const std::string_view marker : {"<!doctype", "<!entity", "<script"})
        if (text.find(marker) != std::string::npos)
            return true;
    for (std::size_t at = text.find("href"); at != std::string::npos; at = text.find("href", at + 1)) {
        const std::size_t next = text.find_first_not_of(" \t\r\n", at + 4);
        if (next != std::string::npos && text[next] == '=')
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sorvane;
    if (size < 3)
        return 0;
    const std::string_view extension = extensions[data[0] % extensions.size()];
    const bool padded = (data[1] & 0xf0) == 0xf0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);

    std::string content;
    if (padded) {
        // The split point, and where the second part lands: around the head's end or a piece's end.
        const std::size_t split = std::min<std::size_t>(data[2], rest.size());
        const std::size_t boundary = (data[1] & 0x08) != 0 ? headSize + pieceSize : headSize;
        const std::size_t landing = boundary - 12 + (data[1] & 0x07) * 3;
        const std::size_t gap = landing > split ? landing - split : 0;
        content.reserve(rest.size() + gap);
        content.append(rest.substr(0, split));
        content.append(gap, ' ');
        // Every kind of XML white space just before the second part.
        const std::string_view fill = "\t\r\n \n\t \r";
        for (std::size_t i = 0; i < std::min(gap, fill.size()); ++i)
            content[content.size() - 1 - i] = fill[(i + data[1]) % fill.size()];
        content.append(rest.substr(split));
    } else {
        content.assign(rest);
    }

    const std::filesystem::path file = folder() / ("input." + std::string(extension));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out)
            std::abort();
    }

    bool refusedAsSvg = false;
    try {
        inspectContent(file);
    } catch (const ConversionFailure& failure) {
        refusedAsSvg = failure.description() == svgRefusal;
    } catch (const std::system_error&) {
    }
    const std::string_view head = std::string_view(content).substr(0, headSize);
    if (lowered(extension) == "svg" && isValidUtf8(head) && lowered(head).find("<svg") != std::string::npos &&
        refusedAsSvg != reachesOutside(content)) {
        std::fprintf(stderr, "SVG scan: %s, the whole text says %s\n", refusedAsSvg ? "refused" : "accepted",
                     refusedAsSvg ? "nothing reaches outside" : "something reaches outside");
        std::abort();
    }

    if (const std::optional<PngHeader> png = readPngHeader(file)) {
        try {
            const auto library = ImageSource::open(
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
            const PixelSize pixels = library ? library->pixelSize() : PixelSize{};
            if (!library || pixels.width != png->width || pixels.height != png->height) {
                std::fprintf(stderr, "PNG header %dx%d, the image library %s %dx%d\n", png->width, png->height,
                             library ? "reads" : "refuses it:", pixels.width, pixels.height);
                std::abort();
            }
        } catch (const PlatformError& error) {
            std::fprintf(stderr, "PNG header %dx%d, the image library fails: %s\n", png->width, png->height,
                         error.what());
            std::abort();
        }
    }
    return 0;
}
