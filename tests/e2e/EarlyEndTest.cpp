// Sessions that end early: a silent panel, a Cancel while connecting, a panel that falls silent
// in the middle of an Upload, a line that goes away. Each ends with the line off and the
// program ready for the next connection.

#include "tests/e2e/SessionFixture.h"

#include <QPushButton>
#include <QTimer>

namespace pravel {
namespace {

using namespace test;

class EarlyEnd : public SessionTest {
protected:
    // Connects and waits for the identified panel.
    void Connect()
    {
        ASSERT_TRUE(ConnectAndIdentify());
    }
};

// A panel that never answers is asked until the error limit; then the supervision ends the
// session and tries twice more before it gives up, and a panel that answers again is connected
// as before.
TEST_F(EarlyEnd, SilentPanelIsDisconnectedAfterTheErrorLimit)
{
    StartPanel(Line::Modem, Pattern(1));
    StartProgram(4);
    OpenFile(Pattern(2));
    gate->silentFrom = 1;
    ASSERT_TRUE(Trigger("CommConn"));
    const auto givenUp = [this] {
        return !main_->ProtocolTimer()->Enabled() && !Link().LinkConnected && !main_->ReconnectPending &&
               Link().ReconnectsLeft == 0 && !NotifyNotCancelled();
    };
    ASSERT_TRUE(QTest::qWaitFor(givenUp, 10000));
    // The three attempts asked for the identification at most while the count stayed below the
    // limit: ticks that run before the socket is up count as well, so on a busy machine an
    // attempt can end before it asked at all. Nothing is asked after.
    const int asked = gate->FramesWith("XDP");
    EXPECT_LE(asked, 9);
    QTest::qWait(200);
    EXPECT_EQ(gate->FramesWith("XDP"), asked);
    EXPECT_EQ(StatusPanel(4), QStringLiteral("Off Line"));
    EXPECT_TRUE(prompter.Messages().isEmpty());

    gate->silentFrom = 0;
    ASSERT_TRUE(Trigger("CommConn"));
    EXPECT_TRUE(WaitIdentified());
}

// Cancel of the progress window while the panel is being reached ends the attempt at once.
TEST_F(EarlyEnd, CancelWhileConnectingEndsTheAttempt)
{
    StartPanel(Line::Modem, Pattern(1));
    StartProgram(1000);
    OpenFile(Pattern(2));
    gate->silentFrom = 1;
    ASSERT_TRUE(Trigger("CommConn"));
    ASSERT_TRUE(QTest::qWaitFor([] { return Link().LinkConnected.load(); }, 3000));
    ASSERT_TRUE(NotifyNotCancelled());
    speNotify()->stdCancelBtn->click();
    ASSERT_TRUE(WaitOffLine(3000));
    EXPECT_LT(Link().ErrorCount.load(), 1000);
    EXPECT_EQ(StatusPanel(4), QStringLiteral("Off Line"));
    EXPECT_TRUE(modem->Commands().contains("ATH"));
}

// The panel stops answering in the middle of an Upload: the read ends at the link's error
// limit and says so, the supervision then ends the session, and the open file keeps its image,
// its version and its panel type.
TEST_F(EarlyEnd, PanelThatStopsMidUploadLeavesTheFileAsItWas)
{
    StartPanel(Line::Modem, Pattern(1));
    StartProgram(4);
    const QByteArray image = Pattern(2);
    const int id = OpenFile(image);
    Connect();
    gate->silentFrom = gate->requests.load() + 4;
    prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(Trigger("CommUpl"));
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"Control Panel is not responding."}));
    ASSERT_TRUE(WaitOffLine());
    EXPECT_EQ(Data1->ParData->Buffer(), image);
    EXPECT_FALSE(Data1->IsModified());
    EXPECT_FALSE(main_->UploadedThisConnection);
    EXPECT_EQ(Stored(id, "Version").toString(), QStringLiteral("FH020400"));
    EXPECT_EQ(Stored(id, "hexpar").toByteArray(), image);
    EXPECT_EQ(StatusPanel(4), QStringLiteral("Off Line"));
}

// The panel's end of the TCP link goes away: the session ends by itself; a new connect that
// the host refuses is told in the progress window and leaves the line off.
TEST_F(EarlyEnd, LostTcpLineEndsTheSessionAndARefusedConnectIsTold)
{
    StartPanel(Line::Tcp, NewestWirelessImage(), 10, 2);
    StartProgram(4);
    OpenFile(NewestWirelessImage(), kNewestVersion, "5551234", 10);
    Connect();
    Sim().Stop();
    ASSERT_TRUE(WaitOffLine());
    EXPECT_EQ(StatusPanel(4), QStringLiteral("Off Line"));
    EXPECT_TRUE(prompter.Messages().isEmpty());

    QStringList shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString text = speNotify()->Message->text();
        if (NotifyNotCancelled() && text.startsWith(QLatin1String("On ")) && speNotify()->stdCancelBtn->isVisible()) {
            shown.append(text);
            speNotify()->stdCancelBtn->click();
        }
    });
    watch.start(5);
    ASSERT_TRUE(Trigger("CommConn"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 3000));
    ASSERT_TRUE(WaitOffLine());
    EXPECT_EQ(shown.value(0), QStringLiteral("On Error Code - 111"));
    EXPECT_EQ(StatusPanel(4), QStringLiteral("Off Line"));
}

// The modem reports the carrier gone: the line counts as lost, and the identified session of a
// dialled panel is dialled again.
TEST_F(EarlyEnd, LostModemLineIsDialledAgain)
{
    StartPanel(Line::Modem, Pattern(1));
    StartProgram(4);
    OpenFile(Pattern(2));
    Connect();
    const auto dialCount = [this] {
        const QList<QByteArray> commands = modem->Commands();
        return int(std::count_if(commands.cbegin(), commands.cend(),
                                 [](const QByteArray& c) { return c.startsWith("ATD"); }));
    };
    const int dials = dialCount();
    Sim().Lines()->SetInput(ModemLines::Rlsd, false);
    ASSERT_TRUE(QTest::qWaitFor([] { return !Link().LinkConnected.load(); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialCount() > dials; }, 5000));
    EXPECT_TRUE(WaitIdentified());
}

}  // namespace
}  // namespace pravel
