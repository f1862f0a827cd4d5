// The installer's Export and Import road through the real menu commands and dialogs: a file
// exported, deleted and imported back is the same file, and a file the import refuses leaves
// the database as it was.

#include "tests/e2e/SessionFixture.h"

#include "customers/ImpCode.h"
#include "customers/Log.h"
#include "customers/ParamFile.h"
#include "foundation/DBControls.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/db/Database.h"
#include "tests/customers/OlderFormats.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QSqlRecord>
#include <QtEndian>

#include <optional>

namespace pravel {
namespace {

using namespace test;

// Answers to boxes, dialogs and file requests are queued in prompter before Trigger runs the menu
// command that will ask for them. A test therefore sets up the whole conversation first and checks
// afterwards, with AllAnswersUsed, that none of the expected questions was left out.
class ExportImportRoad : public SessionTest {
protected:
    void StartOffline()
    {
        // The TCP settings name the machine itself as host. The tests built on this class work on
        // files alone and start no panel.
        StartProgramWith("[Configuration]\nTCPConnect=YES\nTCPHost=127.0.0.1\nTCPPort=1\n");
    }

    // Queues the answer to the passcode dialog of Export. The code goes into both NCode and CCode,
    // so the two entries agree when OK is clicked.
    void AnswerExportPasscode(const char* code)
    {
        // The closure keeps the pointer, not the text, and runs later, inside Trigger. Pass a
        // string literal or something else that lives as long. The cast to a reference throws when
        // a different dialog comes up, so a wrong dialog cannot pass for the expected one.
        prompter.AnswerDialog([code](QDialog& d) {
            return Drive(d, [&] {
                auto& p = dynamic_cast<TfrmImpCode&>(d);
                p.NCode->setText(QLatin1String(code));
                p.CCode->setText(QLatin1String(code));
                p.stdOKBtn->click();
            });
        });
    }
    // Counterpart for Import, whose dialog is a TfrmEnter with a single Password field. The same
    // rule for the lifetime of code applies.
    void AnswerImportPasscode(const char* code)
    {
        prompter.AnswerDialog([code](QDialog& d) {
            return Drive(d, [&] {
                auto& e = dynamic_cast<TfrmEnter&>(d);
                e.Password->setText(QLatin1String(code));
                e.stdOKBtn->click();
            });
        });
    }

    // A file of library 2 with the customer details given, opened through File, Open.
    struct Details {
        QString name;
        QString comment;
        QString city;
        QString address;
        QString email;
    };
    // Writes the customer record straight into the database and then opens it by the menu command.
    // The id comes back whether or not the open succeeded, so a caller that depends on the open
    // file has to check CurCustId or the name shown.
    int OpenFileWith(const Details& d, const QString& phone = QStringLiteral("5551234"))
    {
        // OR IGNORE lets a test call this when library 2 is already there. The existing row then
        // stays as it is.
        Data1->Data.Exec("INSERT OR IGNORE INTO librarys (name_lib, id_lib, name_lib_key) VALUES ('Smith', 2, 'smith')");
        const int id = Data1->NextTableId("customer");
        // The values are bound by position, ten for the ten question marks, so a new column needs
        // its value at the same place in the list. The statement bypasses the program's own saving
        // and has to fill name_cust_key itself. Default is an SQL keyword, hence the quotes.
        Data1->Data.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, Version, phone, \"Default\", "
                         "DialDly, comment, City, Address, EMail, name_cust_key) "
                         "VALUES (?, 2, ?, ?, ?, 'FH020400', ?, 0, '3', ?, ?, ?, ?, ?)",
                         {id, d.name, kType, Pattern(4), phone, d.comment, d.city, d.address, d.email,
                          db::CaseBlindKey(d.name)});
        // The rows were added by SQL and not through these two data sets, so both are refreshed
        // before the open command works with them.
        Data1->Customer->Refresh();
        Data1->Librarys->Refresh();
        files.fileToOpen = id;
        Trigger("FileOpen");
        return id;
    }

