/*
 * Checks the helpers for text lists, dates, number and hex conversion, file lists, Base64 and text
 * scrambling, mostly by comparing exact results for ordinary and odd input. The file tests work in
 * a temporary folder and read the files back after each step, to show what a copy, rename or
 * delete changed and what a failed one left alone. The date stamps depend on the global
 * ListDateFormat, which has to be set before each group of calls.
 */
#include "foundation/Base64.h"
#include "foundation/Utils.h"
#include "foundation/scramble/ScrambleText.h"
#include "platform/IntParse.h"

#include <gtest/gtest.h>

#include "tests/common/Fixtures.h"

#include <QDir>
#include <QFile>

using namespace pravel;

namespace {

// The result is the index of the line, not of the item within it, and -1 when no line holds the
// number. An item that cannot be read as a number throws instead of being skipped.
TEST(RangeLists, FindTheLineHoldingANumber)
{
    const StringList list{"1,2,3", "[20-29],40", "[7],50"};
    EXPECT_EQ(FindRangeEntry(25, list), 1);
    EXPECT_EQ(FindRangeEntry(40, list), 1);
    EXPECT_EQ(FindRangeEntry(2, list), 0);
    EXPECT_EQ(FindRangeEntry(4, list), -1);
    EXPECT_EQ(FindRangeEntry(7, list), -1);  // "[7]" has no range: skipped
    EXPECT_EQ(FindRangeEntry(50, list), 2);
    EXPECT_THROW(FindRangeEntry(1, StringList{"x"}), ConvertError);
    // Numbers go to the conversion as they stand: blanks in front pass, blanks behind do not.
    EXPECT_EQ(FindRangeEntry(40, StringList{"[20-29], 40"}), 0);
    EXPECT_THROW(FindRangeEntry(5, StringList{"5 ,6"}), ConvertError);
    EXPECT_THROW(FindRangeEntry(25, StringList{"[20-29 ]"}), ConvertError);
    // A "[" item without its own dash is passed over only when no dash follows in the line.
    EXPECT_EQ(FindRangeEntry(12, StringList{"[12,40", "12"}), 1);
    // The first item meets the dash of the second one, so the line throws although 25 lies in its
    // valid range.
    EXPECT_THROW(FindRangeEntry(25, StringList{"[12,[20-29]"}), ConvertError);
}

TEST(NameValueLists, SearchAndEdit)
{
    StringList list{"Zone 1=5", "a=b=c", "Front=12", "Back=0x0C"};
    EXPECT_EQ(FindListLine(list, "12"), 2);
    EXPECT_EQ(FindListLine(list, "B"), -1);  // letter case counts
    EXPECT_EQ(FindEntryByValue(&list, 5), 0);
    EXPECT_EQ(FindEntryByValue(nullptr, 5), -1);

    SetListEntryName(list, 0, "Front Door");
    EXPECT_EQ(list[0], "Front Door=5");
    SetListEntryName(list, 1, "x");
    EXPECT_EQ(list[1], "x=c");  // the last "=" counts
    // Without a "=" there is no old name to replace, so the new one is put in front of the whole
    // text.
    StringList plain{"noequals"};
    SetListItemName(plain, 0, "N");
    EXPECT_EQ(plain[0], "Nnoequals");

    // Only the first match in a line is replaced, whatever its letter case, and a line without "="
    // stays as it is.
    StringList texts{"Zone zone=zone", "no equals zone", "ZONE=x"};
    ReplaceListText(texts, "zone", "Area");
    EXPECT_EQ(texts.Lines(), QStringList({"Area zone=zone", "no equals zone", "Area=x"}));

    StringList codes{"A=1", "B=12", "C=3"};
    EXPECT_TRUE(DeleteEntryByValue(&codes, 12));
    EXPECT_EQ(codes.Lines(), QStringList({"A=1", "C=3"}));
    // The entry went with the first call, so the same value is no longer found. A null list also
    // gives false.
    EXPECT_FALSE(DeleteEntryByValue(&codes, 12));
    EXPECT_FALSE(DeleteEntryByValue(nullptr, 1));
}

TEST(Dates, LeapYearsAndValidDates)
{
    // 2000 is a leap year because 400 divides it; 1900 is not, as 100 divides it but 400 does not.
    EXPECT_TRUE(ValidDate(29, 2, 2000));
    EXPECT_TRUE(ValidDate(29, 2, 2024));
    EXPECT_FALSE(ValidDate(29, 2, 1900));
    EXPECT_FALSE(ValidDate(29, 2, 2023));
    EXPECT_TRUE(ValidDate(31, 12, 2023));
    EXPECT_FALSE(ValidDate(31, 4, 2023));
    EXPECT_FALSE(ValidDate(0, 1, 2023));
    EXPECT_FALSE(ValidDate(1, 13, 2023));
}

TEST(Dates, DateStampFollowsTheListPattern)
{
    const QDateTime t(QDate(2026, 3, 7), QTime(9, 5));
    ListDateFormat = "dd/MM/yyyy";
    EXPECT_EQ(FormatDateStamp(t, 0), "07/03/2026 09:05");
    EXPECT_EQ(FormatDateStamp(t, dsNoTime), "07/03/2026");
    EXPECT_EQ(FormatDateStamp(t, dsNoTime | dsNoYear), "07/03");
    ListDateFormat = "yyyy-MM-dd";
    EXPECT_EQ(FormatDateStamp(t, dsNoTime), "2026-03-07");
    EXPECT_EQ(FormatDateStamp(t, dsNoTime | dsNoYear), "03-07");  // the year's separator goes too
    // Short forms are widened: M and d become two digits, yy becomes four, and the quotes vanish.
    ListDateFormat = "M/d/yy''";
    EXPECT_EQ(FormatDateStamp(t, dsNoTime), "03/07/2026");
    ListDateFormat.clear();
    // With an empty pattern no date is left, just the blank and the time behind it.
    EXPECT_EQ(FormatDateStamp(t, 0), " 09:05");
}

TEST(Numbers, TemperatureConversionRoundsCelsiusAwayFromZero)
{
    // (40 - 32) * 5 / 9 is 4.44 and gives 5; (31 - 32) * 5 / 9 is -0.56 and gives -1. The other
    // way, 5 * 9 / 5 + 32 = 41.
    EXPECT_EQ(ConvertTemperature(41, false), 5);
    EXPECT_EQ(ConvertTemperature(40, false), 5);
    EXPECT_EQ(ConvertTemperature(31, false), -1);
    EXPECT_EQ(ConvertTemperature(32, false), 0);
    EXPECT_EQ(ConvertTemperature(5, true), 41);
    EXPECT_EQ(ConvertTemperature(-7, true), 20);  // -63/5 truncates to -12
}

TEST(Devices, GsmEngineText)
{
    // Byte 12 selects the engine, and bytes 13 and 14 are the version, the second padded to two
    // digits: 3 and 5 read as 3.05. An engine byte of 0x38 still shows the version, while 7 gives
    // no text at all.
    QByteArray record(15, '\0');
    record[12] = char(0x10);
    record[13] = 3;
    record[14] = 5;
    EXPECT_EQ(GsmEngineText(record), "GSM Engine: MC55i version 3.05");
    record[12] = char(0x38);
    EXPECT_EQ(GsmEngineText(record), "GSM Engine: Unknown version 3.05");
    record[12] = 7;
    EXPECT_EQ(GsmEngineText(record), "");
    EXPECT_EQ(GsmEngineText(QByteArray(15, '\xFF')), "");
    EXPECT_EQ(GsmEngineText(QByteArray(15, '\0')), "");
}

TEST(HexText, ConvertsBothWays)
{
    // Blanks separate the groups, and a single digit counts as a whole byte, so "a" is 0A. A group
    // that is too long or not hex empties the entire result, even when a good group came before
    // it.
    EXPECT_EQ(ConvertHexString("0D 0A", true), QByteArray("\r\n"));
    EXPECT_EQ(ConvertHexString("  0d   a  ", true), QByteArray("\r\n"));
    EXPECT_EQ(ConvertHexString("1FF", true), QByteArray());
    EXPECT_EQ(ConvertHexString("0D zz", true), QByteArray());
    EXPECT_EQ(ConvertHexString("   ", true), QByteArray());
    EXPECT_EQ(ConvertHexString("\r", false), QByteArray("0D  "));
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end.
    EXPECT_EQ(ConvertHexString(QByteArray("\x00\xFF", 2), false), QByteArray("00  FF  "));
}

TEST(FileLists, ListCopyDeleteAndRename)
{
    test::TempProgramFolder folder;
    folder.Write("src/Log.DB", "db");
    folder.Write("src/Log.PX", "px");
    folder.Write("src/other.txt", "x");
    StringList names;
    // The pattern finds the files although its letter case differs. The names are sorted next, so
    // the comparison does not depend on the order in which the folder lists them.
    ListFiles(folder.File("src/log.*"), names);
    names.Sort();
    EXPECT_EQ(names.Lines(), QStringList({"Log.DB", "Log.PX"}));

    QDir().mkpath(folder.File("dst"));
    folder.Write("dst/Log.PX", "old");
    // The last argument keeps files that already exist. The result is then false, although Log.DB,
    // which was not there yet, has been copied.
    EXPECT_FALSE(CopyFileList(folder.File("dst"), folder.File("src"), names, true));  // one existed
    EXPECT_EQ(folder.Read("dst/Log.PX"), "old");
    EXPECT_EQ(folder.Read("dst/Log.DB"), "db");
    EXPECT_TRUE(CopyFileList(folder.File("dst"), folder.File("src"), names, false));
    EXPECT_EQ(folder.Read("dst/Log.PX"), "px");

    // Each file takes the new base name and keeps its own extension.
    EXPECT_TRUE(RenameFileList(folder.File("dst"), names, "Cust"));
    EXPECT_EQ(folder.Read("dst/Cust.DB"), "db");
    EXPECT_FALSE(QFile::exists(folder.File("dst/Log.DB")));

    // One missing name makes the result false but does not stop the others from being deleted.
    EXPECT_FALSE(DeleteFileList(folder.File("src"), StringList{"Log.DB", "missing"}));
    EXPECT_FALSE(QFile::exists(folder.File("src/Log.DB")));
}

TEST(FileLists, AFileNamedAfterATextStaysInsideItsFolder)
{
    // Separators, reserved characters and control characters become "_", and dots and blanks at
    // both ends are cut off. So "../../etc/passwd" turns into ".._.._etc_passwd" and then loses
    // its two leading dots, while ".." has nothing left.
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"Corner Shop", "Corner Shop"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"..", ""},
        {" .hidden. ", "hidden"},
        {"A\\B:C*D?E\"F<G>H|I", "A_B_C_D_E_F_G_H_I"},
        {"Tab\there\nand there", "Tab_here_and there"},
        {"Магазин №5", "Магазин №5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNameFromText(QString::fromUtf8(c.text)), QString::fromUtf8(c.name)) << c.text;
    EXPECT_EQ(ProposedFilePath("/exports", "../Shop", ".zqe"), "/exports/_Shop.zqe");
    // When no name is left, the extension is dropped too and the folder alone is proposed.
    EXPECT_EQ(ProposedFilePath("/exports", " .. ", ".zqe"), "/exports");
}

TEST(FileLists, AFailedCopyLeavesTheTargetAsItWas)
{
    test::TempProgramFolder folder;
    const QByteArray big(256 * 1024, 'n');
    folder.Write("src/Cust.DB", big);
    QDir().mkpath(folder.File("src/Cust.PX"));  // cannot be read as a file
    folder.Write("src/Lang.DB", "new lang");
    // Resets the target before each round; each file holds its own name, so a mixed-up or replaced
    // file shows at once.
    const auto live = [&folder] {
        for (const char* name : {"Cust.DB", "Cust.PX", "Log.DB", "Lang.DB"})
            folder.Write(QStringLiteral("dst/") + QLatin1String(name), QByteArray("live ") + name);
    };
    // Lists all files of the target, so that a partial or temporary file left by a failed copy
    // would be noticed.
    const auto targetFiles = [&folder] { return QDir(folder.File("dst")).entryList(QDir::Files, QDir::Name); };

    live();
    // Log.DB is missing in the source, Cust.PX is unreadable; the others are still copied.
    EXPECT_FALSE(CopyFileList(folder.File("dst"), folder.File("src"), {"Cust.PX", "Log.DB", "Lang.DB"}, false));
    EXPECT_EQ(folder.Read("dst/Cust.PX"), "live Cust.PX");
    EXPECT_EQ(folder.Read("dst/Log.DB"), "live Log.DB");
    EXPECT_EQ(folder.Read("dst/Lang.DB"), "new lang");
    EXPECT_EQ(targetFiles(), QStringList({"Cust.DB", "Cust.PX", "Lang.DB", "Log.DB"}));

    live();
    {
        // The disk fills up halfway through the copy.
        test::FileSizeLimit full(big.size() / 2);
        EXPECT_FALSE(CopyFileList(folder.File("dst"), folder.File("src"), {"Cust.DB"}, false));
    }
    EXPECT_EQ(folder.Read("dst/Cust.DB"), "live Cust.DB");
    EXPECT_EQ(targetFiles(), QStringList({"Cust.DB", "Cust.PX", "Lang.DB", "Log.DB"}));

    EXPECT_TRUE(CopyFileList(folder.File("dst"), folder.File("src"), {"Cust.DB"}, false));
    EXPECT_EQ(folder.Read("dst/Cust.DB"), big);
}

TEST(FileLists, RenameNeverReplacesAFile)
{
    test::TempProgramFolder folder;
    folder.Write("a.db", "a");
    folder.Write("b.db", "b");
    folder.Write("c.px", "c");
    folder.Write("New.px", "existing");
    // a.db and b.db would both become New.db; c.px would replace New.px.
    EXPECT_FALSE(RenameFileList(folder.Path(), StringList{"a.db", "b.db", "c.px"}, "New"));
    // Even a.db, which could have taken New.db by itself, keeps its name: one clash stops the
    // whole list before anything is renamed.
    EXPECT_EQ(folder.Read("a.db"), "a");
    EXPECT_EQ(folder.Read("b.db"), "b");
    EXPECT_EQ(folder.Read("c.px"), "c");
    EXPECT_EQ(folder.Read("New.px"), "existing");
    EXPECT_FALSE(QFile::exists(folder.File("New.db")));
}

TEST(Base64, MatchesTheRfcVectors)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(EncodeBase64(plain), QByteArray(encoded)) << plain;
        EXPECT_EQ(DecodeBase64(encoded), QByteArray(plain)) << encoded;
    }
    // The zero bytes need an explicit length. 00 FF 00 gives "AP8A", and the remaining FF FE gives
    // "//4=".
    const QByteArray edges("\x00\xFF\x00\xFF\xFE", 5);
    EXPECT_EQ(EncodeBase64(edges), "AP8A//4=");
    EXPECT_EQ(DecodeBase64(EncodeBase64(edges)), edges);
}

