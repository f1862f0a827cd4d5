// The wireless monitor in the whole program against a simulated wireless panel, on the framed
// link (types 6 and 10, variant 2) and on the block protocol (types 10 and 15, variant 5): what it
// shows of each state the panel is put into, and the instant-arm check that opens its commands.

#include "customers/Schema.h"
#include "foundation/DBControls.h"
#include "foundation/Notify.h"
#include "foundation/Utils.h"
#include "link/LinkState.h"
#include "link/Transfer.h"
#include "monitor/MonWLess.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "tests/common/Shots.h"
#include "tests/monitor/MonitorFixture.h"
#include "tools/panelsim/LivePanel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace pravel {
namespace {

using namespace test;

constexpr int kWait = 30000;

// A state of the panel as the monitor shows it.
struct WirelessState {
    quint8 arm = 0;
    const char* armText = "Disarmed";
    bool ac = false;
    bool battery = false;
    int bellSeconds = 0;
    quint64 open = 0;
    quint64 bypassed = 0;
    int gsm = 20;
    QDateTime clock;
    quint8 outputs = 0;  // block protocol: the output byte
};

WirelessState firstState()
{
    WirelessState s;
    s.arm = 1;
    s.armText = "Full Armed";
    s.ac = true;
    s.bellSeconds = 75;
    s.open = 0x200000005ull;  // zones 1, 3 and 34
    s.bypassed = 0x2;         // zone 2
    s.gsm = 17;
    s.clock = QDateTime(QDate(2026, 5, 11), QTime(20, 7), Qt::UTC);
    return s;
}

WirelessState secondState()
{
    WirelessState s;
    s.arm = 5;
    s.armText = "Full + Perimeter Armed";
    s.battery = true;
    s.open = 0x00010002;      // zone 2 (bypassed: not shown open) and 17
    s.bypassed = 0x80000002;  // zones 2 and 32
    s.gsm = 255;
    s.clock = QDateTime(QDate(2027, 12, 31), QTime(23, 59), Qt::UTC);
    return s;
}

struct Case {
    const char* name;
    int type;
    bool block;
    Line line;
    const char* model;  // the default file of the customer's file
    int major, minor, build;  // block protocol: the firmware the panel reports
    bool bellInTens;
    bool needsInstantArmCheck;
};

QByteArray modelImage(const char* model)
{
    for (const DefaultFileSeed& seed : DefaultFileSeeds()) {
        if (QLatin1String(seed.name) == QLatin1String(model))
            return DefaultFileImage(seed);
    }
    return QByteArray();
}

QString modelVersion(const char* model)
{
    for (const DefaultFileSeed& seed : DefaultFileSeeds()) {
        if (QLatin1String(seed.name) == QLatin1String(model))
            return QString::fromLatin1(seed.version);
    }
    return QString();
}

class WirelessMonitorTest : public MonitorSession {
protected:
    static LinkTiming Timing()
    {
        LinkTiming t = PatientTiming();
        t.InstantArmShownMs = 10;
        t.GprsSessionWaitMs = 0;
        t.GprsSessionShownMs = 0;
        t.SignatureWaitMs = 0;
        return t;
    }

    // Connects to a panel put into the state first; instantArmByte is the byte of the panel's
    // image that holds the instant-arm switch (bit 5 set: switched off).
    void ConnectCase(const Case& c, const WirelessState& initial, quint8 instantArmByte = 0x00)
    {
        ConnectCaseWithImage(c, initial, modelImage(c.model), instantArmByte);
    }

    void ConnectCaseWithImage(const Case& c, const WirelessState& initial, QByteArray image, quint8 instantArmByte = 0x00)
    {
        ASSERT_EQ(image.size(), 4096);
        image.replace(4080, 10, "0123456789");  // the production serial number names a TCP panel
        if (c.block)
            StartBlockPanel(c.line, image, c.type, c.major, c.minor, c.build);
        else
            StartPanel(c.line, image, c.type, 2);
        Live().SetTimeRunning(false);
        Put(initial);
        StartProgram(10);
        OpenFile(image, modelVersion(c.model), QStringLiteral("5551234"), c.type);
        auto* instantArm = qobject_cast<TParameter*>(ResolveParamReference(QStringLiteral("ParamWLe10.SyIArmEn"), nullptr));
        ASSERT_NE(instantArm, nullptr);
        Sim().WriteMemory(instantArm->Address(), QByteArray(1, char(instantArmByte)));
        ASSERT_TRUE(ConnectAndIdentify());
        ASSERT_EQ(Link().LinkVariant.load(), c.block ? 5 : 2);
        monitor = WaitMonitor<TmonWLess_6>("monWLess_6");
        ASSERT_NE(monitor, nullptr);
    }

