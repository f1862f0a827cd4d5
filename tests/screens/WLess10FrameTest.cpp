// The frame of the newest wireless screen (panel types 10 and 15) over the test data module and
// the newest map: the users grid, the camera and zone checks, the callback number, the key rules
// of the shared editors, and the layout helpers.

#include "foundation/StartupValues.h"
#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "screens/WLe10Temp.h"
#include "screens/WLess10.h"

#include "tests/screens/WLess10Fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

using namespace pravel;
using namespace pravel::test;

namespace {

class WLe10Frame : public WLess10ScreenTest {
protected:
    WLe10Frame()
    {
        // Only one test turns the edition on, but it is a process-wide flag, so the value found
        // here is kept for the destructor to restore.
        savedUS_ = USEdition;
        // The addresses of the packed values are process-wide; an earlier test that adapted the
        // screen to a GPRS firmware leaves them moved.
        wle10::Addresses() = wle10::BitAddresses();
        // With every byte zero, a value a test reads back comes from what it wrote or from what
        // the screen did.
        data1.ParData->SetBuffer(QByteArray(kImageSize, '\0'));
        data1.ParData->SetModified(false);
    }
    ~WLe10Frame() override
    {
        // The screen goes before the flag is restored, so it never outlives the edition it was
        // working under.
        screen.reset();
        USEdition = savedUS_;
    }

    // Shown and active, its grids filled from the image.
    TpanWLess_10& Shown()
    {
        TpanWLess_10& s = Screen();
        // Focus only moves inside an active window, so the window is activated first; the tests of
        // focus and of in-place editors rely on it.
        ShowActive(s);
        s.LoadEditors();
        return s;
    }
    TParamGrid* Grid(const char* name)
    {
        // A missing grid is reported here but still returned as null, since a fatal assertion
        // cannot be used in a function that returns a value. Callers assert on the pointer before
        // they use it.
        TParamGrid* g = Screen().grid(name);
        EXPECT_NE(g, nullptr) << "the form has no grid " << name;
        return g;
    }
    TParEdit* Editor(const char* name)
    {
        // As with Grid, null comes back after the failure is recorded, and the caller has to stop.
        TParEdit* e = Screen().edit(name);
        EXPECT_NE(e, nullptr) << "the form has no editor " << name;
        return e;
    }
    void SetWord(int address, quint32 value)
    {
        for (int i = 0; i < 4; ++i)
            SetByte(address + i, int(value >> (8 * i)) & 0xFF);
    }

private:
    bool savedUS_ = false;
};

}  // namespace

// --- the form ----------------------------------------------------------------------------------------

