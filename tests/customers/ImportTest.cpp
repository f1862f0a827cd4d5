// Customer files from outside the database: parameter files read back byte for byte for every
// panel type, the older generation's ".exp" and ".lib" files built here from their layouts, and
// the duplicate, passcode and lock rules of storing an import.

#include "DialogFixture.h"
#include "OlderFormats.h"

#include "customers/Import.h"
#include "customers/ParamFile.h"
#include "foundation/Utils.h"
#include "foundation/scramble/ScrambleText.h"
#include "params/ImageLayout.h"

#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>

#include <memory>
#include <vector>

namespace pravel {
namespace {

using namespace test;

// The step of 7 shares no factor with 256, so the pattern repeats only after 256 bytes, and a
// block that is shifted or cut shows up in a comparison. With seed 3 it begins 3, 10, 17.
QByteArray Bytes(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + seed) & 0xFF);
    return b;
}

void putInt32(QByteArray& out, qint64 value)
{
    // The value is narrowed to 32 bits and written low byte first, so -5 becomes FB FF FF FF.
    // Lengths are passed as qint64 so that a test can also write negative or huge ones.
    const quint32 v = quint32(qint32(value));
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// A parameter file laid out by hand: layout word, type, lengths, the header (scrambled, or for the
// older layout lowered by the constant with the type after it), the image.
QByteArray HandMadeFile(qint64 word, int type, const QList<qint64>& lengths, QByteArray header, const QByteArray& image)
{
    QByteArray out;
    putInt32(out, word);
    if (word < 0)
        putInt32(out, type);
    // In the older layout the layout word is itself the first length, so the list is written from
    // its second entry. Word 4 with {4, 3, 5, 2, 2} gives 4, 3, 5, 2, 2 in the file, with no 4
    // repeated.
    for (qsizetype i = word < 0 ? 0 : 1; i < lengths.size(); ++i)
        putInt32(out, lengths[i]);
    if (word < 0) {
        // Both branches change the header in place. It is passed by value, so the caller's array
        // can serve for further files.
        ScrambleText(reinterpret_cast<std::uint8_t*>(header.data()), size_t(header.size()), true);
        out += header;
    } else {
        for (char& b : header)
            b = char(uchar(b) - kOlderHeaderOffset);
        out += header;
        putInt32(out, type);
    }
    return out + image;
}

ParamFileContents Sample(int type, const QString& version, int imageSize, int namesSize, int logSize)
{
    ParamFileContents c;
    c.passcode = "Pq7rs2";
    c.panelType = type;
    c.fileName = "Corner Shop";
    c.telephone = "0123 4567";
    c.version = version.toLatin1();
    c.comment = "back door sticks";
    c.dialDelay = "12";
    c.names = Bytes(namesSize, 3);
    // Types 1 and 4 carry no cellular text. Reexported leaves it out for the same two types, and
    // the byte comparison of the round trip depends on the two agreeing.
    if (type != 1 && type != 4)
        c.cellular = "TRUE";
    c.log = Bytes(logSize, 5);
    // The log time is set only along with a log, so a sample without log bytes has an empty time
    // text.
    if (logSize > 0)
        c.logTime = LogTimeText(DosDateTime(QDateTime(QDate(2025, 3, 4), QTime(10, 20, 30))));
    c.city = "Springfield";
    c.address = "1 Main St";
    c.email = "shop@example.org";
    // The type seeds the image, so images of different panel types differ from their first byte.
    c.image = Bytes(imageSize, type);
    return c;
}

// Takes the place of PanelTypeListed in the tests that only read, which therefore need no
// database. Type 13 is accepted here, so its row in the fault table gets as far as the missing
// image instead of stopping at the unknown type.
bool Listed(int type)
{
    return type >= 1 && type <= 15;
}

// --- reading --------------------------------------------------------------------------------------

TEST(ParamFileRead, EveryMalformedHeaderIsRefusedWithItsFault)
{
    // Six bytes of passcode, four of name and five of version: the lengths {4, 0, 5, 0, 0} account
    // for exactly these 15 bytes. Rows that use them are therefore sound up to the one fault they
    // name.
    const QByteArray header = QByteArray("Pq7rs2") + "ShopS2.13";
    const QByteArray image(500, 'x');
    struct Row {
        const char* what;
        QByteArray bytes;
        ParamFileFault fault;
    };
    // The first row adds up to 0x7FFFFFFF + 0x7FFFFFFF + 2 = 2^32, which a 32-bit sum would see as
    // 0. The header cut short has 28 bytes of layout word, type and five lengths, then 15 of
    // header; keeping 38 of these 43 loses the version text.
    const QList<Row> rows = {
        {"lengths that wrap round in 32 bits",
         HandMadeFile(-10, 2, {0x7FFFFFFF, 0x7FFFFFFF, 2, 0, 0, 0, 0, 0, 0, 0}, header, image), ParamFileFault::Lengths},
        {"a length past the end", HandMadeFile(-5, 2, {4, 0, 5, 0, 100000}, header, image), ParamFileFault::Lengths},
        {"a negative length", HandMadeFile(-5, 2, {4, 0, 5, -1, 0}, header, image), ParamFileFault::Lengths},
        {"four length fields", HandMadeFile(-4, 2, {4, 0, 5, 0}, header, image), ParamFileFault::Layout},
        {"fifty-one length fields", HandMadeFile(-51, 2, QList<qint64>(51, 0), header, image), ParamFileFault::Layout},
        {"an unknown panel type", HandMadeFile(-5, 99, {4, 0, 5, 0, 0}, header, image), ParamFileFault::UnknownType},
        {"a type without image", HandMadeFile(-5, 13, {4, 0, 5, 0, 0}, header, image), ParamFileFault::NoImage},
        {"no version text", HandMadeFile(-5, 2, {4, 5, 0, 0, 0}, header, image), ParamFileFault::NoVersion},
        {"an image one byte short", HandMadeFile(-5, 2, {4, 0, 5, 0, 0}, header, image.left(499)), ParamFileFault::ImageSize},
        {"a byte after the image", HandMadeFile(-5, 2, {4, 0, 5, 0, 0}, header, image + 'z'), ParamFileFault::ImageSize},
        {"a type-6 image of 4000 bytes", HandMadeFile(-5, 6, {4, 0, 5, 0, 0}, header, QByteArray(4000, 'x')),
         ParamFileFault::ImageSize},
        {"a header cut short", HandMadeFile(-5, 2, {4, 0, 5, 0, 0}, header, QByteArray()).left(38),
         ParamFileFault::Truncated},
        {"three bytes", QByteArray("abc"), ParamFileFault::Truncated},
    };
    for (const Row& row : rows) {
        ParamFileContents c;
        EXPECT_EQ(ReadParamFile(row.bytes, c, Listed), row.fault) << row.what;
    }
}

TEST(ParamFileRead, OlderLayoutSevenPiecesAndEveryType6ImageSizeAreRead)
{
    ParamFileContents c;
    // The lengths cut the text after the passcode into "Shop", "555", "S2.13", "hi" and "30". The
    // leading 4 is both the layout word and the length of the name.
    const QByteArray older =
        HandMadeFile(4, 2, {4, 3, 5, 2, 2}, QByteArray("Pq7rs2") + "Shop555S2.13hi30", QByteArray(500, 'i'));
    ASSERT_EQ(ReadParamFile(older, c, Listed), ParamFileFault::None);
    EXPECT_EQ(c.passcode, "Pq7rs2");
    EXPECT_EQ(c.fileName, "Shop");
    EXPECT_EQ(c.telephone, "555");
    EXPECT_EQ(c.version, "S2.13");
    EXPECT_EQ(c.comment, "hi");
    EXPECT_EQ(c.dialDelay, "30");
    EXPECT_EQ(c.image, QByteArray(500, 'i'));

    // Seven lengths add the names and the cellular text after the dial delay: "30", "abc",
    // "FALSE". No length stands for a log, so it has to read back empty.
    const QByteArray seven =
        HandMadeFile(-7, 2, {4, 0, 5, 0, 2, 3, 5}, QByteArray("Pq7rs2") + "ShopS2.1330abcFALSE", QByteArray(500, 'i'));
    ASSERT_EQ(ReadParamFile(seven, c, Listed), ParamFileFault::None);
    EXPECT_EQ(c.names, "abc");
    EXPECT_EQ(c.cellular, "FALSE");
    EXPECT_TRUE(c.log.isEmpty());

    // Three image sizes are valid for type 6, while the fault table has 4000 bytes refused for the
    // same type. The contents object is reused, so each read must replace the image of the one
    // before.
    for (const int size : {3168, 4090, 4096}) {
        const QByteArray file = HandMadeFile(-5, 6, {4, 0, 5, 0, 0}, QByteArray("Pq7rs2") + "ShopS2.13", QByteArray(size, 'i'));
        EXPECT_EQ(ReadParamFile(file, c, Listed), ParamFileFault::None) << size;
        EXPECT_EQ(c.image.size(), size);
    }
}

// --- storing ----------------------------------------------------------------------------------------

class ImportTest : public DialogTest {
protected:
    void SetUp() override
    {
        // The base comes first because the next line already uses data. Library 2 is the target of
        // the imports unless a test changes it.
        DialogTest::SetUp();
        data->CurLibId = 2;
    }

    bool Import(const ParamFileContents& c, bool askPasscode = false)
    {
        // The hook plays a user who cancels Save As, and counts how often it was asked, so a test
        // can tell a cancelled name from other refusals.
        ImportHooks hooks;
        hooks.saveAs = [this] {
            ++saveAsAsked;
            return false;
        };
        return CreateImportedCustomer(c, askPasscode, hooks);
    }

    void TearDown() override
    {
        // Ends helpers that a test left running, either because it never calls ReleaseHolds or
        // because an assertion made it return early. They work on this test's database, so they go
        // before the base fixture is taken down.
        for (auto& p : holds_) {
            p->kill();
            p->waitForFinished(5000);
        }
        holds_.clear();
        DialogTest::TearDown();
    }

    // Another workstation holds the record ("lock": a customer file, "locklib": a library).
    void Hold(const char* what, int id)
    {
        // A separate process does the locking, so the record is held from outside this program, as
        // it would be by another workstation.
        auto p = std::make_unique<QProcess>();
        p->start(BuildFile(QStringLiteral(CUSTOMERS_HELPER_NAME)), {what, data->Data.Path(), QString::number(id), "60000"});
        ASSERT_TRUE(p->waitForReadyRead(20000)) << p->readAllStandardError().constData();
        // The helper prints this line once it has the lock, and waiting for it keeps the import
        // from running ahead of the lock. A failed ASSERT leaves only this method; the calling
        // test goes on.
        ASSERT_EQ(p->readLine().trimmed(), "locked");
        // The process has to outlive this call: the destructor of a QProcess kills it, which would
        // end the hold at once.
        holds_.push_back(std::move(p));
    }
    void ReleaseHolds()
    {
        // Waiting after the kill makes sure the process is gone before the test tries its next
        // import.
        for (auto& p : holds_) {
            p->kill();
            p->waitForFinished(5000);
        }
        holds_.clear();
    }

    // The customer table as it stands, every column of every row.
    QString Table()
    {
        QString dump;
        // The fixed order makes two dumps comparable as plain strings. Equal dumps before and
        // after a refused import show that no row was added, removed or altered.
        QSqlQuery q = data->Data.Exec("SELECT * FROM customer ORDER BY id_cust");
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                dump += q.value(i).toString() + QLatin1Char('|');
            dump += QLatin1Char('\n');
        }
        return dump;
    }

    // What the export writes for the stored file, built from the record and the blocks.
    ParamFileContents Reexported(int id, const QByteArray& passcode)
    {
        // The cursor has to stand on the record, and the data change handler has to have run,
        // before the panel type and the block buffers are read below. The passcode comes from the
        // caller and is not read from the record.
        EXPECT_TRUE(data->Customer->Locate("id_cust", id));
        data->CustomerSDataChange(nullptr);
        const auto field = [&](const char* name) { return data->Customer->FieldByName(QLatin1String(name)).AsString().toLatin1(); };
        ParamFileContents c;
        c.passcode = passcode;
        c.panelType = data->CPType;
        c.fileName = field("name_cust");
        c.telephone = field("phone");
        c.version = field("Version");
        c.comment = field("comment");
        c.dialDelay = field("DialDly");
        c.names = data->Names->Buffer();
        if (c.panelType != 1 && c.panelType != 4)
            c.cellular = data->Customer->FieldByName("DialGSM").AsBoolean() ? "TRUE" : "FALSE";
        c.log = data->Log->Buffer();
        c.logTime = LogTimeText(data->Customer->FieldByName("LogDT").AsInteger());
        c.city = field("City");
        c.address = field("Address");
        c.email = field("EMail");
        c.image = data->ParData->Buffer();
        return c;
    }

    int saveAsAsked = 0;
    // Owns the running helpers; removing an entry ends its process and with it the hold.
    std::vector<std::unique_ptr<QProcess>> holds_;
};