    sim::LivePanel& Live() { return blockPanel ? blockPanel->Live() : panel->Live(); }

    void Put(const WirelessState& s)
    {
        sim::LivePanel& live = Live();
        live.UpdateWireless([&s](sim::LiveWireless& w) {
            w.armState = s.arm;
            w.acLoss = s.ac;
            w.batteryLow = s.battery;
            w.gsmLevel = s.gsm;
            w.outputs = s.outputs;
        });
        live.SetZonesOpen(s.open);
        live.SetZonesBypassed(s.bypassed);
        live.SetBellSeconds(s.bellSeconds);
        live.SetClock(s.clock);
    }

    static QString zoneText(const WirelessState& s, int z, bool bypassKnown)
    {
        const quint64 bit = quint64(1) << (z - 1);
        if (bypassKnown && (s.bypassed & bit))
            return QStringLiteral("Bypassed");
        return (s.open & bit) ? QStringLiteral("Open") : QStringLiteral("Normal");
    }

    QString editor(const char* name) const { return monitor->findChild<TParEdit*>(QLatin1String(name))->text(); }

    // Where what the monitor shows differs from the state: the first difference, or empty.
    QString Difference(const Case& c, const WirelessState& s, bool bypassKnown) const
    {
        TmonWLess_6* m = monitor;
        if (editor("ParEdit16") != QLatin1String(s.armText))
            return QStringLiteral("state %1").arg(editor("ParEdit16"));
        if (editor("ParEdit1") != (s.ac ? "Yes" : "No") || editor("ParEdit2") != (s.battery ? "Yes" : "No"))
            return QStringLiteral("troubles %1 %2").arg(editor("ParEdit1"), editor("ParEdit2"));
        // The panel reports the bell in whole seconds, or in tens rounded up.
        const int bell = c.bellInTens ? (s.bellSeconds + 9) / 10 * 10 : s.bellSeconds;
        const QString minutes = QStringLiteral("%1").arg(bell / 60, 2, 10, QLatin1Char('0'));
        const QString seconds = QStringLiteral("%1").arg(bell % 60, 2, 10, QLatin1Char('0'));
        if (editor("BellCutOfMinutes") != minutes || editor("BellCutOfSeconds") != seconds)
            return QStringLiteral("bell %1:%2").arg(editor("BellCutOfMinutes"), editor("BellCutOfSeconds"));
        const int rows = m->ZoneGrd->RowCount() - 1;
        if (rows < 32)
            return QStringLiteral("zone rows %1").arg(rows);
        for (int z = 1; z <= rows; ++z) {
            if (m->ZoneGrd->GetEditText(2, z) != zoneText(s, z, bypassKnown))
                return QStringLiteral("zone %1: %2").arg(z).arg(m->ZoneGrd->GetEditText(2, z));
        }
        const QString clock = FormatDateStamp(s.clock, 0);
        if (m->CurDT->text() != clock || StatusPanel(2) != QStringLiteral("RT: ") + clock)
            return QStringLiteral("clock %1 / %2").arg(m->CurDT->text(), StatusPanel(2));
        const QString gsm = s.gsm == 255 ? QStringLiteral("GSM Level: Module is missing") : QStringLiteral("GSM Level: %1").arg(s.gsm);
        if (c.type != 15 && !m->CurGSMLevel->text().startsWith(gsm))
            return QStringLiteral("signal %1").arg(m->CurGSMLevel->text());
        return QString();
    }

    ::testing::AssertionResult WaitShown(const Case& c, const WirelessState& s, bool bypassKnown = true)
    {
        QString last;
        if (QTest::qWaitFor([&] { return (last = Difference(c, s, bypassKnown)).isEmpty(); }, kWait))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << last.toStdString();
    }

    // With PRAVEL_SHOT_DIR set, the monitor as it stands is saved there as a picture.
    static void Shoot(QWidget& window, const QString& name) { ShootWindow(window, name); }

