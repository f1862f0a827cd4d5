// The simulated panel's live state against the program's link: the status answers are read at the
// frame offsets the monitors read, and the program's command writers change the state.

#include "link/MonitorHooks.h"
#include "link/Transfer.h"
#include "tests/link/ProtocolSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>

namespace pravel {
namespace {

using namespace test;
using sim::LivePanel;
using sim::LiveState;
using sim::LiveTrouble;

class LivePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link().Reset();
        SetPrompter(&prompter);
        window.tickEnabled = true;
    }
    void TearDown() override
    {
        if (NotifyNotCancelled())
            CloseNotify();
        SetPrompter(nullptr);
        Link().Reset();
    }

    // Sends a request as the program does and returns the frame that answers it.
    static QByteArray Ask(const QByteArray& command, const QByteArray& data)
    {
        SendRequest(command, data);
        EXPECT_TRUE(WaitReply(false)) << command.toHex().constData();
        return Link().UnitBytes(Link().Reply());
    }

    // The frames received since `units`, oldest first.
    static QList<QByteArray> UnitsSince(quint64 units)
    {
        QMap<quint64, QByteArray> bySerial;
        for (int slot = 0; slot < LinkState::kSlots; ++slot) {
            if (Link().UnitSerial(slot) > units)
                bySerial.insert(Link().UnitSerial(slot), Link().UnitBytes(slot));
        }
        return bySerial.values();
    }

    ScopedLinkTiming timing{PatientTiming()};
    ScriptedPrompter prompter;
    ProgressWindow progress;
    TestData1 data;
    TestWindow window;
};

// The same Tarsel state for every variant: partitions armed normal, perimeter, disarmed and
// immediate; zones 1, 3 and 32 open, 2 and 17 bypassed; relays 1 and 3; AC loss, battery low and
// log nearly full; the bell 30 s; the clock 2026-05-11 20:00:00, standing still.
void SetTarselState(LivePanel& live)
{
    live.SetTimeRunning(false);
    live.SetPartition(1, 0x0C);
    live.SetPartition(2, 0x0B);
    live.SetPartition(4, 0x4C);
    live.SetZonesOpen(0x80000005);
    live.SetZonesBypassed(0x00010002);
    live.SetRelays(0x05);
    live.SetTrouble(LiveTrouble::AcLoss, true);
    live.SetTrouble(LiveTrouble::BatteryLow, true);
    live.SetTrouble(LiveTrouble::LogNearlyFull, true);
    live.SetSystemByte3(0x11);
    live.SetBellSeconds(30);
    live.SetClock(QDateTime(QDate(2026, 5, 11), QTime(20, 0)));
}

const QByteArray kClockWord("\x34\xAB\xA0\x00", 4);  // 2026-05-11 20:00:00

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

TEST_F(LivePanelTest, TarselStatusOnVariantZeroComesInItsFiveBlocks)
{
    PanelLink link(2, 0, Transport::Pty);
    ASSERT_TRUE(link.Identify());
    SetTarselState(link.panel->Live());
    const struct {
        int address;
        QByteArray data;
    } blocks[] = {
        {0x2000, kClockWord},
        {0x2001, Hex("0c0b004c")},
        {0x2002, Hex("02000100")},
        {0x2003, Hex("621e0511")},
        {0x2004, Hex("05000080")},
    };
    for (const auto& b : blocks) {
        const QByteArray r = Ask("UA", QByteArray(1, char(b.address >> 8)) + char(b.address & 0xFF));
        EXPECT_EQ(r.mid(2, 2), "UD") << b.address;
        EXPECT_EQ(r.mid(4, 4).toHex(' '), b.data.toHex(' ')) << b.address;
    }
}

