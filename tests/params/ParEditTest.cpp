/*
 * Drives the parameter editor through real key, mouse, focus, clipboard and input-method events on
 * an in-memory parameter image. Most tests follow one path: a value is put into the image, SetText
 * shows it, input changes the text, and ErrorCheck or leaving the editor commits it. They then
 * compare the shown text, the messages given and the stored bytes. ErrorCheck returns true when it
 * refuses an entry, and the bytes must then be unchanged. Answers to expected messages have to be
 * queued before the input that raises them. The later tests cover drop-down lists, check marks,
 * editors built from a form text, and hints.
 */
#include "params/ParEdit.h"

#include "foundation/FormLoader.h"
#include "foundation/HintWin.h"
#include "tests/params/EditorFixture.h"

#include <QClipboard>
#include <QCursor>
#include <QHBoxLayout>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>

using namespace pravel;

namespace {

class ParEditTest : public test::EditorFixture {
protected:
    // Pastes text with Ctrl+V.
    void paste(TParEdit* e, const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    }
    // Queues one OK answer for each message the next input should raise, so it has to come before
    // that input. A later AllAnswersUsed check then fails if fewer messages appeared than were
    // queued.
    void expectMessages(int count)
    {
        for (int i = 0; i < count; ++i)
            prompter.AnswerMessage(mrOk);
    }
};

// --- typing and pasting ----------------------------------------------------------------------

struct InputCase {
    // The composed text comes last and defaults to empty, so only the rows about input methods
    // have to name it.
    InputCase(const char* name_, const char* parameter_, QString typed_, QString pasted_, QString text_,
              QStringList messages_, const char* bytes_, QString composed_ = QString())
        : name(name_), parameter(parameter_), typed(std::move(typed_)), pasted(std::move(pasted_)),
          text(std::move(text_)), messages(std::move(messages_)), bytes(bytes_), composed(std::move(composed_))
    {
    }
    const char* name;
    const char* parameter;
    // Sent as key presses; a \b in it is a backspace, so "12\b3" leaves "13".
    QString typed;
    QString pasted;  // pasted after typing; empty: nothing
    QString text;    // in the editor before it is left
    // In the order they appear. The length of this list also decides how many answers are queued
    // for the row.
    QStringList messages;
    // Lower-case hex of the whole item, padding included: "7C" in the four-byte Hex item is 37 43
    // followed by two spaces, 20 20.
    const char* bytes;  // stored after the editor is left
    QString composed;   // committed by an input method after the paste; empty: nothing
};

// Each row goes through up to three entry roads in a fixed order, typing, paste, then composed
// text, and all of them must meet the same range and length limits. In the first row 'c' is
// refused although 'C' passes, because [A-F] is compared by character code. In the Delay row the
// backspace clears the shown 0, 'a' is refused without a range being named, '1' is taken, and 'b'
// is then refused with [0-9], so the range was learned while the row ran.
TEST_F(ParEditTest, TypedAndPastedInputsPassTheRangeFilterAndReachTheImage)
{
    const QString hexRefusal = QStringLiteral("'%1' is not a valid character. The allowed range is [0-9],[A-F].");
    const QString digitRefusal = QStringLiteral("'%1' is not a valid character. The allowed range is [0-9].");
    const InputCase cases[] = {
        {"hex range compares by code", "Hex", "7cCG", "", "7C", {hexRefusal.arg('c'), hexRefusal.arg('G')}, "37432020"},
        {"a whole number without range learns [0-9]", "Delay", "\ba1b", "", "1",
         {"'a' is not a valid entry.", digitRefusal.arg('b')}, "01"},
        {"paste stops at the first refused character", "Digits", "", "12a4", "12", {digitRefusal.arg('a')},
         "313220202020"},
        {"control characters of a paste are left out", "Digits", "", "1\t2\r\n3", "123", {}, "313233202020"},
        {"a paste is cut to the room left", "Digits", "12", "34567890", "123456", {}, "313233343536"},
        {"a pasted Ctrl+V does not paste again", "Digits", "", QStringLiteral("1") + QChar(22) + "2", "12", {},
         "313220202020"},
        {"a full editor takes no more, silently", "Digits", "1234567", "", "123456", {}, "313233343536"},
        {"backspace is never refused", "Digits", "12\b3", "", "13", {}, "313320202020"},
        {"single characters of a range", "Tel", "+1,T*#x", "", "+1,T*#",
         {"'x' is not a valid character. The allowed range is [0-9],'+','T','P',',','*','#'."},
         "2b312c542a2320202020202020202020"},
        {"a refused question mark is named as typed", "Hex", "?", "", "", {hexRefusal.arg('?')}, "00000000"},
        {"composed text is cut to the room left", "Hex", "", "", "1234", {}, "31323334", "1234567890"},
        {"composed text after typing", "Hex", "1", "", "1234", {}, "31323334", "2345"},
        {"composed text stops at a refused character", "Digits", "", "", "1", {digitRefusal.arg('a')}, "312020202020",
         "1a2"},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives every row an empty image. Without it the refused question mark, which expects
        // 00000000, would find the 37432020 that the first row stored in the same Hex item.
        data1.ParData->Allocate(data1.ParData->Length());
        // The whole-number row must begin without a range, or its first refusal would already name
        // [0-9].
        param("Delay")->SetRange(StringList());
        QWidget host;
        auto* e = new TParEdit(&host);
        e->SetParameter(param(c.parameter));
        e->Loaded();
        e->SetText();
        expectMessages(int(c.messages.size()));
        type(e, c.typed);
        if (!c.pasted.isEmpty())
            paste(e, c.pasted);
        if (!c.composed.isEmpty()) {
            QInputMethodEvent commit;
            commit.setCommitString(c.composed);
            QApplication::sendEvent(e, &commit);
        }
        EXPECT_EQ(e->text(), c.text);
        // The prompter keeps the messages of earlier rows too, so only the last ones, as many as
        // this row expects, are compared. A row that expects none compares two empty lists.
        EXPECT_EQ(prompter.MessageTexts().mid(prompter.MessageTexts().size() - c.messages.size()), c.messages);
        EXPECT_TRUE(prompter.AllAnswersUsed());
        // Comes after the text check because committing may rewrite the shown text, and before the
        // byte check because typing alone stores nothing.
        EXPECT_FALSE(e->ErrorCheck());
        EXPECT_EQ(stored(c.parameter), c.bytes);
    }
}

// Delay takes 0 to 10 in one byte, Code needs four characters or none, and Letter is a single
// character. The steps build on each other: a refused text stays in its editor, and the next input
// starts from it.
TEST_F(ParEditTest, EntriesAreCheckedWhenWrittenNumbersRangesAndLengths)
{
    TParEdit* delay = addEditor("Delay");
    TParEdit* code = addEditor("Code");
    TParEdit* letter = addEditor("Letter");
    write("Delay", 1, "4");
    write("Letter", 1, "A");
    delay->SetText();
    letter->SetText();
    data1.ParData->SetModified(false);

    // Out of range: the value as read, then the limits.
    expectMessages(1);
    // The backspace removes the shown 4, so the entry is 11, one above the limit. The stored byte
    // stays 04 and the block is not marked as modified.
    type(delay, "\b11");
    EXPECT_TRUE(delay->ErrorCheck());
    EXPECT_EQ(prompter.MessageTexts().last(), "'11' is not a valid value! Enter a value from 0 to 10.");
    EXPECT_EQ(stored("Delay"), "04");
    EXPECT_FALSE(data1.ParData->Modified());
    EXPECT_EQ(delay->text(), "11") << "the entry stays for the user to mend";

    // Leading zeros are read as a number; the stored value is shown back.
    delay->setText("007");
    // Setting the text of a Qt line edit clears its modified flag, and ErrorCheck writes only a
    // modified entry. Without this line the commit would do nothing.
    delay->setModified(true);
    EXPECT_FALSE(delay->ErrorCheck());
    EXPECT_EQ(stored("Delay"), "07");
    EXPECT_EQ(delay->text(), "7");
    EXPECT_TRUE(data1.ParData->Modified());

    // An emptied number is 0.
    delay->setText("");
    delay->setModified(true);
    EXPECT_FALSE(delay->ErrorCheck());
    EXPECT_EQ(stored("Delay"), "00");
    EXPECT_EQ(delay->text(), "0");

    // Screens that set a text themselves write it unchecked.
    delay->setText("99");
    delay->UpdateParamValue();
    // 99 is 0x63. It lies above the limit of 10 and is stored all the same, since UpdateParamValue
    // skips the range check that ErrorCheck makes.
    EXPECT_EQ(stored("Delay"), "63");

    // Too short: one character refused; empty accepted. The slot is the screens' to fill.
    EditMessages[EditMessageCount] = QStringLiteral("Only 4 digit Access Codes/Account Numbers are acceptable.");
    expectMessages(1);
    type(code, "5");
    EXPECT_TRUE(code->ErrorCheck());
    EXPECT_EQ(prompter.MessageTexts().last(), "Only 4 digit Access Codes/Account Numbers are acceptable.");
    EXPECT_EQ(stored("Code"), "00000000");
    // Removes the refused "5" that is still in the editor; the empty text that remains passes the
    // length check.
    type(code, "\b");
    EXPECT_FALSE(code->ErrorCheck());
    EditMessages[EditMessageCount] = QStringLiteral("Only 2 digit Event Codes are acceptable.");

    // A one-character item cannot be empty: refused and said so, the byte kept.
    expectMessages(1);
    type(letter, "\b");
    EXPECT_TRUE(letter->ErrorCheck());
    EXPECT_EQ(prompter.MessageTexts().last(), "'' is not a valid entry.");
    EXPECT_EQ(stored("Letter"), "41");
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// What the key filter refuses never reaches the image by another road either: a text the
// program set, or dropped text, is checked character by character when it is committed. So is
// a character the text code page has no byte for, which would otherwise be stored as "?".
TEST_F(ParEditTest, ACommittedTextPassesTheSameCharacterChecksAsTypedText)
{
    TParEdit* hex = addEditor("Hex");
    TParEdit* name = addEditor("Name");
    write("Hex", 1, "12");
    write("Name", 1, "Front");
    const QByteArray hexBefore = stored("Hex");
    const QByteArray nameBefore = stored("Name");
    // A Hebrew letter. The code page in use stores accented Latin letters such as é in one byte
    // but has none for this one.
    const QChar alef(0x05D0);
    struct Case {
        TParEdit* editor;
        QString text;
        QString message;
    };
    const Case refused[] = {
        {hex, QStringLiteral("7G"), QStringLiteral("'G' is not a valid character. The allowed range is [0-9],[A-F].")},
        {name, QStringLiteral("Gate ") + alef, QStringLiteral("'") + alef + QStringLiteral("' is not a valid entry.")},
        {name, QStringLiteral("A\tB"), QStringLiteral("'\t' is not a valid entry.")},
    };
    for (const Case& c : refused) {
        expectMessages(1);
        c.editor->setText(c.text);
        c.editor->setModified(true);
        // The three entries fail for different reasons: 'G' lies outside the range, the Hebrew
        // letter has no byte, and the tab is a control character. In a paste such a control
        // character is dropped silently, but in a committed text it is refused with a message.
        EXPECT_TRUE(c.editor->ErrorCheck()) << c.text.toStdString();
        EXPECT_EQ(prompter.MessageTexts().last(), c.message);
    }
    EXPECT_EQ(stored("Hex"), hexBefore);
    EXPECT_EQ(stored("Name"), nameBefore);

    // Typed, the character is refused at once.
    expectMessages(1);
    // The last refused text is still in the editor, so the stored "Front" is shown again before
    // the key is sent.
    name->SetText();
    // The event carries the letter only in its text, with an unknown key code, so the refusal has
    // to come from the text.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(alef));
    QApplication::sendEvent(name, &key);
    EXPECT_EQ(name->text(), "Front");
    EXPECT_EQ(prompter.MessageTexts().last(), QStringLiteral("'") + alef + QStringLiteral("' is not a valid entry."));

    // Accented letters of the code page pass.
    name->setText(QString::fromUtf8("Caf\u00e9"));
    name->setModified(true);
    EXPECT_FALSE(name->ErrorCheck());
    // Four bytes are eight hex digits: 43 61 66 for "Caf" and e9 for é, one byte in the code page
    // and not the two of UTF-8.
    EXPECT_EQ(stored("Name").left(8), "436166e9");
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// The second editor shows 42 while the image holds 77 for it, so the two ways of comparing give
// opposite answers. With index 1 the shown text counts and 42 is the duplicate; with index 257 the
// stored value counts, so 42 passes and 77 is refused.
TEST_F(ParEditTest, DuplicateCodesAmongEditorsOfOneGroup)
{
    TParEdit* first = addEditor("Code", 1);
    TParEdit* second = addEditor("Code", 2);
    TParEdit* other = addEditor("Digits");
    write("Code", 2, "77");
    second->SetText();
    for (TParEdit* e : {first, second})
        e->SetDifferIndex(1);
    second->setText("42");  // typed, not yet written
    other->setText("55");   // another group

    expectMessages(1);
    type(first, "42");
    EXPECT_TRUE(first->ErrorCheck());
    EXPECT_EQ(prompter.MessageTexts().last(), "Code \"42\" already exists. Enter a different code.");
    // The refused 42 is still in the editor, so two backspaces clear it before the next code is
    // typed.
    type(first, "\b\b55");
    EXPECT_FALSE(first->ErrorCheck()) << "an editor of another group is no conflict";

    // Compared with the stored values instead of the shown texts.
    first->SetDifferIndex(257);
    type(first, "\b\b42");
    EXPECT_FALSE(first->ErrorCheck());
    expectMessages(1);
    type(first, "\b\b77");
    EXPECT_TRUE(first->ErrorCheck());
    // The bytes are "42" and two spaces, the last accepted code; the refused 77 was not written.
    EXPECT_EQ(stored("Code", 1), "34322020");
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// A new file holds the same code everywhere: walking through its code editors, or a command that
// checks the focused one, says nothing; the same code typed in is refused.
TEST_F(ParEditTest, OnlyATypedCodeIsComparedWithTheOthers)
{
    show();
    TParEdit* first = addEditor("Code", 1);
    TParEdit* second = addEditor("Code", 2);
    TParEdit* byValue = addEditor("Code", 2);
    write("Code", 1, "00");
    write("Code", 2, "00");
    first->SetDifferIndex(1);
    second->SetDifferIndex(1);
    byValue->SetDifferIndex(257);
    for (TParEdit* e : {first, second, byValue})
        e->SetText();

    // The first editor is listed twice so that each of the three is also left once with its text
    // untouched. All of them hold 00, so a comparison made on leaving would raise a message here.
    for (TParEdit* e : {first, second, byValue, first}) {
        e->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(e->hasFocus()) << e->objectName().toStdString();
    }
    EXPECT_FALSE(first->ErrorCheck());
    EXPECT_FALSE(byValue->ErrorCheck());
    EXPECT_TRUE(prompter.MessageTexts().isEmpty()) << prompter.MessageTexts().join('\n').toStdString();

    expectMessages(1);
    // Typing replaces the selection, so the text ends as the same 00 it was before. It is refused
    // now because it was typed, not because it differs.
    first->selectAll();
    type(first, "00");
    EXPECT_TRUE(first->ErrorCheck());
    EXPECT_EQ(prompter.MessageTexts().last(), "Code \"00\" already exists. Enter a different code.");
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

TEST_F(ParEditTest, BeforeUpdateMayRefuseOrChangeAndIsSwappedAtRunTime)
{
    TParEdit* name = addEditor("Name");
    write("Name", 1, "Front");
    name->SetText();
    const QByteArray before = stored("Name");

    QStringList seen;
    // Runs while the entry is being committed and gets the text by reference, so it can change
    // what is stored and shown. Setting the rejected flag inside it makes ErrorCheck return true
    // with nothing written and no message from the editor.
    name->SetBeforeUpdate([&](QObject* sender, QString& text) {
        seen.append(text);
        EXPECT_EQ(sender, name);
        name->SetUpdateRejected(true);
    });
    type(name, "\b\b\b\b\bBack");
    EXPECT_TRUE(name->ErrorCheck());
    EXPECT_EQ(stored("Name"), before);
    EXPECT_EQ(name->text(), "Back");
    EXPECT_EQ(seen, QStringList{"Back"});
    EXPECT_TRUE(prompter.Messages().isEmpty()) << "the handler speaks for itself";

    // The rejected "Back" is still pending in the editor. The new handler lets it through, so a
    // rejection counts for one attempt only and does not stick to the editor.
    name->SetBeforeUpdate([](QObject*, QString& text) { text = text.toUpper(); });
    EXPECT_FALSE(name->ErrorCheck());
    EXPECT_EQ(name->text(), "BACK");

    name->SetBeforeUpdate(nullptr);
    type(name, "s");
    EXPECT_FALSE(name->ErrorCheck());
    EXPECT_EQ(name->text(), "BACKs");

    // Nothing typed, nothing written, even when a BeforeSetText changed the shown text.
    name->SetBeforeSetText([](QObject*, QString& text) { text = "[" + text + "]"; });
    name->SetText();
    // Clears the mark left by the writes above, so that a write of the bracketed text would show
    // up in the check below.
    data1.ParData->SetModified(false);
    EXPECT_FALSE(name->ErrorCheck());
    EXPECT_FALSE(data1.ParData->Modified());
    EXPECT_EQ(name->text(), "[BACKs]");
}

TEST_F(ParEditTest, EscapeDiscardsTheTypingAndShowsTheStoredValue)
{
    TParEdit* name = addEditor("Name");
    write("Name", 1, "Hall");
    name->SetText();
    type(name, "way");
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(name->text(), "Hall");
    EXPECT_FALSE(name->Modified());
}

// --- lookup lists and check boxes ------------------------------------------------------------

TEST_F(ParEditTest, UpAndDownStepThroughTheListWithoutWrapping)
{
    TParEdit* mode = addEditor("Mode");
    show();
    mode->SetCtl3D(true);
    data1.ParData->Bytes()[20] = 0xF0;  // the other bits of the byte belong to others
    mode->SetText();
    int fired = 0;
    // Set after the first SetText, so only the steps made by keys are counted.
    mode->SetOnSetText([&](QObject* sender) {
        EXPECT_EQ(sender, mode);
        ++fired;
    });
    mode->setFocus();
    ASSERT_TRUE(mode->LookupMode());
    EXPECT_EQ(mode->text(), "Off");

    QTest::keyClick(mode, Qt::Key_Up);
    EXPECT_EQ(mode->text(), "Off");
    EXPECT_TRUE(mode->Modified()) << "a step at the end still counts";
    EXPECT_EQ(fired, 1);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(mode, Qt::Key_Down);
    EXPECT_EQ(mode->text(), "Always");
    EXPECT_EQ(mode->CurrentIndex(), 3);
    // One Up and four Downs. The Up at the first line and the fourth Down at the last one move
    // nothing, yet both are reported.
    EXPECT_EQ(fired, 5);
    QTest::keyClick(mode, Qt::Key_X);
    EXPECT_EQ(mode->text(), "Always") << "a list takes no typing";
    EXPECT_EQ(uchar(data1.ParData->Bytes()[20]), 0xF0) << "nothing written before the entry is checked";

    EXPECT_FALSE(mode->ErrorCheck());
    EXPECT_EQ(uchar(data1.ParData->Bytes()[20]), 0xF3);
}

TEST_F(ParEditTest, TheListDropsDownAndTakesTheChosenLine)
{
    TParEdit* mode = addEditor("Mode");
    show();
    data1.ParData->Bytes()[20] = 1;  // Day
    mode->SetText();
    mode->setFocus();

    QTest::keyClick(mode, Qt::Key_Down, Qt::AltModifier);
    QListWidget* list = mode->ComboList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentRow(), 1);
    // The list is a window of its own with screen coordinates, so the editor's lower edge is
    // converted to them before the two are compared.
    EXPECT_GE(list->geometry().top(), mode->mapToGlobal(QPoint(0, mode->height())).y());

    // Escape closes it and takes nothing.
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(mode->ComboList(), nullptr);
    EXPECT_EQ(mode->text(), "Day");
    EXPECT_FALSE(mode->Modified());

    // A click on the focused editor opens it; Enter takes the line.
    QTest::mouseClick(mode, Qt::LeftButton, {}, QPoint(5, 5));
    // Closing the list makes ComboList return null, so the pointer is fetched again for each
    // opening and the earlier one is not used any more.
    list = mode->ComboList();
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(mode->ComboList(), nullptr);
    EXPECT_EQ(mode->text(), "Night");
    EXPECT_TRUE(mode->Modified());
    EXPECT_FALSE(mode->ErrorCheck());
    EXPECT_EQ(stored("Mode"), "02");
}

TEST_F(ParEditTest, CheckBoxesToggleBySpaceAndByTheirCaption)
{
    // Built by hand so that the caption's position is set before Loaded runs.
    TParEdit* chime = new TParEdit(&window);
    layout->addWidget(chime);
    chime->SetParameter(param("Chime"));
    chime->SetLabelPosition(50);
    chime->Loaded();
    chime->SetText();
    show();
    ASSERT_TRUE(chime->CheckBoxMode());
    EXPECT_EQ(chime->CurrentIndex(), 0);
    EXPECT_TRUE(chime->text().isEmpty()) << "a box shows no text";

    chime->setFocus();
    QTest::keyClick(chime, Qt::Key_Space);
    EXPECT_EQ(chime->CurrentIndex(), 1);
    EXPECT_FALSE(chime->ErrorCheck());
    // The check box is bit 2 of the byte, so a checked box is stored as 04. The low bits, which
    // the Mode list uses, stay zero.
    EXPECT_EQ(uchar(data1.ParData->Bytes()[20]), 0x04);

    ASSERT_NE(chime->CaptionLabel(), nullptr);
    EXPECT_EQ(chime->CaptionLabel()->text(), "Chime");
    // A click on the caption counts like one on the box: it turns the checked state back to 0,
    // which still has to be committed.
    QTest::mouseClick(chime->CaptionLabel(), Qt::LeftButton);
    EXPECT_EQ(chime->CurrentIndex(), 0);
    EXPECT_FALSE(chime->ErrorCheck());
    EXPECT_EQ(uchar(data1.ParData->Bytes()[20]), 0x00);

    // Alt+Down opens the box's two-line list as for any list editor.
    QTest::keyClick(chime, Qt::Key_Down, Qt::AltModifier);
    QListWidget* list = chime->ComboList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(chime->ComboList(), nullptr);
    EXPECT_EQ(chime->CurrentIndex(), 1);
    EXPECT_TRUE(chime->text().isEmpty());
    EXPECT_FALSE(chime->ErrorCheck());
    EXPECT_EQ(uchar(data1.ParData->Bytes()[20]), 0x04);
}

TEST(ParameterCheckMark, DrawsTheStoredStateOfCheckBoxParametersOnly)
{
    test::TestData1 data1;
    TParameter box;
    box.SetDataInfo(data1.ParData);
    box.SetAddress(3);
    box.SetBoolinMask(QStringLiteral("00000011"));
    box.SetDataType(dtCheckBox);
    box.SetLookUpList(StringList{QStringLiteral("0=0"), QStringLiteral("1=1")});
    // Draws into a small white image and returns the number of dark pixels. The tests below ask
    // for more than 10 where a mark is expected and for exactly 0 where nothing may be drawn.
    const auto dark = [](TParameter* p, int value) {
        QImage image(30, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::black);
        DrawCheckMark(painter, QRect(0, 0, 30, 24), p, value);
        painter.end();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return n;
    };
    // The stored 0 is the unchecked line of the list, and not even a frame is drawn for it.
    EXPECT_EQ(dark(&box, 1), 0);
    data1.ParData->Bytes()[3] = 1;
    EXPECT_GT(dark(&box, 1), 10);
    data1.ParData->Bytes()[3] = 2;  // no line of the list: drawn checked
    EXPECT_GT(dark(&box, 1), 10);
    // The byte still holds 2, which was drawn as checked a moment ago; only the data type has
    // changed, and that alone suppresses the mark.
    box.SetDataType(dtString);
    EXPECT_EQ(dark(&box, 1), 0);
    // Without a parameter there is no state to look up, and the mark is drawn.
    EXPECT_GT(dark(nullptr, 1), 10);
}

// --- leaving and navigating ------------------------------------------------------------------

TEST_F(ParEditTest, ARefusedEntryKeepsTheFocusAndAnAcceptedOneIsWrittenOnLeaving)
{
    TParEdit* delay = addEditor("Delay");
    TParEdit* name = addEditor("Name");
    QStringList events;
    delay->SetOnExit([&](QObject*) { events.append("exit"); });
    name->SetOnEnter([&](QObject*) { events.append("enter name"); });
    show();
    delay->setFocus();

    expectMessages(1);
    type(delay, "12");
    // 12 is above the limit of 10, so Tab must not leave the editor. The empty event list shows
    // that the exit handler does not run for a refused entry either.
    QTest::keyClick(delay, Qt::Key_Tab);
    EXPECT_TRUE(delay->hasFocus());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(stored("Delay"), "00");

    // Turns the refused 12 into 1, which is accepted and stored when the focus moves.
    type(delay, "\b");
    name->setFocus(Qt::MouseFocusReason);  // a click elsewhere
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(stored("Delay"), "01");
    EXPECT_EQ(events, QStringList({"exit", "enter name"}));
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

TEST_F(ParEditTest, FlatEditorsMoveToTheirNeighboursWithTheArrowKeys)
{
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    auto* left = new TParEdit(&window);
    auto* right = new TParEdit(&window);
    row->addWidget(left);
    row->addWidget(right);
    TParEdit* below = addEditor("Delay");
    for (TParEdit* e : {left, right}) {
        e->SetParameter(param("Name"));
        e->Loaded();
        e->SetText();
    }
    show();
    left->setFocus();
    type(left, "ab");
    QTest::keyClick(left, Qt::Key_Left);
    EXPECT_TRUE(left->hasFocus()) << "inside the text Left moves the caret";
    QTest::keyClick(left, Qt::Key_Right);
    // The caret stands between a and b after the Left key. The first Right takes it to the end of
    // the text, and only the second moves on to the next editor.
    QTest::keyClick(left, Qt::Key_Right);
    EXPECT_TRUE(right->hasFocus()) << "at the end Right moves on";
    // Two letters and 22 spaces fill the 24 bytes of the item.
    EXPECT_EQ(stored("Name"), QByteArray("ab").toHex() + QByteArray(22, ' ').toHex());
    QTest::keyClick(right, Qt::Key_Down);
    EXPECT_TRUE(below->hasFocus());

    // A refused entry stays; an accepted one is written before the move.
    expectMessages(1);
    type(below, "99");
    QTest::keyClick(below, Qt::Key_Up);
    EXPECT_TRUE(below->hasFocus());
    type(below, "\b");
    QTest::keyClick(below, Qt::Key_Up);
    // Both editors of the row lie above this one; Up goes to the left of the two, although Down
    // had come from the right one.
    EXPECT_TRUE(left->hasFocus());
    EXPECT_EQ(stored("Delay"), "09");
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

TEST_F(ParEditTest, AReadOnlyBlockMakesAReadOnlyEditor)
{
    data1.ParData->SetReadOnly(true);
    // The fixture's write still gets through to a read-only block; the flag stops the editor, not
    // this helper.
    write("Name", 1, "Kept");
    TParEdit* name = addEditor("Name");
    show();
    EXPECT_TRUE(name->ReadOnly());
    QTest::mouseClick(name, Qt::LeftButton);
    EXPECT_FALSE(name->hasFocus());
    // A double click still reaches the screen's handler, though it selects nothing. The test
    // library leaves a double-clicked button down; the release lets later moves hint again.
    int doubleClicks = 0;
    name->SetOnDblClick([&](QObject* sender) {
        EXPECT_EQ(sender, name);
        ++doubleClicks;
    });
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        QTest::mouseDClick(name, button);
        QTest::mouseRelease(name, button);
    }
    EXPECT_EQ(doubleClicks, 1) << "only the left button";
    EXPECT_FALSE(name->hasSelectedText());
    QTest::keyClicks(name, "xyz");
    QGuiApplication::clipboard()->setText("pasted");
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(name->text(), "Kept");
    // Forces a changed text and the modified flag past the key filter, then leaves the editor. The
    // stored bytes must stay even so, which shows that the commit checks for read-only as well.
    name->setText("Other");
    name->setModified(true);
    name->DoExit();
    EXPECT_EQ(stored("Name"), QByteArray("Kept").toHex() + QByteArray(20, ' ').toHex());
}

// --- resources, labels and generated editors --------------------------------------------------

class TfrmEditors : public QWidget {
    Q_OBJECT
public:
    QStringList calls;
    void NameSetText(QObject* sender) { calls.append("set " + sender->objectName()); }
    void NameBeforeUpdate(QObject*, QString& text) { text = text.trimmed(); }
    // The character is passed by reference, and what the handler leaves in it is what enters the
    // editor: a typed x arrives as 0.
    void CodeKeyPress(QObject*, QChar& key)
    {
        if (key == QLatin1Char('x'))
            key = QLatin1Char('0');
    }
};

// Where Tab goes from w.
QWidget* nextTabStop(QWidget* w)
{
    // The focus chain is a ring, so the walk ends when it comes back to w. Widgets that Tab would
    // skip, being hidden, disabled or without tab focus, are passed over; null means there is no
    // other stop.
    for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain()) {
        if ((n->focusPolicy() & Qt::TabFocus) && n->isVisible() && n->isEnabled())
            return n;
    }
    return nullptr;
}

// A name with a leading dot, such as .Local, is found in the form itself, while ParamTest.Name is
// found in the named module. The handler names are resolved through the table given to the loader.
const char* kForm = R"(TfrmEditors frmEditors layout=vbox
  TParameter Local ParamName="Local" DataInfo=Data1.ParData Address=60 MaxLength=8
  TParEdit EdName Parameter=ParamTest.Name LabelPosition=50 OnSetText=NameSetText BeforeUpdate=NameBeforeUpdate
  TParEdit EdLocal Parameter=.Local LabelPosition=50 TopLabel=true
  TParEdit EdZone Parameter=ParamTest.ZName AutoGenerate=true Ctl3D=true LabelPosition=50 OnKeyPress=CodeKeyPress
)";

TEST_F(ParEditTest, ResourcesBindByNameWireHandlersAndMakeLabels)
{
    TfrmEditors form;
    HandlerTable handlers;
    // The names must be in the table before Load, which connects the handlers while it creates the
    // editors.
    handlers.Add(QStringLiteral("NameSetText"), &form, &TfrmEditors::NameSetText);
    handlers.Add(QStringLiteral("NameBeforeUpdate"), &form, &TfrmEditors::NameBeforeUpdate);
    handlers.Add(QStringLiteral("CodeKeyPress"), &form, &TfrmEditors::CodeKeyPress);
    const LoadedForm loaded = FormLoader::Load(&form, ParseFormText(QString::fromUtf8(kForm), "editors.form"), handlers);
    auto* name = loaded.Get<TParEdit>("EdName");
    auto* local = loaded.Get<TParEdit>("EdLocal");
    auto* zone = loaded.Get<TParEdit>("EdZone");
    ASSERT_TRUE(name && local && zone);
    EXPECT_EQ(name->Parameter(), param("Name"));
    EXPECT_EQ(local->Parameter(), loaded.Find("Local"));
    EXPECT_EQ(name->MaxLength(), 24);
    form.resize(300, 500);
    // The checks of positions and of the tab order below need a visible form whose layout has
    // placed its widgets.
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    // The caption sits in front of its editor, the title above.
    QLabel* caption = name->CaptionLabel();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "Name");
    EXPECT_LT(caption->geometry().right(), name->geometry().left());
    EXPECT_LT(qAbs(caption->geometry().center().y() - name->geometry().center().y()), name->height() / 2);
    ASSERT_NE(local->TitleLabel(), nullptr);
    EXPECT_EQ(local->TitleLabel()->text(), "Local");
    EXPECT_LT(local->TitleLabel()->geometry().bottom(), local->geometry().top());
    name->SetVisible(false);
    EXPECT_FALSE(caption->isVisible());
    name->SetVisible(true);
    name->SetEnabled(false);
    EXPECT_FALSE(caption->isEnabled());
    name->SetEnabled(true);

    // Seven more editors for items 2 to 8, below the first and next in the tab order.
    const QList<TParEdit*> generated = zone->Generated();
    // The parameter has eight items. The editor from the resource keeps item 1, so entry i of the
    // generated list belongs to item i + 2.
    ASSERT_EQ(generated.size(), 7);
    EXPECT_EQ(zone->CaptionLabel()->text(), "Zone Name 1");
    QWidget* previous = zone;
    for (int i = 0; i < generated.size(); ++i) {
        EXPECT_EQ(generated[i]->ParamIndex(), i + 2);
        EXPECT_EQ(generated[i]->CaptionLabel()->text(), QStringLiteral("Zone Name %1").arg(i + 2));
        EXPECT_GT(generated[i]->geometry().top(), previous->geometry().top());
        EXPECT_EQ(nextTabStop(previous), generated[i]);
        previous = generated[i];
    }
    zone->Loaded();
    EXPECT_EQ(zone->Generated().size(), 7) << "loading again makes no second set";

    // Handlers named in the resource run; the generated editors share the key filter.
    name->SetText();
    EXPECT_EQ(form.calls, QStringList{"set EdName"});
    generated[2]->SetText();
    generated[2]->setFocus();
    type(generated[2], "x1");
    EXPECT_EQ(generated[2]->text(), "01");
    EXPECT_FALSE(generated[2]->ErrorCheck());
    // Entry 2 of the list edits item 4, and "01" is padded with a space to the three bytes 30 31
    // 20.
    EXPECT_EQ(stored("ZName", 4), "303120");
    name->setFocus();
    // The handler named in the resource trims the text during the commit, so the spaces never
    // reach the image and the editor shows the trimmed text afterwards.
    type(name, "  Hall  ");
    EXPECT_FALSE(name->ErrorCheck());
    EXPECT_EQ(name->text(), "Hall");
}

// --- hints ----------------------------------------------------------------------------------------

TEST_F(ParEditTest, TheWholeTextShowsInAHintOnlyWhenItIsClipped)
{
    CreateHintWin(nullptr);
    TParEdit* name = addEditor("Name");
    TParEdit* other = addEditor("Digits");
    // Narrow enough to clip the long text, though its 22 characters fit into the 24 bytes of the
    // item.
    name->setFixedWidth(60);
    write("Name", 1, "Front door and hallway");
    name->SetText();
    show();
    // The focus has to be elsewhere at first, because a focused editor gives no hint, as the last
    // step of this test shows.
    other->setFocus();
    const auto hover = [](QWidget* w) {
        const QPoint p(10, w->height() / 2);
        // Places the real cursor and also sends the move event, so that both agree on where the
        // mouse is.
        QCursor::setPos(w->mapToGlobal(p));
        QTest::mouseMove(w, p);
    };
    hover(name);
    ASSERT_TRUE(HintWin()->isVisible());
    EXPECT_EQ(HintWin()->text(), "Front door and hallway");
    EXPECT_EQ(HintWin()->HintedControl(), name);

    write("Name", 1, "Hall");
    name->SetText();
    // Takes the mouse off the editor first, so that the next move enters it anew with the short
    // text.
    hover(other);
    hover(name);
    EXPECT_FALSE(HintWin()->isVisible()) << "a text that fits has no hint";

    write("Name", 1, "Front door and hallway");
    name->SetText();
    name->setFocus();
    hover(name);
    EXPECT_FALSE(HintWin()->isVisible()) << "the editor being typed in shows its own text";
    // The hint window is reached through a global function and is not owned by this test, so it is
    // hidden before the test ends.
    HideHintWin();
}

}  // namespace

#include "ParEditTest.moc"
