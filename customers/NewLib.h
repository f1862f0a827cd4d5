#pragma once

// The New Library dialog: a library of customer files under a unique name and a six-character
// passcode typed twice.

#include "customers/CustDialog.h"

class QLineEdit;
class QPushButton;

namespace pravel {

namespace db {
class DataSet;
}

class TfrmNewLib : public TCustDialog {
    Q_OBJECT
public:
    explicit TfrmNewLib(QWidget* parent = nullptr);

    QLineEdit* Name = nullptr;
    QLineEdit* NCode = nullptr;
    QLineEdit* CCode = nullptr;
    QPushButton* stdOKBtn = nullptr;
    QPushButton* stdCancelBtn = nullptr;
    // The library names (never their passcodes).
    db::DataSet* Libs = nullptr;

    void NameEnter(QObject* sender);
    void NCodeEnter(QObject* sender);
    void NCodeExit(QObject* sender);
    void stdOKBtnClick(QObject* sender);

protected:
    void FormShow() override;

private:
    bool showing_ = false;
};

}  // namespace pravel
