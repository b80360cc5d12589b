/*
 * Reads and writes whole files, checks UTF-8 and lower-cases extensions, turning every failure
 * into a std::system_error in the generic category.
 */
#include "core/universal/text_files.h"

#include "core/files/utf8_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace sorvane::universal {

namespace {

[[noreturn]] void throwSystemError(int error)
{
    throw std::system_error(error, std::generic_category());
}

} // namespace

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Falls back to EIO when errno is 0, so the thrown code is never success.
    if (!in)
        throwSystemError(errno ? errno : EIO);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only bad() means a read error; reaching end of file is the normal end of the copy.
    if (in.bad())
        throwSystemError(EIO);
    return bytes;
}

std::string readUtf8(const std::filesystem::path& file)
{
    const auto bytes = readBytes(file);
    std::string text(bytes.begin(), bytes.end());
    if (!isValidUtf8(text))
        throwSystemError(EILSEQ);
    return text;
}

void writeText(const std::filesystem::path& file, std::string_view text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        throwSystemError(errno ? errno : EIO);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing before the check makes a failed flush of buffered bytes show in the stream state.
    out.close();
    if (!out)
        throwSystemError(EIO);
}

std::string lowerExtension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    // Going through unsigned char keeps tolower defined for bytes above 0x7F; ".JPG" becomes
    // "jpg".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace sorvane::universal
