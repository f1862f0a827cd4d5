#pragma once

// The Create Folder dialog: the name of a new folder under the one the Choose Folder dialog
// shows.

#include "customers/CustDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace pravel {

class TfrmCreFldr : public TCustDialog {
    Q_OBJECT
public:
    explicit TfrmCreFldr(QWidget* parent = nullptr);
    ~TfrmCreFldr() override;

    QLabel* curFolder = nullptr;
    QLineEdit* Name = nullptr;
    QPushButton* stdOKBtn = nullptr;
    QPushButton* stdCancelBtn = nullptr;

    void NameChange(QObject* sender);
    void stdOKBtnClick(QObject* sender);
    void stdCancelBtnClick(QObject* sender);

protected:
    void FormShow() override;
    int FormClose(int requested) override;
};

extern TfrmCreFldr* frmCreFldr;

}  // namespace pravel
