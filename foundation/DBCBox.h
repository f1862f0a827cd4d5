#pragma once

// A drop-down list whose entries are the values of one field of a data set, always in
// alphabetical order whatever the order of the records, and whose choice moves the data set
// to the chosen record.

#include "foundation/KeyEvents.h"
#include "platform/db/DataSet.h"

#include <QComboBox>
#include <QPointer>

#include <functional>

namespace pravel {

class TDBCBox : public QComboBox {
    Q_OBJECT
public:
    using KeyDownEvent = pravel::KeyDownEvent;
    using KeyPressEvent = pravel::KeyPressEvent;

    explicit TDBCBox(QWidget* parent = nullptr);

    db::DataSet* ItemSource() const { return itemSource_.data(); }
    void SetItemSource(db::DataSet* source) { itemSource_ = source; }
    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name) { fieldName_ = name; }

    KeyDownEvent OnKeyDown;
    KeyPressEvent OnKeyPress;

    // Refills the entries from ItemSource (re-reading it); no entry is selected afterwards.
    void LoadItems();
    // Selects the entry equal to the value's text (letter case ignored; none when absent); with
    // click, then handles the choice as if the user had made it.
    void SelectItem(const QVariant& value, bool click);
    // The user's choice: moves ItemSource to the chosen record (or, with no entry chosen,
    // shows the entry of its current record), then emits Clicked.
    void Click();
    bool DroppedDown() const;

signals:
    void Clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<db::DataSet> itemSource_;
    QString fieldName_;
};

}  // namespace pravel
