#pragma once

// What the live monitors share. Each monitor is a registry form in two halves: a data half
// (MonitorStatusBase) that the link tick fills on its own thread, and the window, which takes the
// data half's status over into the status block of the data module when it refreshes on the
// user-interface thread. So no widget and no bound parameter is ever read while the tick writes,
// and a refresh costs one event-loop turn after the status arrived.

#include "customers/CustDialog.h"
#include "link/MonitorHooks.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class QLabel;

namespace pravel {

class TDataInfo;
class TParEdit;
class TParamGrid;

class MonitorStatusBase : public MonitorStatus {
public:
    explicit MonitorStatusBase(int statusLength);

    // A copy of the status block as the link left it last.
    QByteArray Status() const;
    // Whether the window is on screen; read by the data work of some families.
    void SetVisible(bool visible) { visible_.store(visible); }
    bool Visible() const { return visible_.load(); }
    // Posts user code 3, after which the window refreshes on the user-interface thread.
    void StatusArrived() override;

    // The frame in the reply slot as received: header first, check byte last.
    static QByteArray ReplyFrame();

protected:
    mutable std::mutex lock_;
    QByteArray status_;

private:
    std::atomic<bool> visible_{false};
};

class MonitorForm : public TCustDialog, public MonitorWindow {
    Q_OBJECT
public:
    MonitorForm(const QString& registryName, std::shared_ptr<MonitorStatusBase> status, QWidget* parent = nullptr);
    ~MonitorForm() override;

    MonitorStatusBase& StatusHalf() const { return *status_; }
    // The caption as designed (the model name is put in front of it while the form is shown).
    const QString& SavedCaption() const { return savedCaption_; }

    void stdCloseBtnClick(QObject* sender);

    // The space key or a double click on a grid marks or unmarks its row for a command.
    void ZoneGrdKeyPress(QObject* sender, QChar& key);
    void ZoneGrdDblClick(QObject* sender);
    // What the operator types into the clock's hour and minute editors survives the status
    // refreshing them, until the form is shown again.
    void MinEdBeforeUpdate(QObject* sender, QString& text);
    void MinEdBeforeSetText(QObject* sender, QString& text);

protected:
    // A row's mark changed in grid; the form enables the commands that act on marked rows.
    virtual void MarkToggled(TParamGrid* grid) { (void)grid; }
    // Toggles the mark of the grid's current row; true when a row of the grid is marked then.
    static bool ToggleRowMark(TParamGrid* grid);
    // The hour and minute editors whose typed text is kept.
    void KeepTypedClock(const TParEdit* hour, const TParEdit* minute);
    void ForgetTypedClock();

    // The data module's status block takes the data half's status; false when there is no
    // status block (no panel was identified).
    bool TakeStatusBlock();
    // "RT: " and the panel time on the main window's status bar.
    static void ShowPanelTime(const QString& text);
    // Puts the model name of the connected panel in front of the caption, keeping the designed
    // caption for FormClose.
    void ShowModelCaption();
    // The clock editors start from the computer's clock: the map's clock block is filled, every
    // parameter editor in group is reloaded, and hour and minute show two digits.
    static void PresetClock(TDataInfo* clock, QWidget* group, TParEdit* hour, TParEdit* minute);
    // The date typed into the clock editors. False when the focused editor holds an entry it
    // refuses (the editor is focused), or, after message 95, when the date is not a date or lies
    // before 2000; a text that is not a number counts as 0.
    bool ClockDateEntered(const TParEdit* day, const TParEdit* month, const TParEdit* year, int& d, int& m, int& y);
    // The number in an editor's text; 0 when it is not a number.
    static int EditorNumber(const TParEdit* editor);

    // Whether a command may go out now; otherwise the operator is told why and nothing is sent.
    bool CommandAllowed();
    // Another transfer or command owns the link: the result line says so.
    void TellLinkBusy();
    // The outcome of the last command in the form's result line.
    void TellOutcome(const QString& text);

    int FormClose(int requested) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void formActivate();

    QString name_;
    std::shared_ptr<MonitorStatusBase> status_;
    QString savedCaption_;
    const TParEdit* typedHourEditor_ = nullptr;
    const TParEdit* typedMinuteEditor_ = nullptr;
    QString typedHour_;
    QString typedMinute_;
};

// Owns the link for a monitor command that talks frame by frame: the link tick stays out until it
// ends. Refused (nothing held) while a transfer or another command owns the link; a link tick
// that is running is waited for.
class MonitorCommandClaim {
public:
    MonitorCommandClaim();
    ~MonitorCommandClaim();
    MonitorCommandClaim(const MonitorCommandClaim&) = delete;
    MonitorCommandClaim& operator=(const MonitorCommandClaim&) = delete;
    bool Held() const { return held_; }

private:
    bool held_ = false;
};

}  // namespace pravel