    // Another library with a file of its own, opened: what is imported now goes there.
    int OpenFileOfAnotherLibrary()
    {
        Data1->Data.Exec("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES ('Jones', 3, 'jones')");
        const int id = Data1->NextTableId("customer");
        // Type, image and phone are fixed, and the image is Pattern(7) where OpenFileWith stores
        // Pattern(4), so the two files cannot be confused by their contents.
        Data1->Data.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, Version, phone, \"Default\", "
                         "DialDly, name_cust_key) VALUES (?, 3, 'Other Shop', 14, ?, 'FH020400', '555', 0, '3', 'other shop')",
                         {id, Pattern(7)});
        Data1->Customer->Refresh();
        Data1->Librarys->Refresh();
        files.fileToOpen = id;
        Trigger("FileOpen");
        return id;
    }

    // A parameter file of type 14 as another installation wrote it, with the 8-bit details given.
    QString WriteParamFileWith(const char* file, const QByteArray& name, const QByteArray& comment = "On site")
    {
        // Name and comment go in as raw bytes without any conversion, which lets a test supply
        // text of a code page other than the one the program runs with. Fields not set here keep
        // the defaults of ParamFileContents.
        ParamFileContents c;
        c.passcode = "Ab12cd";
        c.panelType = kType;
        c.fileName = name;
        c.telephone = "5551234";
        c.version = "FH020400";
        c.comment = comment;
        c.dialDelay = "3";
        c.image = Pattern(5);
        return folder.Write(QLatin1String(file), ParamFileBytes(c));
    }

    // Turns the customer table into one string, columns closed by a bar and rows by a line break,
    // so that two states can be compared with a single EXPECT_EQ. The order by id_cust keeps the
    // result independent of the order in which SQLite finds the rows. A null and an empty column
    // read the same here.
    QString Table()
    {
        QString dump;
        QSqlQuery q = Data1->Data.Exec("SELECT * FROM customer ORDER BY id_cust");
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                dump += q.value(i).toString() + QLatin1Char('|');
            dump += QLatin1Char('\n');
        }
        return dump;
    }
};

TEST_F(ExportImportRoad, AnExportedFileDeletedAndImportedBackIsTheSameFile)
{
    StartOffline();
    const QByteArray image = Pattern(4);
    const int id = OpenFile(image, "FH020400", "5551234");
    ASSERT_EQ(Data1->CurCustId, id);
    // These columns have to survive the trip. The record's own id is not among them, because the
    // import stores a new record, and the library is checked separately further down.
    const QStringList columns = {"name_cust", "id_s_type", "hexpar", "Version", "phone", "comment", "DialDly",
                                 "City", "Address", "EMail"};
    // The names block as the open file holds it (the record stores none yet).
    const QByteArray names = Data1->Names->Buffer();
    // With an empty block the comparison of the names at the end would prove nothing.
    ASSERT_FALSE(names.isEmpty());
    // The values are taken now because the record itself is deleted before the comparison.
    QVariantList before;
    for (const QString& c : columns)
        before.append(Stored(id, c.toLatin1().constData()));

    const QString path = folder.File("export/Corner Shop.zqe");
    QDir().mkpath(folder.File("export"));
    AnswerExportPasscode("Ab12cd");
    prompter.AnswerFile(path);
    ASSERT_TRUE(Trigger("FileExport"));
    ASSERT_TRUE(QFileInfo::exists(path)) << prompter.MessageTexts().join('\n').toStdString();
    // The passcode dialog is the one counted here. The request for the file name is answered by
    // AnswerFile and does not count as a dialog.
    EXPECT_EQ(prompter.DialogsShown(), 1);
    // Done without a box: the status bar says so.
    EXPECT_TRUE(prompter.Messages().isEmpty());
    EXPECT_EQ(StatusPanel(0), QStringLiteral("The file has been exported to '%1'.").arg(QDir::toNativeSeparators(path)));

    // The yes confirms the deletion. Afterwards the record is gone and CurCustId is 0, meaning
    // that no file is open.
    prompter.AnswerMessage(mrYes);
    ASSERT_TRUE(Trigger("DelFile"));
    ASSERT_FALSE(Stored(id, "id_cust").isValid());
    ASSERT_EQ(Data1->CurCustId, 0);

    // Import works on the library of an open file: another file of the same library is opened.
    const int other = AddFile(QStringLiteral("Other Shop"), Pattern(7));
    files.fileToOpen = other;
    ASSERT_TRUE(Trigger("FileOpen"));
    ASSERT_EQ(Data1->CurCustId, other);

    prompter.AnswerFile(path);
    AnswerImportPasscode("Ab12cd");
    ASSERT_TRUE(Trigger("FileImport"));
    EXPECT_TRUE(prompter.AllAnswersUsed());
    EXPECT_EQ(StatusPanel(0), QStringLiteral("'%1' has been imported.").arg(QDir::toNativeSeparators(path)));
    // Import and Export remember the folder last used. Both sides are made canonical, so a
    // symbolic link or another spelling of the temporary folder does not make equal folders
    // differ.
    EXPECT_EQ(QFileInfo(Data1->LocalIni->ReadString("Configuration", "ImpExpFolder", "")).canonicalFilePath(),
              QFileInfo(folder.File("export")).canonicalFilePath());
    // The file is looked up by name since its id may be a new one. Without a match the scalar
    // converts to 0, which the next line catches before the id is used.
    const int back = Data1->Data.Scalar("SELECT id_cust FROM customer WHERE name_cust = 'Corner Shop'").toInt();
    ASSERT_NE(back, 0);
    EXPECT_EQ(Data1->CurCustId, back) << "the imported file is the open one";
    // Library 2 is the one that the file open during the import belongs to.
    EXPECT_EQ(Stored(back, "id_lib").toInt(), 2);
    for (int i = 0; i < columns.size(); ++i)
        EXPECT_EQ(Stored(back, columns[i].toLatin1().constData()), before[i]) << columns[i].toStdString();

    // Opening the file again by the menu command checks the image and the names as a user would
    // get them later, not just right after the import.
    files.fileToOpen = back;
    ASSERT_TRUE(Trigger("FileOpen"));
    EXPECT_EQ(Data1->ParData->Buffer(), image);
    EXPECT_EQ(Data1->Names->Buffer(), names);
    EXPECT_FALSE(Stored(back, "DialGSM").toBool());
    EXPECT_EQ(main_->CurCPName->text(), QStringLiteral("Corner Shop"));
    EXPECT_EQ(main_->Tel->text(), QStringLiteral("5551234"));
    // Opening an imported file must not by itself mark it as changed.
    EXPECT_FALSE(Data1->IsModified());
}

