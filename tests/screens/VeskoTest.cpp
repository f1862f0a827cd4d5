// The Vesko screen (panel types 4, 7, 8 and 9) over the test data module and the Vesko map,
// loaded as the main window loads a file.

#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "screens/Vesko.h"

#include "tests/screens/ScreenDriving.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace pravel;
using namespace pravel::test;

namespace {

// The names block has one size for all panel types, unlike the image.
constexpr int kNamesSize = 140;

// Types 8 and 9 share the last size. Type 7 has the longest image, which is why the fixture's
// constructor asks for 189 bytes.
int ImageSize(int type)
{
    return type == 4 ? 138 : type == 7 ? 189 : 158;
}

// Holds the map, the current panel type and a screen that is built on demand. A test calls
// Prepare, may then change single bytes, and calls Load. Show and Page are needed where a test
// types or chooses something, while tests that just inspect the loaded state do without them.
class VeskoScreen : public ScreenTestBase {
protected:
    VeskoScreen() : ScreenTestBase(189, kNamesSize) {}
    TDataModule& MapModule() override { return map; }

    // Builds the screen at its first use, so it gets the type set by the last Prepare. After
    // screen.reset() the next call makes a new screen over the same map.
    TpanVesko_4& Screen()
    {
        if (!screen) {
            screen = std::make_unique<TpanVesko_4>();
            screen->SetPanelType(type);
        }
        return *screen;
    }

    // A file of the type with an image of the seed's random bytes (seed 0: all zero).
    void Prepare(int panelType, quint32 seed = 0)
    {
        // Remembered for a screen that does not exist yet. One that does exist is told at the end
        // of this method.
        type = panelType;
        QByteArray image(ImageSize(panelType), '\0');
        if (seed != 0) {
            // A fixed seed gives the same bytes in every run, so a failure can be repeated.
            QRandomGenerator random(seed);
            for (char& b : image)
                b = char(random.bounded(256));
        }
        data1.ParData->SetBuffer(image);
        QByteArray names(kNamesSize, '\0');
        for (int i = 0; i < names.size(); ++i)
            names[i] = char('A' + i % 26);
        data1.Names->SetBuffer(names);
        // Filling the buffers is not an edit. Without this a test could not tell whether the load
        // itself marked the file as changed.
        data1.ParData->SetModified(false);
        data1.Names->SetModified(false);
        if (screen)
            screen->SetPanelType(panelType);
    }

    // The order matters. The version first sets addresses, lists and ranges in the map, the
    // editors then read the image through them, and the dependent fields are worked out last from
    // the values just loaded.
    void Load(const QString& version)
    {
        TpanVesko_4& s = Screen();
        s.AdaptToVersion(version);
        s.LoadEditors();
        s.RefreshDependentFields();
    }

    void Show() { ShowActive(Screen()); }

    void Page(const char* name)
    {
        Screen().Panes()->setCurrentWidget(Screen().Get<QWidget>(QLatin1String(name)));
        QCoreApplication::processEvents();
    }

    TParEdit* Editor(const char* name) { return Screen().Get<TParEdit>(QLatin1String(name)); }
    QWidget* Widget(const char* name) { return Screen().Get<QWidget>(QLatin1String(name)); }

