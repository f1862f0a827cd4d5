#pragma once

// The Find Customer File dialog: every customer file of every library with its phone, panel
// model, firmware version, library, city and address, sortable by any column. Its query Sort
// is also the file list of the Open dialog, and its SelectClick is the one way a listed file
// becomes the current customer file (the Open dialog, this dialog and the recent-file menu
// items all go through it).

#include "customers/CustDialog.h"
#include "platform/db/DataSet.h"

#include <QHash>
#include <QHashFunctions>

class QPushButton;

namespace pravel {

class TColListView;

class TfrmFind : public TCustDialog {
    Q_OBJECT
public:
    explicit TfrmFind(QWidget* parent = nullptr);
    ~TfrmFind() override;

    // The customer files joined with their library and panel type. It never carries images,
    // names blocks or passcodes: those are read for one file when it is needed. A file whose
    // panel type has no row in the panel-type table is listed with an empty model name.
    static db::QuerySource SortQuery();
    db::DataSet* Sort = nullptr;

    TColListView* ColLView = nullptr;
    QPushButton* Select = nullptr;
    QPushButton* stdCancelBtn = nullptr;

    // mrNo until SelectClick made a file the current one, then mrOk.
    int Result = mrNo;

    // Makes the file of the sender's row (or of the recent-file menu item, "Cur1" to "Cur4")
    // the current customer file: asks for its library's passcode where needed and locks it.
    void SelectClick(QObject* sender);
    void stdCancelBtnClick(QObject* sender);
    void ColGridDblClick(QObject* sender);
    void SortBeforeOpen(db::DataSet& dataSet);
    // The firmware level class of the current row (field PenLout).
    QVariant SortCalcFields(const db::DataSet& dataSet) const;
    // The shown text of name_cust, Version and CP_Name.
    QString Sortname_custGetText(const db::Field& field) const;

    // The level class of a file of that type and version, as the comparison groups them.
    static int FileLevel(int panelType, const QString& version);
    // A version as the lists show it: for types 10, 11 and 15 always major, minor and build.
    static QString ListVersion(int panelType, const QString& version);

protected:
    void FormShow() override;
    int FormClose(int requested) override;

private:
    bool selectFromSort(QObject* sender, bool fromOpen, bool fromMenu);

    // Shown texts already worked out, by field, type, version and stored text (a list shows
    // the same few models and versions many thousand times).
    struct ShownKey {
        char field;
        int type;
        QString version;
        QString text;
        bool operator==(const ShownKey& o) const
        {
            return field == o.field && type == o.type && version == o.version && text == o.text;
        }
        friend size_t qHash(const ShownKey& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.field, k.type, k.version, k.text);
        }
    };
    mutable QHash<ShownKey, QString> shown_;
    // The fields the shown texts depend on, found once at each opening.
    const db::Field* nameField_ = nullptr;
    const db::Field* defaultField_ = nullptr;
    const db::Field* typeField_ = nullptr;
    const db::Field* versionField_ = nullptr;
};

extern TfrmFind* frmFind;

}  // namespace pravel
