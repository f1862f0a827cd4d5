// The installer's Export and Import road through the real menu commands and dialogs: a file
// exported, deleted and imported back is the same file, and a file the import refuses leaves
// the database as it was.

#include "tests/e2e/SessionFixture.h"

#include "customers/ImpCode.h"
#include "customers/Log.h"
#include "customers/ParamFile.h"
#include "foundation/DBControls.h"
#include "platform/IniFile.h"
#include "tests/customers/OlderFormats.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QSqlRecord>
#include <QtEndian>

namespace pravel {
namespace {

using namespace test;

class ExportImportRoad : public SessionTest {
protected:
    void StartOffline()
    {
        StartProgramWith("[Configuration]\nTCPConnect=YES\nTCPHost=127.0.0.1\nTCPPort=1\n");
    }

    void AnswerExportPasscode(const char* code)
    {
        prompter.AnswerDialog([code](QDialog& d) {
            return Drive(d, [&] {
                auto& p = dynamic_cast<TfrmImpCode&>(d);
                p.NCode->setText(QLatin1String(code));
                p.CCode->setText(QLatin1String(code));
                p.stdOKBtn->click();
            });
        });
    }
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
    const QStringList columns = {"name_cust", "id_s_type", "hexpar", "Version", "phone", "comment", "DialDly",
                                 "City", "Address", "EMail"};
    // The names block as the open file holds it (the record stores none yet).
    const QByteArray names = Data1->Names->Buffer();
    ASSERT_FALSE(names.isEmpty());
    QVariantList before;
    for (const QString& c : columns)
        before.append(Stored(id, c.toLatin1().constData()));

    const QString path = folder.File("export/Corner Shop.zqe");
    QDir().mkpath(folder.File("export"));
    AnswerExportPasscode("Ab12cd");
    prompter.AnswerFile(path);
    ASSERT_TRUE(Trigger("FileExport"));
    ASSERT_TRUE(QFileInfo::exists(path)) << prompter.MessageTexts().join('\n').toStdString();
    EXPECT_EQ(prompter.DialogsShown(), 1);
    // Done without a box: the status bar says so.
    EXPECT_TRUE(prompter.Messages().isEmpty());
    EXPECT_EQ(StatusPanel(0), QStringLiteral("The file has been exported to '%1'.").arg(QDir::toNativeSeparators(path)));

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
    EXPECT_EQ(QFileInfo(Data1->LocalIni->ReadString("Configuration", "ImpExpFolder", "")).canonicalFilePath(),
              QFileInfo(folder.File("export")).canonicalFilePath());
    const int back = Data1->Data.Scalar("SELECT id_cust FROM customer WHERE name_cust = 'Corner Shop'").toInt();
    ASSERT_NE(back, 0);
    EXPECT_EQ(Data1->CurCustId, back) << "the imported file is the open one";
    EXPECT_EQ(Stored(back, "id_lib").toInt(), 2);
    for (int i = 0; i < columns.size(); ++i)
        EXPECT_EQ(Stored(back, columns[i].toLatin1().constData()), before[i]) << columns[i].toStdString();

    files.fileToOpen = back;
    ASSERT_TRUE(Trigger("FileOpen"));
    EXPECT_EQ(Data1->ParData->Buffer(), image);
    EXPECT_EQ(Data1->Names->Buffer(), names);
    EXPECT_FALSE(Stored(back, "DialGSM").toBool());
    EXPECT_EQ(main_->CurCPName->text(), QStringLiteral("Corner Shop"));
    EXPECT_EQ(main_->Tel->text(), QStringLiteral("5551234"));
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
    const QByteArray bytes = folder.Read("good.zqe");
    ASSERT_FALSE(bytes.isEmpty());

    const auto withWord = [&bytes](int at, qint32 value) {
        QByteArray b = bytes;
        qToLittleEndian(value, b.data() + at);
        return b;
    };
    struct Row {
        const char* name;
        QByteArray bytes;
    };
    const QList<Row> rows = {
        {"overflow.zqe", withWord(8, 0x7FFFFFFF)},
        {"fields.zqe", withWord(0, -4)},
        {"type.zqe", withWord(4, 99)},
        {"truncated.zqe", bytes.chopped(1)},
        {"longer.zqe", bytes + 'x'},
        {"old.exp", QByteArray("no marker here\n") + QByteArray(2000, 'x')},
        {"short.lib", QByteArray("lib\n") + QByteArray(20, 'k')},
    };
    const QString before = Table();
    for (const Row& row : rows) {
        folder.Write(row.name, row.bytes);
        prompter.AnswerFile(folder.File(row.name));
        prompter.AnswerMessage(mrOk);
        ASSERT_TRUE(Trigger("FileImport"));
        EXPECT_EQ(prompter.MessageTexts().value(prompter.MessageTexts().size() - 1), QStringLiteral("Wrong file format."))
            << row.name;
        EXPECT_EQ(Table(), before) << row.name;
    }
    EXPECT_EQ(prompter.MessageTexts().size(), rows.size());
    EXPECT_EQ(prompter.DialogsShown(), 1) << "no passcode was asked for a refused file";
}

TEST_F(ExportImportRoad, AFileWithoutVersionIsNotExported)
{
    StartOffline();
    OpenFile(Pattern(4), "");
    prompter.AnswerMessage(mrOk);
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
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (speNotify() && speNotify()->isVisible() && !seen) {
            seen = true;
            speNotify()->stdCancelBtn->click();
        }
    });
    cancel.start(0);
    prompter.AnswerFile(lib);
    AnswerImportPasscode("LIB123");
    ASSERT_TRUE(Trigger("FileImport"));
    cancel.stop();
    EXPECT_TRUE(seen) << "the progress window was shown";
    EXPECT_FALSE(speNotify()->isVisible());
    EXPECT_EQ(Data1->Data.Scalar("SELECT count(*) FROM customer WHERE name_cust LIKE 'Old %'").toInt(), 1);
    const int one = Data1->Data.Scalar("SELECT id_cust FROM customer WHERE name_cust = 'Old One'").toInt();
    ASSERT_NE(one, 0);
    EXPECT_EQ(Stored(one, "hexpar").toByteArray(), OlderImage().left(500));
    EXPECT_EQ(Stored(one, "Version").toString(), QStringLiteral("H05 S341"));
    EXPECT_EQ(Data1->CurCustId, one) << "the imported file is the open one";
    EXPECT_EQ(main_->CurCPName->text(), QStringLiteral("Old One"));
    // The customer table lists every library again.
    const int model = Data1->Data.Scalar("SELECT id_cust FROM customer WHERE \"Default\" LIMIT 1").toInt();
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
    prompter.AnswerMessage(mrNo);
    ASSERT_TRUE(Trigger("FileImport"));
    EXPECT_TRUE(prompter.AllAnswersUsed());
    EXPECT_EQ(prompter.MessageTexts().value(0), QStringLiteral("Do you want to replace the existing file 'Old One'?"));
    EXPECT_EQ(Data1->Data.Scalar("SELECT count(*) FROM customer WHERE name_cust LIKE 'Old %'").toInt(), 3);
    EXPECT_EQ(Data1->Data.Scalar("SELECT id_cust FROM customer WHERE name_cust = 'Old One'").toInt(), one);
}

}  // namespace
}  // namespace pravel
