/*
 * Writes small INI files into a temporary folder, reads and edits them through IniFile, and
 * compares both the returned values and the raw bytes on disk. Bytes matter because an edit has to
 * keep the encoding, the line ends and the lines it does not touch. Writes reach the file at once,
 * so the tests check them with a second object or by reading the file directly. Each test has its
 * own folder; what they share is the system code page, which the test that changes it sets back to
 * 1252.
 */
#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "tests/common/Fixtures.h"

using pravel::IniFile;
using pravel::StringList;

namespace {

// Several lines are there to trip a reader: Caption occurs twice in its section, [general] repeats
// an earlier heading in other letter case, a comment looks like a key, and one line has no equals
// sign. The tests below rely on this order and on the CR LF ends.
const QByteArray kSample =
    "; site settings\r\n"
    "[General]\r\n"
    "Caption = My Pravel \r\n"
    "caption=second\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Hex=0x1F\r\n"
    "Dollar=$10\r\n"
    "Bad=12a\r\n"
    "; Commented=1\r\n"
    "raw line without equals\r\n"
    "\r\n"
    "[SupportedCPs]\r\n"
    "SupportedCPTypes=1,2,3\r\n"
    "[general]\r\n"
    "Caption=duplicate section\r\n";

struct ReadCase {
    const char* section;
    const char* key;
    const char* expected;
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, ReadsAsTheOldIniDid)
{
    pravel::test::TempProgramFolder folder;
    const IniFile ini(folder.Write("PravelCS.ini", kSample));
    const ReadCase& c = GetParam();
    // The default is a text that occurs nowhere in the sample, so a key that was not found cannot
    // be mistaken for an empty value.
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), QString::fromUtf8(c.expected))
        << c.section << "/" << c.key;
}

INSTANTIATE_TEST_SUITE_P(
    IniFile, IniRead,
    ::testing::Values(ReadCase{"General", "Caption", "My Pravel"},  // trimmed; the first key counts
                      ReadCase{"GENERAL", "CAPTION", "My Pravel"},  // names ignore letter case
                      ReadCase{"General", "Quoted", "  spaced  "},  // one pair of quotes removed
                      ReadCase{"General", "Commented", "<default>"},
                      ReadCase{"General", "raw line without equals", "<default>"},
                      ReadCase{"General", "Missing", "<default>"},
                      ReadCase{"Missing", "Caption", "<default>"},
                      ReadCase{"SupportedCPs", "SupportedCPTypes", "1,2,3"}));

TEST(IniFile, IntegersAcceptDecimalAndBothHexFormsElseTheDefault)
{
    pravel::test::TempProgramFolder folder;
    const IniFile ini(folder.Write("a.ini", kSample));
    EXPECT_EQ(ini.ReadInteger("General", "Hex", -1), 31);
    EXPECT_EQ(ini.ReadInteger("General", "Dollar", -1), 16);
    // "12a" is refused as a whole and gives the default; its leading 12 is not used.
    EXPECT_EQ(ini.ReadInteger("General", "Bad", -1), -1);
    EXPECT_EQ(ini.ReadInteger("General", "Missing", 7), 7);
    // Values other than 1 can count as true as well: 0x1F reads as 31.
    EXPECT_TRUE(ini.ReadBool("General", "Hex", false));
    EXPECT_FALSE(ini.ReadBool("General", "Missing", false));
}

TEST(IniFile, SectionListingsKeepFileOrderAndSkipComments)
{
    pravel::test::TempProgramFolder folder;
    const IniFile ini(folder.Write("a.ini", kSample));
    // The second [general] is the same section by name, so it is not listed again.
    EXPECT_EQ(ini.ReadSections().Lines(), QStringList({"General", "SupportedCPs"}));
    // Caption is listed once although two lines carry it, and the line without an equals sign is
    // no key.
    EXPECT_EQ(ini.ReadSection("general").Lines(), QStringList({"Caption", "Quoted", "Hex", "Dollar", "Bad"}));
    EXPECT_EQ(ini.ReadSectionValues("General")[0], "Caption=My Pravel");
    // Unlike the key listing, the raw lines keep duplicates, quotes and the line without an equals
    // sign. Only outer blanks, comments and empty lines are dropped.
    EXPECT_EQ(ini.ReadSectionLines("General").Lines(),
              QStringList({"Caption = My Pravel", "caption=second", "Quoted=\"  spaced  \"", "Hex=0x1F", "Dollar=$10",
                           "Bad=12a", "raw line without equals"}));
    EXPECT_TRUE(ini.SectionExists("supportedcps"));
    EXPECT_TRUE(ini.ValueExists("General", "hex"));
    EXPECT_FALSE(ini.ValueExists("General", "Commented"));
}

