#pragma once

// The Save As dialog: the current customer file, with its unsaved changes, as a new file in a
// chosen library. The file's state when the dialog opens is kept, so that Cancel (or the close
// box) puts it back exactly as it was, unsaved changes included.

#include "customers/CustDialog.h"
#include "platform/db/DataSet.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QVariant>

#include <optional>

class QLineEdit;
class QPushButton;

namespace pravel {

class TColListView;
class TDBCBox;

class TfrmSaveAs : public TCustDialog {
    Q_OBJECT
public:
    explicit TfrmSaveAs(QWidget* parent = nullptr);

    TDBCBox* LibSel = nullptr;
    TColListView* ListBox = nullptr;
    QLineEdit* NewName = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* stdCancelBtn = nullptr;

    void LibSelClick(QObject* sender);
    void LibSelExit(QObject* sender);
    void LibSelKeyPress(QObject* sender, QChar& key);
    void ListBoxClick(QObject* sender);
    void SaveBtnClick(QObject* sender);
    void stdCancelBtnClick(QObject* sender);

    // The checks of the target library and of the name: false refuses (told to the user).
    // replacedCustId receives the same-named file to replace, 0 when there is none.
    bool CheckTargetLibrary(int& replacedCustId);

protected:
    void FormShow() override;
    int FormClose(int requested) override;

private:
    struct Kept {
        QList<QPair<QString, QVariant>> fields;  // from the fourth field on
        int idCust = 0;                          // the stored file; 0 for an untitled one
        QVariant idLib;
        std::optional<QByteArray> image, names, log;
        int logLength = 0;
        bool edited = false;
    };
    void applyLibrary(QChar key);
    void putBlocksBack();
    void restore();

    Kept kept_;
    db::Bookmark libBookmark_;
    int appliedIndex_ = -1;
    bool loading_ = false;
    bool finished_ = false;
};

}  // namespace pravel
