/*
 * Tests the screen's logic on an in-memory image, from the choice of a language class and its
 * character table to settings that are packed in the image and unpacked into Temp bytes. The
 * packed-setting tests adapt the map to a firmware variant, fill the image, call DeriveTempValues,
 * change Temp, call WriteBack and compare image bytes. The text tests call ApplyCharTable first,
 * because it sets both the tables of the parameters and the code page that conversions use. That
 * code page and the program folder are process-wide, so the fixture restores them after each test.
 */
#include "screens/WLessLogic.h"

#include "foundation/Program.h"
#include "params/FieldChecks.h"
#include "params/LcdCharTable.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "platform/CodePage.h"

#include "tests/common/Fixtures.h"
#include "tests/params/ParamsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTest>
#include <QVBoxLayout>

using namespace pravel;
using namespace pravel::wless;

namespace {

// The screen's base range of name characters.
const QString kBaseRange = QStringLiteral("' ','!','\"','#','&',''','(',')','*','+',',','-','.','/','$',[0-9],[A-Z]");

// The text parameters that have to follow the language class together. The tests loop over them,
// so a parameter that ApplyCharTable skips shows up by name.
const char* const kTextParams[] = {"DeKFDesc", "UserName", "DeSmKey", "DeKPad", "DeHADesc", "ZoLCD", "DeWLRep", "SyBaner"};

// Owns one image, one map and the variants' overlays, with helpers that address the image
// directly. The helpers read through the map as it currently stands, so adapt() or
// ApplyCharTable() has to come before any lookup that depends on them.
class WLessLogicTest : public ::testing::Test {
protected:
    // The code page is read here, before a test can change it, because ApplyCharTable alters it
    // for the whole process.
    WLessLogicTest() : data1(4096, 9444), savedCodePage(ParamCodePage())
    {
        SetProgramFolder(test::StagedProgramFolder());
    }
    ~WLessLogicTest() override
    {
        SetProgramFolder(QString());
        // A saved 0 is put back through ResetParamCodePage rather than set as a page number.
        // Without this step the page of the last language class would leak into the next test.
        if (savedCodePage == 0)
            ResetParamCodePage();
        else
            SetParamCodePage(savedCodePage);
    }

    TParameter* param(const char* name) { return map.Param(QLatin1String(name)); }

    // The map as the screen adapts it to a firmware variant: restored, then the variant's overlay.
    Firmware adapt(int panelType, const char* version)
    {
        const Firmware fw = Firmware::Of(panelType, QLatin1String(version));
        // Merging the original first undoes the overlay of an earlier variant. Tests that loop
        // over variants reuse the same map, so without it the entries of two variants would mix.
        map.MergeParamModule(&orig);
        // The order of these checks matters. Type 11 also has f15 and f18 set, so it must be
        // caught before them, and a type 6 with f18 has f15 too, so f18 is asked first. With none
        // of the three, the original map stays.
        if (panelType == 11)
            map.MergeParamModule(&krv);
        else if (fw.f18)
            map.MergeParamModule(&w211);
        else if (fw.f15)
            map.MergeParamModule(&w207);
        return fw;
    }

    // The bytes of an item of the image, as hex.
    QByteArray stored(const char* name, int index = 1)
    {
        TParameter* p = param(name);
        // Items count from 1, and the address comes from the map, so the result covers exactly one
        // item's field, such as the 16 bytes of one user name.
        return data1.ParData->Buffer().mid(p->GetAddress(index), p->GetByteLength()).toHex();
    }
    uchar& image(int address) { return data1.ParData->Bytes()[address]; }
    uchar& temp(int address) { return data1.Temp->Bytes()[address]; }

    // The class's own characters: those its table adds to the basic set.
    QString classCharacters()
    {
        QString out;
        const QStringList lines = parLang.CharConvert().Lines();
        // The first 64 lines are the basic set, which is all that remains when the table is
        // applied without the file. What follows is the class's own part.
        for (int i = 64; i < lines.size(); ++i) {
            // The key before '=' is a hexadecimal byte in the class's code page, so it only
            // becomes the right character while that page is in force.
            const int key = lines[i].left(lines[i].indexOf(QLatin1Char('='))).toInt(nullptr, 16);
            out += ToUnicode(QByteArray(1, char(key)), ParamCodePage());
        }
        return out;
    }
    // Looks the characters up independently of the parameter code, so that the round trip is
    // checked against the table itself. A character without a line adds nothing, which makes the
    // result shorter than the input; the caller compares the sizes for that reason.
    QByteArray panelCodes(const QString& characters)
    {
        QByteArray out;
        const QStringList lines = parLang.CharConvert().Lines();
        for (QChar c : characters) {
            const QByteArray byte = FromUnicode(QString(c), ParamCodePage());
            for (const QString& line : lines.mid(64)) {
                // The key takes four characters and the code starts after the '='. The cast to
                // uchar is needed because letters outside ASCII have bytes from 0x80 up, which a
                // signed char would turn negative and never match.
                if (line.left(4).toInt(nullptr, 16) == uchar(byte[0]))
                    out += char(line.mid(5).toInt(nullptr, 16));
            }
        }
        return out;
    }

