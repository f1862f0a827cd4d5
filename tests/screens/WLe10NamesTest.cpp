/*
 * Checks how a panel's names block is read, filled from the hardware information, and turned into
 * editor lists, language classes and display names. Most tests build a block by hand with
 * OldNamesBlock or NewNamesBlock and pass it with a set of flags straight to the function under
 * test, so they need no panel, map or files. The flags matter as much as the bytes: the same block
 * gives other numbers for another panel type or feature. The tests on WLe10MapTest at the end use
 * a real parameter map instead, because the rules there look up parameters by name and change the
 * program-wide code page, which the fixture puts back afterwards.
 */
#include "screens/WLe10Names.h"

#include "foundation/Program.h"
#include "mainwindow/DevSignatures.h"
#include "params/FieldChecks.h"
#include "params/Maps.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"

#include "tests/common/Fixtures.h"
#include "tests/params/ParamsFixture.h"
#include "tests/screens/WLe10NamesBlocks.h"

#include <gtest/gtest.h>

using namespace pravel;
using namespace pravel::wle10;
using namespace pravel::test;

namespace {

// The range that the text parameters get for a Latin class. Other class tables extend it, so the
// map tests compare with startsWith for Cyrillic and with equality for Latin.
const QString kBaseRange = QStringLiteral("' ','!','\"','#','&',''','(',')','*','+',',','-','.','/','$',[0-9],[A-Z]");

// Two languages (codes 4 and 33) and two default sets (codes 7 and 9).
QByteArray twoAndTwo()
{
    // The text is 4 * 16 + 1 = 65 bytes, so the table is 3 + 65 + (1 + 2) + (1 + 2) = 74 bytes
    // long. The codes differ from the positions 0 and 1 on purpose: a result shows at once whether
    // a function took the code or the position.
    return NewNamesBlock(NameField("HEBREW") + NameField("BULGARIAN") + "|" + NameField("IL") + NameField("BG"), QByteArray("\x04\x21", 2),
                    QByteArray("\x07\x09", 2));
}

// Flags as the program would have them for a plain panel of the given type. isT15 follows from the
// type, but isT15New and the other feature flags keep their defaults, so a test that needs them
// sets them itself.
Flags typeFlags(int panelType, bool f64 = false)
{
    Flags f;
    f.panelType = panelType;
    f.isT15 = panelType == 15;
    f.f64 = f64;
    return f;
}

}  // namespace

// --- the names block ------------------------------------------------------------------------

TEST(WLe10NamesTest, BothLayoutsAreRead)
{
    // Only the link's first language byte is given here; reading the tables depends on the names
    // at 992 and 1056, not on those bytes.
    const NamesTables old = ReadNamesTables(OldNamesBlock({0}));
    ASSERT_EQ(old.layout, NamesTables::Layout::Old);
    // Name i starts at 16 * i within its table, so 16 is the second language and 32 the third
    // default set.
    EXPECT_EQ(NameText(old.oldLanguageNames.mid(16, 16)), "HEBREW");
    EXPECT_EQ(NameText(old.oldDefaultSetNames.mid(32, 16)), "RU");

    // The assertion on the layout stops the test early, as the name and code members compared
    // after it have a meaning only for a table in the new layout.
    const NamesTables fresh = ReadNamesTables(twoAndTwo());
    ASSERT_EQ(fresh.layout, NamesTables::Layout::New);
    EXPECT_EQ(fresh.LanguageNames(), NameField("HEBREW") + NameField("BULGARIAN"));
    EXPECT_EQ(fresh.DefaultSetNames(), NameField("IL") + NameField("BG"));
    EXPECT_EQ(fresh.languageCodes, QByteArray("\x04\x21", 2));
    EXPECT_EQ(fresh.defaultSetCodes, QByteArray("\x07\x09", 2));

    // Without "|" every name is a language; a leading "|" leaves only default sets.
    const NamesTables noBar = ReadNamesTables(NewNamesBlock(NameField("EN"), "\x01", ""));
    EXPECT_EQ(noBar.LanguageNames(), NameField("EN"));
    EXPECT_TRUE(noBar.DefaultSetNames().isEmpty());
    const NamesTables leadingBar = ReadNamesTables(NewNamesBlock("|" + NameField("A"), "", "\x05"));
    EXPECT_TRUE(leadingBar.LanguageNames().isEmpty());
    EXPECT_EQ(leadingBar.DefaultSetNames(), NameField("A"));

    // Names lose bytes below 33 at both ends, not inside.
    EXPECT_EQ(NameText(QByteArray("\0 NORTH SAMI \x1f\0", 16)), "NORTH SAMI");
}

