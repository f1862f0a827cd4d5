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
    // The Save As dialog, when it comes, saves into the library "Smith" under that name.
    void AnswerSaveAs(const char* name)
    {
        prompter.AnswerDialog([name](QDialog& d) {
            return Drive(d, [&] {
                auto& s = dynamic_cast<TfrmSaveAs&>(d);
                s.LibSel->SelectItem("Smith", true);
                s.NewName->setText(QLatin1String(name));
                s.SaveBtn->click();
            });
        });
    }
};

// Open on a changed default file: Yes to the save question saves it under a new name in the
// installer's library (a default file is never saved in place), and the Open dialog that follows
// opens the file the installer picked there.
TEST_F(FileRoad, OpenAfterSavingTheChangedFileUnderANewNameOpensTheChosenFile)
{
    StartProgramWith("[Configuration]\nTCPConnect=YES\nTCPHost=127.0.0.1\nTCPPort=1\n");
    Data1->Data.Exec("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES ('Smith', 2, 'smith')");
    const int other = AddFile(QStringLiteral("Other Shop"), Pattern(4));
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
    AnswerSaveAs("My Shop");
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

// The same with a recent file of the File menu: saving the changed default file under a new name
// puts that name at the top of the recent files, and still the file the installer clicked opens,
// not the one that has moved to its place in the list - also when the new name pushed the clicked
// one off the end of a full list.
class RecentFileRoad : public FileRoad, public ::testing::WithParamInterface<int> {};

TEST_P(RecentFileRoad, TheRecentFileChosenBeforeTheSaveQuestionIsTheOneThatOpens)
{
    const int opensBetween = GetParam();  // files opened between the chosen one and the model
    StartProgramWith("[Configuration]\nTCPConnect=YES\nTCPHost=127.0.0.1\nTCPPort=1\n");
    const int shop = OpenFile(Pattern(4));
    for (int i = 0; i < opensBetween; ++i) {
        const int id = Data1->NextTableId("customer");
        const QString name = QStringLiteral("Shop %1").arg(i);
        Data1->Data.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, Version, \"Default\", "
                         "DialDly, name_cust_key) VALUES (?, 2, ?, 14, ?, 'FH020400', 0, '3', ?)",
                         {id, name, Pattern(5), db::CaseBlindKey(name)});
        Data1->Customer->Refresh();
        files.fileToOpen = id;
        ASSERT_TRUE(Trigger("FileOpen"));
    }
    const int model =
        Data1->Data.Scalar("SELECT id_cust FROM customer WHERE \"Default\" AND id_s_type = 14 LIMIT 1").toInt();
    files.fileToOpen = model;
    files.library = 1;
    ASSERT_TRUE(Trigger("FileOpen"));
    ASSERT_EQ(Data1->CurCustId, model);
    const int entry = opensBetween + 2;
    ASSERT_EQ(Data1->RecentFiles.Count(), entry);
    ASSERT_EQ(RecentFileId(Data1->RecentFiles[entry - 1]), shop);

    QApplication::setActiveWindow(main_);
    main_->City->setFocus();
    QTest::keyClicks(main_->City, "Elm");
    main_->Tel->setFocus();
    ASSERT_TRUE(Data1->IsModified());

    SetFileDialogs(PermanentFileDialogs());
    prompter.AnswerMessage(mrYes);
    AnswerSaveAs("Elm Shop");
    main_->UpdateAllActions();
    main_->Cur[size_t(entry)]->trigger();  // "&<entry> Corner Shop"
    EXPECT_TRUE(prompter.AllAnswersUsed());
    const int saved =
        Data1->Data.Scalar("SELECT id_cust FROM customer WHERE name_cust = 'Elm Shop' AND id_lib = 2").toInt();
    ASSERT_NE(saved, 0);
    EXPECT_EQ(Stored(saved, "City").toString(), QStringLiteral("Elm"));
    EXPECT_EQ(Data1->CurCustId, shop);
    EXPECT_EQ(main_->CurCPName->text(), QStringLiteral("Corner Shop"));
    ASSERT_GE(Data1->RecentFiles.Count(), 2);
    EXPECT_EQ(RecentFileId(Data1->RecentFiles[0]), shop);
    EXPECT_EQ(RecentFileId(Data1->RecentFiles[1]), saved);
}

INSTANTIATE_TEST_SUITE_P(Lists, RecentFileRoad, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("Short") : std::string("Full");
                         });

}  // namespace
}  // namespace pravel
