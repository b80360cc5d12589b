// RTFD documents: the package folder, and its flat form (the serialized file wrapper that
// pasteboards and single-file saves use). Either way the text is the RTF file TXT.rtf; the
// package's other files are attachments and carry no text.
#include "core/platform/rich_text.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace sorvane {

namespace {

constexpr const char* unreadableRtfd =
    "This RTFD document is damaged or unreadable. Open it in a word processor and save a new copy first.";
constexpr std::string_view textFileName = "TXT.rtf";

// Flat form, little-endian throughout: "rtfd", a 32-bit zero, then the package's directory
// node. A directory node is 3, a count, the names (each a length and bytes), the entries'
// lengths, then the entries. A file node is 1, a length and the file's bytes.
constexpr std::uint32_t directoryNode = 3;
constexpr std::uint32_t fileNode = 1;

class FlatReader {
public:
    explicit FlatReader(std::string_view data) : data_(data) {}

    std::uint32_t word()
    {
        need(4);
        const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + pos_);
        pos_ += 4;
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    }

    std::string_view bytes(std::uint64_t length)
    {
        need(length);
        const std::string_view out = data_.substr(pos_, static_cast<std::size_t>(length));
        pos_ += static_cast<std::size_t>(length);
        return out;
    }

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }

private:
    void need(std::uint64_t length) const
    {
        if (length > data_.size() - pos_)
            throw RichTextError(unreadableRtfd);
    }

    std::string_view data_;
    std::size_t pos_ = 0;
};

// Reads a whole regular file of at most richTextMaxFileSize bytes. `noFollow` refuses a
// symbolic link, so a package cannot point its text at a file elsewhere.
std::string readFile(const std::filesystem::path& path, bool noFollow)
{
    const int flags = O_RDONLY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        if (noFollow && (errno == ENOENT || errno == ELOOP))
            throw RichTextError(unreadableRtfd);
        throw std::system_error(errno, std::generic_category());
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw std::system_error(errno, std::generic_category());
    if (!S_ISREG(info.st_mode) || static_cast<std::uintmax_t>(info.st_size) > richTextMaxFileSize)
        throw RichTextError(unreadableRtfd);
    std::string data;
    data.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        if (n == 0)
            break; // the file shrank while it was read
        done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    return data;
}

std::string plainTextFromPackageRtf(std::string_view rtf)
{
    try {
        return plainTextFromRtf(rtf);
    } catch (const RichTextError&) {
        throw RichTextError(unreadableRtfd);
    }
}

} // namespace

std::string plainTextFromFlatRtfd(std::string_view data)
{
    FlatReader reader(data);
    if (reader.bytes(4) != "rtfd" || reader.word() != 0 || reader.word() != directoryNode)
        throw RichTextError(unreadableRtfd);
    const std::uint32_t count = reader.word();
    // Every entry takes at least a name length and an entry length.
    if (count > reader.remaining() / 8)
        throw RichTextError(unreadableRtfd);
    std::size_t textIndex = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string_view name = reader.bytes(reader.word());
        if (name == textFileName && textIndex == count)
            textIndex = i;
    }
    if (textIndex == count)
        throw RichTextError(unreadableRtfd);
    std::uint64_t textOffset = 0;
    std::uint64_t textLength = 0;
    std::uint64_t offset = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t length = reader.word();
        if (i == textIndex) {
            textOffset = offset;
            textLength = length;
        }
        offset += length;
    }
    if (offset > reader.remaining())
        throw RichTextError(unreadableRtfd);
    reader.bytes(textOffset);
    FlatReader entry(reader.bytes(textLength));
    if (entry.word() != fileNode)
        throw RichTextError(unreadableRtfd);
    return plainTextFromPackageRtf(entry.bytes(entry.word()));
}

std::string plainTextFromRtfd(const std::filesystem::path& path)
{
    std::error_code error;
    const bool folder = std::filesystem::is_directory(path, error);
    if (error && error != std::errc::no_such_file_or_directory)
        throw std::system_error(error.value(), std::generic_category());
    if (folder)
        return plainTextFromPackageRtf(readFile(path / textFileName, true));
    const std::string data = readFile(path, false);
    if (data.starts_with("rtfd"))
        return plainTextFromFlatRtfd(data);
    // A single-file document saved as plain RTF under the package's extension.
    return plainTextFromPackageRtf(data);
}

} // namespace sorvane