    TParamVesko map;
    int type = 4;
    // Declared after the map and therefore destroyed before it. The screen changes links in the
    // map when it is freed, so the map must still exist at that moment.
    std::unique_ptr<TpanVesko_4> screen;
};

// --- adaptation by type and version -----------------------------------------------------------------

const QString kTel6 = QStringLiteral("[0-9],'t','T',','");
// Adds '*' and '#' to the shorter range. Both strings are compared with the map's range and,
// behind a prefix, with the tool tips, so they have to match character for character.
const QString kTel7 = QStringLiteral("[0-9],'t','T',',','*','#'");

TEST_F(VeskoScreen, AdaptsMapAndControlsToTypeAndVersion)
{
    // One row for each combination of type and version, with the expected version level, lists,
    // visible controls and addresses. The screen is not rebuilt between rows, so a row also shows
    // that nothing of the type before it is left behind.
    struct Case {
        int type;
        const char* version;
        int level;
        bool cesa;
        QStringList protocols;
        QString pgm1, pgm8, primRange, callbackRange;
        bool zoneN, telN, ringDet, stopComm, periodic;
        int keyDefLines;
        QString keypadsMask;
        int entryDelay;
    };
    const QString four = "4/2 10 BPS No Parity=0";
    const QStringList base = {four, "Follow Me=1", "Contact ID=2", "Voice Follow Me=3"};
    const QStringList withCesa = base + QStringList{"CESA=4"};
    const QStringList withPima = withCesa + QStringList{"PIMA=5"};
    const QString ring = "Arming Ring=1", status = "Arm/Disarm Status=1", chime = "Chime=0x80",
                  tones = "Arm/Disarm Tones=0x80";
    // A version that cannot be read falls to the lowest level of its type: Sxy gives 0 on type 4
    // and VXabc gives 200 on type 8. On type 4 the value of CESA is 1 and Follow Me is missing,
    // while the other types append CESA as 4. PIMA needs VX040 or later in these rows.
    const Case cases[] = {
        {4, "S207", 1, true, {four, "CESA=1", "Contact ID=2"}, ring, chime, kTel7, kTel6, false, false, false, false, false, 2, "00110000", 11},
        {4, "S106", 0, false, base, status, chime, kTel6, kTel6, false, false, false, false, false, 2, "00110000", 11},
        {4, "Sxy", 0, false, base, status, chime, kTel6, kTel6, false, false, false, false, false, 2, "00110000", 11},
        {4, "V1.0", 200, false, base, status, chime, kTel6, kTel6, false, false, false, false, false, 2, "00110000", 11},
        {7, "S110", 100, true, withCesa, status, chime, kTel6, kTel6, true, false, false, false, false, 2, "00110000", 12},
        {8, "VX016", 200, true, withCesa, status, tones, kTel6, kTel7, false, true, true, false, false, 2, "00110000", 11},
        {8, "VX017", 201, true, withCesa, status, tones, kTel6, kTel7, false, true, true, false, true, 2, "00110000", 11},
        {8, "VX020", 201, true, withCesa, status, tones, kTel6, kTel7, false, true, false, true, true, 2, "00110000", 11},
        {9, "VX035", 203, true, withCesa, status, tones, kTel6, kTel7, false, true, false, true, true, 3, "01100000", 11},
        {8, "VX040", 202, true, withPima, status, tones, kTel6, kTel7, false, true, false, true, true, 2, "00110000", 11},
        {9, "VX043", 203, true, withPima, status, tones, kTel6, kTel7, false, true, false, true, true, 3, "01100000", 11},
        {8, "VXabc", 200, true, withCesa, status, tones, kTel6, kTel7, false, true, true, false, false, 2, "00110000", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 version %2").arg(c.type).arg(QLatin1String(c.version)).toStdString());
        Prepare(c.type);
        // Written before the load, so that the editor can show 33 only if the map points at the
        // right byte for this type.
        SetByte(c.entryDelay, 33);
        Load(QLatin1String(c.version));
        TpanVesko_4& s = Screen();
        EXPECT_FALSE(s.Loading());
        EXPECT_EQ(s.VerLevel(), c.level);
        EXPECT_EQ(s.CesaVariant(), c.cesa);
        EXPECT_EQ(Param("Protocol")->LookUpList().Lines(), c.protocols);
        EXPECT_EQ(Param("PGM")->LookUpList()[1], c.pgm1);
        EXPECT_EQ(Param("PGM")->LookUpList()[8], c.pgm8);
        EXPECT_EQ(Param("PrimTelNo")->Range().Lines(), QStringList{c.primRange});
        EXPECT_EQ(Param("CallBackT")->Range().Lines(), QStringList{c.callbackRange});
        EXPECT_EQ(s.PrimTel->toolTip(), "Character Range: " + c.primRange);
        EXPECT_EQ(s.TelNo19->toolTip(), "Character Range: " + c.callbackRange);
        // The two zone grids replace each other: ZoneN is for type 7, Zones for the others. The
        // two telephone groups below are exchanged in the same way for types 8 and 9.
        EXPECT_EQ(s.Zones->isHidden(), c.zoneN);
        EXPECT_EQ(s.ZoneN->isHidden(), !c.zoneN);
        EXPECT_EQ(s.EvCoZoTaGrb->isHidden(), c.type != 7);
        EXPECT_EQ(s.GSMOptGrb->isHidden(), c.type != 7);
        EXPECT_EQ(s.EvGSMGrb->isHidden(), c.type != 7);
        EXPECT_EQ(s.TelLinePar->isHidden(), c.telN);
        EXPECT_EQ(s.TelLineParN->isHidden(), !c.telN);
        EXPECT_EQ(s.Protocol->isHidden(), c.telN);
        EXPECT_EQ(s.RingDet->isHidden(), !c.ringDet);
        EXPECT_EQ(s.StopCommParEd->isHidden(), !c.stopComm);
        EXPECT_EQ(s.PETestPeriodType->isHidden(), !c.periodic);
        EXPECT_EQ(s.PTHours->isHidden(), !c.periodic);
        EXPECT_EQ(s.PTLabel->isHidden(), !c.periodic);
        // The image is all zero apart from the entry delay, so no telephone row reports in PIMA
        // even where the list offers it.
        EXPECT_TRUE(s.PIMASpecificGrp->isHidden());
        EXPECT_EQ(Param("KeyDef")->LookUpList().Count(), c.keyDefLines);
        EXPECT_EQ(Param("KeyDef")->ParamName(), c.keyDefLines == 3 ? "Tamper Zone/Keyswitch Definition/RF Module"
                                                                     : "Tamper Zone/Keyswitch Definition");
        // A third choice needs a second bit. On type 9 KeyDef therefore takes bits 2 and 3, and
        // the masks of KeyFun and Keypads each move up by one bit to make room.
        EXPECT_EQ(Param("KeyDef")->BoolinMask(), c.keyDefLines == 3 ? "00001100" : "00000100");
        EXPECT_EQ(Param("KeyFun")->BoolinMask(), c.keyDefLines == 3 ? "00010000" : "00001000");
        EXPECT_EQ(Param("Keypads")->BoolinMask(), c.keypadsMask);
        if (c.keyDefLines == 3) {
            EXPECT_EQ(Param("KeyDef")->LookUpList()[2], "RF Module=2");
        }
        // The row's caption names what the list offers.
        const auto* caption = Screen().Get<QLabel>(QStringLiteral("TampKeyLabel"));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), Param("KeyDef")->ParamName() + ":");
        // The entry delay is read from the layout's byte.
        EXPECT_EQ(Param("EntrDel")->Address(), c.entryDelay);
        EXPECT_EQ(Editor("EntrDel")->text(), "33");
        // The rounds take the attempts' list; types 4 and 7 end it with "Endless".
        EXPECT_EQ(Param("RepRound")->LookUpList()[15], c.telN ? "15=15" : "Endless=15");
        const bool extraTypes = c.type == 8 || c.type == 9;
        EXPECT_EQ(Param("Type")->LookUpList().Count(), extraTypes ? 4 : 2);
        // Four zone types need two bits of the mask, two types need one.
        EXPECT_EQ(Param("Type")->BoolinMask(), extraTypes ? "01100000" : "00100000");
        EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join('\n').toStdString();
    }
}

