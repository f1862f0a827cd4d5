#pragma once

// The main window: the installer's workplace. Closing it ends the program.

#include "foundation/Services.h"

#include <QMainWindow>

class QAction;
class QLabel;

namespace pravel {

class TMainForm : public QMainWindow, public MainWindowServices {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // MainWindowServices
    QWidget* MainWidget() override { return this; }
    bool OtherLanguageChecked() const override;
    bool PulseDialing() const override { return !PulseDialNumber.isEmpty(); }
    bool SupervisionTimerEnabled() const override { return supervisionEnabled_; }
    void SetSupervisionTimerEnabled(bool enabled) override { supervisionEnabled_ = enabled; }

    // The number being dialled by DTR pulses; empty otherwise.
    QString PulseDialNumber;

    QAction* LngOther = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormActivate();

    bool activated_ = false;
    bool supervisionEnabled_ = true;
    QLabel* placeholder_ = nullptr;
};

extern TMainForm* MainForm;

}  // namespace pravel
