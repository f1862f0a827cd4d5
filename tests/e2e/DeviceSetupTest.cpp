// Choosing how the program reaches panels: the Device Setup dialog, what it writes to the local
// settings and what the running program does with it.

#include "tests/e2e/SessionFixture.h"

#include "mainwindow/CommSet.h"
#include "tests/common/Shots.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace pravel {
namespace {

using namespace test;

class DeviceSetup : public SessionTest {
protected:
    QString Setting(const char* key) { return IniFile(folder.File("Pravel.ini")).ReadString("Configuration", key, "<missing>"); }
};

// A new workstation knows no modem: the first start says so; the installer chooses TCP/IP in
// the Device Setup, and the next connect reaches a newest wireless panel there, named to the
// relay by its production serial number while the file has no CP ID.
TEST_F(DeviceSetup, FirstStartChoosesTcpAndConnects)
{
    StartPanel(Line::Tcp, NewestWirelessImage(), 10, 2);
    prompter.AnswerMessage(mrOk);
    StartProgramWith("[Configuration]\n");
    ASSERT_EQ(prompter.Messages().size(), 1);
    EXPECT_TRUE(prompter.MessageTexts()[0].startsWith("No modem is configured."));

    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& setup = dynamic_cast<TfrmCommSet&>(d);
            EXPECT_TRUE(setup.RButtSPo->isChecked());
            EXPECT_FALSE(setup.TCPGrp->isEnabled());
            setup.RButtTCP->click();
            EXPECT_TRUE(setup.TCPGrp->isEnabled());
            EXPECT_FALSE(setup.SPoGrp->isEnabled());
            setup.HostEdt->setText("127.0.0.1");
            setup.PortEdt->setText(QString::number(Sim().TcpPort()));
            EXPECT_TRUE(setup.rbPanIdenByCP->isChecked());
            setup.stdOKBtn->click();
        });
    });
    ASSERT_TRUE(Trigger("Config"));
    EXPECT_EQ(Setting("TCPConnect"), "YES");
    EXPECT_EQ(Setting("TCPHost"), "127.0.0.1");
    EXPECT_EQ(Setting("TCPPort"), QString::number(Sim().TcpPort()));
    EXPECT_EQ(Setting("PanelIdentBy"), "CPID");
    EXPECT_TRUE(Link().TcpMode);

    OpenFile(NewestWirelessImage(), kNewestVersion, "5551234", 10);
    ASSERT_TRUE(Trigger("CommConn"));
    EXPECT_TRUE(WaitIdentified());
    EXPECT_EQ(panel->LastClientId(), QByteArray("00123456789"));
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// A TCP port no socket can use is refused and not stored; Cancel leaves the settings and the
// open port of the modem as they were.
TEST_F(DeviceSetup, RefusesATcpPortAboveTheRangeAndCancelRestoresThePort)
{
    StartPanel(Line::Modem, Pattern(1));
    StartProgram();
    ASSERT_TRUE(main_->Comm->PortOpen());
    prompter.AnswerMessage(mrOk);
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& setup = dynamic_cast<TfrmCommSet&>(d);
            // The pseudo-terminal of the panel is port 9 of the list.
            bool listed = false;
            for (int i = 0; i < setup.Ports().Count(); ++i)
                listed = listed || setup.Ports()[i].startsWith("9=");
            EXPECT_TRUE(listed);
            EXPECT_EQ(setup.ModemT->currentIndex(), 1);
            EXPECT_EQ(setup.ProvList->currentText(), "Sim Modem");
            EXPECT_FALSE(setup.PortsCbo->isEnabled());  // a modem's port comes from its line
            setup.RButtTCP->click();
            setup.PortEdt->setText("70000");
            setup.stdOKBtn->click();
            EXPECT_TRUE(setup.isVisible());
            setup.stdCancelBtn->click();
        });
    });
    ASSERT_TRUE(Trigger("Config"));
    EXPECT_EQ(prompter.MessageTexts().value(0), "The port must be a number from 0 to 65535.");
    EXPECT_EQ(Setting("TCPPort"), "<missing>");
    EXPECT_EQ(Setting("TCPConnect"), "<missing>");
    EXPECT_FALSE(Link().TcpMode);
    EXPECT_TRUE(main_->Comm->PortOpen());
    EXPECT_EQ(main_->Comm->ModemLineName(), "Sim Modem");
}

// The dialog opens centred on the main window, and its port list names each port by the
// number the settings give it, with the device.
TEST_F(DeviceSetup, OpensCentredAndListsEachPortWithItsNumber)
{
    StartPanel(Line::LineInterface, Pattern(1));
    StartProgram();
    main_->showNormal();
    main_->setGeometry(60, 40, 620, 480);
    QCoreApplication::processEvents();
    QPoint offCentre;
    QString port;
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& setup = dynamic_cast<TfrmCommSet&>(d);
            offCentre = d.frameGeometry().center() - main_->frameGeometry().center();
            port = setup.PortsCbo->currentText();
            ShootWindow(d, QStringLiteral("device-setup-ports"));
            setup.stdCancelBtn->click();
        });
    });
    ASSERT_TRUE(Trigger("Config"));
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();
    EXPECT_EQ(port, "9: Configured port (" + Sim().Address() + ")") << "the line interface's port 9";
}

}  // namespace
}  // namespace pravel
