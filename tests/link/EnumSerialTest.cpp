/*
 * Lists serial ports from a fake sysfs tree and the CommPorts section of an ini file. One map
 * serves both listings, so the numbers given in the first must hold in the second.
 */
#include "link/EnumSerial.h"

#include "platform/IniFile.h"
#include "tests/common/FakeSysfs.h"
#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pravel {
namespace {

TEST(EnumSerialPorts, ListsEachPortOnceUnderTheNumberItKeeps)
{
    test::FakeSysfs sys;
    sys.AddUart(0, 4);
    sys.AddUart(1, 4);
    // A UART of type 0 is left out, so ttyS0 and ttyS1 take 1 and 2 and the USB devices continue
    // with 3 and 4.
    sys.AddUart(2, 0);
    sys.AddUsb("ttyUSB0", "FTDI", "FT232R USB UART", "usb-FTDI_FT232R-if00-port0");
    sys.AddUsb("ttyACM0", "", "");
    test::TempProgramFolder folder;
    const QString ini = folder.File("Pravel.ini");
    // A simulated panel entered by hand, and an entry whose device is gone.
    sim::PanelSim panel;
    ASSERT_TRUE(panel.StartPty());
    IniFile(ini).WriteString("CommPorts", "9", panel.Address());
    // Entry 8 must not be listed because its device does not exist, while entry 9 keeps its
    // number.
    IniFile(ini).WriteString("CommPorts", "8", folder.File("gone"));

    CommPortMap map(ini, sys.Paths());
    StringList list;
    EnumSerialPorts(list, map, sys.Paths());
    EXPECT_EQ(list.Text().toStdString(),
              "1=Communications Port (ttyS0)\r\n"
              "2=Communications Port (ttyS1)\r\n"
              "3=USB Serial Port (ttyACM0)\r\n"
              "4=FTDI FT232R USB UART (ttyUSB0)\r\n"
              "9=Configured port (" + panel.Address().toStdString() + ")\r\n");
    // The adapter is written down by its stable name and keeps its number in the next listing.
    EXPECT_EQ(IniFile(ini).ReadString("CommPorts", "4", ""), sys.Dev("serial/by-id/usb-FTDI_FT232R-if00-port0"));
    StringList again;
    EnumSerialPorts(again, map, sys.Paths());
    EXPECT_EQ(again.Text(), list.Text());

    // An unreadable tty folder must raise an error naming the path, not pass for a machine without
    // ports.
    SysPaths broken = sys.Paths();
    broken.sysClassTty = folder.File("nothing");
    try {
        EnumSerialPorts(list, map, broken);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(broken.sysClassTty.toStdString()), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace pravel
