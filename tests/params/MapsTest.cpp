/*
 * Tests the Tarsel panel map, the log map and the merge that lays one module's parameter
 * definitions over another's. The map tests build the customer data first and the maps after it,
 * since the maps' references point into its blocks. They then move values between text and raw
 * bytes with UpdValues and compare the bytes or the text with worked examples. AdaptToPanelType
 * changes the parameters of the base map in place, so a pointer fetched earlier stays good but
 * answers for the layout in force at that moment. The merge tests use small modules built by hand,
 * with one parameter for each rule.
 */
#include "params/Maps.h"

#include "tests/params/MapLayout.h"
#include "tests/params/ParamsFixture.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>


using namespace pravel;
using pravel::test::CheckLayout;
using pravel::test::MapDefinitions;
using pravel::test::TarselMaps;
using pravel::test::TestData1;

namespace {

// --- loading ---------------------------------------------------------------------------------------

TEST(TarselMap, LoadsWithItsOverlaysBlocksAndCharacterLists)
{
    // Declared outside the inner block so that it outlives the maps, whose parameters hold
    // pointers to its blocks.
    TestData1 data1;
    {
        // The inner block ends the maps' lives before the test does, so the checks after it can
        // see what their destruction leaves behind.
        TarselMaps maps;
        EXPECT_EQ(ParameterTarsel, maps.base.get());
        EXPECT_EQ(ParameterTarselXL, maps.xl.get());
        EXPECT_EQ(ParameterTarselOrig, maps.orig.get());
        EXPECT_EQ(maps.base->Parameters().size(), 143);
        EXPECT_EQ(maps.xl->Parameters().size(), 130);
        // The base definitions of everything the type-14 overlay moves, its fifth route included.
        EXPECT_EQ(maps.orig->Parameters().size(), 134);

        // The base map's blocks get zero-filled buffers; the restore overlay's stay without.
        TDataInfo* clock = maps.base->Block("StaDTime");
        ASSERT_TRUE(clock && clock->HasBuffer());
        EXPECT_EQ(clock->Buffer(), QByteArray(10, '\0'));
        EXPECT_EQ(clock->Address(), "0x2000");
        // 160 bytes are 32 zones of five, the larger record of type 14. The restore overlay's
        // length of 128 below is 32 zones of four, the standard record.
        EXPECT_EQ(maps.base->Block("ZoneInfo")->ByteCount(), 160);
        EXPECT_FALSE(maps.orig->Block("ZoneInfo")->HasBuffer());
        EXPECT_EQ(maps.orig->Block("ZoneInfo")->Length(), 128);

        // Its creation shares character lists between related parameters.
        EXPECT_EQ(maps.base->Param("AccCodePravel")->CharConvert(), maps.base->Param("UserCode")->CharConvert());
        EXPECT_EQ(maps.base->Param("CoCBTel")->CharConvert(), maps.base->Param("CoTel")->CharConvert());
        EXPECT_EQ(maps.base->Param("RoCodeZo")->CharConvert(), maps.base->Param("RoCodeEv")->CharConvert());

        // References reach the customer data module's blocks and the map's own components.
        EXPECT_EQ(maps.base->Param("ZoFun")->DataInfo(), data1.ParData);
        EXPECT_EQ(maps.base->Param("CoProtE")->DataInfo(), data1.Temp);
        EXPECT_EQ(maps.base->Param("StaZLCD")->DataInfo(), maps.base->Block("ZoneInfo"));
        EXPECT_EQ(maps.base->Param("CoProt")->LookUpGet(), maps.base->Param("CoProtE"));
        EXPECT_EQ(maps.xl->Param("StaDay")->DataInfo(), clock);
        EXPECT_EQ(maps.orig->Param("StaYe")->DataInfo(), nullptr);
        // The reference is written in lower case on purpose: module and parameter are both found
        // without regard to case.
        EXPECT_EQ(ResolveParamReference(QStringLiteral("parametertarsel.zolcd"), nullptr), maps.base->Param("ZoLCD"));
    }
    // Destroying a map must clear its global pointer and its entry among the modules, or a later
    // lookup would reach a dead object.
    EXPECT_EQ(ParameterTarsel, nullptr);
    EXPECT_EQ(ParameterTarselXL, nullptr);
    EXPECT_EQ(FindParamModule(QStringLiteral("ParameterTarsel")), nullptr);
}

TEST(TarselMap, WorkedExamplesOfItsParameters)
{
    // The sizes of the standard layout: 500 bytes of settings and 653 of names.
    TestData1 data1(500, 653);
    TarselMaps maps;
    TParameter* userCode = maps.base->Param("UserCode");
    QString text = QStringLiteral("1234");
    ASSERT_EQ(userCode->UpdValues(text, 2, 'W'), UpdResult::Ok);
    // User 2's field is three bytes with two digits in each. Four digits fill 12 and 34, and the
    // unused third byte becomes ff, which the read below drops again.
    EXPECT_EQ(data1.ParData->Buffer().mid(319, 3).toHex(), "1234ff");
    ASSERT_EQ(userCode->UpdValues(text, 2, 'R'), UpdResult::Ok);
    EXPECT_EQ(text, "1234");

    // The telephone table: "," is 12, "t" and "T" 14, the blank is filler.
    TParameter* tel = maps.base->Param("CoTel");
    text = QStringLiteral("12,t#");
    tel->UpdValues(text, 1, 'W');
    // Eight bytes hold sixteen characters of four bits each: 1, 2, c for the comma, e for the t, b
    // for the #, then eleven f as filler. Both cases of the letter share one code, so the t reads
    // back as T.
    EXPECT_EQ(data1.ParData->Buffer().mid(140, 8).toHex(), "12cebfffffffffff");
    tel->UpdValues(text, 1, 'R');
    EXPECT_EQ(text, "12,T#");

    // Protocol nibble through the derived list, and the radio parameters in a telephone field:
    // single items whose item offset reaches the field of any row.
    data1.ParData->Bytes()[199] = 0xA5;
    // Byte 199 belongs to row 2 and holds two settings. The high nibble A, value 10, is the
    // protocol, and the low nibble 5 is the pulse data read below.
    maps.base->Param("CoProt")->UpdValues(text, 2, 'R');
    EXPECT_EQ(text, "Contact ID");
    EXPECT_EQ(maps.base->Param("CoPuData")->GetIntValue(2), 5);
    text = QStringLiteral("1300000000012335");
    // The sixteen digits fill the whole field of row 3. The last five, 1 2 3 3 5, are the values
    // expected below for SysId, IBTimInt, IBRanInt, NumBurst and NumRound in that order.
    tel->UpdValues(text, 3, 'W');
    for (auto [name, shown] : {std::pair{"TWTime", "500"}, {"SysId", "1"}, {"IBTimInt", "2"}, {"IBRanInt", "3"},
                               {"NumBurst", "3"}, {"NumRound", "5"}}) {
        TParameter* radio = maps.base->Param(QLatin1String(name));
        EXPECT_EQ(radio->ItemCount(), 1) << name;
        radio->UpdValues(text, 3, 'R');
        EXPECT_EQ(text, QLatin1String(shown)) << name;
    }

    // A status byte of the monitor.
    data1.Status->Bytes()[0] = 0x2C;
    // Both reads use the same status byte, so each must pick out its own bits and ignore the
    // other's.
    maps.base->Param("StaSOper")->UpdValues(text, 1, 'R');
    EXPECT_EQ(text, "Away Arm");
    maps.base->Param("StaSWin")->UpdValues(text, 1, 'R');
    EXPECT_EQ(text, "Opening Window");
}

// --- overlays ----------------------------------------------------------------------------------------

TEST(TarselMap, TheTypeFourteenOverlayMovesTheLayoutAndTheRestoreBringsItBack)
{
    TestData1 data1;
    TarselMaps maps;
    TParameterTarsel& map = *maps.base;
    // Taken before any adaptation: this is the yardstick for the restore at the end of the test.
    const QStringList fresh = MapDefinitions(map);
    TParameter* zoneType = map.Param("ZoFun");
    QString mask;
    // Standard records are four bytes long with the type byte of zone 1 at 3, so zone 2 is at 3 +
    // 4 = 7, and the type takes only the high nibble.
    EXPECT_EQ(zoneType->GetAddress(2, &mask), 7);
    EXPECT_EQ(mask, "11110000");

    EXPECT_TRUE(map.AdaptToPanelType(14));
    // Type 14 has five-byte records with the type byte of zone 1 at 4, so zone 2 is at 4 + 5 = 9,
    // and the type now fills the byte.
    EXPECT_EQ(zoneType->GetAddress(2, &mask), 9);
    EXPECT_EQ(mask, "11111111");
    EXPECT_EQ(map.Param("UserCode")->GetAddress(32), 493) << "user 32's passcode is bytes 493 to 495";
    EXPECT_EQ(map.Param("UserCode")->GetByteLength(), 3);
    EXPECT_EQ(map.Param("RoTel1")->GetAddress(1), 297) << "not in the overlay";
    EXPECT_EQ(map.Param("StaSOper3")->ItemCount(), 4);
    TParameter* protocol = map.Param("CoProtE");
    // FindLookUpValue turns a stored value into a position in the list, and GetLookUpName turns
    // that position into the text shown. The value itself is not the position.
    EXPECT_EQ(protocol->GetLookUpName(protocol->FindLookUpValue(6)), "SMS Follow Me");
    EXPECT_EQ(protocol->GetLookUpName(protocol->FindLookUpValue(14)), "SMS SIA");
    // The overlay's own character lists are empty: the base's stay.
    EXPECT_EQ(map.Param("AccCodePravel")->CharConvert(), map.Param("UserCode")->CharConvert());
    // Blocks are never re-pointed by the Tarsel merge.
    EXPECT_EQ(map.Param("StaZLCD")->DataInfo(), map.Block("ZoneInfo"));
    // The monitor's zone information is the image's first 160 bytes: its zones follow the
    // five-byte records too.
    EXPECT_EQ(map.Param("StaZLCD")->GetAddress(32), 155);
    EXPECT_EQ(map.Param("StaZPart")->GetAddress(32), map.Param("ZoPart")->GetAddress(32));

    QString text = QStringLiteral("Fire");
    // Selects the list entry before the write. With the full-byte mask its value 10 is stored as
    // it is, where the standard layout shifts it into the high nibble.
    zoneType->SetLookUpIndex(zoneType->GetLookUpList().IndexOf(QStringLiteral("Fire=10")));
    ASSERT_EQ(zoneType->UpdValues(text, 2, 'W'), UpdResult::Ok);
    EXPECT_EQ(data1.ParData->Bytes()[9], 10);

    // A type-2 file after the type-14 file: every definition as loaded, the blocks the map's own.
    EXPECT_FALSE(map.AdaptToPanelType(2));
    const QStringList restored = MapDefinitions(map);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the size of
    // the first.
    ASSERT_EQ(restored.size(), fresh.size());
    for (qsizetype i = 0; i < fresh.size(); ++i)
        EXPECT_EQ(restored[i], fresh[i]);
    EXPECT_EQ(zoneType->GetAddress(2, &mask), 7);
    // The restore overlay gives this parameter no block at all, yet the map's own pointer
    // survives, as the merge leaves blocks alone.
    EXPECT_EQ(map.Param("StaYe")->DataInfo(), map.Block("StaDTime"));
    data1.ParData->Bytes()[7] = 0x05;
    // The value 10 goes into the high nibble as A0 and is joined with the 05 already there, giving
    // A5.
    zoneType->UpdValues(text, 2, 'W');
    EXPECT_EQ(data1.ParData->Bytes()[7], 0xA5) << "the type nibble, the low bits kept";
}

TEST(TarselMap, AdaptingToAFileOfTheFamilyDropsAWirelessCodePage)
{
    TestData1 data1;
    TarselMaps maps;
    // Byte C0 is À in the Western code page but the Cyrillic А in 1251, so the name read below
    // tells which page is in use.
    data1.Names->Bytes()[0] = char(0xC0);
    SetParamCodePage(1251);  // left by a wireless file
    // The page is set by a free function and not kept in the map, so it would carry over from the
    // previous file if the adaptation did not reset it.
    maps.base->AdaptToPanelType(5);
    QString name;
    maps.base->Param("UserName")->UpdValues(name, 1, 'R');
    EXPECT_EQ(name, QString::fromUtf8("À"));
}

TEST(TarselMap, WithoutTheTypeFourteenOverlayTheStandardLayoutStays)
{
    TestData1 data1;
    // Only the base and the restore overlay are created here. With no type-14 overlay to merge,
    // the adaptation must report false and leave zone 2's type at byte 7.
    TParameterTarsel map;
    TParameterTarselOrig orig;
    EXPECT_FALSE(map.AdaptToPanelType(14));
    EXPECT_EQ(map.Param("ZoFun")->GetAddress(2), 7);
}

TEST(TarselMap, NoTwoParametersClaimTheSameBitsOnEitherLayout)
{
    TestData1 data1;
    TarselMaps maps;
    // Pairs of parameters that may overlap by design. Any overlap not listed here is meant to fail
    // the check.
    QSet<QPair<QString, QString>> sharing;
    // The radio transmitter's parameters live in the telephone field of an RF row; the pulse
    // data bits are the protocol byte's low bits; the type-3 partitions are the same bytes.
    for (const char* radio : {"TWTime", "SysId", "IBTimInt", "IBRanInt", "NumBurst", "NumRound"})
        sharing.insert({QLatin1String(radio), QStringLiteral("CoTel")});
    for (const char* bit : {"CoDataF", "CoDataR", "CoAckF"})
        sharing.insert({QLatin1String(bit), QStringLiteral("CoPuData")});
    sharing.insert({QStringLiteral("StaSOper3"), QStringLiteral("StaSOper")});
    // On the standard layout the seven window sizes are the three opening and four closing ones.
    sharing.insert({QStringLiteral("WinOSize"), QStringLiteral("WinCSize")});

    // The screen shows the prefixes, the remote-programming extras and the five-phone routes
    // on the type-14 layout only, and the four-phone routes on the standard layout only.
    const QSet<QString> typeFourteenOnly = {"CoPrf",    "CoCBPrf",  "CoCID",    "CoRDMPer", "CoRDMInt", "RoTel1XL",
                                            "RoTel2XL", "RoTel3XL", "RoTel4XL", "RoTel5"};
    const QSet<QString> standardOnly = {"RoTel1", "RoTel2", "RoTel3", "RoTel4"};
    // Both lists point to the same parameter objects and not to copies, so each can be checked
    // only while the map is in its own layout.
    QList<TParameter*> standardParams, typeFourteenParams;
    for (TParameter* p : maps.base->Parameters()) {
        if (!typeFourteenOnly.contains(p->objectName()))
            standardParams.append(p);
        if (!standardOnly.contains(p->objectName()))
            typeFourteenParams.append(p);
    }
    const TDataInfo* zoneInfo = maps.base->Block("ZoneInfo");
    const TDataInfo* clock = maps.base->Block("StaDTime");
    // Must run before the adaptation below. The zone block is limited to 128 bytes here although
    // its buffer has 160, so that a standard parameter reaching past the four-byte records is
    // caught.
    CheckLayout(standardParams,
                {{data1.ParData, 500}, {data1.Names, 653}, {data1.Temp, 100}, {data1.Status, 79}, {zoneInfo, 128},
                 {clock, 10}},
                sharing, QStringLiteral("types 2, 5, 12"));

    maps.base->AdaptToPanelType(14);
    CheckLayout(typeFourteenParams,
                {{data1.ParData, 742}, {data1.Names, 1248}, {data1.Temp, 100}, {data1.Status, 79}, {zoneInfo, 160},
                 {clock, 10}},
                sharing, QStringLiteral("type 14"));
}

TEST(LogMap, BothRowFormsFitTheirRowsAndDecodeAsTheViewsExpect)
{
    TestData1 data1;
    TParamLog log;
    EXPECT_EQ(ParamLog, &log);
    TDataInfo* rows = log.Block("LogV");
    ASSERT_TRUE(rows);
    EXPECT_FALSE(rows->HasBuffer());
    EXPECT_EQ(rows->RecordLength(), 75);
    EXPECT_EQ(log.Parameters().size(), 16);

    QList<TParameter*> tarsel, wireless;
    // The distance between rows tells the families apart: 62 bytes for Tarsel. The other eleven
    // parameters count as wireless and are checked on rows of 64.
    for (TParameter* p : log.Parameters())
        (p->ItemOffset() == 62 ? tarsel : wireless).append(p);
    ASSERT_EQ(tarsel.size(), 5);
    // The order matters: 64 comes last and leaves the block in the wireless form with 100 rows,
    // which the examples after the loop rely on. Row 100 starts at 99 x 64 = 6336.
    for (int rowSize : {62, 64}) {
        // The record length has to be set before Allocate, which counts in rows and takes the size
        // of a row from it.
        rows->SetRecordLength(rowSize);
        rows->Allocate(100);
        CheckLayout(rowSize == 62 ? tarsel : wireless, {{rows, 100 * rowSize}}, {}, QStringLiteral("log rows"));
    }

    // A view of the wireless families: row 100 starts at byte 6336.
    EXPECT_EQ(log.Param("TypeWL")->GetAddress(100), 6336);
    QString text = QStringLiteral("12/03 10:15");
    log.Param("DTimeWL")->UpdValues(text, 100, 'W');
    // The text has 11 characters and the field 15, so the write pads it with four blanks and
    // leaves nothing of a longer earlier text.
    EXPECT_EQ(rows->Buffer().mid(6336 + 47, 15), QByteArray("12/03 10:15    "));
    rows->Bytes()[6336 + 62] = 0x0D;  // channel 1 Reported, channel 2 Failed
    log.Param("RepZyb2")->UpdValues(text, 100, 'R');
    EXPECT_EQ(text, "F");
    // The receiver number beside the report state: a plain integer of three bits.
    rows->Bytes()[6336 + 1] = 0x2A;
    // The byte 2A has to give both answers below, 5 for the receiver and Failed for the report, so
    // neither read may let in the other's bits.
    TParameter* receiver = log.Param("RepValio");
    receiver->UpdValues(text, 100, 'R');
    EXPECT_EQ(text, "5");
    EXPECT_EQ(receiver->MaxLength(), 0);
    log.Param("RepWL")->UpdValues(text, 100, 'R');
    EXPECT_EQ(text, "Failed");

    // A view of the Tarsel family.
    rows->SetRecordLength(62);
    // Three rows of 62 bytes. The loop below writes byte 62 + 1, the second byte of row 2, and row
    // 4 is the first request far enough out to test the limit.
    rows->Allocate(3);
    TParameter* sys = log.Param("Sys");
    TParameter* rep = log.Param("Rep");
    // In these bytes Sys follows bits 3 to 5: 0 shows 1, 2 shows 2 and 4 shows 3, while 1 and 7
    // have no entry and show empty text. Rep is Sent where bit 7 is set. For example, C6 is
    // 11000110: bits 3 to 5 are 0 and bit 7 is set, so it reads 1 and Sent.
    const struct {
        uchar byte;
        const char* sys;
        const char* rep;
    } cases[] = {{0x10, "2", "-"}, {0x20, "3", "-"}, {0x08, "", "-"}, {0x38, "", "-"}, {0x80, "1", "Sent"}, {0xC6, "1", "Sent"}};
    for (const auto& c : cases) {
        rows->Bytes()[62 + 1] = c.byte;
        sys->UpdValues(text, 2, 'R');
        EXPECT_EQ(text, QLatin1String(c.sys)) << int(c.byte);
        rep->UpdValues(text, 2, 'R');
        EXPECT_EQ(text, QLatin1String(c.rep)) << int(c.byte);
    }
    EXPECT_EQ(log.Param("ZoneUser")->UpdValues(text, 4, 'R'), UpdResult::OutOfBlock) << "three rows only";
}

// --- the merge rule --------------------------------------------------------------------------------

TParameter* addParam(QObject* owner, const char* name)
{
    // The owner becomes the Qt parent and deletes the parameter, so callers must not.
    auto* p = new TParameter(owner);
    p->setObjectName(QLatin1String(name));
    return p;
}

TEST(Merge, CopiesDefinitionsByNameAndKeepsWhatTheOverlayLeavesOpen)
{
    TDataModule base, overlay, screen;
    // Declared after the modules that own them, so they are destroyed first and leave their
    // parents in time. The other way round, a parent would delete an object on the stack.
    TDataInfo baseBlock(&base), overlayBlock(&overlay);
    baseBlock.setObjectName("Block");
    overlayBlock.setObjectName("OverlayBlock");

    TParameter* a = addParam(&base, "A");
    a->SetParamName("Alpha");
    a->SetDataInfo(&baseBlock);
    a->SetDataType(dtInteger);
    a->SetLookUpList(StringList{"x=1"});
    a->SetRange(StringList{"[0-9]"});
    // Present in both modules, so that a reference to the overlay's YesNo has a counterpart in the
    // base to be moved to.
    TParameter* yesNo = addParam(&base, "YesNo");
    yesNo->SetLookUpList(StringList{"No=0", "Yes=1"});
    // Filled with a name, a list, a block and a count so that the tagged overlay below has
    // something to clear in each.
    TParameter* c = addParam(&base, "C");
    c->SetParamName("Gamma");
    c->SetLookUpList(StringList{"k=1"});
    c->SetDataInfo(&baseBlock);
    c->SetItemCount(7);

    TParameter* oa = addParam(&overlay, "a");  // names match without regard to case
    oa->SetParamName("Ignored without a tag");
    oa->SetAddress(3);
    oa->SetBoolinMask("00001111");
    oa->SetDataType(dtString);
    TParameter* oYesNo = addParam(&overlay, "YesNo");
    oa->SetLookUpGet(oYesNo);
    TParameter* outside = addParam(&screen, "Outside");
    // Belongs to a third module and has no namesake in the base, which is the case where a
    // reference cannot be carried over.
    oa->SetNextColParam(outside);
    TParameter* oc = addParam(&overlay, "C");
    // A positive tag changes the rule for this parameter: what the overlay leaves empty is then
    // copied too, instead of keeping the base's value.
    oc->SetTag(1);
    oc->SetParamName("Renamed");
    TParameter* fresh = addParam(&overlay, "Fresh");
    fresh->SetDataInfo(&overlayBlock);
    fresh->SetAddress(7);
    fresh->SetLookUpList(StringList{"n=1"});
    fresh->SetParamName("not copied at creation");

    MergeParamModule(&base, &overlay);

    EXPECT_EQ(a->Address(), 3);
    EXPECT_EQ(a->BoolinMask(), "00001111");
    EXPECT_EQ(a->ParamName(), "Alpha");
    EXPECT_EQ(a->DataType(), dtInteger) << "the general merge keeps the type";
    EXPECT_EQ(a->DataInfo(), &baseBlock) << "an overlay without a block keeps the base's";
    EXPECT_EQ(a->LookUpList(), StringList{"x=1"});
    EXPECT_EQ(a->Range(), StringList{"[0-9]"});
    EXPECT_EQ(a->LookUpGet(), yesNo) << "re-pointed to the base's parameter of that name";
    EXPECT_EQ(a->NextColParam(), nullptr) << "a name the base lacks leaves the reference empty";

    // A tagged overlay parameter is a complete definition: empty lists and no block clear.
    EXPECT_EQ(c->ParamName(), "Renamed");
    EXPECT_TRUE(c->LookUpList().IsEmpty());
    EXPECT_EQ(c->DataInfo(), nullptr);
    EXPECT_EQ(c->ItemCount(), 1) << "an unstated number is the default, copied like any other";
    EXPECT_EQ(c->Tag(), 1);

    // Fresh had no match in the base, so the merge had to add it there. It keeps pointing to the
    // overlay's block, so the overlay must live as long as the parameter is used.
    TParameter* created = base.Param("Fresh");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->DataInfo(), &overlayBlock);
    EXPECT_EQ(created->Address(), 7);
    EXPECT_EQ(created->LookUpList(), StringList{"n=1"});
    EXPECT_EQ(created->ParamName(), "") << "names come only with a positive tag";
    EXPECT_EQ(base.Blocks().size(), 1) << "blocks of the overlay take no part";

