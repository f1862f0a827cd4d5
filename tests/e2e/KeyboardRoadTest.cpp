// The installer's keyboard on the main window: a command's key does what the menu says also while
// the installer is typing in a cell of a grid, and what was typed there is not lost on the way.

#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "tests/e2e/SessionFixture.h"

#include <QTabWidget>

namespace pravel::test {
namespace {

class KeyboardRoad : public SessionTest {
protected:
    // The cell editor of a grid of the screen, opened on (col, row) with the grid's page in front.
    TParEdit* OpenCell(const char* grid, int col, int row)
    {
        auto* g = main_->findChild<TParamGrid*>(QLatin1String(grid));
        auto* panes = main_->findChild<QTabWidget*>(QStringLiteral("Panes"));
        if (!g || !panes)
            return nullptr;
        for (int i = 0; i < panes->count(); ++i) {
            if (panes->widget(i)->isAncestorOf(g))
                panes->setCurrentIndex(i);
        }
        QApplication::setActiveWindow(main_);
        g->setFocus();
        g->SetRow(row);
        g->SetCol(col);
        TParEdit* e = g->PEditor();
        if (!e || !QTest::qWaitFor([e] { return e->isVisible() && e->isEnabled(); }, 30000))
            return nullptr;
        e->setFocus();
        e->selectAll();
        return e;
    }
};

// Ctrl+U in the user-name editor is the Upload, not the editor's own erasing of the line: the
// name typed there is taken into the file's names block first, where it stays for the next save
// while the Upload reads the panel's parameters.
TEST_F(KeyboardRoad, CtrlUInAGridCellUploadsAfterTakingTheTypedName)
{
    const QByteArray panelImage = Pattern(3);
    StartPanel(Line::Modem, panelImage);
    StartProgram();
    const int id = OpenFile(Pattern(9));
    ASSERT_TRUE(ConnectAndIdentify());

    TParEdit* cell = OpenCell("Users", 1, 1);
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, "Back Door");
    // While the link is busy with the panel's status the command does nothing: the installer
    // presses the key again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!main_->UploadedThisConnection)
                QTest::keyClick(cell, Qt::Key_U, Qt::ControlModifier);
            return main_->UploadedThisConnection && !NotifyNotCancelled();
        },
        30000));

    const QString version = QString::fromLatin1(Link().FirmwareVersionText.Get());
    EXPECT_EQ(Data1->ParData->Buffer(), WithoutHoles(panelImage, version));
    // The name lives in the file's names block, which the Upload leaves alone.
    TParameter* name = main_->findChild<TParamGrid*>(QStringLiteral("Users"))->ColParams().value(0);
    ASSERT_NE(name, nullptr);
    QString shown;
    name->UpdValues(shown, 1, 'R');
    EXPECT_EQ(shown.trimmed(), QStringLiteral("Back Door"));
    EXPECT_TRUE(Data1->IsModified());
    ASSERT_TRUE(Trigger("FileSave"));
    EXPECT_TRUE(Stored(id, "User_names").toByteArray().contains("Back Door"));
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// Ctrl+A in a cell of the groups-per-account grid is "Enable All Groups" of the Tools menu, not
// the editor's selecting of its text: the line the installer stands on gets every group.
TEST_F(KeyboardRoad, CtrlAInTheGroupsGridEnablesAllGroupsOfTheLine)
{
    StartProgramWith("[Configuration]\nTCPConnect=YES\nTCPHost=127.0.0.1\nTCPPort=1\n");
    // A firmware that has groups per account.
    OpenFile(NewestWirelessImage(), QStringLiteral("S5.03.00"), "555", 10);
    TParEdit* cell = OpenCell("EvAccGrGrd", 1, 2);
    ASSERT_NE(cell, nullptr);
    auto* groups = main_->findChild<TParamGrid*>(QStringLiteral("EvAccGrGrd"));
    const int line = groups->ColParams().first()->Address() + groups->ColParams().first()->ItemOffset();
    Data1->ParData->Bytes()[line] = char(0x5A);
    Data1->ParData->Bytes()[line + 1] = char(0x01);
    main_->UpdateAllActions();
    ASSERT_TRUE(main_->Item("EnAllGrpsMi")->isEnabled());

    QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);

    EXPECT_EQ(Data1->ParData->Buffer().mid(line, 2), QByteArray(2, '\0'));
}

}  // namespace
}  // namespace pravel::test
