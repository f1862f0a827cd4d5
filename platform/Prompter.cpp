/*
 * Shows message boxes, file choosers and other dialogs modally and translates their outcome into
 * the result codes and paths callers expect. Calls reach the prompter through an atomic pointer
 * that starts at the built-in Qt one and can be swapped. Button captions are shared program-wide
 * under a mutex; a request carries its own copy, while ExecDialog takes the current ones. They are
 * put on a window's buttons directly and, for choosers and ExecDialog, again by an
 * application-wide event filter that lives as long as the modal call.
 */
#include "platform/Prompter.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <mutex>

namespace pravel {

namespace {

// While one of the prompter's windows is up, the windows the toolkit opens from it on its own (a
// file chooser's question whether to replace a file) carry the same captions.
class CaptionsWhileShown final : public QObject {
public:
    // Installed on the application object, the filter sees the events of windows this code never
    // gets a pointer to. Construct it just before exec() and let the scope end it; its lifetime is
    // the span in which captions are applied.
    explicit CaptionsWhileShown(const ButtonTexts& texts) : texts_(texts) { qApp->installEventFilter(this); }
    ~CaptionsWhileShown() override { qApp->removeEventFilter(this); }
    CaptionsWhileShown(const CaptionsWhileShown&) = delete;
    CaptionsWhileShown& operator=(const CaptionsWhileShown&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* w = qobject_cast<QDialog*>(watched))
                ApplyStandardButtonTexts(*w, texts_);
        }
        // The event is only observed; returning true would swallow it and the dialog would miss
        // its own show handling.
        return false;
    }

private:
    ButtonTexts texts_;
};

// Shared by the three choosers, which differ only in accept mode and file mode. The non-native
// option is set before the captions are applied, because those are put on Qt child widgets, which
// a desktop chooser does not offer.
QString chooseFile(const FileRequest& r, QFileDialog::AcceptMode mode, QFileDialog::FileMode files)
{
    QFileDialog dialog(r.parent, r.caption, r.folder, r.filter);
    // The toolkit's own chooser, whose buttons can carry the program's captions; the desktop's
    // would speak the desktop's language.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(files);
    if (files == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    ApplyStandardButtonTexts(dialog, r.buttonTexts);
    const CaptionsWhileShown captions(r.buttonTexts);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty text rather than failing on an empty list, so callers have one case
    // to test for "nothing chosen".
    return dialog.selectedFiles().value(0);
}

class QtPrompter final : public Prompter {
public:
    int ShowMessage(const MessageRequest& r) override
    {
        QMessageBox box(r.parent);
        box.setText(r.text);
        box.setWindowTitle(r.caption.isEmpty() ? QApplication::applicationDisplayName() : r.caption);
        switch (r.type) {
        case MsgDlgType::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgDlgType::Error: box.setIcon(QMessageBox::Critical); break;
        case MsgDlgType::Information: box.setIcon(QMessageBox::Information); break;
        case MsgDlgType::Confirmation: box.setIcon(QMessageBox::Question); break;
        case MsgDlgType::Custom: box.setIcon(QMessageBox::NoIcon); break;
        }
        QMessageBox::StandardButtons buttons;
        if (r.buttons.testFlag(MsgDlgButton::Yes)) buttons |= QMessageBox::Yes;
        if (r.buttons.testFlag(MsgDlgButton::No)) buttons |= QMessageBox::No;
        if (r.buttons.testFlag(MsgDlgButton::OK)) buttons |= QMessageBox::Ok;
        if (r.buttons.testFlag(MsgDlgButton::Cancel)) buttons |= QMessageBox::Cancel;
        box.setStandardButtons(buttons);
        // Must follow setStandardButtons, since the buttons have to exist before they can take a
        // caption.
        ApplyStandardButtonTexts(box, r.buttonTexts);
        // The first button is the default one unless the request names another; Escape means
        // Cancel, or No when there is none.
        const std::optional<QMessageBox::StandardButton> asked =
            !r.defaultButton || !r.buttons.testFlag(*r.defaultButton) ? std::nullopt
            : *r.defaultButton == MsgDlgButton::No                      ? std::optional(QMessageBox::No)
            : *r.defaultButton == MsgDlgButton::Cancel                  ? std::optional(QMessageBox::Cancel)
            : *r.defaultButton == MsgDlgButton::OK                      ? std::optional(QMessageBox::Ok)
                                                                        : std::optional(QMessageBox::Yes);
        // A requested default that is not among the box's buttons was dropped above and falls
        // through to Yes, then OK. A box with neither, such as No and Cancel, leaves the choice to
        // Qt.
        if (asked)
            box.setDefaultButton(*asked);
        else if (buttons & QMessageBox::Yes)
            box.setDefaultButton(QMessageBox::Yes);
        else if (buttons & QMessageBox::Ok)
            box.setDefaultButton(QMessageBox::Ok);
        // The escape button also answers when the window is closed by its frame: Yes/No/Cancel
        // then returns mrCancel, Yes/No returns mrNo and a lone OK returns mrOk.
        if (buttons & QMessageBox::Cancel)
            box.setEscapeButton(QMessageBox::Cancel);
        else if (buttons & QMessageBox::No)
            box.setEscapeButton(QMessageBox::No);
        else if (buttons & QMessageBox::Ok)
            box.setEscapeButton(QMessageBox::Ok);
        // An explicit move keeps Qt from choosing the position itself when the box is shown.
        if (r.topLeft) {
            box.adjustSize();
            box.move(*r.topLeft);
        }
        box.exec();
        // exec() is not used for the result; the button recorded as clicked decides it. With no
        // such button the lookup yields NoButton, which becomes mrNone.
        switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Ok: return mrOk;
        case QMessageBox::Cancel: return mrCancel;
        case QMessageBox::Yes: return mrYes;
        case QMessageBox::No: return mrNo;
        default: return mrNone;
        }
    }

    QString ChooseOpenFile(const FileRequest& r) override
    {
        return chooseFile(r, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    }

    QString ChooseSaveFile(const FileRequest& r) override
    {
        return chooseFile(r, QFileDialog::AcceptSave, QFileDialog::AnyFile);
    }

    QString ChooseFolder(const FileRequest& r) override
    {
        return chooseFile(r, QFileDialog::AcceptOpen, QFileDialog::Directory);
    }

    // The code is passed on as the dialog sets it. A plain QDialog gives 1 on accept, equal to
    // mrOk, but 0 on reject, which is mrNone and not mrCancel, so callers should compare with
    // mrOk.
    int ExecDialog(QDialog& dialog) override
    {
        // The toolkit's dialogs among them (input, print) build their buttons as they are shown.
        const CaptionsWhileShown captions(StandardButtonTexts());
        return dialog.exec();
    }
};

QtPrompter g_qtPrompter;
std::mutex g_buttonTextsLock;
ButtonTexts g_buttonTexts;
// Never null: SetPrompter stores the Qt prompter in place of a null pointer, so CurrentPrompter
// can dereference it unchecked.
std::atomic<Prompter*> g_prompter{&g_qtPrompter};

}  // namespace

