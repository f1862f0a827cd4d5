/*
 * Runs the folder dialog and its New Folder dialog on a real temporary directory, by mouse and by
 * keyboard. The fixture points ChosenFolder at that directory and replaces the list of volumes, so
 * the start folder and the volume offer are known in advance. The dialog starts in ChosenFolder
 * and writes the folder it shows back there when it ends, which the tests read afterwards. As New
 * Folder opens inside a click of the first dialog, its answer is queued just before that click.
 */
#include "DialogFixture.h"

#include "customers/ExpTFile.h"
#include "customers/FolderList.h"
#include "params/Parameter.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace pravel;
using namespace pravel::test;

namespace {

// Adds a temporary directory and a fixed list of volumes to the dialog fixture. The volume source
// is shared by all TDriveComboBox objects, so it is saved in SetUp and put back in TearDown.
class FolderDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        // Must come first, because the lines below use the data object that the base fixture
        // prepares.
        DialogTest::SetUp();
        ASSERT_TRUE(base.isValid());
        data->ChosenFolder = base.path();
        savedRoots_ = TDriveComboBox::VolumeRoots();
        // The function captures this, so it must not stay installed after the fixture is gone. The
        // last entry does not exist and serves the test of an unusable volume.
        TDriveComboBox::VolumeRoots() = [this] { return QStringList{"/", base.path(), "/no/such/volume"}; };
    }
    void TearDown() override
    {
        TDriveComboBox::VolumeRoots() = savedRoots_;
        DialogTest::TearDown();
    }

    // Queues the answer for one New Folder dialog; nothing runs until NewFld is clicked. The name
    // is captured by value because the callback outlives this call.
    void AnswerNewFolder(const QString& name)
    {
        prompter.AnswerDialog([name](QDialog& d) {
            return Drive(d, [&] {
                auto& c = dynamic_cast<TfrmCreFldr&>(d);
                EXPECT_FALSE(c.stdOKBtn->isEnabled());  // nothing to create yet
                c.Name->setText(name);
                c.stdOKBtn->click();
            });
        });
    }

    // The directory and everything made in it are removed when the fixture object is destroyed.
    QTemporaryDir base;

private:
    std::function<QStringList()> savedRoots_;
};

TEST_F(FolderDialogTest, ANewFolderIsMadeOneLevelUnderTheShownOneAndRefusalsNameTheWholePath)
{
    int result = 0;
    prompter.AnswerDialog([&](QDialog& d) {
        result = Drive(d, [&] {
            auto& f = dynamic_cast<TfrmExpTFile&>(d);
            EXPECT_EQ(f.DirListBox->Directory(), base.path());
            EXPECT_EQ(f.Mess->LookUpList().Names(1), "Restore backup from:");

            // The new folder becomes the shown one at once, in the list as well as in the label.
            AnswerNewFolder("Backups");
            f.NewFld->click();
            EXPECT_EQ(f.DirListBox->Directory(), base.path() + "/Backups");
            EXPECT_EQ(f.CurDirLabel->text(), base.path() + "/Backups");

            // Back to the base folder, or the second "Backups" would be made inside the first
            // instead of colliding with it.
            f.DirListBox->SetDirectory(base.path());
            AnswerNewFolder("Backups");
            prompter.AnswerMessage(mrOk);
            f.NewFld->click();
            // A name with a separator would need two levels, so it is refused as a whole. The
            // check after the dialog makes sure that not even "a" was made.
            AnswerNewFolder("a/b");
            prompter.AnswerMessage(mrOk);
            f.NewFld->click();
            // A file of that name is in the way: the folder cannot be made.
            QFile file(base.path() + "/notes");
            // Opening for writing creates the empty file that blocks the folder name.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.close();
            AnswerNewFolder("notes");
            prompter.AnswerMessage(mrOk);
            f.NewFld->click();
            // The refusals leave the shown folder where it was.
            EXPECT_EQ(f.DirListBox->Directory(), base.path());
            // Directly under the root the path has one separator.
            f.DirListBox->SetDirectory("/");
            // The message must read "/c/d" and not "//c/d". The separator in the name also makes
            // sure that nothing is created in the real root.
            AnswerNewFolder("c/d");
            prompter.AnswerMessage(mrOk);
            f.NewFld->click();
            EXPECT_EQ(f.DirListBox->Directory(), "/");
            f.DirListBox->SetDirectory(base.path() + "/Backups");
            f.stdOKBtn->click();
        });
        return result;
    });
    EXPECT_EQ(ShowDynForm("frmExpTFile", dfShow), mrOk);
    EXPECT_EQ(prompter.MessageTexts(),
              QStringList({"Directory " + base.path() + "/Backups already exists.",
                           "Directory " + base.path() + "/a/b cannot be created. Probably invalid character(s) used in the name.",
                           "Directory " + base.path() + "/notes cannot be created. Probably invalid character(s) used in the name.",
                           "Directory /c/d cannot be created. Probably invalid character(s) used in the name."}));
    EXPECT_TRUE(QDir(base.path() + "/Backups").exists());
    EXPECT_FALSE(QDir(base.path() + "/a").exists());
    EXPECT_EQ(data->ChosenFolder, base.path() + "/Backups");

    // A cancelled dialog also leaves the folder it showed, and gives No.
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& f = dynamic_cast<TfrmExpTFile&>(d);
            EXPECT_EQ(f.DirListBox->Directory(), base.path() + "/Backups");
            f.DirListBox->SetDirectory(base.path());
            f.stdCancelBtn->click();
        });
    });
    // Even with result mrNo the last shown folder is kept, so ChosenFolder goes back from Backups
    // to the base directory.
    EXPECT_EQ(ShowDynForm("frmExpTFile", dfShow), mrNo);
    EXPECT_EQ(data->ChosenFolder, base.path());
}

