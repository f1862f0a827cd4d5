// The translation utility: its list of windows, the grid of texts, editing, saving and closing.

#include "tests/translation/TranslationFixture.h"

#include "foundation/DynForm.h"
#include "tests/common/DriveDialog.h"
#include "translation/LangGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace pravel;
using namespace pravel::test;

namespace {

// Both buttons carry the text OK, so this window yields two rows with the same text that only
// their keys, Apply\1\0 and OKBtn\1\0, tell apart.
const char* kCommSet = R"(TfrmFixture frmCommSet Caption="Modem Settings"
  TLabel Port Caption="Port"
  TButton OKBtn Caption="OK"
  TButton Apply Caption="OK"
)";
const char* kMove = "TfrmFixture frmMove Caption=\"Move File\"\n  TButton OKBtn Caption=\"OK\"\n";
const char* kScreen = "TfrmFixture panTarsel_2 Caption=\"\"\n  TLabel Zones Caption=\"Zones\"\n  TButton B Caption=\"OK\"\n";
const char* kMonitor = "TfrmFixture monTarsel_2 Caption=\"Monitor\"\n  TLabel Armed Caption=\"Armed\"\n";
const char* kLogView = "TfrmFixture lgvTarsel_2 Caption=\"Log\"\n  TLabel Events Caption=\"Events\"\n";
// The caption and the label differ, so each has to turn up as a row of its own among the common
// texts, although the window list has no entry for repWLess.
const char* kReport = "TfrmFixture repWLess Caption=\"Wireless Report\"\n  TLabel L Caption=\"Wireless Report Text\"\n";
const char* kHeld = "TfrmFixture frmHeld Caption=\"Held Window\"\n  TLabel Port Caption=\"Port\"\n";

class UtilityTest : public CustomersTest {
protected:
    // The factories and the two directly made windows are in place before the utility is
    // constructed, and data is running with its tables open by then.
    void SetUp() override
    {
        CustomersTest::SetUp();
        // A copy by value, which TearDown puts back; texts changed by one test would otherwise
        // carry over into the next one in the same process.
        messages_ = MsgTable;
        Site("QZAccess=1\n");
        data = Start();
        ASSERT_TRUE(data->Running());
        data->OpenCustomerTables();
        SetMainWindowService(&main);
        // The value DynForms holds for the name, read as a number, is what the factory is
        // registered under. The window is built when the factory runs, not here; the captured
        // pointer stays good because the resources are string literals.
        const auto add = [](const char* name, const char* resource) {
            RegisterDynForm(DynForms().Values(QLatin1String(name)).toInt(),
                            [resource] { return new TfrmFixture(QString::fromUtf8(resource)); });
        };
        add("frmCommSet", kCommSet);
        add("frmMove", kMove);
        add("panTarsel_2", kScreen);
        add("monTarsel_2", kMonitor);
        add("lgvTarsel_2", kLogView);
        add("repWLess", kReport);
        // These two are made directly instead of through a factory, so they exist for the whole
        // test. That lets a test see a window that is already there take new texts.
        held = std::make_unique<TfrmFixture>(QString::fromUtf8(kHeld));
        plain = std::make_unique<TfrmFixture>(QStringLiteral("TfrmFixture lgvPlain Caption=\"Plain\"\n"));
        lang = std::make_unique<TspeLang>();
    }
    void TearDown() override
    {
        // The utility goes before the windows and the registrations it lists.
        lang.reset();
        held.reset();
        plain.reset();
        ResetDynForms();
        // Cleared here because the service points at a member of the fixture, which is destroyed
        // after TearDown.
        SetMainWindowService(nullptr);
        MsgTable = messages_;
        data.reset();
        CustomersTest::TearDown();
    }

