/*
 * Fills the list from a tree rather than a data set, and keeps the two tied together. LoadItems
 * can first refill the tree from the record file, then turns each node with enough children into
 * cell texts and sort keys, and hands the rows to the base class to sort and insert. In this mode
 * a row's data pointer is its tree node: Change and SelectItem cast it back, so the rows must not
 * outlive the nodes. With a data set, or without a tree, loading is left to the base class.
 */
#include "foundation/ColListViewTxt.h"

#include "foundation/Utils.h"
#include "platform/IntParse.h"

#include <QApplication>
#include <QTreeWidgetItemIterator>

namespace pravel {

namespace {

// Date and time patterns with seconds, put right behind the minutes.
QString withSeconds(const QString& pattern)
{
    if (pattern.contains(QLatin1String(":s")))
        return pattern;
    // The search is case-sensitive, so the months' "MM" is not taken for minutes. In "M/d/yyyy
    // h:mm AP" it finds index 11 and the seconds go in at 13, giving "M/d/yyyy h:mm:ss AP". A
    // pattern without "mm" gets them at its end.
    const qsizetype minutes = pattern.lastIndexOf(QLatin1String("mm"));
    if (minutes < 0)
        return pattern + QLatin1String(":ss");
    QString out = pattern;
    out.insert(minutes + 2, QLatin1String(":ss"));
    return out;
}

// Spaces around the number do not matter, but the whole line must be the number: "12" starts a
// record, while "0", "-3" and "12a" do not.
bool isRecordLine(const QString& line)
{
    bool ok = false;
    const qint64 n = line.toLongLong(&ok);
    return ok && n > 0;
}

}  // namespace

TColListViewTxt::TColListViewTxt(QWidget* parent) : TColListView(parent) {}

void TColListViewTxt::readFile()
{
    // Cleared before the file is opened, so a file that cannot be read leaves an empty tree, not
    // the old records.
    treeView_->clear();
    StringList lines;
    if (!lines.LoadFromFile(treeViewFile_))
        return;
    QTreeWidgetItem* record = nullptr;
    for (const QString& line : lines) {
        // The tab test must come first: a field such as "\t12" would also read as a positive
        // integer and start a new record. Fields ahead of the first record are dropped, and a
        // skipped line does not end the current record.
        if (line.startsWith(QLatin1Char('\t'))) {
            if (record)
                new QTreeWidgetItem(record, QStringList{line.mid(1)});
        } else if (isRecordLine(line)) {
            record = new QTreeWidgetItem(treeView_.data(), QStringList{line});
        }
    }
}

void TColListViewTxt::LoadItems()
{
    if (ItemSource() || !treeView_) {
        TColListView::LoadItems();
        return;
    }
    const QLocale locale;
    QString dateTimePattern = ListDateTimeFormat;
    QString timePattern = locale.timeFormat(QLocale::ShortFormat);
    if (ShowSeconds()) {
        dateTimePattern = withSeconds(dateTimePattern);
        timePattern = withSeconds(timePattern);
    }
    const StampFormat dateTimeFormat(dateTimePattern, locale);
    const StampFormat timeFormat(timePattern, locale);

    std::vector<ListRow> rows;
    updating_ = true;
    // The rows go before readFile clears the tree, because their data pointers are the nodes it
    // deletes.
    rows_->Clear();
    lastFocused_ = QPersistentModelIndex();
    const StringList& names = FieldNames();
    // When the field lines and the columns differ in number, nothing is read and the list ends up
    // empty.
    if (!names.IsEmpty() && names.Count() == expectedColumns()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Without a path the tree is listed as it stands, so other code may fill it.
        if (!treeViewFile_.isEmpty())
            readFile();
        QList<int> childOf;
        QList<int> types;
        for (int i = 0; i < names.Count(); ++i) {
            // -1 marks a name or type that is not an integer. Such a column still gets an empty
            // cell, which keeps one text per column in each row.
            int child = -1;
            if (!TryStrToInt(names.Names(i).trimmed(), child))
                child = -1;
            int type = -1;
            if (!TryStrToInt(names.ValueFromIndex(i).trimmed(), type))
                type = -1;
            childOf.append(child);
            types.append(type);
        }
        // The iterator visits nodes at every depth. Field nodes have no children and so fail the
        // count test; a record with two fields is also passed over when three columns are
        // configured.
        for (QTreeWidgetItemIterator it(treeView_.data()); *it; ++it) {
            QTreeWidgetItem* node = *it;
            if (node->childCount() < names.Count())
                continue;
            bool accept = true;
            if (OnAddTNode)
                OnAddTNode(this, node, accept);
            if (!accept)
                continue;
            QStringList texts;
            // A key stays 0 unless its column is a date or time type and the stamp is valid.
            std::vector<qint64> keys(size_t(names.Count()), 0);
            for (int i = 0; i < names.Count(); ++i) {
                QString text;
                const int child = childOf[i];
                if (child >= 0 && child < node->childCount()) {
                    const QString value = node->child(child)->text(0);
                    switch (types[i]) {
                    case lcText:
                    case lcNumber:
                        text = value;
                        break;
                    case lcMemo:
                        // Cutting at the line feed and then at the carriage return handles both
                        // line endings: "a\r\nb" becomes "a\r", then "a".
                        text = value.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char('\r'), 0, 0);
                        break;
                    case lcDateTime:
                    case lcTime: {
                        int stamp = 0;
                        if (TryStrToInt(value.trimmed(), stamp)) {
                            const QDateTime moment = FromDosDateTime(stamp);
                            if (moment.isValid()) {
                                text = (types[i] == lcDateTime ? dateTimeFormat : timeFormat)
                                           .Format(moment.date(), moment.time());
                                // The unsigned cast sorts a stamp with its top bit set, a negative
                                // int, after the others. The low 16 bits hold the time: 12:30:00
                                // is 12 * 2048 + 30 * 32 = 25536.
                                keys[size_t(i)] = types[i] == lcDateTime ? qint64(quint32(stamp))
                                                                         : qint64(quint32(stamp) & 0xffff);
                            }
                        }
                        break;
                    }
                    default:
                        break;
                    }
                }
                texts.append(text);
            }
            // The filter compares the field's raw text exactly, not the formatted cell. Every
            // usable line must match; one whose name is no valid child index of the node is
            // ignored.
            if (Filtered()) {
                for (int f = 0; f < Filter().Count() && accept; ++f) {
                    int child = -1;
                    if (TryStrToInt(Filter().Names(f).trimmed(), child) && child >= 0 &&
                        child < node->childCount() && node->child(child)->text(0) != Filter().ValueFromIndex(f))
                        accept = false;
                }
            }
            if (accept)
                addLoadedRow(rows, std::move(texts), node, -1, std::move(keys));
        }
        QApplication::restoreOverrideCursor();
    }
    updating_ = false;
    finishLoad(std::move(rows));
}

