#pragma once

// The Entry Passcode dialog. In table mode it lets the user into the program: the passcode
// typed is looked up in the entry-passcode table and its level becomes the access level. In
// expected mode it guards a library or an imported file: a check decides whether the passcode
// typed is the one expected, and the access level stays as it is. Wrong passcodes are answered
// after a delay that grows with each failure in a row.

#include "customers/CustDialog.h"

#include <functional>

class QLineEdit;
class QPushButton;

namespace pravel {

// The answer to wrong passcodes, shared by every dialog that checks one, so that closing a
// dialog and opening another does not start the count again: after the n-th wrong passcode in
// a row the dialog waits firstMs, doubled for every further one, at most maxMs, before it lets
// the user try again. A right passcode starts the count again.
struct PasscodeRetry {
    int firstMs = 1000;
    int maxMs = 16000;
    // How the wait is made (events are processed meanwhile); tests put their own here.
    std::function<void(int ms)> wait;
    int failures = 0;

    int DelayAfter(int failureCount) const;
    // Counts a wrong passcode and waits.
    void Failed();
    void Succeeded() { failures = 0; }
};
PasscodeRetry& PasscodeRetries();

class TfrmEnter : public TCustDialog {
    Q_OBJECT
public:
    using PasscodeCheck = std::function<bool(const QString& typed)>;

    explicit TfrmEnter(QWidget* parent = nullptr);
    ~TfrmEnter() override;

    QLineEdit* Password = nullptr;
    QPushButton* stdOKBtn = nullptr;
    QPushButton* stdCancelBtn = nullptr;

    void SetTableMode() { check_ = nullptr; }
    void SetExpected(PasscodeCheck check) { check_ = std::move(check); }
    bool TableMode() const { return !check_; }

    void stdOKBtnClick(QObject* sender);
    void stdCancelBtnClick(QObject* sender);

protected:
    void FormShow() override;
    bool CloseQuery(int requested) override;
    int FormClose(int requested) override;

private:
    bool acceptTyped(const QString& typed);

    PasscodeCheck check_;
};

extern TfrmEnter* frmEnter;

}  // namespace pravel
