// ocr.h for callers: the recogniser lives in the recognition module, which is opened on first use
// (platform_module.h), so that Tesseract is loaded only by work that recognises text.

#include "core/platform/ocr_module.h"
#include "core/platform/platform_module.h"

namespace sorvane {

namespace detail {

namespace {

// Looks the table up on every call. The cast relies on the entries registered for
// PlatformModule::ocr being an OcrModule.
const OcrModule& module()
{
    return *static_cast<const OcrModule*>(platformModuleEntries(PlatformModule::ocr));
}

} // namespace

// Owns one module-side recognizer. Copying is deleted because two copies would each pass the same
// pointer to destroy. Moving a TextRecognizer moves the unique_ptr that holds this state instead.
struct TextRecognizerState {
    TextRecognizerState() : recognizer(module().create()) {}
    TextRecognizerState(const TextRecognizerState&) = delete;
    TextRecognizerState& operator=(const TextRecognizerState&) = delete;
    // The module that allocated the object also frees it, so this file never needs the complete
    // ModuleTextRecognizer type.
    ~TextRecognizerState() { module().destroy(recognizer); }
    ModuleTextRecognizer* recognizer;
};

// Owns one module-side writer, under the same rules as TextRecognizerState.
struct TextLayerWriterState {
    TextLayerWriterState(ModuleTextRecognizer& recognizer, const std::filesystem::path& file)
        : writer(module().createLayer(recognizer, file))
    {
    }
    TextLayerWriterState(const TextLayerWriterState&) = delete;
    TextLayerWriterState& operator=(const TextLayerWriterState&) = delete;
    ~TextLayerWriterState() { module().destroyLayer(writer); }
    ModuleTextLayerWriter* writer;
};

} // namespace detail

// Calls module().create(), so the first TextRecognizer built opens the module. If create throws,
// no state is kept.
TextRecognizer::TextRecognizer() : state_(std::make_unique<detail::TextRecognizerState>()) {}
TextRecognizer::TextRecognizer(TextRecognizer&&) noexcept = default;
TextRecognizer& TextRecognizer::operator=(TextRecognizer&&) noexcept = default;
TextRecognizer::~TextRecognizer() = default;

std::vector<std::string> TextRecognizer::recognize(const Bitmap& image)
{
    // A moved-from TextRecognizer has an empty state_, so it must not recognise.
    return detail::module().recognizeBitmap(*state_->recognizer, image);
}

std::vector<std::string> TextRecognizer::recognize(const std::filesystem::path& imageFile)
{
    return detail::module().recognizeFile(*state_->recognizer, imageFile);
}

// Reaches the recognizer's module-side object through friendship, so the writer is built on the
// same recognition model.
TextLayerWriter::TextLayerWriter(TextRecognizer& recognizer, const std::filesystem::path& file)
    : state_(std::make_unique<detail::TextLayerWriterState>(*recognizer.state_->recognizer, file))
{
}
TextLayerWriter::TextLayerWriter(TextLayerWriter&&) noexcept = default;
TextLayerWriter& TextLayerWriter::operator=(TextLayerWriter&&) noexcept = default;
TextLayerWriter::~TextLayerWriter() = default;

std::vector<std::string> TextLayerWriter::addPage(const Bitmap& image)
{
    return detail::module().addLayerPage(*state_->writer, image);
}

void TextLayerWriter::finish()
{
    detail::module().finishLayer(*state_->writer);
}

} // namespace sorvane