// The limits of the new layout are tried one byte at a time, since L, NL and ND come from the
// panel and each one decides where the next is read. One count that leads outside the block makes
// the whole table absent, not just the part behind it.
TEST(WLe10NamesTest, ATableThatRunsPastTheBlockOrABlockOfAnotherSizeIsAbsent)
{
    struct Case {
        const char* name;
        int length;          // L
        int languageCount;   // NL, -1: the block ends before it
        int setCount;        // ND, -1: the block ends before it
        bool present;
    };
    // 9444 - 995 = 8449 bytes follow the length.
    const Case cases[] = {
        {"the table ends at the block's last byte", 8449 - 2, 0, 0, true},
        {"the names reach the last byte: no room for NL", 8449, -1, -1, false},
        {"L far past the block", 0xFFFF, -1, -1, false},
        {"NL codes reach past the block", 8449 - 10, 200, -1, false},
        {"no room for ND", 8449 - 4, 2, -1, false},
        {"ND codes reach past the block", 8449 - 12, 2, 200, false},
        {"ND codes end at the last byte", 8449 - 12, 2, 8, true},
    };
    // Two cases fit exactly. With L = 8447, NL lands on 995 + 8447 = 9442 and ND on 9443, the last
    // byte. With L = 8437, NL is at 9432, its two codes at 9433 and 9434, ND at 9435 and its eight
    // codes at 9436 to 9443.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray names(kNamesBlockSize, 'A');
        // A zero here marks the new layout; in the old one this byte is the first letter of a
        // language name.
        names[992] = 0;
        // L is stored low byte first, as NewNamesBlock writes it.
        names[993] = char(c.length & 0xFF);
        names[994] = char(c.length >> 8);
        // The zero byte and the two bytes of L fill 992 to 994, so the text starts at 995 and NL
        // follows its last byte.
        const int nl = 995 + c.length;
        if (c.languageCount >= 0 && nl < names.size())
            names[nl] = char(c.languageCount);
        if (c.setCount >= 0 && nl + 1 + c.languageCount < names.size())
            names[nl + 1 + c.languageCount] = char(c.setCount);
        const NamesTables t = ReadNamesTables(names);
        EXPECT_EQ(t.layout, c.present ? NamesTables::Layout::New : NamesTables::Layout::Absent);
        // What builds on an absent table falls back, and nothing reads past the block.
        if (!c.present) {
            // The callers do not report the absent table: the editor still gets one usable line
            // and the name lookup a plain ENGLISH.
            EXPECT_EQ(BuildLanguageLists(names, QByteArray(), false, typeFlags(10, true)).languages, QStringList{"English=0"});
            EXPECT_EQ(LanguageNameAt(0, names, typeFlags(15, true)), "ENGLISH");
            EXPECT_EQ(LanguageClass(0, names, Flags()), 1) << "the image byte itself, 0, is Latin";
        }
    }

    // A block of another size is no names block of these types: nothing of it is read.
    for (const int size : {0, 992, 1104, kNamesBlockSize - 1, kNamesBlockSize + 1}) {
        SCOPED_TRACE(size);
        // Size 992 ends just before the tables, while 1104 = 1056 + 48 holds both old tables in
        // full, so that one is refused for its size alone. left() cannot lengthen the block; the
        // resize adds the extra byte of the last case.
        QByteArray names = OldNamesBlock({4, 16, 0}).left(size);
        names.resize(size, '\0');
        EXPECT_EQ(ReadNamesTables(names).layout, NamesTables::Layout::Absent);
        // 255 is the answer for a byte that cannot be read, the same value that marks an empty
        // slot, so callers need no separate check for a refused block.
        EXPECT_EQ(NamesByte(names, 5), 255);
        EXPECT_EQ(LanguageClass(1, names, Flags()), 1) << "slot 1 of a refused block is not Hebrew";
        const LanguageLists lists = BuildLanguageLists(names, QByteArray(), false, typeFlags(10, true));
        EXPECT_EQ(lists.languages, QStringList{"English=0"});
        // The three default sets are still offered by number, so that the list does not end up
        // empty.
        EXPECT_EQ(lists.defaultSets, QStringList({"Default 1=0", "Default 2=1", "Default 3=2"}));
    }
}