// The keyboard road to a folder two levels down: the list has the focus, a typed name finds a
// folder, Enter opens it, and Enter on the folder the list stands in is OK.
TEST_F(FolderDialogTest, TheKeyboardFindsOpensAndChoosesAFolder)
{
    // The initials differ within each level, so one letter is enough to find a folder: B among
    // Archive, Backups and Cellar, T among Monday and Tuesday.
    for (const char* name : {"Archive", "Backups", "Backups/Monday", "Backups/Tuesday", "Cellar"})
        ASSERT_TRUE(QDir(base.path()).mkpath(name));
    int result = 0;
    prompter.AnswerDialog([&](QDialog& d) {
        result = Drive(d, [&] {
            auto& f = dynamic_cast<TfrmExpTFile&>(d);
            EXPECT_EQ(QApplication::focusWidget(), f.DirListBox);
            QTest::keyClick(f.DirListBox, Qt::Key_B);
            QTest::keyClick(f.DirListBox, Qt::Key_Return);
            EXPECT_EQ(f.DirListBox->Directory(), base.path() + "/Backups");
            EXPECT_EQ(f.CurDirLabel->text(), base.path() + "/Backups");
            EXPECT_TRUE(f.isVisible()) << "Enter on another folder opens it, and nothing more";
            QTest::keyClick(f.DirListBox, Qt::Key_T);
            QTest::keyClick(f.DirListBox, Qt::Key_Return);
            EXPECT_EQ(f.CurDirLabel->text(), base.path() + "/Backups/Tuesday");
            // After the last Return the list stands in Tuesday itself, so this one accepts the
            // dialog instead of opening a folder.
            QTest::keyClick(f.DirListBox, Qt::Key_Return);
        });
        return result;
    });
    EXPECT_EQ(ShowDynForm("frmExpTFile", dfShow), mrOk);
    EXPECT_EQ(data->ChosenFolder, base.path() + "/Backups/Tuesday");
}

TEST_F(FolderDialogTest, TheVolumeListOffersTheMountedVolumesAndKeepsAnUnusableOneOut)
{
    prompter.AnswerMessage(mrOk);
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& f = dynamic_cast<TfrmExpTFile&>(d);
            QStringList offered;
            for (int i = 0; i < f.DrvCBoxPos->count(); ++i)
                offered.append(f.DrvCBoxPos->itemText(i));
            EXPECT_EQ(offered, QStringList({"/", base.path(), "/no/such/volume"}));
            // The base directory also lies under "/", yet the closer of the two matching volumes
            // is shown.
            EXPECT_EQ(f.DrvCBoxPos->currentText(), base.path());
            // Index 2 is the volume that does not exist. After the message both the combo and the
            // folder list must be back at the base directory.
            f.DrvCBoxPos->setCurrentIndex(2);
            EXPECT_EQ(f.DrvCBoxPos->currentText(), base.path());
            EXPECT_EQ(f.DirListBox->Directory(), base.path());
            f.DrvCBoxPos->setCurrentIndex(0);
            EXPECT_EQ(f.DirListBox->Directory(), "/");
            f.stdCancelBtn->click();
        });
    });
    ShowDynForm("frmExpTFile", dfShow);
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"Drive /no/such/volume is not acceptable."}));
}

}  // namespace
