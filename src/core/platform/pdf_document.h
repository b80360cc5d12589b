#pragma once

#include "core/platform/bitmap.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

// PDF documents and pages, backed by MuPDF (pdf_document.cpp). Failures of the library are thrown
// as PlatformError (core/platform/platform_error.h) with MuPDF's message; opening is the exception
// and gives an empty optional instead.
//
// Threads: every document has its own MuPDF context. A document, and every page taken from it or
// copied from one of its pages, must be used by one thread at a time; different documents may be
// used on different threads at once. insertPage reads the source page's document, so both
// documents must be free for the calling thread.

namespace sorvane {

namespace detail {
struct PdfDocumentState;
struct PdfPageState;
} // namespace detail

// A rectangle in PDF page space: points, x to the right, y upwards, (x, y) the lower-left corner.
struct PdfRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const noexcept { return x; }
    double maxX() const noexcept { return x + width; }
    double minY() const noexcept { return y; }
    double maxY() const noexcept { return y + height; }
    double midX() const noexcept { return x + width / 2; }
    double midY() const noexcept { return y + height / 2; }
};

// One character of a page's text layer and its bounds in the unrotated page space (the space of
// the media box).
struct PdfCharacter {
    char32_t codePoint = 0;
    PdfRect bounds;
};

// A page's text in reading order, each line ended by a line feed, and its characters. The
// characters are exactly the text's code points without those line feeds, in the same order, so
// the k-th code point of the text with line feeds removed is characters[k].
struct PdfTextLayer {
    std::string text; // UTF-8
    std::vector<PdfCharacter> characters;
};

// What carryStructure() takes over from a source document besides the annotations and form
// fields of its copied pages, which it always takes.
struct PdfCarryOptions {
    // The document info (title, author, ...), the XMP metadata and the language: for a result
    // made from one source.
    bool documentInfo = false;
    // The page labels ("i", "ii", "1", "A-1"), each copied page keeping its label: for a result
    // made from one source.
    bool pageLabels = false;
    // The bookmarks whose target page was copied, pointing at the copies, are appended to the
    // result's bookmarks; with a group title (a merge), under one new entry of that title that
    // points at the source's first copied page.
    bool outline = true;
    std::optional<std::string> outlineGroup;
};

enum class PdfBackground {
    white,       // 3 bands (RGB), the page drawn over opaque white
    transparent, // 4 bands (RGBA), what the page leaves unpainted stays transparent
};

// A page of a document. Copies of a PdfPage object refer to the same page (like a reference);
// copy() makes an independent page. A page keeps its document alive.
class PdfPage {
public:
    // An independent copy: its rotation can be changed and it can be inserted anywhere without
    // touching the source document. Cheap: nothing is copied until it is inserted.
    PdfPage copy() const;

    // A page of the image's pixel size in points showing the image (alpha kept as a soft mask),
    // in a one-page document of its own. Throws PlatformError.
    static PdfPage fromImage(const Bitmap& image);
    // A page showing an encoded image file (JPEG, PNG and the other formats MuPDF reads), in a
    // one-page document of its own. JPEG data is embedded as it is, without decoding; the page
    // is the image's size at its resolution (72 dpi when it gives none), turned upright as its
    // stored orientation says. Throws PlatformError when MuPDF cannot read the image.
    static PdfPage fromEncodedImage(std::span<const std::uint8_t> bytes);

    // Rotation in degrees clockwise, normalised to 0, 90, 180 or 270.
    int rotation() const;
    // Any multiple of 90, negative values included; stored normalised. Throws
    // std::invalid_argument for any other value.
    void setRotation(int degrees);

    // The media box in points, unrotated page space.
    PdfRect mediaBox() const;

    // The media box drawn with the page's rotation at `scale` pixels per point: a page whose
    // rotation is 90 or 270 gives round(height x scale) by round(width x scale) pixels. Throws
    // PlatformError (also for an empty or non-finite media box).
    Bitmap render(double scale, PdfBackground background = PdfBackground::white) const;

