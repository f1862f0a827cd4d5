// The Tarsel monitor in the whole program against a simulated panel: what it shows of the
// panel's state on each link variant, and what each command sends and changes.

#include "foundation/Notify.h"
#include "foundation/Utils.h"
#include "link/Frames.h"
// The session fixture sets the cellular box of the main window.
#include "foundation/DBControls.h"
#include "monitor/MonTarsel.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "tests/common/Shots.h"
#include "tests/monitor/MonitorFixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace pravel {
namespace {

using namespace test;

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// A state of the panel as the monitor shows it.
struct TarselState {
    std::array<quint8, 4> parts{};
    quint32 bypass = 0;
    quint32 open = 0;
    quint8 system0 = 0;
    quint8 bell = 0;
    quint8 relays = 0;
    QByteArray clock = QByteArray(4, '\0');

    // The bypass block as a panel answers it.
    QByteArray BypassBytes() const
    {
        return QByteArray(1, char(bypass)) + char(bypass >> 8) + char(bypass >> 16) + char(bypass >> 24);
    }
};

QString partitionName(quint8 byte, bool olderList)
{
    switch (byte & 0x0F) {
    case 0x00: return QStringLiteral("Ready Away");
    case 0x03: return olderList ? QStringLiteral("Ready Stay Bypassed") : QStringLiteral("Ready Stay");
    case 0x05: return olderList ? QStringLiteral("Not Ready Bypassed") : QStringLiteral("Not Ready");
    case 0x0B: return olderList ? QStringLiteral("Away Arm") : QStringLiteral("Stay Arm");
    case 0x0C: return olderList ? QStringLiteral("Primary Stay") : QStringLiteral("Away Arm");
    default: return QString();
    }
}

// Two states a panel is put into, one after the other.
TarselState firstState()
{
    TarselState s;
    s.parts = {0x0C, 0x03, 0x00, 0x05};
    s.bypass = 0x00000004;           // zone 3
    s.open = 0x80000009;             // zones 1, 4 and 32
    s.system0 = 0x40;                // AC loss
    s.bell = 12;
    s.relays = 0x41;                 // relays 1 and 7
    s.clock = bytes({0x34, 0xAB, 0xA0, 0x00});  // 11 May 2026 20:00
    return s;
}

TarselState secondState()
{
    TarselState s;
    s.parts = {0x00, 0x0B, 0x0C, 0x00};
    s.bypass = 0x00810000;           // zones 17 and 24
    s.open = 0x00010002;             // zone 2, and 17 (bypassed: not shown open)
    s.system0 = 0x20;                // battery low
    s.bell = 0;
    s.relays = 0x12;                 // relays 2 and 5
    s.clock = bytes({0x34, 0xAC, 0xA1, 0x40});  // 12 May 2026 20:10
    return s;
}

struct Case {
    const char* name;
    int type;
    int variant;
    Line line;
    QByteArray identVersion;  // the version the panel names (empty: its usual one)
    int zones;
    bool olderList;           // type 2 firmware up to S020: the older partition list
};

class TarselMonitorTest : public MonitorSession {
protected:
    static LinkTiming Timing()
    {
        // Replies may come late on a busy machine; the waits after frame-level commands are the
        // panel's time to act, which the tests wait for themselves.
        LinkTiming t = PatientTiming();
        t.TarselCommandFrameWaitMs = 50;
        t.TarselChangeFrameWaitMs = 50;
        t.TarselAttemptPauseMs = 5;
        // The slow types send their requests byte by byte in precise waits, which hold the
        // supervision off meanwhile: the ticks leave it room to create the monitor.
        t.LinkTickMs = 150;
        return t;
    }

