// The user codes of the timer threads and the application-wide hooks of the main window.

#include "MainFixture.h"

#include "customers/MsgTable.h"
#include "foundation/Messages.h"
#include "link/ThrTimer.h"
#include "platform/Threading.h"
#include "foundation/scramble/ScrambleText.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

using namespace pravel;
using namespace pravel::test;

namespace {

// The link state is reset both before and after a test body, so counters, flags and the client id
// that one test sets cannot reach the next. The reset follows the base set-up and comes ahead of
// the base tear-down.
class MessagesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Link().Reset();
    }
    void TearDown() override
    {
        Link().Reset();
        MainWindowTest::TearDown();
    }
    // PostUserCode only queues the code. Sending the posted events of this one type to the main
    // window runs its handler before Post returns, so a test can check the result on the next
    // line. Queued events of other types stay where they are.
    void Post(int code)
    {
        PostUserCode(main.get(), code);
        QCoreApplication::sendPostedEvents(main.get(), UserCodeEvent::EventType());
    }
};

TEST_F(MessagesTest, TheSupervisionDisconnectsPastTheErrorLimitAndRetriesAnIdentifiedConnection)
{
    // The main commands are replaced below by counters, so the supervision's decision can be
    // observed without a real link.
    StartData();
    TMainForm& w = ActiveWindow();
    MakeNotify();
    int disconnects = 0;
    int connects = 0;
    SetMainCommand("DisconBtnClick", [&](QObject*) { ++disconnects; });
    SetMainCommand("ConectClick", [&](QObject*) { ++connects; });

    struct Row {
        const char* what;
        bool ticking;
        int errors;
        bool identified;
        bool progressUp;
        // A number here is what lets a drop past the error limit lead to a new attempt; with an
        // empty one the link is only closed.
        QByteArray dialString;
        bool serverLost;
        int disconnects;
        bool reconnect;
    };
    // The limit is 33 and still counts as allowed: 33 errors do nothing, 34 disconnect once. With
    // a number to dial, the same 34 errors also leave ReconnectPending set and three attempts in
    // ReconnectsLeft. A user's cancel and a lost server disconnect too, but schedule no new
    // attempt although a number is present.
    const Row rows[] = {
        {"errors at the limit", true, 33, true, true, "", false, 0, false},
        {"one error past the limit", true, 34, true, true, "", false, 1, false},
        {"past the limit with a number to dial again", true, 34, true, true, "5551234", false, 1, true},
        {"no connection running", false, 34, true, true, "5551234", false, 0, false},
        {"the user cancelled before identification", true, 0, false, false, "5551234", false, 1, false},
        {"still connecting", true, 0, false, true, "5551234", false, 0, false},
        {"the server went away", true, 0, true, true, "5551234", true, 1, false},
    };
    for (const Row& row : rows) {
        // The window and the link are shared by the rows, so everything a row depends on is set
        // again here; otherwise a pending reconnect or an old error count would decide the next
        // row.
        disconnects = connects = 0;
        w.ProtocolTimer()->SetEnabled(row.ticking);
        Link().MaxSubSeqErrs = 33;
        Link().ErrorCount = row.errors;
        Link().PanelIdentified = row.identified;
        Link().ReconnectsLeft = 0;
        w.ReconnectPending = false;
        w.DialString = row.dialString;
        w.ServerLost = row.serverLost;
        // A closed progress window stands for the user's cancel. Before identification that alone
        // causes the disconnect, as the two rows with identified false show: they differ only in
        // progressUp.
        if (row.progressUp)
            ShowNotify("Connecting", "Please wait.", true);
        else
            CloseNotify();
        Post(ucSupervision);
        EXPECT_EQ(disconnects, row.disconnects) << row.what;
        EXPECT_EQ(bool(w.ReconnectPending), row.reconnect) << row.what;
        EXPECT_EQ(Link().ReconnectsLeft.load(), row.reconnect ? 3 : 0) << row.what;
        // The count must be cleared with the disconnect, since a value left at 34 would still be
        // past the limit at the next supervision message.
        if (row.disconnects) {
            EXPECT_EQ(Link().ErrorCount.load(), 0) << row.what;
        }
        if (row.reconnect) {
            // The old identification must not survive into the new attempt, which has to identify
            // the panel again.
            EXPECT_FALSE(Link().PanelIdentified) << row.what;
            // The next supervision message connects again.
            Post(ucSupervision);
            // The count covers both messages of this row, so exactly one connect ran in total.
            EXPECT_EQ(connects, 1) << row.what;
        }
    }
    CloseNotify();
    w.ProtocolTimer()->SetEnabled(false);
}