TEST_F(LivePanelTest, TarselStatusOnVariantThreeComesWholeAtTheOffsetsTheMonitorReads)
{
    PanelLink link(14, 3, Transport::Pty);
    ASSERT_TRUE(link.Identify());
    SetTarselState(link.panel->Live());
    const QByteArray f = Ask("UD", Hex("2000"));
    ASSERT_GE(f.size(), 25);
    EXPECT_GE(quint8(f[0]), 23);
    EXPECT_EQ(f.mid(2, 4), "UD" + Hex("2000"));
    EXPECT_EQ(f.mid(6, 4).toHex(' '), "0c 0b 00 4c");
    EXPECT_EQ(f.mid(10, 4).toHex(' '), "02 00 01 00");
    EXPECT_EQ(f.mid(14, 4).toHex(' '), "05 00 00 80");
    // System bytes 0-2, then the clock word, whose first byte the monitor also reads as system
    // byte 3.
    EXPECT_EQ(f.mid(18, 3).toHex(' '), "62 1e 05");
    EXPECT_EQ(f.mid(21, 4).toHex(' '), kClockWord.toHex(' '));
}

TEST_F(LivePanelTest, TarselStatusOnTheCellularLinkIsAStatusFrameAndAWFrame)
{
    const struct {
        int type;
        QByteArray status;  // the status frame: partitions, bypass bytes, open bytes
    } rows[] = {
        {14, Hex("3c" "0c0b004c" "02000100" "05000080")},
        {3, Hex("3a" "0c0b" "02000100" "05000080")},
    };
    for (const auto& row : rows) {
        Link().Reset();
        window.cellular = true;
        PanelLink link(row.type, 1, Transport::Pty);
        ASSERT_TRUE(link.Identify()) << row.type;
        SetTarselState(link.panel->Live());
        const quint64 units = Link().UnitCounter;
        SendRequest(QByteArray(1, char(0x40)), QByteArray());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Link().UnitCounter >= units + 2; }, 20000)) << row.type;
        const QList<QByteArray> frames = UnitsSince(units);
        ASSERT_EQ(frames.size(), 2) << row.type;
        EXPECT_EQ(frames[0].toHex(' '), row.status.toHex(' ')) << row.type;
        EXPECT_EQ(frames[1].toHex(' '), (QByteArray("W") + Hex("621e05") + kClockWord).toHex(' ')) << row.type;
    }
}

TEST_F(LivePanelTest, QuimboStatusCarriesStateTroublesZonesAndClock)
{
    const struct {
        int type;
        const char* expected;  // D0 .. D9
    } rows[] = {
        // Level 202 and above: AC loss bit 0, tamper bit 6.
        {8, "81 41 02 05 3d 02 10 0b 1a 05"},
        // Below: AC loss bit 1, tamper bit 2.
        {4, "81 06 02 05 3d 02 10 0b 1a 05"},
    };
    for (const auto& row : rows) {
        Link().Reset();
        PanelLink link(row.type, 0, Transport::Pty);
        ASSERT_TRUE(link.Identify()) << row.type;
        LivePanel& live = link.panel->Live();
        live.SetTimeRunning(false);
        live.SetQuimboState(1);
        live.SetBellSeconds(30);
        live.SetTrouble(LiveTrouble::AcLoss, true);
        live.SetTrouble(LiveTrouble::Tamper, true);
        live.SetZonesOpen(0x05);
        live.SetZonesBypassed(0x02);
        live.SetClock(QDateTime(QDate(2026, 12, 16), QTime(9, 33, 5)));
        const QByteArray r = Ask("UA", Hex("2000"));
        EXPECT_EQ(r.mid(2, 2), "UD");
        EXPECT_EQ(r.mid(4, 10).toHex(' '), row.expected) << row.type;
    }
}

TEST(LivePanel, MapsTheQuimboTroublesByFirmwareLevel)
{
    EXPECT_EQ(sim::QuimboTroubleBit(LiveTrouble::BatteryLow, false), 0);
    EXPECT_EQ(sim::QuimboTroubleBit(LiveTrouble::BatteryLow, true), 5);
    EXPECT_EQ(sim::QuimboTroubleBit(LiveTrouble::BellTrouble, false), 7);
    EXPECT_EQ(sim::QuimboTroubleBit(LiveTrouble::BellTrouble, true), 1);
    EXPECT_EQ(sim::QuimboTroubleBit(LiveTrouble::LogNearlyFull, true), -1);
    // The clock word of the last moment a panel can show.
    const QDateTime last(QDate(2049, 12, 31), QTime(23, 59, 59));
    EXPECT_EQ(LivePanel::ClockWord(last).toHex(' '), "63 9f bf 7d");
    EXPECT_EQ(LivePanel::FromClockWord(Hex("639fbf7d")), QDateTime(QDate(2049, 12, 31), QTime(23, 59, 58), Qt::UTC));
    EXPECT_EQ(LivePanel::FromClockWord(Hex("c6210000")).date(), QDate(1999, 1, 1));
    EXPECT_FALSE(LivePanel::FromClockWord(Hex("35ab0000")).isValid()) << "month 13";
}

