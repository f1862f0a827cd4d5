#pragma once

// The Export Passcode dialog: a six-character passcode, typed twice, that an exported customer
// file carries and that its import asks for again.

#include "customers/CustDialog.h"

#include <QByteArray>

class QLineEdit;
class QPushButton;

namespace pravel {

class TfrmImpCode : public TCustDialog {
    Q_OBJECT
public:
    explicit TfrmImpCode(QWidget* parent = nullptr);

    QLineEdit* NCode = nullptr;
    QLineEdit* CCode = nullptr;
    QPushButton* stdOKBtn = nullptr;
    QPushButton* stdCancelBtn = nullptr;

    // Receives the passcode as typed on OK; untouched otherwise.
    QByteArray* TargetPasscode = nullptr;

    void NCodeEnter(QObject* sender);
    void NCodeExit(QObject* sender);
    void stdOKBtnClick(QObject* sender);
    void stdCancelBtnClick(QObject* sender);

protected:
    void FormShow() override;
    int FormClose(int requested) override;
};

}  // namespace pravel
