#include "app/models/selected_file.h"

#include "app/models/value_reading.h"

#include <charconv>
#include <string_view>

namespace sorvane::app {

SelectedFile SelectedFile::fromMap(const channel::Value& map)
{
    reading::requireMap(map, "file");
    return {
        reading::requirePath(map["path"], "path"),
        reading::requireText(map, "name"),
        reading::requireText(map, "kind"),
        reading::requireText(map, "detail"),
    };
}

int SelectedFile::pageCount() const
{
    std::string_view word(detail);
    word = word.substr(0, word.find(' '));
    if (!word.empty() && word.front() == '+')
        word.remove_prefix(1);
    int count = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), count);
    // The whole word must be the number ("12" counts, "12pages" and overflow do not), and a page
    // count is never negative.
    if (word.empty() || error != std::errc() || end != word.data() + word.size() || count < 0)
        return 0;
    return count;
}

} // namespace sorvane::app
