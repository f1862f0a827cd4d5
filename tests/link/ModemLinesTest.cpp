// The modem lines of this computer (the settings' stand-in for the telephony layer) and the
// transport's own calls on them, against the simulated modem on a pseudo-terminal: the list of
// lines, the line's port in pass-through mode, the modem's kept device configuration, dialling
// and dropping the call.

#include "link/ModemLinesIni.h"

#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

namespace pravel {
namespace {

using test::EventRecorder;
using test::kSimPort;
using test::SimOnPort;

class ModemLinesTest : public ::testing::Test {
protected:
    // The simulated modem's port as line "Sim Modem", and a line whose modem cannot hand over
    // its port.
    void Describe(SimOnPort& port)
    {
        IniFile ini(port.folder.File("Pravel.ini"));
        ini.WriteString("ModemLines", "Sim Modem", QString::number(kSimPort));
        ini.WriteString("ModemLine Sim Modem", "Settings", "9600,n,8,1");
        ini.WriteString("ModemLines", "Voice Only", "/dev/null");
        ini.WriteString("ModemLine Voice Only", "PassThrough", "NO");
        SetModemLineService(&lines);
    }
    void TearDown() override { SetModemLineService(nullptr); }

    ScopedLinkTiming timing{test::ShortTiming()};
    IniModemLines lines;
};

TEST_F(ModemLinesTest, ListsTheLinesKeepsTheConfigurationDialsAndDrops)
{
    auto modem = std::make_shared<sim::ModemResponder>(std::make_shared<sim::EchoResponder>());
    SimOnPort port(modem);
    ASSERT_TRUE(port.started);
    Describe(port);
    EventRecorder events;  // outlives the transport that reports to it
    TCommModem comm;
    events.Attach(comm);
    EXPECT_EQ(comm.GetProvList(), QStringList{QStringLiteral("Sim Modem")}) << "only pass-through lines are offered";

    // The device configuration: kept as given; an empty or differently sized one gets it back.
    const QByteArray given("\x01\x02\x03\x04", 4);
    QByteArray configuration = given;
    EXPECT_TRUE(SetModemConfig(QStringLiteral("Sim Modem"), configuration));
    QByteArray asked;
    EXPECT_TRUE(SetModemConfig(QStringLiteral("Sim Modem"), asked));
    EXPECT_EQ(asked, given);
    QByteArray shorter("\x09\x09", 2);
    EXPECT_TRUE(SetModemConfig(QStringLiteral("Sim Modem"), shorter));
    EXPECT_EQ(shorter, given);
    EXPECT_EQ(ModemConfigDialog(QStringLiteral("Sim Modem")), given);
    QByteArray none;
    EXPECT_FALSE(SetModemConfig(QStringLiteral("Voice Only"), none));
    EXPECT_TRUE(ModemConfigDialog(QStringLiteral("No Such Modem")).isEmpty());

    // The plain port has no modem line to call on.
    comm.SetCommPort(kSimPort);
    EXPECT_FALSE(comm.ConnectAddress(QStringLiteral("5551234")));

    comm.SetModemProvProp(QStringLiteral("Sim Modem"));
    ASSERT_TRUE(comm.ConnectAddress(QStringLiteral("5551234"))) << comm.LastOpenError().toStdString();
    EXPECT_TRUE(comm.PortOpen());
    EXPECT_EQ(comm.GetConnBRate(), QStringLiteral("9600"));
    EXPECT_TRUE(modem->DataMode());
    EXPECT_EQ(modem->Commands().value(0), QByteArray("ATD5551234"));
    EXPECT_TRUE(events.WaitEvent(ceDialing));
    EXPECT_TRUE(events.WaitEvent(ceCallConnected));
    // The modem's answer went to the dial; the call carries the session's bytes.
    comm.SetOutput("frame");
    ASSERT_TRUE(events.WaitInput("frame"));
    EXPECT_FALSE(events.Input().contains("CONNECT"));

    const int drops = port.sim.Lines()->DtrDrops();
    EXPECT_TRUE(comm.DropCall());
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(port.sim.Lines()->DtrDrops(), drops + 1) << "the modem hangs up on DTR";
    // The line's port opens again in pass-through mode, with no number to dial.
    EXPECT_TRUE(comm.DialAddress(QString()));
    EXPECT_TRUE(comm.PortOpen());
}

// A modem that answers every dial with the same result line (none: it stays silent).
class ResultModem : public sim::Responder {
public:
    explicit ResultModem(QByteArray result) : result_(std::move(result)) {}
    void Received(sim::PanelSim& sim, const QByteArray& bytes) override
    {
        if (bytes.contains("ATD") && !result_.isEmpty())
            sim.Reply("\r\n" + result_ + "\r\n");
    }

private:
    QByteArray result_;
};

TEST_F(ModemLinesTest, ACallThatDoesNotConnectEndsWithItsReasonAndClosesThePort)
{
    struct Case {
        QByteArray result;
        int event;
        const char* reason;
    };
    const Case cases[] = {
        {"BUSY", ceCallBusy, "Disconnected: Busy"},
        {"NO CARRIER", ceDisconnected, "Disconnected: Unreachable"},
        {"NO DIALTONE", ceDisconnected, "Disconnected: No Dial Tone"},
        {"", ceDisconnected, "Disconnected: No Answer"},  // silence until the time-out
    };
    for (const Case& c : cases) {
        SimOnPort port(std::make_shared<ResultModem>(c.result));
        ASSERT_TRUE(port.started);
        Describe(port);
        EventRecorder events;
        TCommModem comm;
        events.Attach(comm);
        comm.CallTimeOut = 500;
        comm.SetModemProvProp(QStringLiteral("Sim Modem"));
        EXPECT_FALSE(comm.ConnectAddress(QStringLiteral("5551234"))) << c.result.constData();
        EXPECT_EQ(comm.DisconnectReason, QLatin1String(c.reason));
        EXPECT_TRUE(events.WaitEvent(c.event)) << c.result.constData();
        EXPECT_FALSE(comm.PortOpen());
        EXPECT_TRUE(comm.GetConnBRate().isEmpty());
    }
}

}  // namespace
}  // namespace pravel
