// The installer's road through the wireless monitor's commands: connect, open the monitor, arm,
// bypass a zone, cancel the bell, set the panel clock, and clear the panel's event log from the
// main window's menu - each carried out by the simulated panel. The newest family on the block
// protocol over TCP/IP, the older one on the framed link behind a modem on a pseudo-terminal.

#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "monitor/MonWLess.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "platform/Prompter.h"
#include "tests/monitor/MonitorFixture.h"
#include "tools/panelsim/LivePanel.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace pravel::test {
namespace {

constexpr int kWait = 30000;

struct Road {
    const char* name;
    int type;
    bool block;
    Line line;
    const char* model;
    int major, minor, build;
};

class WirelessCommandsRoad : public MonitorSession, public ::testing::WithParamInterface<Road> {
protected:
    sim::LivePanel& Live() { return LiveOf(); }

    // Clicks and waits until the monitor tells the command's outcome; true when the panel took it.
    bool Command(TmonWLess_6& m, const std::function<void()>& click)
    {
        m.CurCmdResult->clear();
        const quint64 seen = Live().CommandsApplied();
        click();
        const bool told = QTest::qWaitFor([&] { return !m.CurCmdResult->text().isEmpty(); }, kWait);
        return told && m.CurCmdResult->text() == QLatin1String("The panel took the command.") && Live().WaitForCommand(seen, kWait);
    }

    ScopedLinkTiming patient{WirelessMonitorTiming()};
};

TEST_P(WirelessCommandsRoad, ArmBypassBellClockAndClearLog)
{
    const Road r = GetParam();
    QString version;
    QByteArray image = ModelImage(r.model, &version);
    ASSERT_EQ(image.size(), 4096);
    StartWirelessPanel(r.block, r.line, image, r.type, r.major, r.minor, r.build);
    Live().SetClock(QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC));
    Live().SetBellSeconds(120);
    Live().SetLog(QByteArray(8 * 5, '\x21'), 8);
    StartProgram(10);
    OpenFile(image, version, QStringLiteral("5551234"), r.type);
    ASSERT_TRUE(ConnectAndIdentify());
    auto* m = WaitMonitor<TmonWLess_6>("monWLess_6");
    ASSERT_NE(m, nullptr);

    WithMonitorShown([&](QDialog&) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return m->Cmd(9)->isEnabled(); }, kWait));

        ASSERT_TRUE(Command(*m, [&] { m->Cmd(9)->click(); }));
        EXPECT_EQ(Live().Snapshot().wireless.armState, 1);

        m->ZoneGrd->SetRow(4);
        QChar space(QLatin1Char(' '));
        m->ZoneGrdKeyPress(m->ZoneGrd, space);
        ASSERT_TRUE(Command(*m, [&] { m->Cmd(5)->click(); }));
        EXPECT_EQ(Live().Snapshot().zonesBypassed, quint64(1) << 3);
        EXPECT_TRUE(QTest::qWaitFor([&] { return m->ZoneGrd->GetEditText(2, 4) == QLatin1String("Bypassed"); }, kWait));

        ASSERT_TRUE(Command(*m, [&] { m->Cmd(3)->click(); }));
        EXPECT_EQ(Live().Snapshot().bellSeconds, 0);

        m->Day->setText(QStringLiteral("19"));
        m->Month->setText(QStringLiteral("12"));
        m->Year->setText(QStringLiteral("2026"));
        m->HourEd->setText(QStringLiteral("10"));
        m->MinEd->setText(QStringLiteral("05"));
        ASSERT_TRUE(Command(*m, [&] { m->Cmd(4)->click(); }));
        EXPECT_EQ(Live().Clock(), QDateTime(QDate(2026, 12, 19), QTime(10, 5), Qt::UTC));

        // The log clear of the main window's menu asks first, then goes through the monitor.
        ASSERT_FALSE(Live().Log().isEmpty());
        prompter.AnswerMessage(mrYes);
        ASSERT_TRUE(Command(*m, [&] { EXPECT_TRUE(Trigger("ClearLog")); }));
        EXPECT_TRUE(Live().Log().isEmpty());
        EXPECT_TRUE(Live().Applied().contains(QStringLiteral("event log cleared")));
    });
}

INSTANTIATE_TEST_SUITE_P(Links, WirelessCommandsRoad,
                         ::testing::Values(Road{"BlockOverTcp", 10, true, Line::Tcp, "Halvex", 3, 1, 7},
                                           Road{"FramedBehindAModem", 6, false, Line::Modem, "Ondrel", 0, 0, 0}),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravel::test
