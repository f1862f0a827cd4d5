// The Quimbo screen over the test data module and the Quimbo map, driven as the main window
// drives it: adaptation to the file's version, then every editor.

#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/Parameter.h"
#include "screens/Quimbo.h"

#include "tests/screens/ScreenDriving.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace pravel;
using namespace pravel::test;

namespace {

constexpr int kImage = 118;
constexpr int kNames = 140;

// Each test works on one image, one map and a screen built on first use. Resetting the screen and
// loading again gives a new screen over the map as the old one left it, and several tests below
// depend on that.
class QuimboScreen : public ScreenTestBase {
protected:
    QuimboScreen() : ScreenTestBase(kImage, kNames) {}
    TDataModule& MapModule() override { return map; }

    TpanQuimbo& Screen()
    {
        if (!screen)
            screen = std::make_unique<TpanQuimbo>();
        return *screen;
    }

    // What the main window does for each loaded file (the screen has no dependent fields).
    void Load(const QString& version)
    {
        TpanQuimbo& s = Screen();
        s.AdaptToVersion(version);
        s.LoadEditors();
        if (s.HasDependentFields())
            s.RefreshDependentFields();
    }

    void Show() { ShowActive(Screen()); }

    void Page(const char* name)
    {
        // The page is found by its object name in the form, and the pending events are run so that
        // its editors can take the focus at once.
        Screen().Panes()->setCurrentWidget(Screen().Get<QWidget>(QLatin1String(name)));
        QCoreApplication::processEvents();
    }

    // Names get capital letters only, 'A' plus 0 to 25, while the parameter image may hold any
    // byte. This method hides the function of the same name, which is why the call below is
    // qualified. The flags are cleared last, so that a later change can be told from this
    // preparation.
    void RandomImage(quint32 seed)
    {
        QByteArray names(kNames, '\0');
        QRandomGenerator random(seed + 1);
        for (int i = 0; i < names.size(); ++i)
            names[i] = char('A' + random.bounded(26));
        data1.ParData->SetBuffer(pravel::test::RandomImage(kImage, seed));
        data1.Names->SetBuffer(names);
        data1.ParData->SetModified(false);
        data1.Names->SetModified(false);
    }

    // Codes that differ from each other, as a programmed panel holds them: the code editors
    // refuse to be left while their code equals another one.
    void DistinctCodes()
    {
        // Six codes of two bytes each lie from 106 to 117. The first byte is 0x11 * (at - 104) /
        // 2, which is 0x11 at 106, 0x22 at 108 and 0x66 at 116; at is even, so the division is
        // exact. With 0x99 behind it, the codes read 1199, 2299 and so on up to 6699.
        for (int at = 106; at < 118; at += 2) {
            SetByte(at, 0x11 * (at - 104) / 2);
            SetByte(at + 1, 0x99);
        }
    }

    TParEdit* Editor(const char* name) { return Screen().Get<TParEdit>(QLatin1String(name)); }

