#include "tests/screens/ScreenDriving.h"
#include "tests/screens/ScreenFixture.h"

using namespace pravel;
using namespace pravel::test;

namespace {

class TarselLoad : public TarselScreenTest {
protected:
    // An image of random bytes. The first telephone row and the callback number hold a number
    // with filler inside (1 2 3 filler 4 5 6), as only a stored image does; the first row
    // reports in protocol protocolNibble.
    void Prepare(int panelType, quint32 seed, int protocolNibble = 10)
    {
        data1.ParData->SetBuffer(RandomImage(ImageSize(panelType), seed));
        QByteArray names(NamesSize(panelType), '\0');
        for (int i = 0; i < names.size(); ++i)
            names[i] = char('A' + i % 26);
        data1.Names->SetBuffer(names);
        Screen().SetPanelType(panelType);
        maps.base->AdaptToPanelType(panelType);
        const QByteArray interrupted = QByteArray::fromHex("123f456fffffffff");
        for (const char* number : {"CoTel", "CoCBTel"}) {
            const int at = Param(number)->GetAddress(1);
            std::copy(interrupted.begin(), interrupted.end(), data1.ParData->Bytes() + at);
        }
        const int protocol = Param("CoProt")->GetAddress(1);
        SetByte(protocol, protocolNibble << 4 | (Byte(protocol) & 0x0F));
        data1.ParData->SetModified(false);
        data1.Names->SetModified(false);
    }
};

TEST_F(TarselLoad, LoadingWritesNothingAndLeavesTheFileUnmodified)
{
    struct Case {
        int type;
        const char* version;
    };
    for (const Case c : {Case{2, " S02E"}, Case{2, " S031"}, Case{2, "DK123456"}, Case{5, "FD123456"},
                         Case{12, " S030"}, Case{14, " S030"}, Case{14, "FA123456"}}) {
        SCOPED_TRACE(QStringLiteral("type %1 version %2").arg(c.type).arg(QLatin1String(c.version)).toStdString());
        screen.reset();
        for (quint32 seed : {1u, 2u, 3u}) {
            Prepare(c.type, seed);
            ExpectLoadWritesNothing([&] { Load(QLatin1String(c.version)); });
        }
    }
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join('\n').toStdString();
}

TEST_F(TarselLoad, ATypeTwoFileAfterATypeFourteenFileLooksAsIfFreshlyOpened)
{
    // The type-14 file reports in Contact ID on its first row; the type-2 file's first row
    // holds a protocol nibble that names no protocol.
    Prepare(14, 7, 10);
    Load(QStringLiteral(" S030"));
    ASSERT_TRUE(Screen().XL());
    Prepare(2, 8, 0);
    const QByteArray typeTwo = data1.ParData->Buffer();
    Load(QStringLiteral(" S030"));
    EXPECT_FALSE(Screen().XL());
    const QStringList reused = ScreenState(Screen());
    const QStringList mapAfter = MapDefinitions(*maps.base);

    // The main window's road: a new screen for the new type, over the same map, in a program
    // that opened nothing before (the scratch block as the program's start leaves it).
    screen.reset();
    data1.Temp->Allocate(data1.Temp->Length());
    data1.ParData->SetBuffer(typeTwo);
    Screen().SetPanelType(2);
    Load(QStringLiteral(" S030"));
    const QStringList fresh = ScreenState(Screen());
    EXPECT_EQ(MapDefinitions(*maps.base), mapAfter);
    ExpectSameState(reused, fresh);

    // No type-14 address is left in the map.
    EXPECT_EQ(maps.base->Param("UserCode")->Address(), 315);
    EXPECT_EQ(maps.base->Param("CoTel")->ItemCount(), 4);
    EXPECT_EQ(maps.base->Param("ZoFun")->ItemOffset(), 4);
}

TEST_F(TarselLoad, TheZoneGridShowsEveryCustomNameOfTheLoad)
{
    // Zones 1 to 4 use the four custom descriptors (codes 60 to 63), zone 5 entry delay 2.
    for (int zone = 1; zone <= 4; ++zone) {
        SetByte((zone - 1) * 4, 59 + zone);
        Write("GeLCDDesc", zone, QStringLiteral("ROOM%1X").arg(zone));
    }
    SetByte(16, 0x80);
    Write("GeETimer", 2, QStringLiteral("45"));
    Load(QStringLiteral(" S030"));
    for (int zone = 1; zone <= 4; ++zone)
        EXPECT_EQ(Screen().Zones->GetEditText(1, zone), QStringLiteral("ROOM%1X (%1)").arg(zone));
    EXPECT_EQ(Screen().Zones->GetEditText(5, 5), "45 seconds (2)");
    EXPECT_EQ(Param("ZoDelay")->LookUpList()[2], "45 seconds (2)=2");
}

TEST_F(TarselLoad, FreeingTheScreenPointsTheMapBackAtItsOwnLists)
{
    Load(QStringLiteral(" S030"));
    ASSERT_EQ(Param("DeExp")->LookUpGet()->parent(), &Screen());
    ASSERT_EQ(Param("ZoType")->LookUpGet()->parent(), &Screen());
    screen.reset();
    EXPECT_EQ(Param("DeExp")->LookUpGet(), Param("ZoSwing"));
    EXPECT_EQ(Param("ZoType")->LookUpGet(), Param("ZoSwing"));
    // The map still reads (reports and monitors use it after the screen).
    EXPECT_EQ(Read("ZoType", 1), "No");
}

}  // namespace
