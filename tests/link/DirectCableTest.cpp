// The direct cable of the PC Connect mode: the internal-bus frames, the receiver that takes the
// panel's replies out of them, and the detection of each kind of cable against the simulated
// panel behind it on a pseudo-terminal at the cable's speed, with Upload and Download through
// the internal bus.

#include "link/DirectCable.h"

#include "app/CommLog.h"
#include "link/Frames.h"
#include "link/LinkTick.h"
#include "link/ReceiveParser.h"
#include "link/Sender.h"
#include "link/Transfer.h"
#include "tests/link/ProtocolSupport.h"
#include "tools/panelsim/CablePanel.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QTest>

namespace pravel {
namespace {

using namespace test;

// The bytes of a frame given as a QByteArray, for the functions that work on a slot in place.
struct Slot {
    explicit Slot(const QByteArray& bytes) : bytes(bytes) {}
    unsigned char* data() { return reinterpret_cast<unsigned char*>(bytes.data()); }
    int size() const { return int(bytes.size()); }
    QByteArray bytes;
};

TEST(BusFrames, TheFramesHaveTheirExactBytes)
{
    EXPECT_EQ(BuildBusFrame("D", 0xFE, 0xF6), hex("00fef60244b1")) << "the probe";
    const QByteArray longest = BuildBusFrame(QByteArray(70, '\x11'), 0x01, 0xF1);
    EXPECT_EQ(longest.size(), 69) << "a payload is cut to 64 bytes";
    EXPECT_EQ(quint8(longest[3]), 65);

    // Requests to the panel's bus unit: the connect request for the connect frame, the data
    // prefix and the whole frame otherwise; panel type 11 has codes of its own.
    const QByteArray connectFrame = BuildRequestFrame("PCCONNECT\r\n", QByteArray(), 2, false, QByteArray()).bytes;
    const QByteArray ps = withCheck(hex("84585053") + "QZ");
    struct Row {
        bool type11;
        QByteArray request;
        QByteArray payload;
    };
    const Row rows[] = {
        {false, connectFrame, hex("6803")},
        {false, ps, hex("63") + ps},
        {true, connectFrame, hex("1903")},
        {true, ps, hex("21") + ps},
    };
    for (const Row& row : rows) {
        Link().BusCodesType11 = row.type11;
        EXPECT_EQ(WrapBusRequest(row.request), BuildBusFrame(row.payload, 0x01, 0xF1)) << row.request.toHex().constData();
    }
    Link().BusCodesType11 = false;
}

TEST(BusFrames, RepliesAndAcknowledgementsAreTestedWhole)
{
    const QByteArray inner = withCheck(hex("8358") + "RV");
    Slot reply(BuildBusFrame("E" + inner, 0xF1, 0x01));
    ASSERT_TRUE(CheckBusReply(reply.data(), reply.size()));
    EXPECT_EQ(reply.bytes.left(inner.size()), inner) << "the inner frame starts the slot";

    const QByteArray ack = BuildBusFrame(hex("450000"), 0xF6, 0xFE);
    Slot a(ack);
    EXPECT_TRUE(IsBusAck(a.data(), a.size(), 5)) << "the low six bits are the code";
    EXPECT_TRUE(IsBusAck(a.data(), a.size(), -1));
    EXPECT_FALSE(IsBusAck(a.data(), a.size(), 1));

    // Refused: a broken check, another sender, and replies too short to hold an inner frame
    // with its check (L below 4 would point the inner check before the slot).
    QByteArray broken = BuildBusFrame("E" + inner, 0xF1, 0x01);
    broken[6] = char(broken[6] ^ 0x20);
    for (const QByteArray& bad : {broken, BuildBusFrame("E" + inner, 0xF1, 0x02), BuildBusFrame("E", 0xF1, 0x01),
                                  BuildBusFrame("EX", 0xF1, 0x01)}) {
        Slot s(bad);
        EXPECT_FALSE(CheckBusReply(s.data(), s.size())) << bad.toHex().constData();
    }
    Slot notAck(BuildBusFrame(hex("05"), 0xF6, 0xFE));
    EXPECT_FALSE(IsBusAck(notAck.data(), notAck.size(), -1)) << "an acknowledgement has L = 4";
}

// The receiver on its own, fed as the read thread feeds it.
class BusReceiver : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link().Reset();
        Link().PcConnectMode = true;
        Link().BusCableMode = true;
        Link().LinkConnected = true;
        Link().ExpectReply();
    }
    void TearDown() override { Link().Reset(); }

    TestWindow window;
};

