/*
 * Feeds literal inputs to the integer parsers and the code page functions and compares the
 * results, without files or fixtures. One table drives the parser through a parameterised test,
 * and plain tests cover the throwing and defaulting variants built around it. The code page tests
 * share one process-wide setting, the system code page, which stands in wherever code page 0 is
 * passed. They expect it to be 1252 at the start, so a test that changes it has to set it back.
 */
#include "platform/CodePage.h"
#include "platform/IntParse.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// The value is compared only in rows where ok is true; the 0 in failing rows is a filler.
struct IntCase {
    const char* text;
    bool ok;
    int value;
};

class IntParse : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntParse, ReadsDecimalAndHex)
{
    const IntCase& c = GetParam();
    // No row expects 12345, so a call that reports success without storing a result fails the
    // comparison.
    int v = 12345;
    EXPECT_EQ(pravel::TryStrToInt(QString::fromLatin1(c.text), v), c.ok) << c.text;
    if (c.ok) {
        EXPECT_EQ(v, c.value) << c.text;
    }
}

// Decimal text must fit a signed 32-bit integer, so 2147483647 passes and 2147483648 fails. Hex
// text may use all 32 bits and wraps to a signed value, while 0x100000000 needs a 33rd bit and
// fails.
INSTANTIATE_TEST_SUITE_P(
    Platform, IntParse,
    ::testing::Values(IntCase{"42", true, 42}, IntCase{"-42", true, -42}, IntCase{"+7", true, 7},
                      IntCase{"  12", true, 12},  // blanks in front are allowed
                      IntCase{"12 ", false, 0},   // nothing may follow
                      IntCase{"0x1F", true, 31}, IntCase{"0X1f", true, 31}, IntCase{"$FF", true, 255},
                      IntCase{"$FFFFFFFF", true, -1},  // hex fills all 32 bits
                      IntCase{"2147483647", true, 2147483647}, IntCase{"-2147483648", true, int(-2147483648LL)},
                      IntCase{"2147483648", false, 0}, IntCase{"0x100000000", false, 0}, IntCase{"", false, 0},
                      IntCase{"0x", false, 0}, IntCase{"$", false, 0}, IntCase{"1e3", false, 0},
                      IntCase{"zz", false, 0}));

TEST(IntParse, StrToIntRaisesATypedErrorNamingTheText)
{
    try {
        pravel::StrToInt(u"zz");
        // Reached only when nothing was thrown; FAIL leaves the test at once.
        FAIL() << "no error";
    } catch (const pravel::ConvertError& e) {
        EXPECT_EQ(e.Text(), "zz");
        EXPECT_STREQ(e.what(), "'zz' is not a valid integer value");
    }
    EXPECT_EQ(pravel::StrToIntDef(u"x", 9), 9);
    EXPECT_EQ(pravel::StrToInt64(u"0x7FFFFFFFFFFFFFFF"), std::numeric_limits<qint64>::max());
}

TEST(CodePage, EverySingleByteSurvivesARoundTrip)
{
    // The array holds each byte value once, zero included, so both conversions must go by length
    // and not stop at a zero byte.
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    // 936 is not in this list because it pairs a lead byte with the byte after it, which breaks
    // the rule of one character per byte.
    for (const int cp : {0, 1251, 1252, 1255}) {
        const QString text = pravel::ToUnicode(all, cp);
        ASSERT_EQ(text.size(), 256) << cp;
        EXPECT_EQ(pravel::FromUnicode(text, cp), all) << cp;
    }
}

TEST(CodePage, MapsTheCharactersOfEachCodePage)
{
    EXPECT_EQ(pravel::ToUnicode("\x80", 1252), QString(QChar(0x20AC)));  // euro sign
    EXPECT_EQ(pravel::ToUnicode("\xC0", 1251), QString(QChar(0x0410)));  // Cyrillic A
    EXPECT_EQ(pravel::ToUnicode("\xE0", 1255), QString(QChar(0x05D0)));  // Hebrew alef
    EXPECT_EQ(pravel::ToUnicode("\xD6\xD0", 936), QString(QChar(0x4E2D)));  // "middle"
    EXPECT_EQ(pravel::FromUnicode(QString(QChar(0x4E2D)), 936), QByteArray("\xD6\xD0"));
    // ASCII stays one byte each, while the three UTF-8 bytes of U+4E2D turn into the two bytes D6
    // D0.
    EXPECT_EQ(pravel::FromUnicode(QString::fromUtf8("Zone \xE4\xB8\xAD 1"), 936), QByteArray("Zone \xD6\xD0 1"));
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(pravel::FromUnicode(QString(QChar(0x05D0)), 1252), QByteArray("?"));
    // The literal is split because "\x90b" would be read as one longer hex escape.
    EXPECT_EQ(pravel::FromUnicode(QString::fromUtf8("a\xD7\x90" "b"), 1251), QByteArray("a?b"));
    EXPECT_EQ(pravel::FromUnicode(QString(QChar(0x0410)), 936).size(), 2);  // GBK has Cyrillic
    EXPECT_EQ(pravel::FromUnicode(QString(QChar(0x05D0)), 936), QByteArray("?"));
}