// Each command record, written by the program's command writer, changes the state it names.
TEST_F(LivePanelTest, CommandRecordsChangeTheState)
{
    struct Row {
        int type;
        int variant;
        const char* address;
        QByteArray record;
        std::function<bool(const LiveState&)> done;
        const char* line;  // what the command line prints
    };
    const QDateTime set(QDate(2049, 12, 31), QTime(23, 59, 58), Qt::UTC);
    const Row rows[] = {
        {2, 0, "0x2001", Hex("81313200"), [](const LiveState& s) { return s.partitions[1] == 0x0C; }, "armed partition 2 (normal)"},
        {2, 0, "0x2001", Hex("92313200"), [](const LiveState& s) { return s.partitions[2] == 0x0B; }, "armed partition 3 (perimeter)"},
        {2, 0, "0x2001", Hex("00313200"), [](const LiveState& s) { return s.partitions[0] == 0x00; }, "disarmed partition 1"},
        {2, 0, "0x2003", Hex("d3121200"), [](const LiveState& s) { return s.relays == 0x12; }, "relays on: 2, 5"},
        {2, 0, "0x2000", Hex("639fbf7d"), [set](const LiveState& s) { return s.clock == set; }, "clock set to 2049-12-31 23:59:58"},
        {2, 0, "0x1000", Hex("00000000"), [](const LiveState& s) { return s.log.isEmpty(); }, "event log cleared"},
        {14, 3, "0x2001", Hex("a3313200"), [](const LiveState& s) { return s.partitions[3] == 0x4C; }, "armed partition 4 (normal, immediate)"},
        {14, 3, "0x2002", Hex("04000080"), [](const LiveState& s) { return s.zonesBypassed == 0x80000004; }, "bypassed zones 3, 32"},
        {14, 3, "0x2003", Hex("6c000000"), [](const LiveState& s) { return s.bellSeconds == 0; }, "bell cancelled"},
        {14, 3, "0x2004", Hex("c3000000"), [](const LiveState& s) { return s.fireSensorResets == 1; }, "fire sensors reset"},
        {8, 0, "0x2001", Hex("80313200"), [](const LiveState& s) { return s.quimboState == 1; }, "armed (normal)"},
        {8, 0, "0x2002", Hex("24000000"), [](const LiveState& s) { return s.zonesBypassed == 0x24; }, "bypassed zones 3, 6"},
        {8, 0, "0x2003", Hex("6c000000"), [](const LiveState& s) { return s.bellSeconds == 0; }, "bell cancelled"},
        {8, 0, "0x2004", Hex("3d02100b1a"), [](const LiveState& s) { return s.clock == QDateTime(QDate(2026, 12, 16), QTime(9, 33), Qt::UTC); },
         "clock set to 2026-12-16 09:33:00"},
        {8, 0, "0x2005", Hex("00"), [](const LiveState& s) { return s.log.isEmpty(); }, "event log cleared"},
        {4, 0, "0x2001", Hex("00313200"), [](const LiveState& s) { return s.quimboState == 0; }, "disarmed"},
    };
    for (const Row& row : rows) {
        const QString name = QStringLiteral("type %1 variant %2 %3").arg(row.type).arg(row.variant).arg(row.address);
        Link().Reset();
        window.tickEnabled = true;
        PanelLink link(row.type, row.variant, Transport::Pty);
        ASSERT_TRUE(link.Identify()) << name.toStdString();
        LivePanel& live = link.panel->Live();
        live.SetTimeRunning(false);
        live.SetAccessCode("12");
        live.SetPartition(1, 0x0C);
        live.SetQuimboState(3);
        live.SetBellSeconds(60);
        live.SetLog(QByteArray(10, '\x01'), 5);
        ASSERT_FALSE(row.done(live.Snapshot())) << name.toStdString();
        const quint64 seen = live.CommandsApplied();
        EXPECT_EQ(DownloadCommandBlock(QLatin1String(row.address), row.record) & 1, 1) << name.toStdString();
        ASSERT_TRUE(live.WaitForCommand(seen, 20000)) << name.toStdString();
        EXPECT_TRUE(row.done(live.Snapshot())) << name.toStdString();
        EXPECT_EQ(live.Applied().last(), QLatin1String(row.line)) << name.toStdString();
        EXPECT_EQ(link.panel->Writes().last().address, QString::fromLatin1(row.address).toInt(nullptr, 0));
    }
}

