/*
 * Google Test cases that drive a parameter grid in a real Qt window with key presses, clicks and
 * mouse moves, then compare cells, stored values and messages. A chain of parameters supplies the
 * columns and the sets of a parameter supply the rows. Cells are addressed as (column, row) with
 * the number column and the title row counted as 0, while the Qt model and headers leave both out.
 * One editor, reached through PEditor(), takes the focus and follows the current cell, so a key
 * sent to it may edit text or move the grid. SetText() fills the cells from the stored values, so
 * tests write their values before calling it.
 */
#include "params/ParamGrid.h"

#include "tests/params/EditorFixture.h"

#include <QCursor>
#include <QHeaderView>
#include <QScrollBar>

using namespace pravel;

namespace {

class ParamGridTest : public test::EditorFixture {
protected:
    // A grid on the window, loaded from the chain that starts at first and filled.
    TParamGrid* addGrid(const char* first)
    {
        // The window is the parent and owns the grid, so no test deletes the pointer.
        auto* g = new TParamGrid(&window);
        g->setObjectName(QStringLiteral("Grid"));
        layout->addWidget(g);
        // Parameter and design height are in place before Loaded() runs. Tests call SetText()
        // themselves afterwards, once the handlers they want to observe are installed.
        g->SetParameter(param(first));
        g->SetDesignHeight(400);
        g->Loaded();
        return g;
    }
    // Gives the grid the focus, which brings its editor up on the current cell.
    void enter(TParamGrid* g)
    {
        g->setFocus(Qt::TabFocusReason);
        // A failed ASSERT in a helper returns only from the helper; the calling test runs on.
        ASSERT_TRUE(g->PEditor()->hasFocus());
    }
    // x is the column and y the row, so the first cell that can be edited is (1, 1).
    QPoint at(TParamGrid* g) { return QPoint(g->Col(), g->Row()); }
};

// Three parameters and the number column give four columns; eight sets and the title row give nine
// rows.
TEST_F(ParamGridTest, AChainOfThreeParametersMakesFourColumnsAndNineRows)
{
    write("ZName", 3, "Hal");
    write("ZTime", 3, "12");
    QList<int> setTextColumns;
    int allText = 0;
    TParamGrid* g = addGrid("ZName");
    // This handler's column leaves out the number column but its row counts the title row: (1, 3)
    // here is cell (2, 3), where "12" becomes "12 s".
    g->SetBeforeSetText([&](QObject* sender, int col, int row, QString& text) {
        EXPECT_EQ(sender, g);
        setTextColumns.append(col);
        if (col == 1 && row == 3)
            text += " s";
    });
    g->SetOnSetAllText([&](QObject*) { ++allText; });
    g->SetText();

    EXPECT_EQ(g->ColCount(), 4);
    EXPECT_EQ(g->RowCount(), 9);
    ASSERT_EQ(g->ColParams().size(), 3);
    EXPECT_EQ(g->ColParams()[2], param("ZType"));
    EXPECT_EQ(g->GetEditText(0, 0), "No.");
    EXPECT_EQ(g->GetEditText(1, 0), "Zone Name");
    EXPECT_EQ(g->GetEditText(3, 0), "Type");
    EXPECT_EQ(g->GetEditText(0, 8), "8");
    EXPECT_EQ(g->GetEditText(1, 3), "Hal");
    EXPECT_EQ(g->GetEditText(2, 3), "12 s") << "BeforeSetText counts columns from 0";
    EXPECT_EQ(g->GetEditText(3, 3), "Normal");
    EXPECT_EQ(setTextColumns.count(0), 8 + 1) << "every cell, then the current one again";
    EXPECT_EQ(allText, 1);

    // The list starts at row 0: "Zone" replaces "No.", "Front" and "Back" go to rows 1 and 2, and
    // rows past its end keep their numbers.
    g->SetFixedColText(StringList{"Zone", "Front", "Back"});
    g->SetText();
    EXPECT_EQ(g->GetEditText(0, 0), "Zone");
    EXPECT_EQ(g->GetEditText(0, 2), "Back");
    EXPECT_EQ(g->GetEditText(0, 3), "3");
}

TEST_F(ParamGridTest, KeyboardMovesSkipDisabledCellsAndMouseMovesAreRefused)
{
    TParamGrid* g = addGrid("ZName");
    g->SetText();
    show();
    enter(g);
    TParEdit* editor = g->PEditor();
    EXPECT_EQ(at(g), QPoint(1, 1));

    g->CellSetEnabled(2, 1, false, true);
    QTest::keyClick(editor, Qt::Key_Right);
    EXPECT_EQ(at(g), QPoint(3, 1)) << "across the disabled cell";
    EXPECT_EQ(editor->Parameter(), param("ZType"));
    EXPECT_TRUE(editor->hasFocus());

    QTest::keyClick(editor, Qt::Key_Down);
    // This cell is for the later step to the left, which has to go from (3, 2) over it to (1, 2).
    g->CellSetEnabled(2, 2, false, false);
    g->CellSetEnabled(3, 3, false, false);
    g->CellSetEnabled(3, 4, false, false);
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(at(g), QPoint(3, 5)) << "down across two disabled cells";
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(at(g), QPoint(3, 2));
    QTest::keyClick(editor, Qt::Key_Left);
    EXPECT_EQ(at(g), QPoint(1, 2));
    g->CellSetEnabled(3, 2, false, false);
    QTest::keyClick(editor, Qt::Key_Right);
    EXPECT_EQ(at(g), QPoint(1, 2)) << "nothing enabled to the right: the cell stays";
    // The index follows the row, here 2, whatever column the editor is in.
    EXPECT_EQ(editor->ParamIndex(), 2);

    // A screen's select-cell handler is asked too; a click on a refused cell does nothing.
    g->SetOnSelectCell([](QObject*, int col, int row, bool& can) { can = !(col == 1 && row == 6); });
    // Model index (5, 0) is cell (1, 6), the one the handler refuses; unlike BeforeSetText, this
    // handler counts the number column.
    const QRect refused = g->visualRect(g->model()->index(5, 0));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, refused.center());
    EXPECT_EQ(at(g), QPoint(1, 2));
    // The keys go to whichever widget holds the focus after the click. Four presses from row 2
    // reach 3, 4, 5 and then 7; the cells disabled above in rows 3 and 4 are in column 3 and do
    // not matter here.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(at(g), QPoint(1, 7)) << "the keyboard passes the refused cell";
    EXPECT_FALSE(g->Busy());
}