// Refusing a call sets IgnoreRings and clears the ring count. The later counts of 1 and 3 are
// judged with that refusal already made.
TEST_F(MessagesTest, AnIncomingCallIsOfferedOnce)
{
    StartData();
    TMainForm& w = ActiveWindow();
    int answered = 0;
    SetMainCommand("OffHookClick", [&](QObject*) { ++answered; });

    // Answers are queued before the message is posted, because the question is raised and answered
    // inside Post.
    Link().RingCount = 2;
    prompter.AnswerMessage(mrNo);
    Post(ucSupervision);
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"Incoming Call!\rDo you want to answer?"}));
    EXPECT_TRUE(w.IgnoreRings);
    EXPECT_EQ(Link().RingCount.load(), 0);
    EXPECT_EQ(answered, 0);

    Link().RingCount = 1;
    Post(ucSupervision);
    // The total is still the one question from before, so the single new ring raised none.
    EXPECT_EQ(prompter.Messages().size(), 1);

    // At three rings the Yes leads to OffHookClick, even though the refusal above had set
    // IgnoreRings.
    Link().RingCount = 3;
    prompter.AnswerMessage(mrYes);
    Post(ucSupervision);
    EXPECT_EQ(answered, 1);
}

TEST_F(MessagesTest, TheOtherCodesCloseTheProgressWindowAndRefreshTheMonitor)
{
    StartData();
    ActiveWindow();
    MakeNotify();
    int refreshed = 0;
    MainLinkHooks().RefreshMonitorControls = [&] { ++refreshed; };
    ShowNotify("Connecting", "Please wait.", true);
    Post(ucCloseNotify);
    EXPECT_FALSE(NotifyNotCancelled());
    Post(ucMonitorStatus);
    EXPECT_EQ(refreshed, 1);
}

// The handler of this code has to keep the event loop running while the message is up. Post itself
// fires no timers, so the text can be captured only if the handler waits for the window to be
// closed.
TEST_F(MessagesTest, AMissingAccountIsToldThenTheLinkIsClosed)
{
    StartData();
    TMainForm& w = ActiveWindow();
    MakeNotify();
    int disconnects = 0;
    SetMainCommand("DisconBtnClick", [&](QObject*) { ++disconnects; });
    Link().ClientId.Set("7788");
    w.ProtocolTimer()->SetEnabled(true);
    ShowNotify("Connecting", "Please wait.", true);
    // The user reads the message and closes the window.
    QString told;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        // The progress window is already open with its connecting text, so the start of the
        // message is checked first; closing on that earlier text would cancel the connection
        // instead of confirming the failure.
        if (NotifyNotCancelled() && notify->Message->text().startsWith("Connection failed")) {
            told = notify->Message->text();
            CloseNotify();
        }
    });
    reader.start(5);
    Post(ucAccountMissing);
    EXPECT_FALSE(w.ProtocolTimer()->Enabled());
    EXPECT_EQ(told, "Connection failed. CP with ID '7788' is not currently connected.");
    // The same button that cancels a connection serves to acknowledge the failure, hence the
    // changed caption.
    EXPECT_EQ(notify->stdCancelBtn->text(), "OK");
    EXPECT_EQ(disconnects, 1);
}

// Exceptions that arrive as plain text are shown word for word and the program continues: no exit
// code is recorded and Quiet stays off. The database error in the next test takes the other path.
TEST_F(MessagesTest, ALockTimeOutIsShownAndTheProgramGoesOn)
{
    StartData();
    ActiveWindow();
    prompter.AnswerMessage(mrOk);
    HandleApplicationException(QStringLiteral("Lock time out"));
    prompter.AnswerMessage(mrOk);
    HandleApplicationException(QStringLiteral("External exception C0000006"));
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"Lock time out", "External exception C0000006"}));
    EXPECT_TRUE(ended.empty());
    EXPECT_FALSE(data->Quiet);
}

