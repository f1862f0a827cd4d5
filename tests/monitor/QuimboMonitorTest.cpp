// The Quimbo monitor in the whole program against a simulated panel of types 1, 4 and 8: what it
// shows of the panel's status, its layout and buttons by type and firmware, and the command
// records that reach the panel.

#include "foundation/DBControls.h"
#include "foundation/Utils.h"
#include "link/LinkState.h"
#include "monitor/MonQuimbo.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "tests/monitor/MonitorFixture.h"
#include "tools/panelsim/LivePanel.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace pravel {
namespace {

using namespace test;

constexpr int kWait = 30000;

// Stands in front of the panel: while short answers are on, it answers every request itself
// with a status reply of three data bytes (a state that would show as "Quick Normal Armed"),
// too short to carry the zones.
class ShortStatusPanel : public sim::Responder {
public:
    explicit ShortStatusPanel(std::shared_ptr<sim::Responder> panel) : panel_(std::move(panel)) {}
    void Received(sim::PanelSim& sim, const QByteArray& bytes) override
    {
        if (!shortAnswers.load()) {
            panel_->Received(sim, bytes);
            return;
        }
        const auto withCheck = [](QByteArray frame) {
            quint8 check = 0;
            for (char c : frame)
                check ^= quint8(c);
            return frame + char(~check);
        };
        QByteArray reply = withCheck(QByteArray("\x85XUD\x05\x01\x00", 7));
        // A request in the long form gets the end frame after its answer.
        if (!bytes.isEmpty() && (quint8(bytes[0]) & 0xC0) == 0xC0)
            reply += withCheck(QByteArray("\xC0" "0", 2));
        sim.SendRaw(reply);
        answered.fetch_add(1);
    }
    std::atomic<bool> shortAnswers{false};
    std::atomic<int> answered{0};

private:
    std::shared_ptr<sim::Responder> panel_;
};

class QuimboMonitorTest : public MonitorSession {
protected:
    // A panel of the type on the line, identified with that version (empty: the type's usual
    // one), its live state set up by the test before the program connects.
    TmonQuimbo* ConnectQuimbo(int type, Line line, const QByteArray& version = QByteArray(),
                              const std::function<void(sim::LivePanel&)>& setUp = nullptr)
    {
        const QByteArray image(1024, '\0');
        StartPanel(line, image, type, 0);
        if (!version.isEmpty())
            panel->SetIdentAnswer(sim::FramedPanel::IdentAnswer(type, 0, version));
        if (line != Line::Tcp) {
            interposed = std::make_shared<ShortStatusPanel>(gate);
            Sim().SetResponder(interposed);
        }
        Live().SetTimeRunning(false);
        if (setUp)
            setUp(Live());
        // Refused status replies count as link errors; a test that sends a few in a row must not
        // end the connection with them.
        StartProgram(10);
        if (HasFatalFailure())
            return nullptr;
        OpenFile(image, QString(), QStringLiteral("5551234"), type);
        if (!Trigger("CommConn"))
            return nullptr;
        // The line interface connects on the carrier that the panel's side raises once it is
        // called (request to send on).
        if (line == Line::LineInterface) {
            if (!QTest::qWaitFor([this] { return Sim().Lines()->Rts(); }, kWait))
                return nullptr;
            Sim().SetCarrier(true);
        }
        if (!WaitIdentified())
            return nullptr;
        return WaitMonitor<TmonQuimbo>("monQuimbo");
    }

    sim::LivePanel& Live() { return panel->Live(); }

    // Waits until the panel has carried out one more command than before the step.
    bool Applied(const std::function<void()>& step)
    {
        const quint64 seen = Live().CommandsApplied();
        step();
        return Live().WaitForCommand(seen, kWait);
    }

    template <class W>
    W* Child(TmonQuimbo& m, const char* name)
    {
        return m.findChild<W*>(QLatin1String(name));
    }
    QString EditorText(TmonQuimbo& m, const char* name) { return Child<TParEdit>(m, name)->text(); }
    QString Outcome(TmonQuimbo& m) { return Child<QLabel>(m, "CurCmdResult")->text(); }

    std::shared_ptr<ShortStatusPanel> interposed;

    // Waits until the monitor shows what the test expects (a status needs a link tick or two).
    static bool Shows(const std::function<bool()>& shown) { return QTest::qWaitFor(shown, kWait); }