TEST(WLe10NamesTest, TheUploadCopiesTablesAndLanguageBytesIntoTheBlock)
{
    // The hardware information carries the same table as the names block, but from byte 490
    // instead of 992.
    QByteArray hw(8943, char(0xFF));
    const QByteArray table = twoAndTwo().mid(992, 3 + 2 * 16 + 1 + 2 * 16 + 1 + 2 + 1 + 2);
    hw.replace(490, table.size(), table);
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    // The first four bytes are the slot codes; the other three are copied as they are.
    const QByteArray link("\x00\x04\x21\xFF\x00\x01\x02", 7);

    QByteArray names(kNamesBlockSize, '\0');
    // The result tells whether the block changed, so a caller can see whether there is anything
    // new; the repeated call below must therefore return false.
    EXPECT_TRUE(devsign::SyncLangTablesToNames(names, hw, true, link));
    EXPECT_EQ(names.mid(992, table.size()), table);
    EXPECT_EQ(names.mid(5, 7), QByteArray("\xFE\x04\x21\xFF\x00\x01\x02", 7)) << "0 is 254 in the four slot codes only";
    EXPECT_EQ(names.size(), kNamesBlockSize);
    EXPECT_FALSE(devsign::SyncLangTablesToNames(names, hw, true, link)) << "nothing changes the second time";

    // The new layout is taken even when the block was not read in this connection, but the
    // language bytes are not.
    QByteArray other(kNamesBlockSize, '\0');
    EXPECT_TRUE(devsign::SyncLangTablesToNames(other, hw, false, link));
    EXPECT_EQ(other.mid(992, table.size()), table);
    EXPECT_EQ(other.mid(5, 7), QByteArray(7, '\0'));

    // A table whose counts reach past the hardware information is not copied.
    QByteArray cut = hw;
    // The text would run from 493 to 493 + 8688 = 9181, beyond the 8943 bytes of the hardware
    // information.
    cut[491] = char(0xF0);
    cut[492] = char(0x21);  // L = 8688
    QByteArray kept(kNamesBlockSize, '\0');
    EXPECT_FALSE(devsign::SyncLangTablesToNames(kept, cut, false, link));
    EXPECT_EQ(kept, QByteArray(kNamesBlockSize, '\0'));

    // The old layout: two 48-byte pieces, only from a block read in this connection.
    QByteArray oldHw(8943, char(0xFF));
    // In the hardware information the two old tables lie directly behind each other, at 490 and
    // 538. In the names block they are 64 bytes apart, so they need two copies, and the 16 bytes
    // from 1040 between them must stay untouched.
    oldHw.replace(490, 96, OldNamesBlock({0}).mid(992, 48) + OldNamesBlock({0}).mid(1056, 48));
    QByteArray oldNames(kNamesBlockSize, '\0');
    EXPECT_FALSE(devsign::SyncLangTablesToNames(oldNames, oldHw, false, link));
    EXPECT_TRUE(devsign::SyncLangTablesToNames(oldNames, oldHw, true, link));
    EXPECT_EQ(oldNames.mid(992, 48), OldNamesBlock({0}).mid(992, 48));
    EXPECT_EQ(oldNames.mid(1056, 48), OldNamesBlock({0}).mid(1056, 48));
    EXPECT_EQ(oldNames.mid(1040, 16), QByteArray(16, '\0'));

    // Signature records: hardware bytes 0 to 359 to names byte 512, when read.
    QByteArray records(8943, '\0');
    // The values wrap after 255, but neighbouring bytes still differ, so a copy that is shifted by
    // one would show.
    for (int i = 0; i < 360; ++i)
        records[i] = char(i);
    QByteArray signatures(kNamesBlockSize, '\0');
    EXPECT_FALSE(devsign::SyncDevInfoToNames(signatures, records, false));
    // The move by 512 is what ties the offsets together: the language bytes 5 to 7 and default-set
    // bytes 8 to 10 of record 0 become the presence bytes at 517 and 520. Byte 872 = 512 + 360 is
    // the first that must not be written.
    EXPECT_TRUE(devsign::SyncDevInfoToNames(signatures, records, true));
    EXPECT_EQ(signatures.mid(512, 360), records.left(360));
    EXPECT_EQ(signatures.mid(872, 1), QByteArray(1, '\0'));
    EXPECT_FALSE(devsign::SyncDevInfoToNames(signatures, records, true));
}

// --- language class ------------------------------------------------------------------------