TEST_F(ExportImportRoad, EveryRefusedFileLeavesTheDatabaseAsItWas)
{
    StartOffline();
    OpenFile(Pattern(4));
    const QString good = folder.File("good.zqe");
    AnswerExportPasscode("Ab12cd");
    prompter.AnswerFile(good);
    ASSERT_TRUE(Trigger("FileExport"));
    // The damaged files below are derived from a real export, so each differs from an acceptable
    // file in one respect.
    const QByteArray bytes = folder.Read("good.zqe");
    ASSERT_FALSE(bytes.isEmpty());

    // Returns a copy of the good file with four bytes at the given offset overwritten, lowest byte
    // first. For example withWord(8, 0x7FFFFFFF) puts FF FF FF 7F at offsets 8 to 11. The offset
    // plus four must lie within the file, as nothing checks it.
    const auto withWord = [&bytes](int at, qint32 value) {
        QByteArray b = bytes;
        qToLittleEndian(value, b.data() + at);
        return b;
    };
    struct Row {
        const char* name;
        QByteArray bytes;
    };
    // Three rows overwrite one word, two change the length by a single byte either way, and the
    // last two are not exports at all: 2015 bytes of text without a marker, and a library that
    // ends after 24 bytes.
    const QList<Row> rows = {
        {"overflow.zqe", withWord(8, 0x7FFFFFFF)},
        {"fields.zqe", withWord(0, -4)},
        {"type.zqe", withWord(4, 99)},
        {"truncated.zqe", bytes.chopped(1)},
        {"longer.zqe", bytes + 'x'},
        {"old.exp", QByteArray("no marker here\n") + QByteArray(2000, 'x')},
        {"short.lib", QByteArray("lib\n") + QByteArray(20, 'k')},
    };
    // Taken after the export, so that what follows is measured against the state right before the
    // first refused import.
    const QString before = Table();
    for (const Row& row : rows) {
        folder.Write(row.name, row.bytes);
        prompter.AnswerFile(folder.File(row.name));
        prompter.AnswerMessage(mrOk);
        ASSERT_TRUE(Trigger("FileImport"));
        // The texts accumulate over the loop, so the newest one is the last. With no message at
        // all, value() yields an empty string and the expectation fails without reading outside
        // the list.
        EXPECT_EQ(prompter.MessageTexts().value(prompter.MessageTexts().size() - 1), QStringLiteral("Wrong file format."))
            << row.name;
        EXPECT_EQ(Table(), before) << row.name;
    }
    // Seven rows, seven messages: each refusal is told once.
    EXPECT_EQ(prompter.MessageTexts().size(), rows.size());
    EXPECT_EQ(prompter.DialogsShown(), 1) << "no passcode was asked for a refused file";
}