TEST_F(WLe10Frame, EveryControlTheFrameNamesIsInTheForm)
{
    const char* const names[] = {
        "Panes", "General", "GenScrollBox", "UManGB", "Users", "PravelAccCode", "MedicalGroupBox", "Zones",
        "CamerasGrid", "ZoneNum", "CBTelNo", "GroupBoxLAN", "SDC_TOutSS", "SDC_TOutMM", "GeNMTiOut_HH",
        "GeNMTiOut_MM",
        // the key rules' controls
        "SimCreMsg", "DeSKey", "DeKFob", "DeKPad", "WLRepDev", "DeWLExp", "DeWSirGrd", "Baner", "SyP2_Desc",
        "SyP1_Desc", "SyAlMemRes", "SyShoCut8", "SyCCC", "SyAutoReg", "PgmDescrGrd", "InCPID", "InEPWord",
        "InPrIPAddr", "InApn", "InUsName", "InPWord", "HA", "Commun", "ServiceTel", "SMSCe",
        "VoiceMessGrd", "ParamGrid3", "SpTelGrd", "ParEdit9", "ParEdit12"};
    for (const char* name : names)
        EXPECT_NE(Screen().Component(QLatin1String(name)), nullptr) << name;
    // Named by the key rule of names only, with no parameter anywhere: the form has no place for
    // it yet. Once it has, it belongs in the table above and in the key-rule test.
    EXPECT_EQ(Screen().Component(QStringLiteral("ParEdit62")), nullptr) << "ParEdit62 is in the form now";
    const char* const tabs[] = {"General", "TabSheetZones", "Zo2W", "CommTab", "OtherPho", "TabSheet3", "TabSheet8",
                                "TabSheet4", "SystemTS", "PGMnTimers", "ArmDisTab", "Internet", "HA_TS", "Produc"};
    // The count is fatal because the loop below dereferences every page by index; with fewer than
    // 14 pages, widget(i) would be null.
    ASSERT_EQ(Screen().Panes()->count(), 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(Screen().Panes()->widget(i)->objectName(), tabs[i]);
}

TEST_F(WLe10Frame, TheKeyRulesAreWiredToTheirControls)
{
    // Typed names go to the panel in capitals (language class 1 here).
    const char* const upper[] = {"Users", "Zones", "SimCreMsg", "DeSKey", "DeKFob", "DeKPad", "WLRepDev", "DeWLExp",
                                 "DeWSirGrd", "Baner", "SyP2_Desc", "SyP1_Desc", "SyAlMemRes", "SyShoCut8", "SyCCC",
                                 "SyAutoReg", "PgmDescrGrd", "InCPID", "InEPWord", "InPrIPAddr", "InApn", "InUsName",
                                 "InPWord", "HA"};
    // Grids and editors keep their key handlers separately, so the control's type decides where to
    // look. A missing control or one of another type gives an empty handler, which the assertions
    // in the loops catch.
    const auto handler = [this](const char* name) -> KeyPressHandler {
        QObject* o = Screen().Component(QLatin1String(name));
        if (auto* g = qobject_cast<TParamGrid*>(o))
            return g->OnKeyPress();
        if (auto* e = qobject_cast<TParEdit*>(o))
            return e->OnKeyPress();
        return nullptr;
    };
    for (const char* name : upper) {
        KeyPressHandler h = handler(name);
        ASSERT_TRUE(h) << name;
        QChar key = QLatin1Char('a');
        // The handler takes the key by reference and changes it in place, so it can be called
        // directly, without focus or a key event.
        h(Screen().Component(QLatin1String(name)), key);
        EXPECT_EQ(key, QLatin1Char('A')) << name;
    }
    // Telephone numbers: pause and tone keys.
    const char* const phones[] = {"Commun", "CBTelNo", "ServiceTel", "SMSCe", "VoiceMessGrd", "ParamGrid3", "SpTelGrd",
                                  "ParEdit9", "ParEdit12"};
    for (const char* name : phones) {
        KeyPressHandler h = handler(name);
        ASSERT_TRUE(h) << name;
        // Only editors get a trial key. For a grid the result depends on the current column, so
        // here it is enough that a handler is set; TelephoneKeys tries the columns.
        if (qobject_cast<TParEdit*>(Screen().Component(QLatin1String(name)))) {
            QChar key = QLatin1Char('p');
            h(Screen().Component(QLatin1String(name)), key);
            EXPECT_EQ(key, QLatin1Char('P')) << name;
        }
    }
}

TEST_F(WLe10Frame, AccessLevelsHideTheUsersOrThePages)
{
    TpanWLess_10& level2 = Screen();
    level2.HideByAccessLevel(2);
    EXPECT_TRUE(level2.UManGB()->isHidden());
    EXPECT_TRUE(level2.PravelAccCode()->isHidden());
    // The caption is found through its buddy link, not by name. Counting the labels keeps the test
    // from passing when no label points to the editor and the loop checks nothing.
    int labels = 0;
    for (QLabel* label : level2.findChildren<QLabel*>()) {
        if (label->buddy() == level2.PravelAccCode()) {
            ++labels;
            EXPECT_TRUE(label->isHidden()) << label->text().toStdString();
        }
    }
    EXPECT_GT(labels, 0) << "the access code's caption";
    for (int i = 0; i < level2.Panes()->count(); ++i)
        EXPECT_TRUE(level2.Panes()->isTabVisible(i)) << i;

    // Hiding is not undone by a second call with another level, so level 4 starts from a fresh
    // screen. The reference level2 is dead from here on.
    screen.reset();
    TpanWLess_10& level4 = Screen();
    // Page 3 is hidden beforehand to show that the access level does not bring back a page that
    // was already hidden.
    level4.Panes()->setTabVisible(3, false);
    level4.HideByAccessLevel(4);
    EXPECT_TRUE(level4.UManGB()->isHidden());
    EXPECT_FALSE(level4.PravelAccCode()->isHidden()) << "only the group";
    // At level 4 the first page alone stays visible, while level 2 above leaves every page in
    // place.
    for (int i = 0; i < level4.Panes()->count(); ++i)
        EXPECT_EQ(level4.Panes()->isTabVisible(i), i == 0) << i;
}

TEST_F(WLe10Frame, TheScreenDerivesTheTempValuesOfTheImageInParData)
{
    SetByte(167, 125);
    // 0x05 has bit 0 set and bit 1 clear, which is read below as Yes for the first item and No for
    // the second.
    SetByte(246, 0x05);
    Screen().DeriveTempValues();
    EXPECT_EQ(data1.Temp->Bytes()[22], 20) << "siren cut-off minutes";
    EXPECT_EQ(data1.Temp->Bytes()[23], 5);
    EXPECT_EQ(Read("CoCCont", 1), "Yes");
    EXPECT_EQ(Read("CoCCont", 2), "No");
    // Deriving fills the Temp module from the image and must not mark the file as changed.
    EXPECT_FALSE(data1.ParData->Modified());
}

// --- users ------------------------------------------------------------------------------------------

TEST_F(WLe10Frame, EnteringTheUsersGridTellsTheRowOffset)
{
    TpanWLess_10& s = Shown();
    TParamGrid* users = Grid("Users");
    ASSERT_NE(users, nullptr);
    const struct {
        int row;
        int offset;
    } cases[] = {{26, 1}, {27, 2}, {28, 0}, {25, 0}, {10, -15}};
    // Rows 10, 25, 26 and 27 give the row less 25, so row 10 gives -15 and row 27 gives 2. Row 28
    // is past that range and gives 0 again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Cell(users, 1, c.row);
        // Focus is moved away first so that the grid is really entered afterwards. Leaving sets
        // the offset to 0, and each pass checks that before entering again.
        s.PravelAccCode()->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(s.UserRowOffset(), 0) << "left";
        users->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(s.UserRowOffset(), c.offset);
    }
}

