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
        QTRY_VERIFY_WITH_TIMEOUT(e->isEnabled(), 30000);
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

// A cable with nothing answering behind it: the probe goes unanswered, the old cable's connect
// too, and the connection ends with a message that says what was looked for.
TEST_F(DirectCableRoad, ACableThatAnswersNoDetectionEndsWithAClearMessage)
{
    const QByteArray panelImage = PanelImage();
    StartCablePanel(sim::CableKind::Serial, panelImage, 6, 2);
    gate->silentFrom = 1;
    StartProgram();
    NewWirelessFile();
    prompter.AnswerMessage(1);
    ASSERT_TRUE(Trigger("CommConn"));
    ASSERT_TRUE(WaitOffLine());
    QTRY_VERIFY_WITH_TIMEOUT(!prompter.MessageTexts().isEmpty(), 30000);
    EXPECT_TRUE(prompter.MessageTexts().last().startsWith(QStringLiteral("Connection failed. No control panel answered "
                                                                         "on the direct cable")))
        << prompter.MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(Link().BusCableMode) << "taken for the old cable once the probe went unanswered";
    EXPECT_FALSE(Link().LinkConnected);
}

}  // namespace
}  // namespace pravel::test
