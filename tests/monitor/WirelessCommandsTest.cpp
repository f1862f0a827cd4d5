// The wireless monitor's commands and pages against a simulated wireless panel, on the framed
// link (variant 2) and on the block protocol (variant 5): each command reaches the panel as the
// frame of its link, changes the panel's state and shows in the monitor; the refusals while the
// link is lost or busy; a reply of another command is not taken; the registered devices, zone
// expanders, home automation and Lanveto pages read when opened.

#include "foundation/ColGrid.h"
#include "link/GprsProt.h"
#include "link/Identify.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/WirelessSignatures.h"
#include "monitor/MonWLess.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "platform/Prompter.h"
#include "tests/common/Shots.h"
#include "tests/monitor/MonitorFixture.h"
#include "tools/panelsim/LivePanel.h"
#include "tools/panelsim/PanelProtocol.h"
#include "tools/panelsim/BlockPanel.h"
#include "tools/panelsim/PanelProtocol.h"
#include "foundation/DynForm.h"
#include "screens/WLess.h"
#include "screens/WLess10.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QHeaderView>
#include <QTest>

namespace pravel {
namespace {

using namespace test;

constexpr int kWait = 30000;

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

struct LinkCase {
    const char* name;
    int type;
    bool block;
    Line line;
    const char* model;
    int major, minor, build;
};

const LinkCase kType6Framed{"Type6Framed", 6, false, Line::Modem, "Ondrel", 0, 0, 0};
const LinkCase kType10Block{"Type10Block", 10, true, Line::Tcp, "Halvex", 3, 1, 7};
// Firmware 1.06.00 has home automation.
const LinkCase kType10Framed{"Type10Framed", 10, false, Line::Modem, "Halvex", 1, 6, 0};

class WirelessCommandsTest : public MonitorSession {
protected:
    static LinkTiming Timing()
    {
        LinkTiming t = WirelessMonitorTiming();
        t.WirelessWrongEchoPauseMs = 10;
        t.WrongAnswerWaitMs = 10;
        return t;
    }

    void ConnectCase(const LinkCase& c, const std::function<void(QByteArray&)>& prepare = nullptr)
    {
        QString version;
        QByteArray image = ModelImage(c.model, &version);
        ASSERT_EQ(image.size(), 4096);
        if (prepare)
            prepare(image);
        StartWirelessPanel(c.block, c.line, image, c.type, c.major, c.minor, c.build);
        if (!c.block && c.major > 0) {
            // The newest family on the framed link announces its firmware in the identification.
            QByteArray ident = sim::FramedPanel::IdentAnswer(c.type, 2);
            ident[3] = char(c.major), ident[4] = char(c.minor), ident[5] = char(c.build);
            panel->SetIdentAnswer(ident);
        }
        if (!identVersion.isEmpty() && panel)
            panel->SetIdentAnswer(sim::FramedPanel::IdentAnswer(c.type, 2, identVersion));
        Live().SetClock(QDateTime(QDate(2026, 5, 11), QTime(20, 7), Qt::UTC));
        Live().SetBellSeconds(90);
        Live().SetZonesBypassed(0x2);
        Live().SetLog(QByteArray(8 * 3, '\x11'), 8);
        StartProgram(10);
        OpenFile(image, version, QStringLiteral("5551234"), c.type);
        ASSERT_TRUE(ConnectAndIdentify());
        ASSERT_EQ(Link().LinkVariant.load(), c.block ? 5 : 2);
        monitor = WaitMonitor<TmonWLess_6>("monWLess_6");
        ASSERT_NE(monitor, nullptr);
    }

    // Connects, shows the monitor and runs act (the monitor, the dialog shown) once the
    // monitor's commands have opened.
    void WithCommandsOpen(const LinkCase& c, const std::function<void(TmonWLess_6&, QDialog&)>& act)
    {
        ConnectCase(c);
        if (HasFatalFailure())
            return;
        WithMonitorShown([&](QDialog& d) {
            ASSERT_TRUE(Shows([&] { return monitor->Cmd(8)->isEnabled(); }));
            act(*monitor, d);
        });
    }

    sim::LivePanel& Live() { return LiveOf(); }

    QString Outcome() const { return monitor->CurCmdResult->text(); }

    // Clicks and waits until the command has ended (its outcome is told).
    ::testing::AssertionResult Run(const std::function<void()>& click)
    {
        monitor->CurCmdResult->clear();
        click();
        if (QTest::qWaitFor([&] { return !Outcome().isEmpty(); }, kWait) && Outcome() == QLatin1String("The panel took the command."))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << Outcome().toStdString();
    }

