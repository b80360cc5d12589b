/*
 * Checks reading the office suite's version from its main configuration XML, and writing a profile
 * settings file that records that version as the last one seen.
 */
#include "core/universal/office_profile.h"

#include <gtest/gtest.h>

namespace sorvane::universal {
namespace {

TEST(OfficeProfile, VersionComesFromTheMainConfiguration)
{
    // Only the ooSetupVersion prop counts, not ooSetupVersionAboutBox, and the whitespace around
    // the value is dropped.
    EXPECT_EQ(officeVersion("<oor:component-data oor:name=\"Setup\"><node oor:name=\"Product\">"
                            "<prop oor:name=\"ooSetupVersionAboutBox\">\n<value>7.4.7.2</value></prop>"
                            "<prop oor:name=\"ooSetupVersion\">\n        <value>7.4</value>\n      </prop>"),
              "7.4");
    EXPECT_EQ(officeVersion("<prop oor:name=\"ooSetupVersion\"><value>24.2</value></prop>"), "24.2");
    // A value carrying quotes or markup is refused, as are an empty value, a missing prop and
    // empty input.
    EXPECT_EQ(officeVersion("<prop oor:name=\"ooSetupVersion\"><value>7.4\"/><evil/></value></prop>"), std::nullopt);
    EXPECT_EQ(officeVersion("<prop oor:name=\"ooSetupVersion\"><value></value></prop>"), std::nullopt);
    EXPECT_EQ(officeVersion("<prop oor:name=\"ooSetupVersionAboutBox\"><value>7.4</value></prop>"), std::nullopt);
    EXPECT_EQ(officeVersion(""), std::nullopt);
}

TEST(OfficeProfile, SettingsRecordTheVersionAsSeen)
{
    // The version goes into ooSetupLastVersion under the Setup Product path, with the fuse
    // operation.
    EXPECT_EQ(officeProfileSettings("7.4"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
              "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
              "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
              "oor:op=\"fuse\"><value>7.4</value></prop></item>\n</oor:items>\n");
}

} // namespace
} // namespace sorvane::universal