TEST(CodePage, ZeroFollowsTheSystemSetting)
{
    EXPECT_EQ(pravel::SystemCodePage(), 1252);
    // Byte C0 shows which setting is in force: U+0410 under 1251, U+00C0 under 1252.
    pravel::SetSystemCodePage(1251);
    EXPECT_EQ(pravel::ToUnicode("\xC0", 0), QString(QChar(0x0410)));
    pravel::SetSystemCodePage(4242);  // not a code page we convert: ignored
    EXPECT_EQ(pravel::SystemCodePage(), 1251);
    pravel::SetSystemCodePage(1252);
    EXPECT_EQ(pravel::ToUnicode("\xC0", 0), QString(QChar(0x00C0)));
}

TEST(CodePage, AnInstallationsCodePageFollowsTheScriptOfItsLocale)
{
    // The script decides, not the language alone: Serbian gives 1251 by default but 1252 when the
    // locale names Latin.
    const struct {
        const char* locale;
        int codePage;
    } cases[] = {{"ru_RU", 1251}, {"uk_UA", 1251}, {"bg_BG", 1251}, {"sr_RS", 1251}, {"sr_Latn_RS", 1252},
                 {"he_IL", 1255}, {"zh_CN", 936},  {"zh_TW", 936},  {"en_US", 1252}, {"de_DE", 1252},
                 {"C", 1252}};
    for (const auto& c : cases)
        EXPECT_EQ(pravel::DefaultSystemCodePage(QLocale(QLatin1String(c.locale))), c.codePage) << c.locale;
}

TEST(CodePage, TellsWhetherATextFitsTheCodePageAndBytesReadInIt)
{
    const QString shop = QString::fromUtf8("Магазин");
    const QString hebrew = QString::fromUtf8("חנות");
    const QString chinese = QString::fromUtf8("商店");
    EXPECT_TRUE(pravel::CanEncode(shop, 1251));
    EXPECT_FALSE(pravel::CanEncode(shop, 1252));
    EXPECT_TRUE(pravel::CanEncode(hebrew, 1255));
    EXPECT_FALSE(pravel::CanEncode(hebrew, 1251));
    EXPECT_TRUE(pravel::CanEncode(chinese, 936));
    EXPECT_FALSE(pravel::CanEncode(chinese, 1255));
    EXPECT_TRUE(pravel::CanEncode(QString::fromUtf8("Zürich ?"), 1252)) << "a question mark of its own is a character";
    EXPECT_FALSE(pravel::CanEncode(QString(QChar::ReplacementCharacter), 936));
    EXPECT_TRUE(pravel::CanEncode(QString(), 1252));

    EXPECT_TRUE(pravel::CanDecode("\xCC\xE0\xE3\xE0\xE7\xE8\xED", 1251));
    EXPECT_TRUE(pravel::CanDecode("\xCC\xE0\xE3\xE0\xE7\xE8\xED", 1252)) << "every byte is a character there";
    // In 936 the bytes pair up as CC E0, E3 E0 and E7 E8, which leaves ED alone at the end.
    EXPECT_FALSE(pravel::CanDecode("\xCC\xE0\xE3\xE0\xE7\xE8\xED", 936)) << "a lead byte without its second byte";
    EXPECT_TRUE(pravel::CanDecode("\xC9\xCC\xB5\xEA", 936));
}

TEST(CodePage, TextFilesAreReadAsUtf8OrElseTheSystemCodePage)
{
    EXPECT_EQ(pravel::DecodeTextFile("\xEF\xBB\xBFZ\xC3\xBCrich"), QString::fromUtf8("Zürich"));
    EXPECT_EQ(pravel::DecodeTextFile("Z\xC3\xBCrich"), QString::fromUtf8("Zürich"));
    // FC cannot occur in UTF-8, so the bytes are read in the system code page; this row needs that
    // to be 1252.
    EXPECT_EQ(pravel::DecodeTextFile("Z\xFCrich"), QString::fromUtf8("Zürich"));
}

}  // namespace