TEST_F(WLe10Frame, TheCodeColumnRefusesShortAndDuplicateCodes)
{
    // The master and installer codes are never empty in a file (an empty one would be 0, below
    // their range).
    Write("UserCode", 1, "1234");
    // Items 1 and 32 are the two codes whose rows get a different upper limit further down.
    Write("UserCode", 32, "5678");
    Write("UserCode", 5, "9999");
    TpanWLess_10& s = Shown();
    TParamGrid* users = Grid("Users");
    ASSERT_NE(users, nullptr);
    TParEdit* ed = Cell(users, 2, 3);
    // The index is set when a cell of the code column is selected and turns on the duplicate test
    // for the entry; 101 is its value outside the US edition.
    EXPECT_EQ(ed->DifferIndex(), 101);
    EXPECT_EQ(Param("UserCode")->MaxValue(), 0);

    prompter.AnswerMessage(1);
    // Enter returns true when the entry is refused. "12" fails on its length, "1234" because item
    // 1 already holds it, and "4321" passes both tests and is stored.
    EXPECT_TRUE(Enter(ed, "12"));
    prompter.AnswerMessage(1);
    EXPECT_TRUE(Enter(ed, "1234"));
    EXPECT_EQ(prompter.MessageTexts(), QStringList({s.Msg(1), "Passcode '1234' already exists. Enter a different passcode."}));
    EXPECT_EQ(s.Msg(1), "Only 4 digit Access Codes are acceptable.");
    EXPECT_FALSE(Enter(ed, "4321"));
    EXPECT_EQ(Read("UserCode", 3), "4321");

    // The limit sits on the parameter shared by all rows, so it follows the selected cell: 9999 on
    // rows 1 and 32, 0 on the others. A change to the select handler must set it both ways, or a
    // limit from row 32 would stay in force on row 31.
    Cell(users, 2, 1);
    EXPECT_EQ(Param("UserCode")->MaxValue(), 9999) << "the master code";
    Cell(users, 2, 32);
    EXPECT_EQ(Param("UserCode")->MaxValue(), 9999);
    Cell(users, 2, 31);
    EXPECT_EQ(Param("UserCode")->MaxValue(), 0);
    // Back in the name column the index must be cleared, or names would be put through the
    // duplicate test for codes.
    Cell(users, 1, 31);
    EXPECT_EQ(users->PEditor()->DifferIndex(), 0) << "names are no codes";
}

TEST_F(WLe10Frame, TheUSEditionComparesTheStoredCodes)
{
    // Set before the screen is built, so that the whole test runs under the edition.
    USEdition = true;
    Write("UserCode", 1, "1234");
    Shown();
    TParamGrid* users = Grid("Users");
    ASSERT_NE(users, nullptr);
    // The cell shows stars while the image still holds 1234. A comparison of cell texts would let
    // the duplicate through, so the US edition uses index 357 in place of 101.
    users->SetEditText(2, 1, "****");
    TParEdit* ed = Cell(users, 2, 3);
    EXPECT_EQ(ed->DifferIndex(), 357);
    prompter.AnswerMessage(1);
    EXPECT_TRUE(Enter(ed, "1234")) << "the masked cell does not hide the stored code";
    EXPECT_EQ(prompter.Messages().size(), 1);
}

