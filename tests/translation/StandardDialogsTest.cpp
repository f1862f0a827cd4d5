// The toolkit's own dialogs (message boxes, file choosers, the questions they ask on their own,
// input dialogs) shown by the program's prompter carry the captions of the language in use on
// their OK, Cancel, Yes, No and Close buttons.

#include "platform/Prompter.h"
#include "tests/common/Fixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace pravel;
using namespace pravel::test;

namespace {

// The five captions differ from one another and from the toolkit's English ones, so a caption left
// untranslated or put on the wrong button makes a comparison fail.
const ButtonTexts kGerman{"Gut", "Abbrechen", "Ja", "Nein", "Schließen"};

// The captions of the visible push buttons of a window, in the order of its button box.
QStringList ButtonCaptions(QWidget* window)
{
    QStringList out;
    for (QDialogButtonBox* box : window->findChildren<QDialogButtonBox*>()) {
        // findChildren also descends into child windows, such as a question opened on top of a
        // chooser, and their buttons must not count for this window.
        if (box->window() != window)
            continue;
        for (QAbstractButton* b : box->buttons()) {
            if (b->isVisible())
                out << b->text();
        }
    }
    // Sorting makes the result independent of the platform's button layout, so expected lists are
    // written alphabetically, "Abbrechen" before "Gut".
    out.sort();
    return out;
}

// Runs step on each modal window that comes up after the one before it (the first after none),
// until a step returns false or no new window appears for a long time.
class ModalSteps {
public:
    using Step = std::function<bool(QWidget* window)>;
    // Polling needs a running event loop, so the object is created before the blocking call that
    // shows the dialog, and the steps then run inside that dialog's own loop.
    explicit ModalSteps(std::vector<Step> steps) : steps_(std::move(steps))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
        waited_.start();
    }
    // Counts the steps that were started, including one that returned false.
    size_t Done() const { return done_; }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // Tested before the end of the steps, so that a failed last step still gets its window
        // closed. The timer runs on until no modal window is left, which closes stacked dialogs
        // one after the other. The 30 seconds count from the latest step, not from the start.
        if (failed_ || waited_.elapsed() > 30000) {
            // Whatever is still up goes away, so that a failing test never hangs.
            if (modal)
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            else
                timer_.stop();
            return;
        }
        if (done_ >= steps_.size()) {
            timer_.stop();
            return;
        }
        // A window whose step has run stays up until its queued click or accept takes effect;
        // without the comparison with last_ the next step would run on it as well.
        if (!modal || modal == last_ || !modal->isVisible())
            return;
        last_ = modal;
        waited_.restart();
        // done_ moves on before the step is called, and a false result makes the following polls
        // reject whatever is open.
        failed_ = !steps_[done_++](modal);
    }

    std::vector<Step> steps_;
    size_t done_ = 0;
    bool failed_ = false;
    // Becomes null when the window is deleted, so a later dialog at the same address still counts
    // as new.
    QPointer<QWidget> last_;
    QTimer timer_;
    QElapsedTimer waited_;
};

class StandardDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The captions are shared by the whole test program, so the previous ones are kept for
        // TearDown, which also undoes a replacement made inside a test.
        saved_ = StandardButtonTexts();
        SetStandardButtonTexts(kGerman);
    }
    void TearDown() override { SetStandardButtonTexts(saved_); }

    TempProgramFolder folder;

private:
    ButtonTexts saved_;
};

}  // namespace