TEST_F(BusReceiver, SetUpAcknowledgementThenRepliesBecomeTheReply)
{
    // Bytes before the first 0x00 are passed over; the set-up acknowledgement readies the bus.
    BusReceive(hex("5a17") + BuildBusFrame(hex("050000"), 0xF6, 0xFE));
    EXPECT_TRUE(Bus().BusReady);
    EXPECT_EQ(Link().Reply(), LinkState::kNoReply);

    const QByteArray inner = withCheck(hex("8358") + "RV");
    const QByteArray frame = BuildBusFrame("E" + inner, 0xF1, 0x01);
    // In two pieces, as a port may deliver it.
    BusReceive(frame.left(3));
    BusReceive(frame.mid(3));
    ASSERT_NE(Link().Reply(), LinkState::kNoReply);
    EXPECT_EQ(Link().ReplyBytes(inner.size()), inner);
    EXPECT_EQ(Link().UnitLength(Link().Reply()), inner.size());
    EXPECT_EQ(Bus().RefusedFrames.load(), 0);
}

TEST_F(BusReceiver, MalformedFramesAreRefusedAndCountedAndTheNextGoodOneIsTaken)
{
    Bus().BusReady = true;
    const QByteArray inner = withCheck(hex("8358") + "RV");
    QByteArray badCheck = BuildBusFrame("E" + inner, 0xF1, 0x01);
    badCheck[badCheck.size() - 1] = char(badCheck.back() ^ 0x01);
    const QByteArray badLength = hex("00f101ff");     // longer than a bus frame can be
    const QByteArray noLength = hex("00f10100");      // no payload, no check
    BusReceive(badCheck + badLength + noLength + BuildBusFrame("E" + inner, 0xF1, 0x01));
    EXPECT_EQ(Bus().RefusedFrames.load(), 3);
    ASSERT_NE(Link().Reply(), LinkState::kNoReply) << "the good frame after them is the reply";
    EXPECT_EQ(Link().ReplyBytes(inner.size()), inner);

    // An intact bus frame whose inner frame fails its check names no reply.
    Link().ExpectReply();
    QByteArray brokenInner = inner;
    brokenInner[2] = 'X';
    BusReceive(BuildBusFrame("E" + brokenInner, 0xF1, 0x01));
    EXPECT_EQ(Link().Reply(), LinkState::kNoReply);
    EXPECT_EQ(Bus().RefusedFrames.load(), 3);
}

TEST_F(BusReceiver, NoticesFollowTheCodesOfThePanelType)
{
    Bus().BusReady = true;
    Link().LinkConnected = false;
    Link().PanelIdentified = true;
    Link().BusCodesType11 = true;
    BusReceive(BuildBusFrame("G", 0xF1, 0x01));
    EXPECT_FALSE(Link().LinkConnected) << "type 11 has its own connect notice";
    BusReceive(BuildBusFrame("i", 0xF1, 0x01));
    EXPECT_TRUE(Link().LinkConnected);
    EXPECT_FALSE(Link().PanelIdentified) << "a new connection is identified again";
    // The end notice asks the next tick to hang up.
    BusReceive(BuildBusFrame(hex("08"), 0xF1, 0x01));
    EXPECT_TRUE(Link().HangUpPending);
}

// Every bus frame received goes to the communication debug log whole, as every frame sent
// does: the cable's acknowledgements, the notices and the panel's replies.
TEST_F(BusReceiver, EveryBusFrameReceivedIsLoggedWhole)
{
    TempProgramFolder folder;
    CommDebugLog = true;
    ASSERT_TRUE(CommLogOpen(folder.Path(), QString()));
    Link().LinkConnected = false;
    const QList<QByteArray> frames = {BuildBusFrame(hex("050000"), 0xF6, 0xFE), BuildBusFrame("G", 0xF1, 0x01),
                                      BuildBusFrame("E" + withCheck(hex("8358") + "RV"), 0xF1, 0x01)};
    for (const QByteArray& frame : frames)
        BusReceive(frame);
    CommLogEnd();
    CommDebugLog = false;
    const QByteArray log = folder.Read(kCommLogName);
    for (const QByteArray& frame : frames)
        EXPECT_TRUE(log.contains(frame.toHex(' '))) << frame.toHex(' ').constData() << "\n" << log.constData();
    EXPECT_TRUE(Bus().BusReady);
    EXPECT_TRUE(Link().LinkConnected);
    EXPECT_NE(Link().Reply(), LinkState::kNoReply);
}

