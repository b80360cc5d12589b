#include "core/files/content_inspection.h"

#include "core/base/conversion_failure.h"
#include "core/files/file_reader.h"
#include "core/files/utf8_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

namespace {

struct KindExtensions {
    std::string_view kind;
    std::vector<std::string_view> extensions;
};

// Searched in this order; the first row that lists an extension gives its kind.
const std::vector<KindExtensions> extensionTable{
    {"video", {"mp4", "mov", "m4v"}},
    {"audio", {"mp3", "m4a", "wav", "flac", "ogg", "opus", "aiff", "aif"}},
    {"presentation", {"pptx", "ppt", "key"}},
    {"spreadsheet", {"xlsx", "xls", "ods", "csv", "tsv", "numbers"}},
    {"ebook", {"epub"}},
    {"subtitle", {"srt", "vtt"}},
    {"archive", {"zip", "tar", "gz", "gzip", "rar", "7z"}},
    {"document", {"docx", "pages", "md", "markdown", "rtf", "rtfd", "txt", "html", "htm", "odt", "textclipping"}},
};

constexpr std::string_view zipContainerExtensions[] = {"docx", "pptx", "xlsx", "odt", "ods", "epub"};
constexpr std::string_view utf8TextExtensions[] = {"txt", "md", "markdown", "html", "htm", "csv", "tsv", "srt", "vtt"};
constexpr std::string_view svgUnsafeMarkers[] = {"<!doctype", "<!entity", "<script"};
constexpr std::string_view mediaPrefixes[] = {"ID3", "RIFF", "fLaC", "OggS", "FORM"};
constexpr std::string_view mediaBoxes[] = {"ftyp", "mdat", "moov"};
// The brands by which an ISO media file declares HEIF or AVIF content, as major or compatible
// brand. A video's "isom", "mp41" or "qt  " is none of them.
constexpr std::string_view stillImageBrands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm",
                                                 "hevs", "mif1", "mif2", "msf1", "miaf", "avif", "avis",
                                                 "avci", "vvic", "vvis", "evbi", "evbs", "j2ki", "j2is"};

constexpr std::size_t textDecodeLimit = 2'097'152;
constexpr std::size_t zipProbeLength = 512;

template <typename Set>
bool isOneOf(std::string_view value, const Set& set)
{
    return std::find(std::begin(set), std::end(set), value) != std::end(set);
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> set)
{
    return isOneOf<std::initializer_list<std::string_view>>(value, set);
}

std::string asciiLower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string asciiUpper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

bool startsWith(std::string_view data, std::string_view prefix)
{
    return data.substr(0, prefix.size()) == prefix;
}

// The file's signature matches its image extension (webp, avif or bmp). `head` is the start of
// the file; AVIF's brand may be anywhere in it.
bool matchesImageSignature(std::string_view ext, const FileReader& file, std::string_view head)
{
    if (ext == "webp")
        return startsWith(head, "RIFF") && head.size() >= 12 && head.substr(8, 4) == "WEBP";
    if (ext == "avif")
        return head.size() >= 8 && head.substr(4, 4) == "ftyp" && file.containsAny({"avif", "avis"}, head);
    return startsWith(head, "BM");
}

// Looks through an SVG's whole text, case-insensitively, for what could make the drawing reach
// outside the file: a document type or entity, a script, or an attribute ending in "href". XML
// allows white space (tabs and line ends too) between an attribute's name and its "=", and a
// marker may lie anywhere in the file, so the scan is byte by byte over all of it.
class SvgMarkerScan {
public:
    bool feed(std::string_view bytes)
    {
        // The last bytes of the previous piece come first, so that a marker across the boundary
        // is found.
        std::string text = std::move(tail_);
        const std::size_t fresh = text.size();
        text.reserve(text.size() + bytes.size());
        for (const char c : bytes)
            text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));

        if (hrefOpen_) {
            const std::size_t next = text.find_first_not_of(xmlSpace, fresh);
            if (next != std::string::npos) {
                if (text[next] == '=')
                    return true;
                hrefOpen_ = false;
            }
        }
        for (const auto marker : svgUnsafeMarkers) {
            if (text.find(marker) != std::string::npos)
                return true;
        }
        for (std::size_t at = text.find("href"); at != std::string::npos; at = text.find("href", at + 1)) {
            const std::size_t next = text.find_first_not_of(xmlSpace, at + 4);
            if (next == std::string::npos) {
                hrefOpen_ = true; // only white space up to here: the next piece decides
                break;
            }
            if (text[next] == '=')
                return true;
        }
        tail_ = text.substr(text.size() - std::min(text.size(), keep));
        return false;
    }

private:
    static constexpr const char* xmlSpace = " \t\r\n";
    static constexpr std::size_t keep = 8; // one less than the longest marker, "<!doctype"
    std::string tail_;
    bool hrefOpen_ = false;
};

