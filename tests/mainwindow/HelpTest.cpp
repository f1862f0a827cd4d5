// Help Topics: the help file beside the program, with a part for every menu of the main window,
// and a word on where it is when nothing on the computer can show it.

#include "MainFixture.h"

#include "foundation/Messages.h"

#include <QFile>
#include <QMenuBar>

using namespace pravel;
using namespace pravel::test;

namespace {

TEST_F(MainWindowTest, TheShippedHelpHasAPartForEveryMenuOfTheMainWindow)
{
    StartData();
    TMainForm& w = ActiveWindow();
    QFile help(QDir(StagedProgramFolder()).filePath("PravelHelp.html"));
    ASSERT_TRUE(help.open(QIODevice::ReadOnly)) << help.fileName().toStdString();
    const QString html = QString::fromUtf8(help.readAll());
    int menus = 0;
    for (const QAction* menu : w.menuBar()->actions()) {
        const QString part = StripHotkeyChars(menu->text());
        EXPECT_TRUE(html.contains(QStringLiteral("<h2 id=\"%1\">").arg(part))) << part.toStdString();
        ++menus;
    }
    EXPECT_EQ(menus, 4);
}

// The offscreen platform has no program for web pages, as a computer without xdg-utils has none.
TEST_F(MainWindowTest, HelpWithoutAProgramToShowItSaysWhereTheHelpFileIs)
{
    StartData();
    const QString file = folder.Write("PravelHelp.html", "<html><body><h2 id=\"File\">File</h2></body></html>");
    TMainForm& w = ActiveWindow();
    prompter.AnswerMessage(mrOk);
    w.Item("Help")->trigger();
    ASSERT_EQ(prompter.Messages().size(), 1);
    EXPECT_TRUE(prompter.Messages()[0].text.contains(QStringLiteral("'%1'").arg(file))) << prompter.MessageTexts()[0].toStdString();
    EXPECT_TRUE(prompter.Messages()[0].text.contains(QStringLiteral("xdg-utils")));
    EXPECT_EQ(prompter.Messages()[0].type, MsgDlgType::Information);
}

}  // namespace
