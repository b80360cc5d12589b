/*
 * Tests the cancellation and error types and the wire forms of FileInfo and FileCapability. Once a
 * CancellationToken is cancelled, from any thread, check() throws a cancelled ConversionFailure on
 * every call. failureDescription gives the text meant for the user: a message's own text, a system
 * error's message without its context, and a generic text for InternalError, which is not a
 * ConversionFailure.
 */
#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/base/internal_error.h"
#include "core/files/file_capability.h"
#include "core/files/file_info.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <thread>

namespace sorvane {
namespace {

using channel::List;
using channel::Map;
using channel::Value;

TEST(CancellationToken, CancelIsFinalAndSeenFromAnotherThread)
{
    CancellationToken token;
    EXPECT_NO_THROW(token.check());
    // The token is cancelled on another thread, which is joined, and then cancelled again here, so
    // the cancel is seen across threads and a second cancel is accepted.
    std::thread([&] { token.cancel(); }).join();
    token.cancel();
    // Two passes show that check() keeps throwing once the token is cancelled.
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

    std::system_error denied(EACCES, std::generic_category());
    EXPECT_EQ(failureDescription(denied), "Permission denied");
    std::system_error withContext(ENOENT, std::generic_category(), "open");
    // The context open given to the constructor is left out of the description.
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
        // what() keeps the internal detail, while the description shown to the user is the generic
        // text.
        EXPECT_NE(std::string(e.what()).find("no handler for merge_pdf"), std::string::npos);
        EXPECT_EQ(failureDescription(e), "The operation could not finish. Please try again.");
    }
}

TEST(FileInfo, WireFormUsesTheLastPathComponent)
{
    FileInfo info{"/a/b/Report.final.pdf", "pdf", "12 pages · PDF"};
    EXPECT_EQ(Value(info.json()), Value(Map{{"path", "/a/b/Report.final.pdf"},
                                            {"name", "Report.final.pdf"},
                                            {"kind", "pdf"},
                                            {"detail", "12 pages · PDF"}}));
}

TEST(FileCapability, WireFormOfTenKeys)
{
    FileCapability format{"convert.gz", "TAR.GZ", "tar.gz", "Archive · local operation", {}, "", false, {}, {}};
    Map wire = format.json();
    // Empty values are written as well as set ones, so the map has ten keys.
    EXPECT_EQ(wire.size(), 10u);
    EXPECT_EQ(wire["extension"], Value("tar.gz"));
    EXPECT_EQ(wire["available"], Value(true));
    EXPECT_EQ(wire["requirement"], Value(""));
    EXPECT_EQ(wire["nativeAction"], Value(""));
    EXPECT_EQ(wire["combined"], Value(false));
    EXPECT_EQ(wire["fields"], Value(List{}));

    FileCapability tool{
        "tool.split",
        "Split",
        "pdf",
        "Split pages · offline",
        "Install qpdf to use this.",
        "Large files take a while.",
        true,
        "split_pdf",
        {OptionField{"range", "Pages", "1-3", "text"}, OptionField{"quality", "Quality (0.1–1)", 0.9, "number"}}};
    Map toolWire = tool.json();
    EXPECT_EQ(toolWire["available"], Value(false));
    EXPECT_EQ(toolWire["requirement"], Value("Install qpdf to use this."));
    EXPECT_EQ(toolWire["nativeAction"], Value("split_pdf"));
    EXPECT_EQ(toolWire["combined"], Value(true));
    EXPECT_EQ(toolWire["fields"],
              Value(List{Map{{"key", "range"}, {"label", "Pages"}, {"default", "1-3"}, {"type", "text"}},
                         Map{{"key", "quality"}, {"label", "Quality (0.1–1)"}, {"default", 0.9}, {"type", "number"}}}));
    // The default 0.9 stays a double on the wire.
    EXPECT_TRUE(toolWire["fields"].asList()[1]["default"].isDouble());
}

} // namespace
} // namespace sorvane
