// Feeds arbitrary bytes to the 7-Zip listing parser and the listing check: the check either
// refuses with one of its two texts or passes, and a listing that passes holds only entries that
// stay inside the extraction folder, within the entry and size limits.
#include "core/base/conversion_failure.h"
#include "core/universal/archive_listing.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sorvane;
    using namespace sorvane::universal;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto entries = parseListing(bytes);
    try {
        const std::size_t count = checkListing(entries);
        if (count == 0 || count > maxArchiveEntries)
            std::abort();
        std::uint64_t total = 0;
        for (const auto& entry : entries) {
            const auto path = entry.find("Path");
            if (path == entry.end())
                continue;
            const std::string& text = path->second;
            if (unsafeEntry(entry) || text.starts_with('/') || text == ".." || text.starts_with("../") ||
                text.find("/../") != std::string::npos || text.ends_with("/..") || text.find('\\') != std::string::npos)
                std::abort();
            total += listedSize(entry);
            if (total > maxExpandedBytes)
                std::abort();
        }
    } catch (const ConversionFailure& failure) {
        if (failure.description() != unsafeListingText && failure.description() != emptyArchiveText)
            std::abort();
    }
    return 0;
}