TEST_F(ParamGridTest, ARefusedCellEntryKeepsTheCellAndTheOldValue)
{
    write("ZTime", 1, "4");
    TParamGrid* g = addGrid("ZName");
    int gridSetText = 0;
    g->SetOnSetText([&](QObject* sender) {
        EXPECT_EQ(sender, g);
        ++gridSetText;
    });
    g->SetText();
    show();
    enter(g);
    TParEdit* editor = g->PEditor();
    QTest::keyClick(editor, Qt::Key_Right);
    ASSERT_EQ(at(g), QPoint(2, 1));
    const QByteArray before = stored("ZTime");

    // A command checks the pending entry first, and so does the move to another cell.
    prompter.AnswerMessage(mrOk);
    // Two answers are queued because the explicit check and the Down key each raise the message.
    // AllAnswersUsed() at the end proves that both appeared.
    prompter.AnswerMessage(mrOk);
    // The backspace removes the "4", which leaves 99, outside the range 0 to 15.
    type(editor, "\b99");
    EXPECT_TRUE(ParEditErrorFocus());
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(prompter.MessageTexts().last(), "'99' is not a valid value! Enter a value from 0 to 15.");
    EXPECT_EQ(at(g), QPoint(2, 1));
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(stored("ZTime"), before);
    EXPECT_EQ(g->GetEditText(2, 1), "4");

    // The grid's BeforeUpdate speaks for the grid and may refuse too.
    g->SetBeforeUpdate([&](QObject* sender, QString&) {
        EXPECT_EQ(sender, g);
        editor->SetUpdateRejected(true);
    });
    // Two backspaces clear "99". The 7 is within range, so only the handler can refuse it.
    type(editor, "\b\b7");
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(at(g), QPoint(2, 1));
    EXPECT_EQ(stored("ZTime"), before);

    // Escape brings the stored value back; an accepted entry is written and the grid moves.
    g->SetBeforeUpdate(nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(editor->text(), "4");
    type(editor, "\b9");
    // Counting restarts here so that the total covers the accepted move alone.
    gridSetText = 0;
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(at(g), QPoint(2, 2));
    // The value is stored with two digits, while the cell and the editor show it without the
    // leading zero.
    EXPECT_EQ(stored("ZTime"), "09");
    EXPECT_EQ(g->GetEditText(2, 1), "9");
    EXPECT_GE(gridSetText, 2) << "the re-read of the written cell and the new cell";
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

TEST_F(ParamGridTest, LookupCellsMoveWithTheArrowsAndPageKeys)
{
    TParamGrid* g = addGrid("ZName");
    g->SetText();
    show();
    enter(g);
    TParEdit* editor = g->PEditor();
    QTest::keyClick(editor, Qt::Key_End);  // stays in the text of the first column
    // With the cursor at the end of the text, Right has nothing left to step over, so two presses
    // go from column 1 to column 3.
    QTest::keyClick(editor, Qt::Key_Right);
    QTest::keyClick(editor, Qt::Key_Right);
    ASSERT_EQ(at(g), QPoint(3, 1));
    ASSERT_TRUE(editor->LookupMode());
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(at(g), QPoint(3, 2)) << "a flat list moves on instead of stepping";
    EXPECT_EQ(editor->text(), "Normal");
    QTest::keyClick(editor, Qt::Key_PageDown);
    // How far a page reaches depends on the visible height, so only a move past row 2 is required;
    // Page Up then stops at row 1, below the titles.
    EXPECT_GT(g->Row(), 2);
    QTest::keyClick(editor, Qt::Key_PageUp);
    EXPECT_EQ(g->Row(), 1);

    // The grid's key handler hears each key once, also one that goes on to the window.
    QList<int> keys;
    g->SetOnKeyDown([&](QObject* sender, int& key, Qt::KeyboardModifiers) {
        EXPECT_EQ(sender, g);
        keys.append(key);
    });
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(keys, QList<int>({Qt::Key_Return, Qt::Key_Down}));
    // Page Up left the grid in row 1 and Return does not move it, so Down alone accounts for row
    // 2.
    EXPECT_EQ(g->Row(), 2);
}

TEST_F(ParamGridTest, OnlyAReadOnlyColumnListOfTheRightLengthCounts)
{
    TParamGrid* g = addGrid("ZName");
    // The list needs one entry per parameter, without the number column. This grid has three, so a
    // list of two is ignored as a whole.
    g->SetReadOnlyCol(StringList{"0", "1"});
    g->SetText();
    show();
    enter(g);
    QTest::keyClick(g->PEditor(), Qt::Key_Right);
    EXPECT_EQ(at(g), QPoint(2, 1));
    EXPECT_TRUE(g->PEditor()->isVisible()) << "two lines for three columns make nothing read-only";

    g->SetReadOnlyCol(StringList{"0", "1", "0"});
    // Leaving column 2 and coming back makes the grid enter the cell under the new list, whose
    // second entry marks that column read-only.
    QTest::keyClick(g->PEditor(), Qt::Key_Left);
    QTest::keyClick(g->PEditor(), Qt::Key_Right);
    EXPECT_EQ(at(g), QPoint(2, 1));
    EXPECT_FALSE(g->PEditor()->isVisible());
    EXPECT_TRUE(g->hasFocus());
    // The editor is hidden in a read-only cell, so the key has to go to the grid itself.
    QTest::keyClick(g, Qt::Key_Right);
    EXPECT_EQ(at(g), QPoint(3, 1));
    EXPECT_TRUE(g->PEditor()->hasFocus());

    write("ZTime", 4, "13");
    // Brings the newly stored value into the read-only column without another SetText().
    g->UpdateROnly();
    EXPECT_EQ(g->GetEditText(2, 4), "13");
}

// --- duplicate codes among the rows -------------------------------------------------------

struct DuplicateCase {
    // Passed to SetDifferIndex(); it selects the rule by which two codes count as duplicates.
    int group;
    QString other;  // in row 2; row 3 stays empty
    QString entry;  // typed in row 1
    QString shown;  // in the message; empty: accepted
};

TEST_F(ParamGridTest, DuplicateCodesFollowTheirGroupsRules)
{
    // In group 101 a code clashes when either one begins with the other, and the message names the
    // stored code: 12 against 123 reports 123. In group 102 the entry 12 clashes too, but the
    // message names the entry. Group 103 accepts 12 against 123 and refuses 1234, which begins
    // with the stored code. Group 1 refuses only an equal code. The entries 0 and 45 share no
    // beginning with 123 and pass.
    const DuplicateCase cases[] = {
        {101, "123", "12", "123"},  {101, "12", "123", "12"},   {101, "123", "0", ""},
        {101, "123", "45", ""},     {101, "123", "1234", "123"}, {102, "123", "12", "12"},
        {102, "123", "45", ""},     {103, "123", "12", ""},      {103, "123", "1234", "1234"},
        {1, "123", "123", "123"},   {1, "123", "12", ""},
    };
    TParamGrid* g = addGrid("ECode");
    show();
    for (const DuplicateCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("group %1: %2 against %3").arg(c.group).arg(c.entry, c.other).toStdString());
        // One grid serves all cases, so rows 1 to 3 are rewritten and read again on each turn;
        // otherwise an entry from the previous case could affect the next.
        write("ECode", 1, "");
        write("ECode", 2, c.other);
        write("ECode", 3, "");
        g->SetText();
        enter(g);
        TParEdit* editor = g->PEditor();
        editor->SetDifferIndex(c.group);
        // An answer is queued only where a message is due, since an unused one would fail the
        // check at the end of the turn.
        if (!c.shown.isEmpty())
            prompter.AnswerMessage(mrOk);
        editor->selectAll();
        type(editor, c.entry);
        EXPECT_EQ(editor->ErrorCheck(), !c.shown.isEmpty());
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(prompter.MessageTexts().last(),
                      QStringLiteral("Code \"%1\" already exists. Enter a different code.").arg(c.shown));
        }
        EXPECT_TRUE(prompter.AllAnswersUsed());
    }
}

