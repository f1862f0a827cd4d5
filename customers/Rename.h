#pragma once

// The Rename Customer File dialog: a new name for the current customer file, unique within
// its library. An untitled file is stored by it for the first time.

#include "customers/CustDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace pravel {

class TfrmRename : public TCustDialog {
    Q_OBJECT
public:
    explicit TfrmRename(QWidget* parent = nullptr);

    QLabel* CurName = nullptr;
    QLineEdit* Name = nullptr;
    QPushButton* stdOKBtn = nullptr;
    QPushButton* stdCancelBtn = nullptr;

    void stdOKBtnClick(QObject* sender);
    void stdCancelBtnClick(QObject* sender);

protected:
    void FormShow() override;
    int FormClose(int requested) override;
};

// The Rename Library dialog: a new name for the current library, unique among libraries.
class TfrmRenameLi : public TCustDialog {
    Q_OBJECT
public:
    explicit TfrmRenameLi(QWidget* parent = nullptr);

    QLabel* CurName = nullptr;
    QLineEdit* Name = nullptr;
    QPushButton* stdOKBtn = nullptr;
    QPushButton* stdCancelBtn = nullptr;

    void stdOKBtnClick(QObject* sender);
    void stdCancelBtnClick(QObject* sender);

protected:
    void FormShow() override;
    int FormClose(int requested) override;
};

}  // namespace pravel