TEST_F(MessagesTest, ALostDatabaseKeepsTheUnsavedFileInAParameterFileAndEnds)
{
    StartData();
    TMainForm& w = ActiveWindow();
    const int shop = AddFile("Shop", 2, "S2.13", 2, "0123");
    OpenThroughMenu(shop);
    // Byte 7 is a marker that is looked for in the rescued file. The modified flag is needed as
    // well, since it marks the image as having unsaved changes.
    data->ParData->Bytes()[7] = 0x42;
    data->ParData->SetModified(true);
    // The database takes no more writes.
    data->Data.Exec("PRAGMA query_only = ON");

    // The answers follow the order of the rescue: yes to keeping the changes, a passcode, a file
    // name, then the acknowledgement that the server is gone.
    prompter.AnswerMessage(mrYes);
    prompter.AnswerDialog([](QDialog& d) {
        auto& ask = dynamic_cast<QInputDialog&>(d);
        ask.setTextValue("Secr3t");
        return int(QDialog::Accepted);
    });
    const QString path = folder.File("rescued.zqe");
    prompter.AnswerFile(path);
    prompter.AnswerMessage(mrOk);
    HandleApplicationException(db::DbError(db::DbErrorKind::IoError, QStringLiteral("disk I/O error")));

    const QStringList texts = prompter.MessageTexts();
    // Only two of the four answers belong to message boxes; the passcode and the file name are
    // asked by dialogs.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith("The changes to the file 'Shop' cannot be saved")) << texts[0].toStdString();
    EXPECT_EQ(texts[1], "Server is not accessible.");
    EXPECT_EQ(ended, std::vector<int>({1}));
    EXPECT_TRUE(data->Quiet);
    const QByteArray file = folder.Read("rescued.zqe");
    ASSERT_GT(file.size(), 500);
    EXPECT_EQ(qFromLittleEndian<qint32>(file.constData()), -10);
    EXPECT_EQ(qFromLittleEndian<qint32>(file.constData() + 4), 2);
    // The image is the unscrambled tail of the file, so it can be compared with the buffer
    // directly.
    const QByteArray image = file.right(data->ParData->Buffer().size());
    EXPECT_EQ(image, data->ParData->Buffer());
    EXPECT_EQ(image[7], '\x42');
    // The scrambled header starts at 48, after two leading words and ten length words of 4 bytes
    // each. It opens with the passcode, whose first letter S (83) is stored as 100.
    std::string header = file.mid(48, 6).toStdString();
    EXPECT_EQ(uchar(header[0]), uchar('S' + 17));
    Q_UNUSED(w);
}

TEST_F(MessagesTest, TheSupervisionEndsTheProgramWhenTheProgramFileIsGone)
{
    StartData();
    data->NetworkMode = true;
    level = 1;
    TMainForm& w = Window();
    // The flag is shared with the lambda, so it lives as long as the window keeps the check, and
    // it is atomic so that the check may read it from another thread.
    auto reachable = std::make_shared<std::atomic<bool>>(true);
    // The check is installed before the window is activated, so the supervision starts with this
    // one.
    w.SetProgramFileReachable([reachable] { return reachable->load(); });
    w.FormActivate();
    // The time of day reaches status panel 1 without its seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.StatusBar1->PanelText(1).isEmpty(); }, 5000));
    EXPECT_TRUE(w.StatusBar1->PanelText(1).startsWith("LT: "));
    // One colon belongs to the LT prefix and one parts hours from minutes; seconds would bring a
    // third.
    EXPECT_EQ(w.StatusBar1->PanelText(1).count(':'), 2);

    // The answer must be waiting before the flag changes, because the message appears while
    // qWaitFor runs the event loop.
    prompter.AnswerMessage(mrOk);
    *reachable = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.empty(); }, 10000));
    EXPECT_EQ(ended, std::vector<int>({1}));
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"Server is not accessible."}));
    EXPECT_FALSE(w.SupervisionTimerEnabled());
}

