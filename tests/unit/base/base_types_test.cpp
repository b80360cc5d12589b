// The types every layer shares: the cancellation token, the user-facing failure and the
// internal-error check.

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/base/internal_error.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <thread>

namespace sorvane {
namespace {

// The token is cancelled once from another thread and once more on this one. Both check() calls in
// the loop must still throw the same cancellation, so a second cancel and repeated checks leave
// the state as it was.
TEST(CancellationToken, CancelIsFinalAndSeenFromAnotherThread)
{
    CancellationToken token;
    EXPECT_NO_THROW(token.check());
    // The thread is joined before check() runs, so the cancel is visible because of the join, not
    // because of timing.
    std::thread([&] { token.cancel(); }).join();
    token.cancel();
    for (int i = 0; i < 2; ++i) {
        try {
            token.check();
            FAIL() << "check() did not throw";
        } catch (const ConversionFailure& f) {
            EXPECT_TRUE(f.isCancelled());
            EXPECT_STREQ(f.what(), "Cancelled. Your source files are unchanged.");
        }
    }
}

TEST(ConversionFailure, DescriptionsAreTheUserTexts)
{
    auto message = ConversionFailure::message("Choose a local file.");
    EXPECT_STREQ(message.what(), "Choose a local file.");
    EXPECT_FALSE(message.isCancelled());
    EXPECT_EQ(failureDescription(message), "Choose a local file.");

    // failureDescription gives only the system's message for the code. The "open" context passed
    // to the second error does not appear in the expected text, even though std::system_error's
    // what() includes it.
    std::system_error denied(EACCES, std::generic_category());
    EXPECT_EQ(failureDescription(denied), "Permission denied");
    std::system_error withContext(ENOENT, std::generic_category(), "open");
    EXPECT_EQ(failureDescription(withContext), "No such file or directory");
}

TEST(InternalError, IsNoConversionFailureAndShowsTheGenericText)
{
    EXPECT_NO_THROW(internalErrorIf(false, "never"));
    try {
        internalErrorIf(true, "no handler for merge_pdf");
        FAIL() << "internalErrorIf(true) did not throw";
    } catch (const ConversionFailure&) {
        FAIL() << "an internal error was taken for a user-facing failure";
    } catch (const InternalError& e) {
        // what() keeps the internal detail for logs, while failureDescription swaps it for the
        // generic text shown to users.
        EXPECT_NE(std::string(e.what()).find("no handler for merge_pdf"), std::string::npos);
        EXPECT_EQ(failureDescription(e), "The operation could not finish. Please try again.");
    }
}

} // namespace
} // namespace sorvane
