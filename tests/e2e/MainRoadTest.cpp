// The installer's main road against the simulated panel: open a Tarsel file, connect, upload,
// change a parameter on the screen, save, download the changes, disconnect - over a modem that
// dials out. (The road over TCP/IP is the newest wireless family's: WirelessRoadTest.)

#include "tests/e2e/SessionFixture.h"

#include "params/Parameter.h"

#include <QApplication>

namespace pravel {
namespace {

using namespace test;

// The road counts the frames the panel receives, so a reply slowed by a busy machine must not
// look lost and bring a resend, and the goodbye must reach the panel before the line drops.
class MainRoad : public SessionTest {
protected:
    ScopedLinkTiming patient{PatientTiming()};

    // The first counter of the general page gets another value, typed and left as a user does.
    int ChangeCounter()
    {
        auto* counter = QApplication::activeWindow() ? main_->findChild<TParEdit*>(QStringLiteral("PCounter1")) : nullptr;
        if (!counter)
            counter = main_->findChild<TParEdit*>(QStringLiteral("PCounter1"));
        EXPECT_NE(counter, nullptr);
        if (!counter)
            return -1;
        const QByteArray before = Data1->ParData->Buffer();
        const QString now = counter->text();
        const QString next = now == QLatin1String("3") ? QStringLiteral("4") : QStringLiteral("3");
        QApplication::setActiveWindow(main_);
        counter->setFocus();
        counter->selectAll();
        QTest::keyClicks(counter, next);
        QTest::keyClick(counter, Qt::Key_Tab);
        QCoreApplication::processEvents();
        const QByteArray after = Data1->ParData->Buffer();
        for (int i = 0; i < after.size(); ++i) {
            if (after[i] != before[i])
                return i;
        }
        return -1;
    }
};

TEST_F(MainRoad, ConnectUploadEditSaveDownloadChangesDisconnectOverAModem)
{
    const QByteArray panelImage = Pattern(3);
    StartPanel(Line::Modem, panelImage);
    StartProgram();
    const int id = OpenFile(Pattern(9));
    ASSERT_EQ(Data1->CurCustId, id);

    ASSERT_TRUE(Trigger("CommConn"));
    ASSERT_TRUE(WaitIdentified());
    EXPECT_EQ(Link().LinkPanelType.load(), 14);
    const QString version = QString::fromLatin1(Link().FirmwareVersionText.Get());
    EXPECT_EQ(version, QStringLiteral("FH020501"));
    EXPECT_TRUE(main_->StatIcon->text().endsWith(version)) << main_->StatIcon->text().toStdString();

    ASSERT_TRUE(Trigger("CommUpl"));
    EXPECT_TRUE(main_->UploadedThisConnection);
    EXPECT_EQ(Data1->ParData->Buffer(), WithoutHoles(panelImage, version));
    const int changedAt = ChangeCounter();
    ASSERT_GE(changedAt, 0);
    ASSERT_TRUE(Trigger("FileSave"));
    EXPECT_EQ(Stored(id, "hexpar").toByteArray(), Data1->ParData->Buffer());
    EXPECT_EQ(Stored(id, "Version").toString(), version);
    EXPECT_EQ(Stored(id, "id_s_type").toInt(), 14);

    panel->ClearWrites();
    ASSERT_TRUE(Trigger("DnLoadChgs"));
    EXPECT_EQ(StatusPanel(0), QStringLiteral("The changes have been downloaded."));
    const auto writes = panel->Writes();
    ASSERT_EQ(writes.size(), 1);
    const int written = writes[0].address - sim::PanelSim::ImageAddress(14);
    EXPECT_LE(written, changedAt);
    EXPECT_GT(written + writes[0].bytes.size(), changedAt);
    EXPECT_EQ(writes[0].bytes, Data1->ParData->Buffer().mid(written, writes[0].bytes.size()));
    EXPECT_EQ(Sim().ReadMemory(sim::PanelSim::ImageAddress(14) + changedAt, 1), Data1->ParData->Buffer().mid(changedAt, 1));

    prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(Trigger("DnLoadChgs"));
    EXPECT_EQ(prompter.MessageTexts().value(0), QStringLiteral("No Changes to Download."));
    EXPECT_EQ(panel->Writes().size(), 1);

    ASSERT_TRUE(Trigger("CommDisc"));
    ASSERT_TRUE(WaitOffLine());
    EXPECT_TRUE(panel->Commands().contains("HO"));
    EXPECT_EQ(StatusPanel(4), QStringLiteral("Off Line"));
    EXPECT_EQ(main_->StatIcon->text(), QStringLiteral("Modem: OK"));
    EXPECT_FALSE(NotifyNotCancelled());
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

}  // namespace
}  // namespace pravel