    QString LangPath() const { return QDir(data->DatabaseFolder()).filePath(kLangFileName); }
    // The file is closed, and so flushed, when f leaves the scope; the utility then reads complete
    // contents. A failed ASSERT leaves this helper but not the test that called it.
    void WriteLang(const QStringList& lines)
    {
        QFile f(LangPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(LangFile(lines));
    }

    // Opens the utility from the menu and runs the steps while it is shown; the result it closed
    // with, or -1 when it is still open afterwards.
    int Open(const std::function<void(TspeLang&)>& steps)
    {
        // Stays at -2 when the dialog never comes up, for instance because BuildWindowList
        // returned false, which keeps that case apart from the -1 of a dialog left open.
        int result = -2;
        // Set up before ShowUtility, since the steps run from this callback while the dialog is
        // shown. The lambda refers to the locals of this call, so it must have run by the time
        // Open returns.
        prompter.AnswerDialog([&](QDialog& d) {
            result = DriveDialog(d, [&] { steps(*lang); });
            return result;
        });
        if (lang->BuildWindowList())
            lang->ShowUtility();
        return result;
    }

    // Joins each entry of the box with the window name at the same index, as in "Move
    // File~frmMove". The first entry stands for all windows and has an empty name.
    static QStringList Entries(const TspeLang& u)
    {
        QStringList out;
        for (int i = 0; i < u.Forms->count(); ++i)
            out << u.Forms->itemText(i) + QLatin1Char('~') + u.WinNames.value(i);
        return out;
    }
    // The position in WinNames is also the index in the box. An unknown name gives -1, which
    // leaves the box without a current entry.
    static void Select(TspeLang& u, const QString& window)
    {
        u.Forms->setCurrentIndex(int(u.WinNames.indexOf(window)));
    }
    // One string for each row, in the order mark, default text, alternative text: "*|OK|Anwenden"
    // is a row with the window's own entry, "|OK|Gut" one that shows the common text.
    static QStringList Rows(const TspeLang& u)
    {
        QStringList out;
        for (int r = 0; r < u.SGrid->rowCount(); ++r)
            out << u.SGrid->Cell(r, 0) + QLatin1Char('|') + u.SGrid->Cell(r, 1) + QLatin1Char('|') +
                       u.SGrid->Cell(r, 2);
        return out;
    }
    // Compares the default text, so a row is still found after its alternative has been edited.
    // The count goes down on matching rows alone, because && skips the decrement for the others:
    // occurrence 1 gives the second match. The result is -1 when there are too few.
    static int RowOf(const TspeLang& u, const QString& text, int occurrence = 0)
    {
        for (int r = 0; r < u.SGrid->rowCount(); ++r) {
            if (u.SGrid->Cell(r, 1) == text && occurrence-- == 0)
                return r;
        }
        return -1;
    }
    // Opens the cell editor of the row's alternative text and types; the edit stays open.
    static QLineEdit* Type(TspeLang& u, int row, const QString& text)
    {
        // Editors of earlier edits are deleted first, so that the new one is the only one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTableWidgetItem* item = u.SGrid->item(row, TextGrid::AlternativeColumn);
        u.SGrid->setCurrentItem(item);
        u.SGrid->editItem(item);
        auto* editor = u.SGrid->viewport()->findChild<QLineEdit*>();
        // A cell that opened no visible editor gives null, which callers have to check before they
        // send keys.
        if (!editor || !editor->isVisible())
            return nullptr;
        editor->setFocus();
        // With everything selected, the typed text replaces the old one instead of being added to
        // it. An empty text needs the Delete key, since keyClicks would type nothing and leave the
        // old text.
        editor->selectAll();
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Delete);
        else
            QTest::keyClicks(editor, text);
        return editor;
    }
    static void Edit(TspeLang& u, int row, const QString& text)
    {
        QLineEdit* editor = Type(u, row, text);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        // The cell takes the text once the key has been handled.
        EXPECT_TRUE(QTest::qWaitFor([&u] { return !u.SGrid->Editing(); }, 10000));
    }

    std::unique_ptr<TData1> data;
    FakeMainWindow main;
    std::unique_ptr<TspeLang> lang;
    std::unique_ptr<TfrmFixture> held;
    std::unique_ptr<TfrmFixture> plain;

private:
    std::array<QString, kMsgCount> messages_;
};

}  // namespace

