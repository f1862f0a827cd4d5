#pragma once

// The New Customer File dialog: a new file in a chosen library as a copy of a template, one of
// the default files of library 1, chosen by panel type and model.

#include "customers/CustDialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace pravel {

class TColListView;
class TDBCBox;

namespace db {
class DataSet;
class Field;
}

class TfrmNewFile : public TCustDialog {
    Q_OBJECT
public:
    explicit TfrmNewFile(QWidget* parent = nullptr);

    TDBCBox* LibSel = nullptr;
    QComboBox* cbCPT = nullptr;
    TColListView* ListBox = nullptr;
    QLineEdit* NewName = nullptr;
    QPushButton* NewBtn = nullptr;
    QPushButton* stdCancelBtn = nullptr;
    // The template files (library 1, one panel type) and the panel types offered.
    db::DataSet* CustTQ = nullptr;
    db::DataSet* CPPar = nullptr;

    // Each panel-type item carries its type in the low byte and the model variant in the next.
    void FillPanelTypes();
    static int ItemType(int number) { return number & 0xFF; }
    static int ItemVariant(int number) { return (number >> 8) & 0xFF; }
    // Selects the first item with that text (letter case ignored); otherwise nothing changes.
    static void SelectComboText(QComboBox* combo, const QString& text);

    void cbCPTChange(QObject* sender);
    void ListBoxAddColListViewItem(QObject* sender, bool& add);
    void NewBtnClick(QObject* sender);
    void stdCancelBtnClick(QObject* sender);
    QString CPParCP_NameGetText(const db::Field& field) const;
    QString CustTQname_custGetText(const db::Field& field) const;

    // The checks of the target library and of the name: false refuses (told to the user).
    // replacedCustId receives the same-named file to replace, 0 when there is none.
    bool CheckTargetLibrary(int& replacedCustId);

protected:
    void FormShow() override;

private:
    int selectedNumber() const;
    int templateId() const;
};

}  // namespace pravel