    // The page as render(scale) draws it on white, except that a page whose only mark is one
    // JPEG scan (DeviceRGB or DeviceGray) that render(scale) would draw pixel for pixel is handed
    // back as that scan's JPEG data as stored, with render()'s size: the page's pixels without
    // decoding them. Throws as render() does.
    struct ScanJpeg {
        std::vector<std::uint8_t> bytes;
        int width = 0;
        int height = 0;
    };
    std::variant<Bitmap, ScanJpeg> renderOrScanJpeg(double scale) const;

    // The page drawn as render() does, scaled to fit into maxWidth x maxHeight pixels keeping
    // its aspect ratio (the result is at most that box and touches it on one side).
    Bitmap thumbnail(int maxWidth, int maxHeight) const;

    // Lays `layer`, a page of another document, over this page: the layer's media box stretched
    // onto this page's media box as the page is shown (turned by its rotation), the way render()
    // draws it, so a layer made from a rendering of this page lines up with what the page shows.
    // The page's own drawing stays as it is, in a graphics state of its own; the layer's objects
    // are copied once per layer document, so layers sharing a font share its copy. For a page of
    // a document being built, not a copy(). Throws PlatformError.
    void addOverlay(const PdfPage& layer);

    // The page's text layer; empty text and no characters when the page has none.
    PdfTextLayer textLayer() const;
    std::string text() const { return textLayer().text; }

private:
    friend class PdfDocument;
    explicit PdfPage(std::shared_ptr<detail::PdfPageState> state);
    std::shared_ptr<detail::PdfPageState> state_;
};

// A PDF document. Copies of a PdfDocument object refer to the same document.
class PdfDocument {
public:
    // A new document without pages.
    static PdfDocument create();
    // Opens a PDF file or PDF bytes (the bytes are copied). Empty when it is not a readable PDF.
    // A password-protected document opens and reports isLocked().
    static std::optional<PdfDocument> open(const std::filesystem::path& path);
    static std::optional<PdfDocument> open(std::span<const std::uint8_t> bytes);
    // The same for bytes that are read where they are, not copied: they must stay alive and
    // unchanged as long as the document (and every page of it) is.
    static std::optional<PdfDocument> openInPlace(std::span<const std::uint8_t> bytes);

    // Encrypted and not unlocked by the empty password. The page operations below throw
    // PlatformError on a locked document.
    bool isLocked() const;
    // Whether the file's cross-reference table had to be rebuilt to open it, as for a file cut
    // short or otherwise damaged.
    bool wasRepaired() const;

    int pageCount() const;
    // The page at a zero-based index; empty when out of range.
    std::optional<PdfPage> page(int index) const;

    // The Info dictionary: each key with its value as text (text strings decoded to UTF-8,
    // names without the slash, numbers in decimal). Empty when there is none.
    std::map<std::string, std::string> attributes() const;

    // Inserts a copy of `page` (from this or any other document) at `index`, 0 ... pageCount();
    // the copy takes the page's current rotation. Resources shared by several pages of one
    // source document are copied once. Throws std::out_of_range for a bad index.
    void insertPage(const PdfPage& page, int index);
    void appendPage(const PdfPage& page) { insertPage(page, pageCount()); }

    // Takes over what belongs to the pages inserted from `source` since pages were last inserted
    // from another document: every annotation of those pages (links re-pointed to the copied
    // pages, or dropped when their target page was not copied; comments, highlights and the
    // rest as they are), the form fields of their widgets with their values and the form's
    // defaults, and what `options` asks for. Call it once after the last page of a source was
    // inserted, before pages of the next source are. Throws PlatformError.
    void carryStructure(const PdfDocument& source, const PdfCarryOptions& options);

    // The document serialised as a complete PDF file (unused objects dropped).
    std::vector<std::uint8_t> save() const;

private:
    friend class PdfPage;
    explicit PdfDocument(std::shared_ptr<detail::PdfDocumentState> state);
    std::shared_ptr<detail::PdfDocumentState> state_;
};

} // namespace sorvane
