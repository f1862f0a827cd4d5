/*
 * Checks how the panel's character table is built: 64 fixed lines for codes 32 to 95, then the
 * lines of one language class from a text file. Loading fills a list of "character=code" lines and
 * returns a range text of the added characters, which depends on the text code page in force. The
 * tests therefore set that page through a scope object and write their own file into a temporary
 * program folder, except for one that loads the staged file. The rest covers the upper-casing of
 * panel texts and of single keys.
 */
#include "params/LcdCharTable.h"

#include "app/CommLog.h"
#include "foundation/Program.h"
#include "params/Parameter.h"
#include "platform/CodePage.h"
#include "tests/common/Fixtures.h"
#include "tests/params/ParamsFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QSet>

using namespace pravel;

namespace {

// The text code page is one value for the whole program: every test leaves it as it found it.
class CodePageScope {
public:
    // A saved value of 0 means that no page was set, so the destructor resets in that case instead
    // of setting 0. Restoring in the destructor also covers a test that an ASSERT ends early.
    explicit CodePageScope(int codePage) : saved_(ParamCodePage()) { SetParamCodePage(codePage); }
    ~CodePageScope()
    {
        if (saved_ == 0)
            ResetParamCodePage();
        else
            SetParamCodePage(saved_);
    }

private:
    int saved_;
};

class LcdCharTableTest : public ::testing::Test {
protected:
    // Closes the log even when a test stopped at an ASSERT. After a test that closed it itself
    // this is a second call, so CommLogEnd has to allow that.
    void TearDown() override
    {
        CommLogEnd();
        CommDebugLog = false;
    }
    test::TempProgramFolder folder;
};

QStringList basicLines()
{
    QStringList lines;
    // Runs from " =32" to "_=95", which makes 64 lines; the line for code c has index c - 32.
    for (int c = 32; c <= 95; ++c)
        lines << QString(QChar(c)) + QLatin1Char('=') + QString::number(c);
    return lines;
}

TEST_F(LcdCharTableTest, WithoutTheFileFlagOnlyTheBasicSet)
{
    // The file has a valid line for class 4, so a result without it shows that the flag alone
    // keeps the file out.
    folder.Write(kLcdCharFileName, "[4]\r\n0xE0=0x60\r\n");
    CodePageScope cp(1255);
    StringList conversion;
    EXPECT_EQ(LoadLcdCharTable(conversion, 4, false), QString());
    ASSERT_EQ(conversion.Count(), 64);
    EXPECT_EQ(conversion.Lines(), basicLines());
    // The character '=' is itself a key here, so a line cannot simply be split at its first '='.
    EXPECT_EQ(conversion[61 - 32], "==61");
}

TEST_F(LcdCharTableTest, OnlyNineCharacterLinesOfTheClassCount)
{
    // A line counts when it has nine characters after trimming, as "0xE0=0x60" has: four for the
    // key, one for '=' and four for the code. The [16] section must add nothing to class 4.
    folder.Write("ondrelml.TXT",  // the name is found whatever its letter case
                 "; a comment\r\n"
                 "[4]\r\n"
                 "0xE0=0x60\r\n"
                 "0xE1=0x6\r\n"      // 8 characters
                 "0xE2=0x600\r\n"    // 10 characters
                 "225=0x61 \r\n"     // trimmed to 8
                 "0x0E2=0x61\r\n"    // 10
                 "  0xE3=0x62\r\n"   // key trimmed: counts
                 "0xE4 =0x63\r\n"    // key trimmed: counts
                 "xyzw=0x64\r\n"     // a key that is no number stands for 255
                 "[16]\r\n"
                 "0xC0=0x60\r\n");
    CodePageScope cp(1255);
    StringList conversion;
    const QString range = LoadLcdCharTable(conversion, 4, true);
    // The first 64 lines are the basic set, so the file's lines start at index 64 and keep their
    // order, with the blanks around their keys gone.
    EXPECT_EQ(conversion.Lines().mid(64), (QStringList{"0xE0=0x60", "0xE3=0x62", "0xE4=0x63", "xyzw=0x64"}));
    QString expected;
    // The range names the characters behind the keys, not the panel codes: 0xE0 in code page 1255
    // is the Hebrew alef, U+05D0.
    for (const char code : {'\xE0', '\xE3', '\xE4', '\xFF'})
        expected += QLatin1String(",'") + ToUnicode(QByteArray(1, code), 1255) + QLatin1Char('\'');
    EXPECT_EQ(range, expected);
    EXPECT_TRUE(range.startsWith(QString::fromUtf8(",'\u05D0',"))) << range.toStdString();
}

TEST_F(LcdCharTableTest, SystemCodePageGivesTheLinesButNoRange)
{
    folder.Write(kLcdCharFileName, "[1]\r\n0xC9=0x60\r\n");
    CodePageScope cp(1252);
    // Undoes the 1252 just set; the scope object is there to put back the page from before the
    // test. Without a page the key 0xC9 cannot be turned into a character, so its line is added
    // but the range stays empty.
    ResetParamCodePage();
    StringList conversion;
    EXPECT_EQ(LoadLcdCharTable(conversion, 1, true), QString());
    EXPECT_EQ(conversion.Count(), 65);
}

TEST_F(LcdCharTableTest, MissingOrUnreadableFileGivesTheBasicSetAndANote)
{
    // The notes go to the communication log, so it must be switched on and open before the first
    // load.
    CommDebugLog = true;
    ASSERT_TRUE(CommLogOpen(folder.Path(), QString()));
    CodePageScope cp(1255);
    StringList conversion;
    EXPECT_EQ(LoadLcdCharTable(conversion, 4, true), QString());
    EXPECT_EQ(conversion.Lines(), basicLines());

    // A folder of that name cannot be read as a file.
    QDir(folder.Path()).mkdir(QLatin1String(kLcdCharFileName));
    StringList again;
    EXPECT_EQ(LoadLcdCharTable(again, 4, true), QString());
    EXPECT_EQ(again.Count(), 64);
    // Closed before it is read back.
    CommLogEnd();
    const QByteArray log = folder.Read(kCommLogName);
    EXPECT_TRUE(log.contains("OndrelML.txt not found: panel texts keep the basic character set")) << log.constData();
    EXPECT_TRUE(log.contains("OndrelML.txt cannot be read")) << log.constData();
}

// The file shipped beside the program: each class's characters are capitals (or letters
// without case) of its code page, all distinct, with distinct panel codes above the basic set.
TEST(ShippedLcdCharFile, EveryClassHasItsLettersAboveTheBasicSet)
{
    SetProgramFolder(test::StagedProgramFolder());
    struct Case {
        int languageClass;
        int codePage;
        int count;
        const char* some;  // UTF-8
    };
    const Case cases[] = {
        {1, 1252, 30, "\u00C0\u00C9\u00D1\u00DC"},
        {4, 1255, 27, "\u05D0\u05EA\u05DA"},
        {16, 1251, 33, "\u0410\u042F\u0416\u0401"},
    };
    for (const Case& c : cases) {
        CodePageScope cp(c.codePage);
        StringList conversion;
        const QString range = LoadLcdCharTable(conversion, c.languageClass, true);
        ASSERT_EQ(conversion.Count(), 64 + c.count) << c.languageClass;
        QSet<QChar> characters;
        QSet<int> codes;
        // The lines look like "0xE0=0x60": mid(5) is the panel code and mid(2, 2) the two hex
        // digits of the character's byte in the class's code page.
        for (int i = 64; i < conversion.Count(); ++i) {
            const QString line = conversion[i];
            const int code = line.mid(5).toInt(nullptr, 16);
            // The basic set ends at 95, so 96 (0x60) is the first code free for a class.
            EXPECT_GE(code, 96) << line.toStdString();
            codes.insert(code);
            const QChar ch = ToUnicode(QByteArray(1, char(line.mid(2, 2).toInt(nullptr, 16))), c.codePage)[0];
            // Letters without case pass too, since toUpper returns them unchanged.
            EXPECT_EQ(ch, QLocale().toUpper(QString(ch))[0]) << line.toStdString();
            characters.insert(ch);
            EXPECT_TRUE(range.contains(QStringLiteral(",'%1'").arg(ch)));
        }
        // Sets drop duplicates, so a size equal to the line count proves that the codes, and below
        // the characters, are distinct.
        EXPECT_EQ(codes.size(), c.count);
        EXPECT_EQ(characters.size(), c.count);
        for (QChar ch : QString::fromUtf8(c.some))
            EXPECT_TRUE(characters.contains(ch)) << c.languageClass;
    }
    SetProgramFolder(QString());
}

TEST(UpperCaseFixedWidth, NarrowAndWideCharacters)
{
    struct Case {
        const char* text;  // UTF-8
        int width;
        const char* shown;
    };
    const Case cases[] = {
        {"front door", 16, "FRONT DOOR"},
        {"abcdefghijklmnopqrstu", 16, "ABCDEFGHIJKLMNOP"},
        {"\u00e9t\u00e9", 16, "\u00e9T\u00e9"},         // only a to z change
        {"\u4e2d\u6587", 16, "\u4e2d\u6587"},            // wide characters on even cells already
        {"a\u4e2d", 16, "A \u4e2d"},                    // after one narrow cell: a blank first
        {"ab\u4e2d", 16, "AB\u4e2d"},
        {"a\u4e2db\u6587", 16, "A \u4e2dB \u6587"},
        {"abcdefghijklmno\u4e2d", 16, "ABCDEFGHIJKLMNO"},  // the blank takes the 16th character
        {"  ", 16, ""},
        {"", 16, ""},
        {"x  ", 2, "X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpperCaseFixedWidth(QString::fromUtf8(c.text), c.width), QString::fromUtf8(c.shown)) << c.text;
}

TEST(UpperCaseKey, EveryClassButTwenty)
{
    // UpperCaseKey changes its argument in place, so the lambda works on its own copy and returns
    // it.
    const auto key = [](int languageClass, QChar c) {
        UpperCaseKey(languageClass, c);
        return c;
    };
    EXPECT_EQ(key(4, QLatin1Char('a')), QLatin1Char('A'));
    EXPECT_EQ(key(1, QChar(0xE9)), QChar(0xC9));
    EXPECT_EQ(key(16, QChar(0x0436)), QChar(0x0416));
    EXPECT_EQ(key(4, QChar(0x05D0)), QChar(0x05D0));  // Hebrew has no capitals
    EXPECT_EQ(key(1, QChar(0xDF)), QChar(0xDF));      // sharp s has no one-letter capital
    EXPECT_EQ(key(4, QLatin1Char('7')), QLatin1Char('7'));
    // Class 20 keeps even plain a to z as typed.
    EXPECT_EQ(key(20, QLatin1Char('a')), QLatin1Char('a'));
    EXPECT_EQ(key(20, QChar(0xE9)), QChar(0xE9));
}

}  // namespace