TEST(IniFile, WritesGoToTheFileAtOnceAndKeepEverythingElse)
{
    pravel::test::TempProgramFolder folder;
    const QString path = folder.Write("Pravel.ini", kSample);
    IniFile ini(path);
    // The match ignores letter case, but the line is rewritten with the caller's spelling:
    // "Hex=0x1F" becomes "hex=0x20".
    ASSERT_TRUE(ini.WriteString("general", "hex", "0x20"));
    ASSERT_TRUE(ini.WriteInteger("SupportedCPs", "Count", 3));
    // The section does not exist yet and is added at the end of the file. The single quote mark in
    // front of the name belongs to the key and must survive both writing and reading.
    ASSERT_TRUE(ini.WriteBool("LastFiles", "\"Smith", true));

    // Another object on the same file sees the writes at once.
    const IniFile other(path);
    EXPECT_EQ(other.ReadInteger("General", "Hex", 0), 32);
    EXPECT_EQ(other.ReadString("SupportedCPs", "Count", ""), "3");
    EXPECT_EQ(other.ReadString("LastFiles", "\"Smith", ""), "1");

    const QByteArray text = folder.Read("Pravel.ini");
    EXPECT_TRUE(text.startsWith("; site settings\r\n[General]\r\n"));
    EXPECT_TRUE(text.contains("hex=0x20\r\n"));
    EXPECT_TRUE(text.contains("raw line without equals\r\n"));
    // A new key goes directly behind the last line of its section, ahead of the next heading.
    EXPECT_TRUE(text.contains("SupportedCPTypes=1,2,3\r\nCount=3\r\n"));
    EXPECT_TRUE(text.endsWith("[LastFiles]\r\n\"Smith=1\r\n"));

    // One call removes only the first of the two Caption lines, so the second one becomes the
    // value that is read.
    ASSERT_TRUE(ini.DeleteKey("General", "Caption"));
    EXPECT_EQ(ini.ReadString("General", "Caption", ""), "second");
    ASSERT_TRUE(ini.EraseSection("LastFiles"));
    EXPECT_FALSE(ini.SectionExists("LastFiles"));
}

TEST(IniFile, ASectionWrittenAsLinesKeepsDuplicateKeysAndItsPlace)
{
    pravel::test::TempProgramFolder folder;
    const QString path = folder.Write("Pravel.ini", "[A]\nk=1\n\n[LastFiles]\n\"Old=3\n\n[B]\nk=2\n");
    IniFile ini(path);
    // The body of the section is replaced as a whole, while its heading keeps the spelling in the
    // file and the empty line before [B] stays. Both "Home lines are kept, since the lines are not
    // merged by key.
    ASSERT_TRUE(ini.WriteSectionLines("lastfiles", StringList{"\"Home=7", "\"Home=9"}));
    EXPECT_EQ(folder.Read("Pravel.ini"), QByteArray("[A]\nk=1\n\n[LastFiles]\n\"Home=7\n\"Home=9\n\n[B]\nk=2\n"));
    ASSERT_TRUE(ini.WriteSectionLines("New", StringList{"x=1"}));
    // A section that is added gets an empty line between it and the text before it.
    EXPECT_TRUE(folder.Read("Pravel.ini").endsWith("k=2\n\n[New]\nx=1\n"));
    // An empty list removes the heading too, not just the lines below it.
    ASSERT_TRUE(ini.WriteSectionLines("LastFiles", StringList()));
    EXPECT_FALSE(ini.SectionExists("LastFiles"));
    EXPECT_EQ(ini.ReadInteger("B", "k", 0), 2);
}

TEST(IniFile, SeesChangesMadeByAnotherWriterAndCreatesMissingFiles)
{
    pravel::test::TempProgramFolder folder;
    IniFile ini(folder.File("new.ini"));
    // Reading from a file that does not exist is no error; it gives the default.
    EXPECT_EQ(ini.ReadString("Configuration", "CommPort", "none"), "none");
    ASSERT_TRUE(ini.WriteString("Configuration", "CommPort", "2"));
    // A file created by a write gets plain LF line ends, as there is no existing style to follow.
    EXPECT_EQ(folder.Read("new.ini"), QByteArray("[Configuration]\nCommPort=2\n"));
    // The file is replaced behind the object's back. The next read must give 5000, so the object
    // may not answer from what it wrote itself.
    folder.Write("new.ini", "[Configuration]\nCommPort=5000\n");
    EXPECT_EQ(ini.ReadInteger("Configuration", "CommPort", 0), 5000);
}

