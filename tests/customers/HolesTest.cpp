/*
 * Checks the address ranges that TData1 gives for download, upload, compare and the device area,
 * by panel type, version and flags. The fixture starts a fresh data object for each test with
 * USEdition off. Most checks compare a RangeList, turned into strings by Lines, with a comma list
 * cut up by Split, so the order and the zero padding of the ranges count as well as their values.
 * In the US edition some lists also depend on a registered parameter map, and a list that cannot
 * be built reports a failure.
 */
#include "CustomersFixture.h"

#include "params/ParamModule.h"
#include "params/Parameter.h"

using namespace pravel;
using namespace pravel::test;

namespace {

// Unwraps a result and reports its failure text if it was not built. The check is not fatal, so
// the lines are returned in either case and the caller's comparison still runs.
QStringList Lines(const RangeList& r)
{
    EXPECT_TRUE(r.Built()) << r.failure.toStdString();
    return r.lines.Lines();
}

// Cuts an expected list at the commas and trims the parts: "3-3, 54-57" becomes "3-3" and "54-57".
// Empty parts are skipped, so "" gives an empty list, which stands for a type without ranges.
QStringList Split(const char* commaList)
{
    QStringList out;
    for (const QString& s : QString::fromLatin1(commaList).split(',', Qt::SkipEmptyParts))
        out.append(s.trimmed());
    return out;
}

class HolesTest : public CustomersTest {
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        data = Start();
        ASSERT_TRUE(data->Running());
        // A global switch that changes the results, so it is set before each test and reset after
        // it; otherwise the US test could affect later ones.
        USEdition = false;
    }
    void TearDown() override
    {
        USEdition = false;
        // The data object is destroyed before the base fixture takes down what it was started on.
        data.reset();
        CustomersTest::TearDown();
    }
    std::unique_ptr<TData1> data;
};

// Versions with the features that choose the lists.
const char* const kOndrel = "S1.10";        // type 6 without features 3, 7 and 15
const char* const kGard = "S1.50";          // type 6 with feature 7
const char* const kSec = "S1.20";           // type 6 with feature 3, not 7
const char* const k211 = "S2.11";           // type 6 with features 15 and 18
const char* const k207 = "S2.08";           // type 6 with feature 15, not 18
const char* const kLevel0 = "S5.00.10";     // type 10, feature 63, hole level 0, no feature 65
const char* const kLevel2 = "S5.01.07";     // type 10, hole level 2, feature 65
const char* const kLevel4 = "S5.02.10";     // type 10, hole level 4, feature 65
const char* const kGprs = "S3.01.00";       // type 10 with feature 35 (and 45)
const char* const kFirst = "S1.00.00";      // type 10 at level 0 of its first line
const char* const kHybrid221 = "S2.02.01";  // type 10 with feature 38
const char* const kHybrid = "S2.01.00";     // type 10 without feature 38
const char* const kCp55 = "S0.40.11";       // type 11 with features 27, 44 and 55
const char* const kCp44 = "S0.40.08";       // type 11 with features 27 and 44
const char* const kSleddon0 = "S4.01.00";   // type 15, hole level 0
const char* const kSleddon2 = "S4.10.00";   // type 15, hole level 2

