#include "platform/CodePage.h"
#include "platform/IntParse.h"

#include <gtest/gtest.h>

namespace {

struct IntCase {
    const char* text;
    bool ok;
    int value;
};

class IntParse : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntParse, ReadsDecimalAndHex)
{
    const IntCase& c = GetParam();
    int v = 12345;
    EXPECT_EQ(pravel::TryStrToInt(QString::fromLatin1(c.text), v), c.ok) << c.text;
    if (c.ok) {
        EXPECT_EQ(v, c.value) << c.text;
    }
}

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
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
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
    EXPECT_EQ(pravel::FromUnicode(QString::fromUtf8("Zone \xE4\xB8\xAD 1"), 936), QByteArray("Zone \xD6\xD0 1"));
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(pravel::FromUnicode(QString(QChar(0x05D0)), 1252), QByteArray("?"));
    EXPECT_EQ(pravel::FromUnicode(QString::fromUtf8("a\xD7\x90" "b"), 1251), QByteArray("a?b"));
    EXPECT_EQ(pravel::FromUnicode(QString(QChar(0x0410)), 936).size(), 2);  // GBK has Cyrillic
    EXPECT_EQ(pravel::FromUnicode(QString(QChar(0x05D0)), 936), QByteArray("?"));
}

TEST(CodePage, ZeroFollowsTheSystemSetting)
{
    EXPECT_EQ(pravel::SystemCodePage(), 1252);
    pravel::SetSystemCodePage(1251);
    EXPECT_EQ(pravel::ToUnicode("\xC0", 0), QString(QChar(0x0410)));
    pravel::SetSystemCodePage(4242);  // not a code page we convert: ignored
    EXPECT_EQ(pravel::SystemCodePage(), 1251);
    pravel::SetSystemCodePage(1252);
    EXPECT_EQ(pravel::ToUnicode("\xC0", 0), QString(QChar(0x00C0)));
}

TEST(CodePage, TextFilesAreReadAsUtf8OrElseTheSystemCodePage)
{
    EXPECT_EQ(pravel::DecodeTextFile("\xEF\xBB\xBFZ\xC3\xBCrich"), QString::fromUtf8("Zürich"));
    EXPECT_EQ(pravel::DecodeTextFile("Z\xC3\xBCrich"), QString::fromUtf8("Zürich"));
    EXPECT_EQ(pravel::DecodeTextFile("Z\xFCrich"), QString::fromUtf8("Zürich"));
}

}  // namespace
