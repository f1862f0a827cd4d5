#include "screens/WLessLogic.h"

#include "foundation/FormResource.h"
#include "foundation/Program.h"
#include "params/FieldChecks.h"
#include "params/LcdCharTable.h"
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

// The older wireless map's parameters that these rules use, as the map defines them.
const char* kWLessMap = R"(TDataModule ParamWLess
  TParameter ZoLCD DataInfo=Data1.ParData Address=1344 BoolinMask="11111111" ItemCount=33 ItemOffset=16 MaxLength=16
  TParameter UserName DataInfo=Data1.ParData Address=2592 ItemCount=32 ItemOffset=16 MaxLength=16
  TParameter DeKFDesc DataInfo=Data1.ParData Address=1888 ItemCount=8 ItemOffset=16 MaxLength=16
  TParameter DeSmKey DataInfo=Data1.ParData Address=2016 ItemCount=16 ItemOffset=16 MaxLength=16
  TParameter DeKPad DataInfo=Data1.ParData Address=2272 ItemCount=4 ItemOffset=16 MaxLength=16
  TParameter DeHADesc DataInfo=Data1.ParData Address=2336 ItemCount=16 ItemOffset=16 MaxLength=16
  TParameter DeWLRep DataInfo=Data1.ParData Address=2400 ItemCount=4 ItemOffset=16 MaxLength=16
  TParameter SyBaner DataInfo=Data1.ParData Address=1312 MaxLength=16
  TParameter SySCOTime DataInfo=Data1.ParData Address=73 BoolinMask="11111111" DataType=dtInteger MaxLength=3 MaxValue=255
  TParameter CoCCont DataInfo=Data1.Temp Address=3 BoolinMask="00000001" ItemCount=3 ItemOffset=1
  TParameter CoAcRet DataInfo=Data1.Temp Address=3 BoolinMask="01111000" ItemCount=3 ItemOffset=1 DataType=dtInteger MaxLength=2 MinValue=1 MaxValue=15
  TParameter DeKFType DataInfo=Data1.Temp Address=3 BoolinMask="00000010" ItemCount=8 ItemOffset=1
  TParameter DeSKType DataInfo=Data1.Temp Address=3 BoolinMask="00000100" ItemCount=16 ItemOffset=1
  TParameter CoEvGO1 DataInfo=Data1.Temp Address=7 BoolinMask="00010000"
  TParameter FaKP_SV DataInfo=Data1.Temp Address=7 BoolinMask="00100000" ItemCount=4 ItemOffset=1
  TParameter SySCOTempTimeM DataInfo=Data1.Temp Address=22 DataType=dtInteger MaxLength=2 MaxValue=20
  TParameter SySCOTempTimeS DataInfo=Data1.Temp Address=23 DataType=dtInteger MaxLength=2 MaxValue=59
)";

// The screen's base range of name characters.
const QString kBaseRange = QStringLiteral("' ','!','\"','#','&',''','(',')','*','+',',','-','.','/','$',[0-9],[A-Z]");

const char* const kTextParams[] = {"DeKFDesc", "UserName", "DeSmKey", "DeKPad", "DeHADesc", "ZoLCD", "DeWLRep", "SyBaner"};

class WLessLogicTest : public ::testing::Test {
protected:
    WLessLogicTest() : data1(4096, 9444), savedCodePage(ParamCodePage())
    {
        map.LoadForm(ParseFormText(QString::fromUtf8(kWLessMap), QStringLiteral("ParamWLess.form")));
        RegisterParamModule(QStringLiteral("ParamWLess"), &map);
        SetProgramFolder(QStringLiteral(PRAVEL_STAGE_DIR));
    }
    ~WLessLogicTest() override
    {
        UnregisterParamModule(&map);
        SetProgramFolder(QString());
        if (savedCodePage == 0)
            ResetParamCodePage();
        else
            SetParamCodePage(savedCodePage);
    }

    TParameter* param(const char* name) { return map.Param(QLatin1String(name)); }