    // The last frame of a remote command the block panel saw (command, body).
    QByteArray LastRemote() const
    {
        const auto frames = blockPanel->RemoteCommands();
        return frames.isEmpty() ? QByteArray() : QByteArray(1, char(frames.last().command)) + frames.last().body;
    }
    QByteArray LastRequest() const
    {
        const auto requests = panel->Requests();
        for (qsizetype i = requests.size() - 1; i >= 0; --i) {
            if (!requests[i].startsWith("CPG") && !requests[i].startsWith("BS"))
                return requests[i];
        }
        return QByteArray();
    }

    // Waits for the monitor to show the text in ParEdit16 / the zone grid.
    bool Shows(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWait); }

    ScopedLinkTiming patient{Timing()};
    TmonWLess_6* monitor = nullptr;
    // The firmware version the older wireless panel names in its identification; empty: its own.
    QByteArray identVersion;
};

class WirelessCommandsOnLink : public WirelessCommandsTest, public ::testing::WithParamInterface<LinkCase> {};

// Every command reaches the panel as the frame of its link, changes the panel's state, and the
// monitor shows the new state.
TEST_P(WirelessCommandsOnLink, EachCommandChangesThePanelAndShows)
{
    const LinkCase c = GetParam();
    WithCommandsOpen(c, [&](TmonWLess_6& shown, QDialog& d) {
        TmonWLess_6* m = &shown;
        const auto sent = [&](const QByteArray& framed, const QByteArray& remote) {
            return c.block ? LastRemote() == remote : LastRequest() == framed;
        };

        ASSERT_TRUE(Run([&] { m->Cmd(9)->click(); }));
        ShootWindow(d, QStringLiteral("Armed") + QLatin1String(c.name));
        EXPECT_TRUE(sent("CPA1", bytes({11, 0x01})));
        EXPECT_EQ(Live().Snapshot().wireless.armState, 1);
        EXPECT_TRUE(Shows([&] { return m->ParEdit16->text() == QLatin1String("Full Armed"); })) << m->ParEdit16->text().toStdString();

        // Zone 2 is bypassed, zone 3 not: marking both swaps them.
        for (int zone : {2, 3}) {
            m->ZoneGrd->SetRow(zone);
            QChar space(QLatin1Char(' '));
            m->ZoneGrdKeyPress(m->ZoneGrd, space);
        }
        ASSERT_TRUE(m->Cmd(5)->isEnabled());
        ASSERT_TRUE(Run([&] { m->Cmd(5)->click(); }));
        EXPECT_TRUE(sent(QByteArray("CPB") + bytes({0x04, 0, 0, 0, 0, 0}), bytes({11, 6, 0x04, 0, 0, 0, 0, 0})));
        EXPECT_EQ(Live().Snapshot().zonesBypassed, 0x4u);
        EXPECT_TRUE(Shows([&] { return m->ZoneGrd->GetEditText(2, 3) == QLatin1String("Bypassed") &&
                                       m->ZoneGrd->GetEditText(2, 2) != QLatin1String("Bypassed"); }));
        EXPECT_FALSE(m->ZoneGrd->RowSelected(3)) << "the marks are cleared";

        ASSERT_TRUE(Run([&] { m->Cmd(3)->click(); }));
        EXPECT_TRUE(sent("CPC", bytes({11, 7})));
        EXPECT_EQ(Live().Snapshot().bellSeconds, 0);

        // A new date: "CPD" with year, month, day, seconds, minutes, hours and the summer flag.
        m->Day->setText(QStringLiteral("24"));
        m->Month->setText(QStringLiteral("12"));
        m->Year->setText(QStringLiteral("2026"));
        m->HourEd->setText(QStringLiteral("18"));
        m->MinEd->setText(QStringLiteral("45"));
        ASSERT_TRUE(Run([&] { m->Cmd(4)->click(); }));
        const char summer = QDateTime::currentDateTime().isDaylightTime() ? 1 : 0;
        if (c.block) {
            const auto frames = blockPanel->RemoteCommands();
            ASSERT_GE(frames.size(), 2);
            EXPECT_EQ(frames[frames.size() - 2].body, bytes({10, 0x00, 0x45, 0x18}));
            EXPECT_EQ(frames.last().body, bytes({11, 0x26, 0x12, 0x24}));
        } else {
            EXPECT_EQ(LastRequest(), QByteArray("CPD") + bytes({0x26, 0x12, 0x24, 0, 0x45, 0x18, summer}));
        }
        EXPECT_EQ(Live().Clock(), QDateTime(QDate(2026, 12, 24), QTime(18, 45), Qt::UTC));
        // The same date again: the time alone, "CPT" with its four bytes.
        ASSERT_TRUE(Shows([&] { return m->GetSysDTime().startsWith(QLatin1String("24")); })) << m->GetSysDTime().toStdString();
        m->MinEd->setText(QStringLiteral("50"));
        ASSERT_TRUE(Run([&] { m->Cmd(4)->click(); }));
        EXPECT_TRUE(sent(QByteArray("CPT") + bytes({0, 0x50, 0x18, summer}), bytes({11, 10, 0x00, 0x50, 0x18})));
        EXPECT_EQ(Live().Clock(), QDateTime(QDate(2026, 12, 24), QTime(18, 50), Qt::UTC));

        // The main window's log clear goes through the monitor.
        ASSERT_FALSE(Live().Log().isEmpty());
        ASSERT_TRUE(Run([] { EXPECT_EQ(ClearPanelLog(), LogClearOutcome::Handed); }));
        EXPECT_TRUE(sent("CPZ", bytes({11, 12})));
        EXPECT_TRUE(Live().Log().isEmpty());

        ASSERT_TRUE(Run([&] { m->Cmd(6)->click(); }));
        EXPECT_EQ(Live().Snapshot().zonesBypassed, 0u);
        ASSERT_TRUE(Run([&] { m->Cmd(8)->click(); }));
        EXPECT_TRUE(sent("CPA0", bytes({11, 0x00})));
        EXPECT_EQ(Live().Snapshot().wireless.armState, 0);
        EXPECT_TRUE(Shows([&] { return m->ParEdit16->text() == QLatin1String("Disarmed"); }));

        if (c.block) {
            // Quick registration goes with its rolling number; the panel's refusal is told.
            ASSERT_TRUE(m->SendShortCommand(14, 0));
            EXPECT_EQ(LastRemote().mid(0, 2), bytes({11, 14}));
            EXPECT_EQ(Live().Snapshot().wireless.quickRegistrations, 1);
            blockPanel->SetRemoteResult(15, 3);
            prompter.AnswerMessage(mrOk);
            EXPECT_TRUE(m->SendShortCommand(15, 0));
            EXPECT_EQ(prompter.Messages().last().text, QStringLiteral("Control panel rejected the command."));
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Links, WirelessCommandsOnLink, ::testing::Values(kType6Framed, kType10Block),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// A unit switched on shows "ON" as soon as the command has ended, with no status refresh between
// (the refresh leaves the grid of the 16 units alone), and so does the unit switched off again.
TEST_P(WirelessCommandsOnLink, ASwitchedUnitShowsItsNewStateAtOnce)
{
    const LinkCase c = GetParam();
    WithCommandsOpen(c, [&](TmonWLess_6& shown, QDialog& d) {
        TmonWLess_6* m = &shown;
        ASSERT_EQ(m->HAGrd->RowCount(), 17) << "the 16 units alone";
        m->PageControl1->setCurrentWidget(m->HA);
        for (const std::pair<int, const char*>& step : {std::pair{20, "ON"}, std::pair{21, "OFF"}}) {
            m->HAGrd->SetRow(1);
            QChar space(QLatin1Char(' '));
            m->ZoneGrdKeyPress(m->HAGrd, space);
            QPushButton* button = m->Cmd(step.first);
            ASSERT_TRUE(Run([&] { button->click(); })) << step.first;
            EXPECT_EQ(m->HAGrd->GetEditText(2, 1), QLatin1String(step.second)) << step.first;
            ShootWindow(d, QStringLiteral("HomeAutomation") + QLatin1String(step.second) + QLatin1String(c.name));
        }
        if (!c.block) {
            EXPECT_EQ(LastRequest(), QByteArray("HA") + bytes({1, 0}));
        }
    });
}

// The link's descriptor read, holding the link as the link tick holds it, polls the units through
// the monitor as its last item on firmware with home automation, and the monitor's status carries
// the units the panel has on.
TEST_F(WirelessCommandsTest, TheDescriptorReadPollsHomeAutomationThroughTheMonitor)
{
    ConnectCase(kType10Framed);
    if (HasFatalFailure())
        return;
    auto* hw = qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("ParamWLe10.HWVerInfo"), nullptr));
    ASSERT_NE(hw, nullptr);
    QByteArray answer;
    for (int unit : {2, 5})
        ASSERT_TRUE(Live().ApplyWirelessCommand("HA", bytes({unit, 1}), answer));

    // The session's own first read is over; then the link is held as the tick holds it. A status
    // request the tick sent just before may still reach the panel first.
    LinkState& l = Link();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hw->Modified() && l.TryClaimTransfer(); }, kWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !l.TickBusy.load(); }, kWait));
    const int before = panel->Commands().size();
    EXPECT_TRUE(ReadPanelDescriptorsInto(*hw));
    l.ReleaseTransfer();
    QList<QByteArray> commands = panel->Commands().mid(before);
    if (!commands.isEmpty() && commands.first() == "CPG")
        commands.removeFirst();
    EXPECT_EQ(commands, (QList<QByteArray>{"GL", "GL", "GL", "GD", "GD", "GD", "CPG", "HS"}));
    const QByteArray status = monitor->Data().Snapshot().status;
    for (int u = 1; u <= 16; ++u)
        EXPECT_EQ((quint8(status[2 + u]) & 0x0C) == 0x04, u == 2 || u == 5) << "unit " << u;
}

