// The installer's conversion road: a new type-10 file converted to the next firmware version
// through the conversion folder shipped beside the program, saved, and opened again.

#include "tests/e2e/SessionFixture.h"

#include "customers/Schema.h"
#include "foundation/DBControls.h"
#include "mainwindow/WLConvert.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace pravel {
namespace {

using namespace test;

class ConversionRoad : public SessionTest {};

// The answers to the message and both dialogs are queued before the command that raises them. The
// image is then checked in memory, in the database and after reopening.
TEST_F(ConversionRoad, ANewType10FileConvertedToTheNextVersionKeepsItAfterSavingAndReopening)
{
    ASSERT_TRUE(folder.StageFolder("ConvInfoPelmar"));
    StartProgramWith("[Configuration]\nTCPConnect=YES\nTCPHost=127.0.0.1\nTCPPort=9\n");
    // The new file below is made in the library "Smith", so that row must be posted first; its id
    // also serves the second customer.
    db::DataSet* libraries = Data1->Librarys;
    libraries->Append();
    libraries->FieldByName("name_lib").SetAsString("Smith");
    libraries->Post();
    const int library = libraries->FieldByName("id_lib").AsInteger();

    ASSERT_GT(NewFileFromDefault("Smith", "Ondrel Pelmar", "Pelmar Site"), 0);
    const int id = Data1->CurCustId;
    ASSERT_NE(id, 0);
    ASSERT_EQ(Stored(id, "Version").toString(), "S1.05.12");
    // The installer's own values, also in the range the new version takes over.
    QByteArray image = Data1->ParData->Buffer();
    // The pattern overlaps the 16 bytes from 3920 on and runs past both ends, so a replacement
    // that is too wide shows up. char(i) keeps the low byte: 3900 gives 60, 3959 gives 119.
    for (int i = 3900; i < 3960; ++i)
        image[i] = char(i);
    image[4] = char(0x21);
    Data1->ParData->SetBuffer(image);
    Data1->ParData->SetModified(true);

    QString notes;
    prompter.AnswerMessage(mrOk);
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& f = dynamic_cast<TfrmWLConvert&>(d);
            EXPECT_EQ(f.VerPrefixLbl->text(), "S1.");
            // Only the middle part is typed; the checks below expect the full S1.06.03, so the
            // last part has to come from the conversion.
            f.minorVersion->setText("06");
            f.stdOKBtn->click();
        });
    });
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            // The text is copied out before the dialog closes; without the widget, notes stays
            // empty and the check below fails.
            if (auto* text = d.findChild<QPlainTextEdit*>("NewParamsText"))
                notes = text->toPlainText();
            d.reject();
        });
    });
    ASSERT_TRUE(Trigger("ConverttoVersion"));
    ASSERT_TRUE(prompter.AllAnswersUsed());
    EXPECT_EQ(prompter.Messages().back().text,
              "Conversion successfully done. Signatures that go with parameters have been cleared.");
    EXPECT_TRUE(notes.contains("Extended options")) << notes.toStdString();

    // Expected result: the installer's image with only bytes 3920 to 3935 taken from the new
    // version's default.
    QByteArray converted = image;
    converted.replace(3920, 16, DefaultFileImage({10, "Ondrel Pelmar", "S1.06.03"}).mid(3920, 16));
    // Were the default bytes equal to the pattern, the comparison below would pass without any
    // conversion.
    ASSERT_NE(converted, image);
    EXPECT_EQ(Data1->ParData->Buffer(), converted);
    EXPECT_EQ(main_->FVersion->text(), "S1.06.03");

    ASSERT_TRUE(Trigger("FileSave"));
    EXPECT_FALSE(Data1->IsModified());
    EXPECT_EQ(Stored(id, "Version").toString(), "S1.06.03");
    EXPECT_EQ(Stored(id, "hexpar").toByteArray(), converted);

    // Another file in between, then the converted one again.
    const int other = Data1->NextTableId("customer");
    Data1->Data.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, Version, phone, "
                     "\"Default\", DialDly, name_cust_key) VALUES (?, ?, 'Corner Shop', 14, ?, 'FH020400', '555', 0, "
                     "'3', 'corner shop')",
                     {other, library, Pattern(0)});
    // The row went in by direct SQL, so the dataset is refreshed before the file is opened.
    Data1->Customer->Refresh();
    files.fileToOpen = other;
    ASSERT_TRUE(Trigger("FileOpen"));
    ASSERT_EQ(Data1->CurCustId, other);
    files.fileToOpen = id;
    ASSERT_TRUE(Trigger("FileOpen"));
    ASSERT_EQ(Data1->CurCustId, id);
    EXPECT_EQ(Data1->ParData->Buffer(), converted);
    EXPECT_EQ(main_->FVersion->text(), "S1.06.03");
    // The file in between was type 14, so the screen must have changed back.
    EXPECT_EQ(main_->LastDockedType(), 10);
    EXPECT_NE(main_->DockedScreen(), nullptr);
}

}  // namespace
}  // namespace pravel
