/*
 * Offers the values of one data set field as a sorted drop-down list and ties the choice to the
 * current record. LoadItems re-reads the data set and fills the entries; a user's choice arrives
 * through the activated signal at Click, which moves the data set and then emits Clicked.
 * SelectItem sets an entry from code and reaches Click only on request.
 */
#include "foundation/DBCBox.h"

#include <QAbstractItemView>
#include <QCollator>
#include <QKeyEvent>
#include <QLocale>

#include <algorithm>

namespace pravel {

TDBCBox::TDBCBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    view()->installEventFilter(this);
    connect(this, &QComboBox::activated, this, [this](int) { Click(); });
}

void TDBCBox::LoadItems()
{
    db::DataSet* source = itemSource_.data();
    if (!source || fieldName_.isEmpty())
        return;
    // The field must be one the data set shows; a closed one is opened to learn its fields.
    if (!source->Active())
        source->Open();
    if (!source->FindField(fieldName_))
        return;
    // Reopening makes the data set read its rows afresh, even if it was already open.
    source->Close();
    source->Open();
    QStringList entries;
    if (!source->IsEmpty()) {
        const db::Field& field = source->FieldByName(fieldName_);
        source->ForEachRecord([&] { entries.append(field.AsString()); });
    }
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    // Clearing and adding entries changes the current index, as the first entry added to an empty
    // box becomes current. The blocker hides this from listeners, and the index then goes back to
    // -1.
    const QSignalBlocker quiet(this);
    clear();
    addItems(entries);
    setCurrentIndex(-1);
}

void TDBCBox::SelectItem(const QVariant& value, bool click)
{
    // findText gives -1 for an absent value, which clears the selection.
    setCurrentIndex(findText(value.toString(), Qt::MatchFixedString));
    if (click)
        Click();
}

void TDBCBox::Click()
{
    db::DataSet* source = itemSource_.data();
    if (source && !fieldName_.isEmpty() && source->Active() && source->FindField(fieldName_)) {
        try {
            // Setting the index from code does not emit activated, so Click is not entered again
            // from here.
            if (currentIndex() < 0)
                setCurrentIndex(findText(source->FieldByName(fieldName_).AsString(), Qt::MatchFixedString));
            else
                source->Locate(fieldName_, currentText());
        } catch (const db::DbError& e) {
            qWarning("combo: %s", qUtf8Printable(e.Message()));
        }
    }
    // Emitted even when there is no usable data set or the move failed with a database error.
    emit Clicked();
}

bool TDBCBox::DroppedDown() const
{
    return view()->isVisible();
}

bool TDBCBox::eventFilter(QObject* watched, QEvent* event)
{
    // Alt with an arrow key does not close the open list.
    if (watched == view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::AltModifier) && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down))
            return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void TDBCBox::keyPressEvent(QKeyEvent* event)
{
    if (KeyTakenByHandlers(this, event, OnKeyDown, OnKeyPress))
        return;
    QComboBox::keyPressEvent(event);
}

}  // namespace pravel