// On firmware with home automation the link tick's status poll asks for the units after each
// status answer, so the monitor follows a unit switched at the panel without any page open.
TEST_F(WirelessCommandsTest, TheStatusPollOfTheNewestPanelsAsksForTheUnitsToo)
{
    ConnectCase(kType10Framed);
    if (HasFatalFailure())
        return;
    auto* hw = qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("ParamWLe10.HWVerInfo"), nullptr));
    ASSERT_NE(hw, nullptr);
    // The session's first reads (signatures, then descriptors, which poll the units once) hold
    // the link until they are over; what follows is the status poll's.
    LinkState& l = Link();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hw->Modified() && !l.TransferActive.load(); }, kWait));
    const int before = panel->Commands().size();
    QByteArray answer;
    ASSERT_TRUE(Live().ApplyWirelessCommand("HA", bytes({7, 1}), answer));
    const auto statusThenUnits = [&] {
        const QList<QByteArray> commands = panel->Commands().mid(before);
        for (int i = 0; i + 1 < commands.size(); ++i) {
            if (commands[i] == "CPG" && commands[i + 1] == "HS")
                return true;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QByteArray status = monitor->Data().Snapshot().status;
        return status.size() > 9 && (quint8(status[9]) & 0x0C) == 0x04 && statusThenUnits();
    }, kWait)) << panel->Commands().mid(before).join(' ').toStdString();
}

