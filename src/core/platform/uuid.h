#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace sorvane {

// A random (version 4) UUID, drawn from the kernel's random source.
class Uuid {
public:
    enum class LetterCase { upper, lower };

    // Throws std::system_error when the random source fails.
    static Uuid random();

    // The standard text form, 8-4-4-4-12 hexadecimal digits ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
    std::string text(LetterCase letters = LetterCase::upper) const;

    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

private:
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    std::array<std::uint8_t, 16> bytes_;
};

} // namespace sorvane