    // An editor of the parameter's first item on the window.
    TParEdit* addEditor(const char* name)
    {
        // The window is the parent and deletes the editor, so tests keep plain pointers and must
        // not delete them.
        auto* e = new TParEdit(&window);
        windowLayout()->addWidget(e);
        e->SetParameter(param(name));
        e->Loaded();
        e->SetText();
        return e;
    }
    TParamGrid* addGrid(const char* first)
    {
        auto* g = new TParamGrid(&window);
        windowLayout()->addWidget(g);
        g->SetParameter(param(first));
        g->SetDesignHeight(300);
        g->Loaded();
        g->SetText();
        return g;
    }
    QVBoxLayout* windowLayout()
    {
        // A QVBoxLayout built with a widget as its parent installs itself as that widget's layout,
        // so the pointer need not be kept. The cast below holds because only this method gives the
        // window a layout.
        if (!window.layout())
            new QVBoxLayout(&window);
        return static_cast<QVBoxLayout*>(window.layout());
    }
    // Shows the window, active, with what was put on it.
    void showWindow()
    {
        window.resize(420, 360);
        window.show();
        QApplication::setActiveWindow(&window);
        // A failed ASSERT leaves only this method, not the calling test, and it requires the void
        // return type. The window has to be active, or the focus checks and key events of the
        // tests would not work.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // A key as a keyboard of any language sends it.
    static void typeChar(QWidget* w, QChar c)
    {
        // The key code is left unknown so that the character can only arrive through the event's
        // text, as with a layout that has no Qt key for it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }

    test::TestData1 data1;
    // The maps as the program creates them.
    TParamWLess map;
    TParamWLess207 w207;
    TParamWLess211 w211;
    TParamOrigWLess orig;
    TParamWLessKRV krv;
    // Stands outside the map and carries the same conversion table as the text parameters, so it
    // serves as the reference for theirs. While its table is empty, the Chinese class counts as
    // applied.
    TParameter parLang;
    test::ScriptedPrompter prompter;
    // Declared after the image and the maps, so it is destroyed before them, and the editors it
    // owns go while their parameters still exist.
    QWidget window;
    int savedCodePage;
};

// --- language class ------------------------------------------------------------------------

TEST_F(WLessLogicTest, LanguageClassFromTheFirstSlotOutsideTheLatinClass)
{
    // A lookup line gives a slot after its '=', and the slot picks the byte at 5 + slot as the
    // language code. For lines b=1, a=0 and codes 14, 4, slot 1 is read first and holds 4, so the
    // class is 4 although slot 0 holds Chinese.
    struct Case {
        const char* name;
        int panelType;
        QList<int> codes;  // names bytes 5.. (slots 0..)
        QStringList lines; // the language editor's lookup lines
        int languageClass;
    };
    const QStringList twoSlots{"English=0", "Russian=1"};
    // The same code can mean different languages by panel type: 20 is Chinese on type 11 but
    // Norwegian on type 6. Classes are 4 for Hebrew, 14 for Chinese, 16 for Russian and Bulgarian,
    // and 1 when no line leads to one of these.
    const Case cases[] = {
        {"English, then Russian", 6, {0, 16}, twoSlots, 16},
        {"Hebrew, then Chinese: the first wins", 6, {4, 14}, twoSlots, 4},
        {"Chinese, then Hebrew", 6, {14, 4}, twoSlots, 14},
        {"the lines' order, not the slots', decides", 6, {14, 4}, {"b=1", "a=0"}, 4},
        {"type 11 numbers Chinese 20", 11, {20}, {"x=0"}, 14},
        {"type 6 code 20 is Norwegian", 6, {20}, {"x=0"}, 1},
        {"Bulgarian", 6, {0, 33}, twoSlots, 16},
        {"Bulgarian on type 11", 11, {33}, {"x=0"}, 16},
        {"type 11 numbers Russian 15", 11, {15}, {"x=0"}, 16},
        {"type 6 code 15 is Swedish", 6, {15}, {"x=0"}, 1},
        {"type 11 code 14 is Swedish", 11, {14}, {"x=0"}, 1},
        {"type 11 code 16 is Italian", 11, {16}, {"x=0"}, 1},
        {"Hebrew on type 11", 11, {0, 4}, twoSlots, 4},
        {"no match", 6, {0, 1, 2, 3}, {"a=0", "b=1", "c=2", "d=3"}, 1},
        {"empty list", 6, {16}, {}, 1},
        {"a line without a number or past the names", 6, {16}, {"x", "y=z", "w=99999"}, 1},
    };
    for (const Case& c : cases) {
        // Slots that a case leaves out hold 0xFF, a code none of the cases uses, so a result
        // cannot come from a slot by accident.
        QByteArray names(16, char(0xFF));
        for (int i = 0; i < c.codes.size(); ++i)
            names[5 + i] = char(c.codes[i]);
        EXPECT_EQ(LanguageClass(c.lines, names, c.panelType), c.languageClass) << c.name;
    }
}

// --- the character table --------------------------------------------------------------------

TEST_F(WLessLogicTest, EveryCharacterOfEachClassRoundTripsThroughTheTextParameters)
{
    struct Case {
        int languageClass;
        int codePage;
        int extra;  // characters the shipped file adds
    };
    // The classes follow one another on the same map, so each call finds another class's table in
    // place and has to replace it. The first finds none at all.
    for (const Case& c : {Case{1, 1252, 30}, Case{4, 1255, 27}, Case{16, 1251, 33}}) {
        SCOPED_TRACE(c.languageClass);
        data1.ParData->Allocate(data1.ParData->Length());
        EXPECT_TRUE(ApplyCharTable(&parLang, kBaseRange, c.languageClass, true));
        EXPECT_EQ(ParamCodePage(), c.codePage);
        const QString characters = classCharacters();
        // Pins the size of the shipped table. Without it, a file that failed to load would leave
        // no characters and the loops below would pass without checking anything.
        ASSERT_EQ(characters.size(), c.extra);
        for (const char* name : kTextParams) {
            TParameter* p = param(name);
            ASSERT_EQ(p->Range().Count(), 1) << name;
            EXPECT_EQ(p->CharConvert().Lines(), parLang.CharConvert().Lines()) << name;
            for (QChar ch : characters)
                EXPECT_TRUE(RangeTextAllows(ch, p->Range()[0])) << name;
        }
        EXPECT_TRUE(param("UserName")->Range()[0].startsWith(kBaseRange));

        // Sixteen characters at a time through a user name: the panel's codes go to the image
        // and the same characters come back.
        TParameter* user = param("UserName");
        // A user name holds 16 bytes, so 30 characters go as 16 and 14, and the second write is
        // padded with two blanks. Item 2 is used so that the step from one item's address to the
        // next is covered as well.
        for (qsizetype from = 0; from < characters.size(); from += 16) {
            const QString text = characters.mid(from, 16);
            // UpdValues takes its text by a reference that it can write to, so a copy goes in and
            // the original stays for the comparison.
            QString written = text;
            ASSERT_EQ(user->UpdValues(written, 2, 'W'), UpdResult::Ok);
            const QByteArray codes = panelCodes(text);
            ASSERT_EQ(codes.size(), text.size());
            EXPECT_EQ(stored("UserName", 2), (codes + QByteArray(16 - codes.size(), ' ')).toHex());
            // The added characters must not share codes with the basic ones, which are stored as
            // their ASCII values; the highest used below is 'Z', 90.
            for (char code : codes)
                EXPECT_GE(uchar(code), 96);
            QString read;
            ASSERT_EQ(user->UpdValues(read, 2, 'R'), UpdResult::Ok);
            EXPECT_EQ(read, text);
        }
        // The basic set keeps its codes.
        QString basic = QStringLiteral("ZONE 1-A/B.#$");
        ASSERT_EQ(param("ZoLCD")->UpdValues(basic, 33, 'W'), UpdResult::Ok);
        EXPECT_EQ(stored("ZoLCD", 33), QByteArray("ZONE 1-A/B.#$   ").toHex());
    }
}

TEST_F(WLessLogicTest, AppliedOnceTheTableIsNotTouchedAgainUntilTheClassChanges)
{
    EXPECT_TRUE(ApplyCharTable(&parLang, kBaseRange, 4, true));
    const QString range = param("SyBaner")->Range()[0];
    // Something changed by hand shows whether the second load touches the parameters.
    param("UserName")->SetCharConvert(StringList{QStringLiteral("A=1")});
    // Clears the page so that the next call has something to restore. Its false result says only
    // that the tables were left alone.
    ResetParamCodePage();
    EXPECT_FALSE(ApplyCharTable(&parLang, kBaseRange, 4, true));
    EXPECT_EQ(ParamCodePage(), 1255) << "the code page is set all the same";
    EXPECT_EQ(param("UserName")->CharConvert().Lines(), QStringList{"A=1"});
    EXPECT_EQ(parLang.CharConvert().Count(), 64 + 27);

    // Without the file, only the base range and the basic set.
    EXPECT_TRUE(ApplyCharTable(&parLang, kBaseRange, 4, false));
    EXPECT_EQ(param("SyBaner")->Range().Lines(), QStringList{kBaseRange});
    EXPECT_EQ(param("UserName")->CharConvert().Count(), 64);

    EXPECT_TRUE(ApplyCharTable(&parLang, kBaseRange, 16, true));
    EXPECT_EQ(ParamCodePage(), 1251);
    EXPECT_NE(param("SyBaner")->Range()[0], range);

    // The Chinese class: the code page's bytes as they are, no table and no range.
    EXPECT_TRUE(ApplyCharTable(&parLang, kBaseRange, 14, true));
    EXPECT_EQ(ParamCodePage(), 936);
    // An empty table has to be recognised as the Chinese class already in force, or each call
    // would report a change.
    EXPECT_FALSE(ApplyCharTable(&parLang, kBaseRange, 14, true));
    for (const char* name : kTextParams) {
        EXPECT_TRUE(param(name)->Range().IsEmpty()) << name;
        EXPECT_TRUE(param(name)->CharConvert().IsEmpty()) << name;
    }
    EXPECT_TRUE(parLang.CharConvert().IsEmpty());
    QString chinese = NameEntry(14, QString::fromUtf8("ab\u4e2d\u6587"));
    EXPECT_EQ(chinese, QString::fromUtf8("AB\u4e2d\u6587"));
    ASSERT_EQ(param("UserName")->UpdValues(chinese, 1, 'W'), UpdResult::Ok);
    // The letters take one byte and the Chinese characters two, so four characters fill 6 of the
    // 16 bytes and 10 blanks follow.
    EXPECT_EQ(stored("UserName"), "4142d6d0cec4" + QByteArray(10, ' ').toHex()) << "blanks fill the field";
    QString read;
    param("UserName")->UpdValues(read, 1, 'R');
    EXPECT_EQ(read, QString::fromUtf8("AB\u4e2d\u6587"));
}

TEST_F(WLessLogicTest, NamesAreUpperCasedAsTypedAndFittedForTheChineseClass)
{
    // TypedNameKey changes the character in place, so the lambda works on its own copy and returns
    // it.
    const auto typed = [](int languageClass, QChar c) {
        TypedNameKey(languageClass, c);
        return c;
    };
    EXPECT_EQ(typed(1, QLatin1Char('a')), QLatin1Char('A'));
    EXPECT_EQ(typed(16, QChar(0x0436)), QChar(0x0416));
    // In the Chinese class a key passes unchanged. The upper-casing happens later, on the whole
    // entry, in NameEntry, while NameEntry leaves the other class's text as it is.
    EXPECT_EQ(typed(14, QLatin1Char('a')), QLatin1Char('a'));
    EXPECT_EQ(NameEntry(1, QStringLiteral("door ")), "door ");
    EXPECT_EQ(NameEntry(14, QStringLiteral("front door")), "FRONT DOOR");
    // With the blank inserted, the two-byte character starts at byte 2 instead of byte 1. The
    // entry "ab" followed by Chinese, used in the test above, gets no blank because two letters
    // already fill two bytes.
    EXPECT_EQ(NameEntry(14, QString::fromUtf8("a\u4e2d")), QString::fromUtf8("A \u4e2d"));
}

// A character the panel cannot show never reaches the image: not typed, not pasted, not set by
// the program and committed, neither in an editor nor in a grid cell.
TEST_F(WLessLogicTest, ACharacterThePanelCannotShowIsRefusedAtEntry)
{
    ASSERT_TRUE(ApplyCharTable(&parLang, kBaseRange, 4, true));
    const QChar alef(0x05D0);
    const QChar eAcute(0xE9);
    const QString range = param("SyBaner")->Range()[0];
    const QString refusal = QStringLiteral("'%1' is not a valid character. The allowed range is %2.");
    QString name = QStringLiteral("HALL");
    param("UserName")->UpdValues(name, 1, 'W');
    TParEdit* banner = addEditor("SyBaner");
    TParamGrid* grid = addGrid("UserName");
    showWindow();
    banner->setFocus();

    // One answer for each refusal that follows: the typed character, the pasted one, and two
    // commits. The answers have to be queued before the messages appear.
    for (int i = 0; i < 4; ++i)
        prompter.AnswerMessage(mrOk);
    typeChar(banner, QLatin1Char('A'));
    typeChar(banner, eAcute);
    typeChar(banner, alef);
    EXPECT_EQ(banner->text(), QStringLiteral("A") + alef);
    QGuiApplication::clipboard()->setText(QStringLiteral("B") + eAcute + QStringLiteral("C"));
    QTest::keyClick(banner, Qt::Key_V, Qt::ControlModifier);
    // The paste stops at the refused character: 'B' before it is kept and 'C' after it is dropped.
    EXPECT_EQ(banner->text(), QStringLiteral("A") + alef + QStringLiteral("B"));
    EXPECT_FALSE(banner->ErrorCheck());
    // The literal is split after \x60 because 'B' is a hexadecimal digit and would otherwise be
    // read as part of the escape. 0x60 is the panel's code for alef.
    EXPECT_EQ(stored("SyBaner"), QByteArray("A\x60" "B" "             ").toHex());

    // Set by the program and committed: refused with the same message, the image kept.
    const QByteArray before = stored("SyBaner");
    // The accepted commit above has changed the image, so the flag is cleared to show that the
    // refused ones leave it alone.
    data1.ParData->SetModified(false);
    banner->setText(QStringLiteral("NEW") + eAcute);
    // Setting the text of a Qt line edit from code clears its modified flag. It is set by hand so
    // that ErrorCheck treats the text as an edit to commit.
    banner->setModified(true);
    EXPECT_TRUE(banner->ErrorCheck());
    banner->setText(QStringLiteral("new"));
    banner->setModified(true);
    EXPECT_TRUE(banner->ErrorCheck()) << "lower case is not in the panel's set either";
    EXPECT_EQ(stored("SyBaner"), before);
    EXPECT_FALSE(data1.ParData->Modified());
    // The last message names only 'n', so a commit reports the first character at fault and not
    // the rest of the text.
    EXPECT_EQ(prompter.MessageTexts(),
              (QStringList{refusal.arg(eAcute).arg(range), refusal.arg(eAcute).arg(range), refusal.arg(eAcute).arg(range),
                           refusal.arg('n').arg(range)}));

    // A grid cell: the move to another cell is refused with the entry, the old name kept.
    QTest::keyClick(banner, Qt::Key_Escape);  // the stored banner again, so the focus may leave
    EXPECT_EQ(banner->text(), QStringLiteral("A") + alef + QStringLiteral("B"));
    grid->setFocus(Qt::TabFocusReason);
    TParEdit* cell = grid->PEditor();
    ASSERT_TRUE(cell->hasFocus());
    ASSERT_EQ(grid->Row(), 1);
    prompter.AnswerMessage(mrOk);
    cell->setText(QStringLiteral("HALL") + eAcute);
    cell->setModified(true);
    // Down has to commit the cell before the row changes. A refusal therefore leaves both the row
    // and the stored name as they were.
    QTest::keyClick(cell, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(prompter.MessageTexts().last(), refusal.arg(eAcute).arg(range));
    EXPECT_EQ(stored("UserName"), QByteArray("HALL            ").toHex());
    cell->setText(QStringLiteral("HALL ") + alef);
    cell->setModified(true);
    QTest::keyClick(cell, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(stored("UserName"), QByteArray("HALL \x60          ").toHex());
    // Five answers were queued in total. An unused one would mean that a refusal passed without
    // its message.
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

TEST_F(WLessLogicTest, TheChineseClassRefusesWhatItsCodePageCannotHold)
{
    // The result is not checked, since nothing needs to change; the call is made for the code
    // page, which is set either way.
    ApplyCharTable(&parLang, kBaseRange, 14, true);  // a fresh map has no table: already in force
    ASSERT_EQ(ParamCodePage(), 936);
    TParEdit* banner = addEditor("SyBaner");
    showWindow();
    banner->setFocus();
    // Two refusals are expected, one for the typed Hebrew letter and one for the commit. The
    // lower-case 'a' brings none, because this class has no range to restrict it.
    prompter.AnswerMessage(mrOk);
    prompter.AnswerMessage(mrOk);
    typeChar(banner, QChar(0x4e2d));
    typeChar(banner, QChar(0x05D0));
    typeChar(banner, QLatin1Char('a'));
    EXPECT_EQ(banner->text(), QString::fromUtf8("\u4e2da"));
    banner->setText(banner->text() + QChar(0x05D0));
    banner->setModified(true);
    EXPECT_TRUE(banner->ErrorCheck());
    // With no range to quote, the message has a shorter wording than in the classes that have a
    // table.
    EXPECT_EQ(prompter.MessageTexts(), (QStringList(2, QString::fromUtf8("'\u05D0' is not a valid entry."))));
    // A refused commit writes nothing, not even the valid characters in front of the bad one.
    EXPECT_EQ(stored("SyBaner"), QByteArray(16, '\0').toHex());
    banner->setText(QString::fromUtf8("\u4e2da"));
    banner->setModified(true);
    EXPECT_FALSE(banner->ErrorCheck());
    EXPECT_EQ(stored("SyBaner"), "d6d061" + QByteArray(13, ' ').toHex());
}

// --- derived values ---------------------------------------------------------------------------

struct Variant {
    const char* name;
    int panelType;
    const char* version;
    bool f15, f18, f21;
};
// The expected flags for each version. On type 6 they build up, so a later feature implies the
// earlier ones; type 11 has the first two without f21. Tests pick entries by name and also by
// index, so renaming or reordering them breaks those tests.
const Variant kVariants[] = {
    {"type 6 without feature 15", 6, "S2.05", false, false, false},
    {"type 6 with feature 15", 6, "S2.08", true, false, false},
    {"type 6 with feature 18", 6, "S2.11", true, true, false},
    {"type 6 with feature 21", 6, "S2.13.05", true, true, true},
    {"type 11", 11, "S4.01.33", true, true, false},
};

// A write-back without an edit must change nothing. Random images also fill the bits that other
// settings keep in the same bytes, so a packer that clears or moves a neighbour's bits fails here.
TEST_F(WLessLogicTest, DerivedValuesWrittenBackGiveTheImageByteForByte)
{
    const Packed settings[] = {Packed::CallContinue, Packed::CallAttempts, Packed::KeyfobTypes,
                               Packed::SmartKeyTypes, Packed::EventGroups, Packed::KeypadSupervision};
    // The fixed seed gives the same images on each run, so a failure can be repeated.
    QRandomGenerator random(24);
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        const Firmware fw = adapt(v.panelType, v.version);
        EXPECT_EQ(fw.panelType, v.panelType);
        EXPECT_EQ(fw.f15, v.f15);
        EXPECT_EQ(fw.f18, v.f18);
        EXPECT_EQ(fw.f21, v.f21);
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < data1.ParData->Length(); ++i)
                image(i) = uchar(random.bounded(256));
            // Temp starts with noise too, so a bit that WriteBack uses but the derivation forgot
            // to set would end up in the image and be noticed.
            for (int i = 0; i < data1.Temp->Length(); ++i)
                temp(i) = uchar(random.bounded(256));
            const QByteArray original = data1.ParData->Buffer();
            DeriveTempValues(fw);
            ASSERT_EQ(data1.ParData->Buffer(), original) << "the derivation reads only";
            for (Packed what : settings) {
                // Cleared before each setting because a write-back marks the image modified even
                // when the bytes come out the same, and only the setting under test should be
                // seen.
                data1.ParData->SetModified(false);
                const bool placed = HasPlace(what, fw);
                EXPECT_EQ(placed, what != Packed::KeypadSupervision || v.panelType == 11);
                EXPECT_EQ(WriteBack(what, fw), placed) << int(what);
                EXPECT_EQ(data1.ParData->Modified(), placed) << int(what);
                EXPECT_EQ(data1.ParData->Buffer(), original) << int(what);
            }
        }
    }
}

// Each setting lands in the image bytes of its variant, and only there.
TEST_F(WLessLogicTest, EditedSettingsGoToTheirVariantsBytes)
{
    struct Case {
        const char* variant;
        Packed what;
        int tempByte;  // the Temp byte whose bit is changed
        int plane;     // that bit
        QList<int> changed;  // the image bytes the write-back changes
    };
    // Settings share Temp bytes by bit: byte 7 holds keyfob 5's type in bit 1, event group 1 in
    // bits 3 and 4 and keypad 1 in bit 5. Where items run over several image bytes, the last bit
    // is tried: keyfob 19 at Temp 3 + 18 belongs in the third byte from 1546, which is 1548. An
    // event group's two bits go to two separate bytes, such as 97 and 1555 on type 11.
    const Case cases[] = {
        {"type 6 without feature 15", Packed::KeyfobTypes, 3 + 7, 1, {1308}},
        {"type 6 with feature 15", Packed::KeyfobTypes, 3, 1, {1372}},
        {"type 6 with feature 18", Packed::KeyfobTypes, 3 + 18, 1, {1548}},
        {"type 11", Packed::KeyfobTypes, 3 + 7, 1, {1552}},
        {"type 6 without feature 15", Packed::SmartKeyTypes, 3 + 15, 2, {1307}},
        {"type 6 with feature 15", Packed::SmartKeyTypes, 3, 2, {1370}},
        {"type 6 with feature 18", Packed::SmartKeyTypes, 3 + 8, 2, {1545}},
        {"type 11", Packed::SmartKeyTypes, 3 + 1, 2, {1550}},
        {"type 6 with feature 18", Packed::CallContinue, 3 + 2, 0, {88}},
        {"type 11", Packed::CallContinue, 3, 0, {93}},
        {"type 6 with feature 18", Packed::CallAttempts, 3 + 2, 6, {84}},
        {"type 11", Packed::CallAttempts, 3, 3, {88}},
        {"type 6 without feature 15", Packed::EventGroups, 7 + 4, 4, {92}},
        {"type 6 without feature 15", Packed::EventGroups, 7, 3, {1309}},
        {"type 6 with feature 15", Packed::EventGroups, 7, 3, {1373}},
        {"type 6 with feature 21", Packed::EventGroups, 7 + 7, 3, {1549}},
        {"type 11", Packed::EventGroups, 7 + 1, 4, {97}},
        {"type 11", Packed::EventGroups, 7 + 1, 3, {1555}},
        {"type 11", Packed::KeypadSupervision, 7 + 3, 5, {4090}},
    };
    for (const Case& c : cases) {
        const Variant* v = std::find_if(std::begin(kVariants), std::end(kVariants),
                                        [&](const Variant& x) { return qstrcmp(x.name, c.variant) == 0; });
        ASSERT_NE(v, std::end(kVariants));
        const Firmware fw = adapt(v->panelType, v->version);
        SCOPED_TRACE(QStringLiteral("%1, Temp %2 bit %3").arg(c.variant).arg(c.tempByte).arg(c.plane).toStdString());
        QRandomGenerator random(7);
        for (int i = 0; i < data1.ParData->Length(); ++i)
            image(i) = uchar(random.bounded(256));
        DeriveTempValues(fw);
        const QByteArray original = data1.ParData->Buffer();
        // Flipping the bit rather than setting it guarantees a change, whatever value the random
        // image gave it.
        temp(c.tempByte) ^= uchar(1 << c.plane);
        ASSERT_TRUE(WriteBack(c.what, fw));
        QList<int> changed;
        // The whole image is compared, so a stray write outside the setting's own bytes also
        // appears in the list.
        for (int i = 0; i < original.size(); ++i) {
            if (data1.ParData->Buffer()[i] != original[i])
                changed.append(i);
        }
        EXPECT_EQ(changed, c.changed);
    }
}

TEST_F(WLessLogicTest, CallAttemptsAreNibblesOfTwoBytes)
{
    for (const Variant& v : {kVariants[2], kVariants[4]}) {
        SCOPED_TRACE(v.name);
        const Firmware fw = adapt(v.panelType, v.version);
        // Two attempts sit in the first byte and the third in the high nibble of the next: 0x5A
        // and 0x3C read as 5, 10 and 3.
        const int first = v.panelType == 11 ? 88 : 83;
        image(first) = 0x5A;
        image(first + 1) = 0x3C;
        DeriveTempValues(fw);
        QStringList shown;
        for (int line = 1; line <= 3; ++line) {
            QString text;
            param("CoAcRet")->UpdValues(text, line, 'R');
            shown << text;
        }
        EXPECT_EQ(shown, (QStringList{"5", "10", "3"}));
        QString seven = QStringLiteral("7");
        ASSERT_EQ(param("CoAcRet")->UpdValues(seven, 3, 'W'), UpdResult::Ok);
        ASSERT_TRUE(WriteBack(Packed::CallAttempts, fw));
        EXPECT_EQ(image(first), 0x5A);
        EXPECT_EQ(image(first + 1), 0x7C) << "the low nibble is not the attempts'";
        // Puts the old 3 back in the image while the derived value is still 7. The second
        // write-back must pack 7 again, which shows that it works from the derived values and does
        // not depend on an earlier write.
        image(first + 1) = 0x3C;
        ASSERT_TRUE(WriteBack(Packed::CallAttempts, fw));
        EXPECT_EQ(image(first + 1), 0x7C);
    }
}

TEST_F(WLessLogicTest, KeyfobTypesOfTheLaterLayouts)
{
    // Type 6 with feature 18: 19 keyfobs in three bytes; the event-group byte after them stays.
    const Firmware f18 = adapt(6, "S2.11");
    // Keyfob 1 is bit 0 of byte 1546. Three bytes have room for 24 keyfobs but 19 are used, so the
    // upper five bits of byte 1548 have to survive.
    image(1546) = 0xFF;
    image(1547) = 0xFF;
    image(1548) = 0xA7;  // keyfobs 17 to 19 uncontrolled, the upper bits another setting's
    image(1549) = 0x5C;
    DeriveTempValues(f18);
    for (int k = 0; k < 19; ++k)
        EXPECT_TRUE(temp(3 + k) & 0x02) << "keyfob " << k + 1;
    temp(3 + 1) &= ~0x02;  // keyfob 2 controlled
    ASSERT_TRUE(WriteBack(Packed::KeyfobTypes, f18));
    // Clearing keyfob 2 takes bit 1 out of 0xFF, which leaves 0xFD.
    EXPECT_EQ(image(1546), 0xFD);
    EXPECT_EQ(image(1548), 0xA7);
    EXPECT_EQ(image(1549), 0x5C);

    // Type 11 derives eight keyfobs from one byte; Temp items 9 to 19 still hold another
    // file's values, which must not reach this image.
    const Firmware broadband = adapt(11, "S4.01.33");
    image(1552) = 0x0F;
    image(1553) = 0x00;
    image(1554) = 0x00;
    DeriveTempValues(broadband);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(bool(temp(3 + k) & 0x02), k < 4) << "keyfob " << k + 1;
    for (int k = 8; k < 19; ++k)
        EXPECT_TRUE(temp(3 + k) & 0x02) << "keyfob " << k + 1 << " keeps the earlier file's bit";
    // Setting keyfob 8 adds 0x80 to 0x0F. Bytes 1553 and 1554 must stay 0 even though the leftover
    // Temp bits of keyfobs 9 to 19 are still set.
    temp(3 + 7) |= 0x02;
    ASSERT_TRUE(WriteBack(Packed::KeyfobTypes, broadband));
    EXPECT_EQ(image(1552), 0x8F);
    EXPECT_EQ(image(1553), 0x00);
    EXPECT_EQ(image(1554), 0x00);
}

TEST_F(WLessLogicTest, SirenCutOffInMinutesAndTensOfSeconds)
{
    const Firmware f21 = adapt(6, "S2.13");
    ASSERT_TRUE(f21.f21);
    const int cutOff = param("SySCOTime")->GetAddress(1);
    const auto minutes = [&] { return int(temp(22)); };
    const auto tens = [&] { return int(temp(23)); };

    // The byte counts units of ten seconds: 125 is 20 * 6 + 5, shown as 20 minutes and 50 seconds.
    // The derivation does not limit it; the limit of 20 minutes comes in when a value is entered.
    image(cutOff) = 125;
    DeriveTempValues(f21);
    EXPECT_EQ(minutes(), 20);
    EXPECT_EQ(tens(), 5);
    EXPECT_EQ(SirenTensShown(QStringLiteral("5")), "50");
    EXPECT_EQ(SirenTensShown(QStringLiteral("0")), "00");
    EXPECT_EQ(SirenTensShown(QStringLiteral("x")), "x");

    // Seconds 30 with 20 minutes: the minutes drop to 19.
    data1.ParData->SetModified(false);
    SirenEntry e = EnterSirenTens(QStringLiteral("30"));
    EXPECT_EQ(e.value, 3);
    EXPECT_TRUE(e.reloadMinutes);
    EXPECT_FALSE(e.reloadTens);
    EXPECT_EQ(minutes(), 19);
    EXPECT_EQ(tens(), 3);
    // 19 * 6 + 3. Kept at 20 minutes, the total would have been 123, above the limit of 120. The
    // reload flag reports that the other editor's value changed as well.
    EXPECT_EQ(image(cutOff), 117);
    EXPECT_TRUE(data1.ParData->Modified());

    struct Case {
        const char* editor;  // "M" minutes, "S" tens of seconds
        const char* entry;
        int minutesBefore, tensBefore;
        // The value is what the edited field itself ends up with, so a correction to it comes back
        // here and not through a reload flag; the flags concern the other field.
        int value, minutesAfter, tensAfter, byte;
        bool reloadMinutes, reloadTens;
    };
    // Text that is not a number counts as 0, and seconds are cut down to whole tens, so 59 gives
    // 5. A total of 0 becomes one unit. At 20 minutes or more the field entered last wins: minutes
    // 20 clear the tens, while seconds 10 after 21 minutes give 19 * 6 + 1 = 115.
    const Case cases[] = {
        {"M", "0", 3, 0, 0, 0, 1, 1, false, true},    // never 0: ten seconds
        {"M", "20", 3, 4, 20, 20, 0, 120, false, true},
        {"M", "5", 3, 4, 5, 5, 4, 34, false, false},
        {"M", "abc", 3, 4, 0, 0, 4, 4, false, false},
        {"S", "0", 0, 2, 1, 0, 1, 1, false, false},   // never 0
        {"S", "0", 2, 2, 0, 2, 0, 12, false, false},
        {"S", "5", 2, 0, 1, 2, 1, 13, false, false},  // 1 to 9: ten seconds
        {"S", "59", 2, 0, 5, 2, 5, 17, false, false},
        {"S", "10", 21, 0, 1, 19, 1, 115, true, false},
        {"S", "", 4, 3, 0, 4, 0, 24, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 '%2' after %3/%4").arg(c.editor, c.entry).arg(c.minutesBefore).arg(c.tensBefore).toStdString());
        // Only Temp is prepared, and the image keeps the byte of the previous case, so the
        // expected byte has to be computed from both fields.
        temp(22) = uchar(c.minutesBefore);
        temp(23) = uchar(c.tensBefore);
        const SirenEntry r = c.editor[0] == 'M' ? EnterSirenMinutes(QLatin1String(c.entry)) : EnterSirenTens(QLatin1String(c.entry));
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(minutes(), c.minutesAfter);
        EXPECT_EQ(tens(), c.tensAfter);
        EXPECT_EQ(int(image(cutOff)), c.byte);
        EXPECT_EQ(r.reloadMinutes, c.reloadMinutes);
        EXPECT_EQ(r.reloadTens, c.reloadTens);
    }
}

TEST_F(WLessLogicTest, EventGroupReportsAndKeypadSupervision)
{
    const Firmware broadband = adapt(11, "S4.01.33");
    image(97) = 0x81;    // groups 1 and 8 report
    image(1555) = 0x02;  // group 2's second bit
    image(4090) = 0xA5;  // keypads 1 and 3 supervised, the high nibble another setting's
    DeriveTempValues(broadband);
    QList<int> groups;
    // A group's value takes its upper bit from byte 97 and its lower bit from byte 1555. Bits 0
    // and 7 of 0x81 give groups 1 and 8 the value 2, and bit 1 of 0x02 gives group 2 the value 1.
    for (int g = 0; g < 8; ++g)
        groups << ((temp(7 + g) >> 3) & 3);
    EXPECT_EQ(groups, (QList<int>{2, 1, 0, 0, 0, 0, 0, 2}));
    QList<int> keypads;
    for (int k = 0; k < 4; ++k)
        keypads << ((temp(7 + k) >> 5) & 1);
    EXPECT_EQ(keypads, (QList<int>{1, 0, 1, 0}));
    // Drops keypad 1 only: the low nibble goes from 5 to 4 and the high nibble A stays.
    temp(7) &= ~0x20;
    ASSERT_TRUE(WriteBack(Packed::KeypadSupervision, broadband));
    EXPECT_EQ(image(4090), 0xA4);

    // Type 6 has no keypad supervision: nothing is derived into that plane nor written.
    const Firmware older = adapt(6, "S2.05");
    // Serves as a marker: the type 11 derivation left keypad 2's bit at 0, so finding it set
    // afterwards shows that the type 6 derivation passed over it.
    temp(8) |= 0x20;
    DeriveTempValues(older);
    EXPECT_TRUE(temp(8) & 0x20);
    const QByteArray before = data1.ParData->Buffer();
    EXPECT_FALSE(WriteBack(Packed::KeypadSupervision, older));
    EXPECT_EQ(data1.ParData->Buffer(), before);
}

}  // namespace
