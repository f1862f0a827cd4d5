/*
 * Checks two helpers that act outside the program: running a command line, with or without
 * capturing its output, and switching a USB adapter off and on. The commands are real system
 * programs, judged by the returned bytes and the time taken. The adapter reset works on a fake
 * device tree: the ini file maps a port number to a device, and the result is read from the
 * adapter's "authorized" file and from the communication log.
 */
#include "app/HiddenProcess.h"

#include "app/CommLog.h"
#include "platform/IniFile.h"
#include "tests/common/FakeSysfs.h"
#include "tests/common/Fixtures.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace pravel {
namespace {

TEST(RunHiddenCapture, CapturesOnlyWhenAskedAndNeverWaitsPastItsTime)
{
    EXPECT_EQ(RunHiddenCapture("/bin/echo hello >", 100), "hello\n");
    // " >" and up to eight characters after it are not part of the command.
    EXPECT_EQ(RunHiddenCapture("/bin/echo a >nul", 100), "a\n");
    EXPECT_EQ(RunHiddenCapture("/bin/true", 100), "");
    // The second argument limits the bytes returned: 5000 are written, 1000 come back, and zero
    // bytes count like others.
    EXPECT_EQ(RunHiddenCapture("/bin/sh -c \"head -c 5000 /dev/zero\" >", 1000).size(), 1000);

    // A program that keeps running: what it wrote comes back, and it is ended.
    QElapsedTimer clock;
    clock.start();
    // The third argument is the wait in milliseconds. The program would sleep 20 s, so returning
    // within 5 s shows that the call gave up on it.
    EXPECT_EQ(RunHiddenCapture("/bin/sh -c \"echo started; sleep 20\" >", 1000, 300), "started\n");
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(RunHiddenCapture, WithoutCaptureAProgramStillRunningAfterTheWaitGoesOn)
{
    test::TempProgramFolder folder;
    const QString go = folder.File("go");
    const QString done = folder.File("done");
    // Waits (at most 30 s) for the test's signal, then leaves its mark.
    const QString script = QStringLiteral("i=0; while [ ! -e '%1' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; "
                                          "touch '%2'")
                               .arg(go, done);
    // No " >" here, so nothing is captured and the call returns after 200 ms. The signal file is
    // created only afterwards, so the program must have outlived the wait to leave its mark early.
    EXPECT_EQ(RunHiddenCapture(QStringLiteral("/bin/sh -c \"%1\"").arg(script), 100, 200), "");
    QFile signal(go);
    ASSERT_TRUE(signal.open(QIODevice::WriteOnly));
    signal.close();
    QDeadlineTimer deadline(30000);
    while (!QFile::exists(done) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(done)) << "the program was ended when the wait was over";
}

TEST(RunHiddenCapture, RunsProgramsOnlyByTheirAbsolutePath)
{
    test::TempProgramFolder folder;
    // A program of that name in the working folder must not be found.
    const QString fake = folder.Write("echo", "#!/bin/sh\necho hijacked\n");
    // Without the execute right the fake could not run anyway, and the test would prove nothing.
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString saved = QDir::currentPath();
    QDir::setCurrent(folder.Path());
    const QByteArray out = RunHiddenCapture("echo hello >", 100);
    QDir::setCurrent(saved);
    // Empty rules out both the fake's "hijacked" and a "hello" from a system echo found through
    // the search path.
    EXPECT_EQ(out, "");
}

class UsbResetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CommDebugLog = true;
        ASSERT_TRUE(CommLogOpen(folder.Path(), ""));
        ini = folder.File("Pravel.ini");
        // The ini path is a process-wide setting, which TearDown clears again.
        SetCommPortIniFile(ini);
    }
    void TearDown() override
    {
        CommLogEnd();
        CommDebugLog = false;
        SetCommPortIniFile(QString());
    }
    QByteArray log() const { return folder.Read(kCommLogName); }
    QByteArray read(const QString& file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    test::TempProgramFolder folder;
    test::FakeSysfs sys;
    QString ini;
};

TEST_F(UsbResetTest, SwitchesTheAdapterOfTheNumberedPortOffAndOn)
{
    const QString usb = sys.AddUsb("ttyUSB0", "FTDI", "FT232R", "usb-FTDI-port0");
    const QString other = sys.AddUsb("ttyUSB1", "FTDI", "FT232R");
    // The second adapter gets a text of its own, so any write to it would show. It is assigned to
    // port 4, so only the number passed in decides which adapter is switched.
    QFile::remove(other + "/authorized");
    QFile f(other + "/authorized");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("untouched");
    f.close();
    IniFile(ini).WriteString("CommPorts", "3", sys.Dev("serial/by-id/usb-FTDI-port0"));
    IniFile(ini).WriteString("CommPorts", "4", sys.Dev("ttyUSB1"));

    ResetUsbComPort(3, sys.Paths(), 100);
    // The file held "1" and a line feed before. A bare "1" therefore proves a write, and that the
    // adapter was left on.
    EXPECT_EQ(read(usb + "/authorized"), "1") << "switched (the kernel's own text ends in a line feed)";
    EXPECT_EQ(read(other + "/authorized"), "untouched");
    EXPECT_TRUE(log().contains("USB adapter of port 3")) << log().constData();
}

TEST_F(UsbResetTest, LeavesPortsThatAreNotOnAUsbDeviceAlone)
{
    sys.AddUart(0, 4);
    const QString usb = sys.AddUsb("ttyUSB0", "FTDI", "FT232R");
    IniFile(ini).WriteString("CommPorts", "2", sys.Dev("ttyUSB0"));
    // Only port 2 is assigned to the adapter; 1 and 13 have no entry in the ini file. The line
    // feed still present below shows that not even the same value was written.
    ResetUsbComPort(1, sys.Paths(), 100);
    ResetUsbComPort(13, sys.Paths(), 100);
    EXPECT_EQ(read(usb + "/authorized"), "1\n");
    EXPECT_FALSE(log().contains("USB adapter")) << log().constData();
}

TEST_F(UsbResetTest, SaysSoWhenTheAdapterMayNotBeSwitched)
{
    const QString usb = sys.AddUsb("ttyUSB0", "FTDI", "FT232R");
    IniFile(ini).WriteString("CommPorts", "2", sys.Dev("ttyUSB0"));
    // A switch that cannot be written, whoever the program runs as.
    QFile::remove(usb + "/authorized");
    // A folder cannot be opened for writing even by root, whom plain file permissions would not
    // stop.
    QDir().mkpath(usb + "/authorized");
    ResetUsbComPort(2, sys.Paths(), 100);
    EXPECT_TRUE(log().contains("USB adapter reset of port 2 skipped")) << log().constData();
}

}  // namespace
}  // namespace pravel
