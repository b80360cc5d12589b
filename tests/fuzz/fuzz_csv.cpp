// Feeds arbitrary text to the delimited-table reader with both delimiters: it must either read a
// table or throw ConversionFailure, and a table it read must stay within the limits.
#include "core/base/conversion_failure.h"
#include "core/formats/delimited_text.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sorvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* delimiter : {",", "\t"}) {
        try {
            const auto table = UniversalFormats::csv(text, delimiter);
            if (table.size() > UniversalFormats::maxTableRows)
                std::abort();
            for (const auto& row : table)
                for (const auto& cell : row)
                    if (cell.size() > UniversalFormats::maxCellBytes)
                        std::abort();
            (void)UniversalFormats::delimited(table, delimiter);
        } catch (const ConversionFailure&) {
        }
    }
    return 0;
}
