// The comparison of the open file with another: which bytes are listed, the dialog's list of
// files, and the hex compare report as printed.

#include "foundation/StandardComponents.h"
#include "reports/Compare.h"
#include "reports/CompareImages.h"
#include "tests/reports/CommandsFixture.h"
#include "tests/reports/ReportText.h"

#include <QPushButton>

namespace pravel::test {
namespace {

// Checks the comparison at two levels: CompareImageBytes called directly on small images, and the
// Compare dialog driven over stored files with its report read back from the PDF. The helpers
// build images whose differences are known in advance, so the expected addresses can be written
// down or computed. Dialog tests start the program, add the files and open the one that becomes
// (A) before Compare runs. The image is taken by value here, so the caller's copy stays as it was.
QByteArray withBytes(QByteArray image, std::initializer_list<std::pair<int, int>> changes)
{
    for (const auto& [address, value] : changes)
        image[address] = char(value);
    return image;
}

// Keeps the order of the rows, so comparing the result with an expected vector checks the order as
// well as the addresses.
std::vector<int> addresses(const std::vector<HexRow>& rows)
{
    std::vector<int> out;
    for (const HexRow& r : rows)
        out.push_back(r.address);
    return out;
}

// Both ends are included: range(8, 31, {20}) gives 8 to 19 and 21 to 31, 23 addresses.
std::vector<int> range(int first, int last, std::initializer_list<int> except = {})
{
    std::vector<int> out;
    for (int a = first; a <= last; ++a) {
        if (std::find(except.begin(), except.end(), a) == except.end())
            out.push_back(a);
    }
    return out;
}

// Byte i holds i + 1, so the 32-byte image used below runs from 0x01 to 0x20 and has no zero.
// Setting any of its bytes to 0 is therefore a real difference.
QByteArray counting(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i + 1);
    return b;
}

// setUp changes a comparison that starts with two equal images; listed is the exact result
// expected, in ascending order.
struct ByteCase {
    const char* name;
    std::function<void(ByteComparison&)> setUp;
    std::vector<int> listed;
};

TEST(CompareBytes, ListsTheAddressesThatCount)
{
    const QByteArray a = counting(32);
    const std::vector<ByteCase> cases = {
        {"only the differing bytes", [&](ByteComparison& c) { c.b = withBytes(a, {{3, 0}, {10, 0xFF}}); }, {3, 10}},
        {"all data lists every byte", [&](ByteComparison& c) { c.allData = true; }, range(0, 31)},
        {"a shorter (B) reads as 0x00 past its end",
         [&](ByteComparison& c) {
             // Addresses 8 to 31 of (A) are set against 0x00. Address 20 is made 0x00 in (A) too,
             // so it alone counts as equal and drops out.
             c.a = withBytes(a, {{20, 0}});
             c.b = a.left(8);
         },
         range(8, 31, {20})},
        {"a longer (B) is cut to the open image", [&](ByteComparison& c) { c.b = a + QByteArray(8, 'x'); }, {}},
        {"the first address can be left out",
         [&](ByteComparison& c) {
             // Addresses 0 and 1 both differ, but the comparison begins at 1, so only 1 is listed.
             c.start = 1;
             c.b = withBytes(a, {{0, 0}, {1, 0}});
         },
         {1}},
        {"left-out ranges are never listed",
         [&](ByteComparison& c) {
             // The ranges include both ends and win over allData: of 32 addresses, 5 to 7 and 30
             // to 31 go, which leaves 27.
             c.allData = true;
             c.leftOut = {{5, 7}, {30, 31}};
         },
         range(0, 29, {5, 6, 7})},
        {"compare holes are passed over",
         [&](ByteComparison& c) {
             // The holes cover the differences at 5 and 21 and leave 12. The entry that is no
             // range must not stop the ones after it from working.
             c.b = withBytes(a, {{5, 0}, {12, 0}, {21, 0}});
             c.skipRanges = StringList(QStringList{"4-9", "junk", "20-22"});
         },
         {12}},
        {"a wireless comparison stops at the first difference",
         [&](ByteComparison& c) {
             c.wireless = true;
             c.b = withBytes(a, {{4, 0}, {9, 0}});
         },
         {4}},
        {"of a device record only the first four bytes count, holes or not",
         [&](ByteComparison& c) {
             // The record starts at 16, so only 16 to 19 count: 17 is listed although a hole
             // covers it, while 22 and 31 are not.
             c.deviceRange = std::make_pair(16, 31);
             c.skipRanges = StringList(QStringList{"16-31"});
             c.b = withBytes(a, {{17, 0}, {22, 0}, {31, 0}});
         },
         {17}},
    };
    for (const ByteCase& t : cases) {
        ByteComparison c;
        c.a = a;
        c.b = a;
        t.setUp(c);
        EXPECT_EQ(addresses(CompareImageBytes(c)), t.listed) << t.name;
    }
}

TEST(CompareBytes, RowsCarryBothBytesInUpperCaseHex)
{
    // The third byte is 0x10 in both images, so two rows are expected. In a row, value comes from
    // (A) and value2 from (B).
    ByteComparison c;
    c.a = QByteArray::fromHex("00ab10");
    c.b = QByteArray::fromHex("ff0a10");
    const std::vector<HexRow> rows = CompareImageBytes(c);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(HexByte(rows[0].value), "00");
    EXPECT_EQ(HexByte(*rows[0].value2), "FF");
    EXPECT_EQ(HexByte(rows[1].value), "AB");
    EXPECT_EQ(HexByte(*rows[1].value2), "0A");
}

class CompareTest : public ReportsTest {
protected:
    static QStringList listed(TfrmCompare& d)
    {
        QStringList names;
        for (int row = 0; row < d.ColLView->RowCount(); ++row)
            names.append(d.ColLView->Caption(row));
        return names;
    }

