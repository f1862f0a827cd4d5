// The simulated panel's event log, read through the link's Upload engine on every link variant
// the panel types use, and emptied by each variant's clear command; and the --log option.

#include "link/Identify.h"
#include "link/MonitorHooks.h"
#include "link/Transfer.h"

#include "tests/link/ProtocolSupport.h"
#include "tools/panelsim/PanelLog.h"
#include "tools/panelsim/WirelessLog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pravel {
namespace {

using namespace test;

class PanelLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link().Reset();
        SetPrompter(&prompter);
        window.tickEnabled = true;
        // The test's hardware-key list names type 12 too, so that the link identifies it.
        auto* hard = qobject_cast<TParameter*>(ResolveParamReference(QStringLiteral("Data1.CPHard"), nullptr));
        ASSERT_TRUE(hard);
        StringList keys = hard->Range();
        keys.Add(QStringLiteral("ZZ=12"));
        hard->SetRange(keys);
    }
    void TearDown() override
    {
        closeProgress();
        SetPrompter(nullptr);
        Link().Reset();
    }
    static void closeProgress()
    {
        if (NotifyNotCancelled())
            CloseNotify();
    }

    ScopedLinkTiming timing{FastTiming()};
    ScriptedPrompter prompter;
    ProgressWindow progress;
    TestData1 data;
    TestWindow window;
};

struct LogCase {
    int type;
    int variant;
    Transport transport;
    int firmwareNumber;  // what the marker record carries; -1: the log gets none
};

void PrintTo(const LogCase& c, std::ostream* os)
{
    *os << "type " << c.type << ", variant " << c.variant << (c.transport == Transport::Pty ? ", pty" : ", tcp");
}

std::string logCaseName(const ::testing::TestParamInfo<LogCase>& info)
{
    return "Type" + std::to_string(info.param.type) + "Variant" + std::to_string(info.param.variant) +
           (info.param.transport == Transport::Pty ? "Pty" : "Tcp");
}

class PanelLogRoad : public PanelLogTest, public ::testing::WithParamInterface<LogCase> {
protected:
    // The log-clear command of the variant, as the monitors send it; true once the panel took it.
    static bool clearLog(PanelLink& link, int type, int variant)
    {
        sim::LivePanel& live = link.panel->Live();
        const quint64 seen = live.CommandsApplied();
        if (variant == 1) {
            // The system frame with the log-clear flag and nothing else set.
            QByteArray frame(2 + 1 + link.panel->FramePartCount() + link.panel->FrameZoneByteCount() + 1, '\0');
            frame[0] = 1;
            SendRequest(QByteArray(1, char(0xE0)), frame);
        } else if (type == 8 || type == 9) {
            DownloadCommandBlock(QStringLiteral("0x2005"), QByteArray(1, '\0'));
        } else {
            DownloadCommandBlock(QStringLiteral("0x1000"), QByteArray(4, '\0'));
        }
        return live.WaitForCommand(seen, 20000) && live.Log().isEmpty();
    }
};

// A generated log of the largest size the type keeps, and one of a single record, come back as
// they were set, with the marker record the engine appends; after the clear command the panel's
// log is empty and a read gives no record.
TEST_P(PanelLogRoad, TheLogComesBackAsSetAndIsEmptyAfterTheClear)
{
    const LogCase c = GetParam();
    window.cellular = c.variant == 1;
    PanelLink link(c.type, c.variant, c.transport);
    ASSERT_TRUE(link.Identify());
    ASSERT_EQ(Link().LinkPanelType.load(), c.type);
    ASSERT_EQ(Link().LinkVariant.load(), c.variant);
    const int recordLength = sim::LogRecordLength(c.type);
    data.Log->SetRecordLength(recordLength);
    QByteArray marker;
    if (c.firmwareNumber >= 0)
        marker = QByteArray(1, '\0') + char(c.firmwareNumber & 0xFF) + char(c.firmwareNumber >> 8) + QByteArray(2, '\0');

    for (const int records : {sim::LogCapacity(c.type), 1}) {
        SCOPED_TRACE(records);
        const QByteArray log = sim::GeneratedLog(c.type, records);
        ASSERT_EQ(log.size(), records * recordLength);
        ASSERT_EQ(link.panel->SetLog(log, recordLength), records) << "the panel keeps the whole log";
        data.Log->Allocate(3, '\x77');
        ASSERT_TRUE(UploadDataInfo(*data.Log, true, 124));
        EXPECT_EQ(data.Log->Buffer().toHex(' '), (log + marker).toHex(' '));
        EXPECT_EQ(data.Log->Length(), records + (marker.isEmpty() ? 0 : 1));
    }

    closeProgress();
    ASSERT_TRUE(clearLog(link, c.type, c.variant));
    closeProgress();
    data.Log->Allocate(3, '\x77');
    ASSERT_TRUE(UploadDataInfo(*data.Log, true, 124));
    EXPECT_EQ(data.Log->Length(), 0);
    EXPECT_TRUE(data.Log->Buffer().isEmpty());
}

