#pragma once

// The Delete Library dialog: a library with all its customer files. Files that another
// workstation holds stay, and so does their library. The default library is never offered.

#include "customers/CustDialog.h"

class QPushButton;

namespace pravel {

class TColListView;

class TfrmDelLib : public TCustDialog {
    Q_OBJECT
public:
    explicit TfrmDelLib(QWidget* parent = nullptr);

    TColListView* ListBox = nullptr;
    QPushButton* DelBtn = nullptr;
    QPushButton* stdCancelBtn = nullptr;

    void DelBtnClick(QObject* sender);
    void stdCancelBtnClick(QObject* sender);
    void ListBoxChange(QObject* sender);

protected:
    void FormShow() override;
    int FormClose(int requested) override;

private:
    void enableDelete();
    bool changed_ = false;
};

}  // namespace pravel