    // Declared before the screen and so destroyed after it: the screen puts links in the map back
    // when it is freed, and needs the map for that.
    TParameterData map;
    std::unique_ptr<TpanQuimbo> screen;
};

// What the installer sees, and what the map holds for the screen's editors.
QStringList screenState(TpanQuimbo& s, TParameterData& map)
{
    // Collects one line per tab, per component and per map parameter, so that two states can be
    // compared as plain lists and a difference names its object. The map is included because
    // loading also changes masks, ranges and look-up links there.
    QStringList out;
    for (int i = 0; i < s.Panes()->count(); ++i)
        out.append(QStringLiteral("tab %1 %2").arg(i).arg(s.Panes()->isTabVisible(i)));
    for (QObject* o : s.ScreenComponents()) {
        QString line = o->objectName();
        if (auto* w = qobject_cast<QWidget*>(o))
            line += QStringLiteral(" hidden=%1 enabled=%2 tip=%3").arg(w->isHidden()).arg(w->isEnabled()).arg(w->toolTip());
        if (auto* e = qobject_cast<TParEdit*>(o))
            line += QStringLiteral(" text=%1 index=%2").arg(e->text()).arg(e->CurrentIndex());
        if (auto* p = qobject_cast<TParameter*>(o))
            line += QLatin1Char(' ') + ParameterDefinition(p);
        out.append(line);
    }
    // GetLookUpList gives the list in effect, followed through a link if there is one. It is added
    // to the definition because a parameter's own list can be empty while a linked one is shown.
    for (TParameter* p : map.Parameters())
        out.append(ParameterDefinition(p) + QLatin1String(" shown=") + p->GetLookUpList().Text());
    return out;
}

// --- adaptation to the firmware -----------------------------------------------------------------

struct VersionCase {
    const char* version;
    int level;
    QStringList protocols;
    bool fastLoop;      // "Fast Loop Perimeter Zone" among the zone functions
    QString pgmLine1;   // empty: the short list of the oldest firmware
    bool rounds;        // RepRo and RepAtt shown
    bool starAndHash;   // telephone numbers accept "*" and "#"
};

// The lists build on each other, which works because objects at namespace scope in one source file
// are initialised from top to bottom. Moving a list above the one it uses would leave it short.
const QStringList kTwo = {"4/2 10 BPS No Parity=0", "Follow Me=1"};
const QStringList kThree = kTwo + QStringList{"Contact ID=2"};
const QStringList kFour = kThree + QStringList{"Voice Follow Me=3"};
// CESA takes the value 3 that Voice Follow Me has in kFour, so the same stored value shows
// differently depending on the version.
const QStringList kCesa = kThree + QStringList{"CESA=3"};
const QStringList kFive = kFour + QStringList{"3/1 10 PPS=4"};

TEST_F(QuimboScreen, AdaptsListsMasksRangesAndControlsToTheFirmware)
{
    // Text without a usable number after a leading S, such as "X200", "Sabc" or nothing, counts as
    // level 0. Among these cases a new level begins at S114, S120, S123, S125, S126 and S142. The
    // protocol list does not follow the level alone: S126 and S127 are both level 5, but one has
    // kFive and the other kCesa, and S205 differs from S142 in the same way.
    const VersionCase cases[] = {
        {"S113", 0, kTwo, false, "", false, false},
        {"", 0, kTwo, false, "", false, false},
        {"X200", 0, kTwo, false, "", false, false},
        {"Sabc", 0, kTwo, false, "", false, false},
        {"S114", 1, kTwo, true, "Arm/Disarm Status=1", false, false},
        {"S119", 1, kTwo, true, "Arm/Disarm Status=1", false, false},
        {"S120", 2, kTwo, true, "Arm/Disarm Status=1", true, false},
        {"S122", 2, kTwo, true, "Arm/Disarm Status=1", true, false},
        {"S123", 3, kThree, true, "Arm/Disarm Status=1", true, false},
        {"S125", 4, kFour, true, "Arm/Disarm Status=1", true, false},
        {"S126", 5, kFive, true, "Arm/Disarm Status=1", true, false},
        {"S127", 5, kCesa, true, "Arm/Disarm Status=1", true, false},
        {"S129", 5, kCesa, true, "Arm/Disarm Status=1", true, false},
        {"S130", 5, kFive, true, "Arm/Disarm Status=1", true, false},
        {"S141", 5, kFive, true, "Arm/Disarm Status=1", true, false},
        {"S142", 6, kFive, true, "Arming Ring=1", true, true},
        {"S205", 6, kCesa, true, "Arming Ring=1", true, true},
    };
    const QStringList zones113 = {"Perimeter Zone With Delay=0", "Perimeter Zone=1", "Conditional Zone=2",
                                  "Interior Zone=3", "24hr Zone=4"};
    QStringList zones114 = zones113;
    // The entry goes to index 2, between Perimeter Zone and Conditional Zone, although its value
    // is 5. The order shown is therefore not the order of the values.
    zones114.insert(2, "Fast Loop Perimeter Zone=5");
    const QStringList pgm113 = {"PGM Disabled=0", "Arm/Disarm Status=1", "Entry/Exit Tone Follower=2",
                                "Communication Status=4", "AC Trouble Status=8", "Bell Follower=0x10"};
    Show();
    // One screen through every version, in an order that goes down as well as up.
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.version);
        Load(QLatin1String(c.version));
        TpanQuimbo& s = Screen();
        EXPECT_EQ(s.VerLevel(), c.level);
        EXPECT_EQ(Param("Protocol")->GetLookUpList().Lines(), c.protocols);
        // The two protocols of the older firmware come through the screen's own list.
        EXPECT_EQ(Param("Protocol")->LookUpGet() == s.Get<TParameter>("Prot122"), c.level <= 2);
        EXPECT_EQ(Param("ZoneFunc")->GetLookUpList().Lines(), c.fastLoop ? zones114 : zones113);
        QStringList pgm = pgm113;
        if (c.level > 0)
            pgm += QStringList{"Duress=0x20", "Alarm=0x40", "Chime=0x80"};
        // A given text replaces entry 1 of the expected list. From S142 on, the value 1 means
        // Arming Ring instead of Arm/Disarm Status.
        if (!c.pgmLine1.isEmpty())
            pgm[1] = c.pgmLine1;
        EXPECT_EQ(Param("PGM")->GetLookUpList().Lines(), pgm);

