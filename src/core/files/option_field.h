#pragma once

#include "channel/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// What kind of value an option holds. Kinds that name pages take zero-based page indexes, as the
// engine counts; people count from 1, so a command line converts.
enum class OptionKind {
    integer,       // a whole number, for example a pixel bound
    number,        // a real number, for example a quality from 0 to 1
    boolean,       // true or false
    text,          // text, for example a page range such as "1-3, 5"
    pageList,      // a list of page indexes
    pageRotations, // a map from a page index written in decimal to a rotation in degrees
};

// The kind's name as people and scripts read it ("integer", "page list", ...).
std::string_view optionKindName(OptionKind kind);

// The kind as the channel's option fields name it in "type": "number" for both numeric kinds,
// "bool", and "text" for the rest.
std::string_view optionWireType(OptionKind kind);
// The kind a channel "type" names: number, bool, otherwise text.
OptionKind optionKindOfWireType(std::string_view type);

// One option that an action or a catalog capability reads, described once for the engines, the
// palette's wire form and the command line. An absent value, or one of another kind, counts as
// the default. The bounds are the values the engine accepts (a command line refuses others
// before the job runs); a job outside them fails with the engine's own message, or is clamped
// where the label says so.
struct OptionField {
    std::string key{};
    OptionKind kind = OptionKind::text;
    std::string label{};
    // Null when absence has a meaning of its own (every page, no rotation), said by the label.
    channel::Value defaultValue{};
    std::optional<double> minimum{};
    std::optional<double> maximum{};

    // Wire form: "key", "label", "default" and "type"; the bounds stay on this side.
    channel::Map json() const;
    friend bool operator==(const OptionField&, const OptionField&) = default;
};

} // namespace sorvane