    // The bytes of an item of the image, as hex.
    QByteArray stored(const char* name, int index = 1)
    {
        TParameter* p = param(name);
        return data1.ParData->Buffer().mid(p->GetAddress(index), p->GetByteLength()).toHex();
    }
    uchar& image(int address) { return data1.ParData->Bytes()[address]; }
    uchar& temp(int address) { return data1.Temp->Bytes()[address]; }

    // The class's own characters: those its table adds to the basic set.
    QString classCharacters()
    {
        QString out;
        const QStringList lines = parLang.CharConvert().Lines();
        for (int i = 64; i < lines.size(); ++i) {
            const int key = lines[i].left(lines[i].indexOf(QLatin1Char('='))).toInt(nullptr, 16);
            out += ToUnicode(QByteArray(1, char(key)), ParamCodePage());
        }
        return out;
    }
    QByteArray panelCodes(const QString& characters)
    {
        QByteArray out;
        const QStringList lines = parLang.CharConvert().Lines();
        for (QChar c : characters) {
            const QByteArray byte = FromUnicode(QString(c), ParamCodePage());
            for (const QString& line : lines.mid(64)) {
                if (line.left(4).toInt(nullptr, 16) == uchar(byte[0]))
                    out += char(line.mid(5).toInt(nullptr, 16));
            }
        }
        return out;
    }

    // An editor of the parameter's first item on the window.
    TParEdit* addEditor(const char* name)
    {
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
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // A key as a keyboard of any language sends it.
    static void typeChar(QWidget* w, QChar c)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }

    test::TestData1 data1;
    TDataModule map;
    TParameter parLang;
    test::ScriptedPrompter prompter;
    QWidget window;
    int savedCodePage;
};

// --- language class ------------------------------------------------------------------------

