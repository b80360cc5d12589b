// The recognition module's entry table over ocr.cpp (see ocr_module.h).

#include "core/platform/ocr_module.h"

#include "core/platform/platform_module.h"

namespace sorvane::detail {

// Holds the TextRecognizer by value so that the module can hand callers a pointer to a type that
// ocr_module.h only declares; callers pass that pointer back to the entries and never see inside
// it.
struct ModuleTextRecognizer {
    TextRecognizer recognizer;
};

struct ModuleTextLayerWriter {
    TextLayerWriter writer;
};

namespace {

// Each entry forwards to the wrapped object, and exceptions from the TextRecognizer and
// TextLayerWriter members pass through unchanged. The objects that create and createLayer allocate
// belong to the caller, who releases them with destroy and destroyLayer.
const OcrModule entries{
    .create = [] { return new ModuleTextRecognizer{TextRecognizer()}; },
    .destroy = [](ModuleTextRecognizer* recognizer) { delete recognizer; },
    .recognizeBitmap = [](ModuleTextRecognizer& r, const Bitmap& image) { return r.recognizer.recognize(image); },
    .recognizeFile = [](ModuleTextRecognizer& r,
                        const std::filesystem::path& file) { return r.recognizer.recognize(file); },
    .createLayer =
        [](ModuleTextRecognizer& r, const std::filesystem::path& file) {
            // The writer is given r's recognizer by reference, so while the writer is in use r
            // must recognise nothing else.
            return new ModuleTextLayerWriter{TextLayerWriter(r.recognizer, file)};
        },
    .destroyLayer = [](ModuleTextLayerWriter* writer) { delete writer; },
    .addLayerPage = [](ModuleTextLayerWriter& w, const Bitmap& image) { return w.writer.addPage(image); },
    .finishLayer = [](ModuleTextLayerWriter& w) { w.writer.finish(); },
};

} // namespace

} // namespace sorvane::detail

// Publishes the table that platformModuleEntries(PlatformModule::ocr) returns in ocr_proxy.cpp.
SORVANE_EXPORT_MODULE_ENTRIES(sorvane::detail::entries)