TEST_F(HolesTest, DownloadHolesByPanelTypeVersionAndFlags)
{
    // The three flags stand in the order in which GetHoles takes them. The first two rows differ
    // just in devices, and without it 320-1295 drops out. The rows of type 6 show how the version
    // moves the user-code area: 3158-3163, 3154-3157 and 3156-3159. Some lists are padded to four
    // digits and others are not, and this is compared too. Types 2 and 13 give an empty list that
    // still counts as built.
    struct Case {
        int type;
        const char* version;
        bool extra, usCodes, devices;
        const char* expected;
    } cases[] = {
        {6, kOndrel, false, false, true, "320-1295, 1872-1887, 3158-3163, 3168-4076, 4077-4095"},
        {6, kOndrel, false, false, false, "1872-1887, 3158-3163, 3168-4076, 4077-4095"},
        {6, kGard, true, true, true, "320-1295, 1872-1887, 3154-3157, 3168-4076, 4077-4095"},
        {6, kSec, true, true, true, "320-1295, 1872-1887, 3156-3159, 3168-4076, 4077-4095"},
        {6, k211, true, true, true, "320-1535, 2144-2159, 3666-3669, 3680-4076, 4077-4095"},
        {6, k207, true, true, false, "1936-1951, 3282-3285, 3296-4076, 4077-4095"},
        {10, kLevel0, true, true, true,
         "0003-0003, 0054-0057, 0068-0079, 0480-0511, 0685-0686, 0747-0751, 0754-0767, 0794-0799, 0833-0863, "
         "0864-0927, 0989-1007, 1126-1134, 2816-3135, 3392-3423, 3472-4062"},
        {10, kLevel0, false, true, false,
         "0003-0003, 0054-0057, 0068-0079, 0480-0511, 0685-0686, 0747-0751, 0754-0767, 0794-0799, 0833-0863, "
         "0989-1007, 1126-1134, 3472-4062"},
        // Level 2 has its own list, the list of type 15 at its level 2.
        {10, kLevel2, true, true, true,
         "0003-0003, 0054-0057, 0068-0079, 0480-0511, 0658-0671, 0686-0688, 0747-0751, 0756-0767, 0833-0896, "
         "0989-1007, 1104-1118, 1127-1131, 2816-3135, 3248-3263, 4063-4095"},
        {10, kLevel2, false, true, false,
         "0003-0003, 0054-0057, 0068-0079, 0480-0511, 0658-0671, 0686-0688, 0747-0751, 0756-0767, 0833-0896, "
         "0989-1007, 1127-1131, 4063-4095"},
        {10, kLevel4, true, true, true,
         "0003-0003, 0054-0057, 0068-0079, 0480-0511, 0686-0686, 0747-0751, 0766-0767, 0794-0799, 0864-0927, "
         "0989-1007, 1127-1134, 2816-3135, 3392-3423, 3568-4062"},
        {10, kGprs, true, true, false, "54-57, 480-511, 658-671, 865-927, 989-1007, 3248-3263, 3411-4062, 4063-4095"},
        {10, kFirst, true, true, true, "54-57, 416-431, 560-1855, 3920-4063, 4064-4095"},
        {10, kHybrid221, true, true, false, "54-57, 416-431, 3920-4061, 4062-4095"},
        {10, kHybrid, true, true, true, "54-57, 416-431, 560-1855, 3920-4062, 4063-4095"},
        {11, kCp55, true, true, true,
         "326-1541, 1549-1549, 2149-2164, 3671-3674, 3685-3693, 3920-4063, 4066-4076, 4077-4095"},
        {11, kCp44, true, true, false, "1548-1549, 2149-2164, 3671-3674, 3685-3693, 3920-4063, 4066-4076, 4077-4095"},
        {11, "X", true, true, true, "326-1541, 1545-1549, 2149-2164, 3671-3674, 3685-3693, 3920-4076, 4077-4095"},
        {15, kSleddon0, true, true, true,
         "3-3, 54-57, 480-511, 658-671, 865-927, 989-1007, 2816-3135, 3248-3263, 3411-4062, 4063-4095"},
        {15, kSleddon2, true, true, false,
         "0003-0003, 0054-0057, 0068-0079, 0480-0511, 0658-0671, 0686-0688, 0747-0751, 0756-0767, 0794-0799, "
         "0833-0896, 0989-1007, 1104-1118, 1127-1131, 1232-1519, 3248-3263, 3459-4062, 4063-4095"},
        {2, "S2.10", true, true, true, ""},
        {13, "", true, true, true, ""},
    };
    for (const Case& c : cases) {
        // Names the failing row by type and version, as all rows share the one comparison below.
        SCOPED_TRACE(QStringLiteral("type %1 %2").arg(c.type).arg(c.version).toStdString());
        EXPECT_EQ(Lines(data->GetHoles(c.version, c.type, c.extra, c.usCodes, c.devices)), Split(c.expected));
    }
}

