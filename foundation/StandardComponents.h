#pragma once

#include <QGroupBox>
#include <QList>
#include <QStatusBar>
#include <QStringList>

class QLabel;

class QButtonGroup;

namespace pravel {

// A captioned group of radio buttons with an item index (-1 when none is chosen).
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(QWidget* parent = nullptr);
    void SetItems(const QStringList& items);
    QStringList Items() const;
    // Renames one item; the chosen one stays chosen.
    void SetItemText(int index, const QString& text);
    int ItemIndex() const;
    void SetItemIndex(int index);

signals:
    void ItemClicked(int index);

private:
    QButtonGroup* buttons_;
};

// A status bar of fixed panels, addressed by number.
class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);
    // Widths in pixels; -1 takes what is left.
    void SetPanels(const QList<int>& widths);
    int PanelCount() const { return int(panels_.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    // The label of a panel, or nullptr.
    QLabel* Panel(int index) const;
    // Gives a panel a fixed width (-1: it takes what is left).
    void SetPanelWidth(int index, int width);

private:
    QList<QLabel*> panels_;
};

// Runs the update handlers (OnUpdate) of the actions of a form built from a resource.
void UpdateActions(QObject* root);

void RegisterMenuComponents();
// The data-aware lists, grids and combo boxes.
void RegisterListComponents();

}  // namespace pravel
