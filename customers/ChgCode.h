#pragma once

// The Change Library Passcode dialog: a new six-character passcode, typed twice, after the old
// one. With a target it changes a library's passcode (the caller stores what it returns);
// without one it changes the user's own entry passcode in the entry-passcode table.

#include "customers/CustDialog.h"

#include <QTimer>

class QLineEdit;
class QPushButton;

namespace pravel {

class TfrmChange : public TCustDialog {
    Q_OBJECT
public:
    explicit TfrmChange(QWidget* parent = nullptr);
    ~TfrmChange() override;

    QLineEdit* OCode = nullptr;
    QLineEdit* NCode = nullptr;
    QLineEdit* CCode = nullptr;
    QPushButton* stdOKBtn = nullptr;
    QPushButton* stdCancelBtn = nullptr;

    // The stored passcode of a library (hash or clear); on OK it receives the new passcode's
    // hash. nullptr: the entry passcode of the table.
    void SetTarget(QString* target) { TargetPasscode = target; }
    QString* TargetPasscode = nullptr;

    // How long typing in the old-passcode field must pause before it is checked: each check of
    // the entry passcodes derives every stored hash.
    int CheckPauseMs = 200;

    void OCodeEnter(QObject* sender);
    // Typing in the old-passcode field: the check waits for a pause.
    void OCodeTyped(QObject* sender);
    // Checks the old passcode now; typing checks it once it pauses.
    void OCodeChange(QObject* sender);
    void NCodeEnter(QObject* sender);
    void NCodeExit(QObject* sender);
    void stdOKBtnClick(QObject* sender);
    void stdCancelBtnClick(QObject* sender);

protected:
    void FormShow() override;
    bool CloseQuery(int requested) override;
    int FormClose(int requested) override;

private:
    void resetNewFields();

    QString rememberedCaption_;
    int rememberedRecord_ = 0;
    QTimer checkTimer_;
};

extern TfrmChange* frmChange;

}  // namespace pravel