// The firmware number of the marker: "S205" and "S203" of the digit answers, the characters 3
// to 5 of the eight-character versions ("020" of FD020500, ZZ020501, FH020501; "001" of
// HN001E01).
INSTANTIATE_TEST_SUITE_P(Panels, PanelLogRoad,
                         ::testing::Values(LogCase{2, 0, Transport::Pty, 0x205}, LogCase{3, 0, Transport::Pty, 0x203},
                                           LogCase{5, 0, Transport::Pty, 0x20}, LogCase{12, 0, Transport::Pty, 0x20},
                                           LogCase{14, 3, Transport::Pty, 0x20}, LogCase{14, 1, Transport::Pty, 0x20},
                                           LogCase{3, 1, Transport::Pty, 0x1}, LogCase{8, 0, Transport::Pty, -1},
                                           LogCase{9, 0, Transport::Pty, -1}, LogCase{2, 0, Transport::Tcp, 0x205},
                                           LogCase{14, 3, Transport::Tcp, 0x20}, LogCase{8, 0, Transport::Tcp, -1}),
                         logCaseName);

// A type-8 log longer than the circular log holds, whose dates change over a month's and a
// year's end: the panel keeps the newest events that fit, its circular log has gone round, and
// the link reads back those events with their dates.
TEST_F(PanelLogTest, ACircularLogThatWentRoundReadsBackWithItsDates)
{
    PanelLink link(8, 0, Transport::Pty);
    ASSERT_TRUE(link.Identify());
    ASSERT_EQ(Link().PanelVersionLevel.load(), 202);
    data.Log->SetRecordLength(8);
    const QByteArray log = sim::GeneratedLog(8, 80, QDateTime(QDate(2026, 12, 27), QTime(0, 0), Qt::UTC), 97);
    const int kept = link.panel->SetLog(log, 8);
    ASSERT_GT(kept, 40);
    ASSERT_LT(kept, 59);
    const sim::LiveState s = link.panel->Live().Snapshot();
    const QByteArray ring = sim::XlLogRing(s.log, s.logEntriesWritten);
    const qsizetype empty = ring.indexOf(QByteArray(3, char(0xFF)));
    ASSERT_EQ(empty % 3, 0);
    EXPECT_GT(empty, 0) << "the newest entries lie at the start of the buffer";
    EXPECT_LT(empty, ring.size() - 3) << "and the oldest at its end";
    EXPECT_EQ(ring.count(QByteArray(3, char(0xFF))), 1);

    ASSERT_TRUE(UploadDataInfo(*data.Log, true, 124));
    const QByteArray expected = log.left(qsizetype(kept) * 8);
    EXPECT_EQ(data.Log->Buffer().toHex(' '), expected.toHex(' '));
    // The newest event on 2027-01-01 and the oldest kept one in 2026, read from the record as
    // the log view reads it.
    const auto date = [](const QByteArray& r) {
        const int word = quint8(r[0]) | (quint8(r[1]) << 8);
        return QDate(2000 + (word & 0x3FF), ((word >> 10) & 0x0F) + 1, quint8(r[2]));
    };
    EXPECT_EQ(date(data.Log->Buffer().left(8)), QDate(2027, 1, 1));
    EXPECT_EQ(date(data.Log->Buffer().right(8)).year(), 2026);
}

// A wireless panel that has kept no event answers the first log read with its 8-byte end
// records: the read ends there with an empty log, and the session stays up.
TEST_F(PanelLogTest, AWirelessPanelThatKeptNoEventGivesAnEmptyLog)
{
    PanelLink link(6, 2, Transport::Pty);
    ASSERT_TRUE(link.Identify());
    data.Log->SetRecordLength(8);
    data.Log->Allocate(3, '\x77');
    ASSERT_TRUE(UploadDataInfo(*data.Log, true, 124));
    EXPECT_EQ(data.Log->Length(), 0);
    EXPECT_EQ(Link().ErrorCount.load(), 0);
    EXPECT_EQ(link.panel->Commands().count("CPL"), 1);
}

