#pragma once

// The Choose Folder dialog: a folder on any mounted volume, with a new folder made on the way
// when wanted. The main window uses it to create and restore backups and to export the
// translation files; the chosen folder is left in ChosenFolder of the customer data module.

#include "customers/CustDialog.h"

class QLabel;
class QPushButton;

namespace pravel {

class TDirListBox;
class TDriveComboBox;
class TParameter;

class TfrmExpTFile : public TCustDialog {
    Q_OBJECT
public:
    explicit TfrmExpTFile(QWidget* parent = nullptr);

    QLabel* Source = nullptr;
    QLabel* CurDirLabel = nullptr;
    TDirListBox* DirListBox = nullptr;
    TDriveComboBox* DrvCBoxPos = nullptr;
    QPushButton* stdOKBtn = nullptr;
    QPushButton* stdCancelBtn = nullptr;
    QPushButton* NewFld = nullptr;
    // The purpose lines the caller puts into Source: 0 create backup, 1 restore backup,
    // 2 export translation files.
    TParameter* Mess = nullptr;

    // Refills the volume list and selects the volume with that root.
    void RebuildDriveList(const QString& root);

    void DrvCBoxPosChange(QObject* sender);
    void NewFldClick(QObject* sender);
    void stdOKBtnClick(QObject* sender);
    void stdCancelBtnClick(QObject* sender);

protected:
    void FormShow() override;
    int FormClose(int requested) override;

private:
    bool rebuilding_ = false;
};

}  // namespace pravel
