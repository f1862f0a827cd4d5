/*
 * Checks what the Tarsel screen offers after a load for a given panel type, firmware version, map
 * overlay and access level, and which length one status parameter keeps under each link state. The
 * tests are tables of cases: each sets up the screen, runs adapt, load editors and refresh in that
 * order, then reads back widgets and map parameters. The first test builds its own data, maps and
 * screen per case because type and overlay vary; the others use the fixture with its default type
 * 2. No test shows the screen, so visibility is judged by each widget's or tab's own flag.
 */
#include "tests/screens/ScreenFixture.h"

#include "link/LinkState.h"

#include <QLabel>
#include <QScopeGuard>

using namespace pravel;
using namespace pravel::test;

namespace {

bool shown(TpanTarsel_2& s, const char* name)
{
    // A misspelt name would pass as hidden, so a missing widget fails the test here as well as
    // returning false.
    auto* w = s.Get<QWidget>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    // isHidden is the widget's own state; isVisible would be false for every control of a screen
    // that is not shown. A control inside a hidden container therefore still counts as shown.
    return w && !w->isHidden();
}

QString linkOf(TParameter* p)
{
    // The dash stands for a missing parameter or one without a linked list, so a mismatch is
    // reported instead of dereferencing null.
    return p && p->LookUpGet() ? p->LookUpGet()->objectName() : QStringLiteral("-");
}

// What a load shows for a panel type, firmware version and layout.
TEST(TarselAdaptation, ControlsListsAndGridsByTypeAndVersion)
{
    struct Case {
        int type;
        const char* version;
        // False removes the overlay and gives type 14 the smaller data sizes of type 2.
        bool xlOverlay;
        const char* expanders;  // the list the expander column offers
        const char* loops;      // the list of the zone loop column
        const char* row10;      // event-oriented row 10
        int eventRows;
        QList<const char*> visible;
        QList<const char*> hidden;
        // Covers two effects together: zone column 6 is read-only and PCounter1 is disabled.
        bool pulseLocked;
        int users;
    };
    // Neighbouring rows pin down where behaviour changes: " S02E" to " S030" swaps DeExp for
    // DeExp02F, and " S031" renames event row 10. An empty version gives the same results as "
    // S02A". Type 14 without the overlay expects the lists, event rows and 15 users of type 2 at "
    // S031".
    const Case cases[] = {
        {2, " S02E", true, "DeExp", "LType1", "Closing With Bypassed Zones", 34,
         {"PravelSpeed", "Commun", "EvRout", "CustomLCDDescr3"},
         {"AlaChime", "ACP", "TamAl", "Country", "Lang", "CommunXL", "EvRoutXL", "CustomLCDDescrXL3", "CoCBPrf", "CoRDMInt"},
         false, 15},
        {2, " S030", true, "DeExp02F", "LType1", "Closing With Bypassed Zones", 34, {"AlaChime"}, {"ACP"}, false, 15},
        {2, " S031", true, "DeExp02F", "LType1", "Zone Bypassed", 34, {"AlaChime"}, {"ACP"}, false, 15},
        {2, " S02A", true, "DeExp", "LType1", "Closing With Bypassed Zones", 34, {"ACP"}, {"AlaChime"}, false, 15},
        {2, " S02B", true, "DeExp", "LType1", "Closing With Bypassed Zones", 34, {}, {"ACP"}, false, 15},
        {2, "", true, "DeExp", "LType1", "Closing With Bypassed Zones", 34, {"ACP"}, {"AlaChime"}, false, 15},
        {2, "DK123456", true, "DeExp02F", "LType30", "Closing With Bypassed Zones", 34, {}, {"AlaChime", "TamAl"}, true, 15},
        {5, "FD123456", true, "DeExp02F", "LType30", "Closing With Bypassed Zones", 34,
         {"TamAl", "Country", "Lang"}, {"ACP", "PravelSpeed", "AlaChime"}, false, 15},
        {12, " S030", true, "DeExp02F", "LType1", "Closing With Bypassed Zones", 34,
         {"Country", "Lang"}, {"ACP", "PravelSpeed", "TamAl"}, false, 15},
        {14, " S030", true, "DeExp", "LType30", "Closing With Bypassed Zones", 38,
         {"CommunXL", "EvRoutXL", "CustomLCDDescrXL3", "CustomLCDDescrXL10", "CoCBPrf", "CoCallerID", "CoRDMPer",
          "CoRDMInt", "Country", "Lang"},
         {"Commun", "EvRout", "CustomLCDDescr3", "CustomLCDDescr4", "PravelSpeed", "ACP"}, false, 32},
        {14, " S030", false, "DeExp02F", "LType1", "Zone Bypassed", 34,
         {"Commun", "CustomLCDDescr4", "PravelSpeed"}, {"CommunXL", "CoCBPrf", "Country"}, false, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1, version '%2'%3")
                         .arg(c.type)
                         .arg(QLatin1String(c.version))
                         .arg(c.xlOverlay ? QString() : QStringLiteral(", no XL overlay"))
                         .toStdString());
        // Without the overlay, type 14 gets 500 and 653 bytes instead of 742 and 1248. Locals are
        // destroyed in reverse order, so the screen goes before the maps and data it works on.
        TestData1 data1(ImageSize(c.xlOverlay ? c.type : 2), NamesSize(c.xlOverlay ? c.type : 2));
        TarselMaps maps;
        if (!c.xlOverlay)
            maps.xl.reset();
        ScriptedPrompter prompter;
        TpanTarsel_2 s;
        s.SetPanelType(c.type);
        // The type must be set before this call, since the same version gives different results by
        // type: " S030" links LType1 for type 2 and LType30 for type 14 with its overlay.
        s.AdaptToVersion(QLatin1String(c.version));
        s.LoadEditors();
        s.RefreshDependentFields();

        EXPECT_EQ(s.XL(), c.type == 14 && c.xlOverlay);
        EXPECT_EQ(linkOf(maps.base->Param("DeExp")), QLatin1String(c.expanders));
        EXPECT_EQ(linkOf(maps.base->Param("ZoType")), QLatin1String(c.loops));
        // Row 0 is the header, hence the minus one here and in the other grid counts.
        EXPECT_EQ(s.EvCodesE->RowCount() - 1, c.eventRows);
        EXPECT_EQ(s.EvCodesE->GetEditText(0, 10), QLatin1String(c.row10));
        // The zone-oriented grid carries the same event 26 rows further down, so both grids must
        // change together.
        EXPECT_EQ(s.EvCodesZ->GetEditText(0, 36), QLatin1String(c.row10));
        // Rows 10 and 25 change as a pair: bypass and unbypass appear together or not at all.
        EXPECT_EQ(s.EvCodesE->GetEditText(0, 25),
                  QLatin1String(c.row10) == QLatin1String("Zone Bypassed") ? "Zone Unbypassed" : "Log 75% Full");
        // The larger layout adds rows 35 to 38; the first and last are checked.
        if (c.eventRows == 38) {
            EXPECT_EQ(s.EvCodesE->GetEditText(0, 35), "Gas Detector Alarm");
            EXPECT_EQ(s.EvCodesE->GetEditText(0, 38), "Water Sensor Restore");
        }
        for (const char* name : c.visible)
            EXPECT_TRUE(shown(s, name)) << name;
        for (const char* name : c.hidden)
            EXPECT_FALSE(shown(s, name)) << name;
        EXPECT_EQ(s.Zones->IsReadOnlyCol(6), c.pulseLocked);
        EXPECT_EQ(s.Get<QWidget>(QStringLiteral("PCounter1"))->isEnabled(), !c.pulseLocked);
        EXPECT_EQ(s.Users->RowCount() - 1, c.users);
        EXPECT_EQ(s.CurrentCommun()->RowCount() - 1, s.XL() ? 5 : 4);
        EXPECT_EQ(s.Zones->ColCount() - 1, 13);
        EXPECT_EQ(s.CommunXL->ColCount() - 1, 7);

        // The descriptor list: 54 built-in names and ten codes of the layout, the first custom one named.
        TParameter* descriptors = maps.base->Param("ZoLCD");
        EXPECT_EQ(descriptors->LookUpGet(), nullptr);
        ASSERT_EQ(descriptors->LookUpList().Count(), 64);
        // Here the index equals the code after the equals sign. Custom names start at 54 with the
        // overlay and at 60 without it, where 54 is still STORAGE.
        EXPECT_EQ(descriptors->LookUpList()[s.XL() ? 54 : 60], s.XL() ? "<custom> (1)=54" : "<custom> (1)=60");
        EXPECT_EQ(descriptors->LookUpList()[54], s.XL() ? "<custom> (1)=54" : "STORAGE=54");
        // The language sits in bits 0-2 for FD/FA versions.
        if (c.type == 5 || c.type == 12) {
            EXPECT_EQ(s.Get<TParameter>(QStringLiteral("Langs"))->BoolinMask(),
                      c.type == 5 ? "00000111" : "11100000");
        }
        EXPECT_EQ(prompter.Messages().size(), 0);
    }
}

class TarselAccess : public TarselScreenTest {};

TEST_F(TarselAccess, LevelsHideUsersAccessCodeAndPages)
{
    struct Case {
        int level;
        bool users;
        bool accessCode;
        int tabs;
    };
    for (const Case c : {Case{1, true, true, 7}, Case{2, false, false, 7}, Case{3, true, true, 7}, Case{4, false, true, 1}}) {
        SCOPED_TRACE(c.level);
        // Hiding lasts for the life of a screen, so each level needs a new one; the maps and data
        // stay shared.
        screen.reset();
        TpanTarsel_2& s = Screen();
        QLabel* accessLabel = s.findChild<QLabel*>(QStringLiteral("PravelAccCodeLabel"));
        ASSERT_NE(accessLabel, nullptr);
        // The second pass proves that neither repeating the level nor loading after it brings back
        // or removes anything more.
        for (int call = 0; call < 2; ++call) {
            s.HideByAccessLevel(c.level);
            Load(QStringLiteral(" S030"));
            EXPECT_EQ(!s.UManGB()->isHidden(), c.users);
            EXPECT_EQ(!s.PravelAccCode()->isHidden(), c.accessCode);
            EXPECT_EQ(!accessLabel->isHidden(), c.accessCode);
            int tabs = 0;
            for (int i = 0; i < s.Panes()->count(); ++i)
                tabs += s.Panes()->isTabVisible(i) ? 1 : 0;
            EXPECT_EQ(tabs, c.tabs);
            EXPECT_TRUE(s.Panes()->isTabVisible(0));
        }
    }
}

TEST_F(TarselAccess, GeneralStaysByNameAndHiddenPagesStayHidden)
{
    TpanTarsel_2& s = Screen();
    // With a translated title, the first page can only be kept by something other than its visible
    // text.
    s.Panes()->setTabText(0, QStringLiteral("Allgemein"));
    // Hidden beforehand, to show that applying a level does not reveal it again.
    s.Panes()->setTabVisible(3, false);
    s.HideByAccessLevel(2);
    EXPECT_FALSE(s.Panes()->isTabVisible(3));
    EXPECT_TRUE(s.Panes()->isTabVisible(2));
    // The user group is gone already: a later level changes nothing more.
    s.HideByAccessLevel(4);
    EXPECT_TRUE(s.Panes()->isTabVisible(2));
    // Destroys the screen that s refers to, so only t may be used from here. On the new screen
    // level 4 is the first level applied and does take effect.
    screen.reset();
    TpanTarsel_2& t = Screen();
    t.Panes()->setTabText(0, QStringLiteral("Allgemein"));
    t.HideByAccessLevel(4);
    EXPECT_TRUE(t.Panes()->isTabVisible(0));
    EXPECT_FALSE(t.Panes()->isTabVisible(1));
}

class TarselStatusLayout : public TarselScreenTest {};

// The monitor's zone-descriptor status keeps its length only while the link polls the panel's
// status; any other load starts from the map's own length.
TEST_F(TarselStatusLayout, TheZoneStatusKeepsItsLengthOnlyWhileThePanelIsPolled)
{
    // The link flags live outside the fixture, so the guard clears them however the test ends;
    // otherwise later loads would run as if a panel were being polled.
    const auto restore = qScopeGuard([] {
        Link().LinkConnected = false;
        Link().PanelIdentified = false;
    });
    TParameter* status = Param("StaZLCD");
    // Must be read before the length is overwritten below, and only tells the cases apart while it
    // differs from 40.
    const int ownLength = status->ItemCount();
    const struct {
        bool connected;
        bool identified;
        int length;
    } cases[] = {{false, false, ownLength}, {true, false, ownLength}, {true, true, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("connected %1, identified %2").arg(c.connected).arg(c.identified).toStdString());
        Link().LinkConnected = c.connected;
        Link().PanelIdentified = c.identified;
        // Set again for each case because the previous load may have restored the map's length.
        // Connected alone still drops 40 back to ownLength; connected and identified together keep
        // 40.
        status->SetItemCount(40);
        Load(QStringLiteral(" S030"));
        EXPECT_EQ(status->ItemCount(), c.length);
    }
}

}  // namespace