// A wireless panel's full log of 256 events comes back whole on the line and over TCP: the
// requests name the records by index from 0 to 255, each once, and the engine appends the
// panel's record.
TEST_F(PanelLogTest, AFullWirelessLogComesBackWholeOnTheLineAndOverTcp)
{
    const QByteArray log = sim::GeneratedWirelessLog(sim::WirelessLogLayout::Basic, sim::kWirelessLogCapacity);
    for (const Transport transport : {Transport::Pty, Transport::Tcp}) {
        SCOPED_TRACE(transport == Transport::Pty ? "line" : "tcp");
        PanelLink link(6, 2, transport);
        ASSERT_TRUE(link.Identify());
        ASSERT_EQ(link.panel->SetLog(log, 8), 256);
        data.Log->SetRecordLength(8);
        data.Log->Allocate(3, '\x77');
        // A read that cannot end would go on until the progress window closes.
        const ProgressWatchdog watchdog;
        ASSERT_TRUE(UploadDataInfo(*data.Log, true, 124));
        ASSERT_FALSE(watchdog.Fired());
        EXPECT_EQ(data.Log->Length(), 257);
        EXPECT_EQ(data.Log->Buffer().left(log.size()).toHex(' '), log.toHex(' '));
        EXPECT_EQ(data.Log->Buffer().mid(log.size()), ConnectedPanelInfo().left(7) + char(255));

        QList<int> asked;
        for (const QByteArray& r : link.panel->Requests()) {
            if (r.startsWith("CPL") && r.size() >= 4)
                asked.append(quint8(r[3]));
        }
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked.first(), 0);
        EXPECT_TRUE(std::is_sorted(asked.cbegin(), asked.cend()) &&
                    std::adjacent_find(asked.cbegin(), asked.cend()) == asked.cend())
            << "each record asked once, in order";
        closeProgress();
    }
}

// A reader whose requests keep failing gives up once the failures reach the link's error
// limit, on each reader of the framed protocol: the link stays up without the errors, the
// caller learns why, and the block keeps what it had.
TEST_F(PanelLogTest, AReaderWhoseRequestsKeepFailingGivesUpAtTheErrorLimit)
{
    const struct {
        const char* reader;
        int type;
        int variant;
        bool log;
    } rows[] = {
        {"event log on variant 2", 6, 2, true},
        {"windows of variant 1", 14, 1, false},
        {"byte map of variant 1", 3, 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reader);
        window.cellular = row.variant == 1;
        PanelLink link(row.type, row.variant, Transport::Pty);
        ASSERT_TRUE(link.Identify());
        LinkState& l = Link();
        l.MaxSubSeqErrs = 3;
        data.Log->SetRecordLength(8);
        data.Log->Allocate(3, '\x77');
        const QByteArray image = Pattern(row.type == 14 ? 742 : 500, 4);
        data.SetImage(row.type, image);
        TDataInfo& block = row.log ? *data.Log : *data.ParData;
        const QByteArray before = block.Buffer();
        const int requestsBefore = int(link.panel->Requests().size());
        sim::ReplyFault lost;
        lost.reply = link.sim->RepliesSent() + 1;
        lost.persistent = true;
        link.sim->AddFault(lost);

        bool gaveUp = false;
        TransferOptions options;
        options.gaveUp = &gaveUp;
        {
            const ProgressWatchdog watchdog;
            EXPECT_FALSE(UploadDataInfo(block, true, row.log ? 124 : 123, options));
            EXPECT_FALSE(watchdog.Fired()) << "the reader asked until the progress window closed";
        }
        EXPECT_TRUE(gaveUp);
        EXPECT_EQ(int(link.panel->Requests().size()) - requestsBefore, 3) << "one request per failure";
        EXPECT_EQ(block.Buffer(), before);
        EXPECT_EQ(l.ErrorCount.load(), 0);
        EXPECT_TRUE(l.LinkConnected.load());
        link.sim->ClearFaults();
        closeProgress();
    }
}

