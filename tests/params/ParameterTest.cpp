/*
 * Checks how a TParameter turns raw bytes of a TDataInfo block into shown text and text back into
 * bytes. Two parameterized suites push tables of definitions through UpdValues, with 'R' for
 * reading and 'W' for writing; the single tests cover bounds, a missing buffer, bad text, lookup
 * lists, character tables and code pages. Cases describe a parameter with Def, make turns that
 * into a TParameter bound to a block, and the assertions look at the text, the bytes and the
 * modified mark. The code page is state shared by the whole process, so a test that changes it has
 * to put it back.
 */
#include "params/Parameter.h"
#include "platform/IntParse.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pravel;

namespace {

// A parameter definition of the tests; everything else keeps its default.
struct Def {
    // Counted from byte 0 of the block; item 1 starts here.
    int address_ = 0;
    // Takes two forms: eight binary digits select bits of one byte, highest bit first, while a
    // single digit such as "2" gives the width of items packed several to a byte.
    QString mask_;
    TDataType type_ = dtString;
    TCharLength chars_ = cl8Bits;
    // Counts shown characters or digits, not bytes: a multi-byte number of 8 digits takes 4 bytes,
    // and so do 7 nibble characters.
    int maxLength_ = 0;
    int increment_ = 0;
    int minValue_ = 0;
    // Distance in bytes from one item to the next. Packed items ignore it, which is why their read
    // cases set it to 7 and still find neighbouring items.
    int itemOffset_ = 0;
    QStringList lookup_;
    QStringList charConvert_;

