/*
 * Tests that Uuid::random yields version-4 text in both letter cases, the two forms agreeing, and
 * that repeated draws give distinct values.
 */
#include "core/platform/uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace sorvane {
namespace {

TEST(Uuid, TextFormsAreVersion4)
{
    const Uuid uuid = Uuid::random();
    const std::string upper = uuid.text();
    const std::string lower = uuid.text(Uuid::LetterCase::lower);
    // The 4 pins the version digit and 8, 9, A or B the variant; text() with no argument is
    // expected to give upper case.
    EXPECT_TRUE(
        std::regex_match(upper, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << upper;
    EXPECT_TRUE(
        std::regex_match(lower, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << lower;
    std::string lowered = upper;
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lowered, lower);
}

TEST(Uuid, DrawsFreshValues)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i)
        seen.insert(Uuid::random().text());
    // The set drops duplicates, so a size of 1000 means no draw repeated.
    EXPECT_EQ(seen.size(), 1000u);
}

} // namespace
} // namespace sorvane