// A limited code goes as "C" and the user number with the code and the name the image holds;
// units switch one "HA" command each.
TEST_F(WirelessCommandsTest, LimitedCodeAndHomeAutomationOnTheFramedLink)
{
    ConnectCase(kType6Framed);
    if (HasFatalFailure())
        return;
    auto* code = qobject_cast<TParameter*>(ResolveParamReference(QStringLiteral("ParamWLess.UserCode"), nullptr));
    auto* name = qobject_cast<TParameter*>(ResolveParamReference(QStringLiteral("ParamWLess.UserName"), nullptr));
    ASSERT_TRUE(code && name);
    WithMonitorShown([&](QDialog&) {
        TmonWLess_6* m = monitor;
        ASSERT_TRUE(Shows([&] { return m->Cmd(8)->isEnabled(); }));
        QString text = QStringLiteral("4321");
        code->UpdValues(text, 3, 'W');
        text = QStringLiteral("Night guard");
        name->UpdValues(text, 3, 'W');
        Link().LimitedCodeIndex.store(3);
        QObject item;
        item.setObjectName(QStringLiteral("SLimCode"));
        ASSERT_TRUE(Run([&] { m->Cmd8Click(&item); }));
        const sim::LiveState s = Live().Snapshot();
        EXPECT_EQ(s.wireless.limitedUser, 3);
        const int value = code->GetIntValue(3);
        EXPECT_EQ(s.wireless.limitedCode.left(2), bytes({value & 0xFF, value >> 8}));
        auto* image = qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("Data1.ParData"), nullptr));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(s.wireless.limitedCode.mid(2), image->Buffer().mid(name->Address() + 2 * name->ItemOffset(), 16));
        EXPECT_TRUE(LastRequest().startsWith("C3"));

        // Units 2 and 5 on, then all off: sixteen commands.
        for (int unit : {2, 5}) {
            m->HAGrd->SetRow(unit);
            QChar space(QLatin1Char(' '));
            m->ZoneGrdKeyPress(m->HAGrd, space);
        }
        ASSERT_TRUE(m->Cmd(20)->isEnabled());
        ASSERT_TRUE(Run([&] { m->Cmd(20)->click(); }));
        EXPECT_EQ(Live().Snapshot().wireless.unitsOn, quint16(0x12));
        EXPECT_FALSE(m->HAGrd->RowSelected(2));
        panel->ClearWrites();
        const int before = int(panel->Requests().size());
        ASSERT_TRUE(Run([&] { m->Cmd(22)->click(); }));
        EXPECT_EQ(Live().Snapshot().wireless.unitsOn, 0);
        int haCommands = 0;
        const auto requests = panel->Requests();
        for (qsizetype i = before; i < requests.size(); ++i)
            haCommands += requests[i].startsWith("HA") ? 1 : 0;
        EXPECT_EQ(haCommands, 16);
    });
}

