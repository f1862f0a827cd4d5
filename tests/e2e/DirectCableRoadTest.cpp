// The installer's road over the direct cable (device mode PC Connect): a new customer file of
// the older wireless family, connect over the new serial cable (the connect command finds the
// cable and sets up its internal bus), Upload, change a setting on the screen, Download Changes,
// disconnect - every frame of the session inside the cable's bus frames.

#include "customers/Schema.h"
#include "link/DirectCable.h"
#include "params/ParEdit.h"
#include "tests/common/Shots.h"
#include "tests/e2e/SessionFixture.h"

#include <QApplication>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QTimer>

namespace pravel::test {
namespace {

class DirectCableRoad : public SessionTest {
protected:
    ScopedLinkTiming patient{PatientTiming()};

    static QByteArray PanelImage()
    {
        for (const DefaultFileSeed& seed : DefaultFileSeeds()) {
            if (seed.type == 6)
                return DefaultFileImage(seed);
        }
        return QByteArray();
    }

    // New Customer File of the older wireless family in the installer's library.
    void NewWirelessFile()
    {
        db::DataSet* libraries = Data1->Librarys;
        libraries->Append();
        libraries->FieldByName("name_lib").SetAsString("Smith");
        libraries->Post();
        ASSERT_GT(NewFileFromDefault("Smith", "Ondrel", "Corner Shop"), 0);
        ASSERT_EQ(Data1->CPType, 6);
    }

    // Types into an editor of the screen, its page in front, and leaves it as a user does.
    void TypeInto(const char* editor, const QString& text)
    {
        auto* e = main_->findChild<TParEdit*>(QLatin1String(editor));
        ASSERT_NE(e, nullptr);
        auto* panes = main_->findChild<QTabWidget*>(QStringLiteral("Panes"));
        ASSERT_NE(panes, nullptr);
        for (int i = 0; i < panes->count(); ++i) {
            if (panes->widget(i)->isAncestorOf(e))
                panes->setCurrentIndex(i);
        }
        QApplication::setActiveWindow(main_);
        ASSERT_TRUE(QTest::qWaitFor([&] { return e->isEnabled(); }, 30000));
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
};

TEST_F(DirectCableRoad, NewSerialCableConnectUploadDownloadChangesDisconnect)
{
    const QByteArray panelImage = PanelImage();
    ASSERT_FALSE(panelImage.isEmpty());
    StartCablePanel(sim::CableKind::Serial, panelImage, 6, 2);
    StartProgram();
    ASSERT_TRUE(Link().PcConnectMode) << "the device mode of the settings";

    NewWirelessFile();

    // Connect: the cable answers the probe at 57600 baud, its bus is set up, and the panel's bus
    // unit reports the connection.
    ASSERT_TRUE(ConnectAndIdentify());
    EXPECT_TRUE(Link().BusCableMode);
    EXPECT_TRUE(Bus().BusReady);
    EXPECT_TRUE(cable->BusSetUp());
    EXPECT_TRUE(cable->Connected());
    EXPECT_EQ(Sim().LineBaud(), 57600);
    ASSERT_EQ(Link().LinkPanelType.load(), 6);

    ASSERT_TRUE(Trigger("CommUpl"));
    const QByteArray uploaded = Data1->ParData->Buffer();
    ASSERT_EQ(uploaded.size(), panelImage.size());
    EXPECT_EQ(uploaded.mid(0, 200), panelImage.mid(0, 200)) << "the panel's settings came through the bus";

    TypeInto("ServiceTel", QStringLiteral("5550123"));
    const std::set<int> changed = Differing(uploaded, Data1->ParData->Buffer());
    ASSERT_FALSE(changed.empty()) << "the screen changed the image";
    ShootWindow(*main_, QStringLiteral("direct-cable-road"));

    // Download Changes: while the link is busy with the panel's status the command does
    // nothing, and the installer clicks again until the download has run.
    ASSERT_TRUE(main_->Item(QStringLiteral("DnLoadChgs"))->isVisible());
    panel->ClearWrites();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (panel->Writes().isEmpty())
                Trigger("DnLoadChgs");
            return !panel->Writes().isEmpty();
        },
        30000));
    QByteArray expected = panelImage;
    for (int i : changed)
        expected[i] = Data1->ParData->Buffer().at(i);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Differing(expected, Sim().ReadMemory(0, expected.size())).empty(); }, 30000))
        << "the panel holds its own image with exactly the file's changes";

    ASSERT_TRUE(Trigger("CommDisc"));
    EXPECT_TRUE(WaitOffLine());
    EXPECT_EQ(Bus().RefusedFrames.load(), 0);
    // Every request of the session went inside a bus frame.
    EXPECT_FALSE(cable->Frames().isEmpty());
    EXPECT_EQ(cable->Misheard(), 0) << "nothing was sent at another speed once the cable was found";
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// The roads on which no control panel comes up on the direct cable: nothing on the port at all,
// the serial cable without a panel behind it, and the USB cable of a block-protocol panel that
// stays silent.
struct SilentCable {
    const char* name;
    sim::CableKind kind;
    bool cableAnswers;    // the cable answers (with no panel behind it); else nothing does
    bool usbPanel;        // the file is of a panel reached over the USB cable
    bool cancelWhileProbing;  // Cancel during the probes of the cable, not in the wait for the panel
    const char* waiting;  // the progress window's line while the link waits; empty: none
    const char* told;     // the message at the end, %1 the port
};