// A zone or relay change on variant 0 is announced, confirmed at the write pointer (4 ahead on
// this family), written and read back from the live state.
TEST_F(LivePanelTest, AZoneOrRelayChangeOnVariantZeroReadsBackTheNewState)
{
    PanelLink link(2, 0, Transport::Pty);
    ASSERT_TRUE(link.Identify());
    LivePanel& live = link.panel->Live();
    live.SetZonesBypassed(0x01);
    // The monitor runs the change under its progress window.
    ShowNotify(QStringLiteral("Monitor"), QStringLiteral("Sending Command."), true);
    const struct {
        int block;
        QByteArray record;
        QByteArray readBack;
    } rows[] = {
        {0x2002, Hex("06000000"), Hex("06000000")},
        {0x2003, Hex("d3121200"), Hex("00001200")},
    };
    for (const auto& row : rows) {
        const QByteArray address = QByteArray(1, char(row.block >> 8)) + char(row.block & 0xFF);
        SendRequest("DA", address);
        bool ended = false;
        bool wrong = false;
        int pointer = 0;
        ASSERT_TRUE(ExchangeBlockRequest(Link().WriteAckAddress.load(), ended, wrong, pointer));
        EXPECT_FALSE(wrong);
        EXPECT_EQ(pointer - 4, row.block);
        SendRequest("DD", row.record);
        QByteArray reply;
        int kind = 0;
        ASSERT_TRUE(ExchangeBlockRequest(row.block, ended, wrong, kind, &reply));
        EXPECT_EQ(reply.mid(4, 4).toHex(' '), row.readBack.toHex(' ')) << row.block;
    }
    EXPECT_EQ(live.Snapshot().zonesBypassed, 0x06u);
    EXPECT_EQ(live.Snapshot().relays, 0x12);
}

// The frame-level commands: 0xE0 with the system block and its flags, "d" with the clock word.
TEST_F(LivePanelTest, CellularCommandFramesChangeTheState)
{
    window.cellular = true;
    PanelLink link(14, 1, Transport::Pty);
    ASSERT_TRUE(link.Identify());
    LivePanel& live = link.panel->Live();
    live.SetTimeRunning(false);
    live.SetBellSeconds(60);
    live.SetLog(QByteArray(5, '\x01'), 5);
    ASSERT_EQ(link.panel->FramePartCount(), 4);
    ASSERT_EQ(link.panel->FrameZoneByteCount(), 4);

    // Log clear, cancel bell; relays 1 and 7; partitions normal, perimeter, disarmed, immediate;
    // zones 2 and 25 bypassed; fire sensor reset.
    quint64 seen = live.CommandsApplied();
    SendRequest(QByteArray(1, char(0xE0)), Hex("0101" "41" "0c0b004c" "02000001" "01"));
    ASSERT_TRUE(live.WaitForCommand(seen, 20000));
    LiveState s = live.Snapshot();
    EXPECT_TRUE(s.log.isEmpty());
    EXPECT_EQ(s.bellSeconds, 0);
    EXPECT_EQ(s.relays, 0x41);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(s.partitions.data()), 4).toHex(' '), "0c 0b 00 4c");
    EXPECT_EQ(s.zonesBypassed, 0x01000002u);
    EXPECT_EQ(s.fireSensorResets, 1);

    seen = live.CommandsApplied();
    SendRequest("d", Hex("639fbf7d"));
    ASSERT_TRUE(live.WaitForCommand(seen, 20000));
    EXPECT_EQ(live.Clock(), QDateTime(QDate(2049, 12, 31), QTime(23, 59, 58), Qt::UTC));
}