    // Connects to a panel put into the initial state first.
    void ConnectCase(const Case& c, const TarselState& initial = firstState(), int maxErrors = 4)
    {
        const QByteArray image(1024, '\0');
        StartPanel(c.line, image, c.type, c.variant);
        if (c.variant == 1 && c.type == 3)
            panel->SetIdentAnswer(QByteArray(1, char(0x1D)) + "HN001E01" + "000" + QByteArray::number(c.zones));
        else if (!c.identVersion.isEmpty())
            panel->SetIdentAnswer(sim::FramedPanel::IdentAnswer(c.type, c.variant, c.identVersion));
        // The panel's clock and bell stand still, so that what it answers is what the test put.
        panel->Live().SetTimeRunning(false);
        panel->Live().SetZoneCount(c.zones);
        Put(initial);
        StartProgram(maxErrors);
        OpenFile(image, QStringLiteral("FH020501"), QStringLiteral("5551234"), c.type);
        if (c.variant == 1)
            main_->DialGSM->setChecked(true);
        ASSERT_TRUE(Trigger("CommConn"));
        if (c.line == Line::LineInterface) {
            // The panel's side raises the carrier once the line interface has dialled.
            ASSERT_TRUE(QTest::qWaitFor(
                [] {
                    return NotifyNotCancelled() &&
                           speNotify()->Message->text() == QStringLiteral("Attempting to connect. Please wait.");
                },
                30000));
            Sim().SetCarrier(true);
        }
        ASSERT_TRUE(WaitIdentified());
        ASSERT_EQ(Link().LinkVariant.load(), c.variant);
        monitor = WaitMonitor<TmonTarsel_2>("monTarsel_2");
        ASSERT_NE(monitor, nullptr);
    }

    void Put(const TarselState& s)
    {
        sim::LivePanel& live = panel->Live();
        for (int p = 0; p < 4; ++p)
            live.SetPartition(p + 1, s.parts[size_t(p)]);
        live.SetZonesBypassed(s.bypass);
        live.SetZonesOpen(s.open);
        live.SetSystemByte0(s.system0);
        live.SetBellSeconds(s.bell);
        live.SetRelays(s.relays);
        live.SetClock(sim::LivePanel::FromClockWord(s.clock));
    }

    // The state as the panel answers it now.
    TarselState Now() const
    {
        const sim::LiveState live = panel->Live().Snapshot();
        TarselState s;
        s.parts = live.partitions;
        s.bypass = live.zonesBypassed;
        s.open = live.zonesOpen;
        s.system0 = live.systemByte0;
        s.bell = quint8(live.bellSeconds);
        s.relays = live.relays;
        s.clock = sim::LivePanel::ClockWord(live.clock);
        return s;
    }

    static QString zoneText(const TarselState& s, int z)
    {
        const quint32 bit = 1u << (z - 1);
        return (s.bypass & bit) ? QStringLiteral("Bypassed") : (s.open & bit) ? QStringLiteral("Open") : QStringLiteral("Normal");
    }

    // Where what the monitor shows differs from the state: the first difference, or empty.
    QString Difference(const TarselState& s, int zones, int parts, bool olderList) const
    {
        TmonTarsel_2* m = monitor;
        if (m->ZoneGrd->RowCount() - 1 != zones)
            return QStringLiteral("zone rows %1").arg(m->ZoneGrd->RowCount() - 1);
        for (int z = 1; z <= zones; ++z) {
            if (m->ZoneGrd->GetEditText(3, z) != zoneText(s, z))
                return QStringLiteral("zone %1: %2").arg(z).arg(m->ZoneGrd->GetEditText(3, z));
        }
        for (int r = 1; r <= 7; ++r) {
            const QString want = (s.relays >> (r - 1)) & 1 ? QStringLiteral("On") : QStringLiteral("Off");
            if (m->RelGrd->GetEditText(1, r) != want)
                return QStringLiteral("relay %1: %2").arg(r).arg(m->RelGrd->GetEditText(1, r));
        }
        TParamGrid* grid = m->Part->isVisible() ? m->Part : m->Part_3;
        if (grid->RowCount() - 1 != parts)
            return QStringLiteral("partition rows %1").arg(grid->RowCount() - 1);
        for (int p = 1; p <= parts; ++p) {
            if (grid->GetEditText(1, p) != partitionName(s.parts[size_t(p - 1)], olderList))
                return QStringLiteral("partition %1: %2").arg(p).arg(grid->GetEditText(1, p));
        }
        const auto editor = [m](const char* name) { return m->findChild<TParEdit*>(QLatin1String(name))->text(); };
        if (editor("ParEdit1") != ((s.system0 & 0x40) ? "Yes" : "No") || editor("ParEdit2") != ((s.system0 & 0x20) ? "Yes" : "No"))
            return QStringLiteral("troubles %1 %2").arg(editor("ParEdit1"), editor("ParEdit2"));
        if (editor("ParEdit3") != QString::number(s.bell))
            return QStringLiteral("bell %1").arg(editor("ParEdit3"));
        const QString clock = FormatDateStamp(TarselStatus::ClockTime(s.clock), 0);
        if (m->CurDT->text() != clock || StatusPanel(2) != QStringLiteral("RT: ") + clock)
            return QStringLiteral("clock %1 / %2").arg(m->CurDT->text(), StatusPanel(2));
        return QString();
    }