TEST_F(ExportImportRoad, AFileWithoutVersionIsNotExported)
{
    StartOffline();
    OpenFile(Pattern(4), "");
    prompter.AnswerMessage(mrOk);
    // No passcode and no file name are queued, because the refusal has to come before either is
    // asked for.
    ASSERT_TRUE(Trigger("FileExport"));
    EXPECT_EQ(prompter.MessageTexts().value(0),
              QStringLiteral("The file 'Corner Shop' cannot be exported: it has no firmware version."));
    EXPECT_EQ(prompter.DialogsShown(), 0);
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// A library of the older generation through File, Import: the progress window shows while the
// numbered files come in, and its Cancel stops the import between two files; the file stored
// before stays, whole.
TEST_F(ExportImportRoad, ALibraryImportCancelledInItsProgressWindowKeepsTheFilesBefore)
{
    StartOffline();
    OpenFile(Pattern(4));
    const QString lib = WriteOlderLibrary(folder, {ExpFile("Old One"), ExpFile("Old Two"), ExpFile("Old Three")});
    bool seen = false;
    QTimer cancel;
    // With an interval of 0 the timer fires whenever the event loop is served, so the click
    // arrives as soon as the import shows its window and handles events. The pointer is tested
    // first because the window may not exist yet, and seen limits the timer to one click.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (speNotify() && speNotify()->isVisible() && !seen) {
            seen = true;
            speNotify()->stdCancelBtn->click();
        }
    });
    // It has to run before Trigger, which comes back only when the import is over.
    cancel.start(0);
    prompter.AnswerFile(lib);
    AnswerImportPasscode("LIB123");
    ASSERT_TRUE(Trigger("FileImport"));
    // The second import further down must run without a cancel.
    cancel.stop();
    EXPECT_TRUE(seen) << "the progress window was shown";
    EXPECT_FALSE(speNotify()->isVisible());
    // The click takes effect once the first file is stored, so of the three files just Old One is
    // there.
    EXPECT_EQ(Data1->Data.Scalar("SELECT count(*) FROM customer WHERE name_cust LIKE 'Old %'").toInt(), 1);
    const int one = Data1->Data.Scalar("SELECT id_cust FROM customer WHERE name_cust = 'Old One'").toInt();
    ASSERT_NE(one, 0);
    // The record holds the first 500 bytes of the older image.
    EXPECT_EQ(Stored(one, "hexpar").toByteArray(), OlderImage().left(500));
    EXPECT_EQ(Stored(one, "Version").toString(), QStringLiteral("H05 S341"));
    EXPECT_EQ(Data1->CurCustId, one) << "the imported file is the open one";
    EXPECT_EQ(main_->CurCPName->text(), QStringLiteral("Old One"));
    // The customer table lists every library again.
    const int model = Data1->Data.Scalar("SELECT id_cust FROM customer WHERE \"Default\" LIMIT 1").toInt();
    // Opens a default file of library 1 and then goes back to the imported file in library 2. Both
    // can be opened only if the import has left no restriction to its own library behind.
    files.fileToOpen = model;
    files.library = 1;
    ASSERT_TRUE(Trigger("FileOpen"));
    EXPECT_EQ(Data1->CurCustId, model);
    files.fileToOpen = one;
    files.library = 2;
    ASSERT_TRUE(Trigger("FileOpen"));
    ASSERT_EQ(Data1->CurCustId, one);

    // Without a cancel the whole library comes in; the file already there is asked about.
    prompter.AnswerFile(lib);
    AnswerImportPasscode("LIB123");
    // No keeps the stored Old One, and the import goes on with the other two files. The count
    // rises from 1 to 3, and the unchanged id below shows that the record was not replaced.
    prompter.AnswerMessage(mrNo);
    ASSERT_TRUE(Trigger("FileImport"));
    EXPECT_TRUE(prompter.AllAnswersUsed());
    EXPECT_EQ(prompter.MessageTexts().value(0), QStringLiteral("Do you want to replace the existing file 'Old One'?"));
    EXPECT_EQ(Data1->Data.Scalar("SELECT count(*) FROM customer WHERE name_cust LIKE 'Old %'").toInt(), 3);
    EXPECT_EQ(Data1->Data.Scalar("SELECT id_cust FROM customer WHERE name_cust = 'Old One'").toInt(), one);
}


