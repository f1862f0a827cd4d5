#pragma once

// The dialogs of the customer files that live for the whole run, as the main window's commands
// use them: the Open and Find dialogs and the entry dialog. The program installs the one over
// its permanent dialogs (RegisterMainWindowForms); tests put their own.

class QObject;

namespace pravel {

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // Shows the Open dialog modally and returns its result (1 when a file was opened).
    virtual int ShowOpenDialog() = 0;
    // Lists the files of every library in the Find dialog again (its filter cleared).
    virtual void ClearFindFilter() = 0;
    // Shows the Find dialog modally; true when the user chose a file.
    virtual bool ShowFindDialog() = 0;
    // Opens the recent file of the menu item (named "Cur" and the entry's number 1 to 4) the way
    // the Find dialog opens a chosen file; true when the file is now the current one.
    virtual bool SelectRecentFile(QObject* menuItem) = 0;
    // The entry-passcode dialog is on screen.
    virtual bool EntryDialogVisible() const = 0;
};

FileDialogService* FileDialogs();
void SetFileDialogs(FileDialogService* service);
// The service over the program's permanent Open, Find and entry dialogs.
FileDialogService* PermanentFileDialogs();

}  // namespace pravel