TEST_F(StandardDialogsTest, MessageBoxesCarryTheCaptionsOfTheLanguage)
{
    const struct {
        MsgDlgButtons buttons;
        QStringList shown;
        int answer;
    } cases[] = {
        {MsgDlgButton::OK, {"Gut"}, mrOk},
        {MsgDlgButton::OK | MsgDlgButton::Cancel, {"Abbrechen", "Gut"}, mrCancel},
        {MsgDlgButton::Yes | MsgDlgButton::No, {"Ja", "Nein"}, mrNo},
        {MsgDlgButton::Yes | MsgDlgButton::No | MsgDlgButton::Cancel, {"Abbrechen", "Ja", "Nein"}, mrYes},
    };
    for (const auto& c : cases) {
        QStringList shown;
        // The button is found by its translated caption, so the click also proves that the caption
        // sits on the right button: "Nein" has to give mrNo.
        const QString clickText = c.answer == mrOk       ? "Gut"
                                  : c.answer == mrCancel ? "Abbrechen"
                                  : c.answer == mrYes    ? "Ja"
                                                         : "Nein";
        ModalSteps steps({[&](QWidget* w) {
            shown = ButtonCaptions(w);
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
                if (b->text() == clickText) {
                    QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
                    return true;
                }
            }
            // Without the wanted caption the box is rejected by the next polls, and the
            // expectations fail instead of the test hanging.
            return false;
        }});
        MessageRequest request;
        request.text = "Question";
        request.buttons = c.buttons;
        EXPECT_EQ(CurrentPrompter().ShowMessage(request), c.answer) << c.shown.join(',').toStdString();
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(StandardDialogsTest, FileChoosersAndTheirOwnQuestionsCarryTheCaptions)
{
    const QString existing = folder.File("Corner Shop.zqe");
    // The file has to exist before the chooser is accepted, or no question about replacing it
    // would come up for the second step.
    folder.Write("Corner Shop.zqe", "x");

    // Saving over a file: the chooser's Cancel, then its question whether to replace the file.
    QStringList chooserButtons;
    QStringList questionButtons;
    ModalSteps save({
        [&](QWidget* w) {
            auto* chooser = qobject_cast<QFileDialog*>(w);
            if (!chooser)
                return false;
            chooserButtons = ButtonCaptions(w);
            // Queued, because accept opens the question in a nested loop: poll must have returned
            // by then for the timer to find the question and run the second step.
            QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection);
            return true;
        },
        [&](QWidget* w) {
            questionButtons = ButtonCaptions(w);
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            QMetaObject::invokeMethod(box->button(QMessageBox::Yes), "click", Qt::QueuedConnection);
            return true;
        },
    });
    FileRequest request;
    request.caption = "Export Current Data";
    // A full file path rather than a folder, so the chooser starts with the name filled in and can
    // be accepted without typing.
    request.folder = existing;
    request.filter = "Exported files (*.zqe);;All Files (*)";
    EXPECT_EQ(CurrentPrompter().ChooseSaveFile(request), existing);
    EXPECT_EQ(save.Done(), 2u);
    EXPECT_TRUE(chooserButtons.contains("Abbrechen")) << chooserButtons.join(',').toStdString();
    EXPECT_EQ(questionButtons, QStringList({"Ja", "Nein"}));

    // Opening and choosing a folder: Cancel leaves with nothing chosen.
    for (int which = 0; which < 2; ++which) {
        QStringList buttons;
        ModalSteps cancel({[&](QWidget* w) {
            buttons = ButtonCaptions(w);
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
                if (b->text() == "Abbrechen" && b->isVisible()) {
                    QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
                    return true;
                }
            }
            return false;
        }});
        // The request of the save is used again with a real folder; its caption and filter stay as
        // they were.
        request.folder = folder.Path();
        const QString chosen =
            which == 0 ? CurrentPrompter().ChooseOpenFile(request) : CurrentPrompter().ChooseFolder(request);
        EXPECT_EQ(chosen, QString());
        EXPECT_TRUE(buttons.contains("Abbrechen")) << which << buttons.join(',').toStdString();
    }
}

TEST_F(StandardDialogsTest, ToolkitDialogsShownByTheProgramCarryTheCaptions)
{
    QInputDialog ask;
    ask.setWindowTitle("Export Passcode");
    ask.setLabelText("Enter a 6-character passcode for use when importing the file");
    QStringList buttons;
    ModalSteps steps({[&](QWidget* w) {
        buttons = ButtonCaptions(w);
        if (auto* edit = w->findChild<QLineEdit*>())
            edit->setText("123456");
        QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection);
        return true;
    }});
    EXPECT_EQ(CurrentPrompter().ExecDialog(ask), QDialog::Accepted);
    EXPECT_EQ(buttons, QStringList({"Abbrechen", "Gut"}));
    EXPECT_EQ(ask.textValue(), "123456");

    // Without captions of its own the toolkit's stay.
    SetStandardButtonTexts({});
    QInputDialog plain;
    ModalSteps again({[&](QWidget* w) {
        buttons = ButtonCaptions(w);
        QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
        return true;
    }});
    EXPECT_EQ(CurrentPrompter().ExecDialog(plain), QDialog::Rejected);
    // Empty captions leave the toolkit's own in place, again in sorted order.
    EXPECT_EQ(buttons, QStringList({"Cancel", "OK"}));
}