// The main window as the detection uses it: the port of the simulated panel, the kind of panel
// the open file holds, and the link tick's switch.
class CableWindow : public TestWindow {
public:
    void ApplyCommPortSetting() override
    {
        if (LinkComm())
            LinkComm()->SetCommPort(kSimPort);
    }
    bool PanelUsesUsbLink() const override { return usb; }
    void SetLinkTickEnabled(bool on) override { tickEnabled = on; }
    bool usb = false;
};

constexpr int kType = 6;  // the older wireless family, variant 2

class CableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link().Reset();
        SetPrompter(&prompter);
        InstallDirectCable();
    }
    void TearDown() override
    {
        if (NotifyNotCancelled())
            CloseNotify();
        SetLinkComm(nullptr);
        if (comm)
            comm->SetPortOpen(false);
        SetPrompter(nullptr);
        Link().Reset();
    }

    // The panel of type 6 with its image behind the cable, and the program's port to it in the
    // PC Connect mode, as the connect command leaves it before the detection.
    void StartCable(sim::CableKind kind)
    {
        panel = std::make_shared<sim::FramedPanel>(kType, 2);
        if (kind == sim::CableKind::Serial)
            panel->SetReplyRoom(sim::kBusReplyRoom);
        cable = std::make_shared<sim::CablePanel>(kind, panel);
        port = std::make_unique<SimOnPort>(cable);
        port->sim.SetPanelType(kType);
        panelImage = Pattern(TestImageSize(kType), 6);
        port->sim.LoadImage(panelImage);
        window.usb = kind == sim::CableKind::Usb;
        comm = std::make_unique<TCommModem>();
        comm->Settings = QStringLiteral("2400,n,8,1");
        comm->SetCommPort(kSimPort);
        comm->SetOnCommEvent([](TCommModem* sender) { CommReceive(sender); });
        SetLinkComm(comm.get());
        LinkState& l = Link();
        l.PcConnectMode = true;
        l.ModemInitActive = false;
        l.LinkVariant = 2;
        l.MaxSubSeqErrs = 33;
        ShowNotify(QStringLiteral("Pravel"), QStringLiteral("Attempting to connect. Please wait."), true);
    }

    // The link tick as its timer runs it while enabled: at once when a reply is in, otherwise
    // once the reply had ample time.
    static bool TickUntil(const std::function<bool()>& done, int ms = 30000)
    {
        QDeadlineTimer deadline(ms);
        QElapsedTimer sinceTick;
        sinceTick.start();
        while (!done() && !deadline.hasExpired()) {
            if (Link().Reply() != LinkState::kNoReply || sinceTick.elapsed() > 1000) {
                LinkTick();
                sinceTick.restart();
            }
            QTest::qWait(10);
        }
        return done();
    }

    ScopedLinkTiming timing{PatientTiming()};
    ScriptedPrompter prompter;
    ProgressWindow progress;
    TestData1 data;
    CableWindow window;
    std::shared_ptr<sim::FramedPanel> panel;
    std::shared_ptr<sim::CablePanel> cable;
    std::unique_ptr<SimOnPort> port;
    std::unique_ptr<TCommModem> comm;
    QByteArray panelImage;
};

struct CableCase {
    sim::CableKind kind;
    const char* name;
    const char* settings;  // the port's settings once detected
    bool bus;
};

class EachCable : public CableTest, public ::testing::WithParamInterface<CableCase> {};

