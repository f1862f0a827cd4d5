// The texts of live windows collected into the text tree.

#include "tests/translation/TranslationFixture.h"

using namespace pravel;
using namespace pravel::test;

namespace {

// Each line is one case for the collector. Texts are mixed with things that must yield nothing:
// hidden items, a separator, plain numbers, empty captions, the user's data in CurName, and the
// two components whose names start with "std". ItemSave has no caption of its own and takes its
// texts from ActSave, so they must not appear twice.
const char* kSample = R"(TfrmFixture frmSample Caption="Sample Options" layout=vbox
  TActionList Actions
    TAction ActSave Caption="&Save" Hint="Save|Save the file."
  TPopupMenu Popup
    TMenuItem ItemOpen Caption="&Open" Hint="Opens"
    TMenuItem ItemSave Action=ActSave
    TMenuItem ItemHidden Caption="Hidden item" Visible=false
    TMenuItem N1 Caption="-"
  TLabel Title Caption="Level 1"
  TLabel CurName Caption="Smith"
  TLabel Number Caption="12"
  TLabel Hidden Caption="Invisible" Visible=false
  TLabel TwoLines Caption="\nSecond line"
  TPanel Rows layout=form
    TEdit Name Label="Name:"
  TGroupBox Options Caption=" Options " layout=vbox
    TCheckBox Cellular Caption="Cellular" Hint="Dial over GSM"
  TRadioGroup View Caption=" List " Items=[ "Only Differences", "-", "All Data" ] ItemIndex=2
  TComboBox Kind Items=[ "Pulse", "12", "Tone" ] ItemIndex=2
  TPageControl Pages
    TTabSheet General Caption="General"
    TTabSheet Empty
  TButton OKBtn Caption="OK"
  TButton stdCancelBtn Caption="Cancel"
  TButton Blank Caption=""
  TParameter Msges LookUpList=[ "Off=0", "On=1", "=2", "5=5" ]
  TParameter stdHidden LookUpList=[ "Never=0" ]
  TParameter Code ParamName="Access Code" LookUpList=[ "None=0", "Four digits=4" ] ItemCount=2
  TParEdit CodeEdit Parameter=.Code ParamIndex=1
  TParEdit CodeEdit2 Parameter=.Code ParamIndex=2
  TParameter G1 ParamName="Zone" NextColParam=.G2 ItemCount=2
  TParameter G2 ParamName="Type" LookUpList=[ "Fire=1", "Burglar=2" ] ItemCount=2
  TParamGrid Grid Parameter=.G1 FixedColText=[ "No.", "1" ]
  TColListView Files Hint="Click a heading" Columns=[ "File Name=100", "Phone=60" ]
)";

}  // namespace

// Needs no window or fixture, since AcceptLine judges a single line by its text and kind alone.
TEST(TextTreeLines, TextsToTranslateAndWhatIsLeftOut)
{
    const struct {
        // With tkMain the whole trimmed line is the text, and numbers, times and signs without
        // words are refused; "-1" is accepted although "-7" is not. With tkNames only the part
        // before the last equals sign counts: "a=b=3" gives "a=b", "5=5" leaves the number 5 and
        // is refused, and a line without an equals sign is refused too.
        const char* line;
        int kind;
        const char* text;  // nullptr: left out
    } cases[] = {
        {"Level 1", tkMain, "Level 1"},
        {"  padded\t", tkMain, "padded"},
        {"-1", tkMain, "-1"},
        {"12", tkMain, nullptr},
        {"-7", tkMain, nullptr},
        {"$1F", tkMain, nullptr},
        {"0x1f", tkMain, nullptr},
        {"x1F", tkMain, nullptr},
        {"-", tkMain, nullptr},
        {"#3", tkMain, nullptr},
        {"+/-5 dB", tkMain, nullptr},
        {"10:30", tkMain, nullptr},
        {"  ", tkMain, nullptr},
        {"99999999999", tkMain, "99999999999"},  // no 32-bit number: a text
        {"Off=0", tkNames, "Off"},
        {" Two words =3", tkNames, "Two words"},
        {"a=b=3", tkNames, "a=b"},
        {"=2", tkNames, nullptr},
        {"5=5", tkNames, nullptr},
        {"No value", tkNames, nullptr},
    };
    for (const auto& c : cases) {
        QString text;
        const bool accepted = TextTree::AcceptLine(QString::fromUtf8(c.line), c.kind, &text);
        EXPECT_EQ(accepted, c.text != nullptr) << c.line;
        // The second condition keeps a wrongly accepted line, already reported above, from reading
        // a null text.
        if (accepted && c.text) {
            EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.line;
        }
    }
}

