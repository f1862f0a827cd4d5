/*
 * Checks how a firmware version text is turned into a number, and how features and levels are
 * derived from such texts. The panel type decides how a version is read, so the same feature
 * number can have different thresholds, or none, for different types. The tables mostly put
 * versions on both sides of a threshold, together with malformed texts, which have to give a low
 * or negative answer and not an exception.
 */
#include "params/Versions.h"
#include "platform/IntParse.h"

#include <gtest/gtest.h>

using namespace pravel;

namespace {

// The leading letter is skipped, two dots are removed and up to five digits are read as
// hexadecimal, so "S2.13.05" becomes 21305 and then 0x21305. The result depends on how the version
// is written: "S2.13" gives 0x213, far below 0x21305, and "S4.0.06" gives 0x4006 where "S4.00.06"
// would give 0x40006. A text without readable digits gives 0.
TEST(Versions, TheNumberDropsTwoDotsAndReadsFiveHexadecimalDigits)
{
    EXPECT_EQ(VersionNumber("S2.13.05"), 0x21305);
    EXPECT_EQ(VersionNumber("S2.13"), 0x213);
    EXPECT_EQ(VersionNumber("S10.01.02"), 0x10010) << "a two-digit major loses the build's last digit";
    EXPECT_EQ(VersionNumber("S4.0.06"), 0x4006);
    EXPECT_EQ(VersionNumber("Sx.yz"), 0);
    EXPECT_EQ(VersionNumber(""), 0);
}

// Type 10 accepts major numbers 1, 2, 3, 5 and 7 in these rows, and type 15 accepts 4; both need
// the leading "S". Types 6 and 14 take any text here, even an empty one, so an answer of true does
// not mean that the version could be read.
TEST(Versions, TheNewestWirelessTypesKnowTheirFirmwareLines)
{
    const struct {
        int type;
        const char* version;
        bool known;
    } cases[] = {
        {10, "S1.05.12", true}, {10, "S2.13.05", true}, {10, "S2.13", true}, {10, "S3.01.07", true},
        {10, "S5.01.00", true}, {10, "S7.02.00", true}, {10, "S4.01.33", false}, {10, "S6.00.00", false},
        {10, "S9.99.99", false}, {10, "", false}, {10, "2.13.05", false}, {10, "Sx.yz", false},
        {15, "S4.01.33", true}, {15, "S4.10.08", true}, {15, "S2.13.05", false}, {15, "", false},
        {6, "garbage", true}, {14, "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KnownFirmwareLine(c.type, c.version), c.known) << c.type << " " << c.version;
}

struct FeatureCase {
    const char* version;
    int panelType;
    int feature;
    bool present;
};

class FeatureTable : public ::testing::TestWithParam<FeatureCase> {};

// The failure message names version, type and feature, since the rows have no names of their own.
TEST_P(FeatureTable, AnswersAtItsThresholds)
{
    const FeatureCase& c = GetParam();
    EXPECT_EQ(VersionFeature(QString::fromLatin1(c.version), c.feature, c.panelType), c.present)
        << c.version << " type " << c.panelType << " feature " << c.feature;
}

// Digits count as hexadecimal, so 2.1A comes directly after 2.19 and feature 36 begins there. For
// type 11 the spelling matters: S4.0.06 has feature 42 and S4.00.06 does not. For type 10 the
// build counts too, as feature 53 starts between S3.01.06 and S3.01.07. A later version need not
// keep a feature: for type 15, feature 78 holds at 4.01.43, is absent at 4.10.02 and returns at
// 4.10.03.
INSTANTIATE_TEST_SUITE_P(
    Params, FeatureTable,
    ::testing::Values(
        // The general table: present above the threshold, the build ignored.
        FeatureCase{"S1.11.05", 6, 1, false}, FeatureCase{"S1.12", 6, 1, true}, FeatureCase{"S2.13.05", 6, 21, true},
        FeatureCase{"S2.13.05", 6, 22, false}, FeatureCase{"S2.14", 2, 22, true}, FeatureCase{"S2.19", 6, 36, false},
        FeatureCase{"S2.1A", 6, 36, true}, FeatureCase{"S9.99", 6, 27, false}, FeatureCase{"S9.99", 6, 29, false},
        FeatureCase{"S9.99", 6, 0, false}, FeatureCase{"2.13", 6, 1, false},
        // Type 1 reads three decimal digits.
        FeatureCase{"S999", 1, 9, true}, FeatureCase{"S125", 1, 1, false},
        // Type 11: a version of fewer than two dots is shifted; some versions are excluded.
        FeatureCase{"S4.0.06", 11, 42, true}, FeatureCase{"S4.0.06", 11, 44, false},
        FeatureCase{"S4.0.06", 11, 55, false}, FeatureCase{"S4.00.06", 11, 42, false},
        FeatureCase{"S4.0.11", 11, 55, true}, FeatureCase{"S1.04", 11, 42, false}, FeatureCase{"S70", 11, 46, true},
        FeatureCase{"S7.0.08", 11, 44, true}, FeatureCase{"S7.0.08", 11, 46, true}, FeatureCase{"S8.00", 11, 46, false},
        FeatureCase{"S1.00", 11, 27, true}, FeatureCase{"1.00", 11, 27, false}, FeatureCase{"S1.00", 11, 13, false},
        // Type 10: the 5.x line has only its own features.
        FeatureCase{"S5.01.00", 10, 64, true}, FeatureCase{"S5.01.00", 10, 65, true},
        FeatureCase{"S5.01.00", 10, 1, false}, FeatureCase{"S5.01.00", 10, 66, false},
        FeatureCase{"S3.01.07", 10, 49, true}, FeatureCase{"S3.01.07", 10, 53, true},
        FeatureCase{"S3.01.07", 10, 58, false}, FeatureCase{"S3.01.07", 10, 41, false},
        FeatureCase{"S3.01.06", 10, 53, false}, FeatureCase{"S6.00.00", 10, 53, true},
        FeatureCase{"S2.13", 10, 29, true}, FeatureCase{"S2.13", 10, 1, true}, FeatureCase{"S2.13", 10, 73, false},
        FeatureCase{"S1.02.01", 10, 30, true}, FeatureCase{"S1.02.00", 10, 30, false},
        // Type 15: no normalisation, ranges with a gap.
        FeatureCase{"S4.01.22", 15, 64, true}, FeatureCase{"S4.01.21", 15, 64, false},
        FeatureCase{"S4.01.43", 15, 78, true}, FeatureCase{"S4.10.02", 15, 78, false},
        FeatureCase{"S4.10.03", 15, 78, true}, FeatureCase{"S4.10.08", 15, 81, false},
        FeatureCase{"S4.01.46", 15, 81, true}, FeatureCase{"S4.00.00", 15, 47, true},
        FeatureCase{"S4.00.00", 15, 40, false}, FeatureCase{"S4.00.00", 15, 86, true}));

// The order in which features are tested decides the level, so moving a test in those functions
// can change the level of versions that have several features.
TEST(Versions, LevelsFollowTheFirstFeatureThatHolds)
{
    EXPECT_EQ(VersionLevel6("S2.13.05"), 11);
    EXPECT_EQ(VersionLevel6("S1.11"), 0);
    EXPECT_EQ(VersionLevel6("S2.1A"), 16);
    EXPECT_EQ(VersionLevel6("S1.12"), 1);

    // Without the leading "S" the same digits drop from level 4 to level 1.
    EXPECT_EQ(VersionLevel11("S4.0.06"), 2);
    EXPECT_EQ(VersionLevel11("S4.0.08"), 3);
    EXPECT_EQ(VersionLevel11("S4.0.11"), 4);
    EXPECT_EQ(VersionLevel11("4.0.11"), 1);

    // For versions 2, 3 and 5 the level carries the major number in its ten thousands, so a higher
    // major number gives a higher level; version 1 stays at small numbers from 0.
    EXPECT_EQ(VersionLevel10("S5.01.00"), 50022);
    EXPECT_EQ(VersionLevel10("S3.01.07"), 30014);
    EXPECT_EQ(VersionLevel10("S3.03.05"), 30020);
    EXPECT_EQ(VersionLevel10("S2.03.02"), 20013) << "features 29 and 47 together";
    EXPECT_EQ(VersionLevel10("S2.01.00"), 20002);
    EXPECT_EQ(VersionLevel10("S1.04.00"), 3) << "feature 34 before 31";
    EXPECT_EQ(VersionLevel10("S1.03.00"), 1);
    EXPECT_EQ(VersionLevel10("S1.00.00"), 0);

    // The leading digits separate 4.10 from 4.01: levels from 41000 belong to the first, those
    // from 40000 to the second.
    EXPECT_EQ(VersionLevel15("S4.10.08"), 41007);
    EXPECT_EQ(VersionLevel15("S4.01.46"), 40006);
    EXPECT_EQ(VersionLevel15("S4.01.00"), 40000);

    // These versions are three digits after an "S". A missing "S", a version that is too low and
    // digits that are no number all give level 0, so 0 does not tell them apart.
    EXPECT_EQ(QuimboVersionLevel("S125"), 4);
    EXPECT_EQ(QuimboVersionLevel("125"), 0);
    EXPECT_EQ(QuimboVersionLevel("S142"), 6);
    EXPECT_EQ(QuimboVersionLevel("S113"), 0);
    EXPECT_EQ(QuimboVersionLevel("Sabc"), 0);
    EXPECT_EQ(QuimboImageSize(), 118);
}

// The type selects the range of levels: type 4 gives 0 or 1, type 7 gives 100 for the "S" version
// and 200 for the "V" version, and types 8 and 9 start at 200. Neighbouring versions pin one step:
// VZ016000 is still 200 and VZ017000 is 201.
TEST(Versions, VeskoLevelsFromTheVersionDigits)
{
    struct Row {
        const char* version;
        int type;
        int level;
    };
    const Row rows[] = {
        {"S207", 4, 1}, {"S106", 4, 0}, {"S207", 7, 100}, {"V3040000", 7, 200}, {"VZ040000", 8, 202},
        {"VZ043000", 8, 203}, {"VJ035000", 9, 203}, {"VZ016000", 8, 200}, {"VZ017000", 8, 201},
        // Digits that are no number read as the lowest level, never as a failure.
        {"VZxx0000", 8, 200}, {"", 9, 200}, {"Sxx", 4, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(VersionLevelVesko(QString::fromLatin1(r.version), r.type), r.level) << r.version << " " << r.type;
    // This feature ends instead of beginning: for type 8 it is there at VZ039000 and gone at
    // VZ040000.
    EXPECT_TRUE(FeatureSupportedVesko("VZ039000", 1, 8));
    EXPECT_FALSE(FeatureSupportedVesko("VZ040000", 1, 8));
    EXPECT_FALSE(FeatureSupportedVesko("VZ043000", 1, 4));
}

}  // namespace