    // Waits until the monitor shows the state (a status cycle is one tick on variants 1 and 3,
    // five on variant 0).
    ::testing::AssertionResult WaitShown(const TarselState& s, int zones, int parts, bool olderList = false)
    {
        QString last;
        if (QTest::qWaitFor([&] { return (last = Difference(s, zones, parts, olderList)).isEmpty(); }, 30000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << last.toStdString();
    }

    // Clicks a button once the monitor allows commands.
    void Click(QPushButton* button)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 30000)) << button->objectName().toStdString();
        button->click();
    }

    // Marks rows of a grid as the Space key does.
    void Mark(TParamGrid* grid, std::initializer_list<int> rows)
    {
        for (int row : rows) {
            grid->SetRow(row);
            QChar space(QLatin1Char(' '));
            monitor->ZoneGrdKeyPress(grid, space);
        }
    }

    void SetClockEditors(const char* day, const char* month, const char* year, const char* hour, const char* minute)
    {
        for (auto [editor, text] : {std::pair{monitor->Day, day}, {monitor->Month, month}, {monitor->Year, year},
                                    {monitor->HourEd, hour}, {monitor->MinEd, minute}}) {
            editor->setText(QString::fromLatin1(text));
            editor->UpdateParamValue();
        }
    }

    // The frame-level commands the panel received (variant 1), header first.
    QList<QByteArray> CommandFrames() const
    {
        QList<QByteArray> frames;
        for (const QByteArray& r : panel->Requests()) {
            const int command = r.isEmpty() ? 0 : quint8(r[0]) & 0xF0;
            if (command == 0xE0 || command == 0x60)
                frames.append(r);
        }
        return frames;
    }

    ScopedLinkTiming patient{Timing()};
    TmonTarsel_2* monitor = nullptr;
};

class TarselMonitorShows : public TarselMonitorTest, public ::testing::WithParamInterface<Case> {};

