// The parameter dump of the main window's hidden service item: its name and its lines.

#include "mainwindow/MainServiceCommands.h"

#include <gtest/gtest.h>

#include <QList>

using namespace pravel;

namespace {

TEST(ParamDump, NamesTheMomentOfTheDump)
{
    // Single-digit parts are padded with a zero, so month 3 and hour 9 appear as 03 and 09.
    EXPECT_EQ(ParamDumpName(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 1))), "pars_hex_20260307090501.txt");
}

TEST(ParamDump, OneLineOfOffsetHexAndCharactersPerSixteenBytes)
{
    QByteArray image(4096, '\0');
    // From 29 on the product no longer fits a byte and wraps: 29 * 9 = 261 is stored as 05.
    for (int i = 0; i < 32; ++i)
        image[i] = char(i * 9);
    image.replace(16, 5, "Hi~\x7f\x80");
    image[4095] = 'Z';
    const QList<QByteArray> lines = ParamDumpText(image).split('\n');
    // 4096 bytes give 256 lines, and the final line feed adds an empty entry.
    ASSERT_EQ(lines.size(), 257);
    EXPECT_TRUE(lines.last().isEmpty()) << "every line ends with a line feed";
    EXPECT_EQ(lines[0], "0000  00 09 12 1B 24 2D 36 3F  48 51 5A 63 6C 75 7E 87  ....$-6? HQZclu~.");
    // 127 is taken as a character, 128 is not.
    EXPECT_EQ(lines[1], "0010  48 69 7E 7F 80 BD C6 CF  D8 E1 EA F3 FC 05 0E 17  Hi~\x7f.... ........");
    EXPECT_EQ(lines[255], "0FF0  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 5A  ........ .......Z");
}

TEST(ParamDump, AShorterImageEndsWithItsLastBytes)
{
    const QList<QByteArray> lines = ParamDumpText(QByteArray("ABCDEFGHIJKLMNOPQRS")).split('\n');
    ASSERT_EQ(lines.size(), 3);
    // The 19 bytes leave three for this line; both columns are filled with spaces to full width.
    EXPECT_EQ(lines[1], "0010  51 52 53                                          QRS              ");
}

}  // namespace
