#pragma once

#include "core/files/option_field.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

struct EngineJob;

// The kind of file every input of a native action must be.
enum class InputKind { pdf, image };

// One native action, declared once in the table of native_actions.cpp (with designated
// initialisers; every field has a default): what it takes, the options it reads and the handler
// that does the work. The engine's frame checks a job against it before
// calling the handler; the command line and the catalog read the same rows.
struct NativeAction {
    using Check = void (*)(const std::vector<std::filesystem::path>& inputs);
    using Handler = void (*)(EngineJob& job);

    std::string id{};
    InputKind input = InputKind::pdf;
    // True when the action takes exactly one file; otherwise it takes 1 to 100.
    bool singleInput = false;
    // The most pages (PDF inputs) or files (image inputs) one job may hold.
    std::int64_t workLimit = 0;
    std::vector<OptionField> options{};
    // Runs before the output folder is examined; nullptr for none.
    Check check = nullptr;
    Handler run = nullptr;

    // The declared option with this key, or nullptr.
    const OptionField* option(std::string_view key) const;
};

// The file kind ("pdf", "image") of an input kind.
std::string_view inputKindName(InputKind kind);

// Every native action, in the order the palette offers them.
std::span<const NativeAction> nativeActions();
// The native action with this id, or nullptr.
const NativeAction* findNativeAction(std::string_view id);

} // namespace sorvane
