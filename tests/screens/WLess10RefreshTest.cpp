// The newest wireless screen (panel types 10 and 15) after a load: the values that follow other
// values, the production serial, the registered-devices decision, the character table of the
// panel's language and the language and default-set lists, over the test data module and the
// newest wireless map with its overlays.

#include "foundation/DynForm.h"
#include "link/Identify.h"
#include "link/LinkState.h"
#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "screens/WLess10.h"
#include "screens/WLessRegistered.h"

#include "tests/screens/StandInMonitor.h"
#include "tests/screens/WLe10NamesBlocks.h"
#include "tests/screens/WLess10Fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTabWidget>

#include <memory>
#include <stdexcept>

using namespace pravel;
using namespace pravel::test;

namespace {

// Versions by the features they have.
const QString kT10Plain = "S1.00.00";    // none of 35, 38, 57, 63, 64, 66
const QString kT10Zyb = "S5.00.00";      // 63 without 64
const QString kT10Codes = "S5.01.00";    // 63 and 64, not 66
const QString kT15Codes = "S4.01.22";    // type 15 with 64

// The old layout with the link's language bytes for slots 0 to 3 (255 where none is given).
QByteArray oldNames(QList<int> languageBytes)
{
    // The block takes a byte for each of its four slots, so oldNames({4}) passes 4, 255, 255, 255.
    while (languageBytes.size() < 4)
        languageBytes.append(255);
    return OldNamesBlock(languageBytes, {0, 0, 0});
}

// Fixture for what happens after a file is loaded. A test calls Prepare to set the panel type and
// blank the data, changes bytes if it needs to, then calls Load. The link state, the form
// registry, the write flags and the text code page are process-wide, so they are reset around each
// test and one test cannot decide the result of the next.
class WLess10Refresh : public WLess10ScreenTest {
protected:
    WLess10Refresh()
    {
        Link().Reset();
        resetFlags();
    }
    ~WLess10Refresh() override
    {
        // The screen is destroyed before the form registry and the link are reset, so it does not
        // outlive the state it reads.
        screen.reset();
        ResetDynForms();
        Link().Reset();
        resetFlags();
        // The language rule sets the process-wide text code page; later tests start without it.
        ResetParamCodePage();
    }

    // Must come before Load and before any single byte is set, since it replaces the whole image.
    // The names block is all zero unless a test passes its own.
    void Prepare(int panelType, const QByteArray& names = QByteArray(kNamesSize, '\0'))
    {
        // The type is stored before the screen exists, so that a screen built later starts with
        // it; one that is already open is told directly.
        type = panelType;
        data1.ParData->SetBuffer(QByteArray(kImageSize, '\0'));
        data1.Names->SetBuffer(names);
        // Filling the buffers is preparation, not an edit. Tests that expect an unmodified file
        // afterwards depend on the marks being cleared here.
        data1.ParData->SetModified(false);
        data1.Names->SetModified(false);
        if (screen)
            screen->SetPanelType(panelType);
    }

    // What the main window does for each loaded file.
    void Load(const QString& version)
    {
        // The order matters: adapting starts the load and raises the loading flag, the editors are
        // filled under it, and the refresh clears it. Handlers that act only outside a load look
        // at that flag.
        TpanWLess_10& s = Screen();
        s.AdaptToVersion(version);
        s.LoadEditors();
        s.RefreshDependentFields();
    }

    void Page(const char* name)
    {
        // Events are processed so that whatever follows the page change has run before the test
        // goes on.
        Screen().Panes()->setCurrentWidget(Widget(name));
        QCoreApplication::processEvents();
    }

    // A wireless monitor in the form registry, created hidden as the link creates it.
    void OpenMonitor() { StandInMonitor::Open(); }

    // This and the two helpers below return null for an unknown name without reporting it, so
    // tests assert on the result where they use it.
    QWidget* Widget(const char* name) { return Screen().Get<QWidget>(QLatin1String(name)); }
    TParEdit* Editor(const char* name) { return Screen().Get<TParEdit>(QLatin1String(name)); }
    TParamGrid* Grid(const char* name) { return Screen().Get<TParamGrid>(QLatin1String(name)); }
    // The lines have the form name=value, so a comparison covers both the text offered and the
    // number stored for it.
    QStringList Lines(const char* param) { return Param(param)->LookUpList().Lines(); }

