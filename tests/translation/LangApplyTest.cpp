// The default and the alternative texts written back into live windows.

#include "tests/translation/TranslationFixture.h"

#include "foundation/Notify.h"

#include <QEvent>

using namespace pravel;
using namespace pravel::test;

namespace {

// frmCommSet is a window of the form registry, so that its alternative-language byte shows.
const char* kDialog = R"(TfrmFixture frmCommSet Caption="Sample Options" layout=vbox
  TActionList Actions
    TAction ActSave Caption="&Save" Hint="Save|Save the file."
  TPopupMenu Popup
    TMenuItem ItemOpen Caption="&Open"
    TMenuItem ItemSave Action=ActSave
  TLabel Title Caption="Level 1"
  TLabel Lines Caption="First\n12\nThird\n99"
  TGroupBox Options Caption="Options" layout=vbox
    TCheckBox Cellular Caption="Cellular" Hint="Dial over GSM"
  TRadioGroup View Caption=" List " Items=[ "Only Differences", "-", "All Data" ] ItemIndex=2
  TComboBox Kind Items=[ "Pulse", "12", "Tone" ] ItemIndex=2
  TPageControl Pages
    TTabSheet General Caption="General"
  TButton OKBtn Caption="OK"
  TParameter Msges LookUpList=[ "Off=0", "On=1", "=2", "5=5", "Spare=6" ]
  TParameter Code ParamName="Access Code" ItemCount=1
  TParEdit CodeEdit Parameter=.Code
  TParameter G1 ParamName="Zone" NextColParam=.G2 ItemCount=2
  TParameter G2 ParamName="Type" LookUpList=[ "Fire=1", "Burglar=2" ] ItemCount=2
  TParamGrid Grid Parameter=.G1 FixedColText=[ "No.", "1" ]
  TColListView Files Hint="Click a heading" Columns=[ "File Name=100", "Phone=60" ]
)";

// The button and label repeat two texts of the first dialog under the same component names, so the
// two windows can be compared when a section speaks for just one of them.
const char* kOther = R"(TfrmFixture frmOther Caption="Other"
  TButton OKBtn Caption="OK"
  TLabel Title Caption="Level 1"
)";

// Each entry is the default text, a tab and the alternative. A text with no entry, such as
// "Burglar" or "Spare", keeps its default. " List " is found under "List" and gets its outer
// spaces back.
const QStringList kDictionary = {
    "&Save\t&Speichern",     "Save|Save the file.\tSpeichern|Datei speichern.",
    "&Open\t&Öffnen",        "Level 1\tStufe 1",
    "First\tErste",          "Third\tDritte",
    "Options\tOptionen",     "Cellular\tMobil",
    "Dial over GSM\tÜber GSM wählen",
    "List\tListe",           "Only Differences\tNur Unterschiede",
    "All Data\tAlle Daten",  "Pulse\tPuls",
    "Tone\tTon",             "General\tAllgemein",
    "OK\tGut",               "Off\tAus",
    "On\tEin",               "Access Code\tZugangscode",
    "Zone\tBereich",         "Type\tArt",
    "Fire\tFeuer",           "No.\tNr.",
    "Click a heading\tSpalte anklicken",
    "File Name\tDateiname",  "Phone\tTelefon",
    "Sample Options\tBeispiel",
};

}  // namespace

