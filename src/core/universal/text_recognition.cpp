/*
 * Recognises text in one image and joins the recogniser's lines with line feeds, failing when
 * nothing is left; the path-only form makes a TextRecognizer for a single call.
 */
#include "core/universal/tool_operations.h"

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/platform/ocr.h"

namespace sorvane::universal {

std::string recognize(const std::filesystem::path& imagePath, CancellationToken& token)
{
    token.check();
    TextRecognizer recognizer;
    return recognize(recognizer, imagePath, token);
}

std::string recognize(TextRecognizer& recognizer, const std::filesystem::path& imagePath, CancellationToken& token)
{
    token.check();
    std::vector<std::string> lines = recognizer.recognize(imagePath);
    // Checked again so a cancel during a long recognition stops before the text is built.
    token.check();
    std::string text;
    for (const std::string& line : lines) {
        // A separator is added only once text is non-empty, so leading empty lines vanish and
        // lines that are all empty end in the failure below.
        if (!text.empty())
            text += '\n';
        text += line;
    }
    if (text.empty())
        throw ConversionFailure::message(noTextRecognizedText);
    return text;
}

} // namespace sorvane::universal
