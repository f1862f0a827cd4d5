/*
 * Checks the helpers that pack small values into the Temp block, filter typed characters against a
 * range text, and hold back a command while an entry is refused. The key tests share a fixture in
 * which a filter refuses a key by setting it to null and reports it through the scripted prompter,
 * so an answer is queued before each refusal that is expected. ValidateMaskEdit is tested on top
 * of that, as it puts existing text through the same handler that typed keys meet. The last test
 * swaps in an editor whose refusal can be switched on, to show that the focused widget decides.
 */
#include "params/FieldChecks.h"

#include "tests/common/Fixtures.h"
#include "tests/params/ParamsFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace pravel;

namespace {

TEST(TempBitField, GroupsSpreadOverBytesAndTheOtherBitsStay)
{
    test::TestData1 data1;
    uchar* temp = data1.Temp->Bytes();
    temp[10] = temp[11] = temp[12] = 0xC5;  // bits 0-3 and 6-7 belong to other values
    // 0x2D is 10 11 01 in groups of two, and the lowest group goes to the first byte. In bits 4-5,
    // 01 adds 0x10 to 0xC5 and gives D5, 11 adds 0x30 and gives F5, 10 adds 0x20 and gives E5.
    quint32 value = 0x2D;
    ASSERT_TRUE(TempBitField(value, 2, 10, true, 4, 12));
    EXPECT_EQ(data1.Temp->Buffer().mid(10, 3).toHex(), "d5f5e5");  // groups 01, 11, 10 in bits 4-5
    EXPECT_FALSE(data1.Temp->Modified()) << "derived values are no change of the file";
    // Cleared first, so the 0x2D read back can come from nowhere but the three bytes.
    value = 0;
    ASSERT_TRUE(TempBitField(value, 2, 10, false, 4, 12));
    EXPECT_EQ(value, 0x2Du);
    ASSERT_TRUE(TempBitField(value, 2, 11, false, 4, 11));
    EXPECT_EQ(value, 3u) << "one group, nothing shifted";

    // A 32-bit value over four whole bytes.
    value = 0x89ABCDEF;
    // Eight bits per group fill bytes 20 to 23 with the low byte first, so EF lands in byte 20 and
    // 89 in byte 23.
    ASSERT_TRUE(TempBitField(value, 8, 20, true, 0, 23));
    EXPECT_EQ(data1.Temp->Buffer().mid(20, 4).toHex(), "efcdab89");
}

TEST(TempBitField, GroupsThatDoNotFitAreRefusedAndTouchNothing)
{
    test::TestData1 data1;
    const QByteArray before = data1.Temp->Buffer();
    quint32 value = 0xFFFFFFFF;
    // Four bits from bit 5 would need bits 5 to 8.
    EXPECT_FALSE(TempBitField(value, 4, 0, true, 5, 1));     // past bit 7
    EXPECT_FALSE(TempBitField(value, 8, 0, true, 0, 4));     // 40 bits
    EXPECT_FALSE(TempBitField(value, 1, 99, true, 0, 100));  // past the block
    EXPECT_FALSE(TempBitField(value, 1, 5, true, 0, 4));     // last before first
    // The overload with a leading pointer refuses null in the same way.
    EXPECT_FALSE(TempBitField(nullptr, value, 1, 0, true, 0, 0));
    EXPECT_EQ(data1.Temp->Buffer(), before);
    EXPECT_EQ(value, 0xFFFFFFFFu);
}

// --- key filters ----------------------------------------------------------------------------------

class KeyFilters : public ::testing::Test {
protected:
    test::ScriptedPrompter prompter;
    QWidget window;
    // The window has to be declared before both edits, since it is their parent while they are
    // initialized; it also deletes them.
    QLineEdit* edit = new QLineEdit(&window);
    QLineEdit* other = new QLineEdit(&window);

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
    }
    // CheckRangeKey has no result to test: a refused key comes back as a null character.
    bool passes(QChar c, const QString& ranges)
    {
        QChar key = c;
        CheckRangeKey(edit, key, ranges);
        return !key.isNull();
    }
};