TEST_F(VeskoScreen, TypeSevenMovesItsParametersAndItsZonesOneByteUp)
{
    // The checks here compare addresses, since a wrong one would make the editors read and write a
    // neighbouring parameter.
    Prepare(7);
    Load(QStringLiteral("S110"));
    EXPECT_EQ(Param("ZoneAl")->Address(), 16);
    EXPECT_EQ(Param("ZoneTa")->Address(), 28);
    EXPECT_EQ(Param("CallBackT")->Address(), 157);
    EXPECT_EQ(Param("DurCode")->Address(), 187);
    // Byte 3 holds the GSM options; zone 8 is byte 11, just before the entry delay.
    for (const char* zone : {"ZoneFunc", "ZoneFuN", "Bell", "Type"})
        EXPECT_EQ(Param(zone)->Address(), 4) << zone;
    EXPECT_EQ(Param("EntrDel")->Address(), 12);
    // Both grids list the same zones, so the one shown for type 7 must carry the same row
    // captions.
    EXPECT_EQ(Screen().EvCoZoTa->FixedColText(), Screen().EvCoByp->FixedColText());

    // Back to type 8: its own layout, the zones included.
    Prepare(8);
    // Runs on the screen and map that type 7 has just changed. Shifts that were added to the
    // current addresses instead of being set anew would show up here.
    Load(QStringLiteral("VX040"));
    EXPECT_EQ(Param("ZoneAl")->Address(), 15);
    EXPECT_EQ(Param("ProtType")->Address(), 74);
    EXPECT_EQ(Param("PrimTelNo")->Address(), 77);
    EXPECT_EQ(Param("CallBackT")->Address(), 125);
    EXPECT_EQ(Param("DurCode")->Address(), 155);
    for (const char* zone : {"ZoneFunc", "ZoneFuN", "Bell", "Type"})
        EXPECT_EQ(Param(zone)->Address(), 3) << zone;
}