void TColListViewTxt::Change(int row)
{
    // LoadItems resets lastFocused_, so after a reload the first focused row counts as new even if
    // its number is unchanged.
    const bool newFocus = !lastFocused_.isValid() || lastFocused_.row() != row;
    if (newFocus && treeView_ && RowData(row))
        treeView_->setCurrentItem(static_cast<QTreeWidgetItem*>(RowData(row)));
    TColListView::Change(row);
}

void TColListViewTxt::SelectItem(const QString& text, const QString& subText, int index)
{
    if (!treeView_)
        return;
    int first = -1;
    for (int r = 0; r < RowCount() && first < 0; ++r) {
        if (Caption(r).compare(text, Qt::CaseInsensitive) == 0)
            first = r;
    }
    if (first < 0)
        return;
    const auto* node = static_cast<const QTreeWidgetItem*>(RowData(first));
    if (!node || node->childCount() - 1 < index || index < 0)
        return;
    for (int r = first; r < RowCount(); ++r) {
        node = static_cast<const QTreeWidgetItem*>(RowData(r));
        if (Caption(r).compare(text, Qt::CaseInsensitive) == 0 && node && index < node->childCount() &&
            node->child(index)->text(0) == subText) {
            // An empty text makes the base class search by data pointer, which picks this very row
            // among others with the same caption.
            SelectItem(QString(), RowData(r));
            return;
        }
    }
}

}  // namespace pravel