// Walks two open windows through alternative, default, alternative and default again, and compares
// the texts they show after each switch.
TEST_F(TranslationTest, WritesTheAlternativeTextsAndTheDefaultsComeBackExactly)
{
    QStringList lines = kDictionary;
    // The empty line ends the dictionary and the header opens the window's own entries, keyed by
    // component, kind and index. View\2\2 is item 2 of the radio group, "All Data", so it shows
    // "Alles" where the dictionary alone would give "Alle Daten".
    lines << "" << "[frmCommSet]" << "OKBtn\\1\\0=Jawohl" << "Title\\1\\0=" << "View\\2\\2=Alles";
    WriteLang(lines);
    TfrmFixture& dialog = Window(QString::fromUtf8(kDialog));
    TfrmFixture& other = Window(QString::fromUtf8(kOther));
    // These snapshots are the reference for the exact comparisons below, so they have to be taken
    // before the first switch.
    const QStringList dialogBefore = ShownTexts(dialog);
    const QStringList otherBefore = ShownTexts(other);
    lang->LoadTranslations();
    // Both windows were built before the load, and each accounts for one node.
    ASSERT_EQ(lang->FormNodeCount(), 2);

    Switch(true);
    const QStringList shown = ShownTexts(dialog);
    // Each string must equal a whole line of the list, so a partly translated line does not pass.
    // ItemOpen has no hint, and its middle field follows the caption without the "&". The "#2" is
    // the ItemIndex, which must survive the rewriting of the items.
    for (const char* expected : {
             "title=Beispiel",
             "ActSave action=&Speichern|Speichern|Datei speichern.",
             "ItemOpen action=&Öffnen|Öffnen|",
             "ItemSave action=&Speichern|Speichern|Datei speichern.",
             "Title label=Stufe 1",                      // an empty window entry leaves the dictionary's
             "Lines label=Erste\n12\nDritte\n99",        // uncollected lines stay as they were
             "Options group= Optionen ",                 // a frame's caption keeps the frame's line apart
             "Cellular button=Mobil|Über GSM wählen",
             "View radio= Liste |Nur Unterschiede|-|Alles #2",  // the window's own entry wins
             "Kind combo=Puls|12|Ton #2",                // the chosen item stays chosen
             "Pages tab=Allgemein",
             "OKBtn button=Jawohl|",
             "Msges parameter=|Aus=0|Ein=1|=2|5=5|Spare=6|",
             "Code parameter=Zugangscode||",
             "G1 parameter=Bereich||",
             "G2 parameter=Art|Feuer=1|Burglar=2|",      // Burglar has no alternative
             "Grid grid=Nr.|1",
             "Files list=Spalte anklicken|Dateiname|Telefon",
         })
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected << "\n" << shown.join('\n').toStdString();
    // The same text on another window: the dictionary's, not the other window's entry.
    EXPECT_TRUE(ShownTexts(other).contains("OKBtn button=Gut|"));
    EXPECT_TRUE(ShownTexts(other).contains("Title label=Stufe 1"));
    // The mark sits in the number the form registry keeps under the window's name, and it has to
    // follow each switch in both directions.
    EXPECT_TRUE(DynFormAltLanguage(DynForms().Values("frmCommSet").toInt()));

    Switch(false);
    // Whole lists are compared here, so a text that has no alternative must also be unchanged.
    EXPECT_EQ(ShownTexts(dialog), dialogBefore);
    EXPECT_EQ(ShownTexts(other), otherBefore);
    EXPECT_FALSE(DynFormAltLanguage(DynForms().Values("frmCommSet").toInt()));
    // And once more: nothing builds up.
    Switch(true);
    // Had the first round taken translated texts for defaults, this round would look up "Stufe 1"
    // instead of "Level 1" and find nothing.
    EXPECT_EQ(ShownTexts(dialog), shown);
    Switch(false);
    EXPECT_EQ(ShownTexts(dialog), dialogBefore);
}

// A message of several lines is translated line by line: the two sentences are separate dictionary
// entries, and message 95 comes out as both alternatives joined by a carriage return.
TEST_F(TranslationTest, MessagesKeepTheirLinesAndComeBackExactly)
{
    // Message 12 serves as its own key, so the entry matches whatever wording the table holds.
    WriteLang({"Invalid date entry.\tUngültiges Datum.", "Please enter the date again.\tBitte noch einmal.",
               "No.\tNein.", MsgTable[12] + "\t'?' gibt es schon."});
    // The switch rewrites the message tables in place, so their contents are saved before it for
    // the comparison at the end.
    const auto before = MsgTable;
    const QString editBefore = EditMessages[3];
    // The caption has no dictionary entry and therefore must stay "Pravel" while the messages
    // change.
    TfrmFixture& window = Window("TfrmFixture MainForm Caption=\"Pravel\"\n");
    lang->LoadTranslations();
    Switch(true);
    EXPECT_EQ(MsgTable[95], "Ungültiges Datum.\rBitte noch einmal.");
    EXPECT_EQ(MsgTable[12], "'?' gibt es schon.");
    EXPECT_EQ(EditMessages[3], "Nein.");
    EXPECT_EQ(window.windowTitle(), "Pravel");
    Switch(false);
    EXPECT_TRUE(MsgTable == before);
    EXPECT_EQ(EditMessages[3], editBefore);
}

