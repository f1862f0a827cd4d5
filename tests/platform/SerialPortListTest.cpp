/*
 * Runs the port listing and the number map against a fake device tree and a temporary settings
 * file, so the results do not depend on the ports of the machine. The listing turns tree entries
 * into names, paths and USB devices. The map combines default numbers with the entries of the
 * CommPorts section, and Assign writes new numbers back to that same file.
 */
#include "platform/SerialPortList.h"

#include "platform/IniFile.h"
#include "tests/common/FakeSysfs.h"
#include "tests/common/Fixtures.h"

#include <gtest/gtest.h>

namespace pravel {
namespace {

TEST(SerialPortList, ListsRealPortsWithTheNamesOfTheirAdapters)
{
    test::FakeSysfs sys;
    sys.AddUart(0, 4);
    sys.AddUart(1, 0);  // an empty slot of the standard driver
    sys.AddVirtual("tty1");
    const QString ftdi = sys.AddUsb("ttyUSB0", "FTDI", "FT232R USB UART", "usb-FTDI_FT232R_A1B2-if00-port0");
    // With no maker or product text the name falls back to "USB Serial Port".
    sys.AddUsb("ttyACM0", "", "");
    sys.AddUsb("ttyUSB1", "Prolific", "Prolific USB-Serial");

    QList<SerialPortInfo> ports;
    QString error;
    ASSERT_TRUE(ListSerialPorts(ports, &error, sys.Paths())) << error.toStdString();
    QStringList seen;
    for (const SerialPortInfo& p : ports)
        seen << p.name + "=" + p.friendlyName;
    // The result is ordered by device name, not by the order of adding, and the indexes used below
    // depend on that. The maker is put in front of the product only where the product does not
    // already start with it, so Prolific appears once.
    EXPECT_EQ(seen, QStringList({"ttyACM0=USB Serial Port (ttyACM0)", "ttyS0=Communications Port (ttyS0)",
                                 "ttyUSB0=FTDI FT232R USB UART (ttyUSB0)", "ttyUSB1=Prolific USB-Serial (ttyUSB1)"}));
    const SerialPortInfo& usb = ports[2];
    EXPECT_EQ(usb.devicePath, sys.Dev("ttyUSB0"));
    EXPECT_EQ(usb.stablePath, sys.Dev("serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0"));
    EXPECT_EQ(usb.usbDevice, QFileInfo(ftdi).canonicalFilePath());
    // The by-id link and the kernel name lead to the same USB device.
    EXPECT_EQ(UsbDeviceOfPort(usb.stablePath, sys.Paths()), usb.usbDevice);
    EXPECT_TRUE(ports[1].usbDevice.isEmpty());

    SysPaths nowhere = sys.Paths();
    nowhere.sysClassTty += "/missing";
    EXPECT_FALSE(ListSerialPorts(ports, &error, nowhere));
    EXPECT_TRUE(error.contains(nowhere.sysClassTty));
}

TEST(CommPortMap, NumbersStandForStandardPortsUnlessTheSettingsSayOtherwise)
{
    test::FakeSysfs sys;
    test::TempProgramFolder folder;
    const QString ini = folder.File("Pravel.ini");
    IniFile(ini).WriteString("CommPorts", "2", sys.Dev("ttyUSB0"));
    CommPortMap map(ini, sys.Paths());

    EXPECT_EQ(map.DevicePath(1), sys.Dev("ttyS0"));
    EXPECT_EQ(map.DevicePath(2), sys.Dev("ttyUSB0"));
    // Without an entry, number n stands for ttyS(n-1), so 12 gives ttyS11.
    EXPECT_EQ(map.DevicePath(12), sys.Dev("ttyS11"));
    // 0 and 256 lie just outside the valid numbers and give an empty path.
    EXPECT_TRUE(map.DevicePath(0).isEmpty());
    EXPECT_TRUE(map.DevicePath(256).isEmpty());
    EXPECT_EQ(map.NumberOf(sys.Dev("ttyS0")), 1);
    EXPECT_EQ(map.NumberOf(sys.Dev("ttyS1")), 0);  // number 2 is taken by the adapter
    EXPECT_EQ(map.NumberOf(sys.Dev("ttyUSB0")), 2);
}

TEST(CommPortMap, NewDevicesGetTheLowestFreeNumberAndKeepIt)
{
    test::FakeSysfs sys;
    sys.AddUsb("ttyUSB0", "FTDI", "FT232R", "usb-FTDI-port0");
    test::TempProgramFolder folder;
    const QString ini = folder.File("Pravel.ini");
    IniFile(ini).WriteString("CommPorts", "2", "/dev/pts/7");
    CommPortMap map(ini, sys.Paths());

    const QString byId = sys.Dev("serial/by-id/usb-FTDI-port0");
    // The caller rules out 1 and 3 and the settings already use 2, so 4 is the lowest number left.
    EXPECT_EQ(map.Assign(byId, {1, 3}), 4);
    EXPECT_EQ(IniFile(ini).ReadString("CommPorts", "4", ""), byId);
    // The same adapter under its kernel name is the same port.
    EXPECT_EQ(CommPortMap(ini, sys.Paths()).Assign(sys.Dev("ttyUSB0")), 4);
    // The second Assign found the existing entry instead of adding one, so only 2 and 4 are there.
    EXPECT_EQ(map.Entries().Count(), 2);
}

}  // namespace
}  // namespace pravel