TEST_F(WLe10Frame, ADisabledUserCellIsNotSelected)
{
    Shown();
    TParamGrid* users = Grid("Users");
    ASSERT_NE(users, nullptr);
    // Starting from the name column leaves the index at 0, so a refused move into the code column
    // that still set it would be noticed.
    Cell(users, 1, 4);
    users->CellSetEnabled(2, 4, false, false);
    EXPECT_FALSE(users->SelectCell(2, 4));
    EXPECT_EQ(users->PEditor()->DifferIndex(), 0) << "a refused cell changes nothing";
}

// --- cameras and zones ------------------------------------------------------------------------------

TEST_F(WLe10Frame, CameraZoneListsArePackedAndAdjusted)
{
    // Zone 7 holds a camera detector of camera 2.
    Write("RNZone", 7, "32000007");
    // The stored camera number counts from 0, so 1 stands for camera 2, which is row 2 of the
    // grid.
    Write("ZoCamNu", 7, "1");
    Shown();
    TParamGrid* cameras = Grid("CamerasGrid");
    ASSERT_NE(cameras, nullptr);
    // Grid columns count from 1 and the parameter list from 0. A parameter that is not in the list
    // gives -1 + 1 = 0, which the next assertion refuses.
    const int col = cameras->ColParams().indexOf(Param("ZoCaZoAsn")) + 1;
    ASSERT_GT(col, 0);
    const struct {
        const char* text;
        int row;
        const char* packed;
        bool adjusted;
    } cases[] = {
        {"3,3,40,0,x,5", 2, "00000503", true},
        {"1,2,3,4,5", 2, "04030201", true},
        {"34,1", 1, "00000122", false},
        {"7,8", 2, "00000008", true},  // its own camera
        {"7,8", 3, "00000807", false},
    };
    // Each zone takes one byte, the first one lowest: "34,1" becomes 0x22 and 0x01, packed as
    // 00000122. In the first case the second 3, 40, 0 and x are dropped and 3 and 5 remain. Five
    // zones are cut to the first four. Zone 7 is dropped in row 2, whose own detector it is, but
    // kept in row 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Cell(cameras, col, c.row);
        QString text = QLatin1String(c.text);
        const qsizetype before = prompter.Messages().size();
        // An answer is queued only where a message is due, and the count below fails if one
        // appears for a list that needed no change.
        if (c.adjusted)
            prompter.AnswerMessage(1);
        Screen().CamerasGridBeforeUpdate(cameras, text);
        EXPECT_EQ(text, c.packed);
        ASSERT_EQ(prompter.Messages().size(), before + (c.adjusted ? 1 : 0));
        if (c.adjusted) {
            EXPECT_EQ(prompter.Messages().back().text,
                      "Camera's zone assignment shall be adjusted. Please, verify the result.");
            EXPECT_EQ(prompter.Messages().back().type, MsgDlgType::Information);
        }
    }
}

TEST_F(WLe10Frame, ASecond24HourXZoneIsRefused)
{
    // Zone types start at byte 80 with two bytes for each zone, so zone 4 is at 80 + 3 * 2 = 86.
    SetByte(80 + 3 * 2, 8);  // zone 4: 24HR-X
    TpanWLess_10& s = Shown();
    TParamGrid* zones = Grid("Zones");
    ASSERT_NE(zones, nullptr);
    TParEdit* ed = Cell(zones, 2, 6);
    // The answer is queued before the list opens, because the refusal may come as soon as the line
    // is picked.
    prompter.AnswerMessage(1);
    ed->ViewCombo();
    QListWidget* list = ed->ComboList();
    ASSERT_NE(list, nullptr);
    list->setCurrentRow(8);
    ed->ComboClick();
    QApplication::setActiveWindow(s.window());
    // True means the entry is refused. The stored type of zone 6 must still be 0 and the duplicate
    // index cleared again.
    EXPECT_TRUE(ed->ErrorCheck());
    EXPECT_EQ(prompter.MessageTexts(), QStringList{"'24HR-X' Zone already exists. Enter a different Zone Type."});
    EXPECT_EQ(Param("ZoType")->GetIntValue(6), 0) << "nothing written";
    EXPECT_EQ(ed->DifferIndex(), 0);
    ed->SetText();  // the installer gives up the entry

    // Another type is no duplicate test.
    Cell(zones, 2, 6);
    Choose(zones->PEditor(), "Fire");
    EXPECT_EQ(Param("ZoType")->GetIntValue(6), 6);
}