// Two windows refer to one parameter, and the second is collected while the parameter already
// shows its alternative. Collecting "Bereich" as the default then would make the way back to
// "Zone" impossible.
TEST_F(TranslationTest, AParameterSharedByWindowsComesBackExactlyThoughCollectedWhileTranslated)
{
    TDataModule map;
    map.setObjectName("MapX");
    // The module must be registered before the windows are built, because their descriptions refer
    // to the parameter as MapX.Shared.
    RegisterParamModule("MapX", &map);
    auto* shared = new TParameter(&map);
    shared->setObjectName("Shared");
    shared->SetParamName("Zone");
    shared->SetLookUpList(StringList({"Off=0", "On=1"}));
    WriteLang({"Zone\tBereich", "Off\tAus", "On\tEin"});
    TfrmFixture& screen = Window("TfrmFixture panTest_2 Caption=\"\"\n  TParEdit E Parameter=MapX.Shared\n");
    lang->LoadTranslations();
    Switch(true);
    // The rest of the test depends on the parameter being translated at this point, so it stops
    // here if it is not.
    ASSERT_EQ(shared->ParamName(), "Bereich");

    // A window opened now meets the parameter translated; its defaults are still the English ones.
    TfrmFixture& monitor = Window("TfrmFixture monTest_2 Caption=\"Monitor\"\n  TParEdit M Parameter=MapX.Shared\n");
    // The returned index names the new window's node, both for reading its collected lines and for
    // applying texts to that window.
    const int index = lang->RegisterFormTexts(QString(), &monitor, true);
    // Kind 1 holds the parameter's name and kind 5 its list texts by position. The values behind
    // "=" in the list, 0 and 1, are not part of the collected text.
    EXPECT_EQ(TreeLines(*lang, index), QStringList({"FormCap\\1\\0=Monitor", "M\\1\\0=Zone", "M\\5\\0=Off",
                                                    "M\\5\\1=On"}));
    lang->LangChgChange(QString::number(index), false);
    // Applying the alternatives to an already translated list gives the same list again, with the
    // values 0 and 1 untouched.
    EXPECT_EQ(shared->LookUpList().Lines(), QStringList({"Aus=0", "Ein=1"}));

    // Both windows now write their defaults into the same parameter, so the result is right only
    // if both collected the English texts.
    Switch(false);
    EXPECT_EQ(shared->ParamName(), "Zone");
    EXPECT_EQ(shared->LookUpList().Lines(), QStringList({"Off=0", "On=1"}));
    Q_UNUSED(screen);
    // The module is a local object, so its registration has to end before it goes out of scope.
    UnregisterParamModule(&map);
}