TEST_F(VeskoScreen, TypeNineLocksZonesFiveToEightAndTypeEightOffersThemAgain)
{
    // Lists the disabled cells of columns 1 and 2 as column/row, so one string comparison shows
    // both missing and surplus locks. Row 0 is skipped because it holds the headings.
    const auto locked = [](TParamGrid* g) {
        QStringList out;
        for (int row = 1; row < g->RowCount(); ++row) {
            for (int col = 1; col <= 2; ++col) {
                if (!g->CellEnabled(col, row))
                    out.append(QStringLiteral("%1/%2").arg(col).arg(row));
            }
        }
        return out.join(' ');
    };
    const QString fiveToEight = "1/5 2/5 1/6 2/6 1/7 2/7 1/8 2/8";
    Prepare(9);
    Load(QStringLiteral("VX040"));
    for (TParamGrid* g : {Screen().Zones, Screen().EvCoZoAl, Screen().EvCoByp})
        EXPECT_EQ(locked(g), fiveToEight) << g->objectName().toStdString();
    // The same screen is used again, so the locks of type 9 have to be lifted by the load.
    Prepare(8);
    Load(QStringLiteral("VX040"));
    for (TParamGrid* g : {Screen().Zones, Screen().EvCoZoAl, Screen().EvCoByp})
        EXPECT_EQ(locked(g), "") << g->objectName().toStdString();
}

TEST_F(VeskoScreen, ATypeFourFileAfterATypeEightFileLosesTheExtraZoneTypes)
{
    Prepare(8);
    Load(QStringLiteral("VX043"));
    // Checked first to make sure that there is something to lose when the type 4 file follows.
    EXPECT_EQ(Param("Type")->LookUpList().Lines(), QStringList({"EOLR=0", "DEOLR=1", "NO=2", "NC=3"}));
    Prepare(4);
    Load(QStringLiteral("S207"));
    EXPECT_EQ(Param("Type")->LookUpList().Lines(), QStringList({"EOLR=0", "DEOLR=1"}));
    EXPECT_EQ(Param("Type")->BoolinMask(), "00100000");
    EXPECT_EQ(Param("KeyDef")->LookUpList().Count(), 2);
    // Adapting twice to the same file gives the same map.
    const QStringList once = MapDefinitions(map);
    Load(QStringLiteral("S207"));
    EXPECT_EQ(MapDefinitions(map), once);
}

// --- loading -------------------------------------------------------------------------------------

// What the installer sees of the screen.
QStringList screenState(TpanVesko_4& s)
{
    // Gives one line for each component, beginning with its name, so a mismatch points to the
    // widget. The casts return null for other classes and are tried one after another, which lets
    // an editor contribute both its widget state and its text.
    QStringList out;
    for (QObject* o : s.ScreenComponents()) {
        QString line = o->objectName();
        if (auto* w = qobject_cast<QWidget*>(o))
            line += QStringLiteral(" hidden=%1 enabled=%2 tip=%3").arg(w->isHidden()).arg(w->isEnabled()).arg(w->toolTip());
        if (auto* e = qobject_cast<TParEdit*>(o))
            line += QStringLiteral(" text=%1 index=%2").arg(e->text()).arg(e->ParamIndex());
        if (auto* l = qobject_cast<QLabel*>(o))
            line += QStringLiteral(" text=%1").arg(l->text());
        if (auto* g = qobject_cast<TParamGrid*>(o)) {
            line += QStringLiteral(" ro=%1").arg(g->ReadOnlyCol().Text());
            for (int r = 0; r < g->RowCount(); ++r) {
                // Disabled cells are marked with "#", so two grids with equal texts but different
                // locks do not compare as equal.
                for (int c = 0; c < g->ColCount(); ++c)
                    line += QStringLiteral("|%1%2").arg(g->GetEditText(c, r), g->CellEnabled(c, r) ? "" : "#");
            }
        }
        out.append(line);
    }
    return out;
}

TEST_F(VeskoScreen, LoadingWritesNothingAndLeavesTheFileUnmodified)
{
    struct Case {
        int type;
        const char* version;
    };
    for (const Case c : {Case{4, "S207"}, Case{4, "S106"}, Case{7, "S110"}, Case{8, "VX017"}, Case{8, "VX040"},
                         Case{9, "VX043"}, Case{9, "VX016"}, Case{8, ""}}) {
        SCOPED_TRACE(QStringLiteral("type %1 version %2").arg(c.type).arg(QLatin1String(c.version)).toStdString());
        // Random images hold values that no list or range allows. Loading them must neither
        // correct the bytes nor bring up a message.
        for (quint32 seed : {1u, 2u, 3u}) {
            Prepare(c.type, seed);
            // A PIMA row among them.
            if (c.type >= 8)
                SetByte(75, 5);
            // Cleared again after the byte set for the PIMA row, before the copies are taken.
            data1.ParData->SetModified(false);
            const QByteArray image = data1.ParData->Buffer();
            const QByteArray names = data1.Names->Buffer();
            Load(QLatin1String(c.version));
            EXPECT_EQ(data1.ParData->Buffer(), image);
            EXPECT_EQ(data1.Names->Buffer(), names);
            EXPECT_FALSE(data1.ParData->Modified());
            EXPECT_FALSE(data1.Names->Modified());
        }
    }
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join('\n').toStdString();
}