TEST_F(ImportTest, AFileOfEveryPanelTypeComesBackByteForByte)
{
    for (int type = 1; type <= 15; ++type) {
        const QString version = type == 1 ? QStringLiteral("S1.30") : QStringLiteral("S2.%1").arg(type);
        // A size of 0 means that the type has no image, and such types are skipped because no file
        // can be made for them.
        const int imageSize = ParamFileImageSize(type, version.toLatin1(), 0);
        if (imageSize == 0)
            continue;
        // The type is selected first, since the lengths of the names and of a log record are asked
        // for right after it.
        ASSERT_TRUE(data->SelectCPType(type, version));
        const int namesSize = data->Names->Length();
        // Odd types get a log of three records and even types none, so both kinds of file make the
        // round trip. The maximum keeps the log from being empty where the record length is 0.
        const int logSize = type % 2 ? 3 * std::max(data->Log->RecordLength(), 1) : 0;
        ParamFileContents sent = Sample(type, version, imageSize, namesSize, logSize);
        // A name of its own for each type keeps the question about replacing a file from coming
        // up; the test ends by expecting no message at all.
        sent.fileName = "Shop " + QByteArray::number(type);
        const QByteArray file = ParamFileBytes(sent);

        ParamFileContents read;
        ASSERT_EQ(ReadParamFile(file, read, PanelTypeListed), ParamFileFault::None) << type;
        AnswerPasscode("Pq7rs2");
        ASSERT_TRUE(Import(read, true)) << type;
        const int id = data->Customer->FieldByName("id_cust").AsInteger();
        EXPECT_EQ(Stored(id, "id_lib").toInt(), 2);
        // Comparing whole files checks all the fields at once, their order and lengths included. A
        // field lost in storing changes the bytes.
        EXPECT_EQ(ParamFileBytes(Reexported(id, "Pq7rs2")), file) << "type " << type;
    }
    EXPECT_TRUE(prompter.AllAnswersUsed());
    EXPECT_TRUE(prompter.MessageTexts().isEmpty()) << prompter.MessageTexts().join('\n').toStdString();
}