    // The created parameter stays for good; merging nothing changes nothing.
    TDataModule empty;
    MergeParamModule(&base, &empty);
    MergeParamModule(&base, nullptr);
    EXPECT_EQ(base.Param("Fresh"), created);
}

TEST(Merge, TheKeepBlocksFormCopiesTheTypeAndNeverRepointsABlock)
{
    TDataModule base, overlay;
    TDataInfo mine(&base), theirs(&overlay);
    TParameter* p = addParam(&base, "P");
    p->SetDataInfo(&mine);
    TParameter* op = addParam(&overlay, "P");
    // The overlay names a block of its own, so the unchanged pointer checked below shows that the
    // block was refused and not merely missing.
    op->SetDataInfo(&theirs);
    op->SetDataType(dtMBInt);
    // A negative tag, so the rule for positive tags plays no part in the result.
    op->SetTag(-1);
    MergeParamModuleKeepBlocks(&base, &overlay);
    EXPECT_EQ(p->DataInfo(), &mine);
    EXPECT_EQ(p->DataType(), dtMBInt);
}

TEST(Merge, AMapLoadFailsLoudlyOnAnUnknownReference)
{
    // Makes Data1 itself known, so the only thing wrong with the reference is the name after the
    // dot.
    TestData1 data1;
    TDataModule module;
    const FormNode tree = ParseFormText(QStringLiteral("TDataModule M\n"
                                                       "  TParameter A DataInfo=Data1.Nothing\n"),
                                        QStringLiteral("m.form"));
    try {
        module.LoadForm(tree);
        FAIL() << "loaded";
    } catch (const FormError& e) {
        // The line is counted within the form text, where the parameter with the bad reference is
        // on the second line.
        EXPECT_EQ(e.Line(), 2);
        EXPECT_TRUE(e.Message().contains("Data1.Nothing"));
    }
    // The second kind of bad reference: A exists in the same module, but it is a parameter and
    // cannot serve as a data block.
    const FormNode notABlock = ParseFormText(QStringLiteral("TDataModule M\n"
                                                            "  TParameter A\n"
                                                            "  TParameter B DataInfo=.A\n"),
                                             QStringLiteral("m.form"));
    // A new module, because the failed load may have left the first one partly filled.
    TDataModule other;
    EXPECT_THROW(other.LoadForm(notABlock), FormError);
}

}  // namespace