TEST(WLe10NamesTest, LanguageClassOfTheSelectedLanguage)
{
    // Each of features 35, 57 and 38 swaps the meaning of codes 15 and 16, so they are set one at
    // a time to show that any one of them is enough.
    Flags plain;
    Flags gprs;
    gprs.isGprs35 = true;
    Flags zyb;
    zyb.isT10Zyb = true;
    Flags f57;
    f57.f57 = true;
    Flags f38;
    f38.f38 = true;

    // Old layout: slot (selected mod 4) of the link's language bytes.
    const QByteArray old = OldNamesBlock({0, 4, 15, 16});
    // New layout: codes 4, 15, 16, 33, 20.
    const QByteArray fresh = NewNamesBlock(NameField("A") + NameField("B") + NameField("C") + NameField("D") + NameField("E") + "|",
                                      QByteArray("\x04\x0F\x10\x21\x14", 5), "");
    struct Case {
        const char* name;
        int selected;
        const QByteArray* names;
        Flags flags;
        int languageClass;
    };
    // All zeros is a valid table, not an absent one: the zero at 992 selects the new layout, and
    // L, NL and ND are all 0. With no code to look up, the selected byte serves as the code.
    const QByteArray none(kNamesBlockSize, '\0');  // new layout without languages
    // In the new layout the selected byte is a position in the codes: 3 gives code 33 and so class
    // 16. Byte 16 lies past the five codes and is used as a code itself. The feature-63 type 10
    // skips the lookup altogether, so 0 is Latin there although position 0 holds code 4.
    const Case cases[] = {
        {"old: slot 0, English", 0, &old, plain, 1},
        {"old: slot 1, Hebrew", 1, &old, plain, 4},
        {"old: 5 is slot 1", 5, &old, plain, 4},
        {"old: 15 stays Latin", 2, &old, plain, 1},
        {"old: 16 Cyrillic", 3, &old, plain, 16},
        {"old: feature 35 makes 15 Cyrillic", 2, &old, gprs, 16},
        {"old: and 16 Latin", 3, &old, gprs, 1},
        {"old: feature 57 the same", 2, &old, f57, 16},
        {"old: feature 38 the same", 3, &old, f38, 1},
        {"new: code at the position", 0, &fresh, plain, 4},
        {"new: 33 is Cyrillic", 3, &fresh, plain, 16},
        {"new: 33 is Cyrillic after the swap too", 3, &fresh, f57, 16},
        {"new: 20 the code-page class", 4, &fresh, plain, 20},
        {"new: past the codes the byte itself", 16, &fresh, plain, 16},
        {"new: the feature-63 type 10 takes the byte itself", 0, &fresh, zyb, 1},
        {"new: ... and swaps it", 15, &fresh, zyb, 16},
        {"new: no languages, byte 4", 4, &none, plain, 4},
        {"new: anything else Latin", 7, &none, plain, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageClass(c.selected, *c.names, c.flags), c.languageClass) << c.name;
}

// --- the language and default-set editors ---------------------------------------------------

TEST(WLe10NamesTest, LanguageAndDefaultSetListsOfTheOldLayout)
{
    // Languages 4, none, 16: with feature 64 the codes are the panel's.
    const QByteArray names = OldNamesBlock({4, 255, 16}, {0, 1, 2}, {0, 255, 2});
    // The middle entries are missing from both tables, which shows that the others keep their
    // numbers: the third set stays "Default 3=2" and does not move up to 2.
    LanguageLists lists = BuildLanguageLists(names, QByteArray(), false, typeFlags(10, true));
    EXPECT_EQ(lists.languages, QStringList({"ENGLISH=4", "RUSSIAN=16"}));
    EXPECT_EQ(lists.defaultSets, QStringList({"UK=0", "RU=2"}));
    EXPECT_EQ(lists.systemDefaultSets, QStringList({"Default 1=0", "Default 3=2"}));
    // Without feature 64 the value is the slot, so RUSSIAN is 2 and not 16.
    lists = BuildLanguageLists(names, QByteArray(), false, typeFlags(10, false));
    EXPECT_EQ(lists.languages, QStringList({"ENGLISH=0", "RUSSIAN=2"}));

    // A slot code 254 stands for 0.
    lists = BuildLanguageLists(OldNamesBlock({254, 4, 255}), QByteArray(), false, typeFlags(10, true));
    // This undoes the replacement made by the upload, which stores a slot code 0 as 254.
    EXPECT_EQ(lists.languages, QStringList({"ENGLISH=0", "HEBREW=4"}));

    // From the hardware information: its language bytes 5-7 and record 0's default-set bytes.
    QByteArray hw(8943, char(0xFF));
    // All other bytes are 0xFF, meaning not present, so just slot 1 and default set 0 remain. The
    // names block lists all three languages, which shows that the hardware bytes decide here and
    // the block supplies only the texts.
    hw[6] = 1;
    hw[8] = 0;
    lists = BuildLanguageLists(OldNamesBlock({0, 1, 2}), hw, true, typeFlags(10));
    EXPECT_EQ(lists.languages, QStringList{"HEBREW=1"});
    EXPECT_EQ(lists.defaultSets, QStringList{"UK=0"});

    // Nothing present: the fallback lines.
    lists = BuildLanguageLists(OldNamesBlock({255, 255, 255}, {255, 255, 255}, {255, 255, 255}), QByteArray(), false,
                               typeFlags(10));
    EXPECT_EQ(lists.languages, QStringList{"English=0"});
    EXPECT_EQ(lists.defaultSets, QStringList({"Default 1=0", "Default 2=1", "Default 3=2"}));
    EXPECT_EQ(lists.systemDefaultSets, lists.defaultSets);
}

TEST(WLe10NamesTest, LanguageAndDefaultSetListsOfTheNewLayout)
{
    // Type 10 with feature 64: the panel's codes; without it the positions.
    LanguageLists lists = BuildLanguageLists(twoAndTwo(), QByteArray(), false, typeFlags(10, true));
    EXPECT_EQ(lists.languages, QStringList({"HEBREW=4", "BULGARIAN=33"}));
    EXPECT_EQ(lists.defaultSets, QStringList({"IL=7", "BG=9"}));
    // The number in the text counts the sets from 1, while the value behind "=" is the panel's
    // code.
    EXPECT_EQ(lists.systemDefaultSets, QStringList({"Default 1=7", "Default 2=9"}));
    lists = BuildLanguageLists(twoAndTwo(), QByteArray(), false, typeFlags(10, false));
    EXPECT_EQ(lists.languages, QStringList({"HEBREW=0", "BULGARIAN=1"}));
    EXPECT_EQ(lists.defaultSets, QStringList({"IL=0", "BG=1"}));

    // Type 15 numbers by position whatever the version; the newer type 15 names its sets on
    // the system page too.
    Flags t15 = typeFlags(15, true);
    // typeFlags leaves this flag unset for type 15, and the names on the system page depend on it.
    t15.isT15New = true;
    lists = BuildLanguageLists(twoAndTwo(), QByteArray(), false, t15);
    EXPECT_EQ(lists.languages, QStringList({"HEBREW=0", "BULGARIAN=1"}));
    EXPECT_EQ(lists.systemDefaultSets, QStringList({"IL=0", "BG=1"}));

    // "|" first: no languages, two default sets; a name cut short is left out.
    lists = BuildLanguageLists(NewNamesBlock("|" + NameField("IL") + NameField("BG") + "XY", "", "\x03\x04"), QByteArray(), false,
                               typeFlags(10, true));
    EXPECT_EQ(lists.languages, QStringList{"English=0"});
    EXPECT_EQ(lists.defaultSets, QStringList({"IL=3", "BG=4"}));

    // More names than codes: the position stands in for the missing code.
    lists = BuildLanguageLists(NewNamesBlock(NameField("A") + NameField("B"), "\x09", ""), QByteArray(), false, typeFlags(10, true));
    // B is the second name but there is one code, so it gets its position 1.
    EXPECT_EQ(lists.languages, QStringList({"A=9", "B=1"}));

    // Translated texts.
    Texts texts;
    texts.defaultWord = QStringLiteral("Vorgabe");
    lists = BuildLanguageLists(twoAndTwo(), QByteArray(), false, typeFlags(10, true), texts);
    EXPECT_EQ(lists.systemDefaultSets, QStringList({"Vorgabe 1=7", "Vorgabe 2=9"}));
}

// A known link byte decides before the image byte, and in both only bit 0 counts, which is why
// 0xFE stands for clear.
TEST(WLe10NamesTest, LanguageLockedByTheLinkOrTheMultilanguageFeature)
{
    Flags both = typeFlags(10);
    both.f63 = true;
    both.f66 = true;
    Flags t15New = typeFlags(15);
    t15New.isT15New = true;
    struct Case {
        const char* name;
        Flags flags;
        int linkByte;
        int multiLang;
        bool locked;
    };
    // -1 means unknown and has to be sorted out before the bit is tested, because all its bits are
    // set and -1 & 1 would read as locked.
    const Case cases[] = {
        {"the link's bit set", typeFlags(10), 0x01, 0, true},
        {"the link's bit clear wins over the image", typeFlags(10), 0xFE, 1, false},
        {"not connected, feature bit set", typeFlags(10), -1, 1, true},
        {"not connected, feature bit clear", typeFlags(10), -1, 0xFE, false},
        {"features 63 and 66 free the language", both, -1, 1, false},
        {"newer type 15 never locked", t15New, -1, 1, false},
        {"image byte unknown", typeFlags(10), -1, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageLocked(c.flags, c.linkByte, c.multiLang), c.locked) << c.name;
}

// --- names an image selects -----------------------------------------------------------------

TEST(WLe10NamesTest, NamesOfTheSelectedLanguageAndDefaultSet)
{
    const QByteArray old = OldNamesBlock({0}, {0, 255, 2}, {0, 255, 2});
    EXPECT_EQ(LanguageNameAt(2, old, typeFlags(10)), "RUSSIAN");
    // A language that is missing from the old layout still yields a name, while a missing default
    // set below yields an empty text.
    EXPECT_EQ(LanguageNameAt(1, old, typeFlags(10)), "ENGLISH") << "language 1 is not present";
    EXPECT_EQ(LanguageNameAt(3, old, typeFlags(10)), "ENGLISH");

    // An arbitrary start value that no table here contains, so the checks can tell a code that was
    // written from one that was left alone.
    uchar code = 0x55;
    EXPECT_EQ(DefaultSetNameAt(2, old, typeFlags(10), code), "RU");
    EXPECT_EQ(code, 2);
    // 6 & 3 = 2, so the lookup finds the third set.
    EXPECT_EQ(DefaultSetNameAt(6, old, typeFlags(10), code), "RU") << "the low two bits";
    EXPECT_EQ(DefaultSetNameAt(1, old, typeFlags(10), code), "");
    // In the old layout a set that is not found sets the code to 0xFF; the new layout behaves
    // differently when no code matches, as shown further down.
    EXPECT_EQ(code, 0xFF);
    code = 0x55;
    EXPECT_EQ(DefaultSetNameAt(3, old, typeFlags(10), code), "");
    EXPECT_EQ(code, 0xFF);

    // No default set present: "Default 1" for index 0 only.
    const QByteArray noSets = OldNamesBlock({0}, {0, 1, 2}, {255, 255, 255});
    EXPECT_EQ(DefaultSetNameAt(0, noSets, typeFlags(10), code), "Default 1");
    EXPECT_EQ(DefaultSetNameAt(1, noSets, typeFlags(10), code), "");

    // New layout: the byte is the code, except on type 15 with feature 64 (the position).
    EXPECT_EQ(LanguageNameAt(33, twoAndTwo(), typeFlags(10, true)), "BULGARIAN");
    // No language has code 1, and since the table does have languages the result is empty, not
    // ENGLISH.
    EXPECT_EQ(LanguageNameAt(1, twoAndTwo(), typeFlags(10, true)), "");
    EXPECT_EQ(LanguageNameAt(1, twoAndTwo(), typeFlags(15, true)), "BULGARIAN");
    code = 0x55;
    EXPECT_EQ(DefaultSetNameAt(0, twoAndTwo(), typeFlags(15, true), code), "IL");
    // The position selects the entry, but the code handed back is the panel's own, 7.
    EXPECT_EQ(code, 7);
    code = 0x55;
    EXPECT_EQ(DefaultSetNameAt(3, twoAndTwo(), typeFlags(10, true), code), "");
    EXPECT_EQ(code, 0x55) << "no match keeps the code";

    // Without "|": no language names and no default-set names.
    const QByteArray noBar = NewNamesBlock(NameField("HEBREW"), "\x04", "");
    // The lookup needs the bar even though LanguageNames() returns the text of such a table as
    // languages: code 4 matches HEBREW and ENGLISH still comes back.
    EXPECT_EQ(LanguageNameAt(4, noBar, typeFlags(10, true)), "ENGLISH");
    EXPECT_EQ(DefaultSetNameAt(0, noBar, typeFlags(10, true), code), "");
    EXPECT_EQ(code, 0xFF);

    // "|" first: no languages, but the default sets keep their names.
    const QByteArray setsOnly = NewNamesBlock("|" + NameField("IL"), "", "\x07");
    EXPECT_EQ(LanguageNameAt(0, setsOnly, typeFlags(10, true)), "ENGLISH");
    EXPECT_EQ(DefaultSetNameAt(7, setsOnly, typeFlags(10, true), code), "IL");
    EXPECT_EQ(code, 7);
}

// --- version texts ----------------------------------------------------------------------------

TEST(WLe10NamesTest, SignatureVersionTextFallsBackToTheStoredVersion)
{
    // Builds a full 15-byte record from its first bytes, the rest zero, since a shorter one is not
    // accepted.
    const auto record = [](QList<int> bytes) {
        QByteArray r(15, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            r[i] = char(bytes[i]);
        return r;
    };
    // Bytes 2 to 4 make the version, printed in hexadecimal: the first without a leading zero, the
    // other two with two digits, so 1, 0x0A, 0x05 becomes S1.0A.05.
    const QByteArray panel = record({'C', 'P', 1, 0x0A, 0x05});
    QByteArray blank(15, char(0xFF));
    QByteArray blankButSets = blank;
    blankButSets[9] = 1;  // the default-set bytes do not count
    // One byte other than 0xFF outside the default-set bytes makes the record count, even though
    // its version bytes are still 0xFF.
    QByteArray notBlank = blank;
    notBlank[12] = 0;
    struct Case {
        const char* name;
        QByteArray record;
        int panelType;
        QString text;
    };
    const Case cases[] = {
        {"type 11", panel, 11, "S1.0A.05"},
        {"type 10", record({0, 0, 0x12, 0xB, 0xC}), 10, "S12.0B.0C"},
        {"type 15 keeps the stored text", panel, 15, "S4.10.00"},
        {"another family", panel, 6, "S4.10.00"},
        {"all zeros", QByteArray(15, '\0'), 10, "S4.10.00"},
        {"blank", blank, 10, "S4.10.00"},
        {"blank with default-set bytes", blankButSets, 10, "S4.10.00"},
        {"not blank", notBlank, 10, "SFF.FF.FF"},
        {"short", panel.left(5), 10, "S4.10.00"},
    };
    // The short record holds all three version bytes, yet it falls back because of its length
    // alone.
    for (const Case& c : cases)
        EXPECT_EQ(SignatureVersionText(c.record, QStringLiteral("S4.10.00"), c.panelType), c.text) << c.name;
}

// --- interface and protocol lists -------------------------------------------------------------

TEST(WLe10NamesTest, InterfaceAndProtocolListsFollowTheFlags)
{
    QStringList devSign;
    // arg() replaces both markers, giving lines such as x5=5. These fillers, and d0 to d17 below,
    // would turn up in a result if a wrong index were read.
    for (int i = 0; i < 39; ++i)
        devSign << QStringLiteral("x%1=%1").arg(i);
    devSign[12] = QStringLiteral("GSM=12");
    devSign[13] = QStringLiteral("PSTN=13");
    devSign[30] = QStringLiteral("TU Interface=30");
    QStringList desc;
    for (int i = 0; i < 18; ++i)
        desc << QStringLiteral("d%1").arg(i);
    desc[0] = "GPRS=2";
    desc[1] = "IP Protocol=5";
    desc[2] = "Voice Report=6";
    desc[7] = "LAN=3";
    desc[8] = "SMS SIA=0";
    desc[9] = "SMS Follow Me=2";
    desc[10] = "SIA=1";
    desc[11] = "Contact ID=3";
    desc[12] = "TWA Follow Me=4";
    desc[13] = "SMS Contact ID=7";
    desc[17] = "WiFi=4";

    Flags plain = typeFlags(10);
    // The lines from the signature list are renumbered: GSM=12, PSTN=13 and TU Interface=30 become
    // 0, 1 and 2. Those from the other list keep their own values, so GPRS=2 can take the place of
    // TU Interface=2.
    EXPECT_EQ(SignatureListLines(plain, devSign, desc), QStringList({"GSM=0", "PSTN=1", "TU Interface=2", "LAN=3"}));
    Flags zyb = typeFlags(10);
    zyb.isT10Zyb = true;
    EXPECT_EQ(SignatureListLines(zyb, devSign, desc), QStringList({"GSM=0", "PSTN=1", "GPRS=2", "LAN=3"}));
    Flags wifi = typeFlags(15);
    wifi.isT15New = true;
    EXPECT_EQ(SignatureListLines(wifi, devSign, desc), QStringList({"GSM=0", "PSTN=1", "TU Interface=2", "LAN=3", "WiFi=4"}));

    // The lines come in the order of their values, not of their indexes: entry 10, SIA=1, goes
    // before entry 9, SMS Follow Me=2.
    EXPECT_EQ(ProtocolListLines(plain, false, desc),
              QStringList({"SMS SIA=0", "SIA=1", "SMS Follow Me=2", "Contact ID=3", "TWA Follow Me=4"}));
    zyb.f56 = true;
    EXPECT_EQ(ProtocolListLines(zyb, false, desc),
              QStringList({"SMS SIA=0", "SIA=1", "SMS Follow Me=2", "Contact ID=3", "TWA Follow Me=4", "IP Protocol=5",
                           "Voice Report=6", "SMS Contact ID=7"}));
    // The restriction takes the SIA and Contact ID lines out, including both SMS variants, and
    // leaves the rest in order. It needs the right flags, a true second argument and a set third
    // one; the three checks below drop one of these at a time.
    ASSERT_TRUE(CmsRestriction(zyb, true, 1));
    EXPECT_EQ(ProtocolListLines(zyb, CmsRestriction(zyb, true, 1), desc),
              QStringList({"SMS Follow Me=2", "TWA Follow Me=4", "IP Protocol=5", "Voice Report=6"}));
    EXPECT_FALSE(CmsRestriction(zyb, false, 1));
    EXPECT_FALSE(CmsRestriction(zyb, true, 0));
    EXPECT_FALSE(CmsRestriction(plain, true, 1));
    // Skips the five common protocols to look at the added ones alone.
    EXPECT_EQ(ProtocolListLines(typeFlags(15), false, desc).mid(5), QStringList({"IP Protocol=5", "Voice Report=6"}));
}

// --- the character table and the map's parameters -------------------------------------------

namespace {

// The newest map as the program creates it: these rules find its parameters by name.
class WLe10MapTest : public ::testing::Test {
protected:
    // The code page is saved before a test can change it. The program folder is set in the body,
    // after the members have been built.
    WLe10MapTest() : data1(4096, kNamesBlockSize), savedCodePage(ParamCodePage())
    {
        SetProgramFolder(StagedProgramFolder());
    }
    ~WLe10MapTest() override
    {
        // The folder and the code page belong to the whole process and would carry over into later
        // tests. A saved 0 means that no code page had been set, so it is reset instead of being
        // set to 0.
        SetProgramFolder(QString());
        if (savedCodePage == 0)
            ResetParamCodePage();
        else
            SetParamCodePage(savedCodePage);
    }
    // The tests use the result without a check, so the name must exist in the map.
    TParameter* param(const QString& name) { return map.Param(name); }

    // GetLanguageClass gets no data argument and still sees these bytes, so the object has to live
    // as long as the test.
    test::TestData1 data1;
    TParamWLe10 map;
    TParameter parLang;
    int savedCodePage;
};

}  // namespace

TEST_F(WLe10MapTest, TheTwentyTextParametersTakeTheClassTable)
{
    ASSERT_EQ(TextParams().size(), 20);
    EXPECT_TRUE(ApplyCharTable(&parLang, kBaseRange, 16, true));
    EXPECT_EQ(ParamCodePage(), 1251);
    // Stops the test if the table was not loaded; the comparisons below would otherwise succeed
    // with two empty tables.
    ASSERT_GT(parLang.CharConvert().Count(), 64) << "the Cyrillic section of the display-character file";
    for (const QString& name : TextParams()) {
        ASSERT_EQ(param(name)->Range().Count(), 1) << name.toStdString();
        EXPECT_TRUE(param(name)->Range()[0].startsWith(kBaseRange)) << name.toStdString();
        EXPECT_EQ(param(name)->CharConvert().Lines(), parLang.CharConvert().Lines()) << name.toStdString();
    }
    EXPECT_FALSE(ApplyCharTable(&parLang, kBaseRange, 16, true)) << "already in force";

    // Class 20 is the code page alone: any character, no table.
    EXPECT_TRUE(ApplyCharTable(&parLang, kBaseRange, 20, true));
    // Each call must also switch the code page: 1251 for class 16, 936 for class 20 and 1252 for
    // the Latin fallback.
    EXPECT_EQ(ParamCodePage(), 936);
    for (const QString& name : TextParams()) {
        EXPECT_TRUE(param(name)->Range().IsEmpty()) << name.toStdString();
        EXPECT_TRUE(param(name)->CharConvert().IsEmpty()) << name.toStdString();
    }
    // Class 14 is no code-page class on this family.
    EXPECT_TRUE(ApplyCharTable(&parLang, kBaseRange, 14, true));
    EXPECT_EQ(ParamCodePage(), 1252);
    EXPECT_EQ(param("InPWord")->Range().Lines(), QStringList{kBaseRange});
}

TEST_F(WLe10MapTest, TheImageBytesAreReadWhereTheMapPutsThem)
{
    data1.Names->SetBuffer(twoAndTwo());
    data1.ParData->Bytes()[4078] = 1;  // Bulgarian
    // Byte 1 is a position here, which leads to code 33 and so to the Cyrillic class.
    EXPECT_EQ(GetLanguageClass(typeFlags(10)), 16);
    param("SyLangNew")->SetAddress(9999);
    EXPECT_EQ(GetLanguageClass(typeFlags(10)), 1) << "an address outside the image";
    // Puts the address back, as the lookups below read the same parameter from byte 4078.
    param("SyLangNew")->SetAddress(4078);

    QByteArray image(4096, '\0');
    image[4078] = 33;
    image[4079] = 9;
    uchar code = 0;
    // These functions read the image they are given, not data1, and with feature 64 on type 10 the
    // byte is the code itself.
    EXPECT_EQ(LanguageNameOf(image, twoAndTwo(), typeFlags(10, true)), "BULGARIAN");
    EXPECT_EQ(DefaultSetNameOf(image, twoAndTwo(), typeFlags(10, true), code), "BG");
    EXPECT_EQ(code, 9);

    // The overlays may move a parameter.
    param("SyLangNew")->SetAddress(100);
    // Byte 4078 still holds 33, so a lookup that ignored the new address would return BULGARIAN.
    image[100] = 4;
    EXPECT_EQ(LanguageNameOf(image, twoAndTwo(), typeFlags(10, true)), "HEBREW");
    // An image too short for the address selects nothing.
    EXPECT_EQ(LanguageNameOf(image.left(50), twoAndTwo(), typeFlags(10, true)), "");
    // The same short image gives ENGLISH with an old block, so the result for an unreadable byte
    // depends on the layout.
    EXPECT_EQ(LanguageNameOf(image.left(50), OldNamesBlock({0}), typeFlags(10, true)), "ENGLISH");
}