        const bool later = c.level >= 2;
        // The masks are written with the highest bit first. "01110000" puts the protocol in bits 4
        // to 6, with room for the values 0 to 7, while "00000001" leaves it bit 0 and so two
        // values. The other options also change place at level 2.
        EXPECT_EQ(Param("Protocol")->BoolinMask(), later ? "01110000" : "00000001");
        EXPECT_EQ(Param("Keypads")->BoolinMask(), later ? "00110000" : "00000011");
        EXPECT_EQ(Param("PolicFun")->BoolinMask(), later ? "00000001" : "00010000");
        EXPECT_EQ(Param("EmrgFun")->BoolinMask(), later ? "00000010" : "00100000");
        EXPECT_EQ(Param("Dialing")->BoolinMask(), later ? "00000001" : "00010000");
        EXPECT_EQ(!s.RepRo->isHidden(), c.rounds);
        EXPECT_EQ(!s.RepAtt->isHidden(), c.rounds);
        // The caption is a separate label, so it has to be hidden along with its editor.
        EXPECT_EQ(!s.findChild<QLabel*>("RepRoLbl")->isHidden(), c.rounds);

        const QString range = c.starAndHash ? "[0-9],'t','T',',','*','#'" : "[0-9],'t','T',','";
        EXPECT_EQ(Param("PrimTelNo")->Range().Lines(), QStringList{range});
        EXPECT_EQ(Param("BackTelNo")->Range().Lines(), QStringList{range});
        // The tool tip repeats the range, so it must be renewed whenever a version changes the
        // range.
        EXPECT_EQ(s.PrimTel->toolTip(), "Character Range: " + range);
        EXPECT_EQ(s.BackTel->toolTip(), "Character Range: " + range);
    }
}

TEST_F(QuimboScreen, MasksPlaceTheOptionsOfEachFirmwareGeneration)
{
    SetByte(1, 0x02);  // two keypads in the older place, none in the later one
    // 0x21 is 0010 0001. The older mask takes bit 0, which is 1 and means Follow Me; the later
    // mask takes bits 4 to 6, which are 010, or 2, and mean Contact ID. The bytes do not change
    // between the two loads, only the way they are read.
    SetByte(2, 0x21);  // protocol 1 in the older place, 2 in the later one
    Load("S113");
    EXPECT_EQ(Editor("ParEdit82")->text(), "2");
    EXPECT_EQ(Screen().Protocol->text(), "Follow Me");
    Load("S123");
    EXPECT_EQ(Editor("ParEdit82")->text(), "0");
    EXPECT_EQ(Screen().Protocol->text(), "Contact ID");
}