// --- callback number -------------------------------------------------------------------------------

TEST_F(WLe10Frame, ACallbackNumberWithABlankIsCutAtTheBlank)
{
    Write("CoCBTel", 1, "1234 56");
    // Cutting the number writes to the image, but it only tidies what was stored. Both starting
    // states are tried, because the mark has to be kept as it was, neither set nor cleared.
    for (bool modified : {false, true}) {
        SCOPED_TRACE(modified);
        data1.ParData->SetModified(modified);
        TParEdit* cb = Editor("CBTelNo");
        ASSERT_NE(cb, nullptr);
        // Showing the value is what triggers the cut, in the editor and in the image alike.
        cb->SetText();
        EXPECT_EQ(cb->text(), "1234");
        EXPECT_EQ(Read("CoCBTel"), "1234");
        EXPECT_EQ(data1.ParData->Modified(), modified) << "the mark as it was";
        // The pass has shortened the stored number, so the blank is put back for the next one.
        Write("CoCBTel", 1, "1234 56");
    }
}

TEST_F(WLe10Frame, TelephoneKeys)
{
    TpanWLess_10& s = Screen();
    // The handler is called directly with the control as sender, because the sender and, for a
    // grid, its current column decide which keys are changed. What comes back is the character
    // that would be typed.
    const auto press = [&s](QObject* sender, char c) {
        QChar key = QLatin1Char(c);
        s.CBTelNoKeyPress(sender, key);
        return key.toLatin1();
    };
    TParEdit* cb = Editor("CBTelNo");
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(press(cb, 'p'), 'P');
    EXPECT_EQ(press(cb, 't'), 'T');
    EXPECT_EQ(press(cb, 'a'), 'a');
    TParamGrid* g = Grid("Commun");
    ASSERT_NE(g, nullptr);
    Shown();
    Cell(g, 1, 1);
    EXPECT_EQ(press(g, 'p'), 'P');
    EXPECT_EQ(press(g, 'a'), 'a');
    // Column 4 exists only when the grid has more than four columns. There the letters a to f
    // become capitals, g stays, and the pause key of the number column has no effect.
    if (g->ColCount() > 4) {
        Cell(g, 4, 1);
        EXPECT_EQ(press(g, 'a'), 'A');
        EXPECT_EQ(press(g, 'f'), 'F');
        EXPECT_EQ(press(g, 'g'), 'g');
        EXPECT_EQ(press(g, 'p'), 'p') << "pause and tone only in the number column";
    }
}

TEST_F(WLe10Frame, TypedNamesAreCapitalsUnlessTheLanguageIsOfClass20)
{
    TpanWLess_10& s = Screen();
    // An accented letter shows that the change to capitals is not limited to the letters a to z.
    QChar key = QChar(0x00E9);
    s.UsersKeyPress(nullptr, key);
    EXPECT_EQ(key, QChar(0x00C9));
    QString text = QStringLiteral("abc");
    s.UsersBeforeUpdate(Grid("Users"), text);
    EXPECT_EQ(text, "abc") << "only class 20 fits the names to the display";
}

// --- layout helpers ---------------------------------------------------------------------------------

TEST_F(WLe10Frame, ColumnCountFollowsTheChain)
{
    // The count starts at 1 for the heading column and adds one for each parameter in the chain:
    // UserCode alone gives 2, UserName followed by UserCode gives 3.
    EXPECT_EQ(TpanWLess_10::ColumnCountOf(nullptr), 1);
    EXPECT_EQ(TpanWLess_10::ColumnCountOf(Param("UserCode")), 2);
    EXPECT_EQ(TpanWLess_10::ColumnCountOf(Param("UserName")), 3);
    TParameter a, b;
    // a leads to b and b back to a. The walk has to stop at the second visit to a, giving 1 + 2 =
    // 3; without that stop it would never end.
    a.SetNextColParam(&b);
    b.SetNextColParam(&a);
    EXPECT_EQ(TpanWLess_10::ColumnCountOf(&a), 3) << "a chain back into itself is counted once";
}

