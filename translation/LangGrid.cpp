/*
 * Shows parallel lists of texts as table rows and hands each user edit of the last column to a
 * callback. SetRows and SetCell raise filling_ while they write, because itemChanged fires for
 * program writes as well as for typed text. The handler connected in the constructor drops those
 * signals, so OnEdited can call SetCell without being called again for that write.
 */
#include "translation/LangGrid.h"

#include "foundation/HintWin.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace pravel {

namespace {

QTableWidgetItem* makeItem(const QString& text, bool editable)
{
    auto* it = new QTableWidgetItem(text);
    // An item without ItemIsEditable opens no editor, so the edit triggers set for the whole grid
    // take effect in the alternative column alone.
    it->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                          : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return it;
}

}  // namespace

TextGrid::TextGrid(QWidget* parent) : QTableWidget(parent)
{
    setColumnCount(3);
    setHorizontalHeaderLabels({QString(), QStringLiteral("Default Texts"), QStringLiteral("Alternative Texts")});
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setWordWrap(false);
    // Without tracking, Qt sends mouse moves only while a button is held, and viewportEvent would
    // miss plain hovering.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // The mark column holds one character; the texts share the rest of the width.
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(MarkColumn, QHeaderView::Fixed);
    header->resizeSection(MarkColumn, fontMetrics().horizontalAdvance(QStringLiteral("**")) + 6);
    header->setSectionResizeMode(DefaultColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(AlternativeColumn, QHeaderView::Stretch);
    header->setHighlightSections(false);
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* changed) {
        if (!filling_ && changed->column() == AlternativeColumn && OnEdited)
            OnEdited(changed->row(), changed->text());
    });
}

void TextGrid::SetRows(const QStringList& defaults, const QStringList& alternatives, const QStringList& marks)
{
    filling_ = true;
    setUpdatesEnabled(false);
    clearContents();
    setRowCount(int(defaults.size()));
    for (int r = 0; r < defaults.size(); ++r) {
        // The default texts set the row count. value(r) gives an empty string past the end of a
        // list, so shorter lists of marks or alternatives leave blank cells.
        setItem(r, MarkColumn, makeItem(marks.value(r), false));
        setItem(r, DefaultColumn, makeItem(defaults[r], false));
        setItem(r, AlternativeColumn, makeItem(alternatives.value(r), true));
    }
    setUpdatesEnabled(true);
    filling_ = false;
}

void TextGrid::SetCell(int row, int column, const QString& text)
{
    // A position without an item is skipped and no item is created for it.
    if (QTableWidgetItem* it = this->item(row, column)) {
        filling_ = true;
        it->setText(text);
        filling_ = false;
    }
}

QString TextGrid::Cell(int row, int column) const
{
    const QTableWidgetItem* it = this->item(row, column);
    return it ? it->text() : QString();
}

void TextGrid::CommitOpenEdit()
{
    // Moving to the default text's cell ends the edit and takes its text.
    if (Editing())
        setCurrentCell(currentRow(), DefaultColumn);
}

bool TextGrid::viewportEvent(QEvent* event)
{
    // A text too long for its cell shows whole in the hint window.
    if (event->type() == QEvent::MouseMove)
        StringGridMouseMove(this, static_cast<QMouseEvent*>(event)->position().toPoint());
    return QTableWidget::viewportEvent(event);
}

}  // namespace pravel
