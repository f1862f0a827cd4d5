// The older wireless screen (panel types 6 and 11) over the test data module and the older
// wireless map with its overlays, loaded as the main window loads a file.

#include "foundation/StartupValues.h"
#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParamGrid.h"
#include "params/Versions.h"
#include "params/Parameter.h"
#include "screens/WLess.h"

#include "tests/screens/WLess6Fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

using namespace pravel;
using namespace pravel::test;

namespace {

// Versions by the features they have (the type-6 table counts hexadecimal version numbers, the
// type-11 one needs a two-dot text).
const QString kType6Plain = "S2.05";     // no feature 15
const QString kType6Repeaters = "S2.07"; // 15 without 18
const QString kType6Keyfobs = "S2.11";   // 15 and 18
const QString kType6Minutes = "S2.13";   // 21 (and 15, 18)
const QString kType11Old = "X1";         // no feature of the type-11 table
const QString kType11CP01 = "S0.40.05";  // 27 without 44
const QString kType11Battery = "S0.40.08";  // 27 and 44

// Prepare sets up the panel type and its data, and Load then brings the screen to a version.
// Several files can follow each other in one test. The screen is dropped only where a test calls
// screen.reset(), after which the next Screen() has to supply a new one.
class WLessScreen : public WLess6Pages {
protected:
    // A file of the type; languages English and Russian unless the test sets the names.
    void Prepare(int panelType, quint32 seed = 0)
    {
        // The lambda lets the base fixture take a random image in place of its own. Seed 0 means
        // none, so tests of lists and visibility keep the base image. Tests that compare two loads
        // pass the same seed twice and rely on getting the same bytes.
        WLess6Pages::Prepare(panelType, [&] {
            if (seed)
                data1.ParData->SetBuffer(RandomImage(kImageSize, seed));
        });
    }

    // Loads the file as the main window does, without showing the screen.
    void Load(const QString& version)
    {
        TpanWLess_6& s = Screen();
        // What the main window merges before it creates or reuses the screen.
        map.MergeParamModule(&orig);
        // The version enters only through this call, so the differences between versions that the
        // tests look for start here. It comes before LoadEditors because lists and parameter
        // addresses depend on the version, and editors filled earlier would show values read by
        // the previous file's layout.
        s.AdaptToVersion(version);
        s.LoadEditors();
        s.RefreshDependentFields();
    }

    // Switches to the page as a click on its tab would, then runs the event loop once so that
    // posted layout and paint events are handled before a test reads positions or selections.
    void Page(const char* name)
    {
        Screen().Panes()->setCurrentWidget(Widget(name));
        QCoreApplication::processEvents();
    }

    // Asks whether the tab is offered at all, not whether it is the current page. A widget that is
    // no page of the tab control gives index -1, which Qt reports as not visible.
    bool TabShown(const char* name)
    {
        QTabWidget* panes = Screen().Panes();
        return panes->isTabVisible(panes->indexOf(Widget(name)));
    }

