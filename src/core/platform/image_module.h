#pragma once

#include "core/platform/image.h"

// The entry table of the image module (sorvane-image.so): image.cpp's functions as the module
// hands them to image_proxy.cpp, which gives callers image.h over them. Objects cross as opaque
// pointers that the caller's side owns and closes through the table.

namespace sorvane::detail {

struct ModuleImageSource;  // an ImageSource inside the module
struct ModuleDecodedImage; // a DecodedImage inside the module

struct ImageModule {
    // nullptr where ImageSource::open and openDrawing give nothing.
    ModuleImageSource* (*openFile)(const std::filesystem::path& path);
    ModuleImageSource* (*openBytes)(std::span<const std::uint8_t> bytes);
    ModuleImageSource* (*openDrawing)(const std::filesystem::path& path);
    void (*closeSource)(ModuleImageSource* source);
    const std::string& (*typeIdentifier)(const ModuleImageSource& source);
    const std::string& (*preferredExtension)(const ModuleImageSource& source);
    int (*imageCount)(const ModuleImageSource& source);
    PixelSize (*pixelSize)(const ModuleImageSource& source);
    std::map<std::string, std::string> (*headerFields)(const ModuleImageSource& source);
    Bitmap (*decode)(const ModuleImageSource& source, int maxDimension);
    ModuleDecodedImage* (*decodeForEncoding)(const ModuleImageSource& source, int maxDimension);

    void (*closeDecoded)(ModuleDecodedImage* image);
    int (*width)(const ModuleDecodedImage& image);
    int (*height)(const ModuleDecodedImage& image);
    int (*bands)(const ModuleDecodedImage& image);
    bool (*hasAlpha)(const ModuleDecodedImage& image);
    bool (*decodes)(const ModuleDecodedImage& image);

    std::vector<std::uint8_t> (*encodeBitmap)(const Bitmap& image, ImageFormat format, double quality);
    std::vector<std::uint8_t> (*encodeDecoded)(const ModuleDecodedImage& image, ImageFormat format, double quality);
    Bitmap (*flattenBitmap)(const Bitmap& image);
    ModuleDecodedImage* (*flattenDecoded)(const ModuleDecodedImage& image);
    int (*countImages)(std::span<const std::uint8_t> bytes);
};

} // namespace sorvane::detail
