/*
 * Checks how the link settings are read from the ini file, how a parameter file is laid out and
 * written, and how a time of day is shortened. The settings tests read files in a temporary folder
 * through ReadLinkSettings. The parameter file test compares the bytes built in memory with those
 * on disk, and then makes the writing fail.
 */
#include "foundation/scramble/ScrambleText.h"
#include "mainwindow/LinkSettings.h"
#include "mainwindow/Main.h"
#include "customers/ParamFile.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include "tests/common/Fixtures.h"

#include <QFile>
#include <QtEndian>

using namespace pravel;

namespace {

TEST(LinkSettings, AFreshFileGivesTheDefaults)
{
    test::TempProgramFolder folder;
    const LinkSettings s = ReadLinkSettings(IniFile(folder.File("Pravel.ini")));
    EXPECT_EQ(s.CommPort, 1);
    // The Configured flags tell a default apart from a value that was read: the port is 1 here
    // without having been set.
    EXPECT_FALSE(s.CommPortConfigured);
    EXPECT_EQ(s.ModemType, mtHayes);
    EXPECT_FALSE(s.ModemTypeConfigured);
    EXPECT_EQ(s.DialMode, 1);
    EXPECT_TRUE(s.DialPrefix.isEmpty());
    EXPECT_FALSE(s.TcpMode);
    EXPECT_EQ(s.TcpPort, 0);
    EXPECT_TRUE(s.CpidMode);
    EXPECT_EQ(s.TcpTimeout, 0);
    EXPECT_EQ(s.MaxSubSeqErrs, 33);
    EXPECT_EQ(s.HaGsmDlToMs, 6000);
    EXPECT_EQ(s.HaGsmDlCheck, 1);
    EXPECT_EQ(s.Language, "1");
    EXPECT_TRUE(WindowStartsMaximised(s.WindowState));
}

TEST(LinkSettings, ValuesAndTheirFallbacks)
{
    struct Row {
        const char* key;
        const char* value;
        std::function<QVariant(const LinkSettings&)> read;
        QVariant expected;
    };
    // A port from 1 to 255 is taken, while 0, 256, text and hexadecimal notation fall back to 1. A
    // bad TCPPort gives 31000, unlike a missing one, which gives 0. For MaxSubSeqErrs 0 is a valid
    // value and not a reason to fall back.
    const Row rows[] = {
        {"CommPort", "0", [](const LinkSettings& s) { return s.CommPort; }, 1},
        {"CommPort", "256", [](const LinkSettings& s) { return s.CommPort; }, 1},
        {"CommPort", "abc", [](const LinkSettings& s) { return s.CommPort; }, 1},
        {"CommPort", "255", [](const LinkSettings& s) { return s.CommPort; }, 255},
        {"CommPort", "0x10", [](const LinkSettings& s) { return s.CommPort; }, 1},
        {"ModemType", "2", [](const LinkSettings& s) { return s.ModemType; }, 2},
        {"ModemType", "x", [](const LinkSettings& s) { return s.ModemType; }, 1},
        {"TCPConnect", "yes", [](const LinkSettings& s) { return s.TcpMode; }, true},
        {"TCPConnect", "NO", [](const LinkSettings& s) { return s.TcpMode; }, false},
        {"TCPPort", "abc", [](const LinkSettings& s) { return s.TcpPort; }, 31000},
        {"TCPPort", "70000", [](const LinkSettings& s) { return s.TcpPort; }, 31000},
        {"TCPPort", "4001", [](const LinkSettings& s) { return s.TcpPort; }, 4001},
        {"PanelIdentBy", "cpid", [](const LinkSettings& s) { return s.CpidMode; }, true},
        {"PanelIdentBy", "Account#1", [](const LinkSettings& s) { return s.CpidMode; }, false},
        {"MaxSubSeqErrs", "abc", [](const LinkSettings& s) { return s.MaxSubSeqErrs; }, 33},
        {"MaxSubSeqErrs", "0", [](const LinkSettings& s) { return s.MaxSubSeqErrs; }, 0},
        {"DialMode", "?", [](const LinkSettings& s) { return s.DialMode; }, 1},
        {"ModemDriver", "QZ Bell 103 Modem #2", [](const LinkSettings& s) { return s.Bell103Driver; }, true},
    };
    for (const Row& row : rows) {
        // A new folder per row leaves just one key in the file, so no other setting can influence
        // the result.
        test::TempProgramFolder folder;
        folder.Write("Pravel.ini", QByteArray("[Configuration]\n") + row.key + "=" + row.value + "\n");
        EXPECT_EQ(row.read(ReadLinkSettings(IniFile(folder.File("Pravel.ini")))), row.expected)
            << row.key << "=" << row.value;
    }
    // The comparison respects case: only the exact spelling keeps the window from starting
    // maximised.
    EXPECT_FALSE(WindowStartsMaximised("Normal"));
    EXPECT_TRUE(WindowStartsMaximised("normal"));
}

TEST(ParamFile, TheHeaderIsScrambledAndTheImageFollowsRaw)
{
    ParamFileContents c;
    c.passcode = "Ab3def";
    c.panelType = 2;
    c.fileName = "Shop";
    c.telephone = "555";
    c.version = "S2.13";
    c.dialDelay = "30";
    c.names = QByteArray(4, ' ');
    c.cellular = "FALSE";
    c.city = "Town";
    c.image = QByteArray(500, '\x5A');
    c.logTime = "never written without a log";
    const QByteArray bytes = ParamFileBytes(c);

    const auto word = [&bytes](int at) { return qFromLittleEndian<qint32>(bytes.constData() + at); };
    EXPECT_EQ(word(0), -10);
    EXPECT_EQ(word(4), 2);
    // These are the ten length words at offset 8. The passcode has none, so the total starts at
    // its fixed 6 bytes. The last piece is 7 long because the 4 letters of the city are followed
    // by three zero bytes. The sum is 36, which puts the image at offset 84.
    const QList<int> lengths = {4, 3, 5, 0, 2, 4, 5, 0, 0, 7};
    int total = 6;
    for (int i = 0; i < lengths.size(); ++i) {
        EXPECT_EQ(word(8 + 4 * i), lengths[i]) << "piece " << i + 1;
        total += lengths[i];
    }
    std::string header = bytes.mid(48, total).toStdString();
    EXPECT_EQ(uchar(header[0]), uchar('A' + 17));
    ScrambleText(header, false);
    // The length is passed explicitly because the text ends in zero bytes, which would otherwise
    // be cut off. The log time does not appear in it.
    EXPECT_EQ(QByteArray::fromStdString(header), QByteArray("Ab3defShop555S2.1330    FALSETown\0\0\0", total));
    EXPECT_EQ(bytes.mid(48 + total), c.image);

    test::TempProgramFolder folder;
    ASSERT_TRUE(WriteParamFile(folder.File("shop.zqe"), c));
    EXPECT_EQ(folder.Read("shop.zqe"), bytes);
    QString error;
    EXPECT_FALSE(WriteParamFile(folder.File("no/such/folder/shop.zqe"), c, &error));
    EXPECT_FALSE(error.isEmpty());

    // A disk that fills up in the middle leaves the earlier file whole.
    c.image = QByteArray(8192, '\x5a');
    {
        // The limit lies below the 8192 bytes of the image, so this write cannot complete.
        test::FileSizeLimit full(4096);
        // The earlier failure left its text here; without clearing it the check below would pass
        // on the old message.
        error.clear();
        EXPECT_FALSE(WriteParamFile(folder.File("shop.zqe"), c, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(folder.Read("shop.zqe"), bytes);
}

TEST(MainTexts, TimeOfDay)
{
    // Everything from the second colon on is dropped, including a trailing PM; a time with one
    // colon stays unchanged.
    EXPECT_EQ(SupervisionTimeText("14:03:07"), "14:03");
    EXPECT_EQ(SupervisionTimeText("9:05:01 PM"), "9:05");
    EXPECT_EQ(SupervisionTimeText("12:30"), "12:30");
    EXPECT_EQ(SupervisionTimeText("1:30"), "1:30");
}

}  // namespace