// Returns a copy made under the lock, so a later SetStandardButtonTexts does not alter requests
// already built.
ButtonTexts StandardButtonTexts()
{
    std::lock_guard<std::mutex> lock(g_buttonTextsLock);
    return g_buttonTexts;
}

void SetStandardButtonTexts(const ButtonTexts& texts)
{
    std::lock_guard<std::mutex> lock(g_buttonTextsLock);
    g_buttonTexts = texts;
}

void ApplyStandardButtonTexts(QWidget& window, const ButtonTexts& texts)
{
    // A file chooser sets its Cancel caption again whenever it lays out its buttons.
    if (auto* chooser = qobject_cast<QFileDialog*>(&window); chooser && !texts.cancel.isEmpty())
        chooser->setLabelText(QFileDialog::Reject, texts.cancel);
    // The entries refer to the strings in texts instead of copying them, which is enough because
    // the table does not outlive this call.
    const struct {
        QDialogButtonBox::StandardButton which;
        const QString& text;
    } captions[] = {
        {QDialogButtonBox::Ok, texts.ok}, {QDialogButtonBox::Cancel, texts.cancel},
        {QDialogButtonBox::Yes, texts.yes}, {QDialogButtonBox::No, texts.no},
        {QDialogButtonBox::Close, texts.close},
    };
    // findChildren searches all levels, which reaches a button box nested in the layout but also
    // those of dialogs parented to this window.
    for (QDialogButtonBox* box : window.findChildren<QDialogButtonBox*>()) {
        // Only the window's own buttons, not those of a window it owns.
        if (box->window() != &window)
            continue;
        for (const auto& c : captions) {
            // button() gives null for a button the box does not have, so one table serves every
            // kind of window.
            if (QPushButton* b = box->button(c.which); b && !c.text.isEmpty())
                b->setText(c.text);
        }
    }
}

// The acquire load pairs with the release store in SetPrompter, so a thread that sees a new
// pointer also sees the finished object behind it. The reference does not keep the prompter alive:
// its owner must install another, or nullptr, before destroying it.
Prompter& CurrentPrompter()
{
    return *g_prompter.load(std::memory_order_acquire);
}

void SetPrompter(Prompter* prompter)
{
    g_prompter.store(prompter ? prompter : &g_qtPrompter, std::memory_order_release);
}

}  // namespace pravel