TEST_F(UtilityTest, ListsEveryWindowOfTheRegistryByItsCaptionOrPanelTypeAndStartsWithAllWindows)
{
    QStringList entries;
    QStringList common;
    EXPECT_NE(Open([&](TspeLang& u) {
                  entries = Entries(u);
                  EXPECT_EQ(u.Forms->currentText(), "Common Translation");
                  common = Rows(u);
                  u.CancelBtn->click();
              }),
              -1);
    // After the first entry the list is sorted by what it shows. The three Tarsel windows appear
    // under a panel name rather than their own captions: monTarsel_2 has the caption Monitor but
    // is listed as "Tarsel 8 Monitor".
    EXPECT_EQ(entries, QStringList({"Common Translation~", "Held Window~frmHeld", "Modem Settings~frmCommSet",
                                    "Move File~frmMove", "Tarsel 8 Log View~lgvTarsel_2",
                                    "Tarsel 8 Monitor~monTarsel_2", "Tarsel 8 Panes~panTarsel_2"}));
    // A text on several windows is one row; the unlisted report's texts are there too.
    EXPECT_EQ(common, QStringList({"|Armed|", "|Events|", "|Held Window|", "|Log|", "|Modem Settings|",
                                   "|Monitor|", "|Move File|", "|OK|", "|Plain|", "|Port|", "|Wireless Report|",
                                   "|Wireless Report Text|", "|Zones|"}));
    // The windows the listing made for it are gone again; the next opening keeps the list.
    EXPECT_EQ(DynFormInstance("frmMove"), nullptr);
    EXPECT_EQ(DynFormInstance("panTarsel_2"), nullptr);
    Open([&](TspeLang& u) {
        EXPECT_EQ(Entries(u), entries);
        u.CancelBtn->click();
    });
}

TEST_F(UtilityTest, OneWindowListsEveryOccurrenceAndOnlyTheAlternativeColumnIsEdited)
{
    Open([&](TspeLang& u) {
        Select(u, "frmCommSet");
        // Rows are sorted by text, and the two equal texts by key, so Apply comes before OKBtn.
        // RowKeys runs parallel to the rows, and the window's own caption has the key FormCap\1\0.
        EXPECT_EQ(Rows(u), QStringList({"|Modem Settings|", "|OK|", "|OK|", "|Port|"}));
        EXPECT_EQ(u.RowKeys, QStringList({"FormCap\\1\\0", "Apply\\1\\0", "OKBtn\\1\\0", "Port\\1\\0"}));
        EXPECT_FALSE(u.SGrid->item(0, TextGrid::DefaultColumn)->flags() & Qt::ItemIsEditable);
        EXPECT_FALSE(u.SGrid->item(0, TextGrid::MarkColumn)->flags() & Qt::ItemIsEditable);
        EXPECT_TRUE(u.SGrid->item(0, TextGrid::AlternativeColumn)->flags() & Qt::ItemIsEditable);
        u.CancelBtn->click();
    });
}

TEST_F(UtilityTest, ACommonTranslationIsSavedAndShowsInEveryWindowAfterOK)
{
    // Set before OK is clicked, because the label texts checked below must be the alternative ones
    // and not the defaults.
    main.other = true;
    EXPECT_NE(Open([&](TspeLang& u) {
                  Edit(u, RowOf(u, "Port"), "Anschluss");
                  EXPECT_EQ(Rows(u)[RowOf(u, "Port")], "|Port|Anschluss");
                  u.OKBtn->click();
              }),
              -1);
    EXPECT_EQ(ReadLangFile(LangPath()), QStringList({"Port\tAnschluss"}));
    EXPECT_EQ(held->findChild<QLabel*>("Port")->text(), "Anschluss");
    // At least one refresh is required; the exact number is left open.
    EXPECT_GE(main.refreshes, 1);
    // The registry's window shows it when it is made next.
    ShowDynForm("frmCommSet", dfCreate);
    EXPECT_EQ(DynFormInstance("frmCommSet")->findChild<QLabel*>("Port")->text(), "Anschluss");
}

