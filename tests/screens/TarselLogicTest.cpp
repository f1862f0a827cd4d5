/*
 * Checks the Tarsel rules that need no screen: reading a version text, deriving the adaptation
 * from panel type and version, packing values into shared bytes, and forming window, account and
 * descriptor texts. Most tests run a table of inputs and expected results through one function,
 * with the input as the failure message. The version test and the adaptation test belong together,
 * because the parsed version is what AdaptTarsel takes as its second argument.
 */
#include "screens/TarselLogic.h"

#include "tests/params/ParamsFixture.h"

#include <gtest/gtest.h>

using namespace pravel;

namespace {

// A text with " S" gives the hexadecimal digits after it and no code. Failing that, an 8-character
// text gives its first two characters as the code and the next three as a hexadecimal number, so
// FD123456 yields 0x123. Digits that do not parse give 0, but the code is kept.
TEST(TarselVersionText, NumberAndCode)
{
    struct Case {
        const char* text;
        int number;
        const char* code;
    };
    const Case cases[] = {
        {"Tarsel S02E", 0x2E, ""},
        {" S030.05", 0x30, ""},
        {"A S031 B S020", 0x31, ""},  // the first " S" counts
        {" SXYZ", 0, ""},
        {"FD123456", 0x123, "FD"},
        {"DK02F000", 0x2F, "DK"},
        {"FAzz1234", 0, "FA"},
        {"S2.13", 0, ""},  // neither " S" nor 8 characters
        {"", 0, ""},
        {"S2.13.05", 0, "S2"},  // 8 characters: ".13" is no number
    };
    for (const Case& c : cases) {
        const TarselVersion v = ParseTarselVersion(QLatin1String(c.text));
        EXPECT_EQ(v.number, c.number) << c.text;
        EXPECT_EQ(v.code, QLatin1String(c.code)) << c.text;
    }
    // Both checks look at the two-letter code, and a version number of 0 does not disturb them.
    EXPECT_TRUE(ParseTarselVersion(QStringLiteral("FA000000")).IsFDFA());
    EXPECT_TRUE(ParseTarselVersion(QStringLiteral("DK000000")).IsDK());
}

TEST(TarselAdaptationRules, ByTypeVersionAndLayout)
{
    struct Case {
        int type;
        const char* version;
        bool xl;
        // early expanders, DEOLR, bypass rows, alarm chime, pulse locked, tamper, country, low bits, AC power
        bool early, loop30, bypass, chime, pulseLocked, tamper, country, lowBits, ac;
    };
    // Neighbouring versions pin the limits for type 2: early expanders end before S02F, the pulse
    // lock begins at S030, the alarm chime ends after S030, and AC power ends after S02A. An empty
    // version counts as number 0, so it behaves like an early one. The same S030 gives other
    // results for types 5, 12 and 14.
    const Case cases[] = {
        {2, " S02E", false, true, false, true, false, false, false, false, false, false},
        {2, " S02F", false, false, false, true, false, false, false, false, false, false},
        {2, " S030", false, false, false, true, true, false, false, false, false, false},
        {2, " S031", false, false, false, false, true, false, false, false, false, false},
        {2, " S02A", false, true, false, true, false, false, false, false, false, true},
        {2, " S02B", false, true, false, true, false, false, false, false, false, false},
        {2, "", false, true, false, true, false, false, false, false, false, true},
        {2, "DK123456", false, false, true, true, false, true, false, false, false, false},
        {2, "DK012000", false, true, true, true, false, true, false, false, false, true},
        {5, "FD123456", false, false, true, true, false, false, true, true, true, false},
        {5, " S030", false, true, false, true, false, false, false, true, false, false},
        {12, " S030", false, false, false, true, false, false, false, true, false, false},
        {14, " S030", true, true, true, true, false, false, false, true, false, false},
        {14, "FA123456", true, false, true, true, false, false, true, true, true, false},
        {14, " S030", false, false, false, false, false, false, false, false, false, false},  // no XL overlay
    };
    for (const Case& c : cases) {
        const TarselAdaptation a = AdaptTarsel(c.type, ParseTarselVersion(QLatin1String(c.version)), c.xl);
        const QString where = QStringLiteral("type %1 version '%2' xl %3").arg(c.type).arg(c.version).arg(c.xl);
        EXPECT_EQ(a.earlyExpanders, c.early) << where.toStdString();
        EXPECT_EQ(a.loopTypes30, c.loop30) << where.toStdString();
        EXPECT_EQ(a.bypassRows, c.bypass) << where.toStdString();
        EXPECT_EQ(a.alarmChime, c.chime) << where.toStdString();
        EXPECT_EQ(a.pulseReadOnly, c.pulseLocked) << where.toStdString();
        EXPECT_EQ(a.tamperAlarm, c.tamper) << where.toStdString();
        EXPECT_EQ(a.countryLanguage, c.country) << where.toStdString();
        EXPECT_EQ(a.languageLowBits, c.lowBits) << where.toStdString();
        EXPECT_EQ(a.acPower, c.ac) << where.toStdString();
        // Has no column of its own, since the sensor rows follow the layout flag in every case.
        EXPECT_EQ(a.sensorRows, c.xl) << where.toStdString();
    }
}

// A type has three bits. For unit n, counted from 0, bit n of the first byte is worth 1, bit n + 4
// of the first byte 2, and bit n + 4 of the second byte 4.
TEST(TarselPackedValues, ExpanderTypesInTwoBytes)
{
    EXPECT_EQ(UnpackExpanderType(0x21, 0x20, 0), 1);
    EXPECT_EQ(UnpackExpanderType(0x21, 0x20, 1), 6);
    // The same unit as above without its third bit: 6 falls to 2.
    EXPECT_EQ(UnpackExpanderType(0x21, 0x00, 1), 2);
    EXPECT_EQ(UnpackExpanderType(0xFF, 0xFF, 3), 7);

    int b476 = 0xFF;
    int b497 = 0x0F;
    PackExpanderType(b476, b497, 1, 4);
    EXPECT_EQ(b476, 0xDD);  // bits 1 and 5 cleared
    EXPECT_EQ(b497, 0x2F);  // bit 5 set, the rest kept
    // The start values mix set and clear bits, so packing has to clear bits as well as set them
    // for every type to come back unchanged.
    for (int unit = 0; unit < 4; ++unit) {
        for (int type = 0; type < 8; ++type) {
            int a = 0x5A;
            int b = 0xA5;
            PackExpanderType(a, b, unit, type);
            EXPECT_EQ(UnpackExpanderType(a, b, unit), type);
        }
    }
}

TEST(TarselPackedValues, ProtocolShownForNibbleAndPulseBits)
{
    EXPECT_EQ(ShownProtocolLine(kPulseProtocolsLine, 0), 15);  // 4/2 Slow
    EXPECT_EQ(ShownProtocolLine(kPulseProtocolsLine, 1), 16);  // 4/2 Fast
    EXPECT_EQ(ShownProtocolLine(kPulseProtocolsLine, 5), kPulseProtocolsLine);
    EXPECT_EQ(ShownProtocolLine(9, 1), 9);
    // -1 stands for a nibble without a protocol and passes through unchanged.
    EXPECT_EQ(ShownProtocolLine(-1, 0), -1);
    EXPECT_TRUE(IsRadioProtocol(12));
    EXPECT_TRUE(IsRadioProtocol(13));
    EXPECT_FALSE(IsRadioProtocol(15));
}

TEST(TarselWindows, TextsAroundTheMidTime)
{
    struct Case {
        const char* mid;
        int raw;
        int size;
        const char* format;
        const char* text;
    };
    // The raw value counts half hours. With raw 1 and size 3, 00:30 minus 60 minutes wraps back to
    // 23:30. Seconds and the AM/PM mark of the format are left out of the result, and a mid text
    // that is no time is returned as it is.
    const Case cases[] = {
        {"08:00", 16, 1, "HH:mm", "07:30 - 08:30"},
        {"00:30", 1, 3, "HH:mm", "23:30 - 01:30"},
        {"23:30", 47, 3, "HH:mm", "22:30 - 00:30"},
        {"12:00", 24, 2, "HH:mm", "11:15 - 12:45"},
        {"08:00", 16, 0, "h:mm", "7:45 - 8:15"},
        {"08:00", 16, 0, "H:mm:ss", "7:45 - 8:15"},
        {"20:00", 40, 0, "h:mm AP", "7:45 - 8:15"},
        {"None", 63, 0, "HH:mm", "None"},
        {"", 0, 0, "HH:mm", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowText(QLatin1String(c.mid), c.raw, c.size, QLatin1String(c.format)), QLatin1String(c.text)) << c.mid;

    EXPECT_EQ(WindowSizeLines(1), (QList<int>{0, 1}));
    EXPECT_EQ(WindowSizeLines(46), (QList<int>{0, 1, 2}));
    EXPECT_EQ(WindowSizeLines(47), (QList<int>{0}));
    EXPECT_EQ(WindowSizeLines(63), (QList<int>{3}));
    EXPECT_EQ(WindowSizeLines(16), (QList<int>{0, 1, 2, 3}));
}

TEST(TarselTexts, AccountNumbersTelephonesAndDescriptors)
{
    EXPECT_EQ(PadAccountNumber(QStringLiteral("1234")), "00001234");
    EXPECT_EQ(PadAccountNumber(QStringLiteral("0000")), "00000000");
    EXPECT_EQ(PadAccountNumber(QStringLiteral("ABCDEF12")), "ABCDEF12");
    EXPECT_EQ(StripAccountNumber(QStringLiteral("00001234")), "1234");
    EXPECT_EQ(StripAccountNumber(QStringLiteral("00000000")), "");
    // Leading zeros are stripped, those after the first other digit stay.
    EXPECT_EQ(StripAccountNumber(QStringLiteral("10000000")), "10000000");

    // The blank itself is kept as the last character of the result.
    EXPECT_EQ(CutAtFirstBlank(QStringLiteral("123 456")), "123 ");
    EXPECT_EQ(CutAtFirstBlank(QStringLiteral("123456")), "123456");

    EXPECT_EQ(CustomDescriptorName(QString(), QStringLiteral("custom"), 1), "<custom> (1)");
    // A name of blanks is treated like an empty one.
    EXPECT_EQ(CustomDescriptorName(QStringLiteral("   "), QStringLiteral("custom"), 2), "<custom> (2)");
    EXPECT_EQ(CustomDescriptorName(QStringLiteral("GARDEN"), QStringLiteral("custom"), 1), "GARDEN (1)");
}

}  // namespace