TEST_F(ImportTest, ShortBlocksArePaddedAndTheDialDelayFallsBackTo30)
{
    struct Row {
        QByteArray delay;
        int stored;
    };
    // Empty, non-numeric and negative delays become 30, but 0 is a valid delay and stays 0.
    const QList<Row> rows = {{"", 30}, {"abc", 30}, {"-5", 30}, {"0", 0}, {"12", 12}};
    int n = 0;
    for (const Row& row : rows) {
        ParamFileContents c = Sample(2, "S2.13", 100, 10, 0);
        c.fileName = "Delay " + QByteArray::number(++n);
        c.dialDelay = row.delay;
        ASSERT_TRUE(Import(c));
        const int id = data->Customer->FieldByName("id_cust").AsInteger();
        EXPECT_EQ(Stored(id, "DialDly").toInt(), row.stored) << row.delay.constData();
        // The image had 100 of the 500 bytes this type needs. The missing 400 are filled with
        // zeros, whereas the names below are filled with spaces.
        const QByteArray image = Stored(id, "hexpar").toByteArray();
        ASSERT_EQ(image.size(), 500);
        EXPECT_EQ(image.left(100), c.image);
        EXPECT_EQ(image.mid(100), QByteArray(400, '\0'));
        const QByteArray names = Stored(id, "User_names").toByteArray();
        EXPECT_EQ(names.left(10), c.names);
        EXPECT_EQ(names.mid(10), QByteArray(names.size() - 10, ' '));
    }
}

