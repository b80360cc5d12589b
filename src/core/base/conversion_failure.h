#pragma once

#include <exception>
#include <string>

namespace sorvane {

// The error of every engine, inspection and the tool runner: a user-facing message, or the
// cancelled case. what() is the text shown to the user.
class ConversionFailure : public std::exception {
public:
    static constexpr const char* cancelledText = "Cancelled. Your source files are unchanged.";

    static ConversionFailure message(std::string text) { return ConversionFailure(std::move(text), false); }
    static ConversionFailure cancelled() { return ConversionFailure(cancelledText, true); }

    bool isCancelled() const noexcept { return cancelled_; }
    const std::string& description() const noexcept { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    ConversionFailure(std::string text, bool cancelled) : text_(std::move(text)), cancelled_(cancelled) {}

    std::string text_;
    bool cancelled_;
};

// The text shown to the user for any exception: a failure's own text, an operating-system error's
// description, or for our own bug (InternalError) the generic internalErrorText.
std::string failureDescription(const std::exception& e);

inline constexpr const char* internalErrorText = "The operation could not finish. Please try again.";

} // namespace sorvane
