/*
 * Checks how message boxes are built, answered and placed. A flag word becomes a type, a button
 * set and a caption, and the answers come back as fixed numbers. Where a scripted prompter is
 * used, the answer is queued first, MsgBox is called, and the recorded request is then read back;
 * the Enter test instead lets a real box open and presses the key from a timer. Placement is
 * tested as plain arithmetic, and then once through a remembered window that lends the next box
 * its caption and position.
 */
#include "foundation/Messages.h"
#include "foundation/Notify.h"

#include <gtest/gtest.h>

#include "tests/common/Fixtures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QHash>
#include <QScreen>
#include <QWidget>

using namespace pravel;

namespace {

struct FlagCase {
    int flags;
    MsgDlgType type;
    MsgDlgButtons buttons;
};

class MessageFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(MessageFlags, MapToButtonsAndIcon)
{
    const FlagCase& c = GetParam();
    test::ScriptedPrompter prompter;
    // The answer has to be queued before the call, since MsgBox asks the prompter at once. mrYes
    // serves even the cases with a lone OK button, because the returned code is not looked at
    // here.
    prompter.AnswerMessage(mrYes);
    MsgBox("text", "ignored caption", c.flags);
    ASSERT_EQ(prompter.Messages().size(), 1);
    EXPECT_EQ(prompter.Messages()[0].type, c.type) << std::hex << c.flags;
    EXPECT_EQ(prompter.Messages()[0].buttons, c.buttons) << std::hex << c.flags;
    // Raised from no named window, a box carries the standard title of its type; one without a
    // type carries the program's title.
    static const QHash<MsgDlgType, QString> titles = {{MsgDlgType::Information, "Information"},
                                                      {MsgDlgType::Warning, "Warning"},
                                                      {MsgDlgType::Confirmation, "Confirmation"},
                                                      {MsgDlgType::Error, "Error"}};
    // The table has no entry for Custom, so value() falls back to the program's display name;
    // flags 0x04 and 0x00 take that path.
    EXPECT_EQ(prompter.Messages()[0].caption, titles.value(c.type, QGuiApplication::applicationDisplayName()))
        << std::hex << c.flags;
}

const MsgDlgButtons kOk = MsgDlgButton::OK;
const MsgDlgButtons kYesNo = MsgDlgButton::Yes | MsgDlgButton::No;
const MsgDlgButtons kYesNoCancel = MsgDlgButton::Yes | MsgDlgButton::No | MsgDlgButton::Cancel;

// The low hex digit picks the buttons and the next one the icon: 0x24 is 0x20 (Confirmation) plus
// 0x04 (Yes and No). 0x50 has no type of its own and ends as Custom with OK.
INSTANTIATE_TEST_SUITE_P(
    Foundation, MessageFlags,
    ::testing::Values(FlagCase{0x40, MsgDlgType::Information, kOk}, FlagCase{0x30, MsgDlgType::Warning, kOk},
                      FlagCase{0x24, MsgDlgType::Confirmation, kYesNo},
                      FlagCase{0x23, MsgDlgType::Confirmation, kYesNoCancel},
                      FlagCase{0x44, MsgDlgType::Information, kYesNo}, FlagCase{0x04, MsgDlgType::Custom, kYesNo},
                      FlagCase{0x00, MsgDlgType::Custom, kOk}, FlagCase{0x10, MsgDlgType::Error, kOk},
                      FlagCase{0x01, MsgDlgType::Custom, MsgDlgButtons()},  // unused button codes: none
                      FlagCase{0x50, MsgDlgType::Custom, kOk}));

// Enter answers with the default button: the first one, or the second with MB_DEFBUTTON2, as the
// box of the toolkit shows it.
TEST(MsgBox, EnterAnswersTheDefaultButton)
{
    const struct {
        int flags;
        int answer;
    } cases[] = {{MB_YESNO | MB_ICONQUESTION, mrYes}, {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, mrNo},
                 {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, mrNo}, {MB_OK | MB_ICONINFORMATION, mrOk}};
    for (const auto& c : cases) {
        // MsgBox blocks in its own event loop, so the timer must run before the call. It repeats
        // every 10 ms because the box may not be up at the first tick, and it stops before the key
        // is sent so that one Return goes out per box.
        QTimer enter;
        QObject::connect(&enter, &QTimer::timeout, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                enter.stop();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        enter.start(10);
        EXPECT_EQ(MsgBox("Continue?", QString(), c.flags), c.answer) << std::hex << c.flags;
    }
}

TEST(MsgBox, ReturnsTheStandardResultCodes)
{
    test::ScriptedPrompter prompter;
    for (const int r : {int(mrOk), int(mrCancel), int(mrYes), int(mrNo)})
        prompter.AnswerMessage(r);
    // 42 is not one of the four standard codes, and the fifth call below turns it into 0. The
    // answers are used up in the order they were queued.
    prompter.AnswerMessage(42);  // closed some other way
    EXPECT_EQ(MsgBox("a", "", 0x40), 1);
    EXPECT_EQ(MsgBox("a", "", 0x23), 2);
    EXPECT_EQ(MsgBox("a", "", 0x24), 6);
    EXPECT_EQ(MsgBox("a", "", 0x24), 7);
    EXPECT_EQ(MsgBox("a", "", 0x24), 0);
}

TEST(FillMsg, FillsTheFirstQuestionMarkOnly)
{
    EXPECT_EQ(FillMsg("The file '?' has changed. Do you want to save the changes?", "Smith"),
              "The file 'Smith' has changed. Do you want to save the changes?");
    EXPECT_EQ(FillMsg("?% Complete.", 40), "40% Complete.");
    EXPECT_EQ(FillMsg("'?' and '?'", "a"), "'a' and '?'");
    // Several marks are filled by nesting: the inner call takes the first mark, and the outer call
    // then finds the second one as the first that is left.
    EXPECT_EQ(FillMsg(FillMsg("'?' and '?'", "a"), "b"), "'a' and 'b'");
    EXPECT_EQ(FillMsg("no mark", "x"), "no mark");
    // The dots at the end go as well as the ampersand.
    EXPECT_EQ(StripHotkeyChars("Change Entry &Passcode..."), "Change Entry Passcode");
    EXPECT_EQ(StripHotkeyChars("&Other Language"), "Other Language");
}

// The window to centre over, the size of the box, the space to keep free at the bottom of the
// screen, and the expected top left corner.
struct PlaceCase {
    QRect reference;
    QSize box;
    int margin;
    QPoint expected;
};

class Placement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, CentresAndHoldsOnScreen)
{
    const PlaceCase& c = GetParam();
    EXPECT_EQ(CenterBox(c.reference, c.box, QRect(0, 0, 1024, 768), c.margin), c.expected);
}

// Centring adds half the difference in size: 100 + (600 - 360) / 2 = 220. In the third case the
// centred top would be 645, but 768 - 60 - 120 = 588 is the lowest allowed; without the margin the
// limit is 648 and 645 stands. On the right, 870 is pulled back to 1024 - 360 = 664.
INSTANTIATE_TEST_SUITE_P(
    Foundation, Placement,
    ::testing::Values(PlaceCase{QRect(100, 100, 600, 400), QSize(360, 120), 60, QPoint(220, 240)},
                      PlaceCase{QRect(0, 0, 1024, 768), QSize(361, 121), 60, QPoint(331, 323)},  // halves truncate
                      // near the bottom: the box ends 60 pixels above the screen's edge
                      PlaceCase{QRect(100, 650, 400, 110), QSize(360, 120), 60, QPoint(120, 588)},
                      PlaceCase{QRect(100, 650, 400, 110), QSize(360, 120), 0, QPoint(120, 645)},
                      PlaceCase{QRect(-500, 100, 300, 200), QSize(360, 120), 60, QPoint(0, 140)},  // off the left
                      PlaceCase{QRect(900, 100, 300, 200), QSize(360, 120), 60, QPoint(664, 140)}));

TEST(Placement, BoxSizeFollowsThePixelDensity)
{
    // The size grows with the density from a base of 96: 360 * 120 / 96 = 450. A density of 0
    // counts as 96.
    EXPECT_EQ(MessageBoxSizeFor(96), QSize(360, 120));
    EXPECT_EQ(MessageBoxSizeFor(120), QSize(450, 150));
    EXPECT_EQ(MessageBoxSizeFor(0), QSize(360, 120));
}

TEST(Placement, ABoxFromANamedWindowCarriesItsCaption)
{
    test::ScriptedPrompter prompter;
    QWidget dialog;
    dialog.setObjectName("frmSaveAs");
    dialog.setWindowTitle("Save As");
    dialog.setGeometry(200, 200, 400, 300);
    dialog.show();
    CenterActiveForm(&dialog);
    QWidget unnamed;
    CenterActiveForm(&unnamed);  // an unnamed window is not remembered
    EXPECT_EQ(RememberedForm(), &dialog);

    prompter.AnswerMessage(mrOk);
    MsgBox("Saved.", "", 0x40);
    ASSERT_EQ(prompter.Messages().size(), 1);
    EXPECT_EQ(prompter.Messages()[0].caption, "Save As");
    ASSERT_TRUE(prompter.Messages()[0].topLeft.has_value());
    // The expected corner is worked out from the density of the screen in use, so the check holds
    // on displays of other densities.
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    EXPECT_EQ(*prompter.Messages()[0].topLeft, CenterOverForm(MessageBoxSizeFor(dpi), &dialog));
}

}  // namespace