TEST_F(VeskoScreen, AReusedScreenShowsWhatAFreshOneShows)
{
    Prepare(8, 5);
    SetByte(75, 5);
    Load(QStringLiteral("VX040"));
    // Types 8 and 9 go first because they add zone types, locks and telephone rows that type 4
    // does not have.
    Prepare(9, 6);
    Load(QStringLiteral("VX016"));
    Prepare(4, 7);
    const QByteArray typeFour = data1.ParData->Buffer();
    Load(QStringLiteral("S207"));
    const QStringList reused = screenState(Screen());
    const QStringList mapAfter = MapDefinitions(map);

    screen.reset();
    // Allocates the scratch block anew, so values remembered there by the first screen cannot
    // reach the second one.
    data1.Temp->Allocate(data1.Temp->Length());
    // Restores the image without Prepare. The type is still 4 from the last Prepare, so Screen()
    // builds the new screen for it.
    data1.ParData->SetBuffer(typeFour);
    Load(QStringLiteral("S207"));
    const QStringList fresh = screenState(Screen());
    // The freed screen and its successor must leave the shared map with the same definitions as
    // the reused one.
    EXPECT_EQ(MapDefinitions(map), mapAfter);
    // Stops here if the sizes differ, as the loop reads both lists by the same index.
    ASSERT_EQ(reused.size(), fresh.size());
    for (qsizetype i = 0; i < fresh.size(); ++i)
        EXPECT_EQ(reused[i], fresh[i]);
}

TEST_F(VeskoScreen, AnEditChangesOnlyItsOwnBytes)
{
    Prepare(4, 11);
    const QByteArray before = data1.ParData->Buffer();
    Load(QStringLiteral("S207"));
    Show();
    Page("ZoneTab");
    EXPECT_FALSE(Enter(Editor("EntrDel"), QStringLiteral("45")));
    QByteArray after = data1.ParData->Buffer();
    // char may be signed, so the cast keeps a byte above 127 from comparing as negative.
    EXPECT_EQ(uchar(after[11]), 45);
    EXPECT_TRUE(data1.ParData->Modified());
    // With the edited byte put back, the whole image has to equal the old one. That covers every
    // other byte at once.
    after[11] = before[11];
    EXPECT_EQ(after, before);

    // A refused entry leaves the image as it was.
    const QByteArray edited = data1.ParData->Buffer();
    // Queued beforehand, because the refusal shows its message during Enter.
    prompter.AnswerMessage(1);
    EXPECT_TRUE(Enter(Editor("EntrDel"), QStringLiteral("0")));
    EXPECT_EQ(data1.ParData->Buffer(), edited);
}

TEST_F(VeskoScreen, FreeingTheScreenLinksThePgmListBackToTheBellList)
{
    Prepare(4);
    Load(QStringLiteral("S207"));
    // While the screen lives, PGM uses a list of its own, as its lines differ from version to
    // version.
    EXPECT_EQ(Param("PGM")->LookUpGet(), nullptr);
    screen.reset();
    EXPECT_EQ(Param("PGM")->LookUpGet(), Param("Bell"));
}

// --- handlers ----------------------------------------------------------------------------------------

TEST_F(VeskoScreen, FireIsOfferedOnZoneOneOnly)
{
    Prepare(4);
    Load(QStringLiteral("S106"));
    TpanVesko_4& s = Screen();
    // The count below holds for zone 1, so the test stops if the grid starts on another row.
    ASSERT_EQ(s.Zones->Row(), 1);
    EXPECT_TRUE(s.FireInList());
    EXPECT_EQ(Param("ZoneFunc")->LookUpList().Count(), 7);
    s.Zones->SelectCell(1, 2);
    EXPECT_FALSE(s.FireInList());
    EXPECT_EQ(Param("ZoneFunc")->LookUpList().Count(), 6);
    // This is still zone 1, but in the bell column. The list depends on the column as well as on
    // the row.
    s.Zones->SelectCell(2, 1);
    EXPECT_EQ(Param("ZoneFunc")->LookUpList().Count(), 6);
    s.Zones->SelectCell(1, 1);
    EXPECT_EQ(Param("ZoneFunc")->LookUpList().Count(), 7);
    // Fire comes last, so adding and removing it leaves the values 0 to 5 of the other functions
    // in place.
    EXPECT_EQ(Param("ZoneFunc")->LookUpList()[6], "Fire=6");
}

