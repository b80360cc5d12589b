#pragma once

#include "channel/value.h"
#include "core/files/file_capability.h"

#include <cstdint>
#include <string>
#include <string_view>

// Readers of a job's options shared by every operation of the universal engine. An option may
// arrive as a number (integer, real or boolean) or as text holding a number; anything else, or
// text that is not entirely a number, reads as the default. Values outside their bounds are
// refused with a message that names the option, so the user can correct it.

namespace sorvane::universal {

// A whole number within minimum...maximum (both inclusive). Throws ConversionFailure
// "<Key> must be between <min> and <max>." for a value outside the bounds or not finite, and
// "<Key> must be a whole number." for a value inside them with a fractional part.
std::int64_t integer(const channel::Map& options, std::string_view key, std::int64_t fallback, std::int64_t minimum,
                     std::int64_t maximum);

// The same reading and bounds check for a real number, without the whole-number test.
double number(const channel::Map& options, std::string_view key, double fallback, double minimum, double maximum);

// The same readings of a catalog field's option, with the field's key, default and bounds: the
// bounds the offer shows are the ones the engine checks. A `fallback` replaces the screen's
// default where the engine's own differs.
std::int64_t integer(const channel::Map& options, const OptionField& field);
double number(const channel::Map& options, const OptionField& field);
double number(const channel::Map& options, const OptionField& field, double fallback);

// The option "color" as text, or "#FFFFFF" when it is absent or not text. It must be "#" and six
// hexadecimal digits (either case) and is returned unchanged; otherwise throws ConversionFailure
// "Enter a color such as #FFFFFF.".
std::string color(const channel::Map& options);

// pandoc's writer name for a target extension: md -> markdown, txt -> plain, epub -> epub3; any
// other target is its own writer name.
std::string writer(std::string_view target);

// A real number in its shortest round-trip form with at least one decimal (2.5, 0.0, 12.0,
// 1.4142135623730951), never in exponent form. Used wherever a number goes into a command line.
std::string decimal(double value);

// The key as the option messages show it: the first letter of each word upper-cased, the other
// letters lower-cased (quality -> Quality, maxDimension -> Maxdimension).
std::string displayKey(std::string_view key);

// "<Key> must be between <minimum> and <maximum>." with both bounds written by decimal().
std::string rangeMessage(std::string_view key, double minimum, double maximum);
// "<Key> must be a whole number."
std::string wholeNumberMessage(std::string_view key);

inline constexpr const char* colorText = "Enter a color such as #FFFFFF.";
inline constexpr const char* defaultColor = "#FFFFFF";

} // namespace sorvane::universal