    // Every setter hands back the same object so that calls can be chained on a temporary. The
    // result is a reference into that temporary, so it must be copied or used within the same full
    // expression, as the case tables and the calls of make do.
    Def& address(int v) { address_ = v; return *this; }
    Def& mask(const char* v) { mask_ = QLatin1String(v); return *this; }
    Def& type(TDataType v) { type_ = v; return *this; }
    Def& chars(TCharLength v) { chars_ = v; return *this; }
    Def& maxLength(int v) { maxLength_ = v; return *this; }
    Def& increment(int v) { increment_ = v; return *this; }
    Def& minValue(int v) { minValue_ = v; return *this; }
    Def& itemOffset(int v) { itemOffset_ = v; return *this; }
    Def& lookup(const QStringList& v) { lookup_ = v; return *this; }
    Def& charConvert(const QStringList& v) { charConvert_ = v; return *this; }
};

// Copies every field of the definition, defaults included, so a case depends on the values in Def
// and not on those a new TParameter starts with. The block is borrowed: it stays the caller's to
// free, and it may be null for a parameter without a block.
std::unique_ptr<TParameter> make(const Def& d, TDataInfo* block)
{
    auto p = std::make_unique<TParameter>();
    p->SetAddress(d.address_);
    p->SetBoolinMask(d.mask_);
    p->SetDataType(d.type_);
    p->SetCharLength(d.chars_);
    p->SetMaxLength(d.maxLength_);
    p->SetIncrement(d.increment_);
    p->SetMinValue(d.minValue_);
    p->SetItemOffset(d.itemOffset_);
    p->SetLookUpList(StringList(d.lookup_));
    p->SetCharConvert(StringList(d.charConvert_));
    p->SetDataInfo(block);
    return p;
}

// Takes int so that values from 0x80 up can be written without a cast in the tables; the
// conversion to char keeps the low eight bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// One line per character in the form "character=code". The blank has no line here, and several
// write cases depend on that: an unnamed blank goes into a nibble as 0.
const QStringList kHexDigits = {"0=0", "1=1", "2=2", "3=3", "4=4", "5=5", "6=6", "7=7", "8=8", "9=9",
                                "A=10", "B=11", "C=12", "D=13", "E=14", "F=15"};
// The added line shares code 15 with "F", and since the later line wins on reading, nibble 15
// shows as a blank while "F" still writes 15. It must stay below kHexDigits, because objects in
// one source file are initialized in order of definition.
const QStringList kUserCodeChars = kHexDigits + QStringList{" =15"};

// Restores the default in its destructor, so the code page does not leak into the next test even
// when a failed ASSERT leaves the test body early.
class CodePageScope {
public:
    explicit CodePageScope(int cp) { SetParamCodePage(cp); }
    ~CodePageScope() { ResetParamCodePage(); }
};

// --- reading: raw bytes -> shown text ----------------------------------------------------------

struct ReadCase {
    const char* what;
    Def def;
    QByteArray image;
    // Item number counted from 1, as UpdValues takes it.
    int index;
    QString text;
    int codePage = 0;
};

class ReadsShowText : public ::testing::TestWithParam<ReadCase> {};

// Runs one row: the image becomes the block, the definition becomes a parameter bound to it, and
// one read has to give both the result Ok and the expected text.
TEST_P(ReadsShowText, FromRawBytes)
{
    const ReadCase& c = GetParam();
    CodePageScope cp(c.codePage);
    TDataInfo block;
    // The sixteen zero bytes behind the image keep the item inside the block, so a row tests
    // decoding and not the bounds check.
    ASSERT_TRUE(block.SetBuffer(c.image + QByteArray(16, '\0')));
    auto p = make(c.def, &block);
    // Starts with a wrong text, so that a read which leaves its argument untouched fails even in
    // the rows that expect an empty text.
    QString text = QStringLiteral("stale");
    EXPECT_EQ(p->UpdValues(text, c.index, 'R'), UpdResult::Ok);
    EXPECT_EQ(text, c.text) << c.what;
}

// Some rows traced. Shifted field: 0xD5 is 11010101, mask 01110000 selects 101, shown as 5. Scaled
// integer: 15 times 1 plus 30 gives 45. Packed item 4 at width 2 is the top two bits of byte 10,
// 0xC0, so 3; item 5 is the lowest two bits of byte 11, so 2. Offset items: address 1 plus one
// step of 3 is byte 4, holding 9. Five-byte number: the first four bytes give 04030201, the fifth
// is left out, and zeros fill up to ten digits.
INSTANTIATE_TEST_SUITE_P(
    Params, ReadsShowText,
    ::testing::Values(
        ReadCase{"lookup by the masked bits", Def().mask("00010000").lookup(QStringList{"No=0", "Yes=1"}), bytes({0x10}), 1, "Yes"},
        ReadCase{"lookup value without a line", Def().lookup(QStringList{"-=0", "Failed=1", "Sent=2", "Sent=3"}), bytes({4}), 1, ""},
        ReadCase{"scaled integer", Def().mask("11111111").type(dtInteger).increment(1).minValue(30), bytes({15}), 1, "45"},
        ReadCase{"empty mask reads 0", Def().mask("00000000").type(dtInteger), bytes({0xFF}), 1, "0"},
        ReadCase{"mask of another length is the byte", Def().mask("0101").type(dtInteger), bytes({0xAB}), 1, "171"},
        ReadCase{"shifted field", Def().mask("01110000").type(dtInteger), bytes({0xD5}), 1, "5"},
        ReadCase{"BCD two digits", Def().type(dtInteger).chars(cl4Bits), bytes({0x59}), 1, "59"},
        ReadCase{"BCD without leading zero", Def().type(dtInteger).chars(cl4Bits), bytes({0x05}), 1, "5"},
        ReadCase{"multi-byte, little end first", Def().type(dtMBInt).maxLength(4), bytes({0x34, 0x12}), 1, "1234"},
        ReadCase{"multi-byte zero is empty", Def().type(dtMBInt).maxLength(8), bytes({0, 0, 0, 0}), 1, ""},
        ReadCase{"multi-byte padded to its digits", Def().type(dtMBInt).maxLength(8), bytes({0xAB, 0, 0, 0}), 1, "000000AB"},
        ReadCase{"multi-byte over four bytes", Def().type(dtMBInt).maxLength(10), bytes({1, 2, 3, 4, 5}), 1, "0004030201"},
        ReadCase{"packed 2-bit item 4", Def().address(10).mask("2").type(dtInteger).itemOffset(7),
                 QByteArray(10, '\0') + bytes({0xC0, 0x02}), 4, "3"},
        ReadCase{"packed 2-bit item 5 in the next byte", Def().address(10).mask("2").type(dtInteger).itemOffset(7),
                 QByteArray(10, '\0') + bytes({0xC0, 0x02}), 5, "2"},
        ReadCase{"item by item offset", Def().address(1).type(dtInteger).itemOffset(3), bytes({0, 1, 0, 0, 9}), 2, "9"},
        ReadCase{"text stops at a zero byte", Def().maxLength(5), bytes({'A', 'B', 0, 'C', 'D'}), 1, "AB"},
        ReadCase{"text loses trailing blanks and controls", Def().maxLength(6), bytes({' ', 'A', 1, 'B', 1, ' '}), 1, " A\x01" "B"},
        ReadCase{"8-bit character table", Def().maxLength(3).charConvert(QStringList{"A=1", "B=2"}), bytes({1, 2, 7}), 1, "AB"},
        ReadCase{"nibble characters", Def().chars(cl4Bits).maxLength(6).charConvert(kUserCodeChars),
                 bytes({0x12, 0x3F, 0xFF}), 1, "123"},
        ReadCase{"code page of the panel", Def().maxLength(2), bytes({0xC0, 0xC1}), 1, QString::fromUtf8("АБ"), 1251},
        ReadCase{"system code page", Def().maxLength(2), bytes({0xC0, 0xC1}), 1, QString::fromUtf8("ÀÁ"), 0}));

// --- writing: text -> raw bytes -----------------------------------------------------------------

struct WriteCase {
    const char* what;
    Def def;
    QByteArray before;
    QString text;
    QByteArray after;
    // Line of the lookup list to be written. A parameter with such a list stores this line's value
    // and does not look at the text, so those rows pass an empty text; -1 means no line is chosen.
    int lookupIndex = 0;
    int codePage = 0;
};

class WritesStoreBytes : public ::testing::TestWithParam<WriteCase> {};

// The buffer is exactly the bytes of the row, without padding, and is compared as a whole, so a
// write that touches a neighbouring byte or bit shows up.
TEST_P(WritesStoreBytes, FromText)
{
    const WriteCase& c = GetParam();
    CodePageScope cp(c.codePage);
    TDataInfo block;
    ASSERT_TRUE(block.SetBuffer(c.before));
    auto p = make(c.def, &block);
    // Has to come before the write, which takes the value from the chosen line.
    p->SetLookUpIndex(c.lookupIndex);
    QString text = c.text;
    EXPECT_EQ(p->UpdValues(text, 1, 'W'), UpdResult::Ok);
    EXPECT_EQ(block.Buffer().toHex(' '), c.after.toHex(' ')) << c.what;
    // Holds for every row, also for those where the bytes stay as they were, such as the empty
    // mask or the lookup without a chosen line: an accepted write marks the block regardless of a
    // difference.
    EXPECT_TRUE(block.Modified());
}

// Some rows traced. Minus one under mask 00001111 sets four ones beside the kept 0xA0, giving
// 0xAF. 0xF9 cut to three bits is 1, beside the kept 0x10 giving 0x11. "123" in six nibbles
// becomes 12 3F FF, as the blank's code 15 pads the rest. Three nibbles fill one whole byte, so
// the third digit is not stored and the second byte stays 0x77. "A" is 0x41, of which mask
// 00001111 keeps 1. In three bytes of code page 936 the second character would need bytes 3 and 4,
// so byte 3 gets a blank.
INSTANTIATE_TEST_SUITE_P(
    Params, WritesStoreBytes,
    ::testing::Values(
        WriteCase{"whole-byte integer", Def().mask("11111111").type(dtInteger), bytes({0}), "30", bytes({0x1E})},
        WriteCase{"hexadecimal integer text", Def().mask("11111111").type(dtInteger), bytes({0}), "$1F", bytes({0x1F})},
        WriteCase{"scaled integer", Def().mask("11111111").type(dtInteger).increment(1).minValue(30), bytes({0}), "45", bytes({15})},
        WriteCase{"minus one fills the field", Def().mask("00001111").type(dtInteger), bytes({0xA0}), "-1", bytes({0xAF})},
        WriteCase{"value cut to a three-bit field", Def().mask("00000111").type(dtInteger), bytes({0x10}), "0xf9", bytes({0x11})},
        WriteCase{"empty mask keeps the byte", Def().mask("00000000").type(dtInteger), bytes({0x5A}), "7", bytes({0x5A})},
        WriteCase{"lookup line into its bits", Def().mask("00010000").lookup(QStringList{"No=0", "Yes=1"}), bytes({0xFF}), "", bytes({0xEF}), 0},
        WriteCase{"lookup values are not masked", Def().mask("00000011").lookup(QStringList{"x=5"}), bytes({0}), "", bytes({0x05}), 0},
        WriteCase{"lookup without a chosen line", Def().mask("00000011").lookup(QStringList{"x=1"}), bytes({0x42}), "", bytes({0x42}), -1},
        WriteCase{"BCD of nothing", Def().type(dtInteger).chars(cl4Bits), bytes({0x99}), "", bytes({0x00})},
        WriteCase{"BCD of one digit", Def().type(dtInteger).chars(cl4Bits), bytes({0x99}), "7", bytes({0x07})},
        WriteCase{"BCD of two digits", Def().type(dtInteger).chars(cl4Bits), bytes({0x00}), "59", bytes({0x59})},
        WriteCase{"multi-byte", Def().type(dtMBInt).maxLength(4), bytes({0, 0}), "1234", bytes({0x34, 0x12})},
        WriteCase{"multi-byte keeps bytes past the fourth", Def().type(dtMBInt).maxLength(10),
                  bytes({9, 9, 9, 9, 9}), "AB", bytes({0xAB, 0, 0, 0, 9})},
        WriteCase{"nibble text with an unnamed blank", Def().chars(cl4Bits).maxLength(4).charConvert(kHexDigits),
                  bytes({0xFF, 0xFF}), "12A", bytes({0x12, 0xA0})},
        WriteCase{"nibble text padded with the blank's code", Def().chars(cl4Bits).maxLength(6).charConvert(kUserCodeChars),
                  bytes({0, 0, 0}), "123", bytes({0x12, 0x3F, 0xFF})},
        WriteCase{"odd nibble count leaves the last byte", Def().chars(cl4Bits).maxLength(3).charConvert(kHexDigits),
                  bytes({0x77, 0x77}), "12A", bytes({0x12, 0x77})},
        WriteCase{"leading blanks removed, padded with blanks", Def().maxLength(6), bytes({0, 0, 0, 0, 0, 0}), "  12",
                  QByteArray("12    ")},
        WriteCase{"text cut to its length", Def().maxLength(4), QByteArray(4, '\0'), "ABCDEF", QByteArray("ABCD")},
        WriteCase{"8-bit character table, unnamed is blank", Def().maxLength(3).charConvert(QStringList{"A=1", "B=2"}),
                  bytes({0, 0, 0}), "ABC", bytes({1, 2, 0x20})},
        WriteCase{"one character keeps the other bits", Def().mask("00001111").maxLength(1), bytes({0xF0}), "A", bytes({0xF1})},
        WriteCase{"code page of the panel", Def().maxLength(2), bytes({0, 0}), QString::fromUtf8("АБ"), bytes({0xC0, 0xC1}), 0, 1251},
        WriteCase{"a two-byte character is never split", Def().maxLength(3), bytes({0, 0, 0}), QString::fromUtf8("中文"),
                  bytes({0xD6, 0xD0, 0x20}), 0, 936}));

// The write stores the first character in two bytes and a blank in the third; the read then drops
// the trailing blank, so no half character appears.
TEST(Parameter, AShortenedTwoByteTextReadsBackAsItsWholeCharacters)
{
    CodePageScope cp(936);
    TDataInfo block;
    block.Allocate(3);
    auto p = make(Def().maxLength(3), &block);
    QString text = QString::fromUtf8("中文");
    ASSERT_EQ(p->UpdValues(text, 1, 'W'), UpdResult::Ok);
    EXPECT_EQ(p->UpdValues(text, 1, 'R'), UpdResult::Ok);
    EXPECT_EQ(text, QString::fromUtf8("中"));
}

// Two lines are named "Sent", so the name alone could not tell 2 from 3. A read therefore keeps
// the index of the matching line, and a following write stores that line's value back unchanged.
TEST(Parameter, LookupReadRemembersTheLineAndAWriteUsesIt)
{
    TDataInfo block;
    block.SetBuffer(bytes({3}));
    auto p = make(Def().mask("00000111").lookup(QStringList{"-=0", "Failed=1", "Sent=2", "Sent=3"}), &block);
    QString text;
    p->UpdValues(text, 1, 'R');
    EXPECT_EQ(text, "Sent");
    EXPECT_EQ(p->LookUpIndex(), 3);
    EXPECT_EQ(p->LastRawValue(), 3);
    // The value 4 fits the mask but has no line, so the read has to clear both the text and the
    // index left from the read before.
    block.Bytes()[0] = 4;
    p->UpdValues(text, 1, 'R');
    EXPECT_EQ(text, "");
    EXPECT_EQ(p->LookUpIndex(), -1);
    p->SetLookUpIndex(1);
    p->UpdValues(text, 1, 'W');
    EXPECT_EQ(block.Bytes()[0], 1);
    EXPECT_EQ(p->GetIntValue(1), 1);
}

// The block has bytes 0 to 3, and the bound covers the whole item, not just its first byte: the
// wide number starts inside at byte 2 but would end at byte 5.
TEST(Parameter, ItemsOutsideTheirBlockAreRefusedAndNothingIsWritten)
{
    TDataInfo block;
    block.SetBuffer(bytes({0x11, 0x22, 0x33, 0x44}));
    auto integer = make(Def().address(3).mask("11111111").type(dtInteger).itemOffset(1), &block);
    auto wide = make(Def().address(2).type(dtMBInt).maxLength(8), &block);
    auto text = make(Def().address(1).maxLength(4), &block);
    // Two items of four bits share a byte, so items 1 and 2 lie in byte 3 and item 3 would start
    // byte 4.
    auto packed = make(Def().address(3).mask("4").type(dtInteger), &block);

    QString t = QStringLiteral("9");
    EXPECT_EQ(integer->UpdValues(t, 2, 'W'), UpdResult::OutOfBlock);  // byte 4
    // For items spaced by an offset, the number 0 steps back one offset from the address, 3 - 1 =
    // 2, and is accepted because byte 2 lies in the block. Packed items refuse 0.
    EXPECT_EQ(integer->UpdValues(t, 0, 'W'), UpdResult::Ok);           // byte 2
    EXPECT_EQ(wide->UpdValues(t, 1, 'W'), UpdResult::OutOfBlock);      // bytes 2 to 5
    EXPECT_EQ(text->UpdValues(t, 1, 'W'), UpdResult::OutOfBlock);      // bytes 1 to 4
    EXPECT_EQ(packed->UpdValues(t, 3, 'W'), UpdResult::OutOfBlock);    // byte 4
    EXPECT_EQ(packed->UpdValues(t, 0, 'W'), UpdResult::OutOfBlock);    // before the first item
    EXPECT_EQ(block.Buffer(), bytes({0x11, 0x22, 0x09, 0x44}));

    // Cleared because the accepted write to item 0 has set the mark; without this the next check
    // could not tell who set it.
    block.SetModified(false);
    EXPECT_EQ(integer->UpdValues(t, 5, 'W'), UpdResult::OutOfBlock);
    EXPECT_FALSE(block.Modified()) << "a refused write changed nothing";

    // A refused read empties the text, so a caller that ignores the result shows nothing instead
    // of the value of another item.
    t = QStringLiteral("stale");
    EXPECT_EQ(wide->UpdValues(t, 1, 'R'), UpdResult::OutOfBlock);
    EXPECT_EQ(t, "");
    EXPECT_EQ(integer->GetIntValue(9), -1);
}

// Reading and writing can touch different numbers of bytes for the same definition, and each
// direction is checked against its own extent. At the end of a block a write can thus succeed
// where a read is refused.
TEST(Parameter, EachReadAndWriteIsBoundByTheBytesItTouches)
{
    TDataInfo block;
    block.SetBuffer(bytes({0x11, 0x22, 0x33, 0x44}));
    // A multi-byte number with names for its values is read whole but written as one byte.
    auto named = make(Def().address(2).type(dtMBInt).maxLength(4).lookup(QStringList{"Five=0x55", "Pair=0x4433"}), &block);
    QString t;
    EXPECT_EQ(named->UpdValues(t, 1, 'R'), UpdResult::Ok);
    EXPECT_EQ(t, "Pair");
    // Moves the item to the last byte: a read of four digits needs bytes 3 and 4, and byte 4 does
    // not exist.
    named->SetAddress(3);
    t = QStringLiteral("stale");
    EXPECT_EQ(named->UpdValues(t, 1, 'R'), UpdResult::OutOfBlock) << "bytes 3 and 4";
    EXPECT_EQ(t, "");
    EXPECT_EQ(named->GetIntValue(1), -1);
    named->SetLookUpIndex(0);
    EXPECT_EQ(named->UpdValues(t, 1, 'W'), UpdResult::Ok) << "byte 3 only";
    EXPECT_EQ(block.Buffer(), bytes({0x11, 0x22, 0x33, 0x55}));

    // Three nibble digits are read from two bytes but write only the first.
    auto digits = make(Def().address(3).chars(cl4Bits).maxLength(3).charConvert(kHexDigits), &block);
    // Reading rounds three nibbles up to two bytes, bytes 3 and 4; writing rounds down to one,
    // byte 3, so the write below succeeds with "12" as 0x12.
    EXPECT_EQ(digits->UpdValues(t, 1, 'R'), UpdResult::OutOfBlock);
    t = QStringLiteral("12");
    EXPECT_EQ(digits->UpdValues(t, 1, 'W'), UpdResult::Ok);
    EXPECT_EQ(block.Buffer(), bytes({0x11, 0x22, 0x33, 0x12}));
}

// Covers the three ways to have no bytes: no block at all, a block that was given no buffer, and a
// block that has been destroyed.
TEST(Parameter, AParameterWithoutABufferIsRefused)
{
    auto orphan = make(Def().mask("11111111").type(dtInteger), nullptr);
    QString t = QStringLiteral("1");
    EXPECT_EQ(orphan->UpdValues(t, 1, 'W'), UpdResult::NoBlock);
    EXPECT_EQ(orphan->GetIntValue(1), -1);

    TDataInfo empty;
    auto unbuffered = make(Def().lookup(QStringList{"a=1"}), &empty);
    EXPECT_EQ(unbuffered->UpdValues(t, 1, 'R'), UpdResult::NoBlock);
    EXPECT_EQ(t, "");
    EXPECT_EQ(unbuffered->LookUpIndex(), -1);

    {
        // The block dies at the end of this scope while the parameter still refers to it. The
        // parameter has to notice that by itself, as nobody calls SetDataInfo again.
        auto block = std::make_unique<TDataInfo>();
        block->Allocate(1);
        orphan->SetDataInfo(block.get());
    }
    EXPECT_EQ(orphan->UpdValues(t, 1, 'W'), UpdResult::NoBlock) << "a freed block is no block";
}

// A text that cannot be converted is found only after the item has passed the block check, and it
// still marks the block as modified, unlike an item outside the block, which leaves the mark
// alone.
TEST(Parameter, AnUnreadableTextMarksTheBlockButLeavesTheByte)
{
    TDataInfo block;
    block.SetBuffer(bytes({0x21, 0x43}));
    auto integer = make(Def().mask("11111111").type(dtInteger), &block);
    auto bcd = make(Def().type(dtInteger).chars(cl4Bits), &block);
    auto hex = make(Def().type(dtMBInt).maxLength(4), &block);
    auto single = make(Def().maxLength(1), &block);
    // One bad text per kind of field: a letter in a decimal number, a letter in BCD, a digit
    // beyond F in a hexadecimal number, and no character for a one-character field. The first pair
    // is spelled out because it gives the list its type.
    for (auto [p, text] : {std::pair{integer.get(), "12x"}, {bcd.get(), "5a"}, {hex.get(), "G1"}, {single.get(), ""}}) {
        // The mark stays set once a write has set it, so it is cleared for each kind.
        block.SetModified(false);
        QString t = QString::fromLatin1(text);
        EXPECT_EQ(p->UpdValues(t, 1, 'W'), UpdResult::BadText) << text;
        EXPECT_TRUE(block.Modified()) << text;
    }
    EXPECT_EQ(block.Buffer(), bytes({0x21, 0x43}));
}

// GetAddress gives the byte of an item and, through its second argument, the eight-digit mask of
// the item's bits in that byte.
TEST(Parameter, AddressesAndMasksOfItems)
{
    TParameter p;
    p.SetAddress(10);
    p.SetItemOffset(4);
    QString mask;
    // Four items of two bits fill a byte from the low end: item 4 gets the top bits of byte 10 and
    // item 5 the lowest bits of byte 11. The offset of 4 plays no part.
    p.SetBoolinMask(QStringLiteral("2"));
    EXPECT_EQ(p.GetAddress(4, &mask), 10);
    EXPECT_EQ(mask, "11000000");
    EXPECT_EQ(p.GetAddress(5, &mask), 11);
    EXPECT_EQ(mask, "00000011");
    // With a mask of eight digits the offset counts, so item 3 is at 10 + 2 * 4 = 18, and the mask
    // comes back as it was set.
    p.SetBoolinMask(QStringLiteral("00110000"));
    EXPECT_EQ(p.GetAddress(3, &mask), 18);
    EXPECT_EQ(mask, "00110000");

    // Bytes an item occupies, by kind.
    p.SetMaxLength(7);
    // The steps below build on each other, changing one property at a time: 7 characters take 7
    // bytes, 7 nibbles round up to 4, a plain integer takes 1 whatever its length, a multi-byte
    // number again 4, and a lookup list brings any of it down to 1.
    EXPECT_EQ(p.GetByteLength(), 7);
    p.SetCharLength(cl4Bits);
    EXPECT_EQ(p.GetByteLength(), 4);
    p.SetDataType(dtInteger);
    EXPECT_EQ(p.GetByteLength(), 1);
    p.SetDataType(dtMBInt);
    EXPECT_EQ(p.GetByteLength(), 4);
    p.SetLookUpList(StringList{"a=1"});
    EXPECT_EQ(p.GetByteLength(), 1);
}

// --- lookup lists and character tables ------------------------------------------------------------

TEST(LookupList, LinesSplitAtTheLastEqualsSignAndReadTenCharacters)
{
    TParameter p;
    p.SetLookUpList(StringList{"=5", "a=b=5", "no value", "Hex=0x1F", "Long=12345678901", "x=bad", "Sent=2", "Sent=3"});
    // Besides returning the name, ValName records the index of the line it matched, which is why
    // LookUpIndex is checked right after it.
    EXPECT_EQ(p.ValName(p.LookUpList(), 5), "");
    EXPECT_EQ(p.LookUpIndex(), 0) << "a line without a name still matches a read";
    EXPECT_EQ(p.GetLookUpName(0), "");
    EXPECT_EQ(p.GetLookUpName(1), "a=b");
    EXPECT_EQ(p.GetLookUpValue(1), 5);
    EXPECT_EQ(p.GetLookUpValue(2), -1);
    EXPECT_EQ(p.GetLookUpValue(3), 31);
    // The text after the sign has eleven digits; the first ten give 1234567890, which still fits
    // an int.
    EXPECT_EQ(p.GetLookUpValue(4), 1234567890);
    EXPECT_EQ(p.GetLookUpValue(5), -1);
    EXPECT_EQ(p.GetLookUpValue(99), -1);
    EXPECT_EQ(p.GetLookUpName(-1), "");

    // Two lines carry this name and the first one answers, with 2 and not 3.
    EXPECT_EQ(p.GetLookUpValByName("Sent"), 2);
    EXPECT_EQ(p.GetLookUpValByName("sent"), -1);
    EXPECT_THROW(p.GetLookUpValByName("x"), ConvertError) << "the matching line's value is no number";
    EXPECT_EQ(p.GetLookUpValByName("none"), -1);
    EXPECT_EQ(p.FindLookUpValue(5), 1) << "the line without a name is passed over";
    EXPECT_EQ(p.FindLookUpValue(3), 7);
    EXPECT_EQ(p.FindLookUpValue(-1), 5) << "a line without a number counts as -1";
}

// A parameter without lines borrows the own list of its LookUpGet source, and a parameter with
// lines uses those. Since chained looks at flag's own list, which is empty, it does not reach the
// lines of yesNo.
TEST(LookupList, TheListOfLookUpGetServesOneLevelDeep)
{
    TParameter yesNo, flag, chained, own;
    yesNo.SetLookUpList(StringList{"No=0", "Yes=1"});
    flag.SetLookUpGet(&yesNo);
    chained.SetLookUpGet(&flag);
    own.SetLookUpGet(&yesNo);
    own.SetLookUpList(StringList{"Off=0"});
    EXPECT_EQ(flag.GetLookUpList(), yesNo.LookUpList());
    EXPECT_TRUE(chained.GetLookUpList().IsEmpty()) << "the source's own LookUpGet is not followed";
    EXPECT_EQ(own.GetLookUpName(0), "Off");
    EXPECT_EQ(flag.GetLookUpName(1), "Yes");
    EXPECT_EQ(flag.FindLookUpValue(1), -1) << "only the own list is searched";
}

// A table works in both directions: writing looks up a character's code, reading looks up a code's
// character. When several characters share a code, each can be written but the last line decides
// what is read.
TEST(CharConvert, LinesBuildBothTablesLaterLinesWinAndLikeLettersShareACode)
{
    TDataInfo block;
    block.Allocate(4);
    auto p = make(Def().maxLength(4).charConvert(QStringList{"t=14", "T=14", "#=bad", " =0", "0=0", "*=0x1B", "65=7"}), &block);
    QString text = QStringLiteral("t *0");
    // "t" gives 14, the blank 0, "*" 0x1B or 27, and "0" gives 0. Read back, 14 shows as "T" and 0
    // as "0", since those lines come last for their codes. With a table in use a zero byte is a
    // character here and does not end the text.
    p->UpdValues(text, 1, 'W');
    EXPECT_EQ(block.Buffer(), bytes({14, 0, 27, 0}));
    p->UpdValues(text, 1, 'R');
    EXPECT_EQ(text, "T0*0");
    // "#" has no readable code and is stored as 0; key 65 is the code of "A", so "A" is stored as
    // 7. The last two bytes are padding with the blank's code, 0.
    text = QStringLiteral("#A");
    p->UpdValues(text, 1, 'W');
    EXPECT_EQ(block.Buffer(), bytes({0, 7, 0, 0})) << "a code that is no number is 0; a numeric key is a character code";

    // Without lines the bytes are copied again, although the tables remain.
    p->SetCharConvert(StringList());
    text = QStringLiteral("AB");
    p->UpdValues(text, 1, 'W');
    EXPECT_EQ(block.Buffer(), QByteArray("AB  "));
}

// The setting is global, and a code page that is not accepted leaves the current one in place, so
// a reset is the way back to 0. The reset also leaves the default behind for the tests that
// follow.
TEST(CodePage, OpeningAFileStartsAgainFromTheSystemCodePage)
{
    SetParamCodePage(1251);
    EXPECT_EQ(ParamCodePage(), 1251);
    SetParamCodePage(437);  // not one of ours: ignored
    EXPECT_EQ(ParamCodePage(), 1251);
    ResetParamCodePage();
    EXPECT_EQ(ParamCodePage(), 0);

    // The second argument can change the answer for the same class: 14 gives 936 without it and
    // 1252 with it.
    EXPECT_EQ(CodePageOfLanguageClass(14, false), 936);
    EXPECT_EQ(CodePageOfLanguageClass(14, true), 1252);
    EXPECT_EQ(CodePageOfLanguageClass(20, true), 936);
    EXPECT_EQ(CodePageOfLanguageClass(4, true), 1255);
    EXPECT_EQ(CodePageOfLanguageClass(16, false), 1251);
    EXPECT_EQ(CodePageOfLanguageClass(3, false), 1252);
}

}  // namespace
