#pragma once

// The Open Customer File dialog: a library, then one of its files to open. Del deletes the
// selected files and Ctrl+M moves them to another library; "Find File" searches all libraries.

#include "customers/CustDialog.h"
#include "platform/db/DataSet.h"

class QPushButton;

namespace pravel {

class TColListView;
class TDBCBox;

class TfrmOpen : public TCustDialog {
    Q_OBJECT
public:
    explicit TfrmOpen(QWidget* parent = nullptr);
    ~TfrmOpen() override;

    TDBCBox* LibSel = nullptr;
    TColListView* ColLView = nullptr;
    QPushButton* Open = nullptr;
    QPushButton* stdCancelBtn = nullptr;
    QPushButton* FFile = nullptr;

    // The library whose files are listed (its record in the library list, and its entry).
    db::Bookmark LibBookmark;
    int ListedIndex = -1;
    // The library whose passcode was last given in this showing (the current file's library
    // at first): its files ask for no passcode.
    int UnlockedLib = 0;

    void LibSelClick(QObject* sender);
    void LibSelExit(QObject* sender);
    void LibSelKeyPress(QObject* sender, QChar& key);
    void OpenClick(QObject* sender);
    void ColLViewChange(QObject* sender);
    void ColLViewKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
    void DelFileClick(QObject* sender);
    void MoveClick(QObject* sender);
    void FFileClick(QObject* sender);

protected:
    void FormShow() override;
    bool CloseQuery(int requested) override;

private:
    // Lists the chosen library's files (Enter), or goes back to the listed one (Escape); false
    // when that changed nothing.
    bool applyLibrary(QChar key);
    QString libraryFilter(int idLib) const;
};

extern TfrmOpen* frmOpen;

}  // namespace pravel
