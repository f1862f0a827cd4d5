#pragma once

// The data-aware list view with a second source of rows: without a data set it reads a text
// file of numbered records into a tree (one top-level node per record, one child per field)
// and lists the tree's records. Focusing a row selects its record's node in the tree.
//
// Record file: a line that reads as a positive integer starts a record (the line is the
// node's text); each following line that starts with a tab is a field of it; any other line is
// skipped. In this mode FieldNames and Filter name fields by their 0-based child index.

#include "foundation/ColListView.h"

#include <QPointer>
#include <QTreeWidget>

namespace pravel {

class TColListViewTxt : public TColListView {
    Q_OBJECT
public:
    using AddNodeEvent = std::function<void(QObject* sender, QTreeWidgetItem* node, bool& add)>;

    explicit TColListViewTxt(QWidget* parent = nullptr);

    QTreeWidget* TreeView() const { return treeView_.data(); }
    void SetTreeView(QTreeWidget* tree) { treeView_ = tree; }
    const QString& TreeViewFile() const { return treeViewFile_; }
    void SetTreeViewFile(const QString& path) { treeViewFile_ = path; }
    AddNodeEvent OnAddTNode;

    void LoadItems() override;
    // The first row with that caption whose record's child at index has exactly subText.
    void SelectItem(const QString& text, const QString& subText, int index);
    using TColListView::SelectItem;

protected:
    void Change(int row) override;

private:
    void readFile();

    QPointer<QTreeWidget> treeView_;
    QString treeViewFile_;
};

}  // namespace pravel