    // The last write the panel carried out at a pseudo address.
    std::optional<QByteArray> LastWriteAt(int address)
    {
        const QList<sim::FramedPanel::Write> writes = panel->Writes();
        for (auto it = writes.crbegin(); it != writes.crend(); ++it) {
            if (it->address == address)
                return it->bytes;
        }
        return std::nullopt;
    }
};

// Panel type 1 by firmware level: no arming below level 1, no test-timer reset up to level 3;
// four zone rows, no clock, and the caption carries the model name while the monitor is up.
struct Type1Case {
    const char* version;
    int level;
    bool arm;
    bool test;
};

class QuimboType1Test : public QuimboMonitorTest, public ::testing::WithParamInterface<Type1Case> {};

TEST_P(QuimboType1Test, ButtonsFollowTheFirmwareLevel)
{
    const Type1Case& c = GetParam();
    TmonQuimbo* m = ConnectQuimbo(1, Line::LineInterface, c.version);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(Link().PanelVersionLevel.load(), c.level);
    WithMonitorShown([&](QDialog&) {
        for (const char* b : {"Cmd1", "Cmd5", "Update", "BCancel"})
            EXPECT_EQ(Child<QPushButton>(*m, b)->isEnabled(), c.arm) << b;
        EXPECT_EQ(m->Cmd6->isEnabled(), c.test);
        EXPECT_EQ(m->Zones->RowCount(), 5);
        EXPECT_FALSE(m->DTimeGrp->isVisible());
        EXPECT_TRUE(m->QuimboMonSysOpGrp->isVisible());
        EXPECT_TRUE(m->windowTitle().endsWith(QLatin1String(" Monitor"))) << m->windowTitle().toStdString();
        m->stdCloseBtn->click();
        EXPECT_FALSE(m->isVisible());
    });
    EXPECT_EQ(m->windowTitle(), QStringLiteral("Monitor"));
}

INSTANTIATE_TEST_SUITE_P(Levels, QuimboType1Test,
                         ::testing::Values(Type1Case{"110", 0, false, false}, Type1Case{"120", 2, true, false},
                                           Type1Case{"125", 4, true, true}));

// Types 1 and 8 follow the panel as type 4 does: the arming state, a zone that opens, a zone that
// is bypassed and a trouble (by the bits of the firmware level) show within a tick or two.
struct FollowCase {
    const char* name;
    int type;
    Line line;
    const char* version;
};

class QuimboFollowsTest : public QuimboMonitorTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(QuimboFollowsTest, EachStateThePanelIsPutIntoShows)
{
    const FollowCase& c = GetParam();
    TmonQuimbo* m = ConnectQuimbo(c.type, c.line, QByteArray(c.version));
    ASSERT_NE(m, nullptr);
    WithMonitorShown([&](QDialog&) {
        struct State {
            const char* name;
            std::function<void(sim::LivePanel&)> set;
            std::function<bool()> shown;
        } states[] = {
            {"normal armed", [](sim::LivePanel& l) { l.SetQuimboState(1); },
             [&] { return EditorText(*m, "ParEdit16") == QLatin1String("Normal Armed"); }},
            {"zone 2 open", [](sim::LivePanel& l) { l.SetZoneOpen(2, true); },
             [&] { return m->Zones->GetEditText(1, 2) == QLatin1String("Open"); }},
            {"zone 3 bypassed", [](sim::LivePanel& l) { l.SetZoneBypassed(3, true); },
             [&] { return m->Zones->GetEditText(2, 3) == QLatin1String("Yes"); }},
            {"AC loss", [](sim::LivePanel& l) { l.SetTrouble(sim::LiveTrouble::AcLoss, true); },
             [&] { return EditorText(*m, "ParEdit10") == QLatin1String("Yes"); }},
            {"zone 2 closed, disarmed", [](sim::LivePanel& l) { l.SetZoneOpen(2, false); l.SetQuimboState(0); },
             [&] { return m->Zones->GetEditText(1, 2) == QLatin1String("Normal") &&
                          EditorText(*m, "ParEdit16") == QLatin1String("Disarmed"); }},
        };
        for (const State& st : states) {
            SCOPED_TRACE(st.name);
            st.set(Live());
            EXPECT_TRUE(Shows(st.shown));
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Types, QuimboFollowsTest,
                         ::testing::Values(FollowCase{"Type1LineInterface", 1, Line::LineInterface, "125"},
                                           FollowCase{"Type8LineInterface", 8, Line::LineInterface, ""}),
                         [](const ::testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });

// A type-4 panel below level 202: the monitor shows the arming state (an even state as
// "Disarmed"), the bell, the troubles by their older bits and each zone's open and bypassed
// state, and follows each state the panel is put into; the operator's Bypass column survives
// every refresh; each command reaches the panel as its record and changes the panel's state,
// which the next status shows; a status reply too short for the zones changes nothing shown.
TEST_F(QuimboMonitorTest, Type4FollowsThePanelAndCommandsIt)
{
    TmonQuimbo* m = ConnectQuimbo(4, Line::LineInterface, QByteArray(), [](sim::LivePanel& live) {
        live.SetQuimboState(2);
        live.SetBellSeconds(600);
        live.SetTrouble(sim::LiveTrouble::AcLoss, true);
        live.SetTrouble(sim::LiveTrouble::Keypad2, true);
        live.SetZonesBypassed(0x01);
        live.SetZonesOpen(0x05);
    });
    ASSERT_NE(m, nullptr);
    WithMonitorShown([&](QDialog&) {
        // A status that arrived before the window was on screen still carries the panel's even
        // state; the window's activation takes it again and shows it as disarmed.
        ASSERT_TRUE(Shows([&] { return EditorText(*m, "ParEdit21") == QLatin1String("Yes") &&
                                       EditorText(*m, "ParEdit16") == QLatin1String("Disarmed"); }));
        EXPECT_EQ(EditorText(*m, "ParEdit10"), QStringLiteral("Yes"));  // AC loss
        EXPECT_EQ(EditorText(*m, "ParEdit9"), QStringLiteral("No"));    // low battery
        EXPECT_EQ(EditorText(*m, "ParEdit12"), QStringLiteral("Yes"));  // keypad 2
        EXPECT_EQ(EditorText(*m, "ParEdit14"), QStringLiteral("No"));   // keypad 1
        EXPECT_EQ(m->Zones->RowCount(), 9);
        const QStringList open = {"Open", "Normal", "Open", "Normal"};
        const QStringList bypassed = {"Yes", "No", "No", "No"};
        for (int z = 1; z <= 4; ++z) {
            EXPECT_EQ(m->Zones->GetEditText(1, z), open[z - 1]) << z;
            EXPECT_EQ(m->Zones->GetEditText(2, z), bypassed[z - 1]) << z;
        }
        EXPECT_FALSE(m->DTimeGrp->isVisible());

        // The operator asks for zones 2 and 5; the states the panel goes through do not undo it.
        TParameter* request = ParameterData->Param(QStringLiteral("StatByp"));
        for (int z : {2, 5}) {
            QString yes = QStringLiteral("Yes");
            request->SetLookUpIndex(1);  // as the editor does when the operator picks "Yes"
            ASSERT_EQ(request->UpdValues(yes, z, 'W'), UpdResult::Ok);
        }
        m->Zones->SetText();

        // Each state the panel is put into shows.
        struct State {
            const char* name;
            std::function<void(sim::LivePanel&)> set;
            std::function<bool()> shown;
        } states[] = {
            {"stay armed", [](sim::LivePanel& l) { l.SetQuimboState(3); },
             [&] { return EditorText(*m, "ParEdit16") == QLatin1String("Stay Armed"); }},
            {"tamper", [](sim::LivePanel& l) { l.SetTrouble(sim::LiveTrouble::Tamper, true); },
             [&] { return EditorText(*m, "ParEdit11") == QLatin1String("Yes"); }},
            {"low battery", [](sim::LivePanel& l) { l.SetTrouble(sim::LiveTrouble::BatteryLow, true); },
             [&] { return EditorText(*m, "ParEdit9") == QLatin1String("Yes"); }},
            {"keypad 3", [](sim::LivePanel& l) { l.SetTrouble(sim::LiveTrouble::Keypad3, true); },
             [&] { return EditorText(*m, "ParEdit13") == QLatin1String("Yes"); }},
            {"zone 8 open", [](sim::LivePanel& l) { l.SetZoneOpen(8, true); },
             [&] { return m->Zones->GetEditText(1, 8) == QLatin1String("Open"); }},
            {"zone 7 bypassed", [](sim::LivePanel& l) { l.SetZoneBypassed(7, true); },
             [&] { return m->Zones->GetEditText(2, 7) == QLatin1String("Yes"); }},
            {"quick stay armed", [](sim::LivePanel& l) { l.SetQuimboState(7); },
             [&] { return EditorText(*m, "ParEdit16") == QLatin1String("Quick Stay Armed"); }},
        };
        for (const State& st : states) {
            SCOPED_TRACE(st.name);
            st.set(Live());
            EXPECT_TRUE(Shows(st.shown));
        }
        for (int z = 1; z <= 8; ++z)
            EXPECT_EQ(m->Zones->GetEditText(3, z), QLatin1String(z == 2 || z == 5 ? "Yes" : "No")) << z;

        // Each command reaches the panel as its record, says so, and the panel's new state shows.
        const QByteArray code = Link().PanelAccessCode().left(3).leftJustified(3, '\0');
        struct Command {
            QPushButton* button;
            int address;
            QByteArray record;
            std::function<bool()> done;  // the panel's state and what the monitor shows
        } commands[] = {
            {m->Update, 0x2002, QByteArray("\x12\x00\x00\x00", 4),
             [&] { return Live().Snapshot().zonesBypassed == 0x12 && m->Zones->GetEditText(2, 5) == QLatin1String("Yes") &&
                          m->Zones->GetEditText(2, 1) == QLatin1String("No"); }},
            {m->Cmd1, 0x2001, QByteArray(1, char(0x00)) + code,
             [&] { return (Live().Snapshot().quimboState & 0x0F) == 0 && EditorText(*m, "ParEdit16") == QLatin1String("Disarmed"); }},
            {m->Cmd5, 0x2001, QByteArray(1, char(0x80)) + code,
             [&] { return (Live().Snapshot().quimboState & 0x0F) == 1 && EditorText(*m, "ParEdit16") == QLatin1String("Normal Armed"); }},
            {m->BCancel, 0x2003, QByteArray("\x6C\x00\x00\x00", 4),
             [&] { return Live().Snapshot().bellSeconds == 0 && EditorText(*m, "ParEdit21") == QLatin1String("No"); }},
        };
        for (const Command& c : commands) {
            SCOPED_TRACE(c.button->objectName().toStdString());
            panel->ClearWrites();
            ASSERT_TRUE(Applied([&] { c.button->click(); }));
            EXPECT_EQ(LastWriteAt(c.address), c.record);
            EXPECT_EQ(Outcome(*m), QStringLiteral("Command sent."));
            EXPECT_TRUE(Shows(c.done));
        }
        // The test-timer reset also tells when the next test is due on this firmware.
        prompter.AnswerMessage(mrOk);
        ASSERT_TRUE(Applied([&] { m->Cmd6->click(); }));
        EXPECT_EQ(LastWriteAt(0x2001), QByteArray(1, char(0x10)) + code);
        EXPECT_EQ(Live().Snapshot().periodicTestResets, 1);
        ASSERT_FALSE(prompter.Messages().isEmpty());
        const QString told = prompter.Messages().last().text;
        EXPECT_TRUE(told.startsWith(QLatin1String("The periodic test timer has been reset!\rThe next test will be at ")))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(QLatin1String(" tomorrow."))) << told.toStdString();
        EXPECT_FALSE(told.contains(QLatin1Char('?')));

        // A status reply too short to carry the zones is refused: nothing shown changes.
        Live().SetQuimboState(3);
        Live().SetZonesOpen(0x02);
        ASSERT_TRUE(Shows([&] { return EditorText(*m, "ParEdit16") == QLatin1String("Stay Armed") &&
                                       m->Zones->GetEditText(1, 2) == QLatin1String("Open"); }));
        ShortStatusPanel* shortPanel = interposed.get();
        shortPanel->shortAnswers = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return shortPanel->answered.load() >= 3; }, kWait));
        QCoreApplication::processEvents();
        EXPECT_EQ(EditorText(*m, "ParEdit16"), QStringLiteral("Stay Armed"));
        EXPECT_EQ(EditorText(*m, "ParEdit9"), QStringLiteral("Yes"));
        EXPECT_EQ(m->Zones->GetEditText(1, 2), QStringLiteral("Open"));
        // The panel's own answers are taken again.
        shortPanel->shortAnswers = false;
        Live().SetQuimboState(9);
        EXPECT_TRUE(Shows([&] { return EditorText(*m, "ParEdit16") == QLatin1String("Normal Immediate Armed"); }));
    });
}