// A reply of another command is not taken: the command goes again, and after three wrong
// answers the operator is told the panel does not respond.
TEST_F(WirelessCommandsTest, AReplyOfAnotherCommandIsNotTaken)
{
    ConnectCase(kType6Framed);
    if (HasFatalFailure())
        return;
    WithMonitorShown([&](QDialog&) {
        TmonWLess_6* m = monitor;
        ASSERT_TRUE(Shows([&] { return m->Cmd(8)->isEnabled(); }));
        panel->Misanswer("CPC", 0, 1);
        const int before = int(panel->Commands().count("CPC"));
        ASSERT_TRUE(Run([&] { m->Cmd(3)->click(); }));
        EXPECT_EQ(panel->Commands().count("CPC"), before + 2) << "the wrong answer was not taken";

        panel->Misanswer("CPC", 0, 3);
        prompter.AnswerMessage(mrOk);
        m->Cmd(3)->click();
        ASSERT_TRUE(Shows([&] { return !Outcome().isEmpty() && Outcome() != QLatin1String("The panel took the command."); }));
        EXPECT_EQ(Outcome(), QStringLiteral("Control Panel is not responding."));
        EXPECT_EQ(panel->Commands().count("CPC"), before + 5);
    });
}

// While a transfer holds the link, or once the link is lost, a command is refused with a
// message and nothing is sent.
TEST_P(WirelessCommandsOnLink, RefusedWhileTheLinkIsBusyOrLost)
{
    const LinkCase c = GetParam();
    WithCommandsOpen(c, [&](TmonWLess_6& shown, QDialog&) {
        TmonWLess_6* m = &shown;
        const auto commandsSent = [&] { return c.block ? int(blockPanel->RemoteCommands().size()) : int(panel->Commands().count("CPC")); };
        const int before = commandsSent();
        ASSERT_TRUE(QTest::qWaitFor([] { return Link().TryClaimTransfer(); }, kWait));
        prompter.AnswerMessage(mrOk);
        m->Cmd8Click(m->Cmd(3));
        Link().ReleaseTransfer();
        ASSERT_FALSE(prompter.Messages().isEmpty());
        EXPECT_FALSE(Outcome().isEmpty());
        EXPECT_EQ(commandsSent(), before);

        // The block protocol keeps a quiet line: its panel goes away instead.
        if (c.block)
            Sim().Stop();
        else
            gate->silentFrom = gate->requests.load() + 1;
        ScopedLinkTiming silent{SilentLineTiming()};
        ASSERT_TRUE(QTest::qWaitFor([] { return !Link().PanelIdentified.load() || !Link().LinkConnected.load(); }, kWait));
        prompter.AnswerMessage(mrOk);
        m->Cmd8Click(m->Cmd(3));
        EXPECT_EQ(prompter.Messages().last().text, QStringLiteral("The panel is not connected. The command was not sent."));
        EXPECT_EQ(commandsSent(), before);
    });
}

// The registered devices: read once per connection after the operator agreed, each with its
// descriptor and state; declining goes back to the page shown before.
TEST_P(WirelessCommandsOnLink, TheRegisteredDevicesPageListsThePanelsDevices)
{
    const LinkCase c = GetParam();
    // The panel's registered-device table: 16 bytes an entry from 320 on the framed link, 4 from
    // 2816 on the block protocol. Zones 1 and 2 and the first keyfob registered, every other slot
    // empty.
    const int first = c.block ? 2816 : 320;
    const int step = c.block ? 4 : 16;
    ConnectCase(c, [&](QByteArray& image) {
        image.replace(first, 78 * step, QByteArray(78 * step, '\0'));
        image.replace(first, 4, bytes({0x11, 0x22, 0x33, 0x01}));
        image.replace(first + step, 4, bytes({0x44, 0x55, 0x66, 0x02}));
        image.replace(first + 32 * step, 4, bytes({0x77, 0x88, 0x99, 0x03}));
    });
    if (HasFatalFailure())
        return;
    Live().UpdateWireless([](sim::LiveWireless& w) {
        w.deviceStatus[0] = char(0x08 | 0x00 | (3 << 5));  // tamper, low battery, signal 3
        w.deviceStatus[1] = char(0x01 | (5 << 5));         // battery good, signal 5
    });
    WithMonitorShown([&](QDialog& d) {
        TmonWLess_6* m = monitor;
        ASSERT_TRUE(Shows([&] { return m->Cmd(8)->isEnabled(); }));
        // No: back to the panel page, nothing read.
        prompter.AnswerMessage(mrNo);
        m->PageControl1->setCurrentWidget(m->RDev);
        EXPECT_EQ(m->PageControl1->currentWidget(), m->PanelSheet);
        EXPECT_FALSE(m->RegisteredDevicesRead());

        prompter.AnswerMessage(mrYes);
        m->PageControl1->setCurrentWidget(m->RDev);
        ASSERT_EQ(m->PageControl1->currentWidget(), m->RDev);
        ASSERT_TRUE(m->RegisteredDevicesRead());
        TParamGrid* g = m->RegDev;
        ASSERT_EQ(g->RowCount(), 4) << "zones 1 and 2 and a keyfob";
        EXPECT_TRUE(g->GetEditText(0, 1).endsWith(QLatin1String(" 1")));
        EXPECT_TRUE(g->GetEditText(0, 2).endsWith(QLatin1String(" 2")));
        EXPECT_TRUE(g->GetEditText(0, 3).endsWith(QLatin1String(" 1"))) << "the keyfobs count from 1";
        auto* battery = qobject_cast<TParameter*>(ResolveParamReference(QStringLiteral("ParamWLess.StaRDLowBa"), nullptr));
        auto* tamper = qobject_cast<TParameter*>(ResolveParamReference(QStringLiteral("ParamWLess.StaRDTam"), nullptr));
        ASSERT_TRUE(battery && tamper);
        EXPECT_EQ(g->GetEditText(3, 1), battery->ValName(battery->GetLookUpList(), 0));
        EXPECT_EQ(g->GetEditText(3, 2), battery->ValName(battery->GetLookUpList(), 1));
        EXPECT_EQ(g->GetEditText(5, 1), tamper->ValName(tamper->GetLookUpList(), 1));
        EXPECT_EQ(g->GetEditText(5, 2), tamper->ValName(tamper->GetLookUpList(), 0));
        EXPECT_TRUE(g->GetEditText(5, 3).isEmpty()) << "a keyfob has no tamper";
        EXPECT_EQ(g->GetEditText(8, 1).isEmpty(), !c.block) << "SV loss only on the block protocol";
        ShootWindow(d, QStringLiteral("RegisteredDevices"));
        // Every column is as wide as its title ("Out of Sync", "Low Battery" ...).
        ASSERT_TRUE(Shows([&] {
            for (int col = 1; col < g->ColCount(); ++col) {
                const QString title = g->GetEditText(col, 0);
                if (g->horizontalHeader()->sectionSize(col - 1) < g->horizontalHeader()->fontMetrics().horizontalAdvance(title))
                    return false;
            }
            return true;
        }));

        // A second visit asks nothing; Refresh reads the new state.
        Live().UpdateWireless([](sim::LiveWireless& w) { w.deviceStatus[1] = char(0x08 | 0x01); });
        m->PageControl1->setCurrentWidget(m->PanelSheet);
        const int asked = int(prompter.Messages().size());
        m->PageControl1->setCurrentWidget(m->RDev);
        EXPECT_EQ(int(prompter.Messages().size()), asked);
        EXPECT_TRUE(Shows([&] { return g->GetEditText(5, 2) == tamper->ValName(tamper->GetLookUpList(), 1); }));
    });
}