TEST_F(KeyFilters, RangeItemsAndSingleCharactersCompareByCode)
{
    // The comma is both the separator and, in quotes, an allowed character, so the parser must not
    // split the last item.
    const QString telephone = QStringLiteral("[0-9],'t','T',','");
    for (QChar c : QStringLiteral("5tT,"))
        EXPECT_TRUE(passes(c, telephone)) << QString(c).toStdString();
    // Every control key passes, as X11 reports Ctrl+A (1) or Ctrl+X (24) with the control character.
    for (QChar c : {QChar(8), QChar(9), QChar(13), QChar(27), QChar(3), QChar(22), QChar(26), QChar(1), QChar(24), QChar(127)})
        EXPECT_TRUE(passes(c, QStringLiteral("[0-9]"))) << "control key " << int(c.unicode());
    // Every item of five or more characters is a span, whatever closes it; the parameter
    // editors' own filter takes only spans closed by "]".
    EXPECT_TRUE(passes(QLatin1Char('5'), QStringLiteral("'+',(0-9)")));
    EXPECT_TRUE(passes(QLatin1Char('5'), QStringLiteral("[0-9 ]")));
    EXPECT_FALSE(RangeTextAllows(QLatin1Char('5'), QStringLiteral("'+',(0-9)")));
    EXPECT_TRUE(prompter.Messages().isEmpty());

    // The answer must be waiting before the refusal, because the filter shows its message during
    // the call.
    prompter.AnswerMessage(1);
    EXPECT_FALSE(passes(QLatin1Char('x'), telephone));
    ASSERT_EQ(prompter.Messages().size(), 1);
    EXPECT_EQ(prompter.Messages()[0].text.toStdString(),
              "'x' is not a valid character. The allowed range is [0-9],'t','T',','.");
    EXPECT_EQ(prompter.Messages()[0].type, MsgDlgType::Information);

    // A capital letter is not inside [a-z], whatever the locale's collation says.
    prompter.AnswerMessage(1);
    // 'B' is 0x42 and 'a' is 0x61, so by code it lies below the span.
    EXPECT_FALSE(passes(QLatin1Char('B'), QStringLiteral("[0-9],[a-z]")));
    prompter.AnswerMessage(1);
    EXPECT_FALSE(passes(QLatin1Char('?'), QStringLiteral("[0-9]")));
    EXPECT_EQ(prompter.Messages().last().text.toStdString(), "'?' is not a valid character. The allowed range is [0-9].");
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

TEST_F(KeyFilters, AFullEditLetsTheKeyThroughUnchecked)
{
    // With six of six characters and no selection the edit cannot take another key, so the filter
    // has nothing to protect. Once the text is selected, a key would replace it and is checked
    // again.
    edit->setMaxLength(6);
    edit->setText(QStringLiteral("abc123"));
    edit->deselect();
    EXPECT_TRUE(passes(QLatin1Char('!'), QStringLiteral("[0-9],[a-z],[A-Z]")));
    edit->selectAll();
    prompter.AnswerMessage(1);
    EXPECT_FALSE(passes(QLatin1Char('!'), QStringLiteral("[0-9],[a-z],[A-Z]")));
}

TEST_F(KeyFilters, ValidateMaskEditRunsTheEditsOwnFilterOverItsText)
{
    // True means that a character was refused, so false stands for both valid text and an edit
    // without a filter.
    EXPECT_FALSE(ValidateMaskEdit(edit)) << "no filter";
    SetKeyPressHandler(edit, [](QObject* sender, QChar& key) {
        CheckRangeKey(qobject_cast<QWidget*>(sender), key, QStringLiteral("[0-9],'+'"));
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The filter also stops typed keys before they reach the edit.
    prompter.AnswerMessage(1);
    edit->setFocus();
    // The 'a' uses up the queued answer, and the digits around it still arrive.
    QTest::keyClicks(edit, QStringLiteral("1a2"));
    EXPECT_EQ(edit->text(), "12");

    for (const char* text : {"", "0", "+4912"}) {
        edit->setText(QLatin1String(text));
        EXPECT_FALSE(ValidateMaskEdit(edit)) << text;
    }
    // Moves the focus away, so the check runs on an edit that is not being typed in.
    other->setFocus();
    edit->setText(QStringLiteral("12x3"));
    prompter.AnswerMessage(1);
    EXPECT_TRUE(ValidateMaskEdit(edit));
    EXPECT_TRUE(prompter.Messages().last().text.startsWith("'x'"));
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// --- pending parameter entries ------------------------------------------------------------------

class RefusingEditor : public QLineEdit, public PendingEntryCheck {
public:
    using QLineEdit::QLineEdit;
    // Set by the test: true makes ErrorCheck report a refused entry, and refocused counts how
    // often the focus was called back.
    bool refuse = false;
    int refocused = 0;
    bool ErrorCheck() override { return refuse; }
    void ErrSFocus() override { ++refocused; }
};

TEST(PendingEntries, OnlyAFocusedParameterEditorWithARefusedEntryStopsACommand)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* editor = new RefusingEditor(&window);
    auto* plain = new QLineEdit(&window);
    layout->addWidget(editor);
    layout->addWidget(plain);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus decides the result below, and a widget has keyboard focus only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    editor->setFocus();
    EXPECT_FALSE(ParEditErrorFocus());
    editor->refuse = true;
    EXPECT_TRUE(ParEditErrorFocus());
    EXPECT_EQ(editor->refocused, 1);
    // The editor still refuses its entry, but the focus is now on a widget without a pending
    // check, so the command may go on.
    plain->setFocus();
    EXPECT_FALSE(ParEditErrorFocus());
}

}  // namespace
