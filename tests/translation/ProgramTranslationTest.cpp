// The whole program: its main window, docked screen and dialogs translated through the utility,
// switched from the menu, and still translated after a restart.

#include "tests/translation/TranslationFixture.h"

#include "app/Startup.h"
#include "app/program/ProgramObjects.h"
#include "customers/Data1.h"
#include "foundation/Messages.h"
#include "link/LinkState.h"
#include "mainwindow/Main.h"
#include "mainwindow/SessionHooks.h"
#include "tests/common/DriveDialog.h"
#include "tests/common/OpenFileDialogs.h"
#include "translation/LangGrid.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

using namespace pravel;
using namespace pravel::test;

namespace {

// A TCP/IP link to nowhere: the program starts without a modem to set up.
const QByteArray kTcpSettings = "[Configuration]\nTCPConnect=YES\nTCPHost=127.0.0.1\nTCPPort=9\n";

class ProgramTest : public CustomersTest {
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        messages_ = MsgTable;
        editMessages_ = EditMessages;
        Site("QZAccess=1\n");
    }
    void TearDown() override
    {
        Stop();
        MsgTable = messages_;
        EditMessages = editMessages_;
        CustomersTest::TearDown();
    }

    void StartProgram(const QByteArray& settings = kTcpSettings)
    {
        folder.Write("Pravel.ini", settings);
        sequence_ = std::make_unique<StartupSequence>();
        ProvideProgramObjects(*sequence_);
        sequence_->Run();
        main = MainForm;
        ASSERT_NE(main, nullptr);
        main->EndProgram = [](int) {};
        SetFileDialogs(&files);
        main->show();
        main->FormActivate();
        ASSERT_FALSE(main->FirstActivation);
    }
    void Stop()
    {
        sequence_.reset();
        main = nullptr;
        ResetDynForms();
        ResetSessionHooks();
        SetFileDialogs(nullptr);
        Link().Reset();
    }
    bool Trigger(const char* item)
    {
        main->UpdateAllActions();
        QAction* action = main->Item(QLatin1String(item));
        if (!action || !action->isEnabled() || !action->isVisible())
            return false;
        action->trigger();
        return true;
    }
    void OpenTarselFile()
    {
        Data1->Data.Exec("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES ('Smith', 2, 'smith')");
        const int id = Data1->NextTableId("customer");
        Data1->Data.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, Version, phone, "
                         "\"Default\", DialDly, name_cust_key) VALUES (?, 2, 'Corner Shop', 14, ?, 'FH020400', "
                         "'5551234', 0, '3', 'corner shop')",
                         {id, QByteArray(742, '\0')});
        Data1->Customer->Refresh();
        Data1->Librarys->Refresh();
        files.fileToOpen = id;
        ASSERT_TRUE(Trigger("FileOpen"));
        ASSERT_NE(main->DockedPanes(), nullptr);
    }
    // What the main window and its docked screen show, less the status bar's clock and states and
    // the recent files' names.
    QStringList Shown() const
    {
        QStringList out;
        for (const QString& line : ShownTexts(*main)) {
            if (!line.startsWith(QLatin1String(" label=")) && !QRegularExpression("^Cur\\d action=").match(line).hasMatch())
                out << line;
        }
        return out;
    }
    // The utility from the Tools menu, with steps run while it is shown.
    void Utility(const std::function<void(TspeLang&)>& steps)
    {
        prompter.AnswerDialog([&](QDialog& d) { return DriveDialog(d, [&] { steps(*speLang); }); });
        ASSERT_TRUE(Trigger("Lang"));
    }
    // Types the alternative of a text of all windows (window empty), or of the text under that
    // key of one window.
    static void Edit(TspeLang& u, const QString& window, const QString& textOrKey, const QString& alternative)
    {
        u.Forms->setCurrentIndex(int(u.WinNames.indexOf(window)));
        int row = window.isEmpty() ? -1 : int(u.RowKeys.indexOf(textOrKey));
        for (int r = 0; r < u.SGrid->rowCount() && row < 0; ++r) {
            if (u.SGrid->Cell(r, TextGrid::DefaultColumn) == textOrKey)
                row = r;
        }
        ASSERT_GE(row, 0) << textOrKey.toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTableWidgetItem* item = u.SGrid->item(row, TextGrid::AlternativeColumn);
        u.SGrid->setCurrentItem(item);
        u.SGrid->editItem(item);
        auto* editor = u.SGrid->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        editor->insert(alternative);  // typed keys beyond ASCII are not QTest's
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&u] { return !u.SGrid->Editing(); }, 10000));
        ASSERT_EQ(u.SGrid->Cell(row, TextGrid::AlternativeColumn), alternative);
    }

    TMainForm* main = nullptr;
    OpenFileDialogs files;

