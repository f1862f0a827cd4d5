#pragma once

// The Move Customer File dialog: the current customer file, or every file selected in the
// Open dialog while that is shown, into another library. A same-named file in the target
// library is replaced (after asking) in the same step as the move.

#include "customers/CustDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace pravel {

class TDBCBox;

class TfrmMove : public TCustDialog {
    Q_OBJECT
public:
    explicit TfrmMove(QWidget* parent = nullptr);

    TDBCBox* LibSel = nullptr;
    QLineEdit* Code = nullptr;
    QLabel* PCLbl = nullptr;
    QPushButton* MoveBtn = nullptr;
    QPushButton* stdCancelBtn = nullptr;

    // The number of files to move: the rows selected in the Open dialog while it is shown,
    // else the current file.
    int FilesToMove() const;
    // Makes the i-th selected row of the Open dialog the current record of its list, of the
    // files of the library and of the customer table (nothing without the Open dialog).
    void GoToSelectedFile(int i);
    // The checks of the target library and of the name of the file in hand: false refuses
    // (told to the user). replacedCustId receives the same-named file to replace, or 0.
    bool CheckTargetLibrary(int& replacedCustId);

    void LibSelClick(QObject* sender);
    void MoveBtnClick(QObject* sender);

protected:
    void FormShow() override;

private:
    bool fromOpen() const;
};

}  // namespace pravel
