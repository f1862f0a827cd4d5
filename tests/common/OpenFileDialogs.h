#pragma once

// The file dialogs as an installer answers them: the Open dialog opens the file given.

#include "customers/Data1.h"
#include "mainwindow/FileDialogService.h"

namespace pravel::test {

class OpenFileDialogs : public FileDialogService {
public:
    int fileToOpen = 0;
    int library = 2;
    int ShowOpenDialog() override
    {
        Data1->CurCustId = fileToOpen;
        Data1->CurLibId = library;
        return 1;
    }
    void ClearFindFilter() override {}
    bool ShowFindDialog() override { return false; }
    bool SelectRecentFile(QObject*) override { return false; }
    bool EntryDialogVisible() const override { return false; }
};

}  // namespace pravel::test
