// Identification of the connected panel and what it sets up for the session.

#include "link/Identify.h"

#include "link/Frames.h"
#include "params/Versions.h"
#include "platform/Threading.h"
#include "tests/link/ProtocolSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace pravel {
namespace {

using namespace test;

QByteArray withCheck(QByteArray bytes)
{
    bytes.append(char(FrameCheck(bytes)));
    return bytes;
}

// A framed reply with that payload: variant 0 adds the end frame, variant 3 has a plain count.
QByteArray framed(const QByteArray& payload, int variant)
{
    const int p = int(payload.size());
    QByteArray frame = withCheck(QByteArray(1, char(variant == 3 ? p : 0x80 | p)) + 'X' + payload);
    if (variant == 0)
        frame += withCheck(QByteArray("\xC0" "0", 2));
    return frame;
}

class IdentifyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link().Reset();
        tarsel.setObjectName(QStringLiteral("ParameterTarsel"));
        zoneInfo = new TDataInfo(&tarsel);
        zoneInfo->setObjectName(QStringLiteral("ZoneInfo"));
        zoneInfo->SetLength(128);
        zoneNames = new TParameter(&tarsel);
        zoneNames->setObjectName(QStringLiteral("StaZLCD"));
        zoneNames->SetItemCount(24);
        RegisterParamModule(QStringLiteral("ParameterTarsel"), &tarsel);
        data.Holes = {"54-57"};
    }
    void TearDown() override
    {
        UnregisterParamModule(&tarsel);
        Link().Reset();
    }

    // Evaluates a reply put into the ring as the receiver would.
    bool answer(const QByteArray& frames, int variant)
    {
        LinkState& l = Link();
        l.LinkVariant = variant;
        l.LinkConnected = true;
        l.ExpectReply();
        ParseReceivedBytes(frames);
        EXPECT_LT(l.Reply(), LinkState::kNoReply);
        return ProcessIdentReply();
    }

    ScopedLinkTiming timing{FastTiming()};
    TestData1 data;
    TestWindow window;
    QObject tarsel;
    TDataInfo* zoneInfo = nullptr;
    TParameter* zoneNames = nullptr;
};

TEST_F(IdentifyTest, PanelsOfEachFamilyAreIdentifiedFromTheSimulatedPanel)
{
    struct Row {
        int type;
        int startVariant;
        bool cellular;
        int variant;  // after identification
        int family;
        const char* version;
        int level;
        int pollCount;
        int ackAddress;
        int statusLength;
    };
    const Row rows[] = {
        {1, 0, false, 0, 1, "S125", 4, 1, 4096, 12},
        {4, 0, false, 0, 1, "S207", 1, 1, 4096, 12},
        {2, 0, false, 0, 2, "H60 S205", 0, 5, 0, 79},
        {14, 3, false, 3, 2, "FH020501", 0, 1, 0, 79},
        {14, 1, true, 1, 2, "FH020501", 0, 1, 0, 79},
        {6, 2, false, 2, 1, "S2.13", 11, 2, 0, 54},
    };
    for (const Row& row : rows) {
        Link().Reset();
        window.cellular = row.cellular;
        PanelLink link(row.type, row.startVariant, Transport::Pty);
        ASSERT_TRUE(link.Identify()) << row.type;
        const LinkState& l = Link();
        EXPECT_TRUE(l.PanelIdentified) << row.type;
        EXPECT_EQ(l.LinkPanelType.load(), row.type);
        EXPECT_EQ(l.LinkVariant.load(), row.variant) << row.type;
        EXPECT_EQ(l.PollFamily.load(), row.family) << row.type;
        EXPECT_EQ(l.FirmwareVersionText.Get(), row.version);
        EXPECT_EQ(l.PanelVersionLevel.load(), row.level) << row.type;
        EXPECT_EQ(l.PollCount.load(), row.pollCount) << row.type;
        EXPECT_EQ(l.PollAddress.load(), 8192);
        EXPECT_EQ(l.WriteAckAddress.load(), row.ackAddress) << row.type;
        EXPECT_EQ(data.Status->Length(), row.statusLength) << row.type;
        EXPECT_EQ(data.Status->ByteCount(), row.statusLength) << row.type;
        EXPECT_EQ(l.SkipRanges.Get(), StringList{"54-57"});
        EXPECT_EQ(l.ErrorCount.load(), 0);
        EXPECT_EQ(data.IdentifiedVersions.last(), row.version);
    }
    EXPECT_EQ(window.statusTexts.last(), "Connect: S2.13");
}

TEST_F(IdentifyTest, APanelWhoseKeyTheListLacksIsRefusedAndTheKeyReported)
{
    // No hardware key of the list names panel type 12.
    PanelLink link(12, 3, Transport::Pty);
    EXPECT_FALSE(link.Identify());
    const LinkState& l = Link();
    EXPECT_FALSE(l.PanelIdentified);
    EXPECT_EQ(l.LinkPanelType.load(), -1);
    EXPECT_EQ(l.ErrorCount.load(), l.MaxSubSeqErrs.load()) << "the session is driven to its end";
    EXPECT_EQ(l.ReconnectsLeft.load(), 0);
    EXPECT_EQ(window.messages, QStringList{"Connected Control Panel (Version) is not supported."});
    EXPECT_TRUE(window.statusTexts.last().contains("ZZ")) << window.statusTexts.last().toStdString();
}