private:
    std::unique_ptr<StartupSequence> sequence_;
    std::array<QString, kMsgCount> messages_;
    std::array<QString, 7> editMessages_;
};

}  // namespace

TEST_F(ProgramTest, TheInstallerTranslatesTheMenuAndADialogSwitchesAndFindsThemAfterARestart)
{
    StartProgram();
    OpenTarselFile();
    const QStringList english = Shown();
    Utility([](TspeLang& u) {
        Edit(u, "MainForm", "File1\\1\\0", "&Datei");
        Edit(u, "MainForm", "LngOther\\1\\0", "&Andere Sprache");
        Edit(u, "", "Device Setup", "Geräteeinrichtung");
        Edit(u, "", "General", "Allgemein");
        Edit(u, "", "Yes", "Ja");
        u.OKBtn->click();
    });
    ASSERT_TRUE(prompter.AllAnswersUsed());
    EXPECT_EQ(main->Item("File1")->text(), "&File");

    ASSERT_TRUE(Trigger("LngOther"));
    EXPECT_TRUE(main->OtherLanguageChecked());
    EXPECT_EQ(main->Item("File1")->text(), "&Datei");
    EXPECT_EQ(main->Item("LngOther")->text(), "&Andere Sprache");
    EXPECT_EQ(main->DockedPanes()->tabText(0), "Allgemein");
    ShowDynForm("frmCommSet", dfCreate);
    EXPECT_EQ(DynFormInstance("frmCommSet")->windowTitle(), "Geräteeinrichtung");
    ShowDynForm("frmCommSet", dfFree);
    // The standard message boxes carry the buttons' texts of the language.
    prompter.AnswerMessage(mrYes);
    MsgBox("Question", QString(), MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(prompter.Messages().last().buttonTexts.yes, "Ja");

    ASSERT_TRUE(Trigger("LngEng"));
    EXPECT_EQ(Shown(), english);
    ASSERT_TRUE(Trigger("LngOther"));

    // Closed and started again, the program comes up in the other language.
    Stop();
    StartProgram(folder.Read("Pravel.ini"));
    EXPECT_TRUE(main->OtherLanguageChecked());
    EXPECT_EQ(main->Item("File1")->text(), "&Datei");
    ShowDynForm("frmCommSet", dfCreate);
    EXPECT_EQ(DynFormInstance("frmCommSet")->windowTitle(), "Geräteeinrichtung");
    ShowDynForm("frmCommSet", dfFree);
}

TEST_F(ProgramTest, WithoutLanguageFilesTheDatabasesTableGivesThePairs)
{
    StartProgram();
    Data1->Data.Exec("CREATE TABLE Lang (EngString VARCHAR(255), SecString VARCHAR(255))");
    Data1->Data.Exec("INSERT INTO Lang VALUES ('&File', '&Fichier'), ('&Tools', '')");
    Stop();
    StartProgram(kTcpSettings + "Language=2\n");
    EXPECT_EQ(main->Item("File1")->text(), "&Fichier");
    EXPECT_EQ(main->Item("Tools")->text(), "&Tools");
}

// The older language file is 8-bit text of the installation's code page, which its site setting
// names.
TEST_F(ProgramTest, TheOlderLanguageFileReadsInTheCodePageTheSiteSets)
{
    Site("QZAccess=1\nSystemCodePage=1251\n");
    StartProgram();
    const QString dataFolder = Data1->DatabaseFolder();
    Stop();
    QFile older(QDir(dataFolder).filePath("Lang.olt"));
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("&File\t&\xD4\xE0\xE9\xEB\r\n");  // "&Файл" in code page 1251
    older.close();
    StartProgram(kTcpSettings + "Language=2\n");
    EXPECT_EQ(main->Item("File1")->text(), QString::fromUtf8("&Файл"));
}