TEST_F(HolesTest, TheRebuiltLevelsOfTheNewestWirelessTypesKeepTheirAreasInPlace)
{
    // Level 2 is absent here because it has a list of its own, with the device area 1104-1118
    // instead of 2816-3135. It is checked on its own after the loop.
    struct Level {
        const char* version;
        int level;
    } levels[] = {{kLevel0, 0}, {"S5.01.01", 1}, {"S5.02.06", 3}, {kLevel4, 4}, {"S5.03.00", 5}};
    for (const Level& l : levels) {
        SCOPED_TRACE(l.version);
        EXPECT_EQ(TData1::HoleLevel10(l.version), l.level);
        // The device area is the one a Download of the registered devices writes, and the one
        // left out without them; the user codes and the extra areas follow their flags.
        EXPECT_EQ(Lines(data->SelectHoleRange(l.version, 10)), QStringList({"2816-3135"}));
        // The same version with the extra areas and devices on, and then with both off. User codes
        // stay on in both calls, so the differences come from the two other flags.
        const QStringList all = Lines(data->GetHoles(l.version, 10, true, true, true));
        const QStringList bare = Lines(data->GetHoles(l.version, 10, false, true, false));
        EXPECT_TRUE(all.contains("2816-3135"));
        EXPECT_FALSE(bare.contains("2816-3135"));
        EXPECT_TRUE(all.contains("0864-0927") && all.contains("3392-3423"));
        EXPECT_FALSE(bare.contains("0864-0927") || bare.contains("3392-3423"));
        // These areas must stay out even with every flag set.
        EXPECT_FALSE(all.contains("0004-0053") || all.contains("0660-0669") || all.contains("3440-3471"));
        // Sorting as text gives the numeric order here because the addresses are padded:
        // "0989-1007" comes before "2816-3135", while "989-1007" would come after it.
        QStringList sorted = all;
        sorted.sort();
        EXPECT_EQ(all, sorted);
    }
    // Levels of type 15 do not rise with the version number: S4.10.00 has level 2, but the lower
    // S4.01.50 has level 3. A plain "at least this version" test would pick the wrong list.
    EXPECT_EQ(TData1::HoleLevel10(kLevel2), 2);
    EXPECT_EQ(TData1::HoleLevel15(kSleddon0), 0);
    EXPECT_EQ(TData1::HoleLevel15("S4.01.35"), 1);
    EXPECT_EQ(TData1::HoleLevel15(kSleddon2), 2);
    EXPECT_EQ(TData1::HoleLevel15("S4.01.50"), 3);
}

TEST_F(HolesTest, UserCodesOfTheUSEditionComeFromTheMapOrTheListCannotBeBuilt)
{
    USEdition = true;
    // No map is registered yet, so the user-code area is unknown. The result must be marked as
    // failed and hold no lines, not a shorter list that looks complete.
    const RangeList missing = data->GetHoles(kOndrel, 6, true, true, true);
    EXPECT_FALSE(missing.Built());
    EXPECT_TRUE(missing.lines.IsEmpty());
    // Upload and device ranges fail in the same way for this type, although these calls take no
    // user-code flag.
    EXPECT_FALSE(data->GetUploadHoles(kOndrel, 6).Built());
    EXPECT_FALSE(data->SelectHoleRange(kOndrel, 6).Built());
    // Without the user-code flag the map is not needed.
    EXPECT_TRUE(data->GetHoles(kOndrel, 6, true, false, true).Built());

    // The smallest map that will do: an object with the expected name and one UserCode parameter.
    // The parameter is a child of map and is deleted with it.
    QObject map;
    map.setObjectName("ParamWLess");
    auto* codes = new TParameter(&map);
    codes->setObjectName("UserCode");
    // Together these values give the range 100-215 expected below. That is 116 addresses, or 29
    // steps of 4, and not the 128 that 32 items of 4 would take.
    codes->SetAddress(100);
    codes->SetItemCount(32);
    codes->SetItemOffset(4);
    RegisterParamModule("ParamWLess", &map);
    // The map's range takes the place of 3158-3163 and keeps its position, so the list is no
    // longer in ascending order.
    EXPECT_EQ(Lines(data->GetHoles(kOndrel, 6, true, true, true)),
              Split("320-1295, 1872-1887, 100-215, 3168-4076, 4077-4095"));
    // Index 3 is where type 11 otherwise has 3671-3674; the range from the map stands in for it
    // there too.
    EXPECT_EQ(Lines(data->GetHoles(kCp55, 11, true, true, true)).at(3), "100-215");
    // Must happen before map goes out of scope, or the registry would keep a pointer to a
    // destroyed object.
    UnregisterParamModule(&map);

    // The newest types keep their user-code areas in the US edition.
    EXPECT_EQ(Lines(data->GetHoles(kLevel0, 10, true, true, true)).size(), 17);
}

