// The installer's File road through the real dialogs: a changed file left for another one is
// saved under a new name first, and then the file chosen is the one that opens.

#include "tests/e2e/SessionFixture.h"

#include "customers/Log.h"
#include "customers/Open.h"
#include "customers/SaveAs.h"
#include "foundation/ColListView.h"
#include "foundation/DBCBox.h"
#include "foundation/DBControls.h"

#include <QLineEdit>
#include <QPushButton>

namespace pravel {
namespace {

using namespace test;

class FileRoad : public SessionTest {
protected:
    void TearDown() override
    {
        SetFileDialogs(nullptr);
        SessionTest::TearDown();
    }
};

// Open on a changed default file: Yes to the save question saves it under a new name in the
// installer's library (a default file is never saved in place), and the Open dialog that follows
// opens the file the installer picked there.
TEST_F(FileRoad, OpenAfterSavingTheChangedFileUnderANewNameOpensTheChosenFile)
{
    StartProgramWith("[Configuration]\nTCPConnect=YES\nTCPHost=127.0.0.1\nTCPPort=1\n");
    Data1->Data.Exec("INSERT INTO librarys (name_lib, id_lib) VALUES ('Smith', 2)");
    const int other = Data1->NextTableId("customer");
    Data1->Data.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, Version, phone, "
                     "\"Default\", DialDly) VALUES (?, 2, 'Other Shop', 14, ?, 'FH020400', '555', 0, '3')",
                     {other, Pattern(4)});
    Data1->Customer->Refresh();
    Data1->Librarys->Refresh();
    const int model =
        Data1->Data.Scalar("SELECT id_cust FROM customer WHERE \"Default\" AND id_s_type = 14 LIMIT 1").toInt();
    ASSERT_NE(model, 0);
    files.fileToOpen = model;
    files.library = 1;
    ASSERT_TRUE(Trigger("FileOpen"));
    ASSERT_EQ(Data1->CurCustId, model);
    ASSERT_TRUE(Data1->IsDefaultFile);

    QApplication::setActiveWindow(main_);
    main_->City->setFocus();
    QTest::keyClicks(main_->City, "Springfield");
    main_->Tel->setFocus();
    ASSERT_TRUE(Data1->IsModified());

    SetFileDialogs(PermanentFileDialogs());
    RestrictedMode = true;
    prompter.AnswerMessage(mrYes);
    prompter.AnswerDialog([](QDialog& d) {
        return Drive(d, [&] {
            auto& s = dynamic_cast<TfrmSaveAs&>(d);
            s.LibSel->SelectItem("Smith", true);
            s.NewName->setText("My Shop");
            s.SaveBtn->click();
        });
    });
    prompter.AnswerDialog([](QDialog& d) {
        return Drive(d, [&] {
            auto& e = dynamic_cast<TfrmEnter&>(d);
            e.stdOKBtn->click();
        });
    });
    prompter.AnswerDialog([](QDialog& d) {
        return Drive(d, [&] {
            auto& open = dynamic_cast<TfrmOpen&>(d);
            open.LibSel->SelectItem("Smith", true);
            open.ColLView->SelectItem(QVariant("Other Shop"));
            open.Open->click();
        });
    });
    ASSERT_TRUE(Trigger("FileOpen"));
    EXPECT_TRUE(prompter.AllAnswersUsed());
    EXPECT_EQ(prompter.MessageTexts().value(0).left(9), QStringLiteral("The file "));

    const int saved =
        Data1->Data.Scalar("SELECT id_cust FROM customer WHERE name_cust = 'My Shop' AND id_lib = 2").toInt();
    ASSERT_NE(saved, 0);
    EXPECT_EQ(Stored(saved, "City").toString(), QStringLiteral("Springfield"));
    EXPECT_TRUE(Stored(model, "City").toString().isEmpty()) << "the default file stays as it was";
    EXPECT_EQ(Data1->CurCustId, other);
    EXPECT_EQ(Data1->CurLibId, 2);
    EXPECT_FALSE(Data1->IsDefaultFile);
    EXPECT_EQ(main_->CurCPName->text(), QStringLiteral("Other Shop"));
    EXPECT_EQ(main_->Tel->text(), QStringLiteral("555"));
}

}  // namespace
}  // namespace pravel
