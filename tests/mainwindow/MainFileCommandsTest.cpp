// The File commands of the main window with the dialogs played by the test, and the title and
// customer header that follow them.

#include "MainFixture.h"

#include "foundation/Base64.h"
#include "foundation/DBControls.h"
#include "params/DisplayNames.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QTest>

using namespace pravel;
using namespace pravel::test;

namespace {

// Adds readers for what the tests compare: the model text in a title, the recent items of the File
// menu and single columns of a customer record. They read main and data of the fixture, so
// StartData and ActiveWindow must have run before RecentItems.
class FileCommandsTest : public MainWindowTest {
protected:
    QString Model(int type, const QString& version)
    {
        // Takes the panel name from CPPar and the model text from CPModelName, so the expected
        // titles follow the parameter table and hold no fixed model names.
        return CPModelName(data->Data.Scalar("SELECT CP_Name FROM CPPar WHERE Id_type = ?", {type}).toString(), type,
                           version);
    }
    // The recent files as the File menu shows them when it opens.
    QStringList RecentItems()
    {
        // The signal is sent by hand because the menu is never popped up here; the items are read
        // only after its handlers have run.
        emit main->File1->aboutToShow();
        QStringList out;
        for (QAction* a : main->File1->actions()) {
            // The separator's object name starts with Cur as well, so it comes out as "-". One
            // recent file gives "&1 Shop", "-".
            if (a->objectName().startsWith("Cur"))
                out.append(a->isSeparator() ? "-" : a->text());
        }
        return out;
    }
    QString Stored(int id, const char* field)
    {
        // A column name can't be bound as a parameter, so it goes into the text in quotes; only
        // the id is bound. NULL and a missing record both come back as an empty string, which is
        // why the delete test asks Scalar for isValid() instead.
        return data->Data.Scalar(QString("SELECT \"%1\" FROM customer WHERE id_cust = ?").arg(field), {id}).toString();
    }
};

// One file runs through the commands in sequence, and each step builds on the current file and the
// recent list that the step before left. After each command the title, the header and the stored
// record are compared, since they can go out of step separately.
TEST_F(FileCommandsTest, OpenNewRenameAndDeleteFromTheMenusAndTheTitleAndHeaderFollow)
{
    StartData();
    TMainForm& w = ActiveWindow();
    const int shop = AddFile("Shop", 2, "S2.13", 2, "0123");

    OpenThroughMenu(shop);
    EXPECT_EQ(data->CurCustId, shop);
    EXPECT_EQ(w.windowTitle(), "QZ Pravel Test - Smith/Shop (" + Model(2, "S2.13") + ")");
    EXPECT_FALSE(w.DBItems->isHidden());
    EXPECT_EQ(w.CurCPName->text(), "Shop");
    EXPECT_EQ(w.CurDevSignVerCPLabel->text(), "S2.13");
    EXPECT_EQ(w.Tel->text(), "0123");
    EXPECT_EQ(RecentItems(), QStringList({"&1 Shop", "-"}));
    // The recent files stand between the print items and Exit.
    EXPECT_EQ(w.File1->actions().last()->objectName(), "FileExitItem");

    // New File: the dialog stores the new file and makes it the current one.
    int fresh = 0;
    // The form is found by its number in DynForms. An empty QDialog is enough, because the answer
    // given to prompter does the dialog's work.
    RegisterDynForm(DynForms().Values("frmNewFile").toInt(), [] { return new QDialog; });
    // This runs only when the command shows the dialog, so fresh stays 0 until FileNew is
    // triggered. It has to set both the current file and its library, as the title is made from
    // the two.
    prompter.AnswerDialog([&](QDialog&) {
        fresh = AddFile("Fresh", 5, "S5.02", 2, "777");
        data->CurCustId = fresh;
        data->CurLibId = 2;
        return int(mrOk);
    });
    // Qt ignores trigger() on a disabled action, so the enabled states are brought up to date
    // before a command is used.
    w.UpdateAllActions();
    ASSERT_TRUE(w.Item("FileNew")->isEnabled());
    w.Item("FileNew")->trigger();
    EXPECT_EQ(data->CurCustId, fresh);
    EXPECT_EQ(w.windowTitle(), "QZ Pravel Test - Smith/Fresh (" + Model(5, "S5.02") + ")");
    EXPECT_EQ(w.CurCPName->text(), "Fresh");
    EXPECT_EQ(w.Tel->text(), "777");
    // The newest file comes first, and Shop moves from &1 to &2.
    EXPECT_EQ(RecentItems(), QStringList({"&1 Fresh", "&2 Shop", "-"}));

    // Rename: the dialog renames the current file.
    RegisterDynForm(DynForms().Values("frmRename").toInt(), [] { return new QDialog; });
    // The new name goes through the open data set, which needs Edit before the field is set. Post
    // writes it, so the query in Stored finds it.
    prompter.AnswerDialog([&](QDialog&) {
        data->Customer->Edit();
        data->Customer->FieldByName("name_cust").SetAsString("Fresh Start");
        data->Customer->Post();
        return int(mrOk);
    });
    w.UpdateAllActions();
    w.Item("RenFile")->trigger();
    EXPECT_EQ(Stored(fresh, "name_cust"), "Fresh Start");
    EXPECT_EQ(w.windowTitle(), "QZ Pravel Test - Smith/Fresh Start (" + Model(5, "S5.02") + ")");
    EXPECT_EQ(w.CurCPName->text(), "Fresh Start");

    // Delete asks first; No keeps the file.
    prompter.AnswerMessage(mrNo);
    // Answers are taken in the order they were queued: the first DelFile gets mrNo, the second
    // mrYes.
    prompter.AnswerMessage(mrYes);
    w.UpdateAllActions();
    w.Item("DelFile")->trigger();
    EXPECT_EQ(Stored(fresh, "name_cust"), "Fresh Start");
    w.Item("DelFile")->trigger();
    EXPECT_EQ(prompter.MessageTexts().last(), "Do you really want to delete the file 'Fresh Start'?");
    // An invalid value means that no row came back, so the record itself is gone and not merely
    // its name.
    EXPECT_FALSE(data->Data.Scalar("SELECT 1 FROM customer WHERE id_cust = ?", {fresh}).isValid());
    EXPECT_EQ(data->CurCustId, 0);
    EXPECT_EQ(w.windowTitle(), "QZ Pravel Test - Smith");
    EXPECT_TRUE(w.DBItems->isHidden());
    // Deleting also takes the file out of the recent list, and Shop moves up to &1 again.
    EXPECT_EQ(RecentItems(), QStringList({"&1 Shop", "-"}));
    // An answer left over would mean that a command skipped its question.
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// Goes through the three answers with the same two files. The phone number serves as the change
// because it can be compared in the editor and in the record.
TEST_F(FileCommandsTest, LeavingAChangedFileAsksFirst)
{
    StartData();
    TMainForm& w = ActiveWindow();
    const int shop = AddFile("Shop", 2, "S2.13", 2, "0123");
    const int other = AddFile("Other", 2, "S2.13", 2, "999");
    OpenThroughMenu(shop);

    int opened = 0;
    // Counts how often the open dialog is reached. After Cancel the count must still be 0, which
    // shows that the question comes before the dialog and not after it.
    const auto openOther = [&] {
        files.open = [&] {
            ++opened;
            data->CurCustId = other;
            return 1;
        };
        w.Item("FileOpen")->trigger();
    };
    // Appends to the number: end(false) puts the cursor behind the text without selecting it, so
    // typing "4" turns 0123 into 01234. The edit gets the focus first, as it would from a user.
    const auto type = [&](const QString& text) {
        w.activateWindow();
        w.Tel->setFocus();
        w.Tel->end(false);
        QTest::keyClicks(w.Tel, text);
    };

    // Cancel: nothing is opened and the change stays.
    type("4");
    EXPECT_TRUE(data->IsModified());
    prompter.AnswerMessage(mrCancel);
    openOther();
    EXPECT_EQ(prompter.MessageTexts().last(), "The file 'Shop' has changed. Do you want to save the changes?");
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(data->CurCustId, shop);
    EXPECT_EQ(w.Tel->text(), "01234");

    // No: the change is dropped and the other file opens.
    prompter.AnswerMessage(mrNo);
    openOther();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(data->CurCustId, other);
    // The record still has 0123 although the editor showed 01234, so No dropped the entry without
    // writing it.
    EXPECT_EQ(Stored(shop, "phone"), "0123");
    EXPECT_EQ(w.Tel->text(), "999");

    // Yes: the change is stored before the next file opens.
    type("8");
    prompter.AnswerMessage(mrYes);
    // A handler of its own is needed here, since openOther would install the one that picks Other,
    // the file that is already open.
    files.open = [&] {
        data->CurCustId = shop;
        return 1;
    };
    w.Item("FileOpen")->trigger();
    // 999 with the typed 8 is stored in Other, although Shop is the current file by now.
    EXPECT_EQ(Stored(other, "phone"), "9998");
    EXPECT_EQ(data->CurCustId, shop);
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// AddFile gives no city, so the stored text can come only from the keys typed here.
TEST_F(FileCommandsTest, SaveStoresTheHeaderAndSaysSo)
{
    StartData();
    TMainForm& w = ActiveWindow();
    const int shop = AddFile("Shop", 2, "S2.13", 2, "0123");
    OpenThroughMenu(shop);
    w.City->setFocus();
    QTest::keyClicks(w.City, "Springfield");
    // The focus stays in the edit: the command settles the pending entry itself.
    w.UpdateAllActions();
    w.Item("FileSave")->trigger();
    EXPECT_EQ(Stored(shop, "City"), "Springfield");
    EXPECT_FALSE(data->IsModified());
    EXPECT_EQ(w.StatusBar1->PanelText(0), "The file has been saved.");
}

// Every field of the customer header keeps what the installer gave it through File, Save: the
// stored ones in the record and in the header, and the ones of this session ("Dial Once", a typed
// access code) in the header, where the next Connect reads them.
TEST_F(FileCommandsTest, EveryHeaderFieldSurvivesASave)
{
    StartData();
    RegisterScreens();
    TMainForm& w = ActiveWindow();
    // This type is used because the test needs both dialling check boxes, DialOnes and DialGSM, in
    // the header.
    const int shop = AddFile("Shop", 14, "FH020400", 2, "0123");
    OpenThroughMenu(shop);
    w.UpdateAllActions();
    // click() toggles a hidden button too, so without these checks the test could pass on boxes
    // the installer never gets to see.
    ASSERT_FALSE(w.DialOnes->isHidden());
    ASSERT_FALSE(w.DialGSM->isHidden());

    // Replaces the whole content, unlike typing at the end: the phone number becomes 5550199 and
    // not 01235550199. The line edits and the memos have no common base class with selectAll,
    // hence the two casts.
    const auto type = [&w](QWidget* editor, const QString& text) {
        w.activateWindow();
        editor->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
            memo->selectAll();
        QTest::keyClicks(editor, text);
    };
    // The readers take a plain QWidget so that they share one signature in the table. Each must be
    // paired with an editor of its own kind, as a failed cast gives a null pointer that is used at
    // once.
    const auto memoText = [](QWidget* w) { return qobject_cast<QPlainTextEdit*>(w)->toPlainText(); };
    const auto lineText = [](QWidget* w) { return qobject_cast<QLineEdit*>(w)->text(); };
    const auto checked = [](QWidget* w) { return qobject_cast<QAbstractButton*>(w)->isChecked() ? "checked" : "clear"; };
    // One row of the table: how to enter a value, how to read it back, and what to expect in the
    // header and in the record. The two expectations are separate because they can differ: a
    // ticked DialGSM shows as "checked" but is stored as "1".
    struct Field {
        const char* name;
        QWidget* editor;
        std::function<void()> set;
        std::function<QString(QWidget*)> shown;
        QString value;
        const char* column;  // stored in the record; nullptr: kept for the session
        QString stored;
    };
    const std::vector<Field> fields = {
        {"telephone", w.Tel, [&] { type(w.Tel, "5550199"); }, lineText, "5550199", "phone", "5550199"},
        {"dialling delay", w.DialDelay, [&] { type(w.DialDelay, "45"); }, lineText, "45", "DialDly", "45"},
        {"cellular", w.DialGSM, [&] { w.DialGSM->click(); }, checked, "checked", "DialGSM", "1"},
        {"dial once", w.DialOnes, [&] { w.DialOnes->click(); }, checked, "checked", nullptr, {}},
        {"access code", w.APassCode, [&] {
             type(w.APassCode, "5678");
             QTest::keyClick(w.APassCode, Qt::Key_Tab);  // an entry counts once the editor is left
         }, lineText, "5678", nullptr, {}},
        {"city", w.City, [&] { type(w.City, "Springfield"); }, lineText, "Springfield", "City", "Springfield"},
        {"address", w.Address, [&] { type(w.Address, "1 Main Street"); }, lineText, "1 Main Street", "Address",
         "1 Main Street"},
        {"e-mail", w.EMail, [&] { type(w.EMail, "shop@example.org"); }, memoText, "shop@example.org", "EMail",
         "shop@example.org"},
        {"comment", w.Comment, [&] { type(w.Comment, "Key under the mat"); }, memoText, "Key under the mat", "comment",
         "Key under the mat"},
    };
    // All the fields are filled before the first one is checked, so an entry that resets another
    // field is noticed.
    for (const Field& f : fields)
        f.set();
    w.activateWindow();
    // Comment was typed in last; moving the focus to City leaves that memo, so its entry isn't
    // still open when the values are compared.
    w.City->setFocus();
    // Stops here if an entry didn't take, so that a failure further down can be put down to the
    // save.
    for (const Field& f : fields)
        ASSERT_EQ(f.shown(f.editor).toStdString(), f.value.toStdString()) << f.name << " before the save";

    w.UpdateAllActions();
    ASSERT_TRUE(w.Item("FileSave")->isEnabled());
    w.Item("FileSave")->trigger();
    EXPECT_EQ(w.StatusBar1->PanelText(0), "The file has been saved.");
    EXPECT_FALSE(data->IsModified());
    for (const Field& f : fields) {
        EXPECT_EQ(f.shown(f.editor).toStdString(), f.value.toStdString()) << f.name << " after the save";
        // Fields without a column are compared in the header only, as the record has no place for
        // them.
        if (f.column) {
            EXPECT_EQ(Stored(shop, f.column).toStdString(), f.stored.toStdString()) << f.name;
        }
    }
}

TEST_F(FileCommandsTest, ARecentFileThatCannotBeOpenedLeavesTheList)
{
    StartData();
    TMainForm& w = ActiveWindow();
    const int shop = AddFile("Shop", 2, "S2.13");
    data->RecentFiles.Clear();
    data->RecentFiles.Add("Gone=9999");
    data->RecentFiles.Add(QString("Shop=%1").arg(shop));
    w.UpdateAllActions();
    EXPECT_EQ(RecentItems(), QStringList({"&1 Gone", "&2 Shop", "-"}));

    QObject* asked = nullptr;
    files.recent = [&](QObject* item) {
        asked = item;
        return false;
    };
    // Cur[1] is the item shown as &1, here Gone. The action itself is handed to the dialog, which
    // has to tell from it which file is meant.
    w.Cur[1]->trigger();
    EXPECT_EQ(asked, w.Cur[1]);
    // Only the refused line goes. Shop takes its place, so the same Cur[1] stands for Shop when it
    // is triggered the second time.
    EXPECT_EQ(data->RecentFiles.Lines(), QStringList({QString("Shop=%1").arg(shop)}));
    EXPECT_EQ(RecentItems(), QStringList({"&1 Shop", "-"}));

    // A recent file that opens: its item is the one the dialog is asked about.
    files.recent = [&](QObject* item) {
        asked = item;
        data->CurCustId = shop;
        data->CurLibId = 2;
        return true;
    };
    w.Cur[1]->trigger();
    EXPECT_EQ(data->CurCustId, shop);
    EXPECT_EQ(w.CurCPName->text(), "Shop");

    data->RecentFiles.Clear();
    w.UpdateAllActions();
    // With an empty list the separator disappears too, otherwise "-" would be left.
    EXPECT_TRUE(RecentItems().isEmpty());
}

// Two files hold the same panel data but different version texts. Only the one whose text
// disagrees with the data may be written on opening.
TEST_F(FileCommandsTest, OpeningAWirelessFileWritesOnlyAVersionThatChanged)
{
    StartData();
    TMainForm& w = ActiveWindow();
    QByteArray names(9444, '\xFF');
    // Bytes 2 to 4 of the record are 02 13 05 in hex, the digits of S2.13.05, the version both
    // files must show in the end. The record replaces 15 bytes with 15, so the block keeps its
    // length of 9444.
    QByteArray record(15, '\0');
    record[2] = 0x02;
    record[3] = 0x13;
    record[4] = 0x05;
    names.replace(512, 15, record);
    const auto add = [&](const char* name, const char* version) {
        const int id = AddFile(name, 10, version);
        // DTime is emptied after AddFile so that it can serve as a marker: it stays empty until
        // something stores the file. The update goes past the data set, which therefore has to be
        // refreshed.
        data->Data.Exec("UPDATE customer SET User_names = ?, DTime = NULL WHERE id_cust = ?", {EncodeBase64(names), id});
        data->Customer->Refresh();
        return id;
    };
    const int same = add("Same", "S2.13.05");
    const int older = add("Older", "S2.10.00");

    OpenThroughMenu(same);
    EXPECT_EQ(data->CurCustId, same);
    EXPECT_TRUE(Stored(same, "DTime").isEmpty()) << "opening wrote the file";

    OpenThroughMenu(older);
    // S2.10.00 differed from the data, so it was replaced and DTime was filled. The write is
    // finished during opening, hence IsModified is false and leaving the file would not ask.
    EXPECT_EQ(Stored(older, "Version"), "S2.13.05");
    EXPECT_FALSE(Stored(older, "DTime").isEmpty());
    EXPECT_FALSE(data->IsModified());
    EXPECT_EQ(w.CurCPName->text(), "Older");
}

TEST_F(FileCommandsTest, MoveOffersTheOtherLibrariesOrTellsThereIsNone)
{
    StartData();
    TMainForm& w = ActiveWindow();
    const int shop = AddFile("Shop", 2, "S2.13");
    OpenThroughMenu(shop);
    RegisterDynForm(DynForms().Values("frmMove").toInt(), [] { return new QDialog; });
    QStringList offered;
    // The query is read while the dialog is up, because that is when its filter counts. mrCancel
    // leaves the file where it is, so the second half of the test starts from the same library.
    prompter.AnswerDialog([&](QDialog&) {
        for (data->LibTQ->First(); !data->LibTQ->Eof(); data->LibTQ->Next())
            offered.append(data->LibTQ->Value("id_lib").toString());
        return int(mrCancel);
    });
    w.MoveClick(nullptr);
    EXPECT_EQ(offered, QStringList({"1"}));
    // The query stays on the other libraries; the next dialog sets its own filter.
    EXPECT_EQ(data->LibTQ->Filter(), "id_lib<>2");

    // Now the file's own library is the only one left. The message has to come instead of the
    // dialog, so DialogsShown stays at 1.
    data->Data.Exec("DELETE FROM librarys WHERE id_lib = 1");
    prompter.AnswerMessage(mrOk);
    w.MoveClick(nullptr);
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"There is no available destination library."}));
    EXPECT_EQ(prompter.DialogsShown(), 1);
}

