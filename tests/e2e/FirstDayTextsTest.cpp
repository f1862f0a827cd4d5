// What a new workstation tells the installer on the first day: where the modem is set up, and
// the dialog that changes the entry passcode under its own name.

#include "customers/ChgCode.h"
#include "foundation/Messages.h"
#include "tests/e2e/SessionFixture.h"

#include <QMenu>
#include <QMenuBar>

namespace pravel::test {
namespace {

class FirstDayTexts : public SessionTest {
protected:
    // The menu of the menu bar that holds the item, as the installer reads it.
    QString MenuPath(const char* item) const
    {
        QAction* action = main_->Item(QLatin1String(item));
        for (QAction* top : main_->menuBar()->actions()) {
            if (top->menu() && top->menu()->actions().contains(action))
                return StripHotkeyChars(top->menu()->title()) + QStringLiteral(", ") + StripHotkeyChars(action->text());
        }
        return QString();
    }
};

TEST_F(FirstDayTexts, ANewWorkstationIsToldTheMenuOfTheModemSetUp)
{
    prompter.AnswerMessage(mrOk);
    StartProgramWith("[Configuration]\n");
    ASSERT_EQ(prompter.Messages().size(), 1);
    const QString where = MenuPath("Config");
    ASSERT_FALSE(where.isEmpty());
    EXPECT_EQ(prompter.MessageTexts()[0], "No modem is configured.\nPlease define a modem at " + where + ".");
}

TEST_F(FirstDayTexts, ChangeEntryPasscodeOpensADialogOfThatName)
{
    prompter.AnswerMessage(mrOk);
    StartProgramWith("[Configuration]\n");
    QString title;
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            title = d.windowTitle();
            dynamic_cast<TfrmChange&>(d).stdCancelBtn->click();
        });
    });
    ASSERT_TRUE(Trigger("ChangePC"));
    EXPECT_EQ(title, StripHotkeyChars(main_->Item("ChangePC")->text()));
    EXPECT_EQ(title, "Change Entry Passcode");
}

}  // namespace
}  // namespace pravel::test
