#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

namespace pravel {

// A captioned group of radio buttons with an item index (-1 when none is chosen).
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(QWidget* parent = nullptr);
    void SetItems(const QStringList& items);
    QStringList Items() const;
    int ItemIndex() const;
    void SetItemIndex(int index);

signals:
    void ItemClicked(int index);

private:
    QButtonGroup* buttons_;
};

}  // namespace pravel
