#pragma once

#include <stdexcept>

namespace sorvane {

// A failure reported by one of the document libraries (MuPDF, libvips, Tesseract). what() is the
// library's own description; the engines turn it into their user-facing ConversionFailure texts.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace sorvane