TEST_F(UtilityTest, AWindowsOwnEntryIsMarkedAndRemovingItShowsTheCommonOneAgain)
{
    WriteLang({"OK\tGut"});
    Open([&](TspeLang& u) {
        Select(u, "frmCommSet");
        // Both rows have the default text OK, so they are looked up by key. The indexes stay valid
        // through the edits below, which do not reorder the rows.
        const int apply = int(u.RowKeys.indexOf("Apply\\1\\0"));
        const int ok = int(u.RowKeys.indexOf("OKBtn\\1\\0"));
        ASSERT_GE(apply, 0);
        ASSERT_GE(ok, 0);
        // The common pair fills in every OK without a mark; a star appears once the window has an
        // entry of its own.
        EXPECT_EQ(Rows(u)[ok], "|OK|Gut");
        Edit(u, apply, "Anwenden");
        EXPECT_EQ(Rows(u)[apply], "*|OK|Anwenden");
        EXPECT_EQ(Rows(u)[ok], "|OK|Gut");
        Edit(u, ok, "Jawohl");
        EXPECT_EQ(Rows(u)[ok], "*|OK|Jawohl");
        // Emptying the cell removes the window's own entry, so the row falls back to Gut and loses
        // its star instead of staying blank.
        Edit(u, ok, "");
        EXPECT_EQ(Rows(u)[ok], "|OK|Gut");
        u.OKBtn->click();
    });
    // Common pairs come first, separated by tabs, then an empty line and a section for the window
    // with key=text lines. OKBtn has no line because its entry was removed again.
    EXPECT_EQ(ReadLangFile(LangPath()), QStringList({"OK\tGut", "", "[frmCommSet]", "Apply\\1\\0=Anwenden"}));
    main.other = true;
    ShowDynForm("frmCommSet", dfCreate);
    QWidget* dialog = DynFormInstance("frmCommSet");
    EXPECT_EQ(dialog->findChild<QPushButton*>("OKBtn")->text(), "Gut");
    EXPECT_EQ(dialog->findChild<QPushButton*>("Apply")->text(), "Anwenden");
}

TEST_F(UtilityTest, EscapeDropsTheEditAndCancelWritesNothing)
{
    WriteLang({"OK\tGut"});
    Open([&](TspeLang& u) {
        const int row = RowOf(u, "OK");
        QLineEdit* editor = Type(u, row, "Falsch");
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(u.SGrid->Cell(row, 2), "Gut");
        // A dropped edit must not count as a change, or closing the utility would ask whether to
        // save.
        EXPECT_FALSE(u.TextsModified);
        // One common text and one window entry are changed, so that Cancel has to drop both kinds.
        Edit(u, RowOf(u, "Port"), "Anschluss");
        Select(u, "frmCommSet");
        Edit(u, RowOf(u, "Port"), "Schnittstelle");
        u.CancelBtn->click();
    });
    EXPECT_EQ(ReadLangFile(LangPath()), QStringList({"OK\tGut"}));
    // The same TspeLang object is opened again, so edits that had survived in its memory would
    // show here even though the file is unchanged.
    Open([&](TspeLang& u) {
        EXPECT_EQ(Rows(u)[RowOf(u, "Port")], "|Port|");
        Select(u, "frmCommSet");
        EXPECT_EQ(Rows(u)[RowOf(u, "Port")], "|Port|");
        u.CancelBtn->click();
    });
}

TEST_F(UtilityTest, WithoutALanguageFileCancelledWindowEntriesAreGoneAtTheNextOpening)
{
    Open([&](TspeLang& u) {
        Select(u, "frmCommSet");
        Edit(u, RowOf(u, "Port"), "Schnittstelle");
        u.CancelBtn->click();
    });
    EXPECT_FALSE(QFileInfo::exists(LangPath()));
    // With no file to read the earlier state back from, the entry is gone only if the utility
    // dropped it from memory itself.
    Open([&](TspeLang& u) {
        Select(u, "frmCommSet");
        EXPECT_EQ(Rows(u)[RowOf(u, "Port")], "|Port|");
        u.CancelBtn->click();
    });
}

TEST_F(UtilityTest, ClosingAfterAChangeAsksWhetherToSave)
{
    WriteLang({"OK\tGut"});
    EXPECT_NE(Open([&](TspeLang& u) {
                  Edit(u, RowOf(u, "Port"), "Anschluss");
                  // The answer must be waiting before close asks its question. Cancel keeps the
                  // utility open with the change still pending, which is why the second close asks
                  // again.
                  prompter.AnswerMessage(mrCancel);
                  u.close();
                  EXPECT_TRUE(u.isVisible());
                  prompter.AnswerMessage(mrNo);
                  u.close();
              }),
              -1);
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"Do you want to save changes?", "Do you want to save changes?"}));
    EXPECT_EQ(prompter.Messages().first().buttons, MsgDlgButton::Yes | MsgDlgButton::No | MsgDlgButton::Cancel);
    EXPECT_EQ(ReadLangFile(LangPath()), QStringList({"OK\tGut"}));

    // An edit still open when the window closes counts, and Yes saves it.
    Open([&](TspeLang& u) {
        // No Return is sent, so the text is still in the cell editor when close is called.
        ASSERT_NE(Type(u, RowOf(u, "Port"), "Anschluss"), nullptr);
        prompter.AnswerMessage(mrYes);
        u.close();
    });
    EXPECT_EQ(ReadLangFile(LangPath()), QStringList({"OK\tGut", "Port\tAnschluss"}));
}