// --- size and hints ----------------------------------------------------------------------------

TEST_F(ParamGridTest, TheGridFitsItsRowsAndSpreadsItsColumnsOverItsWidth)
{
    TParamGrid* g = addGrid("ZName");
    // The widths are proportions, beginning with the number column. Model column 0 is therefore
    // the one with 100 and column 1 the one with 30, which the comparison below relies on.
    g->SetColWidths({40, 100, 30, 60});
    g->AdjCellArea(false);
    g->SetText();
    show();
    const int rowsHeight = g->horizontalHeader()->height() + g->verticalHeader()->length();
    EXPECT_EQ(g->maximumHeight(), rowsHeight + 2 * g->frameWidth()) << "never taller than its rows";
    EXPECT_EQ(g->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << "the rows fit the designed 400 pixels";
    // The vertical header is the number column, so it belongs to the sum. The total must match
    // exactly, so pixels lost in rounding the proportions have to end up in some column.
    int widths = g->verticalHeader()->width();
    for (int c = 0; c < g->columnCount(); ++c)
        widths += g->columnWidth(c);
    EXPECT_EQ(widths, g->contentsRect().width());
    EXPECT_GT(g->columnWidth(0), g->columnWidth(1)) << "proportions of the design kept";

    // A smaller design area scrolls, unless every row is asked for.
    g->SetRowsAreaHeight(60);
    g->AdjCellArea(false);
    EXPECT_EQ(g->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(g->sizeHint().height(), 60 + 2 * g->frameWidth());
    // The 60 pixels stay set; the argument alone raises the size hint to the full height of the
    // rows.
    g->AdjCellArea(true);
    EXPECT_EQ(g->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(g->sizeHint().height(), rowsHeight + 2 * g->frameWidth());
}

// A layout short of room never squeezes rows that show without a scroll bar out of sight; a
// grid that scrolls may shrink to a few rows.
TEST_F(ParamGridTest, RowsWithoutAScrollBarAreNeverSqueezedOutOfSight)
{
    TParamGrid* g = addGrid("ZName");
    g->SetText();
    const int frame = 2 * g->frameWidth();
    // The window is not shown yet, so the header's size hint stands in for a height that layout
    // has not settled.
    const int rowsHeight = g->horizontalHeader()->sizeHint().height() + g->verticalHeader()->length();
    EXPECT_EQ(g->minimumSizeHint().height(), rowsHeight + frame);
    // A height of 60 cannot hold nine rows, so the grid's minimum has to win over the requested
    // window size.
    window.resize(360, 60);
    show();
    EXPECT_GE(g->height(), rowsHeight + frame);

    g->SetRowsAreaHeight(60);
    g->AdjCellArea(false);
    EXPECT_LT(g->minimumSizeHint().height(), rowsHeight + frame);
}

// Titles wider than their columns go on over more lines when the grid asks for it; the title's
// text stays as it is.
TEST_F(ParamGridTest, LongTitlesTakeMoreLinesOnlyWhereTheyDoNotFit)
{
    TParamGrid* g = addGrid("ZName");
    g->setFixedWidth(150);
    // The proportions add up to 150, the fixed width, so "Zone Name" gets about 40 pixels, too few
    // for one line.
    g->SetColWidths({30, 40, 30, 50});
    g->AdjCellArea(false);
    g->SetText();
    show();
    const int oneLine = g->horizontalHeader()->sizeHint().height();
    EXPECT_EQ(g->horizontalHeader()->height(), oneLine) << "cut, as the grid was built";

    g->SetWrapTitles(true);
    // The header does not have to grow at once. The wait ends as soon as the condition holds;
    // 30000 milliseconds is only the limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return g->horizontalHeader()->height() > oneLine; }, 30000));
    EXPECT_EQ(g->GetEditText(1, 0), "Zone Name");
    EXPECT_EQ(g->maximumHeight(), g->horizontalHeader()->height() + g->verticalHeader()->length() + 2 * g->frameWidth());

    // At 340 pixels the same share is about 90, enough for the title to return to one line.
    g->setFixedWidth(340);
    EXPECT_TRUE(QTest::qWaitFor([&] { return g->horizontalHeader()->height() == oneLine; }, 30000));
}

TEST_F(ParamGridTest, ACellHintShowsOnlyClippedOrChangedTexts)
{
    CreateHintWin(nullptr);
    write("ZName", 2, "Hal");
    data1.ParData->Bytes()[104] = 2;  // zone 1: the long type name
    TParamGrid* g = addGrid("ZName");
    g->SetText();
    // Narrow enough to clip the long type name but not "Hal".
    g->setFixedWidth(240);
    auto* outside = new QWidget(&window);
    layout->addWidget(outside);
    show();
    // With the focus elsewhere, the grid's editor does not come up over the current cell.
    outside->setFocus();
    const auto hover = [&](int col, int row) {
        const QPoint p = g->visualRect(g->model()->index(row - 1, col - 1)).center();
        // The cursor and the event are put at the same point, so code that reads either one finds
        // the same cell.
        QCursor::setPos(g->viewport()->mapToGlobal(p));
        QTest::mouseMove(g->viewport(), p);
    };
    hover(3, 1);
    ASSERT_TRUE(HintWin()->isVisible());
    EXPECT_EQ(HintWin()->text(), "Panic button on the front door");
    hover(1, 2);
    EXPECT_FALSE(HintWin()->isVisible()) << "Hal fits";

    // The fixed row and column are cells too.
    g->SetEditText(1, 0, "Zone name as the panel shows it");
    g->SetEditText(0, 2, "Front door and hallway");
    // Sections leave out the fixed cells: section 2 of the top header is column 3, and section 1
    // of the side header is row 2.
    const auto hoverFixed = [&](QHeaderView* header, int section) {
        const int middle = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        const QPoint p = header->orientation() == Qt::Horizontal ? QPoint(middle, header->height() / 2)
                                                                 : QPoint(header->width() / 2, middle);
        QCursor::setPos(header->viewport()->mapToGlobal(p));
        QTest::mouseMove(header->viewport(), p);
    };
    // (The test platform hands a move to the window under the cursor: no move goes where the
    // hint lies.)
    QHeaderView* top = g->horizontalHeader();
    hoverFixed(top, 2);
    EXPECT_FALSE(HintWin()->isVisible()) << "Type fits";
    hoverFixed(top, 0);
    ASSERT_TRUE(HintWin()->isVisible());
    EXPECT_EQ(HintWin()->text(), "Zone name as the panel shows it");
    // The hint lies over the title itself, starting at the section's left edge and the header's
    // top.
    EXPECT_EQ(HintWin()->pos(), top->viewport()->mapToGlobal(QPoint(top->sectionViewportPosition(0), 0)));
    hoverFixed(g->verticalHeader(), 1);
    ASSERT_TRUE(HintWin()->isVisible());
    EXPECT_EQ(HintWin()->text(), "Front door and hallway");

    g->SetOnGetHintText([](QObject*, int col, int row, QString& text) {
        if ((col == 1 && row == 2) || (col == 3 && row == 0))
            text += " (changed)";
    });
    // The row title's hint is wide and may lie over cell (1, 2), so the pointer first visits
    // another cell.
    hover(3, 2);
    hover(1, 2);
    ASSERT_TRUE(HintWin()->isVisible()) << "a changed text always shows";
    EXPECT_EQ(HintWin()->text(), "Hal (changed)");
    hoverFixed(top, 2);
    ASSERT_TRUE(HintWin()->isVisible()) << "the fixed row passes the event its own coordinates";
    EXPECT_EQ(HintWin()->text(), "Type (changed)");
    // The hint window is reached through global functions rather than the fixture, so the test
    // hides it before it ends.
    HideHintWin();
}

}  // namespace
