/*
 * Checks how a panel's name is made for display: the firmware version may turn the base name into
 * another model's, and a list of find=replace lines is then applied to the result. That list is a
 * global, so each test holds a Substitutions object that sets it and puts the former one back.
 * With halvex=Hx, for example, Ondrel Pelmar at S3.00.00 becomes Halvex and then Hx.
 */
#include "params/DisplayNames.h"

#include "foundation/StartupValues.h"

#include <gtest/gtest.h>

using namespace pravel;

namespace {

// Must be a named local: a temporary would restore the old list at the end of its own statement,
// before the names are checked. The destructor also runs when a failed assertion leaves the test
// early.
class Substitutions {
public:
    explicit Substitutions(const StringList& lines) : saved_(CPSubstitutionList) { CPSubstitutionList = lines; }
    ~Substitutions() { CPSubstitutionList = saved_; }

private:
    StringList saved_;
};

struct SubstitutionCase {
    const char* what;
    StringList lines;
    const char* name;
    const char* shown;
};

class SubstitutionTable : public ::testing::TestWithParam<SubstitutionCase> {};

TEST_P(SubstitutionTable, RenamesPanels)
{
    const SubstitutionCase& c = GetParam();
    Substitutions s(c.lines);
    EXPECT_EQ(ApplyCPSubstitutions(QString::fromUtf8(c.name)), QString::fromUtf8(c.shown)) << c.what;
}

// Find texts match in any letter case and inside words. The order of the lines decides, not the
// position in the name: pelmar=P comes before ondrel=O, so Ondrel Pelmar becomes Ondrel P and the
// later line is not applied.
INSTANTIATE_TEST_SUITE_P(
    Params, SubstitutionTable,
    ::testing::Values(
        SubstitutionCase{"family word in small letters", {"ondrel=Tavor"}, "Ondrel Pelmar Hybrid", "Tavor Pelmar Hybrid"},
        SubstitutionCase{"only the first matching line", {"xyz=1", "pelmar=P", "ondrel=O"}, "Ondrel Pelmar", "Ondrel P"},
        SubstitutionCase{"every occurrence, letters outside kept", {"xl=-"}, "aXLbxLc", "a-b-c"},
        SubstitutionCase{"a replacement at the very end", {"xl=Extra"}, "Sleddon XL", "Sleddon Extra"},
        SubstitutionCase{"a one-character remainder", {"Sleddon=S"}, "SleddonX", "SX"},
        SubstitutionCase{"lines without a find text are passed over", {"no equals", "=All", "don=D"}, "Sleddon",
                         "SledD"},
        SubstitutionCase{"no matching line", {"abc=x"}, "Sleddon", "Sleddon"},
        SubstitutionCase{"empty list", {}, "Sleddon", "Sleddon"}));

TEST(DisplayNames, FirmwareTurnsPanelsIntoOtherModels)
{
    // An empty list keeps substitutions out of the results, so the names below come from the
    // firmware rule alone.
    Substitutions none({});
    EXPECT_EQ(CPModelName("Ondrel Pelmar", 10, "S2.00.00"), "Ondrel Pelmar Hybrid");
    EXPECT_EQ(CPModelName("Ondrel Pelmar", 10, "S3.00.00"), "Halvex");
    EXPECT_EQ(CPModelName("Ondrel Pelmar", 10, "S7.00.00"), "Halvex p");
    EXPECT_EQ(CPModelName("Ondrel Pelmar", 10, "S5.00.00"), "Brimlo");
    EXPECT_EQ(CPModelName("Ondrel Pelmar", 10, "S1.00.00"), "Ondrel Pelmar");
    EXPECT_EQ(CPModelName("Ondrel Pelmar Hybrid", 10, "S2.00.00"), "Ondrel Pelmar Hybrid") << "exact base name only";
    EXPECT_EQ(CPModelName("Other", 10, "S2.00.00"), "Other");
    EXPECT_EQ(CPModelName("Ondrel Pelmar Broadband", 11, "S7.0.00"), "Halvex bb");
    EXPECT_EQ(CPModelName("Ondrel Pelmar Broadband", 11, "S4.0.00"), "Ondrel Pelmar Broadband");
    // The digits after the first dot count here: 4.10 gives the other model and 4.01 does not,
    // though both begin with 4.
    EXPECT_EQ(CPModelName("Sleddon", 15, "S4.10.00"), "Marvix");
    EXPECT_EQ(CPModelName("Sleddon", 15, "S4.01.00"), "Sleddon");

    EXPECT_EQ(CPModelName("Vesko XL 8", 8, "AB024"), "Vesko XL 8");
    // AB025 is the first of these versions to give the XT name; AB024 is one short.
    EXPECT_EQ(CPModelName("Vesko XL 8", 8, "AB025"), "Vesko XT 8");
    // Only the first XL is replaced, so the second stays in the name.
    EXPECT_EQ(CPModelName("Vesko XL XL", 9, "AB125"), "Vesko XT XL");
    // A version without digits there is not the later model, and never an error.
    for (const char* version : {"", "S", "AB", "ABxyz"})
        EXPECT_EQ(CPModelName("Vesko XL 8", 8, version), "Vesko XL 8") << version;
}

TEST(DisplayNames, TheGenericNameCoversBothModelsAndSubstitutionsComeLast)
{
    Substitutions s({"halvex=Hx", "vesko=V"});
    // The last argument asks for the generic name, which shows XL/XT although AB025 alone would
    // give XT.
    EXPECT_EQ(CPDisplayName("Vesko XL 8", 9, "AB025", true), "V XL/XT 8");
    EXPECT_EQ(CPDisplayName("Vesko XL 8", 9, "AB025", false), "V XT 8");
    // Without XL in the name there is nothing to widen, and only the substitution applies.
    EXPECT_EQ(CPDisplayName("Vesko 9", 9, "AB025", true), "V 9");
    EXPECT_EQ(CPDisplayName("Ondrel Pelmar", 10, "S3.00.00", true), "Hx");
    // CPModelName applies the substitutions itself, so its callers also get the replaced name.
    EXPECT_EQ(CPModelName("Ondrel Pelmar", 10, "S3.00.00"), "Hx");
}

}  // namespace
