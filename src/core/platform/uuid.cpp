/*
 * Makes a version 4 UUID from getrandom bytes and prints it as hexadecimal text. random fills 16
 * bytes, retrying after EINTR and continuing after short reads, then sets the version and variant
 * bits.
 */
#include "core/platform/uuid.h"

#include <cerrno>
#include <sys/random.h>
#include <system_error>

namespace sorvane {

Uuid Uuid::random()
{
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        filled += static_cast<std::size_t>(n);
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return Uuid(bytes);
}

std::string Uuid::text(LetterCase letters) const
{
    const char* digits = letters == LetterCase::upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(36);
    // Each byte gives two digits, high nibble first; hyphens before bytes 4, 6, 8 and 10 make 32
    // digits and 4 hyphens, 36 characters.
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(digits[bytes_[i] >> 4]);
        out.push_back(digits[bytes_[i] & 0x0F]);
    }
    return out;
}

} // namespace sorvane
