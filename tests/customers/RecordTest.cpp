/*
 * Stores customer records in the database, opens them through the data module and checks which
 * parameter image, names and log come out, then edits, saves or discards them and reads the
 * columns back. Add puts a record in and returns its id, OpenCustomerFile loads its blocks, and
 * Stored reads a column past the module, so what is in memory and what is in the table are checked
 * separately. A message the module will show needs its answer queued with prompter.AnswerMessage
 * before the call that shows it. The tests share the fixture's data, prompter and clock, and
 * within a test the steps build on each other's records and on the file left open.
 */
#include "RecordFixture.h"

#include "customers/MsgTable.h"
#include "foundation/Base64.h"
#include "foundation/Utils.h"
#include "params/Maps.h"
#include "params/Parameter.h"

using namespace pravel;
using namespace pravel::test;

namespace {

// Puts a zero and a 0xFF near the start and a zero just before the last byte, the bytes that code
// treating names as text would stop at or drop. For the 15-byte names of type 6 these are
// positions 1, 2 and 13. The array must hold at least three bytes; it is passed by value, so the
// caller's copy stays as it was.
QByteArray WithZeroAndFF(QByteArray b)
{
    b[1] = '\0';
    b[2] = char(0xFF);
    b[b.size() - 2] = '\0';
    return b;
}

// Takes one file of each listed type through open, edit, save and a second load. Sizes, address
// and log record length differ by type, and types 10, 11 and 15 keep their names as Base64 in the
// table while the block in memory holds the plain bytes.
TEST_F(RecordTest, EveryPanelTypesBlocksComeBackByteForByteAfterASave)
{
    struct Case {
        int type;
        const char* version;
        int image;
        int names;
        int logRecord;
        const char* address;
        bool base64Names;
    } cases[] = {
        {1, "S125", 118, 140, 5, "0", false},     {2, "S2.10", 500, 525, 5, "0xB600", false},
        {3, "S2.10", 500, 700, 5, "0xB600", false}, {4, "S110", 138, 140, 5, "0", false},
        {5, "S2.10", 500, 653, 5, "0xB600", false}, {6, "S2.11", 4096, 15, 8, "0", false},
        {7, "S110", 189, 140, 5, "0", false},     {8, "S1124", 158, 140, 8, "0", false},
        {9, "S1020", 158, 140, 5, "0", false},    {10, "S5.02.10", 4096, 9444, 8, "0", true},
        {11, "S0.40.11", 4096, 9444, 8, "0", true}, {12, "S2.10", 500, 653, 5, "0xB600", false},
        {14, "S2.10", 742, 1248, 5, "0xB600", false}, {15, "S4.10.00", 4096, 9444, 8, "0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const QByteArray image = Pattern(c.image, c.type);
        const QByteArray names = WithZeroAndFF(Pattern(c.names, 3 * c.type));
        // Three whole records, so 15 bytes with 5-byte records and 24 with 8-byte ones; this is
        // what makes Length() 3 below, since it counts records and not bytes.
        const QByteArray log = Pattern(3 * c.logRecord, 5);
        const int id = Add({2, QStringLiteral("File %1").arg(c.type), c.type, image,
                            c.base64Names ? EncodeBase64(names) : names, log, c.version});
        ASSERT_TRUE(data->OpenCustomerFile(id));
        EXPECT_EQ(data->CPType, c.type);
        EXPECT_EQ(data->ParData->Address(), c.address);
        EXPECT_EQ(data->ParData->Buffer(), image);
        // The snapshot must equal the image straight after a load, and none of the blocks may
        // count as modified, or a file that was merely opened would already look unsaved.
        EXPECT_EQ(data->SnapshotBuf, image);
        EXPECT_EQ(data->Names->Buffer(), names);
        EXPECT_EQ(data->Log->RecordLength(), c.logRecord);
        EXPECT_EQ(data->Log->Length(), 3);
        EXPECT_EQ(data->Log->Buffer(), log);
        EXPECT_FALSE(data->IsModified());

        // Edits of every block, with zero and 0xFF bytes at the ends of the names.
        data->ParData->Bytes()[10] ^= 0x5A;
        // Writing through Bytes() goes straight into the block's memory, so the test sets the
        // modified mark itself after each edit. The exclusive-or with a non-zero value changes the
        // byte whatever it held before.
        data->ParData->SetModified(true);
        // The last byte becomes zero right behind the zero that WithZeroAndFF left, so the names
        // now end in two zeros. A save that trimmed them would store a shorter value than
        // savedNames.
        data->Names->Bytes()[c.names - 1] = 0;
        data->Names->Bytes()[0] = 0xFF;
        data->Names->SetModified(true);
        // The log grows by one record, from three to four (15 to 20 bytes, or 24 to 32), so the
        // save has to store a block whose length changed and not just its contents.
        data->Log->SetBuffer(log + Pattern(c.logRecord, 9));
        data->Log->SetModified(true);
        EXPECT_TRUE(data->IsModified());
        // The expected bytes are copied before the save. Comparing with the blocks afterwards
        // would miss a save that altered both the block and the column.
        const QByteArray savedImage = data->ParData->Buffer();
        const QByteArray savedNames = data->Names->Buffer();
        const QByteArray savedLog = data->Log->Buffer();
        ASSERT_TRUE(data->SaveCustomerFile());

        EXPECT_EQ(Stored(id, "hexpar").toByteArray(), savedImage);
        EXPECT_EQ(Stored(id, "User_names").toByteArray(), c.base64Names ? EncodeBase64(savedNames) : savedNames);
        EXPECT_EQ(Stored(id, "Log").toByteArray(), savedLog);
        EXPECT_EQ(Stored(id, "id_cust").toInt(), id);

        // Runs the data-change handler directly, so the blocks are checked after another pass over
        // the saved record. For the Base64 types this also shows that the stored text decodes to
        // the same names.
        data->CustomerSDataChange(nullptr);
        EXPECT_EQ(data->ParData->Buffer(), savedImage);
        EXPECT_EQ(data->Names->Buffer(), savedNames);
        EXPECT_EQ(data->Log->Buffer(), savedLog);
        EXPECT_FALSE(data->IsModified());
    }
}

// Covers stored values that don't have the exact size or form of their type. Short images are
// filled with zeros, short names with blanks on types 1 and 2 but with 0xFF on type 10, and a null
// column gives a block made of filling alone.
TEST_F(RecordTest, TheLoadTakesStoredFilesAsTheyWereWritten)
{
    struct Case {
        const char* what;
        QVariant type;
        QVariant image;
        QVariant names;
        QVariant log;
        int expectType;
        QByteArray expectImage;
        QByteArray expectNames;
        int expectLogRecords;
        bool sizeTold = false;  // the image does not fit the type: the installer is told
    };
    const QByteArray raw300 = Pattern(300, 1);
    const QByteArray decoded = Pattern(450, 2);  // 600 characters of Base64
    // The zero at position 40 has 19 more bytes behind it. They must survive the load, and the 465
    // blanks that bring the names to 525 must come after position 59, not after position 40.
    QByteArray zeroAt40 = QByteArray(60, 'a');
    zeroAt40[40] = '\0';
    const Case cases[] = {
        {"Base64 names of a wireless file", 10, QVariant(), EncodeBase64(decoded), QVariant(), 10, QByteArray(4096, '\0'),
         decoded + QByteArray(9444 - 450, char(0xFF)), 0},
        {"raw names of a wireless file", 10, QVariant(), raw300, QVariant(), 10, QByteArray(4096, '\0'),
         raw300 + QByteArray(9444 - 300, char(0xFF)), 0},
        {"names with a zero byte keep what follows it", 2, QByteArray(100, 'x'), zeroAt40, QVariant(), 2,
         QByteArray(100, 'x') + QByteArray(400, '\0'), zeroAt40 + QByteArray(525 - 60, ' '), 0, true},
        {"no panel type", QVariant(), Pattern(200), QVariant(), QVariant(), 1, Pattern(118), QByteArray(140, ' '), 0, true},
        {"a log that ends in a broken record", 2, QVariant(), QVariant(), Pattern(12), 2, QByteArray(500, '\0'),
         QByteArray(525, ' '), 2},
    };
    // Two rows rest on the type alone: a record without a type is loaded as type 1, so its 200
    // image bytes are cut to 118, and a 12-byte log on 5-byte records counts as two records, the
    // last two bytes making none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = Add({2, c.what, c.type, c.image, c.names, c.log, "S2.10"});
        // An answer is queued just for the rows that expect a message. AllAnswersUsed then fails
        // if the message did not come, which the loaded bytes alone would not show.
        if (c.sizeTold)
            prompter.AnswerMessage(mrOk);
        ASSERT_TRUE(data->OpenCustomerFile(id));
        EXPECT_TRUE(prompter.AllAnswersUsed());
        EXPECT_EQ(data->CPType, c.expectType);
        EXPECT_EQ(data->ParData->Buffer(), c.expectImage);
        EXPECT_EQ(data->SnapshotBuf, c.expectImage) << "the snapshot covers the whole block";
        EXPECT_EQ(data->Names->Buffer(), c.expectNames);
        EXPECT_EQ(data->Log->Length(), c.expectLogRecords);
        EXPECT_FALSE(data->IsModified());
    }
    // While a save switches snapshots off, a load keeps the snapshot it had.
    const QByteArray kept = *data->SnapshotBuf;
    data->TrackChanges = false;
    // The last row of the table left a snapshot of 500 zero bytes. This image has the same length,
    // so the comparison below turns on the contents and would notice a snapshot taken anew.
    ASSERT_TRUE(data->OpenCustomerFile(Add({2, "Other", 2, Pattern(500, 9), QVariant(), QVariant(), "S2.10"})));
    EXPECT_EQ(data->SnapshotBuf, kept);
}

// The image is sized to the panel type whatever the record holds; the installer is told once
// when such a file opens, and a save drops stored bytes only after that word.
TEST_F(RecordTest, AnImageThatDoesNotFitItsTypeIsToldOnceAndNoSaveDropsBytesUntold)
{
    const QByteArray longImage = Pattern(800, 4);
    // Type 14 holds 742 bytes, so 58 of the 800 stored ones do not fit. Those 58 bytes are what
    // the rest of the test follows: dropped after the message here, kept in the quiet case at the
    // end.
    const int cut = Add({2, "Long", 14, longImage, QVariant(), QVariant(), "S2.10"});
    prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(data->OpenCustomerFile(cut));
    ASSERT_EQ(prompter.Messages().size(), 1);
    EXPECT_EQ(prompter.Messages().last().text,
              "The parameter image stored in 'Long' holds 800 bytes, but a panel of this type holds 742.\n"
              "Only the first 742 bytes are shown; saving the file keeps only those.");
    EXPECT_EQ(data->ParData->Buffer(), longImage.left(742));
    // A further data change on the same record must load it without a second message. No answer is
    // queued for one, and the count of messages stays at 1.
    data->CustomerSDataChange(nullptr);
    EXPECT_EQ(prompter.Messages().size(), 1) << "told once";
    data->ParData->Bytes()[3] ^= 0x11;
    data->ParData->SetModified(true);
    ASSERT_TRUE(data->SaveCustomerFile());
    // The installer has been told, so the save may now store the 742-byte block alone and the 58
    // bytes past it are gone from the column.
    EXPECT_EQ(Stored(cut, "hexpar").toByteArray(), data->ParData->Buffer());

    const int shortOne = Add({2, "Short", 2, Pattern(100, 6), QVariant(), QVariant(), "S2.10"});
    prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(data->OpenCustomerFile(shortOne));
    ASSERT_EQ(prompter.Messages().size(), 2);
    EXPECT_EQ(prompter.Messages().last().text,
              "The parameter image stored in 'Short' holds 100 bytes, but a panel of this type holds 500.\n"
              "The missing bytes are shown as 0; saving the file stores 500 bytes.");

    // Images of the older type-6 firmware keep their own size, a new file has no image, and a
    // type without an image shows none.
    for (const QVariant& image : {QVariant(Pattern(3168, 7)), QVariant(Pattern(4090, 8)), QVariant()}) {
        // None of these three opens has an answer queued, and the count of messages checked after
        // them is still 2. Sizes of 3168 and 4090 bytes are therefore accepted for type 6 without
        // a word, as is a null image, whose name reads 0 bytes.
        const QString name = QStringLiteral("Type 6 of %1 bytes").arg(image.toByteArray().size());
        ASSERT_TRUE(data->OpenCustomerFile(Add({2, name, 6, image, QVariant(), QVariant(), "S2.05"})));
    }
    ASSERT_TRUE(data->OpenCustomerFile(Add({2, "Type 13", 13, Pattern(100), QVariant(), QVariant(), ""})));
    EXPECT_EQ(prompter.Messages().size(), 2);

    // Nobody was told: the save keeps what lies past the type's size.
    data->Quiet = true;
    const int quiet = Add({2, "Quiet", 14, longImage, QVariant(), QVariant(), "S2.10"});
    ASSERT_TRUE(data->OpenCustomerFile(quiet));
    data->ParData->Bytes()[3] ^= 0x11;
    data->ParData->SetModified(true);
    ASSERT_TRUE(data->SaveCustomerFile());
    // The stored value is the edited 742-byte block followed by the 58 bytes that were never
    // shown, 800 bytes again. The edit is saved and the part nobody was told about is not lost.
    EXPECT_EQ(Stored(quiet, "hexpar").toByteArray(), data->ParData->Buffer() + longImage.mid(742));
    EXPECT_EQ(prompter.Messages().size(), 2);
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// The rows run in order on one module, and some expect what the row before them left: type 13
// keeps the address and names of type 2, and the refused type 99 keeps everything of the row
// without a type. Moving or inserting a row can change what its neighbours must expect.
TEST_F(RecordTest, PanelTypesGiveTheBlocksTheirLayoutAndTheMapsRules)
{
    TParameterTarsel tarsel;
    TParameterTarselOrig orig;
    TParameterTarselXL xl;
    struct Case {
        QVariant type;
        const char* version;
        bool known;
        int cpType;
        const char* address;
        int image;
        int names;
        int logRecord;
        int family;
        bool tarselCode;
    } cases[] = {
        {2, "S2.10", true, 2, "0xB600", 500, 525, 5, 2, true},
        // Types without an image keep the previous layout; only the image and log follow.
        {13, "", true, 13, "0xB600", 0, 525, 5, 2, true},
        {8, "S1124", true, 8, "0", 158, 140, 8, 1, false},
        {8, "S1023", true, 8, "0", 158, 140, 5, 1, false},
        {8, "S112", true, 8, "0", 158, 140, 5, 1, false},
        {9, "S1x24", true, 9, "0", 158, 140, 5, 1, false},
        {12, "S2.10", true, 12, "0xB600", 500, 653, 5, 2, true},
        {6, "S2.11", true, 6, "0", 4096, 15, 8, 2, false},
        {QVariant(), "", true, 1, "0", 118, 140, 5, 1, false},
        // An unknown type is refused and changes nothing.
        {99, "", false, 1, "0", 118, 140, 5, 1, false},
    };
    for (const Case& c : cases) {
        // Type 8 shows that the version counts as well as the type: S1124 gives 8-byte log
        // records, S1023 and S112 give 5-byte ones. The version is in the trace because the type
        // alone would not tell these rows apart.
        SCOPED_TRACE(c.type.toString().toStdString() + " " + c.version);
        EXPECT_EQ(data->SelectCPType(c.type, c.version), c.known);
        EXPECT_EQ(data->CPType, c.cpType);
        EXPECT_EQ(data->ParData->Address(), c.address);
        EXPECT_EQ(data->ParData->Length(), c.image);
        EXPECT_EQ(data->Names->Length(), c.names);
        EXPECT_EQ(data->Log->RecordLength(), c.logRecord);
        EXPECT_EQ(data->ParamFamily, c.family);
        // The access-code parameter must be the very object that the map created above holds, so
        // pointers are compared. Rows without the code expect null, which also shows that a change
        // of type clears the earlier one.
        EXPECT_EQ(data->AccessCodeParam.data(), c.tarselCode ? tarsel.Param("AccCodePravel") : nullptr);
    }
    // The access-code editor takes the character rules of the panel's access code.
    data->SelectCPType(5, "S2.10");
    const TParameter* code = tarsel.Param("AccCodePravel");
    EXPECT_EQ(data->Pravel_PCode->CharConvert(), code->CharConvert());
    EXPECT_EQ(data->Pravel_PCode->MaxLength(), code->MaxLength());
    EXPECT_EQ(data->Pravel_PCode->Range(), code->Range());
    EXPECT_EQ(data->Pravel_PCode->CharLength(), cl4Bits);
}

TEST_F(RecordTest, AFileOfAnUnknownPanelTypeIsNotLoadedAndTheOpenFileStays)
{
    const QByteArray image = Pattern(500, 2);
    const QByteArray names = Pattern(525, 4);
    const int shop = Add({2, "Shop", 2, image, names, QVariant(), "S2.10"});
    ASSERT_TRUE(data->OpenCustomerFile(shop));
    // Both blocks of this file are larger than those of the open one, 800 and 900 bytes against
    // 500 and 525, so even a load that stopped halfway would show in the sizes.
    const int future = Add({2, "Future", 99, Pattern(800, 1), Pattern(900, 1), QVariant(), "S9.00"});
    // Used after both ways of reaching the unsupported file, the refused open and the plain move
    // of the table, because the blocks must be untouched in either case.
    const auto shopStaysOpen = [&] {
        EXPECT_EQ(data->CPType, 2);
        EXPECT_EQ(data->ParData->Address(), "0xB600");
        EXPECT_EQ(data->ParData->Buffer(), image);
        EXPECT_EQ(data->Names->Buffer(), names);
        EXPECT_FALSE(data->IsModified());
    };

    prompter.AnswerMessage(mrOk);
    EXPECT_FALSE(data->OpenCustomerFile(future));
    ASSERT_EQ(prompter.Messages().size(), 1);
    EXPECT_EQ(prompter.Messages()[0].text, "The file 'Future' cannot be opened: its panel type 99 is not supported.");
    // After the refusal the table stands on the old file again and the lock on the refused one is
    // not held. Otherwise an edit could go to the wrong record, or the file would stay closed to
    // other workstations.
    EXPECT_EQ(data->CurCustId, shop);
    EXPECT_EQ(data->Customer->Value("id_cust").toInt(), shop);
    EXPECT_FALSE(data->Locks->HeldByMe("customer", future));
    shopStaysOpen();

    // Whatever moves the table onto the file, its bytes never reach the blocks.
    prompter.AnswerMessage(mrOk);
    // Here the move itself succeeds, so the table now stands on the unsupported file while the
    // blocks still belong to the open one. The message is the same as for the refused open.
    ASSERT_TRUE(data->Customer->Locate("id_cust", future));
    ASSERT_EQ(prompter.Messages().size(), 2);
    EXPECT_EQ(prompter.Messages()[1].text, prompter.Messages()[0].text);
    shopStaysOpen();
}

TEST_F(RecordTest, AFullDiskWhileTheFilesLockIsWrittenIsToldAsSuchAndTheOpenFileStays)
{
    const QByteArray image = Pattern(500, 3);
    const int shop = Add({2, "Shop", 2, image, QVariant(), QVariant(), "S2.10"});
    ASSERT_TRUE(data->OpenCustomerFile(shop));
    const int home = Add({2, "Home", 5, Pattern(500, 4), QVariant(), QVariant(), "S2.10"});
    prompter.AnswerMessage(mrOk);
    {
        // The limit lasts for this inner block alone. It has to end before the second attempt
        // below, which needs to write the lock.
        FileSizeLimit full(0);
        EXPECT_FALSE(data->OpenCustomerFile(home));
    }
    ASSERT_EQ(prompter.Messages().size(), 1);
    EXPECT_EQ(prompter.Messages()[0].text,
              QString("The file 'Home' cannot be opened.\nThe database '%1' cannot be written: there is no room left "
                      "on the disk.")
                  .arg(data->Data.Path()));
    EXPECT_EQ(data->CurCustId, shop);
    EXPECT_EQ(data->CPType, 2);
    EXPECT_EQ(data->ParData->Buffer(), image);
    // With room on the disk again the file opens.
    EXPECT_TRUE(data->OpenCustomerFile(home));
    EXPECT_EQ(data->CPType, 5);
}

// The parameter code page belongs to the kind of panel: it survives the change from type 10 to 15
// but returns to 0 on a change to type 6 and again to type 2. Types 6 and 2 share ParamFamily 2 in
// the layout test, so that number alone does not decide the reset.
TEST_F(RecordTest, AFileOfAnotherFamilyNeverKeepsTheCodePageOfTheLastOne)
{
    data->SelectCPType(10, "S5.02.10");
    SetParamCodePage(936);
    data->SelectCPType(15, "S4.10.00");
    EXPECT_EQ(ParamCodePage(), 936) << "the same wireless family keeps its language";
    data->SelectCPType(6, "S2.11");
    EXPECT_EQ(ParamCodePage(), 0);
    SetParamCodePage(1251);
    data->SelectCPType(2, "S2.10");
    EXPECT_EQ(ParamCodePage(), 0);
}

TEST_F(RecordTest, ALogKeepsItsBytesWhenTheTypeChangesItsRecordLength)
{
    data->SelectCPType(6, "S2.11");
    // Forty bytes divide evenly by both record lengths: five records of 8 bytes on type 6, eight
    // records of 5 bytes on type 2. The change of type thus alters the count and no byte.
    data->Log->SetBuffer(Pattern(40));
    data->SelectCPType(6, "S2.11");
    EXPECT_EQ(data->Log->Buffer(), Pattern(40));
    data->SelectCPType(2, "S2.10");
    EXPECT_EQ(data->Log->Buffer(), Pattern(40));
    EXPECT_EQ(data->Log->Length(), 8);
}

// A parameter map finds the block its parameters read from, whether the map or the module is
// created first. The early map lives through the start and the end of the module, so its
// parameters must be switched to the module's blocks and back.
TEST_F(RecordTest, TheMapsUseTheModulesBlocksWhicheverCameFirst)
{
    // Maps created before the module, as tests and tools may do.
    data.reset();
    auto early = std::make_unique<TParameterTarsel>();
    TDataInfo* standIn = early->Param("UserName")->DataInfo();
    ASSERT_NE(standIn, nullptr);
    StartData();
    EXPECT_EQ(early->Param("UserName")->DataInfo(), data->Names);
    EXPECT_EQ(early->Param("ZoLCD")->DataInfo(), data->ParData);
    TParameterTarselXL late;
    EXPECT_EQ(late.Param("UserName")->DataInfo(), data->Names);
    // When the module goes, they fall back to the stand-ins instead of pointing nowhere.
    data.reset();
    EXPECT_EQ(early->Param("UserName")->DataInfo(), standIn);
}

TEST_F(RecordTest, SavingAnUntitledFileIsRefusedAndAFailedInsertNeverReKeysAStoredFile)
{
    const int shop = Add({2, "Shop", 2, Pattern(500), QVariant(), QVariant(), "S2.10"});
    const int stored = Count();

    // An untitled new record.
    data->Customer->Append();
    // The record gets a library but no name, which is the condition the save refuses. It stays in
    // the insert after the refusal, so the name can be filled in below and the save tried again.
    data->Customer->FieldByName("id_lib").SetAsInteger(2);
    prompter.AnswerMessage(mrOk);
    EXPECT_FALSE(data->SaveCustomerFile());
    EXPECT_EQ(prompter.Messages().last().text, MsgText(24));
    // Quiet silences the numbered messages of ShowMsg, not this refusal.
    data->Quiet = true;
    // An answer is queued even though Quiet is set, because this refusal is still shown; the count
    // of 2 below confirms it.
    prompter.AnswerMessage(mrOk);
    EXPECT_FALSE(data->SaveCustomerFile());
    EXPECT_EQ(prompter.Messages().size(), 2);
    data->Quiet = false;

    // Named as a file of its library: refused, and the insert is given up.
    data->Customer->FieldByName("name_cust").SetAsString("SHOP");
    prompter.AnswerMessage(mrOk);
    EXPECT_FALSE(data->SaveCustomerFile());
    EXPECT_EQ(prompter.Messages().last().text, "File has been opened by another user. Access denied.");
    // Leaving the insert matters for the next save. If the record were still being inserted,
    // opening and saving the stored file could give the pending row's key to the wrong record.
    EXPECT_EQ(data->Customer->State(), db::DataSetState::Browse);
    EXPECT_EQ(Count(), stored);

    // The stored file saved next keeps its key.
    ASSERT_TRUE(data->OpenCustomerFile(shop));
    data->ParData->Bytes()[0] = 0x42;
    data->ParData->SetModified(true);
    ASSERT_TRUE(data->SaveCustomerFile());
    EXPECT_EQ(Count(), stored);
    EXPECT_EQ(Stored(shop, "hexpar").toByteArray().at(0), 0x42);
    EXPECT_EQ(data->Customer->Value("id_cust").toInt(), shop);
    // A save stamps DTime with the test clock's local time in the packed DOS form, so the exact
    // value can be expected.
    EXPECT_EQ(Stored(shop, "DTime").toInt(), DosDateTime(clock.LocalNow()));

    // An untitled record left for another file is given up, not stored.
    const int other = Add({2, "Other", 5, QVariant(), QVariant(), QVariant(), "S2.10"});
    data->Customer->Append();
    data->Customer->FieldByName("id_lib").SetAsInteger(2);
    data->Customer->FieldByName("comment").SetAsString("typed");
    ASSERT_TRUE(data->OpenCustomerFile(other));
    // The one extra row is the file that Add stored. The untitled record, although a comment had
    // been typed into it, left none.
    EXPECT_EQ(Count(), stored + 1);
    EXPECT_EQ(data->CPType, 5);
}

TEST_F(RecordTest, AFailureWhileReplacingAFileLeavesTheOldFile)
{
    const int old = Add({2, "Shop", 2, Pattern(500, 1), QVariant(), QVariant(), "S2.10"});
    const int model = Add({2, "Model", 5, Pattern(500, 2), QVariant(), QVariant(), "S2.10"});
    // The trigger is created after both files are stored, as it would also stop Add from inserting
    // the first 'Shop'. It fires on the insert of the replacement, the point where losing the old
    // file would do harm.
    data->Data.Exec("CREATE TRIGGER injected BEFORE INSERT ON customer WHEN NEW.name_cust = 'Shop' "
                    "BEGIN SELECT RAISE(ABORT, 'injected write failure'); END");
    // A copy goes into the library that Librarys stands on, as the copy test below shows with
    // library 3. Standing on library 2 puts the replacement beside the file it replaces.
    ASSERT_TRUE(data->Librarys->Locate("id_lib", 2));

    ASSERT_TRUE(data->OpenCustomerFile(model));
    data->CopyRecordToNew();
    data->Customer->FieldByName("name_cust").SetAsString("Shop");
    prompter.AnswerMessage(mrOk);
    EXPECT_FALSE(data->ReplaceCustomerFile(old));
    EXPECT_TRUE(prompter.Messages().last().text.contains("injected write failure"));
    EXPECT_EQ(data->Customer->State(), db::DataSetState::Browse);
    EXPECT_EQ(Stored(old, "hexpar").toByteArray(), Pattern(500, 1));
    // One row of that name with its old image means that neither half of the replacement stayed:
    // the old file was not removed and no new one was added.
    EXPECT_EQ(Count("name_cust = 'Shop'"), 1);

    // Without the failure the new file takes the old one's place in one step.
    data->Data.Exec("DROP TRIGGER injected");
    ASSERT_TRUE(data->OpenCustomerFile(model));
    data->CopyRecordToNew();
    data->Customer->FieldByName("name_cust").SetAsString("Shop");
    ASSERT_TRUE(data->ReplaceCustomerFile(old));
    EXPECT_FALSE(Stored(old, "id_cust").isValid());
    EXPECT_EQ(data->Data.Scalar("SELECT id_s_type FROM customer WHERE name_cust = 'Shop'").toInt(), 5);
    EXPECT_EQ(data->Customer->Value("name_cust").toString(), "Shop");

    // A file another workstation holds is not replaced.
    const int held = data->Data.Scalar("SELECT id_cust FROM customer WHERE name_cust = 'Shop'").toInt();
    ASSERT_TRUE(data->OpenCustomerFile(model));
    // A second connection to the same database file with its own lock table stands for the other
    // workstation. Its lock must be in place before the replacement is tried.
    db::Database other;
    other.Open(data->Data.Path());
    db::RecordLocks theirs(other);
    ASSERT_TRUE(theirs.Lock("customer", held));
    data->CopyRecordToNew();
    data->Customer->FieldByName("name_cust").SetAsString("Shop");
    prompter.AnswerMessage(mrOk);
    EXPECT_FALSE(data->ReplaceCustomerFile(held));
    EXPECT_EQ(prompter.Messages().last().text, "File has been opened by another user. Access denied.");
    EXPECT_TRUE(Stored(held, "id_cust").isValid());
}

TEST_F(RecordTest, AStoredFileThatCannotBeWrittenKeepsItsEditsForAnotherTry)
{
    const int shop = Add({2, "Shop", 2, Pattern(500, 1), QVariant(), QVariant(), "S2.10"});
    ASSERT_TRUE(data->OpenCustomerFile(shop));
    data->Data.Exec("CREATE TRIGGER injected BEFORE UPDATE ON customer "
                    "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    data->ParData->Bytes()[3] = 0x77;
    data->ParData->SetModified(true);
    prompter.AnswerMessage(mrOk);
    EXPECT_FALSE(data->SaveCustomerFile());
    EXPECT_EQ(prompter.Messages().last().type, MsgDlgType::Error);
    EXPECT_EQ(data->Customer->State(), db::DataSetState::Browse);
    EXPECT_EQ(Stored(shop, "hexpar").toByteArray(), Pattern(500, 1));
    // The modified mark and the edited byte must outlast the failed save. The second save below is
    // made without another edit, so it succeeds only because both are still there.
    EXPECT_TRUE(data->ParData->Modified());
    EXPECT_EQ(data->ParData->Bytes()[3], 0x77);

    data->Data.Exec("DROP TRIGGER injected");
    ASSERT_TRUE(data->SaveCustomerFile());
    EXPECT_EQ(Stored(shop, "hexpar").toByteArray().at(3), 0x77);
}

// A discarded new record has no stored image any more, so the image only loses its mark; the
// names come back from the record, and a file the table went back to gives its image back.
TEST_F(RecordTest, ACopyBecomesANewFileAndADiscardPutsTheStoredBlocksBack)
{
    const QByteArray names = WithZeroAndFF(Pattern(1248, 4));
    const int model = Add({2, "Model", 14, Pattern(742, 3), names, Pattern(10), "S2.10"});
    data->Data.Exec("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES ('Jones', 3, 'jones')");
    // The library was inserted with plain SQL, which the open data set does not know of until it
    // is refreshed; Locate would not find it before that.
    data->Librarys->Refresh();
    ASSERT_TRUE(data->Librarys->Locate("id_lib", 3));
    ASSERT_TRUE(data->OpenCustomerFile(model));

    data->CopyRecordToNew();
    EXPECT_TRUE(data->IsModified()) << "a record being inserted is unsaved";
    EXPECT_FALSE(data->IsDefaultFile);
    EXPECT_EQ(data->CPType, 14);
    data->ParData->Bytes()[0] = 0x11;
    data->ParData->SetModified(true);
    data->Names->Bytes()[0] = 'Z';
    data->Names->SetModified(true);
    data->DiscardChanges();
    // The new record has no stored image to go back to, so byte 0 keeps the edit 0x11 and the rest
    // stays the model's. The names do come back, without the 'Z'.
    EXPECT_EQ(data->ParData->Buffer(), char(0x11) + Pattern(742, 3).mid(1));
    EXPECT_EQ(data->Names->Buffer(), names);
    EXPECT_FALSE(data->ParData->Modified());
    EXPECT_FALSE(data->Names->Modified());
    EXPECT_TRUE(data->Customer->FieldByName("id_s_type").IsNull());
    EXPECT_EQ(data->Customer->FieldByName("DialDly").AsString(), "30");
    // Cancel puts the table back on the model, which has a stored image. The same DiscardChanges
    // now restores the image in full, the 0x11 of the first round included.
    data->Customer->Cancel();
    data->ParData->Bytes()[0] = 0x22;
    data->ParData->SetModified(true);
    data->DiscardChanges();
    EXPECT_EQ(data->ParData->Buffer(), Pattern(742, 3));
    EXPECT_FALSE(data->ParData->Modified());

    data->CopyRecordToNew();
    data->Customer->FieldByName("name_cust").SetAsString("Copy");
    ASSERT_TRUE(data->SaveCustomerFile());
    const int copy = data->Customer->Value("id_cust").toInt();
    // The copy has its own key and lies in library 3, the library chosen above, although the model
    // is in library 2. Its blocks equal the model's, so nothing of the discarded edits got
    // through.
    EXPECT_NE(copy, model);
    EXPECT_EQ(Stored(copy, "id_lib").toInt(), 3);
    EXPECT_EQ(Stored(copy, "hexpar").toByteArray(), Pattern(742, 3));
    EXPECT_EQ(Stored(copy, "User_names").toByteArray(), names);
    EXPECT_EQ(Stored(copy, "Log").toByteArray(), Pattern(10));
    EXPECT_EQ(Stored(copy, "Default").toInt(), 0);
}

}  // namespace