// Builds the expected bytes by hand, byte order mark first, so the result does not depend on the
// byte order of the machine. For example, U+00FC becomes FC 00 in little-endian order and 00 FC in
// big-endian order.
QByteArray Utf16(const QString& text, bool bigEndian)
{
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

TEST(IniFile, AWrittenKeyKeepsTheFilesEncodingAndLineEnds)
{
    // Each row expects the old bytes plus one City line in the same encoding and with the same
    // line end. The letter ö shows the difference: F6 in code page 1252, C3 B6 in UTF-8.
    const QString before = QString::fromUtf8("[Customer]\r\nName=Müller\r\n");
    const QString after = QString::fromUtf8("[Customer]\r\nName=Müller\r\nCity=Köln\r\n");
    struct Case {
        const char* what;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"code page 1252, CR LF", "[Customer]\r\nName=M\xFCller\r\n", "[Customer]\r\nName=M\xFCller\r\nCity=K\xF6ln\r\n"},
        {"UTF-8, LF", before.toUtf8().replace("\r", ""), after.toUtf8().replace("\r", "")},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + before.toUtf8(), "\xEF\xBB\xBF" + after.toUtf8()},
        {"UTF-16 LE", Utf16(before, false), Utf16(after, false)},
        {"UTF-16 BE, LF", Utf16(QString(before).remove(QLatin1Char('\r')), true), Utf16(QString(after).remove(QLatin1Char('\r')), true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pravel::test::TempProgramFolder folder;
        IniFile ini(folder.Write("Pravel.ini", c.before));
        EXPECT_EQ(ini.ReadString("Customer", "Name", ""), QString::fromUtf8("Müller"));
        ASSERT_TRUE(ini.WriteString("Customer", "City", QString::fromUtf8("Köln")));
        // Hex text makes a failure show the differing bytes, including marks and line ends that
        // would not be visible otherwise.
        EXPECT_EQ(folder.Read("Pravel.ini").toHex(' '), c.after.toHex(' '));
        // A fresh object has to detect the encoding again from the bytes just written.
        EXPECT_EQ(IniFile(ini.FileName()).ReadString("Customer", "City", ""), QString::fromUtf8("Köln"));
    }
}

// A write changes the bytes of the line it writes and nothing else: a byte the code page has no
// character for, a comment, another line end or a last line without one all stay as they stand.
TEST(IniFile, AWriteChangesTheBytesOfItsOwnLineOnly)
{
    struct Case {
        int codePage;
        char stray;  // no character of the code page
    } cases[] = {{936, '\xFF'}, {1251, '\x98'}, {1252, '\x81'}, {1255, '\xFF'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        pravel::SetSystemCodePage(c.codePage);
        const QByteArray stray(1, c.stray);
        // The line ends are mixed on purpose: CR LF on most lines, a bare LF after
        // [Configuration], none after the last line. The stray byte sits in a value and in a
        // comment that also holds an equals sign, both outside the lines being written.
        const QByteArray before = "[Customer]\r\nName=Caf" + stray + "\r\n\r\n[Configuration]\nCommPort=2\r\n; " + stray +
                                  " =\r\nLast=1";
        pravel::test::TempProgramFolder folder;
        IniFile ini(folder.Write("Pravel.ini", before));
        ASSERT_TRUE(ini.WriteString("Configuration", "CommPort", "3"));
        EXPECT_EQ(folder.Read("Pravel.ini").toHex(' '), QByteArray(before).replace("CommPort=2", "CommPort=3").toHex(' '));
        // City goes in right behind Name, before the empty line that separates the sections.
        ASSERT_TRUE(ini.WriteString("Customer", "City", "Ko"));
        // The last line has no end, so "Last=1" must first get a CR LF; otherwise the new key
        // would run on in the same line as "Last=1Modem=1".
        ASSERT_TRUE(ini.WriteString("Configuration", "Modem", "1"));
        const QByteArray after = "[Customer]\r\nName=Caf" + stray + "\r\nCity=Ko\r\n\r\n[Configuration]\nCommPort=3\r\n; " +
                                 stray + " =\r\nLast=1\r\nModem=1\r\n";
        EXPECT_EQ(folder.Read("Pravel.ini").toHex(' '), after.toHex(' '));
        ASSERT_TRUE(ini.DeleteKey("Customer", "City"));
        // Erasing a section that is not there counts as success and leaves the bytes alone.
        ASSERT_TRUE(ini.EraseSection("Nowhere"));
        EXPECT_EQ(folder.Read("Pravel.ini").toHex(' '), QByteArray(after).replace("City=Ko\r\n", "").toHex(' '));
    }
    // The setting outlives this test, and others in the same process read eight-bit text by it.
    pravel::SetSystemCodePage(1252);

    // Files in Unicode keep their mixed line ends too.
    pravel::test::TempProgramFolder folder;
    const QString mixed = QString::fromUtf8("[A]\nk=1\r\nName=Müller");
    IniFile utf8(folder.Write("utf8.ini", mixed.toUtf8()));
    ASSERT_TRUE(utf8.WriteString("A", "k", "2"));
    EXPECT_EQ(folder.Read("utf8.ini"), QString(mixed).replace("k=1", "k=2").toUtf8());
    IniFile utf16(folder.Write("utf16.ini", Utf16(mixed, false)));
    // The rewritten line is the last one and has no line end; none may be added.
    ASSERT_TRUE(utf16.WriteString("A", "Name", "Ode"));
    EXPECT_EQ(folder.Read("utf16.ini").toHex(' '), Utf16(QString(mixed).replace(QString::fromUtf8("Müller"), "Ode"), false).toHex(' '));
}

// A line break in what is written would start a line of its own, read back as a key or section
// nobody wrote: it becomes a blank, for every caller.
TEST(IniFile, LineBreaksInWhatIsWrittenNeverMakeLinesOfTheirOwn)
{
    pravel::test::TempProgramFolder folder;
    const QString path = folder.Write("Pravel.ini", "[Configuration]\r\nCommPort=2\r\n");
    IniFile ini(path);
    // Each break character turns into one blank, so CR LF leaves two: "x  [Configuration]
    // CommPort=99".
    ASSERT_TRUE(ini.WriteString("Configuration", "ExportFolder", "x\r\n[Configuration]\r\nCommPort=99"));
    ASSERT_TRUE(ini.WriteString("Configuration", "Dial\nCommPort", "98"));
    // A section name is treated the same way. It is listed only up to its first closing bracket,
    // hence "TCP  [Configuration" below.
    ASSERT_TRUE(ini.WriteString("TCP\r\n[Configuration]", "Host", "h"));
    // One list entry stays one line, however many breaks it holds.
    ASSERT_TRUE(ini.WriteSectionLines("LastFiles", StringList{"\"Shop\r\n[Configuration]\r\nCommPort=97=5"}));

    const IniFile fresh(path);
    EXPECT_EQ(fresh.ReadInteger("Configuration", "CommPort", 0), 2);
    EXPECT_EQ(fresh.ReadString("Configuration", "ExportFolder", ""), "x  [Configuration]  CommPort=99");
    EXPECT_EQ(fresh.ReadString("Configuration", "Dial CommPort", ""), "98");
    EXPECT_EQ(fresh.ReadSections().Lines(), QStringList({"Configuration", "TCP  [Configuration", "LastFiles"}));
    EXPECT_EQ(fresh.ReadSectionLines("LastFiles").Count(), 1);
    const QByteArray text = folder.Read("Pravel.ini");
    // Equal counts mean that no LF stands without a CR before it.
    EXPECT_EQ(text.count("\n"), text.count("\r\n"));
    // Four lines for [Configuration], two each for the TCP and LastFiles sections, and an empty
    // line before each of these two make ten.
    EXPECT_EQ(text.count("\r\n"), 10) << text.constData();
}

TEST(IniFile, AFailedWriteLeavesTheFileAsItWas)
{
    pravel::test::TempProgramFolder folder;
    {
        // A folder where the file should be: nothing can be written there.
        QDir().mkpath(folder.File("dir.ini"));
        IniFile ini(folder.File("dir.ini"));
        EXPECT_FALSE(ini.WriteString("A", "k", "2"));
        EXPECT_EQ(ini.ReadString("A", "k", "none"), "none");
        EXPECT_TRUE(QFileInfo(folder.File("dir.ini")).isDir());
        // A folder that is still empty shows that no temporary file was left inside it.
        EXPECT_TRUE(QDir(folder.File("dir.ini")).isEmpty());
    }
    const QByteArray before = "[A]\nk=1\n";
    const QString path = folder.Write("full.ini", before);
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
    {
        // The disk fills up while the new contents are written.
        pravel::test::FileSizeLimit full(before.size() + 4);
        EXPECT_FALSE(ini.WriteString("A", "k", QString(200, QLatin1Char('x'))));
    }
    EXPECT_EQ(folder.Read("full.ini"), before);
    // The refused value must not linger in the object either: it still answers with what the file
    // holds.
    EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
    // Nothing half-written is left beside the file.
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files), QStringList({"full.ini"}));
}

}  // namespace