TEST_F(QuimboScreen, TelephoneNumbersTakeStarAndHashFromLevelSix)
{
    Load("S205");
    Show();
    Page("TabSheet5");
    EXPECT_FALSE(Enter(Screen().PrimTel, "*12#"));
    // One byte is stored per character: 0x1b for the star, 0x01 and 0x02 for the digits and 0x1c
    // for the hash. The 0xff after them follows the last character.
    EXPECT_EQ(data1.ParData->Buffer().mid(54, 5), QByteArray::fromHex("1b01021cff"));
    Load("S141");
    // The older version no longer accepts these characters, but a number already stored with them
    // is still shown whole. The range applies to what is typed.
    EXPECT_EQ(Screen().PrimTel->text(), "*12#");
    prompter.AnswerMessage(1);
    Enter(Screen().PrimTel, "#5");
    EXPECT_EQ(prompter.MessageTexts().last(), "'#' is not a valid character. The allowed range is [0-9],'t','T',','.");
    // The hash is refused by itself and the 5 after it is taken, so the editor keeps the rest of
    // the entry.
    EXPECT_EQ(Screen().PrimTel->text(), "5");
}

TEST_F(QuimboScreen, AnOlderFileAfterANewerOneFallsBackToTheShortLists)
{
    Load("S123");
    // A null link means that the parameter uses its own list. The older file that follows must
    // turn this round: link to the screen's short list and empty the own one.
    ASSERT_EQ(Param("ZoneFunc")->LookUpGet(), nullptr);
    Load("S113");
    TpanQuimbo& s = Screen();
    EXPECT_EQ(Param("ZoneFunc")->LookUpGet(), s.Get<TParameter>("ZoneF113"));
    EXPECT_EQ(Param("PGM")->LookUpGet(), s.Get<TParameter>("PGM113"));
    EXPECT_EQ(Param("Protocol")->LookUpGet(), s.Get<TParameter>("Prot122"));
    for (const char* name : {"ZoneFunc", "PGM", "Protocol"})
        EXPECT_TRUE(Param(name)->LookUpList().IsEmpty()) << name;
    // The counts come through the links, five zone functions and six outputs, since the own lists
    // have just been found empty.
    EXPECT_EQ(Param("ZoneFunc")->GetLookUpList().Count(), 5);
    EXPECT_EQ(Param("PGM")->GetLookUpList().Count(), 6);
}

TEST_F(QuimboScreen, NoLinkIntoTheScreenOutlivesIt)
{
    for (const char* version : {"S113", "S205"}) {
        SCOPED_TRACE(version);
        Load(version);
        // Freeing the screen must send the three links to Bell, an object of the map. This is
        // checked after S113, which links them to the screen's short lists, and again after S205.
        screen.reset();
        for (const char* name : {"ZoneFunc", "PGM", "Protocol"})
            EXPECT_EQ(Param(name)->LookUpGet(), Param("Bell")) << name;
        // What the later firmware left in the map stays for the report and the monitor.
        EXPECT_EQ(Param("Protocol")->BoolinMask(), QString(version) == "S205" ? "01110000" : "00000001");
    }
}

// --- handlers ------------------------------------------------------------------------------------

