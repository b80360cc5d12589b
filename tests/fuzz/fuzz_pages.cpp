// Page ranges ("1-3, 5") against a document of 1 to 1,000 pages, and page lists and rotations as
// the command line reads them: every page that comes out lies within the document.
#include "core/base/conversion_failure.h"
#include "core/engine/page_range.h"
#include "shell/cli/action_field.h"
#include "shell/cli/invocation.h"
#include "shell/cli/option_values.h"
#include "shell/cli/usage_error.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sorvane;
    if (size < 2)
        return 0;
    // The two bytes make a 16-bit number from 0 to 65535, so the count runs from 1 to 1000; bytes
    // E8 03 give 1000, which wraps to 0 and yields one page.
    const int pageCount = 1 + (data[0] | data[1] << 8) % 1000;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    try {
        // Pages come out zero-based: each must lie from 0 to pageCount minus 1.
        for (int page : pageRange(text, pageCount))
            if (page < 0 || page >= pageCount)
                std::abort();
    } catch (const ConversionFailure&) {
    }

    // The same text is read once as a page list and once as rotations, through the command line's
    // option reader.
    const std::vector<OptionField> fields{{.key = "pages", .kind = OptionKind::pageList},
                                          {.key = "rotations", .kind = OptionKind::pageRotations}};
    try {
        auto options = readOptions("edit_pdf", fields, {{"pages", text}});
        // Each listed page must be a zero-based index below 500.
        for (const auto& page : options["pages"].asList())
            if (page.asInt() < 0 || page.asInt() >= 500)
                std::abort();
    } catch (const UsageError&) {
    }
    try {
        auto options = readOptions("edit_pdf", fields, {{"rotations", text}});
        // Each rotation key must be a non-empty page number that is not negative, with an integer
        // as its degrees.
        for (const auto& [page, degrees] : options["rotations"].asMap())
            if (page.empty() || std::stoll(page) < 0 || !degrees.isInt())
                std::abort();
    } catch (const UsageError&) {
    }
    return 0;
}