    // The (B) file chosen and printed; the printed rows, address -> "(B) (A)".
    std::map<int, QString> printComparison(const QString& other, bool allData = false)
    {
        std::map<int, QString> rows;
        // The printing and reading back happen inside the callback, because the dialog and its
        // report no longer exist when Compare returns. Only the copied rows outlive it.
        Compare([&](TfrmCompare& d) {
            ChooseFile(d, other);
            // Index 1 of the view is all data, index 0 only the differences.
            d.View->SetItemIndex(allData ? 1 : 0);
            d.PrintClick(d.Print);
            EXPECT_NE(DynFormInstance(QStringLiteral("repComp")), nullptr) << "kept while the dialog is open";
            rows = PrintedRows(PrintedText(), 2);
        });
        return rows;
    }
};

TEST_F(CompareTest, TheListOffersFilesOfTheSameTypeAndLevelOnly)
{
    StartProgram();
    const QByteArray image = Pattern(118);
    const int open = AddFile("Open Level 2", 1, image, "S150");
    AddFile("Same Level", 1, image, "S160");
    AddFile("Lower Level", 1, image, "S110");
    AddFile("Other Type", 14, Pattern(742), "FH020400");
    OpenFile(open);
    Compare([&](TfrmCompare& d) {
        const QStringList names = listed(d);
        EXPECT_TRUE(names.contains("Open Level 2")) << "the open file itself may be chosen";
        EXPECT_TRUE(names.contains("Same Level"));
        EXPECT_FALSE(names.contains("Lower Level"));
        EXPECT_FALSE(names.contains("Other Type"));
        EXPECT_TRUE(d.Preview->isEnabled());
        EXPECT_TRUE(d.Print->isEnabled());
    });
}

TEST_F(CompareTest, TheHexReportListsExactlyTheDifferingBytes)
{
    StartProgram();
    // With seed 7 the bytes at 0, 100, 320 and 741 are 0x07, 0x6B, 0x47 and 0xEC, so each of the
    // four replacements below is a real change. Address 0 is then expected to print as "5A 07".
    const QByteArray a = Pattern(742, 7);
    OpenFile(AddFile("Shop A", 14, a, "FH020400"));
    AddFile("Shop B", 14, withBytes(a, {{0, 0x5A}, {100, 0x00}, {320, 0xC3}, {741, 0x01}}), "FH020400");

    const std::map<int, QString> rows = printComparison("Shop B");
    const std::map<int, QString> expected = {
        {0, "5A " + HexByte(quint8(a[0]))},
        {100, "00 " + HexByte(quint8(a[100]))},
        {320, "C3 " + HexByte(quint8(a[320]))},
        {741, "01 " + HexByte(quint8(a[741]))},
    };
    EXPECT_EQ(rows, expected);
    const QString text = PrintedText();
    EXPECT_TRUE(text.contains("Only Differences"));
    EXPECT_TRUE(text.contains("Shop A")) << "the open file is (A)";
    EXPECT_TRUE(text.contains("Shop B")) << "the chosen file is (B)";
    EXPECT_EQ(Data1->ParData->Buffer(), a) << "the open image is untouched";
}

TEST_F(CompareTest, AllDataListsEveryAddressAndAShorterFileReadsAsZeros)
{
    StartProgram();
    QByteArray a = Pattern(742, 1);
    // The pattern would give 0x59 here. A zero in (A) past the end of (B) shows up in the all-data
    // list but not among the differences.
    a[600] = 0;
    OpenFile(AddFile("Shop A", 14, a, "FH020400"));
    AddFile("Short", 14, a.left(500), "FH020400");

    std::map<int, QString> rows = printComparison("Short", true);
    ASSERT_EQ(rows.size(), 742u);
    EXPECT_EQ(rows.begin()->first, 0);
    EXPECT_EQ(rows.rbegin()->first, 741);
    EXPECT_EQ(rows[600], "00 00");
    EXPECT_TRUE(PrintedText().contains("All Data"));

    rows = printComparison("Short");
    std::vector<int> listed;
    for (const auto& [address, bytes] : rows)
        listed.push_back(address);
    std::vector<int> nonZero;
    // The pattern has a zero of its own at 511, since 512 & 0xFF is 0. The expected list is
    // therefore computed from the image: of the 242 addresses past the end of (B), 511 and 600
    // drop out and 240 remain.
    for (int i = 500; i < 742; ++i) {
        if (a[i] != 0)
            nonZero.push_back(i);
    }
    EXPECT_EQ(listed, nonZero) << "past the end of (B) only the bytes that are not 0x00";
    EXPECT_EQ(std::count(nonZero.begin(), nonZero.end(), 600), 0);
}

TEST_F(CompareTest, ATechnicianSeesNoUserCodesOfAnyTarselType)
{
    StartProgram();
    // None of the four changed bytes is zero in this pattern, so all of them differ. 315 and 377
    // are the two ends of the hidden range, and 378 is the first address after it, which must
    // still be listed.
    const QByteArray a = Pattern(742, 3);
    OpenFile(AddFile("Shop A", 12, a, "FH020400"));
    AddFile("Shop B", 12, withBytes(a, {{10, 0}, {315, 0}, {377, 0}, {378, 0}}), "FH020400");
    Data1->AccessLevel = 2;

    const std::map<int, QString> rows = printComparison("Shop B");
    std::vector<int> listed;
    for (const auto& [address, bytes] : rows)
        listed.push_back(address);
    EXPECT_EQ(listed, std::vector<int>({10, 378}));
}

TEST_F(CompareTest, EqualFilesPrintNothing)
{
    StartProgram();
    const QByteArray a = Pattern(742, 5);
    OpenFile(AddFile("Shop A", 14, a, "FH020400"));
    AddFile("Twin", 14, a, "FH020400");
    // The message comes up while the dialog is open, so its answer has to be queued before Compare
    // starts.
    prompter.AnswerMessage(mrOk);
    Compare([&](TfrmCompare& d) {
        ChooseFile(d, "Twin");
        // The button passed in tells PrintClick which command was chosen. With no rows the report
        // form must be gone already here, unlike after a real print, where it stays until the
        // dialog closes.
        d.PrintClick(d.Preview);
        EXPECT_EQ(DynFormInstance(QStringLiteral("repComp")), nullptr);
    });
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"There is nothing to print."}));
    EXPECT_EQ(pdf.printed, 0);
}

}  // namespace
}  // namespace pravel::test
