// The factory page of the older wireless screen on its own: the register grid in decimal and
// hexadecimal, the PIN and serial number shown when empty, the entry tones of the CP01 option,
// and where the factory area that the page's own Upload and Download move begins.

#include "link/LinkState.h"
#include "params/ParEdit.h"

#include "tests/screens/WLess6Fixture.h"

#include <gtest/gtest.h>

namespace pravel::test {
namespace {

class WLess6Factory : public WLess6Pages {
protected:
    WLess6Factory() { Link().Reset(); }
    ~WLess6Factory() override
    {
        screen.reset();
        Link().Reset();
    }

    // Types an entry into the grid's cell and leaves it.
    void Enter(TParamGrid* g, int row, const QString& text)
    {
        g->setFocus();
        ASSERT_TRUE(g->SelectCell(1, row));
        g->SetRow(row);
        TParEdit* e = g->PEditor();
        e->setText(text);
        e->SetModified(true);
        EXPECT_FALSE(e->ErrorCheck());
    }
};

TEST_F(WLess6Factory, RegisterRowsShowInDecimalThenHexadecimal)
{
    Prepare(6, [&] {
        QByteArray image = data1.ParData->Buffer();
        image[4081 + 2] = char(0x1E);  // RTOD
        image[4081 + 6] = char(0xA5);  // SF5
        data1.ParData->SetBuffer(image);
    });
    Open("S2.05", "Produc");
    TParamGrid* g = Grid("ProdGrd");
    EXPECT_EQ(g->GetEditText(1, 3), QStringLiteral("30"));
    EXPECT_EQ(g->GetEditText(1, 1), QStringLiteral("0"));
    EXPECT_EQ(g->GetEditText(1, 7), QStringLiteral("A5"));
    EXPECT_EQ(g->GetEditText(1, 8), QStringLiteral("00"));

    Enter(g, 3, QStringLiteral("200"));
    EXPECT_EQ(Byte(4083), 0xC8);
    EXPECT_EQ(g->PEditor()->MaxLength(), 3);
    EXPECT_EQ(g->PEditor()->toolTip(), QStringLiteral("Value Range: [0 - 255]"));
    Enter(g, 9, QStringLiteral("7f"));
    EXPECT_EQ(Byte(4089), 0x7F);
    EXPECT_EQ(g->PEditor()->MaxLength(), 2);
    EXPECT_EQ(Byte(4082), 0x00) << "nothing else of the area changed";

    EXPECT_EQ(Editor("FaPin")->text(), QStringLiteral("0000"));
    EXPECT_EQ(Editor("FaSN")->text(), QStringLiteral("000000"));
}

TEST_F(WLess6Factory, TheCP01OptionDecidesTheEntryTones)
{
    // "Disabled" (1): the three tones; "Enabled" (0): continuous tones alone, and the image takes
    // them.
    for (const int option : {1, 0}) {
        SCOPED_TRACE(option);
        Prepare(11, [&] {
            QByteArray image = data1.ParData->Buffer();
            image[4080] = char(option ? 0x40 : 0x00);
            data1.ParData->SetBuffer(image);
        });
        Open("S0.40.05", "Produc");
        ASSERT_FALSE(Editor("FaCP010")->isHidden());
        Editor("FaCP010")->SetText();
        const QStringList tones = Param("SyBpEnID")->GetLookUpList().Lines();
        if (option) {
            EXPECT_EQ(tones, (QStringList{"No Tones=0", "Four Tones=1", "Continuous Tones=2"}));
        } else {
            EXPECT_EQ(tones, QStringList{"Continuous Tones=2"});
            EXPECT_EQ(Param("SyBpEnID")->GetIntValue(1), 2);
        }
    }
}

TEST_F(WLess6Factory, TheFactoryAreaStartsAtTheFirstSettingTheConnectedPanelHas)
{
    struct Case {
        int type;
        const char* file;   // the open file's firmware: which editors show
        const char* panel;  // the connected panel's firmware
        int start;
    };
    const Case cases[] = {
        {6, "S2.05", "S2.05", 4077},  // battery type (feature 5): 19 bytes
        {6, "S2.05", "S1.20", 4078},  // the PIN alone (feature 4): 18 bytes
        {6, "S1.20", "S2.05", 4078},  // the file shows no battery type
        {6, "S2.05", "S1.10", 4080},  // neither: the SMS CRC, 16 bytes
        {11, "S0.40.08", "S0.40.08", 4077},  // CP01 reports with feature 44
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " on " + c.panel);
        Prepare(c.type);
        Open(QLatin1String(c.file), "Produc");
        Link().FirmwareVersionText.Set(QByteArray(c.panel));
        EXPECT_EQ(Screen().FactoryStart(), c.start);
    }
}

}  // namespace
}  // namespace pravel::test