// The installation's code page is a setting: a file of a Cyrillic, a Hebrew and a Chinese
// installation leaves the library and comes back into another one with every detail as it was.
struct Script {
    // Serves as the suffix of the test's name as well, and googletest accepts only letters, digits
    // and underscores there, so no spaces or hyphens.
    const char* what;
    int codePage;
    const char* name;
    const char* comment;
    const char* city;
    const char* address;
    const char* email;
};

// googletest finds this function through the namespace of Script and uses it in failure messages.
// Without it the parameter would be printed as raw bytes.
void PrintTo(const Script& s, std::ostream* os)
{
    *os << s.what << " (code page " << s.codePage << ')';
}

class ExportImportScripts : public ExportImportRoad, public ::testing::WithParamInterface<Script> {};

TEST_P(ExportImportScripts, AFileComesBackIntoAnotherLibraryWithEveryDetail)
{
    const Script& p = GetParam();
    // The code page is set before the program starts, and the assertion after the start makes sure
    // that it was taken up. Otherwise the test would run with another code page and prove nothing
    // about this one.
    Site("QZAccess=1\nSystemCodePage=" + QByteArray::number(p.codePage) + "\n");
    StartOffline();
    ASSERT_EQ(SystemCodePage(), p.codePage);
    // The literals are UTF-8 and become Unicode here. Details is filled by position, so the order
    // has to stay name, comment, city, address, email.
    const Details details{QString::fromUtf8(p.name), QString::fromUtf8(p.comment), QString::fromUtf8(p.city),
                          QString::fromUtf8(p.address), QString::fromUtf8(p.email)};
    const int id = OpenFileWith(details);
    ASSERT_EQ(Data1->CurCustId, id);
    const QStringList columns = {"name_cust", "id_s_type", "hexpar", "Version", "phone", "comment", "DialDly",
                                 "City", "Address", "EMail"};
    QVariantList before;
    for (const QString& c : columns)
        before.append(Stored(id, c.toLatin1().constData()));

    const QString path = folder.File("export.zqe");
    AnswerExportPasscode("Ab12cd");
    prompter.AnswerFile(path);
    ASSERT_TRUE(Trigger("FileExport"));
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join('\n').toStdString();
    // The file carries the details as the installation's code page writes them.
    ParamFileContents written;
    // The callback accepts whatever number it is asked about, so the reading does not depend on
    // the program's own list of supported values.
    ASSERT_EQ(ReadParamFile(folder.Read("export.zqe"), written, [](int) { return true; }), ParamFileFault::None);
    // Checks the bytes themselves, since a file written in UTF-8 could also survive the round
    // trip. The Cyrillic name has 7 letters and takes 7 bytes in code page 1251, but 14 in UTF-8.
    EXPECT_EQ(written.fileName, FromUnicode(details.name, p.codePage));
    EXPECT_EQ(written.city, FromUnicode(details.city, p.codePage));

    // The exported record stays in library 2. Importing into library 3 finds no file of that name
    // there, so no question about replacing one is expected.
    OpenFileOfAnotherLibrary();
    prompter.AnswerFile(path);
    AnswerImportPasscode("Ab12cd");
    ASSERT_TRUE(Trigger("FileImport"));
    EXPECT_TRUE(prompter.AllAnswersUsed());
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join('\n').toStdString();
    // The original still exists under the same name, so the search is limited to library 3. Other
    // Shop, the file opened for the import, is excluded by its id.
    const int back = Data1->Data.Scalar("SELECT id_cust FROM customer WHERE id_lib = 3 AND id_cust <> ? AND name_cust = ?",
                                        {Data1->Data.Scalar("SELECT id_cust FROM customer WHERE name_cust = 'Other Shop'"),
                                         details.name})
                         .toInt();
    ASSERT_NE(back, 0) << "stored under its own name";
    for (int i = 0; i < columns.size(); ++i)
        EXPECT_EQ(Stored(back, columns[i].toLatin1().constData()), before[i]) << columns[i].toStdString();
    EXPECT_EQ(main_->CurCPName->text(), details.name);
}