    // The look-up lines have the form "text=value". The value is what is stored, and it need not
    // match the line's place in the list.
    QStringList Lines(const char* param) { return Param(param)->GetLookUpList().Lines(); }
};

// --- adaptation by type and version ---------------------------------------------------------------

TEST_F(WLessScreen, AdaptsPagesListsAndAddressesToTypeAndFirmware)
{
    // One row of expectations for a type and version. The flags give what is shown, the lists give
    // the exact look-up lines in order, and the numbers give column counts and parameter
    // addresses. An exitRestart of -1 means the row names no address for that parameter.
    struct Case {
        int type;
        QString version;
        bool oldDevices, internet, keyfobs207, wlRep, minutes, cp01, batteryOnSystem;
        int zoneCols, haCols;
        QStringList zoType, coProt, coInterf, pravelInterf, siType;
        QString battery2;
        int kfDesc, exitRestart, faBatType, twaMode;
    };
    // The lists build on these eight shared lines, but the values added after them differ by
    // family: 9 is "Environmental" for type 6 from S2.11 on and "Gas" for type 11, where
    // "Environmental" is 11. A line left over from the other family would therefore give a stored
    // zone type the wrong name.
    const QStringList zoneBase = {"Not Used=0", "Normal=1", "Entry/Exit=2", "Follower=3", "Panic Zone=4",
                                  "Medical=5", "Fire=6", "24 Hours=7"};
    const QStringList zone24hr = zoneBase + QStringList{"24HR-X=8"};
    const QStringList zone24x = zoneBase + QStringList{"24HR-X=8", "Environmental=9"};
    const QStringList zoneKrv = zoneBase + QStringList{"24HR-X=8", "Gas=9", "Flood=10", "Environmental=11",
                                                       "No Motion=12"};
    // Type 11 offers only part of these protocols but keeps their numbers, so "IP Interface" stays
    // 5 although it is third in the list of X1. Renumbering by position would change what a stored
    // value means.
    const QStringList prot6 = {"SMS SIA=0", "SIA=1", "SMS Follow Me=2", "Contact ID=3", "TWA Follow Me=4",
                               "IP Interface=5"};
    const QStringList interf = {"GSM=0", "PSTN=1", "LAN=2"};
    const QStringList siren = {"1-way siren=0", "2-way siren=1", "No external siren=2"};
    // The rows step through the version limits. For example, the keyfob description moves from
    // 1888 to 1952 to 2160 across S2.05, S2.07 and S2.11, and the battery type moves from 4077 to
    // 1547 only in the last row.
    const Case cases[] = {
        {6, kType6Plain, true, false, false, false, false, false, false, 10, 14, zoneBase, prot6, interf,
         {"GSM=0", "PSTN=1"}, siren, "1.8 Ah=2", 1888, -1, 4077, 93},
        {6, kType6Repeaters, false, false, true, true, false, false, false, 11, 14, zone24hr, prot6, interf,
         {"GSM=0", "PSTN=1"}, siren, "1.8 Ah=2", 1952, -1, 4077, 93},
        {6, kType6Keyfobs, false, false, false, true, false, false, false, 11, 14, zone24x, prot6, interf,
         {"GSM=0", "PSTN=1"}, siren, "1.8 Ah=2", 2160, -1, 4077, 93},
        {6, kType6Minutes, false, false, false, true, true, false, false, 11, 14, zone24x, prot6, interf,
         {"GSM=0", "PSTN=1"}, siren, "1.8 Ah=2", 2160, -1, 4077, 93},
        {11, kType11Old, false, true, false, true, false, false, false, 11, 15, zoneKrv,
         {"SIA=1", "Contact ID=3", "IP Interface=5"}, interf, {"PSTN=1"}, siren + QStringList{"2-way Siren/KPD=3"},
         "1.8 Ah=2", 2165, -1, 4077, 4080},
        {11, kType11CP01, false, true, false, true, false, true, false, 11, 15, zoneKrv,
         {"SIA=1", "Contact ID=3", "TWA Follow Me=4", "IP Interface=5"}, interf, {"PSTN=1"},
         siren + QStringList{"2-way Siren/KPD=3"}, "1.8 Ah=2", 2165, -1, 4077, 98},
        {11, kType11Battery, false, true, false, true, false, true, true, 11, 15, zoneKrv,
         {"SIA=1", "Contact ID=3", "TWA Follow Me=4", "IP Interface=5"}, interf, {"PSTN=1"},
         siren + QStringList{"2-way Siren/KPD=3"}, "1.8 Ah=2", 2165, 3694, 1547, 98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 version %2").arg(c.type).arg(c.version).toStdString());
        Prepare(c.type);
        Load(c.version);
        EXPECT_EQ(TabShown("TabDevices"), c.oldDevices);
        EXPECT_EQ(TabShown("TabDevices207"), !c.oldDevices);
        EXPECT_EQ(TabShown("TabInternet"), c.internet);
        EXPECT_TRUE(TabShown("Produc"));
        // The two keyfob grids are checked only when the later devices page is offered. For S2.05
        // the row's keyfobs207 value is not looked at.
        if (!c.oldDevices) {
            // The checks use isHidden and not isVisible because Load never shows the screen:
            // isVisible would be false for each widget inside a window that is not shown, while
            // isHidden tells what was set for the widget itself.
            EXPECT_EQ(!Grid("DeKFob207")->isHidden(), c.keyfobs207);
            EXPECT_EQ(!Grid("DeKFob211")->isHidden(), !c.keyfobs207);
        }
        EXPECT_EQ(!Grid("WLRep")->isHidden(), c.wlRep);
        // The two cut-off time fields replace each other: from S2.13 the one with the M is shown,
        // in the other rows the plain one, and never both.
        EXPECT_EQ(!Widget("SyCutOffTimeM")->isHidden(), c.minutes);
        EXPECT_EQ(!Widget("SyCutOffTime")->isHidden(), !c.minutes);
        EXPECT_EQ(!Widget("FaCP010")->isHidden(), c.cp01);
        EXPECT_EQ(!Widget("SyBatType")->isHidden(), c.batteryOnSystem);
        EXPECT_EQ(!Widget("DevSignGrpBox")->isHidden(), c.type == 11);
        EXPECT_EQ(!Grid("SKeyRN")->isHidden(), c.type == 6);
        EXPECT_EQ(Grid("Zones")->ColCount(), c.zoneCols);
        EXPECT_EQ(Grid("HA")->ColCount(), c.haCols);
        EXPECT_EQ(Lines("ZoType"), c.zoType);
        EXPECT_EQ(Lines("CoProt"), c.coProt);
        EXPECT_EQ(Lines("CoInterf"), c.coInterf);
        EXPECT_EQ(Lines("CoPravelInterf"), c.pravelInterf);
        EXPECT_EQ(Lines("SySiType"), c.siType);
        // value(2) gives an empty string if the list has fewer than three lines, so a short list
        // fails the comparison instead of stopping the program.
        EXPECT_EQ(Lines("FaBatType").value(2), c.battery2);
        EXPECT_EQ(Param("DeKFDesc")->Address(), c.kfDesc);
        // Only the battery version places this parameter at 3694 with its own bit mask. The other
        // rows just require that it is not there.
        if (c.exitRestart > 0) {
            EXPECT_EQ(Param("GeExitRestart")->Address(), c.exitRestart);
            EXPECT_EQ(Param("GeExitRestart")->BoolinMask(), "01000000");
        } else {
            EXPECT_NE(Param("GeExitRestart")->Address(), 3694);
        }
        EXPECT_EQ(Param("FaBatType")->Address(), c.faBatType);
        EXPECT_EQ(Param("FaTWAMo")->Address(), c.twaMode);
        // The level comes from a separate table for each family, so the expected value must be
        // worked out with the function of the same type.
        EXPECT_EQ(Screen().VerLevel(), c.type == 11 ? VersionLevel11(c.version) : VersionLevel6(c.version));
    }
}

// --- user rows and languages --------------------------------------------------------------------

TEST_F(WLessScreen, UserRowsAreCaptionedByTheFirmwaresRowTable)
{
    struct Case {
        QString version;
        QStringList expected;  // rows 1, 9, 10, 19, 20, 21, 22, 25, 26, 27, 28, 29, 30, 31, 32
    };
    const Case cases[] = {
        // Table A: neither feature 3 nor feature 7.
        {"S1.00", {"01 Master", "09 Controlled", "10 Controlled", "19 Controlled", "20 Controlled",
                   "21 Controlled", "22 Non-controlled", "25 Non-controlled", "26 Non-controlled",
                   "27 Non-controlled", "28 Limited", "29 Limited", "30 Limited", "31 Duress", "32 Installer"}},
        // Table B: feature 3 only.
        {"S1.20", {"01 Master", "09 Controlled", "10 Controlled", "19 Controlled", "20 Controlled",
                   "21 Non-controlled", "22 Non-controlled", "25 Non-controlled", "26 Non-controlled",
                   "27 Limited", "28 Limited", "29 Duress", "30 User two-way audio",
                   "31 Central station two-way audio", "32 Installer"}},
        // Table C: feature 7.
        {"S1.40", {"01 Master", "09 Controlled", "10 Controlled", "19 Controlled", "20 Non-controlled",
                   "21 Non-controlled", "22 Non-controlled", "25 Non-controlled", "26 Limited", "27 Limited",
                   "28 Duress", "29 User two-way audio", "30 Central station two-way audio", "31 Guard",
                   "32 Installer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        Prepare(6);
        Load(c.version);
        const StringList& fixed = Grid("Users")->FixedColText();
        // Index 0 is the heading row and 1 to 32 are the users, so an index equals the row number.
        // This is an ASSERT because the loop below reads up to index 32.
        ASSERT_EQ(fixed.Count(), 33);
        QStringList seen;
        // The rows lie on both sides of the places where the tables part. "Controlled" ends at row
        // 21 in table A, 20 in B and 19 in C, and "Limited" begins at row 28, 27 and 26, so using
        // the wrong table shows up at once.
        for (int r : {1, 9, 10, 19, 20, 21, 22, 25, 26, 27, 28, 29, 30, 31, 32})
            seen.append(fixed[r]);
        EXPECT_EQ(seen, c.expected);
        // The grid shows what the list says.
        EXPECT_EQ(Grid("Users")->GetEditText(0, 32), "32 Installer");
    }
}

TEST_F(WLessScreen, LanguageListFollowsThePanelsLanguageSlots)
{
    struct Case {
        int type;
        QString version;
        QByteArray codes;
        QStringList expected;
        bool shown;
        int languageClass;
    };
    // The number after "=" is the slot, 0 to 3, not the language code: FE 01 FE 03 gives Dutch in
    // slot 1 and Spanish in slot 3, with slot 2 left out. The same code can differ by family, as
    // 0x14 is Chinese for type 11 and Norwegian for type 6. The explicit length 4 is needed
    // because a code of 0 would otherwise end the array.
    const Case cases[] = {
        // The first 254 is English, a later one no slot at all.
        {6, kType6Plain, QByteArray("\xFE\x01\xFE\x03", 4), {"English=0", "Dutch=1", "Spanish=3"}, true, 1},
        {6, kType6Plain, QByteArray("\xFF\xFF\xFF\xFF", 4), {"English=0"}, true, 1},
        {6, kType6Plain, QByteArray("\xFE\xFE\xFE\xFE", 4), {"English=0"}, true, 1},
        // Codes name the languages of the family's own list.
        {11, kType11CP01, QByteArray("\x00\x0F\x14\xFF", 4), {"English=0", "Russian=1", "Chinese=2"}, true, 16},
        {6, kType6Plain, QByteArray("\x00\x10\x14\xFF", 4), {"English=0", "Russian=1", "Norwegian=2"}, true, 16},
        // Bulgarian is code 33 in both lists, far behind its place; 24 (type 6) and 30 (type 11)
        // are no language.
        {6, kType6Plain, QByteArray("\x00\x21\x18\xFF", 4), {"English=0", "Bulgarian=1"}, true, 16},
        {11, kType11CP01, QByteArray("\x21\x1E\x00\xFF", 4), {"Bulgarian=0", "English=2"}, true, 16},
        // Without feature 6 there is no language to choose.
        {6, "S1.20", QByteArray("\x00\x01\xFF\xFF", 4), {}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes.toHex().toStdString());
        Prepare(c.type);
        // The slots are bytes 5 to 8 of the names block. They are set after Prepare, which would
        // put its own languages there, and before Load, which builds the list from them.
        for (int i = 0; i < 4; ++i)
            data1.Names->Bytes()[5 + i] = uchar(c.codes[i]);
        Load(c.version);
        EXPECT_EQ(Lines("SyLang"), c.expected);
        EXPECT_EQ(!Editor("Lang")->isHidden(), c.shown);
        EXPECT_EQ(Screen().GetLanguageClass(), c.languageClass);
        // The code page is compared only where a language can be chosen; class 16 goes with 1251
        // and class 1 with 1252.
        if (c.shown)
            EXPECT_EQ(ParamCodePage(), c.languageClass == 16 ? 1251 : 1252);
    }
}

// --- loading ------------------------------------------------------------------------------------

TEST_F(WLessScreen, AdaptingAgainGivesTheSameListsWhateverCameBefore)
{
    // Overlays may add parameters the base map lacks; those stay, so the comparison is over the
    // parameters the map had after the first adaptation.
    QStringList names;
    // Describes the map as one text per parameter. The names are collected on the first call only
    // and kept for the later ones, so two results line up entry by entry even after an overlay has
    // added parameters.
    const auto lists = [&] {
        if (names.isEmpty()) {
            for (TParameter* p : map.Parameters())
                names.append(p->objectName());
        }
        QStringList out;
        for (const QString& name : std::as_const(names))
            out.append(ParameterDefinition(map.Param(name)));
        return out;
    };
    const QString versions[] = {kType6Plain, kType6Repeaters, kType6Keyfobs, kType6Minutes};
    // Loading the same version twice catches an overlay that adds its lines again. The inner loop
    // then goes through each ordered pair of versions, since something left behind may show only
    // in one direction, such as from S2.13 back to S2.05.
    for (const QString& a : versions) {
        SCOPED_TRACE(a.toStdString());
        Prepare(6);
        Load(a);
        const QStringList once = lists();
        const QStringList shown = ScreenState(Screen());
        Load(a);
        ExpectSameState(lists(), once);
        for (const QString& b : versions) {
            Load(b);
            Load(a);
            ExpectSameState(lists(), once);
            ExpectSameState(ScreenState(Screen()), shown);
        }
    }
    for (const QString& a : {kType11Old, kType11CP01, kType11Battery}) {
        SCOPED_TRACE(a.toStdString());
        Prepare(11);
        Load(a);
        const QStringList once = lists();
        Load(a);
        ExpectSameState(lists(), once);
        // Here one partner is enough: X1 is alternated with the battery version, and the other two
        // with X1, so each goes to a version with a different feature set and back.
        Load(a == kType11Old ? kType11Battery : kType11Old);
        Load(a);
        ExpectSameState(lists(), once);
    }
}

TEST_F(WLessScreen, AReusedScreenShowsWhatAFreshOneShows)
{
    // The types alternate, so neighbouring files differ in family as well as in version.
    const struct {
        int type;
        QString version;
    } files[] = {{6, kType6Plain}, {11, kType11Battery}, {6, kType6Keyfobs}, {11, kType11Old}, {6, kType6Repeaters}};
    // What a fresh screen shows of each file; the image is prepared again before every load,
    // since a load cuts a padded callback number in it.
    QList<QStringList> fresh;
    for (const auto& file : files) {
        screen.reset();
        Prepare(file.type, 11);
        Load(file.version);
        fresh.append(ScreenState(Screen()));
    }
    // From here on the loop has no reset, so the screen is carried from file to file through the
    // 25 pairs, including each file after itself. The earlier file uses seed 7 and the compared
    // one seed 11, so values left from the earlier image would differ from the fresh state.
    screen.reset();
    for (const auto& before : files) {
        for (qsizetype i = 0; i < fresh.size(); ++i) {
            const auto& file = files[i];
            SCOPED_TRACE(QStringLiteral("%1 %2 after %3 %4")
                             .arg(file.type).arg(file.version).arg(before.type).arg(before.version)
                             .toStdString());
            Prepare(before.type, 7);
            Load(before.version);
            Prepare(file.type, 11);
            Load(file.version);
            ExpectSameState(ScreenState(Screen()), fresh[i]);
        }
    }
}

TEST_F(WLessScreen, LoadingWritesNothingAndAnEditChangesOnlyItsOwnBytes)
{
    for (const auto& [panelType, version] : {std::pair{6, kType6Plain}, std::pair{6, kType6Minutes},
                                             std::pair{11, kType11Battery}}) {
        SCOPED_TRACE(version.toStdString());
        Prepare(panelType, 21);
        const QString shownVersion = version;  // a structured binding cannot be captured everywhere yet
        ExpectLoadWritesNothing([&] { Load(shownVersion); });
        ShowActive(Screen());
        Page("SystemTS");
        TParEdit* delay = Editor("SySDelay");
        TParameter* p = delay->Parameter();
        const int address = p->GetAddress(1);
        const QByteArray before = data1.ParData->Buffer();
        // A parameter whose minimum is 15 would not accept 7, so 20 is entered there; both stay
        // within the range that the minimum leaves open.
        const QString entry = QString::number(p->MinValue() == 15 ? 20 : 7);
        EXPECT_FALSE(Enter(delay, entry));
        EXPECT_EQ(Read("SySDelay"), entry);
        EXPECT_TRUE(data1.ParData->Modified());
        const QByteArray after = data1.ParData->Buffer();
        // The edited byte is left out because Read has already confirmed its value. ASSERT stops
        // at the first foreign change instead of reporting thousands of bytes.
        for (int i = 0; i < kImageSize; ++i) {
            if (i != address) {
                ASSERT_EQ(after[i], before[i]) << "byte " << i;
            }
        }
    }
}

TEST_F(WLessScreen, ClosingTheScreenLinksTheEventGroupReportsToTheBellList)
{
    Prepare(6);
    Load(kType6Plain);
    // This list belongs to the screen, while the parameters that point to it belong to the map,
    // which outlives the screen. Closing must therefore give them another list. After the reset
    // this pointer is no longer valid and is not used again.
    TParameter* evGO131 = Screen().Get<TParameter>(QStringLiteral("EvGO131"));
    for (const char* name : {"CoEvGO1", "CoEvGO2", "CoEvGO8"})
        ASSERT_EQ(Param(name)->LookUpGet(), evGO131) << name;
    EXPECT_EQ(Lines("CoEvGO1"), QStringList({"Enabled=1", "Enabled TWA=0", "Disabled=3"}));
    screen.reset();
    for (const char* name : {"CoEvGO1", "CoEvGO2", "CoEvGO8"})
        EXPECT_EQ(Param(name)->LookUpGet(), Param("ZoBell")) << name;
    EXPECT_EQ(Lines("CoEvGO1"), Lines("ZoBell"));
}

// --- dependent fields ---------------------------------------------------------------------------

TEST_F(WLessScreen, UploadButtonStandsBesideTheKeypadsOrUnderTheRepeaters)
{
    for (const auto& [panelType, version] : {std::pair{6, kType6Plain}, std::pair{6, kType6Keyfobs},
                                             std::pair{11, kType11CP01}}) {
        SCOPED_TRACE(version.toStdString());
        Prepare(panelType);
        Load(version);
        ShowActive(Screen());
        Page("TabSheet4");
        auto* button = Screen().Get<QPushButton>(QStringLiteral("UploadRN"));
        ASSERT_FALSE(button->isHidden());
        const QWidget* page = Widget("TabSheet4");
        // Maps a widget's rectangle to the page's coordinates, since geometry() is relative to the
        // direct parent and the button and grids need not share one.
        const auto rect = [page](const QWidget* w) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); };
        const QRect b = rect(button);
        if (Grid("WLRep")->isHidden()) {
            const QRect keypads = rect(Grid("KPadRN"));
            // QRect::right() is the last pixel inside the rectangle, so +1 is the first free one
            // and 7 is the gap: a grid ending at pixel 199 puts the button's left edge at 207.
            EXPECT_EQ(b.left(), keypads.right() + 1 + 7);
            EXPECT_EQ(b.bottom(), keypads.bottom());
        } else {
            const QRect repeaters = rect(Grid("WLRep"));
            EXPECT_NEAR(b.right(), repeaters.right(), 12);
            EXPECT_EQ(b.top(), rect(Editor("WLSyren")).top());
        }
    }
}

TEST_F(WLessScreen, PageChangesPutTheCellSelectionWhereThePageNeedsIt)
{
    Prepare(6);
    Load(kType6Keyfobs);
    ShowActive(Screen());
    TParamGrid* commun = Grid("Commun");
    Page("CommTab");
    // The chosen cell is outside column 1, so finding column 1 after leaving the page and coming
    // back can only be the work of the page change.
    Cell(commun, 4, 2);
    Page("General");
    Page("CommTab");
    EXPECT_EQ(commun->Col(), 1);

    // The later devices page selects in the keyfob grid that is shown.
    for (const auto& [version, shown] : {std::pair{kType6Keyfobs, "DeKFob211"}, std::pair{kType6Repeaters, "DeKFob207"}}) {
        SCOPED_TRACE(version.toStdString());
        // Leaves the devices page first, because the tab control reports a change only when the
        // current page really becomes another one.
        Page("General");
        Load(version);
        QStringList selected;
        // The handlers are set after Load, so that only selections made by the page change are
        // recorded.
        for (const char* name : {"DeKFob207", "DeKFob211"}) {
            Grid(name)->SetOnSelectCell([&selected, name](QObject*, int, int, bool&) { selected.append(name); });
        }
        Page("TabDevices207");
        EXPECT_EQ(selected, QStringList{shown});
        // The handlers hold a reference to the list local to this pass of the loop, so they must
        // be removed before it ends; a later selection would otherwise write to a destroyed list.
        for (const char* name : {"DeKFob207", "DeKFob211"})
            Grid(name)->SetOnSelectCell({});
    }
}

// --- handlers that need no rule of the image -----------------------------------------------------

TEST_F(WLessScreen, AnEventGroupReportWithoutItsLineShowsDisabled)
{
    // Burglary's report bit (byte 92) and second bit (byte 1309), in the image and derived.
    const struct {
        int reportBit, secondBit;
        QString shown;
    } cases[] = {{1, 0, "Disabled"}, {0, 1, "Enabled"}, {0, 0, "Enabled TWA"}, {1, 1, "Disabled"}};
    // Taken together the two bits give a value, report bit first: 0 is "Enabled TWA", 1 is
    // "Enabled" and 3 is "Disabled". The pair {1, 0} gives 2, which has no line in the list, and
    // it must show "Disabled" and not an empty field.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        Prepare(6);
        SetByte(92, c.reportBit);
        SetByte(1309, c.secondBit);
        // The derived byte holds the report bit in bit 4 and the second bit in bit 3, so {1, 0}
        // gives 0x10 and {1, 1} gives 0x18. It has to agree with the two image bytes set above.
        data1.Temp->Bytes()[7] = uchar(c.reportBit << 4 | c.secondBit << 3);
        data1.ParData->SetModified(false);
        Load(kType6Plain);
        EXPECT_EQ(Editor("EvGO1")->text(), c.shown);
    }
}

TEST_F(WLessScreen, TheUSEditionNamesTheMedicalGroupEmergencyAndKeepsOrdinaryCodesClosed)
{
    // The flag is global, so it is cleared right after Load, before a check could end the test and
    // leave it set for others. The checks that follow thus see what the screen took over while the
    // flag was on.
    USEdition = true;
    Prepare(6);
    Load(kType6Plain);
    USEdition = false;
    EXPECT_EQ(Screen().Get<QGroupBox>(QStringLiteral("MedicalGroupBox"))->title(), " Emergency ");
    TParamGrid* users = Grid("Users");
    EXPECT_FALSE(users->CellEnabled(2, 1));
    EXPECT_FALSE(users->CellEnabled(2, 29));
    EXPECT_TRUE(users->CellEnabled(2, 30));
    EXPECT_TRUE(users->CellEnabled(1, 1));
    // A new screen is built over the same data with the flag off, which shows that the title and
    // the closed cells came from the edition and not from the file.
    screen.reset();
    Load(kType6Plain);
    EXPECT_EQ(Screen().Get<QGroupBox>(QStringLiteral("MedicalGroupBox"))->title(), " Medical ");
    EXPECT_TRUE(Grid("Users")->CellEnabled(2, 1));
}

}  // namespace