TEST_F(VeskoScreen, FireOnZoneOneRingsTheBellAndFreesThePgm)
{
    Prepare(4);
    SetByte(14, 0x40);  // PGM: alarm
    Load(QStringLiteral("S106"));
    Show();
    TpanVesko_4& s = Screen();
    Page("ZoneTab");
    // One choice has three effects: the function is stored, the zone's bell is forced to Yes and
    // locked, and the PGM is switched off and disabled.
    Choose(Cell(s.Zones, 1, 1), QStringLiteral("Fire"));
    EXPECT_EQ(Read("ZoneFunc", 1), "Fire");
    EXPECT_EQ(Read("Bell", 1), "Yes");
    EXPECT_EQ(s.Zones->GetEditText(2, 1), "Yes");
    EXPECT_FALSE(s.Zones->CellEnabled(2, 1));
    EXPECT_EQ(Read("PGM"), "PGM Disabled");
    EXPECT_EQ(s.PGM->text(), "PGM Disabled");
    EXPECT_FALSE(s.PGM->isEnabled());

    // Leaving Fire removes the locks but does not bring back earlier values. The bell stays on and
    // the PGM stays disabled until the installer changes them.
    Choose(Cell(s.Zones, 1, 1), QStringLiteral("Interior"));
    EXPECT_TRUE(s.Zones->CellEnabled(2, 1));
    EXPECT_TRUE(s.PGM->isEnabled());
    EXPECT_EQ(Read("Bell", 1), "Yes");
    EXPECT_EQ(Read("PGM"), "PGM Disabled");
}

TEST_F(VeskoScreen, CesaTakesADecimalAccountNumber)
{
    Prepare(4);
    Load(QStringLiteral("S207"));
    // Stores letters that are valid for the protocol in force, so that the change to CESA has
    // something to replace.
    Write("AccNum", 1, QStringLiteral("12AB"));
    Show();
    TpanVesko_4& s = Screen();
    Page("CommTab");
    Choose(s.Protocol, QStringLiteral("CESA"));
    // The old number contains letters, which CESA does not take, so the whole of it is replaced by
    // 1111 and not just the letters.
    EXPECT_EQ(Read("AccNum"), "1111");
    EXPECT_EQ(s.AccNum->text(), "1111");
    EXPECT_EQ(Param("AccNum")->Range().Lines(), QStringList{"[0-9]"});
    EXPECT_EQ(s.AccNum->toolTip(), "Character Range: [0-9]");
    EXPECT_TRUE(s.AccNum->isEnabled());
    EXPECT_FALSE(s.HShake->isEnabled());
    // Letters are refused now.
    for (int i = 0; i < 3; ++i)
        prompter.AnswerMessage(1);
    // The refused text does not reach the image, which the next line confirms.
    EXPECT_TRUE(Enter(s.AccNum, QStringLiteral("12AB")));
    EXPECT_EQ(Read("AccNum"), "1111");

    // Going back widens the range to hexadecimal digits and frees the handshake again.
    Choose(s.Protocol, QStringLiteral("4/2 10 BPS No Parity"));
    EXPECT_EQ(Param("AccNum")->Range().Lines(), QStringList{"[0-9],[A-F],[a-f]"});
    EXPECT_TRUE(s.HShake->isEnabled());
}

TEST_F(VeskoScreen, ProtocolDecidesTheAccountNumberWithoutCesa)
{
    Prepare(4);
    Load(QStringLiteral("S106"));
    Show();
    TpanVesko_4& s = Screen();
    Page("CommTab");
    // S106 has no CESA, so here the choice is between protocols that use an account number and
    // Follow Me, which does not.
    Choose(s.Protocol, QStringLiteral("Follow Me"));
    EXPECT_FALSE(s.AccNum->isEnabled());
    Choose(s.Protocol, QStringLiteral("Contact ID"));
    EXPECT_TRUE(s.AccNum->isEnabled());
}