// Code pages 1251 and 1255 take one byte for a character, while 936 takes two for a Chinese one,
// so both kinds of conversion are covered.
INSTANTIATE_TEST_SUITE_P(
    Installations, ExportImportScripts,
    ::testing::Values(Script{"Cyrillic", 1251, "Магазин", "Сигнализация на складе", "Москва", "ул. Ленина, 5",
                             "магазин@пример.рф"},
                      Script{"Hebrew", 1255, "חנות", "אזעקה במחסן", "תל אביב", "רחוב הרצל 5", "shop@example.co.il"},
                      Script{"Chinese", 936, "商店", "仓库报警", "北京", "长安街5号", "商店@例子.中国"}),
    [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.what); });

TEST_F(ExportImportRoad, ADetailTheCodePageCannotHoldIsNeverExportedInItsPlaceUnasked)
{
    StartOffline();
    // No code page is configured here. The messages below quote 1252, and the test needs a page
    // without Cyrillic letters.
    ASSERT_EQ(SystemCodePage(), 1252);
    const QString path = folder.File("export.zqe");

    // A name is written as it is or not at all.
    OpenFileWith({QString::fromUtf8("Магазин"), QString(), QString(), QString(), QString()});
    prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(Trigger("FileExport"));
    EXPECT_EQ(prompter.MessageTexts(),
              QStringList({QString::fromUtf8("The file 'Магазин' cannot be exported: the code page of this installation "
                                             "(1252) cannot hold every character of these fields: Name.")}));
    EXPECT_EQ(prompter.DialogsShown(), 0);
    EXPECT_FALSE(QFileInfo::exists(path));

    // The other details are named, and the installer decides.
    Data1->Data.Exec("DELETE FROM customer WHERE id_lib = 2");
    // Clears the library, so the file with the unwritable name is gone when the next one is
    // opened.
    Data1->Data.Exec("DELETE FROM librarys WHERE id_lib = 2");
    OpenFileWith({QStringLiteral("Corner Shop"), QString::fromUtf8("Склад"), QString::fromUtf8("Москва"), QString(),
                  QString()});
    ASSERT_EQ(main_->CurCPName->text(), QStringLiteral("Corner Shop"));
    // After the no, neither the passcode nor the file name is asked for, and no file appears.
    prompter.AnswerMessage(mrNo);
    ASSERT_TRUE(Trigger("FileExport"));
    // Index 1, because the refusal of the name is still at index 0.
    EXPECT_EQ(prompter.MessageTexts().value(1),
              QStringLiteral("The code page of this installation (1252) cannot hold every character of these fields of "
                             "the file 'Corner Shop': Comment, City. What it cannot hold would be exported as \"?\". Do "
                             "you want to export the file all the same?"));
    EXPECT_EQ(prompter.DialogsShown(), 0);
    EXPECT_FALSE(QFileInfo::exists(path));

    prompter.AnswerMessage(mrYes);
    AnswerExportPasscode("Ab12cd");
    prompter.AnswerFile(path);
    ASSERT_TRUE(Trigger("FileExport"));
    EXPECT_TRUE(prompter.AllAnswersUsed());
    ParamFileContents written;
    ASSERT_EQ(ReadParamFile(folder.Read("export.zqe"), written, [](int) { return true; }), ParamFileFault::None);
    EXPECT_EQ(written.fileName, QByteArray("Corner Shop"));
    // The comment has five letters that code page 1252 lacks, and each becomes one question mark.
    EXPECT_EQ(written.comment, QByteArray("?????"));
}

