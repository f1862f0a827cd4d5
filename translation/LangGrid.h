#pragma once

// The grid of the translation utility: a narrow mark column ("*" where the window's own entry
// gives the alternative), the default texts and the alternative texts, which alone can be
// edited. The current cell is drawn like any other; an edit that ends with a changed text is
// reported once, Escape drops it.

#include <QTableWidget>

#include <functional>

namespace pravel {

class TextGrid : public QTableWidget {
    Q_OBJECT
public:
    enum Column { MarkColumn = 0, DefaultColumn = 1, AlternativeColumn = 2 };

    explicit TextGrid(QWidget* parent = nullptr);

    // Replaces every row: the texts, their alternatives and marks.
    void SetRows(const QStringList& defaults, const QStringList& alternatives, const QStringList& marks);
    void SetCell(int row, int column, const QString& text);
    QString Cell(int row, int column) const;
    // Ends an open edit as leaving the cell would: the text is taken.
    void CommitOpenEdit();
    bool Editing() const { return state() == QAbstractItemView::EditingState; }

    // Called with the row and the new text after an edit changed an alternative text.
    std::function<void(int row, const QString& text)> OnEdited;

protected:
    bool viewportEvent(QEvent* event) override;

private:
    bool filling_ = false;
};

}  // namespace pravel