TEST_F(QuimboScreen, OptionsEnableTheEditorsTheyMakeMeaningful)
{
    struct Case {
        int byte1, byte2;  // older firmware placement
        bool keyFunc, accNum, hShake, accType, telNo, accessCode;
    };
    // Bit 2 of byte 1 is the keyswitch. In byte 2, bit 0 is Follow Me, bit 2 remote access and bit
    // 3 callback: 0x0C is access with callback, 0x05 is Follow Me and access without it, and 0x08
    // is callback with access off. The callback number needs both bits, while the access code
    // needs access alone.
    const Case cases[] = {
        // tamper zone; 4/2; remote access with callback
        {0x00, 0x0C, true, true, true, true, true, true},
        // keyswitch; Follow Me; remote access with an access code
        {0x04, 0x05, false, false, false, true, false, true},
        // remote access off: a callback type set in the image changes nothing
        {0x00, 0x08, true, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.byte1 << "/" << c.byte2);
        SetByte(1, c.byte1);
        SetByte(2, c.byte2);
        Load("S113");
        TpanQuimbo& s = Screen();
        EXPECT_EQ(s.KeyFunc->isEnabled(), c.keyFunc);
        EXPECT_EQ(s.AccNum->isEnabled(), c.accNum);
        EXPECT_EQ(s.HShake->isEnabled(), c.hShake);
        EXPECT_EQ(s.AccType19->isEnabled(), c.accType);
        EXPECT_EQ(s.TelNo19->isEnabled(), c.telNo);
        EXPECT_EQ(s.PravelAccCode()->isEnabled(), c.accessCode);
        // The caption is greyed together with its editor.
        EXPECT_EQ(s.findChild<QLabel*>("TelNo19Label")->isEnabled(), c.telNo);
    }
}

TEST_F(QuimboScreen, ChoicesFollowTheInstallersEntries)
{
    SetByte(2, 0x00);
    Load("S125");
    Show();
    TpanQuimbo& s = Screen();
    Page("TabSheet5");
    Choose(s.Protocol, "Voice Follow Me");
    EXPECT_FALSE(s.HShake->isEnabled());
    // Voice Follow Me closes the handshake but keeps the account number; Follow Me, chosen next,
    // closes the account number as well.
    EXPECT_TRUE(s.AccNum->isEnabled());
    Choose(s.Protocol, "Follow Me");
    EXPECT_FALSE(s.AccNum->isEnabled());
    // At this level the protocol is in bits 4 to 6, so the value 1 is stored as 0x10.
    EXPECT_EQ(Byte(2) & 0x70, 0x10);

    Choose(s.AccPer19, "Yes");
    EXPECT_TRUE(s.AccType19->isEnabled());
    EXPECT_FALSE(s.TelNo19->isEnabled());
    Choose(s.AccType19, "CallBack");
    EXPECT_TRUE(s.TelNo19->isEnabled());
    // Access is the outer switch. CallBack is still chosen as the type, but with access off, the
    // type, the number and the access code are all closed.
    Choose(s.AccPer19, "No");
    EXPECT_FALSE(s.AccType19->isEnabled());
    EXPECT_FALSE(s.TelNo19->isEnabled());
    EXPECT_FALSE(s.PravelAccCode()->isEnabled());

    Page("TabSheet4");
    Choose(s.TampKey, "Keyswitch");
    EXPECT_FALSE(s.KeyFunc->isEnabled());
    Choose(s.TampKey, "Tamper Zone");
    EXPECT_TRUE(s.KeyFunc->isEnabled());
}

TEST_F(QuimboScreen, CodeEditorsAndEventCodesSetTheirMessages)
{
    // The codes must differ here, because the focus moves out of Code1 further down, and an editor
    // refuses to be left while its code equals another.
    DistinctCodes();
    Load("S113");
    Show();
    TpanQuimbo& s = Screen();
    s.Get<TParEdit>("Code1")->setFocus();
    QCoreApplication::processEvents();
    // The entries from EditMessageCount on are shared by all editors and are filled by the one
    // that receives the focus, so the same index reads differently after each setFocus. The
    // question mark in the duplicate message stands for the refused code, as in "'1234' already
    // exists".
    EXPECT_EQ(EditMessages[EditMessageCount], "Only 4 digit Access Codes/Account Numbers are acceptable.");
    EXPECT_EQ(EditMessages[EditMessageCount + 2], "'?' already exists. Enter a different code.");

    Page("TabSheet6");
    Editor("ZoneAl1")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(EditMessages[EditMessageCount], "Only 2 digit Event Codes are acceptable.");

    Page("TabSheet5");
    s.AccNum->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(EditMessages[EditMessageCount], "Only 4 digit Access Codes/Account Numbers are acceptable.");
}