void PrintTo(const SilentCable& c, std::ostream* os)
{
    *os << c.name;
}

class SilentCableRoad : public DirectCableRoad, public ::testing::WithParamInterface<SilentCable> {
protected:
    // The file of the case, on the port of the simulated cable.
    void ConnectTheFile()
    {
        const SilentCable& c = GetParam();
        if (c.usbPanel) {
            StartCablePanel(c.kind, QByteArray(4096, '\0'), 10, 2, false);
        } else {
            StartCablePanel(c.kind, PanelImage(), 6, 2, false);
            if (!c.cableAnswers)
                gate->silentFrom = 1;
        }
        StartProgram(maxErrors);
        db::DataSet* libraries = Data1->Librarys;
        libraries->Append();
        libraries->FieldByName("name_lib").SetAsString("Smith");
        libraries->Post();
        ASSERT_GT(NewFileFromDefault("Smith", c.usbPanel ? "Halvex" : "Ondrel", "Corner Shop"), 0);
        ASSERT_EQ(main_->PanelUsesUsbLink(), c.usbPanel);
        ASSERT_TRUE(Trigger("CommConn"));
    }
    bool Ended() const
    {
        return !main_->ProtocolTimer()->Enabled() && !Link().LinkConnected && !NotifyNotCancelled() &&
               !main_->ReconnectPending && Link().ReconnectsLeft == 0;
    }

    int maxErrors = 3;
};

// The message names what was found and what did not answer on it; the progress window says
// which cable the link waits on meanwhile.
TEST_P(SilentCableRoad, SaysWhatWasFoundAndWhatDidNotAnswer)
{
    const SilentCable& c = GetParam();
    LinkTiming t = PatientTiming();
    t.UsbDetectPasses = 50;
    ScopedLinkTiming quick{t};
    // Enough tries for the progress window to be seen counting them.
    maxErrors = 6;
    prompter.AnswerMessage(1);
    ConnectTheFile();
    if (*c.waiting) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return NotifyNotCancelled() && speNotify()->Message->text().contains(QLatin1String(c.waiting)); },
            30000));
        ShootWindow(*speNotify(), QStringLiteral("silent-cable-%1").arg(QLatin1String(c.name)));
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return Ended(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.MessageTexts().isEmpty(); }, 30000));
    EXPECT_EQ(prompter.MessageTexts(), QStringList{QString::fromUtf8(c.told).arg(9)});
    EXPECT_FALSE(Link().LinkConnected);
    EXPECT_EQ(Link().BusCableMode.load(), c.kind == sim::CableKind::Serial && c.cableAnswers);
}

// The window serves its events while the cable is probed and while the link waits for the
// panel, and a Cancel ends the attempt there at once: every wait of the attempt, the probes and
// the supervision step among them, could go on far longer than the test waits.
TEST_P(SilentCableRoad, CancelEndsTheAttemptAtOnce)
{
    const SilentCable& c = GetParam();
    LinkTiming t = PatientTiming();
    t.CableProbeWindowMs = 60000;
    t.CableSetupWindowMs = 60000;
    t.UsbDetectPasses = 1000000;
    t.SupervisionMs = 60000;
    ScopedLinkTiming slow{t};
    maxErrors = 100000;
    QElapsedTimer sinceCancel;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        const bool due = c.cancelWhileProbing ? gate->requests.load() >= 3 : main_->ProtocolTimer()->Enabled();
        if (due && NotifyNotCancelled() && !sinceCancel.isValid()) {
            sinceCancel.start();
            speNotify()->stdCancelBtn->click();
        }
    });
    canceller.start(10);
    ConnectTheFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sinceCancel.isValid() && Ended(); }, 30000))
        << "the attempt went on after the Cancel; the window took it: " << sinceCancel.isValid();
    SCOPED_TRACE(::testing::Message() << sinceCancel.elapsed() << " ms after the Cancel");
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(StatusPanel(4), QStringLiteral("Off Line"));
}

INSTANTIATE_TEST_SUITE_P(
    Cables, SilentCableRoad,
    ::testing::Values(
        SilentCable{"NothingOnThePort", sim::CableKind::Serial, false, false, true,
                    "No serial cable answered; waiting for the old cable",
                    "Connection failed. Nothing answered on the direct cable at CommPort %1: no serial cable answered "
                    "its probe (57600 baud), and nothing answered the old cable's connect request (2400 baud), so the "
                    "Ondrel control panel was not found. A USB cable is looked for only with the panels that use one."},
        SilentCable{"SerialCableWithoutAPanel", sim::CableKind::Serial, true, false, false,
                    "The serial cable answered; waiting for the control panel",
                    "Connection failed. The serial cable on CommPort %1 answered and its internal bus was set up, but "
                    "the Ondrel control panel behind it did not answer."},
        SilentCable{"UsbCableWithASilentPanel", sim::CableKind::Usb, true, true, false, "",
                    "Control Panel is not available.\nThe port of the USB cable (CommPort %1, 115200 baud) opened, but "
                    "the Halvex control panel did not answer on it."}),
    [](const ::testing::TestParamInfo<SilentCable>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravel::test