TEST_F(VeskoScreen, RemoteAccessEnablesItsDependentEditors)
{
    Prepare(4);
    Load(QStringLiteral("S106"));
    TpanVesko_4& s = Screen();
    // The image is all zero, so remote access is off and the editors that depend on it are
    // disabled by the load.
    EXPECT_FALSE(s.AccType19->isEnabled());
    EXPECT_FALSE(s.TelNo19->isEnabled());
    EXPECT_FALSE(s.PravelAccCode()->isEnabled());

    // Writing the byte directly calls no handler. The new state reaches the screen with the
    // following load.
    SetByte(2, 0x04 | 0x08);  // remote access, callback
    Load(QStringLiteral("S106"));
    EXPECT_TRUE(s.AccType19->isEnabled());
    EXPECT_TRUE(s.TelNo19->isEnabled());
    EXPECT_TRUE(s.PravelAccCode()->isEnabled());
}

TEST_F(VeskoScreen, PeriodicTestRemembersTheHoursWhileEveryThirtyMinutes)
{
    Prepare(8);
    // The last byte of the 158-byte image holds the hours as two decimal digits, so 0x12 means 12
    // and not 18.
    SetByte(157, 0x12);  // 12 hours
    Load(QStringLiteral("VX017"));
    Show();
    TpanVesko_4& s = Screen();
    Page("TabSheet7");
    EXPECT_EQ(s.PETestPeriodType->text(), "Every N hours");
    EXPECT_EQ(s.PTHours->text(), "12");
    EXPECT_TRUE(s.PTHours->isEnabled());

    Choose(s.PETestPeriodType, QStringLiteral("Every 30 mins"));
    // Zero in this byte means every 30 minutes. The hours would be lost, so they are kept in the
    // scratch block, there as the plain number 12.
    EXPECT_EQ(Byte(157), 0);
    EXPECT_EQ(data1.Temp->Bytes()[21], 12);
    EXPECT_FALSE(s.PTHours->isEnabled());
    EXPECT_FALSE(s.PTLabel->isEnabled());

    Choose(s.PETestPeriodType, QStringLiteral("Every N hours"));
    // The remembered 12 is converted back into two decimal digits on its way to the image.
    EXPECT_EQ(Byte(157), 0x12);
    EXPECT_EQ(s.PTHours->text(), "12");
    EXPECT_TRUE(s.PTHours->isEnabled());
    EXPECT_TRUE(s.PTLabel->isEnabled());
}

TEST_F(VeskoScreen, ATelephoneRowSwitchesToPimaAndBack)
{
    Prepare(8);
    Write("TelNo", 2, QStringLiteral("5551234"));
    // Writing the number is part of the preparation and not an edit.
    data1.ParData->SetModified(false);
    Load(QStringLiteral("VX040"));
    Show();
    TpanVesko_4& s = Screen();
    Page("CommTab");
    EXPECT_EQ(s.PhonesGrd->GetEditText(1, 2), "5551234");

    Choose(Cell(s.PhonesGrd, 2, 2), QStringLiteral("PIMA"));
    // The protocols take one byte per row from 74 on, so 75 is row 2.
    EXPECT_EQ(Byte(75), 5);
    // Row 2 has its 16 bytes at 77 + 16 = 93. PIMA uses the first four: 255 for a count not set,
    // then three format bytes of 0. The rest is filler, and the number 5551234 is gone.
    EXPECT_EQ(data1.ParData->Buffer().mid(93, 16).toHex(), "ff000000ffffffffffffffffffffffff");
    EXPECT_EQ(s.PhonesGrd->GetEditText(1, 2), "FF000000");
    EXPECT_FALSE(s.PIMASpecificGrp->isHidden());
    // The PIMA editors are shared by all rows and are pointed at the selected one through their
    // index.
    EXPECT_EQ(s.PimaTxCount->ParamIndex(), 2);
    EXPECT_EQ(s.PimaTxCount->text(), "");
    EXPECT_EQ(s.PimaFormat->text(), "0");
    EXPECT_EQ(s.TelIndic->text(), "Number 2");

    // The number of a PIMA row is not typed in.
    Cell(s.PhonesGrd, 1, 2);
    EXPECT_EQ(s.PhonesGrd->ReadOnlyCol()[0], "1");

    Choose(Cell(s.PhonesGrd, 2, 2), QStringLiteral("Contact ID"));
    EXPECT_EQ(Byte(75), 2);
    // The PIMA bytes must not be read as a telephone number afterwards, so the switch back empties
    // the field.
    EXPECT_EQ(Read("TelNo", 2), "");
    EXPECT_EQ(s.PhonesGrd->GetEditText(1, 2), "");
    EXPECT_TRUE(s.PIMASpecificGrp->isHidden());
}

