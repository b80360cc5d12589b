/*
 * Keeps two stacks of whole edit states: record pushes onto the undo stack and empties the redo
 * stack, while undo and redo each pop one stack and push the given current state onto the other.
 */
#include "app/controller/page_edit_history.h"

#include <utility>

namespace sorvane::app {

void PageEditHistory::record(State before)
{
    undo_.push_back(std::move(before));
    redo_.clear();
}

PageEditHistory::State PageEditHistory::undo(State current)
{
    State previous = std::move(undo_.back());
    undo_.pop_back();
    redo_.push_back(std::move(current));
    return previous;
}

PageEditHistory::State PageEditHistory::redo(State current)
{
    State following = std::move(redo_.back());
    redo_.pop_back();
    undo_.push_back(std::move(current));
    return following;
}

void PageEditHistory::clear()
{
    undo_.clear();
    redo_.clear();
}

} // namespace sorvane::app