// The zone expanders of type 10 on the framed link, read when their page opens; a line lost
// during a Refresh ends it with a message and the page keeps what it showed.
TEST_F(WirelessCommandsTest, TheExpanderPageReadsWhenOpened)
{
    ConnectCase(LinkCase{"Type10Framed", 10, false, Line::Tcp, "Ondrel Pelmar Hybrid", 0, 0, 0});
    if (HasFatalFailure())
        return;
    // Expander 1 (the one the panel's identification names) with AC loss, a low battery, and lost.
    Live().UpdateWireless([](sim::LiveWireless& w) { w.expanders = {0x0B, 0x00, 0x00, 0x00}; });
    WithMonitorShown([&](QDialog&) {
        TmonWLess_6* m = monitor;
        ASSERT_TRUE(Shows([&] { return m->Cmd(8)->isEnabled(); }));
        ASSERT_TRUE(m->PageControl1->isTabVisible(m->PageControl1->indexOf(m->ZoExpTabSheet)));
        m->PageControl1->setCurrentWidget(m->ZoExpTabSheet);
        ASSERT_EQ(m->PageControl1->currentWidget(), m->ZoExpTabSheet);
        ASSERT_TRUE(m->ExpandersShown());
        TParamGrid* g = m->ZoExpGrd;
        EXPECT_EQ(g->ColCount(), 4) << "three status columns on the framed link";
        ASSERT_EQ(g->RowCount(), 2);
        EXPECT_EQ(g->GetEditText(0, 1), QStringLiteral("1 (Zones 1-8)"));
        EXPECT_EQ(g->GetEditText(1, 1), QStringLiteral("AC Loss"));
        EXPECT_EQ(g->GetEditText(2, 1), QStringLiteral("Battery Low"));
        EXPECT_EQ(g->GetEditText(3, 1), QStringLiteral("Supervision Loss"));

        // The line goes silent during a Refresh: the grid keeps what it showed.
        gate->silentFrom = gate->requests.load() + 1;
        ScopedLinkTiming silent{SilentLineTiming()};
        Live().UpdateWireless([](sim::LiveWireless& w) { w.expanders = {0x00, 0x00, 0x00, 0x00}; });
        prompter.AnswerMessage(mrOk);
        m->Cmd30Click(nullptr);
        EXPECT_EQ(g->GetEditText(1, 1), QStringLiteral("AC Loss"));
        EXPECT_FALSE(Outcome().isEmpty());
    });
}

