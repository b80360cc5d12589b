#pragma once

#include "core/platform/ocr.h"

// The entry table of the recognition module (sorvane-ocr.so): ocr.cpp's recogniser as the module
// hands it to ocr_proxy.cpp, which gives callers ocr.h over it.

namespace sorvane::detail {

struct ModuleTextRecognizer;  // a TextRecognizer inside the module
struct ModuleTextLayerWriter; // a TextLayerWriter inside the module

struct OcrModule {
    // Throws as the TextRecognizer constructor does.
    ModuleTextRecognizer* (*create)();
    void (*destroy)(ModuleTextRecognizer* recognizer);
    std::vector<std::string> (*recognizeBitmap)(ModuleTextRecognizer& recognizer, const Bitmap& image);
    std::vector<std::string> (*recognizeFile)(ModuleTextRecognizer& recognizer, const std::filesystem::path& file);
    // Throw as the TextLayerWriter members do.
    ModuleTextLayerWriter* (*createLayer)(ModuleTextRecognizer& recognizer, const std::filesystem::path& file);
    void (*destroyLayer)(ModuleTextLayerWriter* writer);
    std::vector<std::string> (*addLayerPage)(ModuleTextLayerWriter& writer, const Bitmap& image);
    void (*finishLayer)(ModuleTextLayerWriter& writer);
};

} // namespace sorvane::detail
