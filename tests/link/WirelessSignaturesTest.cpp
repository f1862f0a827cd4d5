// The device signatures, serial number and descriptors of the wireless panels on the framed
// protocol, read from the simulated panel over a pseudo-terminal and over loopback TCP; the
// session that reads them before its status poll, and an upload and download of a type-10 panel.

#include "link/WirelessSignatures.h"

#include "link/LinkTick.h"
#include "link/MonitorHooks.h"
#include "link/Transfer.h"
#include "params/Versions.h"
#include "tests/link/ProtocolSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

namespace pravel {
namespace {

using namespace test;

class WirelessSignaturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link().Reset();
        SetPrompter(&prompter);
        InstallWirelessSignatureReads();
    }
    void TearDown() override
    {
        if (NotifyNotCancelled())
            CloseNotify();
        SetLinkExtensions({});
        SetPrompter(nullptr);
        Link().Reset();
    }

    static LinkTiming Timing()
    {
        LinkTiming t = FastTiming();
        t.SignatureWaitMs = 0;
        t.CompleteShowMs = 0;
        return t;
    }

    // The bus addresses of the "CPE" requests the panel received, in order.
    static QList<int> GroupsAsked(const sim::FramedPanel& panel)
    {
        QList<int> asked;
        for (const QByteArray& request : panel.Requests()) {
            if (request.startsWith("CPE") && request.size() > 3)
                asked.append(quint8(request[3]));
        }
        return asked;
    }
    static QList<int> Addresses(const QList<int>& positions)
    {
        QList<int> addresses;
        for (int p : positions)
            addresses.append(DeviceSignatureTable()[size_t(p)].address);
        return addresses;
    }
    static QByteArray Record(const TDataInfo& block, int position) { return block.Buffer().mid(position * 15, 15); }

    ScopedLinkTiming timing{Timing()};
    ScriptedPrompter prompter;
    ProgressWindow progress;
    TestData1 data;
    TestWindow window;
    WirelessMaps maps;
};

struct GroupCase {
    const char* name;
    int type;
    Transport transport;
    int groupMask;  // -1: the panel's own identification bytes
    QList<int> positions;  // the groups read, in order
};

class GroupReads : public WirelessSignaturesTest, public ::testing::WithParamInterface<GroupCase> {};

