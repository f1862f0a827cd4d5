/*
 * Checks how settings texts are parsed, what a failed open reports, and how an open port applies
 * settings and drives its lines. Pseudo-terminals take the place of real devices. They have no
 * modem lines, so a fake set is installed under the device path; the port's calls arrive there,
 * and the test reads them back from the fake. The entry is removed by the same path at the end.
 */
#include "platform/SerialPort.h"

#include "tests/common/Fixtures.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <unistd.h>

namespace pravel {
namespace {

// A pseudo-terminal pair: the slave stands for the serial device.
class Pty {
public:
    // The slave can be opened only after grantpt and unlockpt have run on the master.
    Pty()
    {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ::grantpt(master_);
        ::unlockpt(master_);
        char name[128] = {};
        ::ptsname_r(master_, name, sizeof name);
        path_ = QString::fromLocal8Bit(name);
    }
    // Closing the master hangs up the slave, so a Pty has to outlive the use of any port opened on
    // its path.
    ~Pty() { ::close(master_); }
    const QString& Path() const { return path_; }

private:
    int master_ = -1;
    QString path_;
};

TEST(PortSettings, ParsesTheSettingsTextsOfTheProgram)
{
    // The expected fields are speed, parity, data bits and stop bits. One and a half stop bits are
    // stored as 15, while 1 and 2 are stored as they are.
    struct Case {
        const char* text;
        PortSettings expected;
    };
    const Case good[] = {
        {"9600,n,8,1", {9600, 'n', 8, 1}},
        {"300,N,8,1", {300, 'n', 8, 1}},
        {"115200", {115200, 'n', 8, 1}},
        {" 2400 , e , 7 , 2 ", {2400, 'e', 7, 2}},
        {"57600,m,8,1", {57600, 'm', 8, 1}},
        {"1200,s,5,1.5", {1200, 's', 5, 15}},
    };
    for (const Case& c : good) {
        QString error;
        const auto parsed = ParsePortSettings(QString::fromLatin1(c.text), &error);
        ASSERT_TRUE(parsed) << c.text << ": " << error.toStdString();
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
    // A stop value of 1.5 is refused here with eight data bits, though the table above accepts it
    // with five. A plain number is not enough for the speed either: 14400 is refused.
    const char* bad[] = {"", "fast", "14400,n,8,1", "9600,x,8,1", "9600,n,9,1", "9600,n,8,3", "9600,n,8,1.5",
                         "9600,n,8,1,p"};
    for (const char* text : bad) {
        QString error;
        EXPECT_FALSE(ParsePortSettings(QString::fromLatin1(text), &error)) << text;
        // For the empty text this check holds trivially, as every string contains the empty one.
        EXPECT_TRUE(error.contains(QString::fromLatin1(text))) << error.toStdString();
    }
}

TEST(SerialPort, OpenFailuresNameTheDeviceAndTheReason)
{
    test::TempProgramFolder folder;
    SerialPort port;
    QString error;

    const QString missing = folder.File("ttyUSB9");
    EXPECT_FALSE(port.Open(missing, &error));
    EXPECT_TRUE(error.contains(missing) && error.contains("does not exist")) << error.toStdString();

    const QString plain = folder.Write("notaport", "x");
    EXPECT_FALSE(port.Open(plain, &error));
    EXPECT_TRUE(error.contains(plain) && error.contains("not a serial port")) << error.toStdString();

    Pty pty;
    ASSERT_TRUE(port.Open(pty.Path(), &error)) << error.toStdString();
    SerialPort second;
    // The first port is still open, which is what makes this open fail; Close gives the device
    // free again.
    EXPECT_FALSE(second.Open(pty.Path(), &error));
    EXPECT_TRUE(error.contains(pty.Path()) && error.contains("in use by another program")) << error.toStdString();
    port.Close();
    EXPECT_TRUE(second.Open(pty.Path(), &error)) << error.toStdString();
}

TEST(SerialPort, PermissionDeniedNamesTheGroupToJoin)
{
    const group* dialout = ::getgrnam("dialout");
    if (::geteuid() != 0 || !dialout)
        GTEST_SKIP() << "needs root and a dialout group to give a file to that group";
    test::TempProgramFolder folder;
    const QString device = folder.Write("ttyS7", "");
    // An owner of -1 leaves the owner unchanged and sets only the group.
    ASSERT_EQ(::chown(QFile::encodeName(device).constData(), uid_t(-1), dialout->gr_gid), 0);
    // The error code is passed in directly, because root would not be refused by file permissions.
    const QString text = PortOpenErrorText(device, EACCES);
    EXPECT_TRUE(text.contains(device) && text.contains("\"dialout\"")) << text.toStdString();
}

TEST(SerialPort, AppliesSettingsAndDrivesTheLinesOfItsPath)
{
    Pty pty;
    auto lines = std::make_shared<FakeModemLines>();
    InstallModemLines(pty.Path(), lines);
    SerialPort port;
    QString error;
    ASSERT_TRUE(port.Open(pty.Path(), &error)) << error.toStdString();

    // A pseudo-terminal keeps speed and stop bits but always works with eight bits, no parity.
    const PortSettings wanted{2400, 'n', 8, 2};
    ASSERT_TRUE(port.Apply(wanted, &error)) << error.toStdString();
    EXPECT_EQ(port.Current(), wanted);

    // RTS and DTR get opposite values, so mixing up the two lines would show.
    EXPECT_TRUE(port.SetRts(true));
    EXPECT_TRUE(port.SetDtr(false));
    EXPECT_TRUE(port.SetBreak(true));
    EXPECT_TRUE(lines->Rts());
    EXPECT_FALSE(lines->Dtr());
    EXPECT_TRUE(lines->BreakOn());
    lines->SetInputs(ModemLines::Rlsd | ModemLines::Cts);
    EXPECT_EQ(port.ModemStatus(), ModemLines::Rlsd | ModemLines::Cts);
    // The system can hand the same path to a later pseudo-terminal, which must not find this fake.
    RemoveModemLines(pty.Path());
}

}  // namespace
}  // namespace pravel