// The Lanveto page of type 11 reads the module's state when it is opened, and its Refresh reads
// it again; the page is there once the signature read named firmware that has the module.
TEST_F(WirelessCommandsTest, TheLanvetoPageReadsWhenOpenedAndOnRefresh)
{
    identVersion = "0.41";
    ConnectCase(LinkCase{"Type11Framed", 11, false, Line::Modem, "Ondrel Pelmar Broadband", 0, 0, 0});
    if (HasFatalFailure())
        return;
    auto* hw = qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("ParamWLess.HWVerInfo"), nullptr));
    ASSERT_NE(hw, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hw->Modified() && Link().FirmwareVersionText.Get().size() >= 8; }, kWait));
    EXPECT_EQ(Link().FirmwareVersionText.Get(), "S0.41.05");
    // Cable not plugged, network in trouble; 10.0.0.7 and its MAC address.
    Live().UpdateWireless([](sim::LiveWireless& w) {
        w.lanvetoStatus = (1u << 30) | (1u << 6);
        w.lanvetoIp = bytes({10, 0, 0, 7});
    });
    WithMonitorShown([&](QDialog&) {
        TmonWLess_6* m = monitor;
        ASSERT_TRUE(Shows([&] { return m->Cmd(8)->isEnabled(); }));
        ASSERT_TRUE(m->PageControl1->isTabVisible(m->PageControl1->indexOf(m->EC)));
        const auto value = [m](const char* label) {
            for (int row = 0; row < m->ECStatusGrid->RowCount(); ++row) {
                if (m->ECStatusGrid->Text(row, 0) == QLatin1String(label))
                    return m->ECStatusGrid->Text(row, 1);
            }
            return QStringLiteral("(no row)");
        };
        const int polls = int(panel->Commands().count("CPI"));
        m->PageControl1->setCurrentWidget(m->EC);
        ASSERT_EQ(m->PageControl1->currentWidget(), m->EC);
        EXPECT_TRUE(m->LanvetoRead());
        EXPECT_GT(int(panel->Commands().count("CPI")), polls);
        EXPECT_EQ(value("Cable plugged"), QStringLiteral("No"));
        EXPECT_EQ(value("Network"), QStringLiteral("Trouble"));
        EXPECT_EQ(value("DHCP"), QStringLiteral("OK"));
        EXPECT_EQ(value("IP Address"), QStringLiteral("010.000.000.007"));
        EXPECT_EQ(value("MAC Address"), QStringLiteral("00:1A:2B:3C:4D:5E"));

        Live().UpdateWireless([](sim::LiveWireless& w) { w.lanvetoStatus = 0; });
        m->Cmd30Click(nullptr);
        EXPECT_EQ(value("Cable plugged"), QStringLiteral("Yes"));
        EXPECT_EQ(value("Network"), QStringLiteral("OK"));
    });
}

// The Download buttons of the wireless screens go through the monitor: the SMS centre number
// (both screens) and the language and default set (the newest screen) reach the panel as the
// image holds them.
TEST_P(WirelessCommandsOnLink, TheScreensDownloadButtonsWriteThroughTheMonitor)
{
    const LinkCase c = GetParam();
    ConnectCase(c);
    if (HasFatalFailure())
        return;
    const char* map = c.block ? "ParamWLe10" : "ParamWLess";
    auto* centre = qobject_cast<TParameter*>(ResolveParamReference(QLatin1String(map) + QLatin1String(".CoSMSCe"), nullptr));
    auto* image = qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("Data1.ParData"), nullptr));
    ASSERT_TRUE(centre && image);
    const QByteArray number = QByteArray("+972501234567").leftJustified(16, '\0');
    QByteArray edited = image->Buffer();
    edited.replace(centre->Address(), 16, number);
    image->SetBuffer(edited);
    auto* screen = qobject_cast<PanelScreen*>(DynFormInstance(QLatin1String(c.block ? "panWLess_10" : "panWLess_6")));
    ASSERT_NE(screen, nullptr);
    // The bytes the panel was given at an address, from the last write there.
    const auto lastAt = [](const auto& writes, int address) {
        for (qsizetype i = writes.size() - 1; i >= 0; --i) {
            if (writes[i].address == address)
                return writes[i].bytes;
        }
        return QByteArray();
    };
    const auto written = [&](int address) {
        return c.block ? lastAt(blockPanel->Writes(), address) : lastAt(panel->Writes(), address);
    };
    WithMonitorShown([&](QDialog&) {
        TmonWLess_6* m = monitor;
        ASSERT_TRUE(Shows([&] { return m->Cmd(8)->isEnabled(); }));
        auto* sms = screen->Get<QPushButton>(QStringLiteral("DnlSMSCe"));
        ASSERT_NE(sms, nullptr);
        ASSERT_TRUE(Run([&] { sms->click(); }));
        EXPECT_EQ(written(centre->Address()), number);
        if (!c.block) {
            EXPECT_TRUE(LastRequest().startsWith("DC"));
        }

        if (c.block) {
            auto* language = screen->Get<QPushButton>(QStringLiteral("DnlLangDef"));
            auto* langNew = qobject_cast<TParameter*>(ResolveParamReference(QStringLiteral("ParamWLe10.SyLangNew"), nullptr));
            ASSERT_TRUE(language && langNew);
            // A language the panel does not carry is refused before anything is sent.
            prompter.AnswerMessage(mrOk);
            language->click();
            EXPECT_EQ(prompter.Messages().last().text, QStringLiteral("CP does not support the selected language !"));
            EXPECT_TRUE(written(langNew->Address()).isEmpty());

            // The file's language slot names the panel's first language.
            const QByteArray panelLanguages = ConnectedPanelInfo().mid(cpi::InfoBytes + 4, 3);
            ASSERT_FALSE(panelLanguages.isEmpty());
            auto* names = qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("Data1.Names"), nullptr));
            ASSERT_NE(names, nullptr);
            QByteArray n = names->Buffer();
            const int slot = 5 + uchar(image->Buffer()[langNew->Address()]) % 4;
            ASSERT_GT(n.size(), slot);
            n[slot] = panelLanguages[0] == 0 ? char(0xFE) : panelLanguages[0];
            names->SetBuffer(n);
            ASSERT_TRUE(Run([&] { language->click(); }));
            const QByteArray sent = written(langNew->Address());
            ASSERT_FALSE(sent.isEmpty());
            EXPECT_EQ(sent, image->Buffer().mid(langNew->Address(), sent.size()));
        }
    });
}

