#pragma once

#include <map>
#include <string>
#include <vector>

namespace sorvane::app {

// The page editor's past and undone states, so that every move, turn and removal can be taken
// back and done again. A state is the whole edit (order and turns): pages are few, and a whole
// state cannot drift from the edit that made it.
class PageEditHistory {
public:
    struct State {
        std::vector<int> order;
        std::map<std::string, int> rotations;
        bool operator==(const State&) const = default;
    };

    // The state before a change; a new change forgets what was undone.
    void record(State before);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The state to return to, given the current one (kept for redo). Call only when possible.
    State undo(State current);
    State redo(State current);
    void clear();

private:
    std::vector<State> undo_;
    std::vector<State> redo_;
};

} // namespace sorvane::app