// Every group the identification names is asked for once, in table order, and lands at its
// position; the others keep blank records. Type 10 also reads its type byte and serial number.
TEST_P(GroupReads, ReadsTheEnabledGroupsIntoTheirPositions)
{
    const GroupCase c = GetParam();
    PanelLink link(c.type, 2, c.transport);
    if (c.groupMask >= 0) {
        QByteArray ident = sim::FramedPanel::IdentAnswer(c.type, 2);
        ident[7] = char(c.groupMask);  // reply byte 9: the first feature byte
        link.panel->SetIdentAnswer(ident);
    }
    ASSERT_TRUE(link.Identify());
    ASSERT_EQ(Link().LinkPanelType.load(), c.type);
    TDataInfo& block = *maps.Of(c.type);

    // As the link tick reads: it holds the link.
    Link().TransferActive = true;
    ASSERT_TRUE(ReadDeviceSignaturesInto(block));
    EXPECT_EQ(GroupsAsked(*link.panel), Addresses(c.positions));
    for (int p = 0; p < kSignatureGroups; ++p) {
        if (!c.positions.contains(p)) {
            EXPECT_EQ(Record(block, p), QByteArray(15, char(0xFF))) << "position " << p;
        }
    }
    // The panel's own record carries the version of its identification.
    EXPECT_EQ(Record(block, 0).left(5), QByteArray("CP\x02\x13\x05", 5));
    EXPECT_TRUE(Link().TransferActive) << "left as the caller had it";
    if (c.type == 10) {
        EXPECT_EQ(Record(block, 1).left(2), "VM");
        EXPECT_EQ(block.Buffer().mid(kSerialNumberAt, kSerialNumberBytes), QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x00", 10));
        EXPECT_FALSE(CpTypeHighBitClear());
        EXPECT_TRUE(NotifyNotCancelled()) << "the descriptors follow in the same window";
        QCoreApplication::processEvents();
        EXPECT_EQ(speNotify()->Message->text(), "Retrieving devices signatures...\r100% Complete.");
        EXPECT_EQ(window.progress.last(), 100);
    } else {
        EXPECT_FALSE(link.panel->Commands().contains("UD"));
        EXPECT_EQ(block.Buffer().mid(kSerialNumberAt, kSerialNumberBytes), QByteArray(10, char(0xFF)));
        EXPECT_FALSE(NotifyNotCancelled()) << "type 11's read closes the session's window";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Panels, GroupReads,
    ::testing::Values(
        // A wide-zone panel with the feature of the group flags: the mask, flag byte and group
        // flags of the simulated panel name the voice memory, the PSTN module, two keypads, one
        // wide-zone group and two of the three groups of the group flags.
        GroupCase{"Type10Pty", 10, Transport::Pty, -1, {0, 1, 2, 5, 6, 14, 19, 20}},
        GroupCase{"Type10Tcp", 10, Transport::Tcp, -1, {0, 1, 2, 5, 6, 14, 19, 20}},
        GroupCase{"Type10NoExpanders", 10, Transport::Pty, 0xFF, {0, 1, 2, 14, 19, 20}},
        // Type 11 asks for the first fourteen groups, whatever its identification says.
        GroupCase{"Type11Pty", 11, Transport::Pty, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        GroupCase{"Type11Tcp", 11, Transport::Tcp, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

// Which groups a panel has, by type, firmware and identification bytes: the wide-zone groups
// and the three groups whose rule depends on the firmware.
TEST(SignatureGroups, AreEnabledByTypeFirmwareAndIdentification)
{
    const struct {
        int type;
        const char* version;
        quint8 mask, flags, groupFlags;
        QList<int> enabled;
    } rows[] = {
        // Wide-zone with the group flags: 18, 19, 20 by group-flag bits 6, 7, 5.
        {10, "S2.13.05", 0xFF, 0xFF, 0x60, {0, 19}},
        {10, "S2.13.05", 0x00, 0x00, 0x00, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20}},
        // Wide-zone without them: all three.
        {10, "S2.01.00", 0xFF, 0xF5, 0xE0, {0, 15, 17, 18, 19, 20}},
        // Not wide-zone: 20 by flag bit 3, no wide-zone groups.
        {10, "S1.03.00", 0xFE, 0xF0, 0x00, {0, 5, 20}},
        {10, "S1.03.00", 0xFF, 0xF8, 0x00, {0}},
        // Without that firmware feature: 18 and 19 on a wide-zone panel only.
        {10, "S2.00.00", 0xFF, 0xFF, 0xFF, {0, 18, 19}},
        {10, "S1.02.00", 0xFF, 0x00, 0x00, {0, 1, 2, 3, 4}},
        {15, "S2.13.05", 0x7F, 0xBF, 0x00, {0, 2, 12}},
        // Type 11: mask 0 and flag byte 0x0F, whatever it sent.
        {11, "S2.13", 0xFF, 0xFF, 0xFF, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    };
    for (const auto& row : rows) {
        QByteArray info(cpi::kSize, '\0');
        info[cpi::FeatureBytes] = char(row.mask);
        info[cpi::FeatureBytes + 1] = char(row.flags);
        info[cpi::GroupFlags] = char(row.groupFlags);
        EnableSignatureGroups(row.type, row.version, info);
        QList<int> enabled;
        for (int p = 0; DeviceSignatureTable()[size_t(p)].key >= 1; ++p) {
            if (DeviceSignatureTable()[size_t(p)].enabled)
                enabled.append(p);
        }
        EXPECT_EQ(enabled, row.enabled) << row.type << " " << row.version << " " << int(row.flags);
    }
}

// The names of the languages and default sets, blank-padded; a "GD" answer that echoes another
// index and a group answer that names another address are asked again.
TEST_F(WirelessSignaturesTest, WrongAnswersAreAskedAgain)
{
    for (const Transport transport : {Transport::Pty, Transport::Tcp}) {
        Link().Reset();
        PanelLink link(10, 2, transport);
        ASSERT_TRUE(link.Identify());
        link.panel->Misanswer("CPE", 0xEF, 2);
        ASSERT_TRUE(ReadDeviceSignaturesInto(*maps.Newest));
        EXPECT_EQ(GroupsAsked(*link.panel).count(0xEF), 3);
        EXPECT_EQ(Record(*maps.Newest, 1).left(2), "VM");

        link.panel->Misanswer("GD", 1);
        ASSERT_TRUE(ReadPanelDescriptorsInto(*maps.Newest));
        EXPECT_EQ(link.panel->Requests().count(QByteArray("GD\x01", 3)), 2);
        EXPECT_EQ(maps.Newest->Buffer().mid(kDescriptorsAt, kDescriptorAreaBytes),
                  QByteArray("English         Francais        Deutsch         "
                             "Residential     Commercial      Industrial      "));
        EXPECT_TRUE(link.panel->Commands().contains("CPG"));
        EXPECT_TRUE(NotifyNotCancelled()) << "the window of a read outside the session stays";
        EXPECT_FALSE(Link().TransferActive);
    }
}

// A monitor that takes the status answer and has no home-automation poll of its own.
class StatusOnlyMonitor : public MonitorStatus {
public:
    bool StoreStatusFrame(int) override
    {
        ++stored;
        return true;
    }
    void StatusArrived() override {}
    int stored = 0;
};

// On firmware with home automation the units are the last item, polled by the wireless monitor;
// without that monitor, or with one that has no poll, the read ends after the status answer and
// still counts as done.
TEST_F(WirelessSignaturesTest, WithoutTheMonitorsPollTheReadEndsAfterTheStatusAnswer)
{
    for (const bool registered : {false, true}) {
        Link().Reset();
        PanelLink link(10, 2, Transport::Pty);
        QByteArray ident = sim::FramedPanel::IdentAnswer(10, 2);
        ident[3] = 0x01, ident[4] = 0x06, ident[5] = 0x00;  // version 1.06.00
        link.panel->SetIdentAnswer(ident);
        ASSERT_TRUE(link.Identify());
        ASSERT_TRUE(VersionFeature(QString::fromLatin1(Link().FirmwareVersionText.Get()), 41, 10));
        maps.Newest->Allocate(8943, char(0xFF));
        const auto monitor = std::make_shared<StatusOnlyMonitor>();
        if (registered)
            RegisterMonitorStatus(QStringLiteral("monWLess_6"), monitor);
        Link().TransferActive = true;
        EXPECT_TRUE(ReadPanelDescriptorsInto(*maps.Newest)) << registered;
        UnregisterMonitorStatus(QStringLiteral("monWLess_6"), monitor.get());
        const QList<QByteArray> commands = link.panel->Commands();
        EXPECT_EQ(commands.last(), "CPG");
        EXPECT_FALSE(commands.contains("HS"));
        EXPECT_EQ(monitor->stored, registered ? 1 : 0);
        EXPECT_FALSE(NotifyNotCancelled()) << "the session's window goes all the same";
        EXPECT_TRUE(Link().TransferActive);
    }
}

// A read that cannot go on ends, whoever ends it: Cancel of the progress window (false), the
// link going (true when the group before was read), a panel that stops answering (false once
// the error limit is passed).
TEST_F(WirelessSignaturesTest, EndsWhenTheWindowTheLinkOrThePanelGoes)
{
    enum class End { Cancel, LinkLost, Silent };
    const struct {
        End end;
        bool result;
    } rows[] = {{End::Cancel, false}, {End::LinkLost, true}, {End::Silent, false}};
    for (const auto& row : rows) {
        Link().Reset();
        PanelLink link(10, 2, Transport::Tcp);
        ASSERT_TRUE(link.Identify());
        Link().MaxSubSeqErrs = 2;
        maps.Newest->Allocate(8943, char(0xFF));
        // The panel answers two groups and then no more, so the read is waiting when the end comes.
        const int first = link.sim->RepliesSent();
        link.sim->AddFault({sim::ReplyFault::Kind::Drop, first + 3, 0, {}, true});
        const auto answered = [&] { return link.sim->RepliesSent() >= first + 2 && link.panel->RequestsReceived() >= 4; };
        std::unique_ptr<When> act;
        if (row.end == End::Cancel)
            act = std::make_unique<When>(answered, [] { CloseNotify(); });
        else if (row.end == End::LinkLost)
            act = std::make_unique<When>(answered, [] { Link().LinkConnected = false; });
        EXPECT_EQ(ReadDeviceSignaturesInto(*maps.Newest), row.result) << int(row.end);
        if (act) {
            EXPECT_TRUE(act->Fired());
        }
        EXPECT_EQ(Record(*maps.Newest, 1).left(2), "VM");
        EXPECT_EQ(Record(*maps.Newest, 2), QByteArray(15, char(0xFF))) << "the group not answered";
        EXPECT_FALSE(Link().TransferActive);
        link.sim->ClearFaults();
    }
}

// A type-10 session on the framed protocol: identified, its signatures and descriptors read by
// the link tick, and then its status polled; the session is not ended. The wide-zone panel shows
// 32 zones, or 33 when its type byte has bit 7 clear.
TEST_F(WirelessSignaturesTest, ASessionReadsTheSignaturesAndThenPollsTheStatus)
{
    window.tickEnabled = true;
    const auto tickAfterReply = [] {
        WaitReply(false);
        LinkTick();
    };
    for (const auto& [typeByte, zones] : {std::pair{0x80, 32}, std::pair{0x00, 33}}) {
        Link().Reset();
        PanelLink link(10, 2, Transport::Pty);
        link.sim->WriteMemory(sim::PanelSim::kTypeByteAddress, QByteArray(1, char(typeByte)));
        LinkTick();
        // The tick that identifies the panel reads its signatures and descriptors in place of
        // the first status request.
        tickAfterReply();
        ASSERT_TRUE(Link().PanelIdentified);
        EXPECT_TRUE(maps.Newest->Modified());
        EXPECT_FALSE(Link().TransferActive);
        EXPECT_EQ(Link().PollCount.load(), 2) << "the poll window is set after the read";
        EXPECT_EQ(maps.ZoneNames->ItemCount(), zones);
        EXPECT_FALSE(NotifyNotCancelled()) << "the session's window goes after the descriptors";
        for (int i = 0; i < 3; ++i)
            tickAfterReply();
        EXPECT_EQ(Link().ErrorCount.load(), 0);
        const QList<QByteArray> commands = link.panel->Commands();
        EXPECT_EQ(commands.count("CPE"), 8);
        EXPECT_EQ(commands.count("UD"), 2);
        EXPECT_EQ(commands.count("GL") + commands.count("GD"), 6);
        EXPECT_GE(commands.count("CPG"), 3) << "the descriptors' status answer, then the polls";
        EXPECT_FALSE(commands.contains("HO"));
        EXPECT_EQ(window.disconnects.load(), 0);
    }
}

// A type-10 panel is uploaded after its signatures are read, and downloaded, over both links.
TEST_F(WirelessSignaturesTest, ATypeTenPanelIsUploadedAndDownloaded)
{
    for (const Transport transport : {Transport::Pty, Transport::Tcp}) {
        Link().Reset();
        maps.Newest->SetModified(false);
        PanelLink link(10, 2, transport);
        const QByteArray panelImage = Pattern(4096, 10);
        link.sim->LoadImage(panelImage);
        ASSERT_TRUE(link.Identify());
        EXPECT_EQ(Link().FirmwareVersionText.Get(), "S2.13.05");
        data.SetImage(10, QByteArray(4096, '\x55'));

        ASSERT_TRUE(UploadDataInfo(*data.ParData, true, 123));
        EXPECT_EQ(data.ParData->Buffer(), panelImage);
        EXPECT_TRUE(maps.Newest->Modified());
        EXPECT_EQ(GroupsAsked(*link.panel).size(), 8);
        EXPECT_TRUE(link.panel->Commands().contains("GL"));

        QByteArray changed = panelImage;
        for (int i = 0; i < changed.size(); i += 5)
            changed[i] = char(~changed[i]);
        data.ParData->SetBuffer(changed);
        ASSERT_TRUE(DownloadDataInfo(*data.ParData, true, 29));
        EXPECT_EQ(link.sim->ReadMemory(0, 4096), changed);
        EXPECT_FALSE(Link().TransferActive);
    }
}

}  // namespace
}  // namespace pravel