// A command while another transfer holds the link is refused with a message and sends nothing.
TEST_F(QuimboMonitorTest, CommandWhileTheLinkIsBusyIsRefused)
{
    TmonQuimbo* m = ConnectQuimbo(7, Line::LineInterface);
    ASSERT_NE(m, nullptr);
    WithMonitorShown([&](QDialog&) {
        panel->ClearWrites();
        Link().TransferActive.store(true);
        prompter.AnswerMessage(mrOk);
        m->BCancel->click();
        Link().TransferActive.store(false);
        ASSERT_EQ(prompter.Messages().size(), 1);
        EXPECT_TRUE(prompter.Messages().last().text.contains(QLatin1String("not sent")));
        EXPECT_TRUE(Outcome(*m).contains(QLatin1String("not sent")));
        EXPECT_TRUE(panel->Writes().isEmpty());
    });
}

// A type-8 panel at level 202 on the line interface: the clock shows on the status bar and in the
// monitor, the troubles take their newer bits, setting the clock sends the five-byte record and
// the panel's clock follows, a bad date sends nothing, the test-timer reset tells its outcome
// without a "next test" line on this firmware, and the log clear empties the panel's log.
TEST_F(QuimboMonitorTest, Type8WithClockOnTheLineInterface)
{
    const QDateTime clock(QDate(2026, 12, 16), QTime(9, 33, 5));
    TmonQuimbo* m = ConnectQuimbo(8, Line::LineInterface, QByteArray(), [&](sim::LivePanel& live) {
        live.SetClock(clock);
        live.SetQuimboState(1);
        live.SetTrouble(sim::LiveTrouble::AcLoss, true);      // bit 0 at this level
        live.SetTrouble(sim::LiveTrouble::BatteryLow, true);  // bit 5
        live.SetLog(QByteArray(16, '\x01'), 8);
    });
    ASSERT_NE(m, nullptr);
    ASSERT_GE(Link().PanelVersionLevel.load(), 202);
    const QString clockText = QuimboStatus::ClockText({0x3D, 0x02, 0x10, 0x0B, 0x1A, 0x05});
    ASSERT_TRUE(clockText.endsWith(QLatin1String(" 09:33:05"))) << clockText.toStdString();
    // The status bar shows the panel time even while the monitor is not on screen.
    ASSERT_TRUE(Shows([&] { return StatusPanel(2) == QLatin1String("RT: ") + clockText; }))
        << StatusPanel(2).toStdString();

    WithMonitorShown([&](QDialog&) {
        ASSERT_TRUE(Shows([&] { return m->CurDT->text() == clockText; }));
        EXPECT_TRUE(m->DTimeGrp->isVisible());
        EXPECT_EQ(m->Zones->RowCount(), 9);
        EXPECT_TRUE(Shows([&] { return EditorText(*m, "ParEdit16") == QLatin1String("Normal Armed"); }));
        EXPECT_EQ(EditorText(*m, "ParEdit10"), QStringLiteral("Yes"));  // AC loss
        EXPECT_EQ(EditorText(*m, "ParEdit9"), QStringLiteral("Yes"));   // low battery
        EXPECT_EQ(EditorText(*m, "ParEdit11"), QStringLiteral("No"));   // tamper
        // The clock editors start from the computer's clock, hour and minute with two digits.
        EXPECT_EQ(m->HourEd->text().size(), 2);
        EXPECT_EQ(m->MinEd->text().size(), 2);
        EXPECT_EQ(m->Year->text().size(), 4);

        // Setting the clock: the record, then the panel's clock and the monitor follow.
        panel->ClearWrites();
        m->Day->setText(QStringLiteral("24"));
        m->Month->setText(QStringLiteral("12"));
        m->Year->setText(QStringLiteral("2026"));
        m->HourEd->setText(QStringLiteral("18"));
        m->MinEd->setText(QStringLiteral("45"));
        ASSERT_TRUE(Applied([&] { m->DnlDTime->click(); }));
        EXPECT_EQ(LastWriteAt(0x2004), QByteArray("\x65\x04\x18\x0B\x1A", 5));  // 1125 minutes
        EXPECT_EQ(Outcome(*m), QStringLiteral("Command sent."));
        EXPECT_EQ(Live().Clock(), QDateTime(QDate(2026, 12, 24), QTime(18, 45)));
        const QString setText = QuimboStatus::ClockText({0x65, 0x04, 0x18, 0x0B, 0x1A, 0x00});
        EXPECT_TRUE(Shows([&] { return m->CurDT->text() == setText; })) << m->CurDT->text().toStdString();

        // 31 February is no date: message 95 and nothing sent.
        panel->ClearWrites();
        m->Day->setText(QStringLiteral("31"));
        m->Month->setText(QStringLiteral("2"));
        prompter.AnswerMessage(mrOk);
        m->DnlDTime->click();
        ASSERT_FALSE(prompter.Messages().isEmpty());
        EXPECT_TRUE(prompter.Messages().last().text.startsWith(QLatin1String("Invalid date entry.")));
        EXPECT_TRUE(panel->Writes().isEmpty());

        // The periodic-test reset: the record, then the outcome without the "next test" line.
        const QByteArray code = Link().PanelAccessCode().left(3).leftJustified(3, '\0');
        prompter.AnswerMessage(mrOk);
        ASSERT_TRUE(Applied([&] { m->Cmd6->click(); }));
        EXPECT_EQ(LastWriteAt(0x2001), QByteArray(1, char(0x10)) + code);
        EXPECT_EQ(Live().Snapshot().periodicTestResets, 1);
        EXPECT_EQ(prompter.Messages().last().text, QStringLiteral("The periodic test timer has been reset!"));

        // The log clear of the main window goes through the monitor.
        ASSERT_TRUE(Applied([] { ClearPanelLog(); }));
        EXPECT_EQ(LastWriteAt(0x2005), QByteArray(1, '\0'));
        EXPECT_TRUE(Live().Log().isEmpty());
    });
}

