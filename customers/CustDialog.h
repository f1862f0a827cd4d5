#pragma once

// What the dialogs of the customer files share: the form resource, the show and close steps,
// the cancelled flag of the program's own modal dialogs, the numbered messages under the
// dialog's caption, and handlers that never let an error escape into the event loop.

#include "foundation/FormLoader.h"
#include "platform/Prompter.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class QLineEdit;

namespace pravel {

class TDBCBox;

class TCustDialog : public QDialog {
    Q_OBJECT
public:
    explicit TCustDialog(QWidget* parent = nullptr);
    ~TCustDialog() override;

    // True at every showing; cleared only by an OK that passed its checks.
    bool Cancelled = true;

    // The result the dialog closed with last (also for a dialog that closed without a showing
    // of its own, as the Find dialog does when another dialog selects through it).
    int ModalResult() const { return modalResult_; }

protected:
    // Builds the form from its resource into this dialog.
    LoadedForm LoadForm(const QString& resource, const HandlerTable& handlers);

    // A handler of the resource bound to a member; errors it raises are shown, never passed on.
    template <class D, class... A>
    void Handle(HandlerTable& handlers, const QString& name, void (D::*member)(A...))
    {
        D* self = static_cast<D*>(this);
        // Controls still send events while the dialog's base classes tear them down (a focused
        // edit loses its focus); by then the handlers' dialog is gone.
        std::shared_ptr<bool> alive = alive_;
        handlers.Add<void(A...)>(name, std::function<void(A...)>([self, member, name, alive](A... args) {
                                     if (*alive)
                                         self->Guarded(name, [&] { (self->*member)(std::forward<A>(args)...); });
                                 }));
    }
    // Runs work and shows what it raises.
    void Guarded(const QString& where, const std::function<void()>& work);

    // Each showing begins here (centring, resetting the fields).
    virtual void FormShow() {}
    // Asked before closing with requested (0: the close box or Escape); false keeps it open.
    virtual bool CloseQuery(int requested);
    // The result the dialog closes with.
    virtual int FormClose(int requested);

    // The numbered message, its "?" filled with value, under the dialog's caption.
    int Msg(int number, int flags, const QString& value = QString());
    // A new passcode typed twice: false (after saying why, and with the focus where the user
    // goes on) when it is empty, not six characters long, or typed differently the second time.
    bool NewPasscodeConfirmed(QLineEdit* fresh, QLineEdit* again, QWidget* okButton);
    // Locks the library chosen in libSel (the current row of the library list) for the file
    // about to be written into it, and gives its name. When another workstation holds it: says
    // so, reloads the list keeping the choice, and answers false.
    bool LockChosenLibrary(TDBCBox* libSel, QString& libName);

    void showEvent(QShowEvent* event) override;
    void done(int requested) override;

    // While set, the dialog does not close (a wait inside a handler).
    bool busy_ = false;

private:
    int modalResult_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Shows the hourglass while it lives.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Stops the record load of the customer table while it lives: the table may move over files
// only to change or delete them, and the memory blocks keep the open file.
class LoadPause {
public:
    LoadPause();
    ~LoadPause();
    LoadPause(const LoadPause&) = delete;
    LoadPause& operator=(const LoadPause&) = delete;

private:
    bool was_;
};

// The flat look of an edit that cannot be used yet, and the normal one.
void SetEditOpen(QLineEdit* edit, bool open);
// Digits and Latin letters only: typed keys are filtered with a message, pasted text is refused.
void LimitToPasscodeCharacters(QLineEdit* edit);

}  // namespace pravel