TEST_F(WLe10Frame, RestackClosesTheGapsOfHiddenControlsPlacedByHand)
{
    QWidget parent;
    auto* e1 = new TParEdit(&parent);
    auto* e2 = new TParEdit(&parent);
    auto* box = new QGroupBox(&parent);
    auto* e3 = new TParEdit(&parent);
    auto* label = new QLabel(&parent);
    auto* tail = new QLabel(&parent);
    tail->setGeometry(10, 500, 80, 20);
    e1->setGeometry(10, 10, 80, 20);
    e2->setGeometry(10, 35, 80, 20);
    box->setGeometry(5, 60, 200, 50);
    e3->setGeometry(10, 115, 80, 20);
    label->setGeometry(10, 140, 80, 20);
    parent.show();
    e2->hide();
    // The step is 25, so the place after e1 is 10 + 25 = 35. The hidden e2 takes none, and the box
    // moves up from 60 to 35. A box uses its own height of 50 plus 4, which puts e3 at 89 and the
    // label at 114.
    Screen().RestackControls({e1, e2, box, e3, label, nullptr, tail}, 25);
    EXPECT_EQ(e1->y(), 10);
    EXPECT_EQ(box->y(), 35) << "into the hidden editor's place";
    EXPECT_EQ(box->x(), 5);
    EXPECT_EQ(e3->y(), 35 + 50 + 4);
    EXPECT_EQ(label->y(), 35 + 50 + 4 + 25) << "other controls move but take no room";
    EXPECT_EQ(tail->y(), 500) << "the list ends at the empty entry";

    // Within 4 pixels a control stays.
    e2->show();
    // e2 is 2 pixels off its computed place and the box at most 4, so both are left alone.
    e2->move(10, 37);
    box->move(5, 64);
    Screen().RestackControls({e1, e2, box}, 25);
    EXPECT_EQ(e2->y(), 37);
    EXPECT_EQ(box->y(), 64);

    // A layout places its own controls.
    QWidget laidOut;
    auto* layout = new QVBoxLayout(&laidOut);
    auto* f1 = new TParEdit;
    auto* f2 = new TParEdit;
    layout->addWidget(f1);
    layout->addWidget(f2);
    laidOut.resize(200, 200);
    laidOut.show();
    // The layout sets the geometry only when events are processed; recorded earlier, it would not
    // be the final one.
    QCoreApplication::processEvents();
    const QRect before = f2->geometry();
    // The large step makes a move by hand easy to notice.
    Screen().RestackControls({f1, f2}, 100);
    EXPECT_EQ(f2->geometry(), before);
    // An empty list and one that starts with the empty entry have nothing to place, and both calls
    // must simply return.
    Screen().RestackControls({}, 25);
    Screen().RestackControls({nullptr, e1}, 25);
}

TEST_F(WLe10Frame, AWirelessExpanderNeedsFeature66AndItsKind)
{
    TpanWLess_10& s = Screen();
    Write("RNWLExp", 1, "60000001");
    Write("RNWLExp", 2, "45000002");
    const QString with66 = "S5.01.01";
    const QString without = "S5.01.00";
    // The numbers 1 to 16 are shared between two expanders, eight each: 1 to 8 ask for the first,
    // 9 to 16 for the second, and 0 and 17 belong to neither. The serial's leading 60 marks the
    // accepted kind, so 9 fails while the second serial starts with 45 and 16 succeeds once it
    // starts with 60.
    EXPECT_TRUE(s.HasWirelessExpander(with66, 1));
    EXPECT_TRUE(s.HasWirelessExpander(with66, 8));
    EXPECT_FALSE(s.HasWirelessExpander(with66, 9)) << "the second expander is another kind";
    EXPECT_FALSE(s.HasWirelessExpander(with66, 0));
    EXPECT_FALSE(s.HasWirelessExpander(with66, 17));
    EXPECT_FALSE(s.HasWirelessExpander(without, 1));
    Write("RNWLExp", 2, "60123456");
    EXPECT_TRUE(s.HasWirelessExpander(with66, 16));
}

TEST_F(WLe10Frame, ZonesColumnWidths)
{
    TParamGrid* zones = Grid("Zones");
    ASSERT_NE(zones, nullptr);
    Screen().SetZonesColWidths(zones->ColCount());
    ShowActive(Screen());
    // The table's own column index counts from 0 without the heading column, so 0 here is the
    // grid's column 1.
    EXPECT_GT(zones->columnWidth(0), zones->columnWidth(1)) << "the descriptor is the widest column";
}
