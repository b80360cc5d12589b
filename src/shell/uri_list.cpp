/*
 * Parses a text/uri-list payload, with one URL per line, into local file paths.
 */
#include "shell/uri_list.h"

#include <QByteArray>
#include <QUrl>

namespace sorvane {

std::vector<std::filesystem::path> filesFromUriList(const std::string& text)
{
    std::vector<std::filesystem::path> files;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0'))
            line.pop_back();
        // Comments, and the "copy" or "cut" line of gnome-copied-files.
        if (line.empty() || line.front() == '#' || line == "copy" || line == "cut")
            continue;
        QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(line), QUrl::StrictMode);
        // Lines that fail strict decoding or are not file URLs are dropped; empty text gives an
        // empty list.
        if (url.isValid() && url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdString());
    }
    return files;
}

} // namespace sorvane