TEST_F(TranslationTest, CollectsEveryTranslatableTextOfAWindowInDeclarationOrder)
{
    TfrmFixture& w = Window(QString::fromUtf8(kSample));
    const int index = lang->RegisterFormTexts(QString(), &w, true);
    ASSERT_EQ(index, 0);
    // Keys are component, kind and line number. Line numbers are positions in the source list, so
    // refused lines leave gaps: View has "-" at 1 and goes from 0 to 2, and TwoLines starts at 1
    // because its first line is empty. The edit CodeEdit repeats the name and values of its
    // parameter Code, while CodeEdit2, at ParamIndex 2, adds nothing. The grid follows
    // NextColParam from G1 to G2 and gives each column its own node, Grid~0 for "Zone" and Grid~1
    // for "Type".
    EXPECT_EQ(TreeLines(*lang, index), QStringList({
                                           "FormCap\\1\\0=Sample Options",
                                           "ActSave\\1\\0=&Save",
                                           "ActSave\\2\\0=Save|Save the file.",
                                           "ItemOpen\\1\\0=&Open",
                                           "ItemOpen\\2\\0=Opens",
                                           "Title\\1\\0=Level 1",
                                           "TwoLines\\1\\1=Second line",
                                           "NameLabel\\1\\0=Name:",
                                           "Options\\1\\0=Options",
                                           "Cellular\\1\\0=Cellular",
                                           "Cellular\\2\\0=Dial over GSM",
                                           "View\\1\\0=List",
                                           "View\\2\\0=Only Differences",
                                           "View\\2\\2=All Data",
                                           "Kind\\1\\0=Pulse",
                                           "Kind\\1\\2=Tone",
                                           "General\\1\\0=General",
                                           "OKBtn\\1\\0=OK",
                                           "Msges\\5\\0=Off",
                                           "Msges\\5\\1=On",
                                           "Code\\5\\0=None",
                                           "Code\\5\\1=Four digits",
                                           "CodeEdit\\1\\0=Access Code",
                                           "CodeEdit\\5\\0=None",
                                           "CodeEdit\\5\\1=Four digits",
                                           "G2\\5\\0=Fire",
                                           "G2\\5\\1=Burglar",
                                           "Grid\\1\\0=No.",
                                           "Grid~0\\1\\0=Zone",
                                           "Grid~1\\1\\0=Type",
                                           "Grid~1\\5\\0=Fire",
                                           "Grid~1\\5\\1=Burglar",
                                           "Files\\1\\0=Click a heading",
                                           "Files\\2\\0=File Name",
                                           "Files\\2\\1=Phone",
                                       }));
    // The window's own node comes first and is recorded as a plain TForm, not under its actual
    // class name.
    EXPECT_EQ(lang->Tree().Form(index).components.front().classText, "TForm");
}

TEST_F(TranslationTest, RegistersAWindowOnceUnderItsNameAndOnlyTranslatableOnes)
{
    TfrmFixture& first = Window("TfrmFixture frmFirst Caption=\"First\"\n  TLabel L Caption=\"Text\"\n");
    ASSERT_EQ(lang->RegisterFormTexts(QString(), &first, true), 0);
    const QStringList collected = TreeLines(*lang, 0);
    // Registering the same window again returns the existing index and must not append its texts a
    // second time.
    EXPECT_EQ(lang->RegisterFormTexts(QString(), &first, true), 0);
    EXPECT_EQ(TreeLines(*lang, 0), collected);
    // With no window and false as the last argument the call only looks the name up.
    EXPECT_EQ(lang->RegisterFormTexts("frmFirst", nullptr, false), 0);

    // A window made again under the same name finds its old texts.
    windows.clear();
    // The caption differs on purpose: the tree must still say "First", which shows that the texts
    // come from the earlier collection and not from the new window.
    TfrmFixture& again = Window("TfrmFixture frmFirst Caption=\"Changed\"\n");
    EXPECT_EQ(lang->RegisterFormTexts(QString(), &again, true), 0);
    EXPECT_EQ(TreeLines(*lang, 0), collected);
    // The node now points to the new window, since the one it was collected from has been
    // destroyed.
    EXPECT_EQ(lang->Tree().Form(0).form, &again);

    TfrmFixture& about = Window("TfrmFixture speAbout Caption=\"About\"\n");
    EXPECT_EQ(lang->RegisterFormTexts(QString(), &about, true), -1);
    // An unknown name without a window gives -1 whatever the last argument is.
    EXPECT_EQ(lang->RegisterFormTexts("frmMissing", nullptr, true), -1);
    EXPECT_EQ(lang->RegisterFormTexts("frmNever", nullptr, false), -1);
    // The refused registrations leave no empty nodes behind.
    EXPECT_EQ(lang->FormNodeCount(), 1);
}