// Each state the panel is put into shows in the monitor (zones, bypass, partitions, troubles,
// relays, bell, clock), also while the monitor is not on screen.
TEST_P(TarselMonitorShows, EachStateThePanelIsPutInto)
{
    const Case c = GetParam();
    const TarselState first = firstState();
    ConnectCase(c);
    // Never shown yet: the data half takes every status all the same.
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->Data().ClockBytes() == first.clock; }, 30000));
    const int parts = c.type == 3 ? 2 : 4;
    WithMonitorShown([&](QDialog& d) {
        EXPECT_TRUE(WaitShown(first, c.zones, parts, c.olderList));
        Put(secondState());
        EXPECT_TRUE(WaitShown(secondState(), c.zones, parts, c.olderList));
        ShootWindow(d, QStringLiteral("TarselMonitor") + QLatin1String(c.name));
        // Only type 3 shows its own partition grid.
        EXPECT_EQ(monitor->Part_3->isVisible(), c.type == 3);
    });
    // The status cycle of types 2, 3 and 5 on variant 0 reads the five blocks in turn.
    if (c.variant == 0) {
        QSet<QByteArray> read;
        for (const QByteArray& r : panel->Requests()) {
            if (r.startsWith("UA"))
                read.insert(r.mid(2, 2));
        }
        EXPECT_EQ(read.size(), 5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Variants, TarselMonitorShows,
    ::testing::Values(Case{"Type2Variant0", 2, 0, Line::LineInterface, "020", 32, true},
                      Case{"Type5Variant0", 5, 0, Line::Modem, {}, 32, false},
                      Case{"Type14Variant3", 14, 3, Line::Modem, {}, 32, false},
                      Case{"Type14Variant1", 14, 1, Line::Modem, {}, 32, false},
                      Case{"Type3Variant1With24Zones", 3, 1, Line::Modem, {}, 24, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

class TarselRecordCommands : public TarselMonitorTest, public ::testing::WithParamInterface<Case> {};

// Variants 0 and 3: every command is one record written to its pseudo address (variant 0 zone
// and relay changes read back to confirm); the panel acts on it and the next status shows it.
TEST_P(TarselRecordCommands, EachCommandIsItsRecordAndChangesThePanel)
{
    const Case c = GetParam();
    ConnectCase(c);
    panel->SetLog(QByteArray(10, '\x11'), 5);
    const TarselState first = firstState();
    const QByteArray code = Link().PanelAccessCode().left(3).leftJustified(3, '\0');
    const QString changed = c.variant == 0 ? QStringLiteral("The panel confirmed the change.") : QStringLiteral("Command sent.");
    WithMonitorShown([&](QDialog&) {
        ASSERT_TRUE(WaitShown(first, 32, 4));
        TarselState want = first;
        struct Step {
            const char* what;
            std::function<void()> act;
            int address;
            QByteArray record;
            std::function<void()> changes;
            QString outcome;
        };
        const Step steps[] = {
            {"immediate arm of partition 2", [&] { monitor->Part->SetRow(2); Click(monitor->Cmd2); }, 0x2001,
             QByteArray(1, char(0xA1)) + code, [&] { want.parts[1] = 0x4C; }, "Command sent."},
            {"disarm of partition 4", [&] { monitor->Part->SetRow(4); Click(monitor->Cmd1); }, 0x2001,
             QByteArray(1, char(0x03)) + code, [&] { want.parts[3] = 0x00; }, "Command sent."},
            {"perimeter arm of partition 1", [&] { monitor->Part->SetRow(1); Click(monitor->Cmd4); }, 0x2001,
             QByteArray(1, char(0x90)) + code, [&] { want.parts[0] = 0x0B; }, "Command sent."},
            {"cancel bell", [&] { Click(monitor->CancelBell); }, 0x2003, bytes({0x6C, 0, 0, 0}), [&] { want.bell = 0; },
             "Command sent."},
            {"fire sensor reset", [&] { Click(monitor->RSReset); }, 0x2004, bytes({0xC3, 0, 0, 0}), [] {}, "Command sent."},
            // Zone 3 is bypassed and zone 4 is not: marking both swaps them.
            {"zones 3 and 4", [&] { Mark(monitor->ZoneGrd, {3, 4}); Click(monitor->UpdZone); }, 0x2002,
             bytes({0x08, 0, 0, 0}), [&] { want.bypass = 0x08; }, changed},
            {"unbypass all", [&] { Click(monitor->UnbypAll); }, 0x2002, bytes({0, 0, 0, 0}), [&] { want.bypass = 0; }, changed},
            // Relays 1 and 7 are on: marking 2, 5 and 7 leaves 1, 2 and 5 on.
            {"relays", [&] { Mark(monitor->RelGrd, {2, 5, 7}); Click(monitor->UpdRel); }, 0x2003,
             bytes({0xD3, 0x13, 0x13, 0}), [&] { want.relays = 0x13; }, changed},
            {"clear log", [&] { ClearPanelLog(); }, 0x1000, bytes({0, 0, 0, 0}), [] {}, "Command sent."},
            {"clock", [&] { SetClockEditors("31", "12", "2049", "23", "59"); Click(monitor->DnlDTime); }, 0x2000,
             QByteArray(), [] {}, "Command sent."},
        };
        for (const Step& step : steps) {
            panel->ClearWrites();
            step.act();
            const auto writes = panel->Writes();
            ASSERT_FALSE(writes.isEmpty()) << step.what;
            EXPECT_EQ(writes.last().address, step.address) << step.what;
            if (!step.record.isEmpty()) {
                EXPECT_EQ(writes.last().bytes.toHex(' '), step.record.toHex(' ')) << step.what;
            }
            EXPECT_EQ(monitor->CurCmdResult->text(), step.outcome) << step.what;
            step.changes();
            want.clock = Now().clock;
            EXPECT_TRUE(WaitShown(want, 32, 4)) << step.what;
        }
        // The clock word: 2049-12-31 23:59, the seconds of the computer's clock halved.
        EXPECT_EQ(panel->Writes().last().bytes.left(3), bytes({0x63, 0x9F, 0xBF}));
        EXPECT_EQ(Now().clock.left(3), bytes({0x63, 0x9F, 0xBF}));
        EXPECT_EQ(panel->Live().Snapshot().fireSensorResets, 1);
        EXPECT_TRUE(panel->Live().Log().isEmpty());
        // Sent changes leave no marks.
        EXPECT_FALSE(monitor->ZonesPending());
        EXPECT_FALSE(monitor->RelaysPending());
        EXPECT_FALSE(monitor->ZoneGrd->RowSelected(3));
        EXPECT_FALSE(monitor->UpdRel->isEnabled());
    });
}

INSTANTIATE_TEST_SUITE_P(Variants, TarselRecordCommands,
                         ::testing::Values(Case{"Type2Variant0", 2, 0, Line::LineInterface, {}, 32, false},
                                                                Case{"Type14Variant3", 14, 3, Line::Modem, {}, 32, false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Variant 1: every command is one frame with the system block as the last status left it, one
// field changed; the panel acts on it and the next status shows it.
TEST_F(TarselMonitorTest, Variant1CommandsAreFramesThatChangeThePanel)
{
    const TarselState first = firstState();
    ConnectCase(Case{"", 14, 1, Line::Modem, {}, 32, false});
    panel->SetLog(QByteArray(10, '\x11'), 5);
    WithMonitorShown([&](QDialog&) {
        ASSERT_TRUE(WaitShown(first, 32, 4));
        // Data: log flag, bell flag, relay byte, four partitions, four bypass bytes, reset flag.
        const auto frame = [](quint8 relays, std::array<quint8, 4> p, quint32 bypass, int flagAt) {
            QByteArray d = bytes({0, 0, relays, p[0], p[1], p[2], p[3], int(bypass & 0xFF), int((bypass >> 8) & 0xFF),
                                  int((bypass >> 16) & 0xFF), int(bypass >> 24), 0});
            if (flagAt >= 0)
                d[flagAt] = 1;
            return QByteArray(1, char(0xE0 | d.size())) + d;
        };
        TarselState want = first;
        struct Step {
            const char* what;
            std::function<void()> act;
            std::function<QByteArray()> sent;
            std::function<void()> changes;
        };
        const Step steps[] = {
            {"immediate arm of partition 2", [&] { monitor->Part->SetRow(2); Click(monitor->Cmd2); },
             [&] { return frame(0x41, {0x0C, 0x43, 0x00, 0x05}, 0x04, -1); }, [&] { want.parts[1] = 0x43; }},
            {"normal arm of partition 3", [&] { monitor->Part->SetRow(3); Click(monitor->Cmd5); },
             [&] { return frame(0x41, {0x0C, 0x43, 0x0C, 0x05}, 0x04, -1); }, [&] { want.parts[2] = 0x0C; }},
            {"cancel bell", [&] { Click(monitor->CancelBell); },
             [&] { return frame(0x41, {0x0C, 0x43, 0x0C, 0x05}, 0x04, 1); }, [&] { want.bell = 0; }},
            {"zones 3 and 4", [&] { Mark(monitor->ZoneGrd, {3, 4}); Click(monitor->UpdZone); },
             [&] { return frame(0x41, {0x0C, 0x43, 0x0C, 0x05}, 0x08, -1); }, [&] { want.bypass = 0x08; }},
            {"relays 2 and 7", [&] { Mark(monitor->RelGrd, {2, 7}); Click(monitor->UpdRel); },
             [&] { return frame(0x03, {0x0C, 0x43, 0x0C, 0x05}, 0x08, -1); }, [&] { want.relays = 0x03; }},
            {"fire sensor reset", [&] { Click(monitor->RSReset); },
             [&] { return frame(0x03, {0x0C, 0x43, 0x0C, 0x05}, 0x08, 11); }, [] {}},
            {"clear log", [&] { ClearPanelLog(); }, [&] { return frame(0x03, {0x0C, 0x43, 0x0C, 0x05}, 0x08, 0); }, [] {}},
            {"clock", [&] { SetClockEditors("31", "12", "2049", "23", "59"); Click(monitor->DnlDTime); },
             [&] { return QByteArray(); }, [] {}},
        };
        for (const Step& step : steps) {
            const qsizetype before = CommandFrames().size();
            step.act();
            const QList<QByteArray> frames = CommandFrames();
            ASSERT_EQ(frames.size(), before + 1) << step.what;
            const QByteArray expected = step.sent();
            if (!expected.isEmpty()) {
                EXPECT_EQ(frames.last().toHex(' '), expected.toHex(' ')) << step.what;
            }
            EXPECT_EQ(monitor->CurCmdResult->text(), "Command sent.") << step.what;
            step.changes();
            want.clock = Now().clock;
            EXPECT_TRUE(WaitShown(want, 32, 4)) << step.what;
            // The next command starts from the system block of the status that shows it.
            const QByteArray sysBlock = QByteArray(1, char(want.relays)) +
                                        QByteArray(reinterpret_cast<const char*>(want.parts.data()), 4) + want.BypassBytes();
            EXPECT_TRUE(QTest::qWaitFor([&] { return monitor->Data().SysBlock() == sysBlock; }, 30000)) << step.what;
        }
        EXPECT_EQ(CommandFrames().last().left(4), bytes({0x64, 0x63, 0x9F, 0xBF}));
        EXPECT_EQ(panel->Live().Snapshot().fireSensorResets, 1);
        EXPECT_TRUE(panel->Live().Log().isEmpty());
    });
}

// Variant 0: a panel that does not take the change leaves it unconfirmed after three attempts;
// the marks stay so that the operator can press the button again.
TEST_F(TarselMonitorTest, AnUnconfirmedChangeKeepsItsMarks)
{
    const TarselState first = firstState();
    ConnectCase(Case{"", 2, 0, Line::LineInterface, {}, 32, false});
    WithMonitorShown([&](QDialog&) {
        ASSERT_TRUE(WaitShown(first, 32, 4));
        // The panel has 16 zones: a bypass of zone 20 does not stay.
        panel->Live().SetZoneCount(16);
        panel->ClearWrites();
        Mark(monitor->ZoneGrd, {5, 20});
        Click(monitor->UpdZone);
        EXPECT_EQ(monitor->CurCmdResult->text(),
                  "The panel did not confirm the change. The marks stay; press the button again to retry.");
        EXPECT_EQ(panel->Writes().size(), 3);
        EXPECT_TRUE(monitor->ZonesPending());
        EXPECT_TRUE(monitor->ZoneGrd->RowSelected(5));
        EXPECT_TRUE(monitor->ZoneGrd->RowSelected(20));
        EXPECT_TRUE(QTest::qWaitFor([&] { return monitor->UpdZone->isEnabled(); }, 30000));
        // Pressed again once the panel takes it: confirmed.
        panel->Live().SetZoneCount(32);
        Click(monitor->UpdZone);
        EXPECT_EQ(monitor->CurCmdResult->text(), "The panel confirmed the change.");
        EXPECT_EQ(panel->Live().Snapshot().zonesBypassed, 0x80014u);
        EXPECT_FALSE(monitor->ZonesPending());
    });
}

// The line goes while a change waits for the panel: the command ends, says so, and the marks
// stay.
TEST_F(TarselMonitorTest, ALostLineEndsAChange)
{
    const TarselState first = firstState();
    ConnectCase(Case{"", 2, 0, Line::LineInterface, {}, 32, false});
    WithMonitorShown([&](QDialog&) {
        ASSERT_TRUE(WaitShown(first, 32, 4));
        Mark(monitor->ZoneGrd, {6});
        ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->UpdZone->isEnabled(); }, 30000));
        // The panel falls silent, and the line is dropped while the change waits for it.
        panel->LoseRequests(panel->RequestsReceived() + 1, true);
        QTimer::singleShot(300, [this] { main_->DisconBtnClick(nullptr); });
        monitor->UpdZone->click();
        EXPECT_EQ(monitor->CurCmdResult->text(),
                  "The connection to the panel was lost. The change was not confirmed; the marks stay.");
        EXPECT_TRUE(monitor->ZonesPending());
        EXPECT_TRUE(monitor->ZoneGrd->RowSelected(6));
        EXPECT_EQ(panel->Live().Snapshot().zonesBypassed, first.bypass);
        EXPECT_FALSE(NotifyNotCancelled());
    });
}

// A status the panel garbles changes nothing shown; the next good one does.
TEST_F(TarselMonitorTest, AMalformedStatusChangesNothingShown)
{
    const TarselState first = firstState();
    // Room for the garbled answers among the link errors before the session ends.
    ConnectCase(Case{"", 14, 3, Line::Modem, {}, 32, false}, first, 30);
    WithMonitorShown([&](QDialog&) {
        ASSERT_TRUE(WaitShown(first, 32, 4));
        // The answer of another address, whole and with a right check byte, carrying the
        // second state.
        sim::LiveState second;
        const TarselState s = secondState();
        second.partitions = s.parts;
        second.zonesBypassed = s.bypass;
        second.zonesOpen = s.open;
        second.relays = s.relays;
        second.clock = sim::LivePanel::FromClockWord(s.clock);
        const QByteArray payload = QByteArray("UD") + char(0x20) + char(0x01) + sim::LivePanel::TarselStatus(second);
        QByteArray garbled = QByteArray(1, char(payload.size())) + 'X' + payload;
        garbled.append(char(FrameCheck(garbled)));
        sim::ReplyFault fault;
        fault.kind = sim::ReplyFault::Kind::Replace;
        fault.reply = Sim().RepliesSent() + 1;
        fault.noise = garbled;
        fault.persistent = true;
        Sim().AddFault(fault);
        Put(secondState());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Sim().FaultsFired() >= 3; }, 30000));
        EXPECT_EQ(monitor->Data().ClockBytes(), first.clock);
        QCoreApplication::processEvents();
        EXPECT_EQ(Difference(first, 32, 4, false), QString());
        Sim().ClearFaults();
        EXPECT_TRUE(WaitShown(secondState(), 32, 4));
    });
}

// A command while the line is down is refused with a message and sends nothing.
TEST_F(TarselMonitorTest, ACommandWithoutALinkIsRefused)
{
    ConnectCase(Case{"", 14, 3, Line::Modem, {}, 32, false});
    WithMonitorShown([&](QDialog&) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->CancelBell->isEnabled(); }, 30000));
        main_->DisconBtnClick(nullptr);
        ASSERT_TRUE(WaitOffLine());
        panel->ClearWrites();
        prompter.AnswerMessage(mrOk);
        monitor->CancelBellClick(monitor->CancelBell);
        EXPECT_TRUE(panel->Writes().isEmpty());
        EXPECT_EQ(monitor->CurCmdResult->text(), "The panel is not connected. The command was not sent.");
        EXPECT_TRUE(prompter.MessageTexts().contains("The panel is not connected. The command was not sent."));
        monitor->UpdateControls();
        EXPECT_FALSE(monitor->CancelBell->isEnabled());
    });
}

