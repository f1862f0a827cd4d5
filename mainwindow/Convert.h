#pragma once

// The Hex Converter tool: one byte between hexadecimal and decimal. A window that stays on top
// and frees itself when closed.

#include <QChar>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace pravel {

class TfrmConvert : public QWidget {
    Q_OBJECT
public:
    explicit TfrmConvert(QWidget* parent = nullptr);

    QLineEdit* Hex = nullptr;
    QLineEdit* Dec = nullptr;
    QPushButton* Conv = nullptr;
    QPushButton* stdCloseBtn = nullptr;

    // The side last entered: true for hexadecimal.
    bool HexSide = true;

    void HexEnter(QObject* sender);
    void DecEnter(QObject* sender);
    void HexKeyPress(QObject* sender, QChar& key);
    void DecKeyPress(QObject* sender, QChar& key);
    void ConvClick(QObject* sender);
    void stdCloseBtnClick(QObject* sender);

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace pravel