TEST_F(UtilityTest, OKWithoutAChangeWritesNothingButTurnsTheOlderFileIntoTheCurrentOne)
{
    WriteLang({"OK\tGut"});
    // Rewriting the same pairs would leave the contents equal, so the modification time is what
    // shows whether the file was written.
    const QDateTime stamp = QFileInfo(LangPath()).lastModified();
    EXPECT_NE(Open([](TspeLang& u) { u.OKBtn->click(); }), -1);
    EXPECT_EQ(QFileInfo(LangPath()).lastModified(), stamp);
    EXPECT_EQ(ReadLangFile(LangPath()), QStringList({"OK\tGut"}));

    // Only the older 8-bit file: the first OK writes the current file with the same pairs.
    QFile::remove(LangPath());
    const QString older = QDir(data->DatabaseFolder()).filePath(kOldLangFileName);
    QFile f(older);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // In code page 1252 the ß is a single byte, so the pair comes through intact only if the older
    // file is decoded with that code page.
    f.write(FromUnicode("Port\tAnschluß\r\nNowhere\tNirgends\r\n", 1252));
    f.close();
    // A new utility starts without the texts the earlier one had loaded from the file removed
    // above.
    auto fresh = std::make_unique<TspeLang>();
    lang.swap(fresh);
    fresh.reset();
    Open([](TspeLang& u) { u.OKBtn->click(); });
    // Nowhere is a text of no window here, yet its pair is kept; the pairs come out sorted by
    // default text.
    EXPECT_EQ(ReadLangFile(LangPath()), QStringList({"Nowhere\tNirgends", "Port\tAnschluß"}));
}

TEST_F(UtilityTest, CtrlAWritesTheListOfAllTextsAlsoWhileATextIsEdited)
{
    Open([&](TspeLang& u) {
        QLineEdit* editor = Type(u, RowOf(u, "Port"), "Anschl");
        ASSERT_NE(editor, nullptr);
        // A line edit takes Ctrl+A as select all, so the key has to reach the utility although the
        // editor has the focus.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        u.CancelBtn->click();
    });
    QFile f(QDir(data->DatabaseFolder()).filePath(kAppTextsFileName));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // These are the same default texts as the rows of the common list, one per line with CRLF; the
    // half-typed alternative does not appear.
    EXPECT_EQ(f.readAll(), QByteArray("Armed\r\nEvents\r\nHeld Window\r\nLog\r\nModem Settings\r\nMonitor\r\nMove "
                                      "File\r\nOK\r\nPlain\r\nPort\r\nWireless Report\r\nWireless Report Text\r\n"
                                      "Zones\r\n"));
}

TEST_F(UtilityTest, AFailedSaveKeepsTheUtilityOpenAndTheFileAsItWas)
{
    WriteLang({"OK\tGut"});
    QFile file(LangPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    bool stillOpen = false;
    Open([&](TspeLang& u) {
        Edit(u, RowOf(u, "Port"), QString(600, 'p'));
        prompter.AnswerMessage(mrOk);
        {
            // The 600 letters need far more than the 16 bytes allowed beyond the old size, so the
            // save fails. The block ends the limit before Cancel is clicked.
            FileSizeLimit full(before.size() + 16);
            u.OKBtn->click();
        }
        stillOpen = u.isVisible();
        EXPECT_TRUE(u.OKBtn->isEnabled());
        u.CancelBtn->click();
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(prompter.MessageTexts().size(), 1);
    EXPECT_TRUE(prompter.MessageTexts().first().contains("cannot be written"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // After Cancel the store holds the pair from the file alone; the text that could not be saved
    // is gone from memory too.
    EXPECT_EQ(lang->Store().DefTexts, QStringList({"OK"}));
}
