/*
 * Validates UTF-8 and uses that check to choose how a file path crosses the channel. Valid paths
 * become text values and all others become byte buffers, and pathOf and pathArg turn either form
 * back into the same bytes. displayText makes any bytes printable by walking them one sequence at
 * a time and replacing each byte that does not start a valid sequence with U+FFFD.
 */
#include "channel/path_value.h"

#include <cstdint>

namespace sorvane::channel {

bool isValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const std::uint8_t lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // For each lead byte, length is the sequence length, and low and high bound the second
        // byte. The second byte is where overlong, surrogate and out-of-range forms show up; later
        // continuation bytes only need to be 0x80–0xBF.
        std::size_t length = 0;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        // Leads 0xC0 and 0xC1 can only form overlong encodings, so they fall to the final else. So
        // do bare continuation bytes 0x80–0xBF and leads above 0xF4.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0; // overlong
            else if (lead == 0xED)
                high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90; // overlong
            else if (lead == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        // A sequence cut short by the end of the input is rejected before p[1] is read.
        if (static_cast<std::size_t>(end - p) < length)
            return false;
        if (p[1] < low || p[1] > high)
            return false;
        for (std::size_t i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        }
        p += length;
    }
    return true;
}

std::string displayText(std::string_view bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        // The length is guessed from the lead byte alone, and the check below decides. For bytes
        // 0x41 0xC3 0x28: 0x41 is copied, and 0xC3 0x28 fails, so 0xC3 becomes U+FFFD. Then 0x28
        // is tried on its own, giving "A", U+FFFD, "(".
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length <= bytes.size() && isValidUtf8(bytes.substr(i, length))) {
            text.append(bytes.substr(i, length));
            i += length;
        } else {
            text += "\xEF\xBF\xBD";
            // Advancing by a single byte lets the next byte start a fresh attempt, so one bad byte
            // never swallows a valid character after it.
            ++i;
        }
    }
    return text;
}

Value pathValue(const std::string& path)
{
    if (isValidUtf8(path))
        return Value(path);
    // A path that is not valid UTF-8, such as one containing byte 0xFF, is sent byte for byte as a
    // buffer.
    return Value(Bytes(path.begin(), path.end()));
}

std::optional<std::string> pathOf(const Value& value)
{
    if (value.isText())
        return value.asText();
    if (value.isBytes())
        return std::string(value.asBytes().begin(), value.asBytes().end());
    return std::nullopt;
}

std::optional<std::string> pathArg(const Value& args, std::string_view key)
{
    // A missing key or a non-map args gives a null Value, so the result is nullopt.
    return pathOf(args[key]);
}

} // namespace sorvane::channel
