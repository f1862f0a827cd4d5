#pragma once

// Edits, memos and check boxes bound to one field of a data set's current record. They show the
// field as the record moves or the field changes; the user's change puts the data set into
// edit state at once (so the record counts as changed and is locked like any edit) and reaches
// the field when the control is left, or earlier when a command settles the pending entries
// (UpdateDataControls). A data set's controls can be stopped from following it while a dialog
// moves it about; each Enable undoes one Disable, and the last one brings them up to date.

#include "platform/db/DataSet.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

namespace pravel {

// An edit's length limit (in UTF-16 units, as the edit counts) that never leaves half a
// character: where it would cut a character outside the basic plane in two, typed or pasted
// into a full edit, the character is left out whole.
void SetEditMaxLength(QLineEdit* edit, int length);

void DisableControls(db::DataSet* dataSet);
void EnableControls(db::DataSet* dataSet);
// How many Disable calls are not yet undone.
int ControlsDisabledCount(const db::DataSet* dataSet);

// What the three controls share: the data set, the field and the way to the record.
class FieldLink : public QObject {
    Q_OBJECT
public:
    // refresh shows the field's current value in the control.
    FieldLink(QWidget* control, std::function<void()> refresh);

    db::DataSet* DataSet() const { return dataSet_.data(); }
    void SetDataSet(db::DataSet* dataSet);
    const QString& DataField() const { return fieldName_; }
    void SetDataField(const QString& name);
    // The bound field, or nullptr when the data set is closed, empty or lacks it.
    db::Field* Field() const;
    // Puts the data set into edit state when it browses; false (after telling the user why)
    // when it cannot be edited.
    bool StartEdit();
    // Follows the data set again: shows the current value.
    void Refresh();

private:
    void onDataChanged(db::Field* field);

    QWidget* control_;
    std::function<void()> refresh_;
    QPointer<db::DataSet> dataSet_;
    QString fieldName_;
    QList<QMetaObject::Connection> connections_;
};

class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);

    FieldLink& Link() { return link_; }
    bool ReadOnlyField() const { return readOnly_; }
    void SetReadOnlyField(bool readOnly);
    // A change typed since the field was last shown or written.
    bool Modified() const { return modified_; }
    // Writes a pending change into the field. False when the field cannot take it.
    bool UpdateRecord();
    // Shows the field's value, dropping a pending change.
    void ShowField();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    FieldLink link_;
    bool readOnly_ = false;
    bool modified_ = false;
    bool showing_ = false;
};

class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);

    FieldLink& Link() { return link_; }
    bool Modified() const { return modified_; }
    bool UpdateRecord();
    void ShowField();
    // May set the typed character to 0 to refuse it.
    std::function<void(QObject* sender, QChar& key)> OnKeyPress;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    FieldLink link_;
    bool modified_ = false;
    bool showing_ = false;
};

class TDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget* parent = nullptr);

    FieldLink& Link() { return link_; }
    void ShowField();

signals:
    // After a click of the user has reached the field.
    void Clicked();

private:
    FieldLink link_;
};

// Writes the pending changes of every data-aware edit and memo inside root into their fields.
// False when one of them could not be written.
bool UpdateDataControls(QWidget* root);

void RegisterDataControls();

}  // namespace pravel
