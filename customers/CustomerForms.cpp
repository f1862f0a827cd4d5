/*
 * Connects the customer dialogs to the rest of the program: numbered factories go to the form
 * registry, and one DialogPasscodes object answers the passcode questions. Each question borrows
 * the permanent dialog or makes a temporary one, sets its mode, runs it through the current
 * prompter and turns the result into a bool. Since a permanent dialog is shared between questions,
 * its mode is set before each run.
 */
#include "customers/CustomerForms.h"

#include "customers/ChgCode.h"
#include "customers/Data1.h"
#include "customers/DelLib.h"
#include "customers/ExpTFile.h"
#include "customers/FolderList.h"
#include "customers/ImpCode.h"
#include "customers/Log.h"
#include "customers/Move.h"
#include "customers/NewFile.h"
#include "customers/NewLib.h"
#include "customers/Rename.h"
#include "customers/SaveAs.h"
#include "foundation/DynForm.h"
#include "platform/Prompter.h"

#include <memory>

namespace pravel {

namespace {

// The permanent dialog, or one made for this question when the program has none.
template <class T>
class DialogFor {
public:
    explicit DialogFor(T* permanent) : dialog_(permanent)
    {
        // A temporary dialog lives as long as this object, so one question. A permanent one is
        // borrowed and never deleted here.
        if (!dialog_) {
            own_ = std::make_unique<T>();
            dialog_ = own_.get();
        }
    }
    T* operator->() const { return dialog_; }
    T& operator*() const { return *dialog_; }

private:
    T* dialog_;
    std::unique_ptr<T> own_;
};

class DialogPasscodes final : public PasscodeDialogs {
public:
    // The Ask methods return true when the question was not passed, the Change methods when the
    // change was made; callers must not mix up the two senses.
    bool AskPasscode(const QString& caption, const PasscodeCheck& check) override
    {
        DialogFor<TfrmEnter> dialog(frmEnter);
        const QString own = dialog->windowTitle();
        if (!caption.isEmpty())
            dialog->setWindowTitle(caption);
        // Without a check there is nothing to compare with, so every passcode is refused.
        dialog->SetExpected(check ? check : PasscodeCheck([](const QString&) { return false; }));
        const int result = CurrentPrompter().ExecDialog(*dialog);
        // Table mode and the dialog's own caption are put back for the next user of a permanent
        // dialog.
        dialog->SetTableMode();
        dialog->setWindowTitle(own);
        return result != mrOk;
    }

    bool AskEntryPasscode() override
    {
        DialogFor<TfrmEnter> dialog(frmEnter);
        dialog->SetTableMode();
        return CurrentPrompter().ExecDialog(*dialog) != mrOk;
    }

    bool ChangePasscode(QString& passcode) override
    {
        DialogFor<TfrmChange> dialog(frmChange);
        dialog->SetTarget(&passcode);
        const int result = CurrentPrompter().ExecDialog(*dialog);
        // The target points at the caller's string, which may be gone by the next showing, so a
        // permanent dialog must not keep it.
        dialog->SetTarget(nullptr);
        return result == mrOk;
    }

    bool ChangeEntryPasscode() override
    {
        DialogFor<TfrmChange> dialog(frmChange);
        dialog->SetTarget(nullptr);
        return CurrentPrompter().ExecDialog(*dialog) == mrOk;
    }
};

}  // namespace

void RegisterCustomerForms()
{
    RegisterFolderComponents();
    // Only factories are registered; a dialog is built when its factory is called. The numbers are
    // the keys and must stay distinct.
    RegisterDynForm(5, [] { return new TfrmDelLib; });
    RegisterDynForm(6, [] { return new TfrmExpTFile; });
    RegisterDynForm(11, [] { return new TfrmImpCode; });
    RegisterDynForm(14, [] { return new TfrmMove; });
    RegisterDynForm(15, [] { return new TfrmNewFile; });
    RegisterDynForm(16, [] { return new TfrmNewLib; });
    RegisterDynForm(17, [] { return new TfrmRenameLi; });
    RegisterDynForm(18, [] { return new TfrmRename; });
    RegisterDynForm(19, [] { return new TfrmSaveAs; });
    // Static because its address is handed over and must stay valid after this function returns.
    static DialogPasscodes passcodes;
    SetPasscodeDialogs(&passcodes);
}

}  // namespace pravel