    ScopedLinkTiming patient{Timing()};
    TmonWLess_6* monitor = nullptr;
};

class WirelessMonitorShows : public WirelessMonitorTest, public ::testing::WithParamInterface<Case> {};

// Each state the panel is put into shows in the monitor; while the monitor is not on screen its
// data half takes every status all the same.
TEST_P(WirelessMonitorShows, EachStateThePanelIsPutInto)
{
    const Case c = GetParam();
    const WirelessState first = firstState();
    ConnectCase(c, first);
    const QByteArray clock = sim::LivePanel::WirelessClock(first.clock);
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->Data().ClockBytes() == clock; }, kWait));
    WithMonitorShown([&](QDialog& d) {
        EXPECT_TRUE(WaitShown(c, first));
        // The commands open once the link is free and, on types 10 and 15, instant arm is known.
        EXPECT_TRUE(QTest::qWaitFor([&] { return monitor->Cmd(8)->isEnabled(); }, kWait));
        Shoot(d, QString::fromLatin1(c.name));
        Put(secondState());
        EXPECT_TRUE(WaitShown(c, secondState()));
    });
}

INSTANTIATE_TEST_SUITE_P(
    Links, WirelessMonitorShows,
    ::testing::Values(Case{"Type6Framed", 6, false, Line::Modem, "Ondrel", 0, 0, 0, false, false},
                      Case{"Type10Framed", 10, false, Line::Tcp, "Ondrel Pelmar Hybrid", 0, 0, 0, true, true},
                      Case{"Type10Block", 10, true, Line::Tcp, "Halvex", 3, 1, 7, true, false},
                      Case{"Type15Block", 15, true, Line::Tcp, "Marvix", 4, 0x10, 8, true, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The set-up by panel type, firmware and link: the window offers what its layout decided, and the
// partition arm mode lends the map its own state texts only while it is on screen.
struct SetUpCase {
    const char* name;
    Case link;
    std::function<void(QByteArray& image, WirelessState& state)> prepare;
    std::function<void(TmonWLess_6& m)> check;
};

bool tabShown(TmonWLess_6& m, QWidget* page)
{
    return m.PageControl1->isTabVisible(m.PageControl1->indexOf(page));
}

QString tabText(TmonWLess_6& m, QWidget* page)
{
    return m.PageControl1->tabText(m.PageControl1->indexOf(page));
}

QStringList armTypes(TmonWLess_6& m)
{
    return m.OndrelArmPar->LookUpList().Lines();
}

class WirelessMonitorSetUp : public WirelessMonitorTest, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(WirelessMonitorSetUp, OffersWhatItsLayoutDecided)
{
    const SetUpCase c = GetParam();
    QByteArray image = modelImage(c.link.model);
    WirelessState state = firstState();
    if (c.prepare)
        c.prepare(image, state);
    // The panel's own image decides what the link reads when the session starts.
    ConnectCaseWithImage(c.link, state, image);
    auto* operation = qobject_cast<TParameter*>(ResolveParamReference(QStringLiteral("ParamWLess.StatOper"), nullptr));
    ASSERT_NE(operation, nullptr);
    const StringList designed = operation->LookUpList();
    WithMonitorShown([&](QDialog& d) {
        TmonWLess_6& m = *monitor;
        const WirelessLayout& l = m.Layout();
        const bool buttons = l.arm == WirelessArmLayout::Buttons;
        for (int n : {8, 9})
            EXPECT_EQ(m.Cmd(n)->isVisible(), buttons) << n;
        for (int n : {10, 11})
            EXPECT_EQ(m.Cmd(n)->isVisible(), l.arm != WirelessArmLayout::ArmType) << n;
        EXPECT_EQ(m.Cmd(12)->isVisible(), l.instantArmButton);
        EXPECT_EQ(m.OndrelArmParEdit->isVisible(), !buttons);
        EXPECT_EQ(m.OndrelArmBut->isVisible(), l.arm == WirelessArmLayout::ArmType);
        EXPECT_EQ(tabShown(m, m.HA), l.homeAutomationPage);
        EXPECT_EQ(tabShown(m, m.ZoExpTabSheet), l.zoneExpanderPage);
        EXPECT_EQ(tabShown(m, m.EC), l.lanvetoPage);
        EXPECT_EQ(m.HAGrd->RowCount() - 1, l.homeAutomationItems);
        EXPECT_EQ(m.Com20->isVisible(), l.pgmButtons);
        EXPECT_EQ(m.CurGSMLevel->isVisible(), l.signalLabels);
        EXPECT_EQ(m.CurRSSILevel->isVisible(), l.rssiLabel);
        EXPECT_EQ(m.CMVerLabel->isVisible(), l.moduleVersionLabels);
        c.check(m);
        Shoot(d, QString::fromLatin1(c.name));
        // Closed as the operator closes it, so that its closing steps run.
        d.close();
    });
    EXPECT_EQ(operation->LookUpList(), designed) << "closing gives the map its state texts back";
    EXPECT_EQ(operation->LookUpGet(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Panels, WirelessMonitorSetUp,
    ::testing::Values(
        SetUpCase{"Type6", Case{"", 6, false, Line::Modem, "Ondrel", 0, 0, 0, false, false}, nullptr,
                  [](TmonWLess_6& m) {
                      EXPECT_EQ(m.Layout().arm, WirelessArmLayout::Buttons);
                      EXPECT_FALSE(m.Cmd(12)->isVisible());
                      EXPECT_EQ(m.Cmd(10)->text(), QStringLiteral("&Part Arm"));
                      EXPECT_EQ(m.CurGSMLevel->text(), QStringLiteral("GSM Level: 17"));
                  }},
        SetUpCase{"Type11", Case{"", 11, false, Line::Modem, "Ondrel Pelmar Broadband", 0, 0, 0, false, false}, nullptr,
                  [](TmonWLess_6& m) {
                      EXPECT_EQ(m.Layout().arm, WirelessArmLayout::ArmType);
                      EXPECT_EQ(armTypes(m).value(0), QStringLiteral("Full Arm=1"));
                      EXPECT_EQ(m.OndrelArmParEdit->text(), QStringLiteral("Full Arm"));
                      EXPECT_EQ(m.HAVerLabel->text(), QStringLiteral("HA Version:"));
                  }},
        SetUpCase{"Type10Partitions", Case{"", 10, true, Line::Tcp, "Halvex", 3, 4, 7, true, false},
                  [](QByteArray&, WirelessState& s) { s.arm = 2; },
                  [](TmonWLess_6& m) {
                      EXPECT_EQ(m.Layout().arm, WirelessArmLayout::Partitions);
                      EXPECT_EQ(m.Cmd(10)->text(), QStringLiteral("Arm"));
                      EXPECT_EQ(m.Cmd(11)->text(), QStringLiteral("Disarm"));
                      EXPECT_EQ(armTypes(m), (QStringList{"Full Armed=1", "P1 Armed=2", "P2 Armed=3", "P1 + P2 Armed=5"}));
                      // The state texts name the partitions.
                      EXPECT_TRUE(QTest::qWaitFor([&] { return m.ParEdit16->text() == QStringLiteral("P1 Armed"); }, kWait))
                          << m.ParEdit16->text().toStdString();
                  }},
        SetUpCase{"Type10FiveWithOutputs", Case{"", 10, true, Line::Tcp, "Brimlo", 5, 1, 0, true, false},
                  [](QByteArray& image, WirelessState&) {
                      // Both programmable outputs are set to the home-automation function.
                      image[670] = char(0x0F);
                      image[672] = char(0x0F);
                  },
                  [](TmonWLess_6& m) {
                      EXPECT_EQ(m.ZoneGrd->RowCount() - 1, 34);
                      EXPECT_EQ(m.Layout().homeAutomationItems, 18);
                      EXPECT_EQ(tabText(m, m.HA), QStringLiteral("Home Automation/PGM"));
                      EXPECT_EQ(m.HAGrd->GetEditText(0, 17), QStringLiteral("PGM#1"));
                      EXPECT_EQ(m.HAGrd->GetEditText(0, 18), QStringLiteral("PGM#2"));
                      EXPECT_TRUE(QTest::qWaitFor([&] { return m.ZoneGrd->GetEditText(2, 34) == QStringLiteral("Open"); }, kWait));
                  }},
        SetUpCase{"Type15WithOutput", Case{"", 15, true, Line::Tcp, "Marvix", 4, 0x10, 8, true, true},
                  [](QByteArray&, WirelessState& s) { s.outputs = 0x03; },  // the output exists and is on
                  [](TmonWLess_6& m) {
                      EXPECT_TRUE(m.Layout().pgmButtons);
                      EXPECT_EQ(m.HAVerLabel->text(), QStringLiteral("PGM:"));
                      EXPECT_EQ(m.CurHAVerLbl->text(), QStringLiteral("ON"));
                  }}),
    [](const ::testing::TestParamInfo<SetUpCase>& info) { return std::string(info.param.name); });

// The instant-arm check of types 10 and 15 reads the panel's switch once per connection; the
// commands open when it has answered, Instant Arm only when the switch is on.
struct InstantArmCase {
    const char* name;
    Case link;
    quint8 switchByte;  // bit 5 set: instant arm switched off
};

class WirelessInstantArm : public WirelessMonitorTest, public ::testing::WithParamInterface<InstantArmCase> {};

TEST_P(WirelessInstantArm, TheCheckOpensTheCommandsAndInstantArmFollowsTheSwitch)
{
    const InstantArmCase c = GetParam();
    ConnectCase(c.link, firstState(), c.switchByte);
    const bool on = !(c.switchByte & 0x20);
    WithMonitorShown([&](QDialog&) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->Cmd(8)->isEnabled(); }, kWait));
        EXPECT_TRUE(monitor->Data().InstantArmChecked.load());
        EXPECT_EQ(monitor->Data().InstantArmEnabled.load(), on);
        EXPECT_TRUE(monitor->Cmd(12)->isVisible());
        EXPECT_EQ(monitor->Cmd(12)->isEnabled(), on);
    });
}

// A Download can switch instant arm at the panel: the monitor forgets the answer of its check and
// asks the panel again when it is next shown.
TEST_F(WirelessMonitorTest, ADownloadHasTheInstantArmSwitchReadAgain)
{
    ConnectCase({"", 10, false, Line::Tcp, "Ondrel Pelmar Hybrid", 0, 0, 0, true, true}, firstState(), 0x00);
    WithMonitorShown([&](QDialog&) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->Cmd(12)->isEnabled(); }, kWait));
    });

    auto* instantArm = qobject_cast<TParameter*>(ResolveParamReference(QStringLiteral("ParamWLe10.SyIArmEn"), nullptr));
    ASSERT_NE(instantArm, nullptr);
    TDataInfo& image = *Data1->ParData;
    TransferOptions changes;
    changes.onlyChanges = true;
    changes.snapshot = image.Buffer();
    QByteArray edited = image.Buffer();
    edited[instantArm->Address()] = char(0x28);
    ASSERT_TRUE(image.SetBuffer(edited));
    // The writer opens its own progress window, with Cancel, as under the main window's Download.
    // A window without Cancel opened here would pass for the connection's own, which the link
    // tick closes once the panel is identified, and that close would cancel the Download.
    const bool written = DownloadDataInfo(image, true, 0, changes);
    if (NotifyNotCancelled())
        CloseNotify();
    ASSERT_TRUE(written);
    ASSERT_EQ(Sim().ReadMemory(instantArm->Address(), 1), QByteArray(1, char(0x28)));

    WithMonitorShown([&](QDialog&) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->Cmd(8)->isEnabled(); }, kWait));
        EXPECT_TRUE(monitor->Data().InstantArmChecked.load());
        EXPECT_FALSE(monitor->Data().InstantArmEnabled.load());
        EXPECT_FALSE(monitor->Cmd(12)->isEnabled());
    });
}

INSTANTIATE_TEST_SUITE_P(
    Links, WirelessInstantArm,
    ::testing::Values(InstantArmCase{"Type10FramedOn", {"", 10, false, Line::Tcp, "Ondrel Pelmar Hybrid", 0, 0, 0, true, true}, 0x00},
                      InstantArmCase{"Type10FramedOff", {"", 10, false, Line::Tcp, "Ondrel Pelmar Hybrid", 0, 0, 0, true, true}, 0x28},
                      InstantArmCase{"Type15BlockOn", {"", 15, true, Line::Tcp, "Sleddon", 4, 1, 0x33, true, true}, 0x08},
                      InstantArmCase{"Type15BlockOff", {"", 15, true, Line::Tcp, "Sleddon", 4, 1, 0x33, true, true}, 0x20}),
    [](const ::testing::TestParamInfo<InstantArmCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravel
