// The page editor's operations on several pages at once, and taking its changes back.
#include "app/controller/palette_controller.h"

#include <algorithm>
#include <set>

namespace sorvane::app {

namespace {

// Which positions of the order hold one of the pages.
std::vector<char> marked(const std::vector<int>& order, const std::vector<int>& pages)
{
    // The set makes duplicates in pages harmless, and pages not in the order are ignored. For
    // example, order [3,1,2] with pages {2,5} gives [0,0,1].
    const std::set<int> wanted(pages.begin(), pages.end());
    std::vector<char> out(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        out[i] = wanted.count(order[i]) != 0;
    return out;
}

} // namespace

void PaletteController::recordPageEdit()
{
    // The snapshot is taken before the change, so undo returns to the state just before it.
    pageHistory_.record({pageOrder_, rotations_});
}

void PaletteController::movePages(const std::vector<int>& pages, int delta)
{
    // Only single steps are taken: one place back or one place forward.
    if (delta != -1 && delta != 1)
        return;
    std::vector<int> order = pageOrder_;
    std::vector<char> moving = marked(order, pages);
    // Each page steps over the neighbour on its side when that one stays; a page at the edge
    // stays, and so do those pressed against it, as in a list.
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    // The marks are swapped with their pages, so they follow them. Scanning from the side the
    // pages move toward lets the front page go first. For example, [1,2,3,4] with pages {2,3} and
    // delta -1 gives [2,1,3,4] and then [2,3,1,4]. Pages {1,2} stay where they are, and nothing is
    // recorded.
    auto step = [&](std::ptrdiff_t i) {
        const std::ptrdiff_t j = i + delta;
        if (moving[static_cast<std::size_t>(i)] && j >= 0 && j < count && !moving[static_cast<std::size_t>(j)]) {
            std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
            std::swap(moving[static_cast<std::size_t>(i)], moving[static_cast<std::size_t>(j)]);
        }
    };
    if (delta < 0)
        for (std::ptrdiff_t i = 0; i < count; ++i)
            step(i);
    else
        for (std::ptrdiff_t i = count - 1; i >= 0; --i)
            step(i);
    if (order == pageOrder_)
        return;
    recordPageEdit();
    pageOrder_ = std::move(order);
    notifyListeners();
}

void PaletteController::movePagesTo(const std::vector<int>& pages, int position)
{
    const std::vector<char> moving = marked(pageOrder_, pages);
    const int count = static_cast<int>(pageOrder_.size());
    if (position < 0 || position > count)
        return;
    std::vector<int> kept;
    std::vector<int> carried;
    int before = 0; // moving pages ahead of the drop place
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (moving[at]) {
            carried.push_back(pageOrder_[at]);
            // Moving pages ahead of the drop place leave the order, so the insert index shifts
            // left by their number. For example, [1,2,3,4,5] with pages {1,2} and position 4 gives
            // kept [3,4,5], before 2, and the result [3,4,1,2,5].
            before += i < position;
        } else {
            kept.push_back(pageOrder_[at]);
        }
    }
    if (carried.empty())
        return;
    std::vector<int> order = kept;
    order.insert(order.begin() + (position - before), carried.begin(), carried.end());
    if (order == pageOrder_)
        return;
    recordPageEdit();
    pageOrder_ = std::move(order);
    notifyListeners();
}

void PaletteController::rotatePages(const std::vector<int>& pages)
{
    const std::vector<char> turning = marked(pageOrder_, pages);
    // When none of the pages is in the order, nothing is recorded or turned.
    if (std::find(turning.begin(), turning.end(), true) == turning.end())
        return;
    recordPageEdit();
    for (std::size_t i = 0; i < pageOrder_.size(); ++i)
        if (turning[i]) {
            int& degrees = rotations_[std::to_string(pageOrder_[i])];
            // Keys are page numbers as text. A page with no entry starts at 0 and becomes 90; 270
            // wraps to 0.
            degrees = ((degrees + 90) % 360 + 360) % 360;
        }
    notifyListeners();
}

void PaletteController::removePages(const std::vector<int>& pages)
{
    const std::vector<char> removing = marked(pageOrder_, pages);
    // Removing every page, or none, changes nothing and records nothing.
    std::vector<int> order;
    for (std::size_t i = 0; i < pageOrder_.size(); ++i)
        if (!removing[i])
            order.push_back(pageOrder_[i]);
    // At least one page stays, as with a single removal.
    if (order.empty() || order.size() == pageOrder_.size())
        return;
    recordPageEdit();
    pageOrder_ = std::move(order);
    notifyListeners();
}

void PaletteController::undoPageEdit()
{
    if (!pageHistory_.canUndo())
        return;
    // The current state is handed over so that the undo can be redone.
    PageEditHistory::State state = pageHistory_.undo({pageOrder_, rotations_});
    pageOrder_ = std::move(state.order);
    rotations_ = std::move(state.rotations);
    notifyListeners();
}

void PaletteController::redoPageEdit()
{
    if (!pageHistory_.canRedo())
        return;
    PageEditHistory::State state = pageHistory_.redo({pageOrder_, rotations_});
    pageOrder_ = std::move(state.order);
    rotations_ = std::move(state.rotations);
    notifyListeners();
}

} // namespace sorvane::app