TEST_F(TranslationTest, EachWindowGetsItsOwnNodesAndScreensAndEmptyCaptionsGiveNoCaption)
{
    TfrmFixture& a = Window("TfrmFixture frmA Caption=\"Alpha\"\n");
    TfrmFixture& b = Window("TfrmFixture frmB Caption=\"Beta\"\n");
    // This window has a caption, yet its node holds only the label: a docked screen's caption is
    // not collected.
    TfrmFixture& screen = Window("TfrmFixture panTest_2 Caption=\"Screen\"\n  TLabel L Caption=\"Zones\"\n");
    TfrmFixture& empty = Window("TfrmFixture frmEmpty Caption=\"\"\n  TLabel L Caption=\"Only this\"\n");
    // The only text is a number, so nothing is left to translate and the window gets no node. An
    // empty caption alone is no obstacle, as frmEmpty shows.
    TfrmFixture& nothing = Window("TfrmFixture frmNothing Caption=\"\"\n  TLabel L Caption=\"42\"\n");
    EXPECT_EQ(lang->RegisterFormTexts(QString(), &a, true), 0);
    EXPECT_EQ(lang->RegisterFormTexts(QString(), &b, true), 1);
    EXPECT_EQ(lang->RegisterFormTexts(QString(), &screen, true), 2);
    EXPECT_EQ(lang->RegisterFormTexts(QString(), &empty, true), 3);
    EXPECT_EQ(lang->RegisterFormTexts(QString(), &nothing, true), -1);
    EXPECT_EQ(TreeLines(*lang, 0), QStringList({"FormCap\\1\\0=Alpha"}));
    EXPECT_EQ(TreeLines(*lang, 1), QStringList({"FormCap\\1\\0=Beta"}));
    EXPECT_EQ(TreeLines(*lang, 2), QStringList({"L\\1\\0=Zones"}));
    EXPECT_EQ(TreeLines(*lang, 3), QStringList({"L\\1\\0=Only this"}));
}

TEST_F(TranslationTest, ACollectedAgainWindowBecomesTheLastAndTheOthersMoveUp)
{
    TfrmFixture& a = Window("TfrmFixture frmA Caption=\"Alpha\"\n");
    TfrmFixture& screen = Window("TfrmFixture panWLess_10 Caption=\"\"\n  TLabel Zone Caption=\"Zone 32\"\n");
    TfrmFixture& b = Window("TfrmFixture frmB Caption=\"Beta\"\n");
    lang->RegisterFormTexts(QString(), &a, true);
    lang->RegisterFormTexts(QString(), &screen, true);
    lang->RegisterFormTexts(QString(), &b, true);
    // Changes the live label after collection, so the new text can reach the tree only by reading
    // the window again.
    screen.findChild<QLabel*>("Zone")->setText("Zone 34");
    // The order was frmA 0, the screen 1, frmB 2. Reloading takes the screen's node out and
    // appends it, giving frmA 0, frmB 1, the screen 2, so indexes obtained before a reload are no
    // longer valid.
    EXPECT_EQ(lang->ReloadFormTexts(&screen), 2);
    EXPECT_EQ(lang->RegisterFormTexts("frmB", nullptr, false), 1);
    EXPECT_EQ(TreeLines(*lang, 2), QStringList({"Zone\\1\\0=Zone 34"}));
    // Texts added after the re-collection go to their own window's node.
    TfrmFixture& c = Window("TfrmFixture frmC Caption=\"Gamma\"\n");
    // The new node must follow the moved one at 3 and hold only its own caption.
    EXPECT_EQ(lang->RegisterFormTexts(QString(), &c, true), 3);
    EXPECT_EQ(TreeLines(*lang, 3), QStringList({"FormCap\\1\\0=Gamma"}));
}

TEST_F(TranslationTest, TheMainWindowBringsTheNumberedAndTheEditorMessages)
{
    // The name MainForm is what brings in the message texts; the resource itself contributes just
    // one label.
    TfrmFixture& w = Window("TfrmFixture MainForm Caption=\"Pravel\"\n  TLabel L Caption=\"Name\"\n");
    ASSERT_EQ(lang->RegisterFormTexts(QString(), &w, true), 0);
    const QStringList lines = TreeLines(*lang, 0);
    EXPECT_TRUE(lines.contains("NS12\\1\\0=" + MsgTable[12])) << MsgTable[12].toStdString();
    // A message of several lines is split like a caption, so its second line has line number 1.
    EXPECT_TRUE(lines.contains("NS95\\1\\1=Please enter the date again."));
    EXPECT_TRUE(lines.contains("NPS0\\1\\0=" + EditMessages[0]));
    EXPECT_TRUE(lines.contains("NPS3\\1\\0=No."));
    // EditMessages has seven entries, but the one at index 4 must not reach the tree.
    EXPECT_FALSE(lines.join('\n').contains("NPS4"));
    EXPECT_FALSE(lines.join('\n').contains("FormCap"));
    // The messages come before the window's own components, so the label is last.
    EXPECT_EQ(lines.last(), "L\\1\\0=Name");
}
