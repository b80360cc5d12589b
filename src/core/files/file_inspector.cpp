#include "core/files/file_inspector.h"

#include "core/files/file_bytes.h"

#include "core/base/conversion_failure.h"
#include "core/files/content_inspection.h"
#include "core/formats/clipping_text.h"
#include "core/platform/image.h"
#include "core/platform/platform_error.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

namespace {

[[noreturn]] void throwErrno()
{
    throw std::system_error(errno, std::generic_category());
}

std::string lowerExtension(const std::filesystem::path& file)
{
    std::string ext = file.extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The path made absolute-normal (no "." or ".." parts) with every symbolic link resolved.
std::filesystem::path resolved(const std::filesystem::path& file)
{
    const std::filesystem::path normal = file.lexically_normal();
    char buffer[PATH_MAX];
    if (::realpath(normal.c_str(), buffer) == nullptr)
        throwErrno();
    return buffer;
}

// The kind of a package document by its extension, or empty when the extension is not one.
std::string_view packageKind(std::string_view ext)
{
    if (ext == "key")
        return "presentation";
    if (ext == "numbers")
        return "spreadsheet";
    if (ext == "pages" || ext == "rtfd")
        return "document";
    return {};
}

// Up to the first `count` bytes of the file, as text for the signature checks.
std::string leadingBytes(const std::filesystem::path& file, std::size_t count)
{
    std::vector<std::uint8_t> bytes = readLeadingBytes(file, count);
    return std::string(bytes.begin(), bytes.end());
}

constexpr const char* damagedPdfText = "This PDF is damaged or unreadable.";

std::string pdfDetail(int pages)
{
    return std::to_string(pages) + " pages · PDF";
}

} // namespace

OpenedPdf FileInspector::openedPdf(const std::filesystem::path& file)
{
    if (std::optional<OpenedPdf> kept = OpenedPdfs::take(file))
        return std::move(*kept);
    // Read before the file is opened: should the file change while it is read, the state kept
    // with the document is the older one, and the next step opens the file afresh.
    const std::optional<FileIdentity> identity = FileIdentity::of(file);
    std::optional<PdfDocument> document = PdfDocument::open(file);
    if (!document)
        throw ConversionFailure::message(damagedPdfText);
    if (document->isLocked())
        throw ConversionFailure::message("Unlock this password-protected PDF in a PDF editor and save a copy first.");
    int pages = 0;
    try {
        pages = document->pageCount();
    } catch (const PlatformError&) {
        throw ConversionFailure::message(damagedPdfText);
    }
    // A file cut short loses its page tree: no pages left after the repair means a damaged file,
    // not an empty document.
    if (pages < 1 && document->wasRepaired())
        throw ConversionFailure::message(damagedPdfText);
    if (pages < 1 || pages > maxPages)
        throw ConversionFailure::message("PDFs must contain 1–500 pages.");
    // A file that could not be looked at gets an identity no file has, so it is never handed on.
    return OpenedPdf{identity.value_or(FileIdentity{}), std::move(*document)};
}

PdfDocument FileInspector::pdf(const std::filesystem::path& file)
{
    return openedPdf(file).document;
}

FileInfo FileInspector::inspect(const std::filesystem::path& file)
{
    // A local file is named by an absolute path, as a file URL would be.
    if (file.empty() || !file.is_absolute())
        throw ConversionFailure::message("Choose a local file.");
    const std::filesystem::path path = resolved(file);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throwErrno();
    const std::string ext = lowerExtension(path);

    // Packages are folders that stand for one document; they are not size-checked.
    if (const std::string_view kind = packageKind(ext); !kind.empty() && S_ISDIR(status.st_mode))
        return FileInfo{path, std::string(kind), upper(ext) + " · package"};

    if (!S_ISREG(status.st_mode))
        throw ConversionFailure::message("Folders and unavailable files are not supported.");

    if (ext == "textclipping") {
        clippingText(path); // only its readability matters here
        return FileInfo{path, "document", "Text clipping · document"};
    }

    if (status.st_size < 1 || static_cast<std::uintmax_t>(status.st_size) > maxBytes)
        throw ConversionFailure::message("Choose a nonempty file smaller than 256 MB.");

    const std::string head = leadingBytes(path, rasterSignatureLength);
    if (std::string_view(head).substr(0, 5) == "%PDF-") {
        OpenedPdf opened = openedPdf(path);
        const int pages = opened.document.pageCount();
        OpenedPdfs::keep(std::move(opened)); // for the job that follows, if one is running
        return FileInfo{path, "pdf", pdfDetail(pages)};
    }

    // The image library is opened (and loaded, the first time) only for content it may take.
    if (!mayBeRasterImage(head))
        return inspectContent(path);
    if (const std::optional<ImageSource> image = ImageSource::open(path)) {
        const PixelSize size = image->pixelSize();
        const double pixels = static_cast<double>(size.width) * static_cast<double>(size.height);
        if (size.width < 1 || size.height < 1 || std::max(size.width, size.height) > maxImageSide ||
            pixels > maxImagePixels) {
            throw ConversionFailure::message("Images must fit within 16,384 pixels per side and 80 megapixels.");
        }
        const std::string& type = image->preferredExtension();
        return FileInfo{path, "image",
                        std::to_string(size.width) + " × " + std::to_string(size.height) + " · " +
                            (type.empty() ? std::string("Image") : upper(type))};
    }

    return inspectContent(path);
}

} // namespace sorvane