TEST_F(WLessLogicTest, LanguageClassFromTheFirstSlotOutsideTheLatinClass)
{
    struct Case {
        const char* name;
        int panelType;
        QList<int> codes;  // names bytes 5.. (slots 0..)
        QStringList lines; // the language editor's lookup lines
        int languageClass;
    };
    const QStringList twoSlots{"English=0", "Russian=1"};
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
    for (const Case& c : {Case{1, 1252, 30}, Case{4, 1255, 27}, Case{16, 1251, 33}}) {
        SCOPED_TRACE(c.languageClass);
        data1.ParData->Allocate(data1.ParData->Length());
        EXPECT_TRUE(ApplyCharTable(&parLang, kBaseRange, c.languageClass, true));
        EXPECT_EQ(ParamCodePage(), c.codePage);
        const QString characters = classCharacters();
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
        for (qsizetype from = 0; from < characters.size(); from += 16) {
            const QString text = characters.mid(from, 16);
            QString written = text;
            ASSERT_EQ(user->UpdValues(written, 2, 'W'), UpdResult::Ok);
            const QByteArray codes = panelCodes(text);
            ASSERT_EQ(codes.size(), text.size());
            EXPECT_EQ(stored("UserName", 2), (codes + QByteArray(16 - codes.size(), ' ')).toHex());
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
    EXPECT_FALSE(ApplyCharTable(&parLang, kBaseRange, 14, true));
    for (const char* name : kTextParams) {
        EXPECT_TRUE(param(name)->Range().IsEmpty()) << name;
        EXPECT_TRUE(param(name)->CharConvert().IsEmpty()) << name;
    }
    EXPECT_TRUE(parLang.CharConvert().IsEmpty());
    QString chinese = NameEntry(14, QString::fromUtf8("ab\u4e2d\u6587"));
    EXPECT_EQ(chinese, QString::fromUtf8("AB\u4e2d\u6587"));
    ASSERT_EQ(param("UserName")->UpdValues(chinese, 1, 'W'), UpdResult::Ok);
    EXPECT_EQ(stored("UserName"), "4142d6d0cec4" + QByteArray(10, ' ').toHex()) << "blanks fill the field";
    QString read;
    param("UserName")->UpdValues(read, 1, 'R');
    EXPECT_EQ(read, QString::fromUtf8("AB\u4e2d\u6587"));
}

TEST_F(WLessLogicTest, NamesAreUpperCasedAsTypedAndFittedForTheChineseClass)
{
    const auto typed = [](int languageClass, QChar c) {
        TypedNameKey(languageClass, c);
        return c;
    };
    EXPECT_EQ(typed(1, QLatin1Char('a')), QLatin1Char('A'));
    EXPECT_EQ(typed(16, QChar(0x0436)), QChar(0x0416));
    EXPECT_EQ(typed(14, QLatin1Char('a')), QLatin1Char('a'));
    EXPECT_EQ(NameEntry(1, QStringLiteral("door ")), "door ");
    EXPECT_EQ(NameEntry(14, QStringLiteral("front door")), "FRONT DOOR");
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

    for (int i = 0; i < 4; ++i)
        prompter.AnswerMessage(mrOk);
    typeChar(banner, QLatin1Char('A'));
    typeChar(banner, eAcute);
    typeChar(banner, alef);
    EXPECT_EQ(banner->text(), QStringLiteral("A") + alef);
    QGuiApplication::clipboard()->setText(QStringLiteral("B") + eAcute + QStringLiteral("C"));
    QTest::keyClick(banner, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(banner->text(), QStringLiteral("A") + alef + QStringLiteral("B"));
    EXPECT_FALSE(banner->ErrorCheck());
    EXPECT_EQ(stored("SyBaner"), QByteArray("A\x60" "B" "             ").toHex());

    // Set by the program and committed: refused with the same message, the image kept.
    const QByteArray before = stored("SyBaner");
    data1.ParData->SetModified(false);
    banner->setText(QStringLiteral("NEW") + eAcute);
    banner->setModified(true);
    EXPECT_TRUE(banner->ErrorCheck());
    banner->setText(QStringLiteral("new"));
    banner->setModified(true);
    EXPECT_TRUE(banner->ErrorCheck()) << "lower case is not in the panel's set either";
    EXPECT_EQ(stored("SyBaner"), before);
    EXPECT_FALSE(data1.ParData->Modified());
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
    QTest::keyClick(cell, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(prompter.MessageTexts().last(), refusal.arg(eAcute).arg(range));
    EXPECT_EQ(stored("UserName"), QByteArray("HALL            ").toHex());
    cell->setText(QStringLiteral("HALL ") + alef);
    cell->setModified(true);
    QTest::keyClick(cell, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(stored("UserName"), QByteArray("HALL \x60          ").toHex());
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

TEST_F(WLessLogicTest, TheChineseClassRefusesWhatItsCodePageCannotHold)
{
    ApplyCharTable(&parLang, kBaseRange, 14, true);  // a fresh map has no table: already in force
    ASSERT_EQ(ParamCodePage(), 936);
    TParEdit* banner = addEditor("SyBaner");
    showWindow();
    banner->setFocus();
    prompter.AnswerMessage(mrOk);
    prompter.AnswerMessage(mrOk);
    typeChar(banner, QChar(0x4e2d));
    typeChar(banner, QChar(0x05D0));
    typeChar(banner, QLatin1Char('a'));
    EXPECT_EQ(banner->text(), QString::fromUtf8("\u4e2da"));
    banner->setText(banner->text() + QChar(0x05D0));
    banner->setModified(true);
    EXPECT_TRUE(banner->ErrorCheck());
    EXPECT_EQ(prompter.MessageTexts(), (QStringList(2, QString::fromUtf8("'\u05D0' is not a valid entry."))));
    EXPECT_EQ(stored("SyBaner"), QByteArray(16, '\0').toHex());
    banner->setText(QString::fromUtf8("\u4e2da"));
    banner->setModified(true);
    EXPECT_FALSE(banner->ErrorCheck());
    EXPECT_EQ(stored("SyBaner"), "d6d061" + QByteArray(13, ' ').toHex());
}

}  // namespace