TEST_F(VeskoScreen, PimaTransmissionCountAndFormat)
{
    Prepare(8);
    SetByte(75, 5);  // row 2 reports in PIMA
    // Builds the same field that a switch to PIMA leaves: 255, three zeros, then filler.
    for (int i = 0; i < 16; ++i)
        SetByte(93 + i, i >= 1 && i <= 3 ? 0 : 0xFF);
    Load(QStringLiteral("VX040"));
    Show();
    TpanVesko_4& s = Screen();
    Page("CommTab");
    // Selecting the row is what brings up the PIMA group and ties its editors to row 2.
    Cell(s.PhonesGrd, 2, 2);
    ASSERT_FALSE(s.PIMASpecificGrp->isHidden());

    EXPECT_FALSE(Enter(s.PimaTxCount, QStringLiteral("7")));
    EXPECT_EQ(Byte(93), 7);
    EXPECT_EQ(s.PhonesGrd->GetEditText(1, 2), "07000000");
    // A count of 0 is stored as 255, the mark for not set, and is therefore shown as an empty
    // text.
    EXPECT_FALSE(Enter(s.PimaTxCount, QStringLiteral("0")));
    EXPECT_EQ(Byte(93), 255);
    EXPECT_EQ(s.PimaTxCount->text(), "");
    prompter.AnswerMessage(1);
    // 16 is refused, and the byte keeps the 255 of the entry before.
    EXPECT_TRUE(Enter(s.PimaTxCount, QStringLiteral("16")));
    EXPECT_EQ(Byte(93), 255);
    EXPECT_FALSE(Enter(s.PimaTxCount, QStringLiteral("3")));
    EXPECT_EQ(Byte(93), 3);

    EXPECT_FALSE(Enter(s.PimaFormat, QStringLiteral("42")));
    // The format is stored with one digit per byte, aligned to the right: 42 becomes 00 04 02.
    EXPECT_EQ(data1.ParData->Buffer().mid(94, 3).toHex(), "000402");
    EXPECT_EQ(s.PimaFormat->text(), "42");
    EXPECT_EQ(s.PhonesGrd->GetEditText(1, 2), "03000402");
    // Row 1 is untouched.
    EXPECT_EQ(Byte(77), 0);
}

TEST_F(VeskoScreen, MessagesAndKeysFollowTheEditor)
{
    Prepare(4);
    Load(QStringLiteral("S106"));
    TpanVesko_4& s = Screen();
    // The handlers are called directly, without a sender. They fill the shared message table from
    // EditMessageCount on.
    s.Code1Enter(nullptr);
    EXPECT_EQ(EditMessages[EditMessageCount], "Only 4 digit Access Codes/Account Numbers are acceptable.");
    EXPECT_EQ(EditMessages[EditMessageCount + 2], "'?' already exists. Enter a different code.");
    s.TabSheet6Enter(nullptr);
    // Entering the event code page overwrites the same slot, so the message that counts is that of
    // the editor entered last.
    EXPECT_EQ(EditMessages[EditMessageCount], "Only 2 digit Event Codes are acceptable.");
    // The key is passed by reference, and the handler replaces it with its capital.
    QChar key('b');
    s.EvCoZoAlKeyPress(nullptr, key);
    EXPECT_EQ(key, QChar('B'));
}

// Every code of a new file is the same: it holds the installer in no code editor.
TEST_F(VeskoScreen, ANewFilesEqualCodesDoNotHoldTheInstallerInTheCodeEditors)
{
    for (const auto& [panelType, version] : {std::pair{4, "S207"}, std::pair{8, "VX043"}}) {
        SCOPED_TRACE(panelType);
        Prepare(panelType);
        Load(QLatin1String(version));
        Show();
        ExpectEqualCodesNobodyTypedToLetThrough(Screen(), prompter, *data1.ParData);
        // A code that differs from the others is accepted as well.
        EXPECT_FALSE(Enter(Editor("Code3"), "1234"));
        // The next type starts with a screen of its own.
        screen.reset();
    }
}

TEST_F(VeskoScreen, TheKeyswitchFunctionNeedsTheKeyswitch)
{
    Prepare(4);
    // Bit 2 is the KeyDef bit of type 4. When it is set, the input is not used as a keyswitch and
    // the function has nothing to act on.
    SetByte(1, 0x04);
    Load(QStringLiteral("S106"));
    EXPECT_FALSE(Screen().KeyFunc->isEnabled());
    SetByte(1, 0x00);
    Load(QStringLiteral("S106"));
    EXPECT_TRUE(Screen().KeyFunc->isEnabled());
}

}  // namespace