// Each showing starts afresh: the hour and minute editors show two digits and keep what the
// operator typed, the marks are cleared.
TEST_F(TarselMonitorTest, EachShowingStartsAfresh)
{
    ConnectCase(Case{"", 14, 3, Line::Modem, {}, 32, false});
    WithMonitorShown([&](QDialog&) {
        EXPECT_EQ(monitor->HourEd->text().size(), 2);
        EXPECT_EQ(monitor->MinEd->text().size(), 2);
        Mark(monitor->ZoneGrd, {2});
        EXPECT_TRUE(monitor->ZonesPending());
        QString typed = QStringLiteral("09");
        monitor->MinEdBeforeUpdate(monitor->MinEd, typed);
        monitor->MinEd->SetText();
        EXPECT_EQ(monitor->MinEd->text(), "09");
        // A refresh leaves the clock editors and the marks alone.
        monitor->UpdateControls();
        EXPECT_EQ(monitor->MinEd->text(), "09");
        EXPECT_TRUE(monitor->ZoneGrd->RowSelected(2));
        // A second Space takes the mark off again.
        Mark(monitor->ZoneGrd, {2});
        EXPECT_FALSE(monitor->ZonesPending());
        Mark(monitor->ZoneGrd, {2});
    });
    WithMonitorShown([&](QDialog&) {
        EXPECT_FALSE(monitor->ZonesPending());
        EXPECT_FALSE(monitor->ZoneGrd->RowSelected(2));
        EXPECT_FALSE(monitor->UpdZone->isEnabled());
    });
}

}  // namespace
}  // namespace pravel