TEST_F(ImportTest, ASameNamedFileIsReplacedOnlyWhenTheNewOneIsStored)
{
    StoredFile shop;
    shop.name = "Corner Shop";
    shop.type = 2;
    shop.image = Pattern(500);
    shop.version = "S2.13";
    const int old = Add(shop);
    ParamFileContents c = Sample(2, "S2.13", 500, 10, 0);
    // Differs from the stored name only in letter case, which still counts as the same file. The
    // question quotes the name as the new file spells it.
    c.fileName = "CORNER shop";

    // No keeps the old file.
    const QString before = Table();
    prompter.AnswerMessage(mrNo);
    EXPECT_FALSE(Import(c));
    EXPECT_EQ(Table(), before);
    EXPECT_EQ(prompter.MessageTexts().value(0), QStringLiteral("Do you want to replace the existing file 'CORNER shop'?"));

    // Another workstation holds the old file: the new one is not stored and the old one stays.
    Hold("lock", old);
    // Yes agrees to the replacement, and OK closes the message that the old file is in use.
    prompter.AnswerMessage(mrYes);
    prompter.AnswerMessage(mrOk);
    EXPECT_FALSE(Import(c));
    EXPECT_EQ(Count("id_lib = 2"), 1);
    // The old file still has its own image, so agreeing to replace it did not touch it before the
    // new one could be stored.
    EXPECT_EQ(Stored(old, "hexpar").toByteArray(), Pattern(500));
    EXPECT_EQ(prompter.MessageTexts().last(), QStringLiteral("File has been opened by another user. Access denied."));
    ReleaseHolds();

    prompter.AnswerMessage(mrYes);
    ASSERT_TRUE(Import(c));
    // The replacement is a new row: the old id is gone, and the single file left in the library
    // has the imported image.
    EXPECT_FALSE(Stored(old, "id_cust").isValid());
    EXPECT_EQ(Count("id_lib = 2"), 1);
    EXPECT_EQ(data->Data.Scalar("SELECT hexpar FROM customer WHERE id_lib = 2").toByteArray(), c.image);
}