    void PutBytes(int address, const QByteArray& bytes)
    {
        // The image is copied, patched and set again as a whole. As many bytes are replaced as are
        // put in, so the addresses behind them do not shift.
        QByteArray image = data1.ParData->Buffer();
        image.replace(address, bytes.size(), bytes);
        data1.ParData->SetBuffer(image);
    }

    static void resetFlags()
    {
        SmartKeyWriteAllowed = false;
        KeyfobWriteAllowed = false;
        SmartKeyRangeFree = false;
        StandInMonitor::read = false;
        StandInMonitor::table.clear();
    }

};

// --- the form -------------------------------------------------------------------------------------

TEST_F(WLess10Refresh, EveryControlTheRefreshAndTheLanguagesNameIsOnTheForm)
{
    Prepare(10);
    Screen();
    const char* names[] = {
        // the refresh
        "Commun", "KFobRN", "SKeyRN", "KPadRN", "ModuSV", "KPadSV", "PravelInter", "ServInter", "SpTelGrd",
        "VoiceMessGrd", "CSGPRSGrd", "ZE_PGM", "LabelProdSN", "Zones", "Users", "CommTab",
        "TabSheetZones", "General", "MiscStrings",
        // the languages
        "Lang", "SyLangNew", "FaCurLang", "SyFaCurDef", "FaCurDef", "ParLang", "Desc", "SimCreMsg", "Baner",
        "SyP1_Desc", "SyP2_Desc", "InCPID", "InEPWord", "InApn", "InUsName", "InPWord", "ZonesWL", "DeKFob",
        "DeSKey", "DeKPad", "WLRepDev", "HA"};
    // A missing name is no fatal failure, so one run lists all the controls the form lacks.
    for (const char* name : names)
        EXPECT_NE(Screen().Component(QLatin1String(name)), nullptr) << name;
}

// --- the refresh ----------------------------------------------------------------------------------

TEST_F(WLess10Refresh, TheRefreshClearsTheLoadingFlagFirstAndKeepsItClearWhenAStepFails)
{
    Prepare(10);
    Load(kT10Plain);
    TpanWLess_10& s = Screen();
    s.Panes()->setCurrentWidget(s.General());
    TParamGrid* users = Grid("Users");
    ASSERT_NE(users, nullptr);
    ASSERT_GT(users->RowCount(), 1);

    // A second load is begun but not finished, to have the loading flag up when the refresh
    // starts.
    s.AdaptToVersion(kT10Plain);
    s.LoadEditors();
    ASSERT_TRUE(s.Loading());
    // Starts as true so that the test also fails when the refresh never reaches the handler.
    bool loadingSeen = true;
    // The handler stands for a step that fails in the middle of the refresh. It notes the flag
    // before it throws, which proves that the flag was cleared ahead of the step and not only
    // during clean-up.
    users->SetOnSelectCell([&](QObject*, int, int, bool&) {
        loadingSeen = s.Loading();
        throw std::runtime_error("The user list could not be read.");
    });
    prompter.AnswerMessage(1);
    // The exception must not leave this call; it is turned into the one message answered above.
    s.RefreshDependentFields();

    EXPECT_FALSE(loadingSeen);
    EXPECT_FALSE(s.Loading());
    EXPECT_EQ(prompter.Messages().size(), 1);
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

TEST_F(WLess10Refresh, TheCommunicationsPageAlwaysShowsTheGridOnColumnTwo)
{
    Prepare(10);
    Load(kT10Plain);
    ShowActive(Screen());
    TParamGrid* commun = Grid("Commun");
    ASSERT_NE(commun, nullptr);
    // (The interface column of a line is not entered without the GPRS module.)
    for (int col : {1, 4, 2}) {
        // The page has to be left before each pass, because the column is set when the page is
        // entered.
        Page("General");
        Cell(commun, col, 1);
        Page("CommTab");
        EXPECT_EQ(commun->Col(), 2) << "from column " << col;
    }
}

TEST_F(WLess10Refresh, TheOutputGridFollowsTheEnablingOfItsFirstColumn)
{
    Prepare(10);
    Load(kT10Plain);
    TParamGrid* pgm = Grid("ZE_PGM");
    ASSERT_NE(pgm, nullptr);
    // The heading row and at least four output rows are needed, as one case enables rows 3 and 4.
    ASSERT_GE(pgm->RowCount(), 5);
    const int rows = pgm->RowCount() - 1;

    struct Case {
        const char* name;
        QList<int> enabledRows;  // of column 1; every row when empty and allEnabled
        bool allEnabled;
        bool gridEnabled;
        int currentRow;
    };
    // The grid is disabled only when column 1 has no enabled cell, and the current row then stays
    // at 1. If the current cell is disabled but others are not, the selection moves to the first
    // enabled row, from 1 to 3 in the last case.
    const Case cases[] = {
        {"every cell enabled", {}, true, true, 1},
        {"no cell enabled", {}, false, false, 1},
        {"the current cell disabled, row 3 the first enabled", {3, 4}, false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table's own indexes start at 0 without the headings, so this is row 1, column 1 in
        // the grid's counting. It undoes the move made by the case before.
        pgm->setCurrentCell(0, 0);
        for (int row = 1; row <= rows; ++row)
            pgm->CellSetEnabled(1, row, c.allEnabled || c.enabledRows.contains(row), false);
        Screen().UpdatePgmGridEnabled();
        EXPECT_EQ(pgm->isEnabled(), c.gridEnabled);
        EXPECT_EQ(pgm->Row(), c.currentRow);
    }
}

TEST_F(WLess10Refresh, TheProductionSerialIsShownOnlyWhenItIsTenDigits)
{
    struct Case {
        QByteArray bytes;
        QString serial;
        QString label;
    };
    // One character that is no digit spoils the whole serial: the X in sixth place gives an empty
    // text, not the digits around it. Ten bytes of 0xFF are treated the same way, and the label
    // then shows N/A.
    const Case cases[] = {
        {"0123456789", "0123456789", "Prod. SN:    0123456789"},
        {"01234X6789", "", "Prod. SN:    N/A"},
        {QByteArray(10, char(0xFF)), "", "Prod. SN:    N/A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        Prepare(10);
        // Placed between Prepare, which blanks the image, and Load, whose refresh writes the
        // label.
        PutBytes(Param("FaProdSN")->Address(), c.bytes);
        Load(kT10Plain);
        EXPECT_EQ(Screen().GetProdSerialText(), c.serial);
        auto* label = Screen().Get<QLabel>(QStringLiteral("LabelProdSN"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), c.label);
    }
}

TEST_F(WLess10Refresh, TheAccessCodeEditorsComplainOfSixDigits)
{
    Prepare(10);
    Load(kT10Plain);
    for (const char* name : {"PravelAccCode", "CoRDMPer"}) {
        SCOPED_TRACE(name);
        // Both editors use the same message entry. It is emptied first so that the text left by
        // the first editor cannot make the second one pass.
        EditMessages[EditMessageCount].clear();
        ASSERT_NE(Editor(name), nullptr);
        // Entering the editor is what puts the message in place; no wrong code has to be typed.
        Editor(name)->DoEnter();
        EXPECT_EQ(EditMessages[EditMessageCount], "Only 6 digit Pravel Access Code is acceptable.");
    }
    EXPECT_EQ(Screen().AccessCodeMessage(), "Only 6 digit Pravel Access Code is acceptable.");
}

// --- the registered devices -------------------------------------------------------------------------

TEST_F(WLess10Refresh, RegisteredSmartKeysAndKeyfobsAreWrittenOnlyWithTheMonitorOnOldRegistrationFirmware)
{
    struct Case {
        const char* name;
        int type;
        QString version;
        bool monitor;
        bool read;
        quint32 keypad;  // identifier of the second keypad
        bool writable;
        bool rangeFree;
        QString linkVersion = QString();  // the connected panel's firmware; empty: not connected
    };
    // Writing needs an open monitor and a type 10 panel that registers the old way. While a panel
    // is connected its firmware decides, not the file's version: the second case refuses an old
    // file and the third allows a newer one. Where writing is allowed, the range is also free if
    // the keypads are unread or one is of kind 69 or 70.
    const Case cases[] = {
        {"no monitor", 10, kT10Plain, false, false, 0, false, false},
        {"the connected panel registers the new way", 10, kT10Plain, true, true, 0x4500000, false, false, kT10Zyb},
        {"the connected panel registers the old way", 10, kT10Zyb, true, true, 0x4500000, true, true, kT10Plain},
        {"type 15", 15, kT15Codes, true, true, 0x4500000, false, false},
        {"new registration", 10, kT10Zyb, true, true, 0x4500000, false, false},
        {"keypads not read yet", 10, kT10Plain, true, false, 0, true, true},
        {"a keypad of kind 69", 10, kT10Plain, true, true, 0x4500000, true, true},
        {"a keypad of kind 70", 10, kT10Plain, true, true, 0x46FFFFF, true, true},
        {"a keypad of kind 71", 10, kT10Plain, true, true, 0x4700000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no screen, no monitor and no link, because a monitor left open by
        // an earlier case would allow writing in the next.
        screen.reset();
        ResetDynForms();
        resetFlags();
        Link().Reset();
        Prepare(c.type);
        Load(c.version);
        if (!c.linkVersion.isEmpty()) {
            // The link is set only after the load, so the load runs unconnected and the explicit
            // update below is what takes the connected panel into account.
            Link().LinkConnected = true;
            Link().LinkPanelType = c.type;
            Link().FirmwareVersionText.Set(c.linkVersion.toLatin1());
        }
        if (c.monitor) {
            StandInMonitor::read = c.read;
            // The monitor's table begins with the zones, so the keypads' offset in it is the
            // distance between the two addresses in the image.
            const int keypads = Param("RNKPad")->Address() - Param("RNZone")->Address();
            // Room for four keypad entries of 16 bytes each.
            StandInMonitor::table = QByteArray(keypads + 64, '\0');
            // The identifier goes in with its lowest byte first, at the start of the second entry.
            // Its kind is the part above the low 20 bits: 0x4500000 gives 0x45 = 69, 0x46FFFFF
            // gives 70 and 0x4700000 gives 71.
            for (int b = 0; b < 4; ++b)
                StandInMonitor::table[keypads + 16 + b] = char((c.keypad >> (8 * b)) & 0xFF);
            // Opened last, when its table is complete, and before the update that looks for it.
            OpenMonitor();
        }
        Screen().UpdateRegisteredState();

        EXPECT_EQ(SmartKeyWriteAllowed, c.writable);
        EXPECT_EQ(KeyfobWriteAllowed, c.writable);
        EXPECT_EQ(SmartKeyRangeFree, c.rangeFree);
        TParamGrid* smartKeys = Grid("SKeyRN");
        TParamGrid* keyfobs = Grid("KFobRN");
        ASSERT_NE(smartKeys, nullptr);
        ASSERT_NE(keyfobs, nullptr);
        // The flags alone do not stop typing, so the first column of both grids has to follow
        // them.
        EXPECT_EQ(smartKeys->IsReadOnlyCol(1), !c.writable);
        EXPECT_EQ(keyfobs->IsReadOnlyCol(1), !c.writable);
        EXPECT_TRUE(keyfobs->IsReadOnlyCol(2)) << "the type column is never entered";
        ExpectReadOnlyListsFitTheirGrids(Screen());
        // When writing is allowed, keyfobs must accept the same characters as smart keys; the two
        // ranges have to be changed together.
        if (c.writable) {
            ASSERT_FALSE(keyfobs->ColParams().isEmpty());
            ASSERT_FALSE(smartKeys->ColParams().isEmpty());
            EXPECT_EQ(keyfobs->ColParams()[0]->Range().Lines(), smartKeys->ColParams()[0]->Range().Lines());
        }
    }
}

TEST_F(WLess10Refresh, AKeypadOfKind69Or70AmongTheFirstFourFreesTheSmartKeyRange)
{
    const auto table = [](QList<quint32> ids) {
        // The table has 100 bytes in front of the keypads, so a search that ignored the given
        // offset would miss them. There is room for five entries, one more than may be looked at.
        QByteArray t(100 + 16 * 5, '\0');
        for (int i = 0; i < ids.size(); ++i) {
            for (int b = 0; b < 4; ++b)
                t[100 + 16 * i + b] = char((ids[i] >> (8 * b)) & 0xFF);
        }
        return t;
    };
    // The last of the four entries is enough by itself, so the search must not stop at an empty
    // one.
    EXPECT_TRUE(KeypadsFreeSmartKeyRange(table({0, 0, 0, 0x4500000}), 100));
    EXPECT_TRUE(KeypadsFreeSmartKeyRange(table({0x46ABCDE}), 100));
    // 71 and 68 lie just outside the accepted kinds on either side, and the second is the highest
    // identifier of its kind.
    EXPECT_FALSE(KeypadsFreeSmartKeyRange(table({0x4700000, 0x44FFFFF}), 100));
    // The fifth entry is no keypad; a table too short reads nothing past its end.
    EXPECT_FALSE(KeypadsFreeSmartKeyRange(table({0, 0, 0, 0, 0x4500000}), 100));
    // Cut at 102, the table holds only two of the four bytes of the first identifier, so that
    // entry cannot be judged and counts as no match.
    EXPECT_FALSE(KeypadsFreeSmartKeyRange(table({0x4500000}).left(102), 100));
}

// --- the language's character table ---------------------------------------------------------------

TEST_F(WLess10Refresh, TheLanguageClassSetsTheCodePageAndTheCharactersOfEveryText)
{
    struct Case {
        const char* name;
        int languageByte;  // the panel's code of language slot 0
        int languageClass;
        int codePage;
        bool anyCharacter;
    };
    // The panel's byte is not always the class: 33 leads to class 16, the same as byte 16, and so
    // to code page 1251. Class 20 is the one case here that limits no characters, which shows as
    // an empty range.
    const Case cases[] = {
        {"Latin", 0, 1, 1252, false},
        {"Hebrew", 4, 4, 1255, false},
        {"Bulgarian (byte 33)", 33, 16, 1251, false},
        {"Cyrillic", 16, 16, 1251, false},
        {"Chinese", 20, 20, 936, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(10, oldNames({c.languageByte}));
        Load(kT10Plain);
        TpanWLess_10& s = Screen();
        EXPECT_EQ(s.GetLanguageClass(), c.languageClass);
        // Called as the language editor calls it when its text is set; the code page and the
        // ranges are checked after it.
        s.LangSetText(Editor("SyLangNew"));
        EXPECT_EQ(ParamCodePage(), c.codePage);
        // One descriptor serves as the measure. The other texts, from user names to the password,
        // are compared with it, so a parameter left out of the language change shows up by name.
        const QStringList firstRange = Param("DeKFDesc")->Range().Lines();
        EXPECT_EQ(firstRange.isEmpty(), c.anyCharacter);
        if (!c.anyCharacter) {
            // The lines offered for the language come from the form's own parameter Desc, and a
            // range has to begin with the first of them.
            EXPECT_TRUE(firstRange[0].startsWith(Screen().Get<TParameter>(QStringLiteral("Desc"))->Range()[0]));
        }
        for (const char* name : {"UserName", "ZoLCD", "SyBaner", "TeSimCreMsg", "SyP2_Desc", "DeWSir", "InPWord"}) {
            EXPECT_EQ(Param(name)->Range().Lines(), firstRange) << name;
            EXPECT_EQ(Param(name)->CharConvert().Lines(), Param("DeKFDesc")->CharConvert().Lines()) << name;
        }
        for (const char* name : {"Baner", "SyP1_Desc", "SyP2_Desc"}) {
            TParEdit* e = Editor(name);
            ASSERT_NE(e, nullptr) << name;
            // The tooltip repeats the range to the user, so it has to be emptied when there is no
            // limit; otherwise the one of the previous language would remain.
            EXPECT_EQ(e->toolTip(), c.anyCharacter ? QString() : "Character Range: " + firstRange[0]) << name;
        }
    }
}

TEST_F(WLess10Refresh, AChosenLanguageIsMirroredAndReshownOnlyOutsideALoad)
{
    // Two languages stand before the bar and one default set after it. The bytes 0x00 and 0x10 are
    // the languages' codes, 0 for ENGLISH and 16 for RUSSIAN.
    Prepare(10, NewNamesBlock(NameField("ENGLISH") + NameField("RUSSIAN") + "|" + NameField("UK"), QByteArray("\x00\x10", 2),
                         QByteArray(1, '\0')));
    Load(kT10Plain);
    TpanWLess_10& s = Screen();
    s.BuildLanguageLists(false, true);
    TParEdit* system = Editor("SyLangNew");
    TParEdit* factory = Editor("FaCurLang");
    TParamGrid* users = Grid("Users");
    ASSERT_NE(system, nullptr);
    ASSERT_NE(factory, nullptr);
    ASSERT_NE(users, nullptr);
    ShowActive(s);

    // While loading, only the character table follows.
    s.AdaptToVersion(kT10Plain);
    // A marker that is not in the image. It survives only as long as the grid is not filled again,
    // so it tells whether the texts were shown anew.
    users->SetEditText(1, 1, "STALE");
    system->setText("RUSSIAN");
    s.LangSetText(system);
    EXPECT_EQ(factory->text(), "ENGLISH");
    EXPECT_EQ(users->GetEditText(1, 1), "STALE");
    // Ends the load begun above, so that the picks below count as the user's own.
    s.RefreshDependentFields();

    // Outside a load the pick is the panel's language: the other editor shows it, the texts are
    // shown again through the Cyrillic table.
    users->SetEditText(1, 2, "STALE");
    Choose(system, "RUSSIAN");
    EXPECT_EQ(factory->text(), "RUSSIAN");
    // The byte stored is 1, the place of RUSSIAN in the list, and not its code 16.
    EXPECT_EQ(Byte(Param("SyLangNew")->Address()), 1);
    EXPECT_EQ(ParamCodePage(), 1251);
    EXPECT_NE(users->GetEditText(1, 2), "STALE");

    // The same holds in the other direction: a pick on the factory page changes the system page
    // and returns to the Latin code page.
    Choose(factory, "ENGLISH");
    EXPECT_EQ(system->text(), "ENGLISH");
    EXPECT_EQ(ParamCodePage(), 1252);
}

// --- the language and default-set lists -----------------------------------------------------------

TEST_F(WLess10Refresh, TheListsComeFromTheNamesBlockOfEitherLayout)
{
    struct Case {
        const char* name;
        int type;
        QString version;
        QByteArray names;
        QStringList languages, defaultSets, systemDefaultSets;
    };
    // A slot with byte 255 is left out, so the first two cases offer two languages. With the
    // panel's codes they are stored as 4 and 16, without them as slots 0 and 2. In the new layout
    // type 10 takes the default sets' own bytes, 7 and 9, and type 15 the positions. An empty
    // language list falls back to English=0. The system page numbers the default sets by name but
    // stores the same values.
    const Case cases[] = {
        {"old layout, bytes 4, 255, 16 with the panel's codes", 10, kT10Codes, oldNames({4, 255, 16}),
         {"ENGLISH=4", "RUSSIAN=16"},
         {"UK=0", "IL=1", "RU=2"},
         {"Default 1=0", "Default 2=1", "Default 3=2"}},
        {"old layout without the panel's codes", 10, kT10Plain, oldNames({4, 255, 16}),
         {"ENGLISH=0", "RUSSIAN=2"},
         {"UK=0", "IL=1", "RU=2"},
         {"Default 1=0", "Default 2=1", "Default 3=2"}},
        {"new layout, default sets only", 10, kT10Codes, NewNamesBlock("|" + NameField("UK") + NameField("IL"), "", "\x07\x09"),
         {"English=0"},
         {"UK=7", "IL=9"},
         {"Default 1=7", "Default 2=9"}},
        {"type 15 numbers by position", 15, kT15Codes,
         NewNamesBlock(NameField("HEBREW") + NameField("RUSSIAN") + "|" + NameField("IL"), "\x04\x10", "\x07"),
         {"HEBREW=0", "RUSSIAN=1"},
         {"IL=0"},
         {"Default 1=0"}},
        {"nothing present", 10, kT10Plain, QByteArray(kNamesSize, char(0xFF)),
         {"English=0"},
         {"Default 1=0", "Default 2=1", "Default 3=2"},
         {"Default 1=0", "Default 2=1", "Default 3=2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(c.type, c.names);
        Load(c.version);
        Screen().BuildLanguageLists(false, true);
        EXPECT_EQ(Lines("SyLangNew"), c.languages);
        EXPECT_EQ(Lines("FaCurDefault"), c.defaultSets);
        EXPECT_EQ(Lines("SyFaCurDefault"), c.systemDefaultSets);
    }
}

// A stored block that is no names block of these panels is told of once, read no further than
// its end, and kept as it was.
TEST_F(WLess10Refresh, AnUnreadableNamesBlockIsToldOnceAndKept)
{
    // One block is too short and filled with a single value; the other begins as a valid new block
    // but is cut off after 1000 bytes.
    for (const QByteArray& names :
         {QByteArray(100, '\x05'), NewNamesBlock(NameField("ENGLISH"), "\x01", "").left(1000)}) {
        Prepare(10, names);
        const qsizetype before = prompter.Messages().size();
        // One answer for the two loads that follow. The second load gets none, so a repeated
        // message would have nothing to answer it.
        prompter.AnswerMessage(1);
        Load(kT10Codes);
        // Counted from before this pass, because the messages of both blocks add up. The second
        // block is told of again, so the notice is kept once per stored block and not once per
        // screen.
        ASSERT_EQ(prompter.Messages().size(), before + 1);
        EXPECT_TRUE(prompter.MessageTexts().last().startsWith("The language tables stored with this file cannot be read"));
        // The lists fall back to the built-in lines, so the editors still have something to offer.
        EXPECT_EQ(Lines("SyLangNew"), QStringList({"English=0"}));
        EXPECT_EQ(Lines("FaCurDefault"), QStringList({"Default 1=0", "Default 2=1", "Default 3=2"}));
        Load(kT10Codes);
        EXPECT_EQ(prompter.Messages().size(), before + 1) << "a reload of the same file says nothing new";
        EXPECT_EQ(data1.Names->Buffer(), names);
        EXPECT_FALSE(data1.Names->Modified());
    }
}

TEST_F(WLess10Refresh, TheFactoryLockDisablesTheSystemPageLanguageAndDefaultSet)
{
    struct Case {
        const char* name;
        QString version;
        bool multiLanguageBit;  // bit 0 of the image byte of FaMulLangFeat
        int linkVariant;        // -1: not connected
        int seventhByte;        // the seventh language byte of the link
        bool locked;
    };
    // Unconnected, the image's bit decides unless the firmware is new enough to ignore it. Once
    // connected, the link's byte overrides the bit both ways: it locks with the bit clear and
    // unlocks with the bit set. Link variant 5 delivers no such byte, so a 1 in that place must
    // not lock anything.
    const Case cases[] = {
        {"the image's bit", kT10Plain, true, -1, 0, true},
        {"the image's bit clear", kT10Plain, false, -1, 0, false},
        {"firmware with its own say ignores the bit", "S5.01.01", true, -1, 0, false},
        {"the link's byte while connected", kT10Plain, false, 0, 1, true},
        {"the link's byte clear while connected", kT10Plain, true, 0, 0, false},
        {"the block protocol reports no byte", kT10Plain, false, 5, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link().Reset();
        // The panel information is held outside the fixture, so the bytes of the case before are
        // wiped before the load.
        SetConnectedPanelInfo(QByteArray(24, '\0'));
        Prepare(10, oldNames({0, 16}));
        SetByte(Param("FaMulLangFeat")->Address(), c.multiLanguageBit ? 1 : 0);
        Load(c.version);
        if (c.linkVariant >= 0) {
            Link().LinkConnected = true;
            Link().LinkPanelType = 10;
            Link().LinkVariant = c.linkVariant;
            QByteArray info(24, '\0');
            // The seventh language byte is at index 17, which puts the first one at 11.
            info[17] = char(c.seventhByte);
            SetConnectedPanelInfo(info);
        }
        // The link was set up after the load, so the lists are built again for the lock to be
        // decided with it.
        Screen().BuildLanguageLists(false, true);
        ASSERT_NE(Editor("SyFaCurDef"), nullptr);
        ASSERT_NE(Editor("SyLangNew"), nullptr);
        EXPECT_EQ(Editor("SyFaCurDef")->isEnabled(), !c.locked);
        EXPECT_EQ(Editor("SyLangNew")->isEnabled(), !c.locked);
        // Locking disables the editor but must leave the language it shows, and the file's mark,
        // alone.
        EXPECT_EQ(Editor("SyLangNew")->text(), "ENGLISH");
        EXPECT_FALSE(data1.ParData->Modified());
    }
    // Neither the constructor nor the destructor clears this directly, so the test leaves it blank
    // for those that follow.
    SetConnectedPanelInfo(QByteArray(24, '\0'));
}

}  // namespace
