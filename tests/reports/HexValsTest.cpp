// The hex-values report of the main window's Print command: every byte of the open image under
// the model's title, less the user codes for a technician.

#include "params/DisplayNames.h"
#include "tests/reports/CommandsFixture.h"
#include "tests/reports/ReportText.h"

namespace pravel::test {
namespace {

class HexValsTest : public ReportsTest {};

TEST_F(HexValsTest, ListsEveryAddressAndByteAndHidesUserCodesFromATechnician)
{
    StartProgram();
    QByteArray image = Pattern(742, 0);
    image[0] = char(0x00);
    image[255] = char(0xFF);
    image[256] = char(0x0A);
    OpenFile(AddFile("Corner Shop", 14, image, "FH020400", "0123456"));

    ASSERT_TRUE(Trigger("FilePrint"));
    std::map<int, QString> rows = PrintedRows(PrintedText(), 1);
    ASSERT_EQ(rows.size(), 742u);
    for (int a = 0; a < 742; ++a)
        EXPECT_EQ(rows[a], QString::asprintf("%02X", quint8(image[a]))) << a;
    EXPECT_EQ(rows[255], "FF");
    EXPECT_EQ(rows[256], "0A");

    const QString text = PrintedText();
    const QString model = CPModelName(Data1->CPPar->FieldByName("CP_Name").AsString(), 14, "FH020400");
    EXPECT_TRUE(text.contains(model + " Parameter List")) << text.left(400).toStdString();
    EXPECT_FALSE(text.contains("5174KVN"));
    EXPECT_TRUE(text.contains("0123456")) << "the telephone number of the file";
    EXPECT_TRUE(text.contains("Corner Shop"));
    EXPECT_EQ(DynFormInstance(QStringLiteral("repHexVal")), nullptr);

    // A second print shows only its own rows. Type 14 keeps its 32 user records and the access
    // code at 369 to 499.
    Data1->AccessLevel = 2;
    ASSERT_TRUE(Trigger("FilePrint"));
    rows = PrintedRows(PrintedText(), 1);
    EXPECT_EQ(rows.size(), 742u - 131u);
    EXPECT_TRUE(rows.count(368));
    EXPECT_FALSE(rows.count(369));
    EXPECT_FALSE(rows.count(499));
    EXPECT_TRUE(rows.count(500));
    EXPECT_EQ(pdf.printed, 2);
}

}  // namespace
}  // namespace pravel::test