TEST_F(ImportTest, ADefaultFileNameACancelledPasscodeAndAnUnnamedFileStoreNothing)
{
    data->CurLibId = 1;
    // Default is a keyword in SQL, so the column name needs its quotes.
    const QString shown =
        data->Data.Scalar("SELECT name_cust FROM customer WHERE \"Default\" AND id_s_type = 2 LIMIT 1").toString();
    ASSERT_FALSE(shown.isEmpty());
    data->CustQ->SetFilter("id_lib=1");
    data->ReopenDataSet(data->CustQ);
    ASSERT_TRUE(data->CustQ->Locate("name_cust", shown));
    // A default file can be shown under another name than the stored one. The import is given the
    // shown name, in lower case, and must still find the clash.
    const QString display = data->CustQ->FieldByName("name_cust").DisplayText();
    const QString before = Table();

    ParamFileContents c = Sample(2, "S2.13", 500, 10, 0);
    c.fileName = display.toLower().toLatin1();
    prompter.AnswerMessage(mrOk);
    EXPECT_FALSE(Import(c));
    EXPECT_EQ(prompter.MessageTexts().value(0),
              QStringLiteral("The default file '%1' already exists. Import this file to a different library.").arg(display.toLower()));

    // Library 2 has no file called Fresh, so only the passcode can stop the next two imports.
    data->CurLibId = 2;
    c.fileName = "Fresh";
    CancelPasscode();
    EXPECT_FALSE(Import(c, true));
    // A wrong passcode is refused by the dialog; giving up stores nothing.
    prompter.AnswerMessage(mrOk);
    // The dialog stays open after the wrong passcode, and the queued OK closes the message about
    // it. Cancel then has to be clicked to get out.
    prompter.AnswerDialog([](QDialog& d) {
        return Drive(d, [&] {
            auto& e = dynamic_cast<TfrmEnter&>(d);
            e.Password->setText("wrong1");
            e.stdOKBtn->click();
            e.stdCancelBtn->click();
        });
    });
    EXPECT_FALSE(Import(c, true));

    c.fileName.clear();
    EXPECT_FALSE(Import(c)) << "the Save As of the unnamed file was cancelled";
    // Only the import without a name asked for one; the named imports before it never reached the
    // hook.
    EXPECT_EQ(saveAsAsked, 1);
    EXPECT_EQ(Table(), before);
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

TEST_F(ImportTest, ALibraryLockedElsewhereRefusesTheImport)
{
    const QString before = Table();
    // The hold is on the library and not on a file, so the import is refused although no file of
    // that name exists.
    Hold("locklib", 2);
    prompter.AnswerMessage(mrOk);
    EXPECT_FALSE(Import(Sample(2, "S2.13", 500, 10, 0)));
    EXPECT_EQ(prompter.MessageTexts().value(0), QStringLiteral("Library has been opened by another user. Access denied."));
    EXPECT_EQ(Table(), before);
}

// --- the older generation's files --------------------------------------------------------------------

TEST(ExpFileRead, TheRecordIsUnscrambledIntoTheImportFields)
{
    ImportFields f;
    // Bytes after the record do no harm, but one byte too few is refused further down.
    ASSERT_TRUE(ReadExpFile(ExpFile("Old Shop") + "trailing bytes are ignored", f));
    EXPECT_EQ(f.fileName, "Old Shop");
    EXPECT_EQ(f.telephone, "5550101");
    EXPECT_EQ(f.comment, "one two three");
    EXPECT_EQ(f.passcode, "lib123");
    EXPECT_EQ(f.version, "H05 S341");
    EXPECT_EQ(f.dialDelay, "45");
    EXPECT_EQ(f.panelType, 2);
    EXPECT_EQ(f.image, OlderImage());
    // The names form 15 fields of 35 characters, 525 in all, each filled up with spaces. Anne
    // starts at 0 and Bob at 35, and from 70 on there is nothing but spaces.
    ASSERT_EQ(f.names.size(), 525);
    EXPECT_EQ(f.names.left(35), QByteArray("Anne").leftJustified(35, ' '));
    EXPECT_EQ(f.names.mid(35, 35), QByteArray("Bob").leftJustified(35, ' '));
    EXPECT_EQ(f.names.mid(70), QByteArray(525 - 70, ' '));

    EXPECT_TRUE(ReadExpFile(ExpFile("x", "older RH\n"), f));
    EXPECT_FALSE(ReadExpFile(ExpFile("x", "no marker\n"), f));
    EXPECT_FALSE(ReadExpFile(ExpFile("x").chopped(1), f)) << "one byte short";
    // The marker ends at byte 140 and no line feed comes before it, so a marker alone does not
    // make a valid head.
    EXPECT_FALSE(ReadExpFile(QByteArray(137, 'a') + " RF" + ExpFile("x").mid(19), f)) << "no line feed in the head";
}

class LibraryTest : public ImportTest {
protected:
    QString WriteLibrary(const QList<QByteArray>& members, int keyLength = 60,
                         const QByteArray& marker = "Long to Hide Passcode")
    {
        return WriteOlderLibrary(folder, members, keyLength, marker);
    }

    bool ImportLibrary(const QString& path, std::function<bool(int)> goOn = {})
    {
        // Progress returns whether to go on. It agrees when the last member is done or when the
        // test gave no function; otherwise the test decides from the number done.
        LibraryImport import;
        import.hooks.saveAs = [] { return false; };
        import.progress = [&](int done, int total, const QString&) { return done >= total || !goOn || goOn(done); };
        QFile lib(path);
        EXPECT_TRUE(lib.open(QIODevice::ReadOnly));
        // The import gets the path and also the first 140 bytes of the library file, already read.
        return ImportLibFile(path, lib.read(140), import);
    }
};

TEST_F(LibraryTest, TheNumberedFilesAreImportedUnderTheLibraryPasscode)
{
    const QString lib = WriteLibrary({ExpFile("First"), ExpFile("Second")});
    // This file lies next to the members but has no numbered name. The count of 2 below shows that
    // it is passed over.
    folder.Write("lib/old.txt", "not a member");
    // One answer serves both members: the passcode is asked for once for the library, and its
    // letter case does not matter.
    AnswerPasscode("LIB123");
    ASSERT_TRUE(ImportLibrary(lib));
    EXPECT_EQ(Count("id_lib = 2"), 2);
    EXPECT_EQ(Stored(data->Data.Scalar("SELECT id_cust FROM customer WHERE name_cust = 'Second'").toInt(), "Version").toString(),
              QStringLiteral("H05 S341"));
    const QByteArray image = data->Data.Scalar("SELECT hexpar FROM customer WHERE name_cust = 'First'").toByteArray();
    EXPECT_EQ(image, OlderImage().left(500));
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

TEST_F(LibraryTest, ABadMemberIsSkippedAndACancelKeepsWhatWasImported)
{
    QByteArray bad = ExpFile("Bad");
    // Three spaces take the place of the marker, so the member keeps its length and is refused for
    // the marker alone.
    bad.replace(bad.indexOf(" RF"), 3, "   ");
    const QString lib = WriteLibrary({ExpFile("One"), bad, ExpFile("Three"), ExpFile("Four")});
    AnswerPasscode("LIB123");
    prompter.AnswerMessage(mrOk);
    // Going on is refused at 3. The bad member counts as done too, so One, Bad and Three are dealt
    // with and Four is never reached. The import still returns true.
    ASSERT_TRUE(ImportLibrary(lib, [](int done) { return done < 3; }));
    EXPECT_EQ(prompter.MessageTexts(), QStringList{"Wrong file format."});
    QStringList names;
    QSqlQuery q = data->Data.Exec("SELECT name_cust FROM customer WHERE id_lib = 2 ORDER BY name_cust");
    while (q.next())
        names.append(q.value(0).toString());
    EXPECT_EQ(names, (QStringList{"One", "Three"})) << "stopped before the fourth file";
}

TEST_F(LibraryTest, AShortKeyAWrongMarkerAndACancelledPasscodeImportNothing)
{
    const QString before = Table();
    // Both faults are found before any passcode is asked for, so two message answers are all that
    // these imports need.
    prompter.AnswerMessage(mrOk);
    prompter.AnswerMessage(mrOk);
    EXPECT_FALSE(ImportLibrary(WriteLibrary({ExpFile("One")}, 38)));
    EXPECT_FALSE(ImportLibrary(WriteLibrary({ExpFile("One")}, 60, "Long to Hide Passc0de")));
    EXPECT_EQ(prompter.MessageTexts(), (QStringList{"Wrong file format.", "Wrong file format."}));
    // A key of exactly 39 characters holds the whole marker.
    CancelPasscode();
    // No further message answer is queued: the import gets past the format check and ends at the
    // cancelled passcode.
    EXPECT_FALSE(ImportLibrary(WriteLibrary({ExpFile("One")}, 39)));
    CancelPasscode();
    EXPECT_FALSE(ImportLibrary(WriteLibrary({ExpFile("One")})));
    EXPECT_EQ(Table(), before);
}

}  // namespace
}  // namespace pravel
