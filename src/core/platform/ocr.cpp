// Text recognition on Tesseract 5.

#include "core/platform/ocr.h"

#include "core/base/image_limits.h"
#include "core/platform/image.h"
#include "core/platform/platform_error.h"

#include <tesseract/baseapi.h>
#include <tesseract/renderer.h>
#include <tesseract/resultiterator.h>

#include <optional>

namespace sorvane {

namespace detail {
struct TextRecognizerState {
    tesseract::TessBaseAPI api;
};
struct TextLayerWriterState {
    tesseract::TessBaseAPI& api;
    std::unique_ptr<tesseract::TessPDFRenderer> renderer;
};
} // namespace detail

namespace {

// Rendered pages come at 2 pixels per point; images without a stated resolution are read the same.
constexpr int assumedPixelsPerInch = 144;

struct DeleteText {
    void operator()(char* text) const noexcept { delete[] text; }
};

std::string trimmedLine(const char* text)
{
    std::string line = text != nullptr ? text : "";
    const auto end = line.find_last_not_of(" \t\r\n");
    line.erase(end == std::string::npos ? 0 : end + 1);
    const auto begin = line.find_first_not_of(" \t");
    line.erase(0, begin == std::string::npos ? line.size() : begin);
    return line;
}

// Runs recognition on the image; the results stay in the engine until api.Clear().
void recognizeInto(tesseract::TessBaseAPI& api, const Bitmap& image)
{
    std::optional<Bitmap> flat;
    if (image.hasAlpha()) {
        flat.emplace(flattenOntoWhite(image));
    }
    const Bitmap& input = flat ? *flat : image;

    // The engine copies the pixels, so the flattened image may go once this returns.
    api.SetImage(input.data(), input.width(), input.height(), input.bands(), static_cast<int>(input.stride()));
    api.SetSourceResolution(assumedPixelsPerInch);
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        throw PlatformError("Tesseract could not recognise text in this image.");
    }
}

// The recognised text lines of the last recognition, in reading order, without empty ones.
std::vector<std::string> recognizedLines(tesseract::TessBaseAPI& api)
{
    std::vector<std::string> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[], DeleteText> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            std::string line = trimmedLine(text.get());
            if (!line.empty()) {
                lines.push_back(std::move(line));
            }
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    return lines;
}

} // namespace

TextRecognizer::TextRecognizer() : state_(std::make_unique<detail::TextRecognizerState>())
{
    tesseract::TessBaseAPI& api = state_->api;
    // Tesseract writes its diagnostics to stderr unless told otherwise; failures reach the caller
    // as exceptions.
    api.SetVariable("debug_file", "/dev/null");
    // LSTM engine, English; the dictionaries load by default and guide the line decoder.
    if (api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        throw PlatformError("Tesseract could not load its English language data (eng.traineddata). "
                            "Install tesseract-ocr-eng.");
    }
    api.SetPageSegMode(tesseract::PSM_AUTO);
}

TextRecognizer::TextRecognizer(TextRecognizer&&) noexcept = default;
TextRecognizer& TextRecognizer::operator=(TextRecognizer&&) noexcept = default;
TextRecognizer::~TextRecognizer() = default;

std::vector<std::string> TextRecognizer::recognize(const Bitmap& image)
{
    tesseract::TessBaseAPI& api = state_->api;
    recognizeInto(api, image);
    std::vector<std::string> lines = recognizedLines(api);
    api.Clear();
    return lines;
}

std::vector<std::string> TextRecognizer::recognize(const std::filesystem::path& imageFile)
{
    std::optional<ImageSource> source = ImageSource::open(imageFile);
    if (!source) {
        throw PlatformError("The file is not a readable image.");
    }
    return recognize(source->decode(maxImageSide));
}

TextLayerWriter::TextLayerWriter(TextRecognizer& recognizer, const std::filesystem::path& file)
{
    const std::string name = file.string();
    if (file.extension() != ".pdf") {
        throw PlatformError("The text layer file must be named with .pdf: " + name);
    }
    tesseract::TessBaseAPI& api = recognizer.state_->api;
    // The renderer adds ".pdf" to the name it is given. Text only: the caller keeps its own page
    // pictures. The glyphless font comes from the language data folder (pdf.ttf), or the
    // library's own copy.
    const std::string base = name.substr(0, name.size() - 4);
    state_ = std::make_unique<detail::TextLayerWriterState>(detail::TextLayerWriterState{
        api, std::make_unique<tesseract::TessPDFRenderer>(base.c_str(), api.GetDatapath(), true)});
    if (!state_->renderer->happy() || !state_->renderer->BeginDocument("")) {
        throw PlatformError("Tesseract could not create the text layer file " + name + ".");
    }
}

TextLayerWriter::TextLayerWriter(TextLayerWriter&&) noexcept = default;
TextLayerWriter& TextLayerWriter::operator=(TextLayerWriter&&) noexcept = default;
TextLayerWriter::~TextLayerWriter() = default;

std::vector<std::string> TextLayerWriter::addPage(const Bitmap& image)
{
    tesseract::TessBaseAPI& api = state_->api;
    recognizeInto(api, image);
    const bool added = state_->renderer->AddImage(&api);
    std::vector<std::string> lines = recognizedLines(api);
    api.Clear();
    if (!added) {
        throw PlatformError("Tesseract could not add a page to the text layer.");
    }
    return lines;
}

void TextLayerWriter::finish()
{
    const bool ended = state_->renderer->EndDocument();
    const bool written = state_->renderer->happy();
    state_->renderer.reset(); // closes the file
    if (!ended || !written) {
        throw PlatformError("Tesseract could not write the text layer.");
    }
}

} // namespace sorvane
