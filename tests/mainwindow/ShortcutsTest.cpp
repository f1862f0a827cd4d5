// The keys of the main window's commands: each key belongs to one command, and that command runs
// wherever the focus is in the window.

#include "MainFixture.h"

#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <map>

using namespace pravel;
using namespace pravel::test;

namespace {

class ShortcutsTest : public MainWindowTest {
protected:
    TMainForm& ShownWindow()
    {
        StartData();
        // New File is offered only with its dialog, which each Ctrl+N here shows and cancels.
        RegisterDynForm(DynForms().Values("frmNewFile").toInt(), [] { return new QDialog; });
        TMainForm& w = ActiveWindow();
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }
};

// Every action of the window that a key would run, by that key.
std::multimap<QString, QString> enabledKeys(const QWidget& window)
{
    std::multimap<QString, QString> keys;
    for (const QAction* a : window.findChildren<QAction*>()) {
        if (a->isEnabled() && !a->shortcut().isEmpty())
            keys.emplace(a->shortcut().toString(QKeySequence::PortableText), a->objectName());
    }
    return keys;
}

TEST_F(ShortcutsTest, NoTwoEnabledActionsShareAKey)
{
    TMainForm& w = ShownWindow();
    const auto keys = enabledKeys(w);
    ASSERT_FALSE(keys.empty());
    for (auto it = keys.begin(); it != keys.end(); it = keys.upper_bound(it->first))
        EXPECT_EQ(keys.count(it->first), 1u) << it->first.toStdString() << " is the key of more than one action";
    // The menu still shows each command's key beside its caption.
    EXPECT_EQ(w.Item("Open")->text(), QStringLiteral("&Open...\tCtrl+O"));
}

// The menu bar keeps the focus once a menu was opened and closed with Escape; the File menu's
// keys still run their commands then, as they do right after the start.
TEST_F(ShortcutsTest, TheFileMenuKeysRunTheirCommandsWhereverTheFocusIs)
{
    TMainForm& w = ShownWindow();
    for (int i = 0; i < 2; ++i)
        prompter.AnswerDialog([](QDialog&) { return int(mrCancel); });
    for (const bool menuBarFocused : {false, true}) {
        if (menuBarFocused)
            w.menuBar()->setFocus();
        for (const auto& [key, action] : {std::pair{Qt::Key_N, "FileNew"}, {Qt::Key_O, "FileOpen"}, {Qt::Key_F, "ToolFind"}}) {
            QSignalSpy ran(w.Item(QLatin1String(action)), &QAction::triggered);
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
            QTest::keyClick(focus, key, Qt::ControlModifier);
            EXPECT_EQ(ran.count(), 1) << action << (menuBarFocused ? " with the menu bar focused" : "");
        }
    }
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

}  // namespace