// Each cable is told apart at its own speed, the panel behind it comes up and is identified,
// and an Upload and a Download through it leave image and panel equal.
TEST_P(EachCable, IsDetectedAtItsSpeedAndCarriesUploadAndDownload)
{
    const CableCase c = GetParam();
    StartCable(c.kind);
    ASSERT_TRUE(DetectPCConnect());
    EXPECT_TRUE(window.tickEnabled) << "the link tick runs";
    EXPECT_EQ(comm->Settings, QLatin1String(c.settings));
    EXPECT_EQ(port->sim.LineBaud(), sim::CableBaud(c.kind));
    LinkState& l = Link();
    EXPECT_EQ(l.BusCableMode.load(), c.bus);
    EXPECT_EQ(Bus().BusReady.load(), c.bus);
    EXPECT_EQ(cable->BusSetUp(), c.bus);
    if (c.kind == sim::CableKind::Serial) {
        EXPECT_GE(cable->Probes(), 1);
    }

    ASSERT_TRUE(TickUntil([&l] { return l.PanelIdentified.load(); })) << "the panel behind the cable is identified";
    EXPECT_EQ(l.LinkPanelType.load(), kType);
    if (c.bus) {
        EXPECT_GE(cable->NoticeAnswers(), 1) << "the connect notice was answered";
    }

    data.SetImage(kType, QByteArray(TestImageSize(kType), '\x55'));
    ASSERT_TRUE(UploadDataInfo(*data.ParData, true, 123));
    EXPECT_EQ(data.ParData->Buffer(), panelImage);

    QByteArray changed = data.ParData->Buffer();
    for (int i = 0; i < changed.size(); i += 5)
        changed[i] = char(~changed[i]);
    data.ParData->SetBuffer(changed);
    ASSERT_TRUE(DownloadDataInfo(*data.ParData, true, 29));
    EXPECT_EQ(port->sim.ReadMemory(0, changed.size()), changed) << "the panel holds the image the program wrote";
    EXPECT_EQ(Bus().RefusedFrames.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cables, EachCable,
                         ::testing::Values(CableCase{sim::CableKind::Usb, "Usb", "115200,n,8,1", false},
                                           CableCase{sim::CableKind::Serial, "Serial", "57600,n,8,1", true},
                                           CableCase{sim::CableKind::Old, "Old", "2400,n,8,1", false}),
                         [](const ::testing::TestParamInfo<CableCase>& info) { return std::string(info.param.name); });

TEST_F(CableTest, AUsbCableWithoutAPanelSaysSoAndEndsTheDetection)
{
    StartCable(sim::CableKind::Usb);
    panel->LoseRequests(1, true);
    LinkTiming t = PatientTiming();
    t.UsbDetectPasses = 50;
    ScopedLinkTiming quick(t);
    prompter.AnswerMessage(1);
    EXPECT_FALSE(DetectPCConnect());
    EXPECT_FALSE(window.tickEnabled);
    // What was found, and what did not answer on it.
    EXPECT_EQ(prompter.MessageTexts(),
              QStringList{QStringLiteral("Control Panel is not available.\nThe port of the USB cable (CommPort %1, 115200 "
                                         "baud) opened, but the control panel did not answer on it.")
                              .arg(kSimPort)});
}

// While the detection waits for the cable the window serves its events, and a Cancel of the
// progress window ends the detection there: the probes could go on far longer.
TEST_F(CableTest, TheDetectionKeepsTheWindowAliveAndEndsOnCancel)
{
    StartCable(sim::CableKind::Old);
    LinkTiming t = PatientTiming();
    t.CableProbeWindowMs = 20000;
    ScopedLinkTiming slow(t);
    QElapsedTimer sinceCancel;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        if (cable->Misheard() >= 2 && !sinceCancel.isValid()) {
            sinceCancel.start();
            speNotify()->stdCancelBtn->click();
        }
    });
    canceller.start(10);
    QElapsedTimer detection;
    detection.start();
    EXPECT_FALSE(DetectPCConnect());
    ASSERT_TRUE(sinceCancel.isValid()) << "the window served no event while the probes went on";
    EXPECT_LT(detection.elapsed(), t.CableProbeWindowMs) << "the probes ended with the Cancel";
    EXPECT_FALSE(window.tickEnabled);
    EXPECT_EQ(Bus().Finding.load(), CableFinding::None) << "nothing was found";
    EXPECT_FALSE(Link().BusCableMode) << "frames are not put into bus frames for a cable never found";
    EXPECT_TRUE(prompter.Messages().isEmpty());
}

TEST_F(CableTest, APortThatCannotBeOpenedSaysSo)
{
    StartCable(sim::CableKind::Serial);
    window.usb = false;
    // The settings name a port with no device behind it.
    IniFile(port->folder.File("Pravel.ini")).WriteString("CommPorts", QString::number(kSimPort), "/dev/pravel-no-such-port");
    prompter.AnswerMessage(1);
    EXPECT_FALSE(DetectPCConnect());
    EXPECT_EQ(prompter.MessageTexts(), QStringList{QStringLiteral("CommPort is not available.")});
}

TEST_F(CableTest, ACableThatDoesNotHearTheProbeIsTakenForTheOldOne)
{
    StartCable(sim::CableKind::Old);
    LinkTiming t = PatientTiming();
    t.CableProbeWindowMs = 300;
    ScopedLinkTiming quick(t);
    ASSERT_TRUE(DetectPCConnect());
    EXPECT_FALSE(Link().BusCableMode);
    EXPECT_GE(cable->Misheard(), 1) << "the probes at 57600 baud were noise to the old cable";
}

}  // namespace
}  // namespace pravel