// Every code of a new file is the same: it holds the installer in no code editor.
TEST_F(QuimboScreen, ANewFilesEqualCodesDoNotHoldTheInstallerInTheCodeEditors)
{
    // DistinctCodes is not called, so the codes remain equal, which is the very state to be
    // tested.
    Load("S113");
    Show();
    ExpectEqualCodesNobodyTypedToLetThrough(Screen(), prompter, *data1.ParData);
}

TEST_F(QuimboScreen, RefusedEntriesLeaveTheImageAsItWas)
{
    RandomImage(7);
    DistinctCodes();
    Load("S113");
    Show();
    const QByteArray before = data1.ParData->Buffer();

    Page("TabSheet6");
    TParEdit* zone2 = Editor("ZoneAl2");
    // The stored text is kept so that it can be entered again after the refusal. Without that, the
    // editor would still hold the bad code and could not be left for the next page.
    const QString stored = zone2->text();
    prompter.AnswerMessage(1);
    EXPECT_TRUE(Enter(zone2, "7"));
    EXPECT_EQ(prompter.MessageTexts().last(), "Only 2 digit Event Codes are acceptable.");
    EXPECT_EQ(data1.ParData->Buffer(), before);
    EXPECT_FALSE(Enter(zone2, stored));

    Page("General");
    prompter.AnswerMessage(1);
    EXPECT_TRUE(Enter(Editor("Code1"), "12"));
    EXPECT_EQ(prompter.MessageTexts().last(), "Only 4 digit Access Codes/Account Numbers are acceptable.");
    EXPECT_EQ(data1.ParData->Buffer(), before);

    EXPECT_FALSE(Enter(Editor("Code1"), "1234"));
    const QByteArray accepted = data1.ParData->Buffer();
    // Code1 occupies bytes 108 and 109 with two digits to a byte, so 1234 is stored as 0x12 0x34.
    // Joining the untouched left and right parts around it proves that nothing else moved.
    EXPECT_EQ(before.left(108) + QByteArray::fromHex("1234") + before.mid(110), accepted);
    prompter.AnswerMessage(1);
    // The code was just stored for Code1, so entering it for Code6 is refused as a duplicate
    // although its length is right. The image must then equal the accepted one, not the first one.
    EXPECT_TRUE(Enter(Editor("Code6"), "1234"));
    EXPECT_EQ(prompter.MessageTexts().last(), "'1234' already exists. Enter a different code.");
    EXPECT_EQ(data1.ParData->Buffer(), accepted);
}

TEST_F(QuimboScreen, EventCodesAndTheAccountTakeTypedLettersInUpperCase)
{
    Load("S113");
    Show();
    Page("TabSheet6");
    EXPECT_FALSE(Enter(Editor("Byp1"), "ab"));
    EXPECT_EQ(Editor("Byp1")->text(), "AB");
    // Two hex digits make one byte, so the upper-case conversion affects the text but not the
    // value.
    EXPECT_EQ(Byte(46), 0xAB);
    EXPECT_FALSE(Enter(Editor("KeyTrouRes"), "c1"));
    EXPECT_EQ(Byte(43), 0xC1);
    Page("TabSheet5");
    EXPECT_FALSE(Enter(Screen().AccNum, "12ef"));
    EXPECT_EQ(Screen().AccNum->text(), "12EF");
    // The account number takes two bytes with the first digits in the lower one: 12EF gives 0x12
    // at 104 and 0xEF at 105.
    EXPECT_EQ(Byte(104), 0x12);
    EXPECT_EQ(Byte(105), 0xEF);
}

// --- loading ---------------------------------------------------------------------------------------

