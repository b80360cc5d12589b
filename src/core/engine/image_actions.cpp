#include "core/engine/image_actions.h"

#include "core/base/conversion_failure.h"
#include "core/dispatch/ordered_work.h"
#include "core/engine/activity_reporter.h"
#include "core/engine/engine_job.h"
#include "core/engine/page_imaging.h"
#include "core/files/file_inspector.h"
#include "core/platform/image.h"
#include "core/platform/pdf_document.h"
#include "core/platform/platform_error.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <new>
#include <stdexcept>

namespace sorvane {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the bound, opens the file and decodes it with `decode`; every failure has the one
// decoding message.
ConversionFailure undecodable()
{
    return ConversionFailure::message("Could not decode the image. Use a dimension between 16 and 16,384 pixels.");
}

template <typename Decode>
auto decodeBounded(const std::filesystem::path& file, long long maxDimension, Decode decode)
{
    if (maxDimension < minDecodeDimension || maxDimension > maxDecodeDimension)
        throw undecodable();
    const std::optional<ImageSource> source = openInputImage(file);
    if (!source)
        throw undecodable();
    try {
        return decode(*source, static_cast<int>(maxDimension));
    } catch (const PlatformError&) {
        throw undecodable();
    } catch (const std::invalid_argument&) {
        throw undecodable();
    } catch (const std::bad_alloc&) {
        throw undecodable();
    }
}

} // namespace

std::optional<ImageSource> openInputImage(const std::filesystem::path& file)
{
    if (std::optional<ImageSource> raster = ImageSource::open(file))
        return raster;
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext != ".svg")
        return std::nullopt;
    // Inspection accepts an svg file as an image only when it holds no script, entity or reference.
    std::optional<ImageSource> drawing = ImageSource::openDrawing(file);
    if (drawing) {
        const PixelSize size = drawing->pixelSize();
        const double pixels = static_cast<double>(size.width) * static_cast<double>(size.height);
        if (std::max(size.width, size.height) > FileInspector::maxImageSide || pixels > FileInspector::maxImagePixels)
            throw ConversionFailure::message("Images must fit within 16,384 pixels per side and 80 megapixels.");
    }
    return drawing;
}

Bitmap loadImage(const std::filesystem::path& file, long long maxDimension)
{
    return decodeBounded(file, maxDimension, [](const ImageSource& source, int bound) { return source.decode(bound); });
}

DecodedImage loadImageForEncoding(const std::filesystem::path& file, long long maxDimension)
{
    return decodeBounded(file, maxDimension,
                         [](const ImageSource& source, int bound) { return source.decodeForEncoding(bound); });
}

std::vector<std::uint8_t> encodeLoadedImage(const DecodedImage& image, bool jpeg, double quality)
{
    try {
        return encodeDecodedImage(image, jpeg, quality);
    } catch (const ConversionFailure&) {
        // The pixels are decoded while they are encoded; a file that does not decode fails as an
        // undecodable image, as it would have before encoding began.
        if (!image.decodes())
            throw undecodable();
        throw;
    }
}

void checkCombinedPixels(const std::vector<std::filesystem::path>& images)
{
    double pixels = 0;
    for (const auto& image : images) {
        const std::optional<ImageSource> source = openInputImage(image);
        PixelSize size;
        if (source)
            size = source->pixelSize();
        if (size.width < 1 || size.height < 1) {
            // An image whose size cannot be read counts as infinitely large.
            pixels = std::numeric_limits<double>::infinity();
            break;
        }
        pixels += static_cast<double>(size.width) * static_cast<double>(size.height);
    }
    if (pixels > maxCombinedPixels)
        throw ConversionFailure::message(
            "Combined images exceed 40 megapixels. Resize them first or combine fewer images.");
}

// Images are decoded, scaled and encoded on a few threads at once, since one image's work keeps
// one processor busy; results are staged and reported on the job's thread in input order, with
// the token checked at the same points as a serial loop, and at most two images per processor in
// work or waiting to be staged.
void encodeImages(EngineJob& job, bool jpeg, long long bound)
{
    const double quality = job.number("quality");
    ActivityReporter activity(job.activity, job.inputs);
    const std::size_t workers = std::min(OrderedWork<Bytes>::defaultWorkers(), job.inputs.size());
    OrderedWork<Bytes> encoding(workers, 2 * workers - 1);
    std::size_t taken = 0;
    auto stageOldest = [&] {
        activity.waitingFor(taken);
        const Bytes bytes = encoding.takeFront();
        job.token.check();
        job.workspace.stage(bytes, stemOf(job.inputs[taken]) + (jpeg ? ".jpg" : ".png"), job.token);
        ++taken;
        job.advance();
    };
    for (const auto& input : job.inputs) {
        job.token.check();
        while (encoding.full())
            stageOldest();
        encoding.submit([&input, jpeg, quality, bound] {
            // The pixels are decoded and scaled while the encoder consumes them.
            const DecodedImage image = loadImageForEncoding(input, bound);
            return encodeLoadedImage(image, jpeg, quality);
        });
        while (encoding.frontReady())
            stageOldest();
    }
    while (!encoding.empty())
        stageOldest();
}

void combineImages(EngineJob& job)
{
    // The images are decoded on a few threads at once and become pages in input order. The
    // combined pixels are bounded (checkCombinedPixels), so the decoded images in flight are too.
    ActivityReporter activity(job.activity, job.inputs);
    const std::size_t workers = std::min(OrderedWork<Bitmap>::defaultWorkers(), job.inputs.size());
    OrderedWork<Bitmap> decoding(workers, 2 * workers - 1);
    PdfDocument combined = PdfDocument::create();
    std::size_t taken = 0;
    auto appendOldest = [&] {
        activity.waitingFor(taken++);
        const Bitmap image = decoding.takeFront();
        try {
            combined.appendPage(PdfPage::fromImage(image));
        } catch (const PlatformError&) {
            throw ConversionFailure::message("Could not create a PDF page from this image.");
        }
        job.advance();
    };
    for (const auto& input : job.inputs) {
        job.token.check();
        while (decoding.full())
            appendOldest();
        decoding.submit([&input] { return loadImage(input, maxDecodeDimension); });
    }
    while (!decoding.empty())
        appendOldest();
    job.workspace.stagePDF(stemOf(job.inputs.front()) + "-combined.pdf", combined, job.token);
}

} // namespace sorvane