// Files of an installation with another code page: a name that does not read in this one is not
// stored under a mangled name, so two different files are never taken for one another.
TEST_F(ExportImportRoad, ANameThatDoesNotReadInTheCodePageIsNeverStoredMangled)
{
    Site("QZAccess=1\nSystemCodePage=936\n");
    StartOffline();
    OpenFile(Pattern(4));
    const QString before = Table();
    // "Магазин" and "Киоск" as a Cyrillic installation writes them: both end inside a character
    // of this code page.
    const QString shop = WriteParamFileWith("shop.zqe", "\xCC\xE0\xE3\xE0\xE7\xE8\xED");
    // In code page 936 a byte from 0x81 to 0xFE opens a two-byte character. The seven bytes of the
    // first name make three pairs and leave ED alone; the five bytes here make two pairs and leave
    // EA alone.
    const QString kiosk = WriteParamFileWith("kiosk.zqe", "\xCA\xE8\xEE\xF1\xEA");
    for (const QString& path : {shop, kiosk}) {
        prompter.AnswerFile(path);
        prompter.AnswerMessage(mrOk);
        ASSERT_TRUE(Trigger("FileImport"));
        EXPECT_EQ(prompter.MessageTexts().last(),
                  QStringLiteral("The file cannot be imported: the code page of this installation (936) cannot read "
                                 "every character of these fields: Name."));
        EXPECT_EQ(Table(), before) << path.toStdString();
    }
    // One refusal for each file. Had the first name been stored in a mangled form, the second file
    // could have met it and raised a question.
    EXPECT_EQ(prompter.Messages().size(), 2) << "no question to replace the one by the other";
    EXPECT_EQ(prompter.DialogsShown(), 0);

    // Another detail that does not read is named, and the installer decides.
    const QString comment = WriteParamFileWith("comment.zqe", "Kiosk", "\xCA\xE8\xEE\xF1\xEA");
    prompter.AnswerFile(comment);
    prompter.AnswerMessage(mrNo);
    ASSERT_TRUE(Trigger("FileImport"));
    EXPECT_EQ(prompter.MessageTexts().last(),
              QStringLiteral("The code page of this installation (936) cannot read every character of these fields of "
                             "the file 'Kiosk': Comment. What it cannot read would be lost. Do you want to import the "
                             "file all the same?"));
    EXPECT_EQ(Table(), before);
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// A full disk while a file is imported is told as such, and the file that was open stays open
// with Import at hand; with room again the same import succeeds.
TEST_F(ExportImportRoad, AFullDiskDuringImportIsToldByItsCauseAndTheOpenFileStaysOpen)
{
    StartOffline();
    const int id = OpenFile(Pattern(4));
    const QString path = folder.File("shop.zqe");
    AnswerExportPasscode("Ab12cd");
    prompter.AnswerFile(path);
    ASSERT_TRUE(Trigger("FileExport"));
    // The exported file holds Pattern(4) and the stored record now holds Pattern(8). A failed
    // import must leave 8 and a successful one must bring back 4, so the two outcomes can be told
    // apart.
    Data1->Data.Exec("UPDATE customer SET hexpar = ? WHERE id_cust = ?", {Pattern(8), id});
    files.fileToOpen = id;
    const QString noRoom =
        QStringLiteral("The database '%1' cannot be written: there is no room left on the disk.").arg(Data1->Data.Path());
    // Runs after each of the two failed imports. The messages about another user are ruled out
    // because a lock that cannot be written for lack of room must not be reported as one held by
    // somebody else. The actions are updated first so that the state of Import is current.
    const auto openFileStays = [&] {
        EXPECT_EQ(Data1->CurCustId, id);
        EXPECT_EQ(main_->CurCPName->text(), QStringLiteral("Corner Shop"));
        EXPECT_EQ(Stored(id, "hexpar").toByteArray(), Pattern(8)) << "the stored file is as it was";
        EXPECT_FALSE(prompter.MessageTexts().contains("Library has been opened by another user. Access denied."));
        EXPECT_FALSE(prompter.MessageTexts().contains("File has been opened by another user. Access denied."));
        main_->UpdateAllActions();
        EXPECT_TRUE(main_->Item("FileImport")->isEnabled());
    };

    // The disk is full from the start: not even the library's lock can be written.
    {
        // The limit holds until the end of this block, so the checks after it run with room on the
        // disk again.
        FileSizeLimit full(0);
        prompter.AnswerFile(path);
        prompter.AnswerMessage(mrOk);
        ASSERT_TRUE(Trigger("FileImport"));
    }
    EXPECT_EQ(prompter.MessageTexts().value(0), noRoom);
    EXPECT_EQ(prompter.Messages().size(), 1);
    openFileStays();

    // The disk fills once the passcode is given: the open file that the import replaces stays.
    std::optional<FileSizeLimit> full;
    prompter.AnswerFile(path);
    prompter.AnswerMessage(mrYes);
    // The limit begins inside the passcode dialog. The steps before it, the lock among them, still
    // find room, and the failure falls on the saving of the file. The optional outlives the
    // dialog, which keeps the limit in force until the reset after Trigger.
    prompter.AnswerDialog([&full](QDialog& d) {
        return DriveDialog(d, [&] {
            full.emplace(0);
            auto& e = dynamic_cast<TfrmEnter&>(d);
            e.Password->setText(QStringLiteral("Ab12cd"));
            e.stdOKBtn->click();
        });
    });
    prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(Trigger("FileImport"));
    full.reset();
    // Skips the message of the first attempt, which is still in the list.
    EXPECT_EQ(prompter.MessageTexts().mid(1),
              QStringList({"Do you want to replace the existing file 'Corner Shop'?",
                           "The file 'Corner Shop' could not be saved.\n" + noRoom}));
    openFileStays();

    // With room on the disk again the import replaces the file.
    prompter.AnswerFile(path);
    prompter.AnswerMessage(mrYes);
    AnswerImportPasscode("Ab12cd");
    ASSERT_TRUE(Trigger("FileImport"));
    EXPECT_TRUE(prompter.AllAnswersUsed());
    // Looked up by name, as the replacement may be stored under another id.
    const int back = Data1->Data.Scalar("SELECT id_cust FROM customer WHERE name_cust = 'Corner Shop'").toInt();
    EXPECT_EQ(Stored(back, "hexpar").toByteArray(), Pattern(4));
    EXPECT_EQ(Data1->CurCustId, back);
}

// The file name that Export proposes lies in the folder of the exports, whatever the customer's
// name holds.
TEST_F(ExportImportRoad, TheProposedFileNameStaysInTheFolderOfTheExports)
{
    StartOffline();
    const QString exports = folder.File("export");
    QDir().mkpath(exports);
    Data1->LocalIni->WriteString("Configuration", "ImpExpFolder", exports);
    // The name holds a step to the parent folder, two slashes and characters that Windows does not
    // allow in file names.
    OpenFileWith({QStringLiteral("../Other/Shop: \"A\" | B?"), QString(), QString(), QString(), QString()});
    AnswerExportPasscode("Ab12cd");
    prompter.AnswerFile(QString());
    ASSERT_TRUE(Trigger("FileExport"));
    ASSERT_EQ(prompter.FileRequests().size(), 1);
    // The field named folder carries the whole proposed path here, so it is split into directory
    // and file name.
    const QFileInfo proposed(prompter.FileRequests()[0].folder);
    EXPECT_EQ(proposed.absolutePath(), QFileInfo(exports).absoluteFilePath());
    // The two leading dots are gone, and each slash, colon, quote, bar and question mark has
    // become an underscore. Spaces stay, which gives "_ _ B_" at the end.
    EXPECT_EQ(proposed.fileName(), QStringLiteral("_Other_Shop_ _A_ _ B_.zqe"));
}

// What its own import would refuse is never written, and the refusal names the first cause.
TEST_F(ExportImportRoad, ARelayFileWithoutImageIsRefusedForItsPanelType)
{
    StartOffline();
    // With the empty version two causes apply at once, no image and no version. The same message
    // is expected in both passes, so the panel type has to be checked before the version.
    for (const char* version : {"OC R1", ""}) {
        // Each pass starts with an empty library, so the file of the previous pass is not in the
        // way of the next one with the same name.
        Data1->Data.Exec("DELETE FROM customer WHERE id_lib = 2");
        Data1->Data.Exec("DELETE FROM librarys WHERE id_lib = 2");
        OpenFile(QByteArray(), QLatin1String(version), "5551234", 13);
        // Makes sure that the file of type 13 is really the open one, since the export acts on the
        // open file.
        ASSERT_EQ(Data1->CPType, 13);
        prompter.AnswerMessage(mrOk);
        ASSERT_TRUE(Trigger("FileExport"));
        EXPECT_EQ(prompter.MessageTexts().last(),
                  QStringLiteral("The file 'Corner Shop' cannot be exported: its panel type carries no parameter image."))
            << version;
    }
    EXPECT_EQ(prompter.DialogsShown(), 0);
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

}  // namespace
}  // namespace pravel