TEST_F(QuimboScreen, LoadingWritesNothingAndAnEditChangesOnlyItsOwnBits)
{
    // The three versions are levels 0, 4 and 6, which takes in both mask layouts and both the
    // short and the longer output lists.
    for (const char* version : {"S113", "S125", "S205"}) {
        SCOPED_TRACE(version);
        RandomImage(qHash(QByteArray(version)));
        const QByteArray image = data1.ParData->Buffer();
        const QByteArray names = data1.Names->Buffer();
        Load(version);
        Show();
        // Compared after the window is shown as well as after Load, so a write caused by showing
        // or by the first focus is caught too.
        EXPECT_EQ(data1.ParData->Buffer(), image);
        EXPECT_EQ(data1.Names->Buffer(), names);
        EXPECT_FALSE(data1.ParData->Modified());
        EXPECT_FALSE(data1.Names->Modified());

        // An edit, saved and read back by a fresh screen: only its bits differ.
        Page("TabSheet6");
        EXPECT_FALSE(Enter(Editor("ECPTest"), "3C"));
        Page("TabSheet7");
        // The oldest firmware has no alarm output.
        const bool oldest = QString(version) == "S113";
        const QString output = oldest ? "Bell Follower" : "Alarm";
        Choose(Editor("ParEdit80"), output);
        QByteArray expected = image;
        expected[45] = char(0x3C);
        // The choice replaces the whole byte with the value of its list entry, 0x10 for Bell
        // Follower and 0x40 for Alarm, whatever the random image held there. The event code
        // likewise fills byte 45 with 0x3C.
        expected[10] = char(oldest ? 0x10 : 0x40);
        EXPECT_EQ(data1.ParData->Buffer(), expected);
        EXPECT_TRUE(data1.ParData->Modified());
        const QByteArray saved = data1.ParData->Buffer();
        // The saved bytes are read by a new screen, so the texts below cannot be left over from
        // the editors that were typed into. The second reset, at the end of the pass, gives the
        // next version a new screen as well.
        screen.reset();
        data1.ParData->SetBuffer(saved);
        Load(version);
        EXPECT_EQ(Editor("ECPTest")->text(), "3C");
        EXPECT_EQ(Editor("ParEdit80")->text(), output);
        EXPECT_EQ(data1.ParData->Buffer(), saved);
        screen.reset();
    }
}

TEST_F(QuimboScreen, AReusedScreenShowsWhatAFreshOneShows)
{
    // Used twice, so that the reused and the fresh screen load the same bytes and version.
    // Keyswitch and Follow Me are set in it, which closes several editors; a state left over from
    // the S205 load would show as a difference.
    const auto loadB = [this] {
        RandomImage(11);
        SetByte(1, 0x04);
        SetByte(2, 0x01);
        Load("S113");
    };
    RandomImage(5);
    SetByte(2, 0x0C);
    Load("S205");
    loadB();
    const QStringList reused = screenState(Screen(), map);
    // The map is not rebuilt, so the fresh screen also starts from whatever the first one leaves
    // there when it is freed.
    screen.reset();
    loadB();
    EXPECT_EQ(reused, screenState(Screen(), map));
}

TEST_F(QuimboScreen, AccessLevelTwoHidesTheCodesWithTheirCaptions)
{
    TpanQuimbo& s = Screen();
    // Hidden before the first Load, so the check also covers that adapting to a version and
    // loading do not bring the codes back.
    s.HideByAccessLevel(2);
    Load("S205");
    EXPECT_TRUE(s.UManGB()->isHidden());
    EXPECT_TRUE(s.PravelAccCode()->isHidden());
    EXPECT_TRUE(s.findChild<QLabel*>("PravelAccCodeLabel")->isHidden());
    // The codes go one by one with their captions, and no tab is taken away with them.
    for (int i = 0; i < s.Panes()->count(); ++i)
        EXPECT_TRUE(s.Panes()->isTabVisible(i)) << i;
}

}  // namespace
