// The Factory page of the newest wireless screen without a panel: the production registers in
// decimal and hexadecimal, the PIN and serial placeholders, the bus supervision of keypads and
// modules and the bytes each variant packs them into, the entry and ID tones that follow CP01,
// the start of the factory block and the default-set check of the language download.

#include "params/DataInfo.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "screens/WLess10.h"

#include "tests/screens/WLess10PageFixture.h"

#include <gtest/gtest.h>

#include <QListWidget>

using namespace pravel;
using namespace pravel::test;

namespace {

const QString kT10Base = "S1.00.00";  // four modules, keypads at 4075, modules at 4076
const QString kT10F31 = "S1.03.00";   // feature 31: five modules
const QString kT10CP01 = "S1.04.00";  // feature 34: keypads at 4074, modules at 4075
const QString kT10ExtSv = "S2.01.00"; // features 29 and 31: eleven modules
const QString kT10Gprs = "S3.00.00";  // the GPRS layout

class WLess10Factory : public WLess10PageTest {
protected:
    TParamGrid* Grid(const char* name) { return Screen().grid(name); }

    // Picks a line of a cell's list and validates it.
    void ChooseInCell(TParamGrid* g, int col, int row, const QString& name)
    {
        TParEdit* e = Cell(g, col, row);
        Choose(e, name);
    }
};

// --- the production registers and placeholders ----------------------------------------------------

TEST_F(WLess10Factory, ProductionRegistersShowAndTakeDecimalOrHexadecimal)
{
    struct Case {
        const char* name;
        int row;
        int stored;
        QString shown;
        QString entry;
        int written;  // -1: refused, the byte stays
    };
    const Case cases[] = {
        {"RTON in decimal", 1, 0x0A, "10", "255", 0xFF},
        {"BTOD in decimal", 6, 0x00, "0", "7", 0x07},
        {"RTOF past 255", 2, 0x10, "16", "256", -1},
        {"SF5 in hexadecimal", 7, 0x3C, "3C", "A5", 0xA5},
        {"SF7 typed in lower case", 9, 0x01, "01", "b7", 0xB7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(kT10Base);
        const int at = Param("PrRTON")->Address() + c.row - 1;
        SetByte(at, c.stored);
        TParamGrid* g = Grid("ProdGrd");
        g->SetText();
        EXPECT_EQ(g->GetEditText(1, c.row), c.shown);
        if (c.written < 0)
            prompter.AnswerMessage(1);
        const bool refused = Enter(Cell(g, 1, c.row), c.entry);
        EXPECT_EQ(refused, c.written < 0);
        EXPECT_EQ(int(Byte(at)), c.written < 0 ? c.stored : c.written);
    }
}

TEST_F(WLess10Factory, AnEmptyPinAndSerialShowAsZeros)
{
    Load(kT10Base);
    Write("FaPin", 1, "");
    Write("FaSN", 1, "");
    for (const auto& [name, zeros] : {std::pair{"FaPin", "0000"}, std::pair{"FaSN", "000000"}}) {
        TParEdit* e = Screen().edit(name);
        ASSERT_NE(e, nullptr);
        e->SetText();
        EXPECT_EQ(e->text(), QLatin1String(zeros)) << name;
    }
    Write("FaPin", 1, "1234");
    Screen().edit("FaPin")->SetText();
    EXPECT_EQ(Screen().edit("FaPin")->text(), QStringLiteral("1234"));
}

// --- bus supervision --------------------------------------------------------------------------------

TEST_F(WLess10Factory, KeypadSupervisionIsPackedIntoItsByte)
{
    struct Case {
        QString version;
        int address;
    };
    for (const Case& c : {Case{kT10Base, 4075}, Case{kT10CP01, 4074}}) {
        SCOPED_TRACE(c.version.toStdString());
        // Keypad 8 disabled in the image, the rest enabled.
        Load(c.version, [&] { SetByte(c.address, 0x80); });
        ChooseInCell(Grid("KPadSV"), 1, 3, "Disabled");
        EXPECT_EQ(int(Byte(c.address)), 0x84);
        EXPECT_TRUE(data1.ParData->Modified());
    }
}

TEST_F(WLess10Factory, ModuleSupervisionIsPackedAsEachVariantKeepsIt)
{
    struct Case {
        const char* name;
        QString version;
        int lanBox;  // -1: as the adaptation left it
        int module;  // disabled by the test
        int high, low;  // the module byte and the byte two below it, before
        int highAfter, lowAfter;
    };
    // Module 1 is disabled in every image beforehand; the bits beside the modules are kept.
    const Case cases[] = {
        {"four modules from bit 4", kT10Base, -1, 2, 0x1F, 0x55, 0x3F, 0x55},
        {"five modules from bit 3", kT10F31, -1, 5, 0x0F, 0x55, 0x8F, 0x55},
        {"eleven modules, the tenth in the low byte", kT10ExtSv, -1, 10, 0x01, 0x15, 0x01, 0x95},
        {"eleven modules, the eleventh in bit 5 of the low byte", kT10ExtSv, -1, 11, 0x01, 0x15, 0x01, 0x35},
        {"GPRS with LAN: eight modules from bit 0", kT10Gprs, 1, 6, 0x01, 0x55, 0x21, 0x55},
        {"GPRS without LAN: six modules from bit 2", kT10Gprs, 0, 6, 0x07, 0x55, 0x87, 0x55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int at = 4076;  // no variant here has features 34 or 38
        Load(c.version, [&] {
            SetByte(at, c.high);
            SetByte(at - 2, c.low);
        });
        if (c.lanBox >= 0) {
            Screen().widget("GroupBoxLAN")->setVisible(c.lanBox == 1);
            Screen().DeriveTempValues();
            Grid("ModuSV")->SetText();
        }
        TParamGrid* g = Grid("ModuSV");
        ASSERT_GT(g->RowCount(), c.module);
        ChooseInCell(g, 1, c.module, "Disabled");
        EXPECT_EQ(int(Byte(at)), c.highAfter) << std::hex << int(Byte(at));
        EXPECT_EQ(int(Byte(at - 2)), c.lowAfter) << std::hex << int(Byte(at - 2));
        EXPECT_TRUE(data1.ParData->Modified());
    }
}

// Each of the first four modules drives two rows of the expander outputs.
TEST_F(WLess10Factory, AnUnsupervisedModuleDisablesItsOutputRows)
{
    Load(kT10Base);
    TParamGrid* pgm = Grid("ZE_PGM");
    ASSERT_NE(pgm, nullptr);
    ASSERT_GT(pgm->RowCount(), 4);
    ChooseInCell(Grid("ModuSV"), 1, 2, "Disabled");
    for (int row = 1; row <= 4; ++row) {
        for (int col = 1; col <= 4 && col < pgm->ColCount(); ++col)
            EXPECT_EQ(pgm->CellEnabled(col, row), row < 3) << col << "," << row;
    }
    ChooseInCell(Grid("ModuSV"), 1, 2, "Enabled");
    EXPECT_TRUE(pgm->CellEnabled(1, 3));
}

// --- the entry and ID tones ------------------------------------------------------------------------

TEST_F(WLess10Factory, WithoutCp01TheEntryAndIdTonesAreContinuous)
{
    for (const bool cp01 : {true, false}) {
        SCOPED_TRACE(cp01 ? "CP01" : "no CP01");
        Load(kT10CP01);
        SetByte(Param("FaANSI")->Address(), cp01 ? 1 : 0);
        SetByte(Param("SyBpEnID")->Address(), 0);
        Screen().edit("FaANSI")->SetText();
        const QStringList expected = cp01 ? QStringList{"No Tones=0", "Four Tones=1", "Continuous Tones=2"}
                                          : QStringList{"Continuous Tones=2"};
        EXPECT_EQ(Param("SyBpEnID")->LookUpList().Lines(), expected);
        EXPECT_EQ(Param("SyBpEnID")->GetIntValue(1), cp01 ? 0 : 2);
    }
}

// --- the factory block and the default set ---------------------------------------------------------

TEST_F(WLess10Factory, WithoutTheBlockProtocolTheFactoryBlockStartsAtTheBatteryType)
{
    for (const QString& version : {kT10Base, kT10CP01, kT10Gprs}) {
        SCOPED_TRACE(version.toStdString());
        Load(version);
        EXPECT_EQ(Screen().FactoryBlockStart(), Param("FaBatType")->Address());
        EXPECT_GT(Screen().FactoryBlockStart(), 4000);
    }
}

TEST_F(WLess10Factory, ADefaultSetThePanelLacksIsNotSent)
{
    auto* hw = qobject_cast<TDataInfo*>(FindModuleComponent(&map, QStringLiteral("HWVerInfo")));
    ASSERT_NE(hw, nullptr);
    const QByteArray savedHw = hw->Buffer();
    struct Case {
        const char* name;
        QByteArray hw;  // from byte 0; the tables from 490
        int set;
        bool sent;
    };
    QByteArray oldLayout(600, '\0');
    oldLayout[490] = 'E';  // a language name: the old layout
    oldLayout[8 + 1] = char(255);  // default set 1 is not in the panel
    QByteArray newLayout(600, '\0');
    const QByteArray names = QByteArray("Standard        ") + "|" + QByteArray("UK              ");
    QByteArray table = QByteArray(1, '\0') + char(names.size()) + QByteArray(1, '\0') + names;
    table += QByteArray("\x01\x00", 2) + QByteArray("\x02\x00\x07", 3);
    newLayout.replace(490, table.size(), table);
    QByteArray overlong = newLayout;
    overlong[491] = char(0xF0);  // a table longer than the hardware information: read the old way
    const Case cases[] = {
        {"old layout, an available set", oldLayout, 0, true},
        {"old layout, a set marked absent", oldLayout, 1, false},
        {"old layout, absent in the next slot of four", oldLayout, 5, false},
        {"new layout, a listed set", newLayout, 7, true},
        {"new layout, a set not listed", newLayout, 1, false},
        {"a table that does not fit", overlong, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(kT10Base);
        hw->SetBuffer(c.hw.leftJustified(savedHw.size(), '\0'));
        TParEdit* set = Screen().edit("SyFaCurDef");
        ASSERT_NE(set, nullptr);
        set->SetEnabled(true);
        SetByte(set->Parameter()->Address(), c.set);
        QObject button;
        button.setObjectName(QStringLiteral("DnlLangDef"));
        const qsizetype told = prompter.Messages().size();
        prompter.AnswerMessage(1);
        Screen().UplProdClick(&button);
        const bool refused = prompter.Messages().size() > told &&
                             prompter.Messages().last().text == QStringLiteral("CP does not support the selected default !");
        EXPECT_EQ(refused, !c.sent);
    }
    hw->SetBuffer(savedHw);
}

}  // namespace