// A lost reply is asked for again with the same record number, and a log read closed by a
// memory read leaves that read its memory: the log and the image both arrive whole.
TEST_F(PanelLogTest, AVariantZeroLogReadSurvivesALostReplyAndLeavesMemoryReadsAlone)
{
    PanelLink link(2, 0, Transport::Pty);
    ASSERT_TRUE(link.Identify());
    const QByteArray image = Pattern(500, 2);
    link.sim->LoadImage(image);
    const QByteArray log = sim::GeneratedLog(2, 30);
    link.panel->SetLog(log, 5);
    link.sim->AddFault({sim::ReplyFault::Kind::Drop, link.sim->RepliesSent() + 2, 0, {}});
    ASSERT_TRUE(UploadDataInfo(*data.Log, true, 124));
    EXPECT_EQ(data.Log->Buffer().left(150), log);
    // Record numbers asked, a number asked again counted once.
    QList<int> asked;
    int repeats = 0;
    for (const QByteArray& r : link.panel->Requests()) {
        if (!r.startsWith("UA"))
            continue;
        const int number = (quint8(r[2]) << 8) | quint8(r[3]);
        if (!asked.isEmpty() && asked.last() == number)
            ++repeats;
        else
            asked.append(number);
    }
    EXPECT_EQ(asked.mid(asked.size() - 3), (QList<int>{1, 13, 25}));
    EXPECT_GE(repeats, 1) << "the lost reply was asked for again";

    // An image read right after it, and a block that starts at a record number the log read
    // asked for.
    closeProgress();
    data.SetImage(2, QByteArray(500, '\0'));
    ASSERT_TRUE(UploadDataInfo(*data.ParData, true, 123));
    EXPECT_EQ(data.ParData->Buffer(), image);
    link.sim->WriteMemory(25, "memory at 25");
    TDataInfo block;
    block.setObjectName(QStringLiteral("Block25"));
    block.SetAddress(QStringLiteral("25"));
    block.SetLength(12);
    block.Allocate(12);
    closeProgress();
    ASSERT_TRUE(UploadDataInfo(block, true, 28));
    EXPECT_EQ(block.Buffer(), "memory at 25");
}

// The --log option refuses what would give a wrong log, with the reason and the file.
TEST(PanelLogOption, AMissingOrRaggedFileOrABadRecordIsRefusedWithItsReason)
{
    TempProgramFolder folder;
    const auto file = [&](const char* name, const QByteArray& bytes) { return folder.Write(name, bytes); };
    QByteArray farYear = sim::GeneratedLog(8, 2);
    farYear[8] = char(40);  // the second record in 2040
    const struct {
        int type;
        QString value;
        const char* error;
    } rows[] = {
        {2, folder.File("absent.log"), "cannot read the log file"},
        {2, file("ragged.log", sim::GeneratedLog(2, 3) + "ab"), "holds 17 bytes, which is no whole number of the 5-byte"},
        {14, file("zero.log", sim::GeneratedLog(14, 2) + QByteArray(5, '\0')), "record 3 of the log file"},
        {8, file("year.log", farYear), "record 2 of the log file"},
        {2, QStringLiteral("generated:many"), "takes a number of records"},
        {4, QStringLiteral("generated"), "panel type 4 keeps no event log"},
    };
    for (const auto& row : rows) {
        QByteArray records;
        int recordLength = 0;
        QString error;
        EXPECT_FALSE(sim::LoadLogOption(row.value, row.type, records, recordLength, &error)) << row.value.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(row.error))) << error.toStdString();
        EXPECT_TRUE(records.isEmpty());
    }
    QString error;
    QByteArray records;
    int recordLength = 0;
    EXPECT_TRUE(sim::LoadLogOption(file("good.log", sim::GeneratedLog(9, 4)), 9, records, recordLength, &error));
    EXPECT_EQ(records, sim::GeneratedLog(9, 4));
    EXPECT_EQ(recordLength, 8);
    EXPECT_TRUE(sim::LoadLogOption(QStringLiteral("generated"), 14, records, recordLength, &error));
    EXPECT_EQ(records.size(), 256 * 5);
    // The wireless panels keep 256 events of 8 bytes, none starting with the end mark 0xFF.
    EXPECT_TRUE(sim::LoadLogOption(QStringLiteral("generated:300"), 15, records, recordLength, &error));
    EXPECT_EQ(records.size(), 300 * 8);
    EXPECT_TRUE(sim::LoadLogOption(QStringLiteral("generated"), 6, records, recordLength, &error));
    EXPECT_EQ(records.size(), 256 * 8);
    for (qsizetype i = 0; i < records.size(); i += 8)
        EXPECT_NE(uchar(records[i]), 0xFF) << i / 8;
}

}  // namespace
}  // namespace pravel