TEST_F(HolesTest, UploadCompareAndUsedRanges)
{
    // The results are computed while the table is being filled, all with USEdition off, and the
    // loop below merely compares them. For type 6 the lists differ by purpose: upload gives just
    // 3168-4076, while compare adds 320-1295 and 3158-3163. Upload for type 15 writes 0989-1007 at
    // level 2 but 989-1007 at level 0, so the padding follows the list in use.
    struct Case {
        const char* what;
        RangeList result;
        const char* expected;
    } cases[] = {
        {"upload 10 level 4", data->GetUploadHoles(kLevel4, 10),
         "3-3, 68-79, 686-686, 749-751, 766-767, 794-799, 989-1007, 1127-1134, 3568-4062"},
        {"upload 10 level 0", data->GetUploadHoles(kLevel0, 10),
         "3-3, 68-79, 685-686, 749-751, 754-767, 794-799, 833-863, 989-1007, 1126-1134, 3472-4062"},
        {"upload 10 gprs", data->GetUploadHoles(kGprs, 10), "989-1007"},
        {"upload 10 first", data->GetUploadHoles(kFirst, 10), "3920-4063"},
        {"upload 6", data->GetUploadHoles(kOndrel, 6), "3168-4076"},
        {"upload 11", data->GetUploadHoles(kCp55, 11), "1549-1549, 3685-3693, 3920-4063, 4066-4076"},
        {"upload 15 level 2", data->GetUploadHoles(kSleddon2, 15), "0989-1007"},
        {"upload 15 level 0", data->GetUploadHoles(kSleddon0, 15), "989-1007"},
        {"upload 2", data->GetUploadHoles("S2.10", 2), ""},
        {"device area 6", data->SelectHoleRange(kOndrel, 6), "320-1295"},
        {"device area 10 first", data->SelectHoleRange(kFirst, 10), "560-1855"},
        {"device area 11", data->SelectHoleRange(kCp55, 11), "326-1541"},
        {"device area 15", data->SelectHoleRange(kSleddon0, 15), "2816-3135"},
        {"device area 10 level 2", data->SelectHoleRange(kLevel2, 10), "1104-1118"},
        {"compare 10 level 4", data->GetCompareHoles(kLevel4, 10, false),
         "3-3, 54-57, 68-79, 480-511, 660-669, 686-686, 749-751, 766-767, 794-799, 989-1007, 1127-1134, 2816-3135, "
         "3248-3263, 3424-3439, 3568-4062, 4063-4095"},
        {"compare 10 gprs", data->GetCompareHoles(kGprs, 10, true),
         "54-57, 68-79, 658-671, 681-688, 747-751, 754-767, 794-800, 833-927, 989-1007, 1126-1134, 2816-3135, "
         "3248-3263, 3411-4062"},
        {"compare 6", data->GetCompareHoles(kOndrel, 6, true), "320-1295, 3158-3163, 3168-4076"},
        {"compare 11", data->GetCompareHoles(kCp55, 11, true),
         "326-1541, 1549-1549, 3671-3674, 3685-3693, 3920-4063, 4066-4076"},
        {"compare 15 level 0", data->GetCompareHoles(kSleddon0, 15, true),
         "3-3, 54-57, 658-671, 865-927, 989-1007, 2816-3135, 3248-3263, 3411-4062"},
        {"compare 15 level 2", data->GetCompareHoles(kSleddon2, 15, true),
         "3-3, 54-57, 68-79, 658-671, 686-688, 747-751, 756-767, 794-799, 833-896, 989-1007, 1104-1118, 1127-1131, "
         "1232-1519, 3459-4062"},
        {"compare 2", data->GetCompareHoles("S2.10", 2, true), ""},
    };
    for (const Case& c : cases) {
        // Shows the label of the row when a comparison fails, since the ranges alone do not tell
        // which call they came from.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lines(c.result), Split(c.expected));
    }
    // GetUsedRanges takes no arguments and goes by the type set in the data object. For type 15
    // the two ranges are what is left of 0-4095 without the device area: 2815 ends just before
    // 2816, and 3136 follows 3135.
    data->CPType = 15;
    EXPECT_EQ(Lines(data->GetUsedRanges()), QStringList({"0-2815", "3136-4095"}));
    data->CPType = 2;
    // For type 2 the number of ranges is checked, not their limits.
    EXPECT_EQ(Lines(data->GetUsedRanges()).size(), 5);
    // The link reaches the lists through the service the module installed.
    EXPECT_EQ(HoleService(), data.get());
}

}  // namespace
