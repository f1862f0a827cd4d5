// The default user codes file: loading it for the wireless panel types, and the check and store
// of one user slot into the user-code parameter of the older wireless map.

#include "params/DefUserCodes.h"
#include "params/Maps.h"
#include "params/Parameter.h"

#include "tests/common/Fixtures.h"
#include "tests/params/ParamsFixture.h"

#include <gtest/gtest.h>

using namespace pravel;
using namespace pravel::test;

namespace {

class DefUserCodes : public ::testing::Test {
protected:
    // Reads the slot back through the parameter itself; a slot without a code gives an empty text.
    QString Code(int slot)
    {
        QString text;
        codes->UpdValues(text, slot, 'R');
        return text;
    }

    TestData1 data1{4096, 9444};
    TParamWLess map;
    // Initialised from map, so it must stay declared after it: members are built in declaration
    // order.
    TParameter* codes = map.Param(QStringLiteral("UserCode"));
    TempProgramFolder folder;
};

TEST_F(DefUserCodes, TheFileIsReadForTheWirelessTypesOnly)
{
    QStringList lines;
    const QString path = folder.File(DefUserCodesFile);
    // The file has not been written yet, so even a wireless type reports that there is no list.
    EXPECT_EQ(LoadDefUserCodes(6, path, lines), DefCodeNoList);
    folder.Write(DefUserCodesFile, "usercode01=1234\r\nusercode32=4321\r\n");
    for (int type : {6, 10, 11, 15}) {
        EXPECT_EQ(LoadDefUserCodes(type, path, lines), DefCodeStored) << type;
        EXPECT_EQ(lines.mid(0, 2), QStringList({"usercode01=1234", "usercode32=4321"}));
    }
    // lines still holds the codes of the last successful load, so the empty check proves that a
    // refused type clears the list.
    for (int type : {1, 2, 3, 14}) {
        EXPECT_EQ(LoadDefUserCodes(type, path, lines), DefCodeNoList) << type;
        EXPECT_TRUE(lines.isEmpty());
    }
}

TEST_F(DefUserCodes, EachSlotIsCheckedAndStoredInTurn)
{
    // The codes +123, 0x12, 12a4, $1F2 and "1 34" are all four characters long, so a length check
    // alone would let them pass; four decimal digits are required. A commented-out key or a line
    // without an equals sign counts as a missing key.
    const QStringList lines = {
        " UserCode05 = 0042 ", "usercode01=0000", "usercode02=0000", "usercode03=123",  "usercode04=+123",
        "usercode06=0x12",     "usercode07=12a4", "usercode08=",     "usercode09=1234", "usercode10=1234",
        "usercode11=1111",     "usercode11=2222", "usercode13=12345", "usercode14=$1F2", "usercode15=1 34",
        "# usercode16=5555",   "usercode16",      "usercode17 5555", "usercode18=9999",
    };
    const struct {
        int slot;
        bool mandatory;
        int result;
        const char* stored;
    } cases[] = {
        {5, false, DefCodeStored, "0042"},    // blanks and letter case of the key
        {1, true, DefCodeEmpty, ""},      // the master code is missing
        {2, false, DefCodeStored, ""},  // an ordinary user may have 0000 (no code)
        {3, false, DefCodeWrong, ""},     {4, false, DefCodeWrong, ""},
        {6, false, DefCodeWrong, ""},     {7, false, DefCodeWrong, ""},
        {8, false, DefCodeEmpty, ""},     // an empty code leaves the slot empty
        {9, false, DefCodeStored, "1234"},
        {10, false, DefCodeDuplicated, ""},
        {11, false, DefCodeKeyTwice, ""},
        {12, false, DefCodeKeyMissing, ""},
        {13, false, DefCodeWrong, ""},    {14, false, DefCodeWrong, ""},
        {15, false, DefCodeWrong, ""},
        {16, false, DefCodeKeyMissing, ""}, {17, false, DefCodeKeyMissing, ""},
        {18, true, DefCodeStored, "9999"},
    };
    // The order of the cases matters, since they all write to one map. Slot 9 stores 1234 first,
    // so slot 10 with the same code is the duplicate, while slot 9 is accepted. Slot 11 has two
    // lines and gets neither code.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(CheckDefUserCode(&lines, c.slot, codes, c.mandatory), c.result);
        // Checked for refused slots too: a rejected code must leave nothing behind in the
        // parameter.
        EXPECT_EQ(Code(c.slot), c.stored);
    }
    EXPECT_EQ(CheckDefUserCode(nullptr, 1, codes, true), DefCodeNoList);
}

TEST_F(DefUserCodes, UsersTwentySixAndTwentySevenAreReservedOnTheWirelessTypes)
{
    for (int type : {6, 10, 11, 15}) {
        // Slots count from 0 here, so 25 and 26 are users 26 and 27, whereas the codes above are
        // stored under slots counted from 1.
        for (int slot = 0; slot < 32; ++slot)
            EXPECT_EQ(IsReservedUserSlot(slot, type), slot == 25 || slot == 26) << type << " " << slot;
    }
    // The same slot is free on type 2, so the reservation depends on the panel type and not on the
    // slot alone.
    EXPECT_FALSE(IsReservedUserSlot(25, 2));
}

}  // namespace