// Panel type 9 shows four zone rows and its clock; arming and the test-timer reset are open.
TEST_F(QuimboMonitorTest, Type9ShowsFourZonesAndTheClock)
{
    TmonQuimbo* m = ConnectQuimbo(9, Line::LineInterface);
    ASSERT_NE(m, nullptr);
    ASSERT_GE(Link().PanelVersionLevel.load(), 202);
    WithMonitorShown([&](QDialog&) {
        EXPECT_EQ(m->Zones->RowCount(), 5);
        EXPECT_TRUE(m->DTimeGrp->isVisible());
        for (QPushButton* b : {m->Cmd1, m->Cmd5, m->Cmd6, m->Update, m->BCancel})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    });
}

// The line falls silent: a command still ends (the panel confirms none of these records), and
// once the link has given the panel up, a command is refused with a message and sends nothing.
TEST_F(QuimboMonitorTest, CommandsAfterTheLineWentSilent)
{
    TmonQuimbo* m = ConnectQuimbo(7, Line::LineInterface);
    ASSERT_NE(m, nullptr);
    WithMonitorShown([&](QDialog&) {
        gate->silentFrom = gate->requests.load() + 1;
        ScopedLinkTiming silent{SilentLineTiming()};
        m->BCancel->click();
        EXPECT_EQ(Outcome(*m), QStringLiteral("Command sent."));
        ASSERT_TRUE(QTest::qWaitFor([] { return !Link().PanelIdentified.load() || !Link().LinkConnected.load(); }, kWait));
        // The silent panel still hears what reaches the line.
        const int writesSeen = gate->FramesWith("XDA");
        prompter.AnswerMessage(mrOk);
        m->Cmd1->click();
        ASSERT_EQ(prompter.Messages().size(), 1);
        EXPECT_EQ(prompter.Messages().last().text, QStringLiteral("The panel is not connected. The command was not sent."));
        EXPECT_EQ(Outcome(*m), QStringLiteral("The panel is not connected. The command was not sent."));
        EXPECT_EQ(gate->FramesWith("XDA"), writesSeen);
        m->stdCloseBtn->click();
        EXPECT_FALSE(m->isVisible());
    });
}

}  // namespace
}  // namespace pravel