TEST(Base64, DecodingQuirksTheStoredTextsRelyOn)
{
    // Line breaks are skipped wherever they stand between groups.
    EXPECT_EQ(DecodeBase64("Zm9v\r\nYmFy\r\n"), QByteArray("foobar"));
    EXPECT_EQ(DecodeBase64("Zg==Zm9v"), QByteArray("f"));  // stops after a padded group
    // A group whose third character alone is "=" gives one byte, and the groups after it count.
    EXPECT_EQ(DecodeBase64("QQ=AQUJD"), QByteArray("AABC"));
    EXPECT_EQ(DecodeBase64("Zm9vYg"), QByteArray("foo"));  // an incomplete group is dropped
}

TEST(Scrambler, RoundTripsEveryByteValue)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    // The first byte decides where in the table the scrambling starts, so each of its values is
    // tried in front of the same tail. A copy is kept because the text is changed in place.
    for (int first = 0; first < 256; ++first) {
        std::string text = all;
        text[0] = char(first);
        const std::string plain = text;
        ScrambleText(text, true);
        EXPECT_NE(text, plain);
        ScrambleText(text, false);
        ASSERT_EQ(text, plain) << first;
    }
    std::string one = "\xFF";
    ScrambleText(one, true);
    // 0xFF + 0x11 = 0x110, of which the low byte 0x10 stays.
    EXPECT_EQ(one, std::string("\x10"));  // only moved by 17, modulo 256
    ScrambleText(one, false);
    EXPECT_EQ(one, std::string("\xFF"));
    std::string empty;
    ScrambleText(empty, true);
    EXPECT_TRUE(empty.empty());
}

TEST(Scrambler, TheTablePositionDependsOnlyOnTheFirstPlainByte)
{
    // 'A' and the letter 20 places after it lead to the same table position, 'B' to another one.
    // The comparison starts at index 1 because the first bytes differ from the outset.
    std::string a = "A-same-tail";
    std::string b = std::string(1, char('A' + 20)) + "-same-tail";
    ScrambleText(a, true);
    ScrambleText(b, true);
    EXPECT_EQ(a.substr(1), b.substr(1));
    std::string c = "B-same-tail";
    ScrambleText(c, true);
    EXPECT_NE(a.substr(1), c.substr(1));
}

}  // namespace