TEST_F(IdentifyTest, AnswersAreReadByTheRulesOfTheVariant)
{
    LinkState& l = Link();
    // Hardware 0x0B is panel type 15, which does not speak variant 0.
    EXPECT_TRUE(answer(framed(QByteArray("RD\x0B\x41\x03", 5), 0), 0));
    EXPECT_EQ(window.messages.takeLast(), "Connected Control Panel (Version) is not supported.");
    EXPECT_FALSE(l.PanelIdentified);

    // Eight characters name the key themselves and are the version as they stand.
    l.Reset();
    EXPECT_FALSE(answer(framed("RDDK123456xy", 0), 0));
    EXPECT_EQ(l.LinkPanelType.load(), 2);
    EXPECT_EQ(l.PollFamily.load(), 2);
    EXPECT_EQ(l.LinkVariant.load(), 0);
    EXPECT_EQ(l.FirmwareVersionText.Get(), "DK123456");
    EXPECT_EQ(zoneNames->ItemCount(), 32);

    // A newest wireless panel of the 3.x line speaks the block protocol.
    l.Reset();
    EXPECT_FALSE(answer(framed(QByteArray("RV\x03\x03\x01\x02" "D\x01\x02\x00\x00\x05\x0C\x0D\x00\x00", 16), 2), 2));
    EXPECT_EQ(l.LinkVariant.load(), 5);
    EXPECT_EQ(l.LinkPanelType.load(), 10);
    EXPECT_EQ(l.FirmwareVersionText.Get(), "S3.01.02");
    EXPECT_TRUE(l.BlockProtocolType10);
    EXPECT_EQ(l.GprsLogRecords.load(), VersionFeature10(0x30102, 43) ? 1024 : 512);
    EXPECT_EQ(quint8(ConnectedPanelInfo()[14]), 255);
    EXPECT_EQ(ConnectedPanelInfo().left(3), QByteArray("\x02\x01\x02", 3));

    // ... and refuses with its own code: 248 is a wrong access code.
    l.Reset();
    EXPECT_TRUE(answer(framed(QByteArray("RV\x0B\x03\x01\x02\xF8", 7), 2), 2));
    EXPECT_EQ(window.messages.takeLast(), "Authorization failed. Check Pravel Access Code.");

    // A dial-once call: only the one-byte answer counts at first contact.
    l.Reset();
    window.dialOnes = true;
    EXPECT_TRUE(answer(QByteArray(1, char(0x1D)) + "HN001E01" + "00032", 1));
    EXPECT_FALSE(answer(QByteArray(1, char(0xF0)), 1));
    EXPECT_TRUE(l.CallAnswered);
    EXPECT_EQ(l.LinkPanelType.load(), 3);
    EXPECT_EQ(l.FirmwareVersionText.Get(), "HN001E01");
    window.dialOnes = false;

    // The zone count that the frame-level answer names: the zone rows and the status hold 32
    // zones at most, so a larger count, or none, gives 32.
    for (const auto& [digits, zones] : {std::pair{"24", 24}, {"99", 32}, {"33", 32}, {"00", 32}, {"-5", 32}, {"x1", 32}}) {
        l.Reset();
        zoneNames->SetItemCount(0);
        EXPECT_FALSE(answer(QByteArray(1, char(0x1D)) + "HN001E01" + "000" + digits, 1)) << digits;
        EXPECT_EQ(l.LinkPanelType.load(), 3) << digits;
        EXPECT_EQ(zoneNames->ItemCount(), zones) << digits;
    }

    // "RA": the panel's programming window is not open. The Tarsel screen's message list
    // says so in its language; without the screen the English text stands.
    for (const QString& translated : {QString(), QStringLiteral("Fenster nicht offen.")}) {
        l.Reset();
        window.messages.clear();
        window.tarselMessages.clear();
        if (!translated.isEmpty())
            window.tarselMessages = {{0, "Nur zwei Ziffern."}, {5, translated}};
        EXPECT_TRUE(answer(framed(QByteArray("RA\x60\x12\x50", 5), 0), 0));
        EXPECT_EQ(window.messages, (QStringList{translated.isEmpty() ? QStringLiteral("Pravel Window was not opened.") : translated,
                                                "Connected Control Panel (Version) is not supported."}));
    }
    window.tarselMessages.clear();
}

TEST_F(IdentifyTest, ChangesToTheDataAreMadeOnTheUserInterfaceThread)
{
    data.CustomerId = 7;
    data.CustomerType = 14;
    data.SetImage(14, Pattern(742, 3));
    LinkState& l = Link();
    l.LinkVariant = 3;
    l.LinkConnected = true;
    l.ExpectReply();
    ParseReceivedBytes(framed("RDFH020501", 3));
    // As the link tick does: on its own thread, while the user interface goes on.
    std::atomic<bool> done{false};
    bool refused = true;
    std::thread tick([&] {
        refused = ProcessIdentReply();
        done = true;
    });
    WaitServingSynchronized([&] { return done.load(); }, 5000);
    tick.join();
    EXPECT_FALSE(refused);
    EXPECT_EQ(l.LinkPanelType.load(), 14);
    EXPECT_EQ(zoneInfo->Buffer(), Pattern(742, 3).left(160)) << "the zone descriptions of the open file";
    EXPECT_EQ(data.Status->Length(), 79);
    EXPECT_EQ(data.IdentifiedVersions, QStringList{"FH020501"});
}

TEST(PartitionStatus, StatusBitsGoToTheirPartitions)
{
    Link().Reset();
    quint8 out[4] = {0xF0, 0xF0, 0xF0, 0xF0};
    BuildPartitionStatus(0x21, 0x04, out);
    EXPECT_EQ(out[0], 0xF1);
    EXPECT_EQ(out[1], 0xF2);
    EXPECT_EQ(out[2], 0xF8);
    EXPECT_EQ(out[3], 0xF0);
}

}  // namespace
}  // namespace pravel
