// A panel that calls in, and the questions the session commands ask before they act.

#include "tests/e2e/SessionFixture.h"

namespace pravel {
namespace {

using namespace test;

class IncomingAndQuestions : public SessionTest {};

// Two rings offer the call; answered, the modem goes off hook and the panel is identified.
TEST_F(IncomingAndQuestions, AnIncomingCallIsAnsweredAndIdentified)
{
    StartPanel(Line::Modem, Pattern(1));
    StartProgram();
    OpenFile(Pattern(2));
    main_->UpdateAllActions();
    prompter.AnswerMessage(mrYes);
    // Two rings, each over before the next begins.
    Sim().Ring(20);
    QTest::qWait(100);
    Sim().Ring(20);
    ASSERT_TRUE(WaitIdentified());
    EXPECT_EQ(prompter.MessageTexts().value(0), QStringLiteral("Incoming Call!\rDo you want to answer?"));
    EXPECT_TRUE(modem->Commands().contains("ATA"));
    EXPECT_FALSE(Data1->ConnectInProgress);
}

// Uploading into a changed file asks to save first; Cancel leaves the edits and reads nothing.
TEST_F(IncomingAndQuestions, UploadIntoAChangedFileAsksFirst)
{
    StartPanel(Line::Modem, Pattern(1));
    StartProgram();
    const QByteArray image = Pattern(2);
    OpenFile(image);
    ASSERT_TRUE(ConnectAndIdentify());
    QByteArray edited = image;
    edited[5] = char(~edited[5]);
    Data1->ParData->SetBuffer(edited);
    Data1->ParData->SetModified(true);
    prompter.AnswerMessage(mrCancel);
    ASSERT_TRUE(Trigger("CommUpl"));
    EXPECT_TRUE(prompter.MessageTexts().value(0).startsWith("The file 'Corner Shop' has changed."));
    EXPECT_EQ(Data1->ParData->Buffer(), edited);
    EXPECT_FALSE(main_->UploadedThisConnection);
}

// A disconnect without a connection only hangs the modem up and resets the displays.
TEST_F(IncomingAndQuestions, DisconnectWithoutAConnectionHangsUpOnly)
{
    StartPanel(Line::Modem, Pattern(1));
    StartProgram();
    main_->StatIcon->setText("Modem: RING");
    main_->DisconBtnClick(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return modem->Commands().contains("ATH"); }, 2000));
    EXPECT_FALSE(panel->Commands().contains("HO"));
    EXPECT_EQ(main_->StatIcon->text(), QStringLiteral("Modem: OK"));
    EXPECT_EQ(StatusPanel(4), QStringLiteral("Off Line"));
    EXPECT_FALSE(NotifyNotCancelled());
}

}  // namespace
}  // namespace pravel