// A record or frame the panel cannot take changes nothing, and the panel says why.
TEST_F(LivePanelTest, AMalformedCommandChangesNothing)
{
    struct Row {
        int type;
        int variant;
        QByteArray command;
        QByteArray data;
    };
    const Row rows[] = {
        {2, 0, "DD", Hex("8131")},                 // arm record cut short (after "DA" 0x2001)
        {2, 0, "DD", Hex("80393900")},             // wrong access code
        {14, 3, "DD", Hex("2003" "d3121300")},     // relay bits that disagree
        {14, 3, "DD", Hex("2000" "35ab0000")},     // clock word with month 13
        {14, 3, "DD", Hex("2001" "85313200")},     // no partition 6
        {8, 0, "DD", Hex("3d02100b")},             // clock record without its year (after "DA" 0x2004)
        {14, 1, QByteArray(1, char(0xE0)), Hex("0000" "00" "0c0b004c" "020000" "00")},  // one zone byte short
    };
    for (const Row& row : rows) {
        const std::string name = std::to_string(row.type) + "/" + std::to_string(row.variant) + " " + row.data.toHex().toStdString();
        Link().Reset();
        window.cellular = row.variant == 1;
        PanelLink link(row.type, row.variant, Transport::Pty);
        ASSERT_TRUE(link.Identify()) << name;
        LivePanel& live = link.panel->Live();
        live.SetTimeRunning(false);
        live.SetAccessCode("12");
        QStringList told;
        std::mutex toldLock;
        live.SetListener([&](const QString& line) {
            std::lock_guard<std::mutex> lock(toldLock);
            told.append(line);
        });
        const LiveState before = live.Snapshot();
        if (row.variant == 0)
            SendRequest("DA", row.type == 8 ? Hex("2004") : Hex("2001"));
        SendRequest(row.command, row.data);
        // The panel takes its requests in turn: once a later one is answered, this one was taken.
        if (row.variant == 1) {
            const quint64 units = Link().UnitCounter;
            SendRequest(QByteArray(1, char(0x40)), QByteArray());
            ASSERT_TRUE(QTest::qWaitFor([&] { return Link().UnitCounter >= units + 2; }, 20000)) << name;
        } else {
            Ask(row.variant == 0 ? "UA" : "UD", Hex("2001"));
        }
        const LiveState after = live.Snapshot();
        EXPECT_EQ(live.CommandsApplied(), 0u) << name;
        EXPECT_EQ(LivePanel::TarselStatus(after), LivePanel::TarselStatus(before)) << name;
        EXPECT_EQ(LivePanel::QuimboStatus(after), LivePanel::QuimboStatus(before)) << name;
        std::lock_guard<std::mutex> lock(toldLock);
        ASSERT_EQ(told.size(), 1) << name;
        EXPECT_TRUE(told.first().startsWith(QLatin1String("refused"))) << told.first().toStdString();
        live.SetListener(nullptr);
    }
}

// Left to itself the panel changes zones and troubles, the same way for the same seed, and its
// clock runs.
TEST(LivePanel, LifeChangesTheStateAsItsSeedSays)
{
    LivePanel one(2);
    LivePanel two(2);
    EXPECT_TRUE(one.Applied().isEmpty());
    one.SetClock(QDateTime(QDate(2026, 5, 11), QTime(20, 0)));
    const QDateTime start = one.Clock();
    one.SetLife(true, 7, 10);
    two.SetLife(true, 7, 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return one.Applied().size() >= 5 && two.Applied().size() >= 5; }, 20000));
    one.SetLife(false);
    two.SetLife(false);
    EXPECT_EQ(one.Applied().mid(0, 5), two.Applied().mid(0, 5));
    EXPECT_EQ(one.CommandsApplied(), 0u) << "life is no command";
    ASSERT_TRUE(QTest::qWaitFor([&] { return one.Clock() >= start.addSecs(1); }, 20000));
    one.SetTimeRunning(false);
    const QDateTime stopped = one.Clock();
    EXPECT_EQ(one.Clock(), stopped);
}

}  // namespace
}  // namespace pravel