// The advanced commands of the main window's menu go through the monitor after the operator
// agreed; declining sends nothing.
TEST_F(WirelessCommandsTest, TheMainWindowsAdvancedCommandsGoThroughTheMonitor)
{
    ConnectCase(kType10Block);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->Cmd(8)->isEnabled(); }, kWait));
    const int before = int(blockPanel->RemoteCommands().size());
    prompter.AnswerMessage(mrNo);
    ASSERT_TRUE(Trigger("EnterQRegMode"));
    EXPECT_EQ(prompter.Messages().last().text,
              QStringLiteral("Successful execution of this command will end your Pravel session. Continue?"));
    EXPECT_EQ(int(blockPanel->RemoteCommands().size()), before);
    EXPECT_EQ(Live().Snapshot().wireless.quickRegistrations, 0);

    prompter.AnswerMessage(mrYes);
    ASSERT_TRUE(Trigger("EnterQRegMode"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Live().Snapshot().wireless.quickRegistrations == 1; }, kWait));
    EXPECT_EQ(LastRemote().mid(0, 2), bytes({11, 14}));
    prompter.AnswerMessage(mrYes);
    ASSERT_TRUE(Trigger("EnterServiceMode"));
    EXPECT_EQ(LastRemote().mid(0, 2), bytes({11, 15}));
}

// The home-automation page's Refresh polls the units and shows what the panel reports.
TEST_F(WirelessCommandsTest, TheHomeAutomationRefreshShowsThePanelsUnits)
{
    ConnectCase(kType6Framed);
    if (HasFatalFailure())
        return;
    WithMonitorShown([&](QDialog&) {
        TmonWLess_6* m = monitor;
        ASSERT_TRUE(Shows([&] { return m->Cmd(8)->isEnabled(); }));
        m->PageControl1->setCurrentWidget(m->HA);
        ASSERT_EQ(m->PageControl1->currentWidget(), m->HA);
        // The state of a unit: bits 2 and 3 of its status byte (on, not reported).
        auto* state = qobject_cast<TParameter*>(ResolveParamReference(QStringLiteral("ParamWLess.StaHASta"), nullptr));
        ASSERT_NE(state, nullptr);
        Live().UpdateWireless([](sim::LiveWireless& w) { w.unitsOn = quint16(1u << 2); });
        const int polls = int(panel->Commands().count("HS"));
        m->Cmd30Click(nullptr);
        EXPECT_GT(int(panel->Commands().count("HS")), polls);
        // The link's own status poll may mark the units not reported until its next unit poll.
        EXPECT_TRUE(Shows([&] { return state->GetIntValue(3) == 1 && state->GetIntValue(2) == 0; }))
            << state->GetIntValue(3) << state->GetIntValue(2);

        Live().UpdateWireless([](sim::LiveWireless& w) { w.unitsOn = quint16(1u << 1); });
        const int before = int(panel->Commands().count("HS"));
        m->Cmd30Click(nullptr);
        EXPECT_GT(int(panel->Commands().count("HS")), before);
        EXPECT_TRUE(Shows([&] { return state->GetIntValue(3) == 0 && state->GetIntValue(2) == 1; }))
            << state->GetIntValue(3) << state->GetIntValue(2);
    });
}

}  // namespace
}  // namespace pravel