TEST_F(MessagesTest, ARightClickNeverReachesAControl)
{
    StartData();
    TMainForm& w = ActiveWindow();
    // The control counts what gets through to it, so a click swallowed on the way leaves no trace
    // here.
    struct Edit : QLineEdit {
        int releases = 0;
        int menus = 0;
        void mouseReleaseEvent(QMouseEvent* e) override
        {
            ++releases;
            QLineEdit::mouseReleaseEvent(e);
        }
        void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
    };
    w.show();
    auto* edit = new Edit;
    edit->setParent(w.DBItemsBottomPanel);
    edit->show();
    QTest::mouseClick(edit, Qt::RightButton);
    // The menu request is sent separately from the click. It goes through the application, so
    // application-wide event filters see it before the control does.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(edit, &menu);
    QTest::mouseClick(edit, Qt::LeftButton);
    // Of the two clicks only the left one may arrive; a count of 2 would mean that the right one
    // got through.
    EXPECT_EQ(edit->releases, 1);
    EXPECT_EQ(edit->menus, 0);
}

// A box raised from a dialog carries its caption; once the dialog is closed (Escape hides it)
// the next box carries the program's title, also when the window system sends the main window
// no new activation.
TEST_F(MessagesTest, ABoxAfterAClosedDialogCarriesTheProgramsTitle)
{
    StartData();
    TMainForm& w = ActiveWindow();
    w.show();
    w.ActiveFormChange(&w);
    QDialog dialog(&w);
    dialog.setObjectName("frmChange");
    dialog.setWindowTitle("Change Library Passcode");
    dialog.show();
    w.ActiveFormChange(&dialog);
    prompter.AnswerMessage(mrOk);
    MsgBox("The passcodes differ.", "", MB_ICONINFORMATION);
    // No ActiveFormChange call for the main window follows, so the next box has to notice by
    // itself that the dialog is hidden.
    dialog.reject();
    prompter.AnswerMessage(mrNo);
    MsgBox("Do you really want to delete the file 'Shop'?", "", MB_YESNO | MB_ICONQUESTION);
    ASSERT_EQ(prompter.Messages().size(), 2);
    EXPECT_EQ(prompter.Messages()[0].caption, "Change Library Passcode");
    EXPECT_EQ(prompter.Messages()[1].caption, w.windowTitle());
    EXPECT_NE(prompter.Messages()[1].caption, "Change Library Passcode");
}

TEST_F(MessagesTest, ButtonsAndRangeHintsSpeakTheLanguageOfTheMessageTable)
{
    StartData();
    TMainForm& w = ActiveWindow();
    // The table is global. It is copied here and put back at the end, because other tests would
    // otherwise see the replaced texts.
    const auto saved = MsgTable;
    MsgTable[43] = "Gut";
    MsgTable[45] = "Ja";
    MsgTable[46] = "Nein";
    MsgTable[50] = "Wertebereich";

    QDialog dialog;
    dialog.setObjectName("frmRename");
    auto* ok = new QPushButton("OK", &dialog);
    // The object name selects the button for translation, not its caption; the Find button keeps
    // its text.
    ok->setObjectName("stdOKBtn");
    auto* other = new QPushButton("Find", &dialog);
    other->setObjectName("Find");
    w.ActiveFormChange(&dialog);
    EXPECT_EQ(ok->text(), "Gut");
    EXPECT_EQ(other->text(), "Find");
    prompter.AnswerMessage(mrYes);
    MsgBox("Sure?", "", MB_YESNO);
    EXPECT_EQ(prompter.Messages().last().buttonTexts.yes, "Ja");
    EXPECT_EQ(prompter.Messages().last().buttonTexts.no, "Nein");

    // The range text is replaced only once LngOther is checked. The first hint therefore stays as
    // it is although entry 50 is already changed, and the second becomes the table's text followed
    // by the untouched range.
    w.AppHint("Value Range 0-9");
    EXPECT_EQ(w.StatusBar1->PanelText(0), "Value Range 0-9");
    w.LngOther->setChecked(true);
    w.AppHint("Value Range 0-9");
    EXPECT_EQ(w.StatusBar1->PanelText(0), "Wertebereich 0-9");
    EXPECT_EQ(w.AppShowHint("Value Range 1-3"), "Wertebereich 1-3");
    // A message held in the status bar stays until a hint replaces it.
    w.StatusHold = true;
    // The first empty hint only uses up the hold and leaves the text; the second one clears the
    // panel.
    w.AppHint("");
    EXPECT_EQ(w.StatusBar1->PanelText(0), "Wertebereich 0-9");
    w.AppHint("");
    EXPECT_EQ(w.StatusBar1->PanelText(0), "");
    // Failed expectations above do not leave the function, so the shared texts are restored in
    // that case too.
    MsgTable = saved;
    SetStandardButtonTexts({});
}

}  // namespace