bool svgReachesOutside(const FileReader& file, std::string_view head)
{
    SvgMarkerScan scan;
    if (scan.feed(head))
        return true;
    constexpr std::size_t chunkSize = 1 << 20;
    for (std::uint64_t offset = head.size(); offset < file.size(); offset += chunkSize) {
        if (scan.feed(file.read(offset, chunkSize)))
            return true;
    }
    return false;
}

bool hasMediaSignature(std::string_view data)
{
    for (const auto prefix : mediaPrefixes) {
        if (startsWith(data, prefix))
            return true;
    }
    if (data.size() < 8)
        return false;
    return isOneOf(data.substr(4, 4), mediaBoxes) || static_cast<unsigned char>(data[0]) == 0xFF;
}

std::optional<std::string_view> kindOfExtension(std::string_view ext)
{
    for (const auto& row : extensionTable) {
        if (isOneOf(ext, row.extensions))
            return row.kind;
    }
    return std::nullopt;
}

FileInfo inspectRead(const std::filesystem::path& file, const FileReader& reader)
{
    std::string ext = file.extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    ext = asciiLower(ext);
    const std::string upperExt = asciiUpper(ext);

    // The first 2 MiB answer every check but two, which scan the rest of the file chunk by chunk:
    // the zero byte of a text file and the brand of an AVIF image.
    const std::string headBytes = reader.read(0, textDecodeLimit);
    const std::string_view head = headBytes;
    const bool looksLikeZip = startsWith(head.substr(0, zipProbeLength), "PK");
    const bool decoded = isValidUtf8(head);

    if (ext == "svg" && decoded) {
        const std::string text = asciiLower(head);
        if (text.find("<svg") != std::string::npos) {
            if (svgReachesOutside(reader, head))
                throw ConversionFailure::message("Use a self-contained SVG without scripts or external references.");
            return FileInfo{file, "image", "SVG · vector image"};
        }
    }

    if (isOneOf(ext, {"webp", "avif", "bmp"})) {
        if (!matchesImageSignature(ext, reader, head))
            throw ConversionFailure::message("This is not a valid " + upperExt + " image.");
        return FileInfo{file, "image", upperExt + " · image"};
    }

    const auto kind = kindOfExtension(ext);
    if (!kind) {
        throw ConversionFailure::message(
            "This file type is not supported. Choose a document, image, media file, subtitle or archive.");
    }
    if (isOneOf(ext, zipContainerExtensions) && !looksLikeZip)
        throw ConversionFailure::message("This file is not a valid " + upperExt + " container.");
    if (isOneOf(ext, utf8TextExtensions) && (!decoded || reader.containsAny({std::string_view("\0", 1)}, head)))
        throw ConversionFailure::message("Choose a UTF-8 text file.");
    if (*kind == "subtitle" && (!decoded || head.find("-->") == std::string_view::npos))
        throw ConversionFailure::message("No valid subtitle cues were found.");
    if ((*kind == "video" || *kind == "audio") && !hasMediaSignature(head))
        throw ConversionFailure::message("This file does not contain a recognized local media stream.");
    return FileInfo{file, std::string(*kind), upperExt + " · " + std::string(*kind)};
}

// Whether the ftyp box at the start of an ISO media file names a still-image brand. A box whose
// end is not seen (it reaches past `head`, or its size is given elsewhere) counts as one that may.
bool namesStillImageBrand(std::string_view head)
{
    const auto byte = [&head](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(head[i]));
    };
    const std::size_t boxSize = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    if (boxSize < 8 || boxSize > head.size())
        return true;
    const std::string_view box = head.substr(0, boxSize);
    return std::any_of(std::begin(stillImageBrands), std::end(stillImageBrands),
                       [box](std::string_view brand) { return box.find(brand, 8) != std::string_view::npos; });
}

} // namespace

bool mayBeRasterImage(std::string_view head)
{
    // Each loader's own test looks at no more than these bytes; every prefix here is as short as
    // or shorter than what the loader needs, so nothing that a loader takes is left out.
    constexpr std::string_view prefixes[] = {"\xFF\xD8", "\x89PNG", "II", "MM", "GIF", "BM"};
    if (std::any_of(std::begin(prefixes), std::end(prefixes),
                    [head](std::string_view prefix) { return startsWith(head, prefix); }))
        return true;
    if (startsWith(head, "RIFF"))
        return head.size() >= 12 && head.substr(8, 4) == "WEBP";
    if (head.size() >= 12 && head.substr(4, 4) == "ftyp")
        return namesStillImageBrand(head);
    return false;
}

FileInfo inspectContent(const std::filesystem::path& file)
{
    const FileReader reader(file);
    try {
        return inspectRead(file, reader);
    } catch (const ConversionFailure&) {
        // While another program shortens the file, a read can return zeros where the cut-off
        // part was; a verdict on those bytes would describe content the file never had.
        reader.throwIfShortened();
        throw;
    }
}

} // namespace sorvane
