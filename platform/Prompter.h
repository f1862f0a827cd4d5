#pragma once

// Every message box, file or folder chooser and modal dialog of the program passes through the
// one Prompter installed here. The program's prompter shows real Qt dialogs; tests install a
// scripted one that answers as the test says and records what was asked.

#include <QFlags>
#include <QPoint>
#include <QString>

#include <optional>

class QDialog;
class QWidget;

namespace pravel {

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

enum class MsgDlgButton { Yes = 0x1, No = 0x2, OK = 0x4, Cancel = 0x8 };
Q_DECLARE_FLAGS(MsgDlgButtons, MsgDlgButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgDlgButtons)

// Captions of the standard buttons of message boxes; an empty one keeps the toolkit's own. The
// main window puts the texts of the interface language here, and every box built afterwards
// carries them.
struct ButtonTexts {
    QString ok, cancel, yes, no, close;
};
ButtonTexts StandardButtonTexts();
void SetStandardButtonTexts(const ButtonTexts& texts);
// Puts the captions on the standard OK, Cancel, Yes, No and Close buttons of a window of the
// toolkit (a message box, a file chooser, an input or print dialog); a button without such a
// caption, and every other button, keeps its text.
void ApplyStandardButtonTexts(QWidget& window, const ButtonTexts& texts);

// Results of message boxes and modal dialogs.
enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

struct MessageRequest {
    QString text;
    QString caption;  // window title; empty gives the application's name
    MsgDlgType type = MsgDlgType::Custom;
    MsgDlgButtons buttons = MsgDlgButton::OK;
    // The button Enter presses; none gives the first (Yes, else OK).
    std::optional<MsgDlgButton> defaultButton;
    std::optional<QPoint> topLeft;  // where the box appears; none lets the window system place it
    QWidget* parent = nullptr;
    ButtonTexts buttonTexts = StandardButtonTexts();
};

struct FileRequest {
    QString caption;
    QString folder;
    QString filter;  // Qt filter text, e.g. "Parameter files (*.zqe)"
    QWidget* parent = nullptr;
    ButtonTexts buttonTexts = StandardButtonTexts();
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // Returns mrOk, mrCancel, mrYes, mrNo, or mrNone when the box closed otherwise.
    virtual int ShowMessage(const MessageRequest& request) = 0;
    // Each returns the chosen path, or an empty text when the user cancelled.
    virtual QString ChooseOpenFile(const FileRequest& request) = 0;
    virtual QString ChooseSaveFile(const FileRequest& request) = 0;
    virtual QString ChooseFolder(const FileRequest& request) = 0;
    // Shows a dialog modally and returns its result code.
    virtual int ExecDialog(QDialog& dialog) = 0;
};

// The installed prompter; the Qt one unless another was installed.
Prompter& CurrentPrompter();
// Installs a prompter (nullptr restores the Qt one). The caller keeps ownership.
void SetPrompter(Prompter* prompter);

}  // namespace pravel