// The characters allowed in the phone number depend on the panel type: type 2 takes "t", type 12
// refuses it. Both files start with an empty number, so the text shows exactly what got through.
TEST_F(FileCommandsTest, TheHeaderEditorsTakeOnlyTheirCharacters)
{
    StartData();
    TMainForm& w = ActiveWindow();
    const int shop = AddFile("Shop", 2, "S2.13", 2, "");
    const int digits = AddFile("Digits", 12, "S5.02", 2, "");
    OpenThroughMenu(shop);
    prompter.AnswerMessage(mrOk);
    w.activateWindow();
    w.Tel->setFocus();
    // All of these are accepted without a message; the queued mrOk is meant for the "x" that
    // follows.
    QTest::keyClicks(w.Tel, "0,5*#t+");
    QTest::keyClicks(w.Tel, "x");
    EXPECT_EQ(w.Tel->text(), "0,5*#t+");
    w.UpdateAllActions();
    ASSERT_TRUE(w.Item("FileSave")->isEnabled());
    // Saving first keeps the next open from asking about the changed number, a question that has
    // no answer queued.
    w.Item("FileSave")->trigger();

    OpenThroughMenu(digits);
    prompter.AnswerMessage(mrOk);
    w.Tel->setFocus();
    QTest::keyClicks(w.Tel, "12t");
    EXPECT_EQ(w.Tel->text(), "12");
    // One message for "x" and one for "t"; the accepted characters gave none.
    EXPECT_EQ(prompter.Messages().size(), 2);

    // The e-mail address stays on one line.
    w.EMail->setFocus();
    QTest::keyClicks(w.EMail, "a@b");
    QTest::keyClick(w.EMail, Qt::Key_Return);
    QTest::keyClicks(w.EMail, ".c");
    EXPECT_EQ(w.EMail->toPlainText(), "a@b.c");
}

}  // namespace
