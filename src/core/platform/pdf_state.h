#pragma once

// Internal to the PDF wrapper: what a PdfDocument and a PdfPage hold, and the page geometry both
// files use.

#include "core/platform/mupdf_support.h"
#include "core/platform/pdf_document.h"
#include "core/platform/pdf_object_copier.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sorvane::detail {

struct PdfDocumentState {
    mupdf::ContextPtr context; // declared first: dropped after everything made with it
    mupdf::Owned<pdf_document> document;
    // The copies made from the last document that pages were inserted from, so that resources
    // shared by its pages are copied once and carryStructure() knows where its pages went. Only
    // the last source is remembered, so a merge does not keep every earlier input open.
    std::unique_ptr<PdfObjectCopier> copier;

    fz_context* ctx() const noexcept { return context.get(); }
    pdf_document* doc() const noexcept { return document.get(); }

    // Throws PlatformError when the document is password-protected and locked.
    void requireUnlocked() const;

    static std::shared_ptr<PdfDocumentState> make(mupdf::ContextPtr context, pdf_document* document);
};

struct PdfPageState {
    std::shared_ptr<PdfDocumentState> owner; // declared first: outlives the page object
    mupdf::Owned<pdf_obj> object;            // the page dictionary in owner's document
    // Set on copies: the copy's own rotation, which is never written to the source document.
    std::optional<int> rotationOfCopy;

    fz_context* ctx() const noexcept { return owner->ctx(); }
    // The page's current zero-based index in its document. Throws PlatformError when the page
    // is no longer part of the page tree.
    int index() const;
    // Rotation as stored in the page dictionary (inherited values included), normalised.
    int storedRotation() const;
    int effectiveRotation() const { return rotationOfCopy ? *rotationOfCopy : storedRotation(); }
    // The media box in unrotated page space; Letter size when the page has none.
    fz_rect mediaBox() const;
};

// PDF page space to the page as it is shown at `scale` pixels per point: y downwards, turned
// clockwise by `rotation` degrees, the shown media box's top-left corner at the origin. `turned`
// receives the media box turned (unscaled): its width and height are the shown page's in points.
fz_matrix shownPageMatrix(fz_rect mediaBox, int rotation, double scale, fz_rect& turned);

// A page drawn on a white width x height pixmap under `ctm` that draws nothing but one opaque
// JPEG image (DeviceRGB or DeviceGray) landing on that pixmap pixel for pixel: a scan shown at
// its own resolution. Its data can be decoded straight into the page's bitmap, which gives the
// pixels drawing gives without MuPDF's copies of them, or written out as it is.
struct WholePageScan {
    mupdf::Owned<fz_image> image; // null when the page is anything else
    const fz_compressed_buffer* jpeg = nullptr;
};
WholePageScan findWholePageScan(fz_context* ctx, pdf_page* page, fz_matrix ctm, int width, int height);
// The scan decoded into an RGB bitmap of its size; nullopt when the data turns out damaged or of
// another size, and the page is then to be drawn.
std::optional<Bitmap> decodeWholePageScan(fz_context* ctx, const WholePageScan& scan);
std::vector<std::uint8_t> wholePageScanBytes(fz_context* ctx, const WholePageScan& scan);

// Adds a width x height point page to the end of `document` that draws `image`, an image object of
// that document named /Im0 in the page's resources, under `placement`; returns the new page.
std::shared_ptr<PdfPageState> appendImagePage(const std::shared_ptr<PdfDocumentState>& document, pdf_obj* image,
                                              double width, double height, fz_matrix placement);

// A rotation in degrees brought into 0, 90, 180, 270 (nearest quarter turn).
int normaliseRotation(int degrees) noexcept;

} // namespace sorvane::detail