// The first argument selects the windows: "-1" changes nothing, "0" changes the one open window
// quietly, and "All" also shows the note and refreshes the screen once. Which language is applied
// follows main.other.
TEST_F(TranslationTest, AllWithTheNoteShowsItAndRefreshesTheScreenAndMinusOneDoesNothing)
{
    WriteLang({"Other\tAndere"});
    TfrmFixture& other = Window(QString::fromUtf8(kOther));
    lang->LoadTranslations();
    auto* notify = new TspeNotify;
    SetSpeNotify(notify);
    QStringList noted;
    // The note is already hidden when the call returns, so an event filter records it at the
    // moment it is shown.
    struct Watch : QObject {
        QStringList* noted;
        TspeNotify* notify;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Title and message are read during the show event, so they must be set before the
            // note appears.
            if (e->type() == QEvent::Show)
                noted->append(notify->windowTitle() + ": " + notify->Message->text());
            // False lets the event go on to the note, which behaves as it would without the
            // filter.
            return false;
        }
    } watch;
    watch.noted = &noted;
    watch.notify = notify;
    notify->installEventFilter(&watch);

    main.other = true;
    lang->LangChgChange("-1", true);
    EXPECT_TRUE(noted.isEmpty());
    EXPECT_EQ(other.windowTitle(), "Other");
    EXPECT_EQ(main.refreshes, 0);

    lang->LangChgChange("0", true);
    EXPECT_TRUE(noted.isEmpty());
    EXPECT_EQ(other.windowTitle(), "Andere");
    EXPECT_EQ(main.refreshes, 0);

    // With main.other off, "All" puts the default back: the window goes from "Andere" to "Other",
    // and the note speaks of default strings.
    main.other = false;
    lang->LangChgChange("All", true);
    EXPECT_EQ(noted, QStringList({"Language: Setting Default Strings. Wait..."}));
    EXPECT_FALSE(notify->isVisible());
    EXPECT_EQ(main.refreshes, 1);
    EXPECT_EQ(other.windowTitle(), "Other");

    main.other = true;
    lang->LangChgChange("All", true);
    EXPECT_EQ(noted.last(), "Language: Setting Alternative Strings. Wait...");
    notify->removeEventFilter(&watch);
    // The program's pointer to the note is cleared before the note is deleted, so that it does not
    // outlive the object.
    SetSpeNotify(nullptr);
    delete notify;
}

TEST_F(TranslationTest, ADamagedLanguageFileIsReportedAndTheDefaultTextsStay)
{
    // A file cut short in the middle of a character.
    QByteArray bytes = LangFile({"Other\tAndere"});
    bytes.chop(1);
    folder.Write(QString::fromLatin1(kLangFileName), bytes);
    TfrmFixture& other = Window(QString::fromUtf8(kOther));
    // The answer is queued first because the message comes up inside the switch. LoadTranslations
    // is not called here, so the file is read, and refused, during the switch itself.
    prompter.AnswerMessage(mrOk);
    Switch(true);
    ASSERT_EQ(prompter.MessageTexts().size(), 1);
    EXPECT_TRUE(prompter.MessageTexts().first().contains("is damaged")) << prompter.MessageTexts().first().toStdString();
    EXPECT_EQ(other.windowTitle(), "Other");
    // The reason stays available after the message has been closed, in the same words.
    EXPECT_EQ(lang->LoadError(), prompter.MessageTexts().first());
    // The utility will not write over a file it could not read.
    prompter.AnswerMessage(mrOk);
    EXPECT_FALSE(lang->BuildWindowList());
    EXPECT_EQ(prompter.MessageTexts().last(), "Wrong Language Files.");
    // The file must still hold the same damaged bytes after the refused build.
    EXPECT_EQ(folder.Read(kLangFileName), bytes);
}

// A restore puts other language files in place: what was read from the old ones is read again,
// so that windows show the new texts and a later save starts from them.
TEST_F(TranslationTest, ReplacedLanguageFilesAreReadAgain)
{
    // One text comes from the dictionary and the other from the window's section, so both kinds of
    // entry are seen to be read again.
    WriteLang({"OK\tGut", "", "[frmOther]", "Title\\1\\0=Ebene"});
    TfrmFixture& other = Window(QString::fromUtf8(kOther));
    lang->LoadTranslations();
    Switch(true);
    // The text is read as a named property, so one helper serves both the button and the label.
    const auto shown = [&other](const char* name) { return other.findChild<QObject*>(name)->property("text").toString(); };
    ASSERT_EQ(shown("OKBtn"), "Gut");
    ASSERT_EQ(shown("Title"), "Ebene");

    WriteLang({"OK\tPrima", "", "[frmOther]", "Title\\1\\0=Stufe"});
    // The open window must show the new texts from this call alone, without another switch.
    lang->ReadLanguageFilesAgain();
    EXPECT_EQ(shown("OKBtn"), "Prima");
    EXPECT_EQ(shown("Title"), "Stufe");
    // The new dictionary replaces the old one and is not merged into it: "Gut" is gone.
    EXPECT_EQ(lang->Store().AltTexts, QStringList({"Prima"}));
}
