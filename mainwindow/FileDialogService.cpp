/*
 * Holds the current dialog service in one atomic pointer and supplies an implementation over the
 * permanent forms. FileDialogs returns null until SetFileDialogs has been called.
 */
#include "mainwindow/FileDialogService.h"

#include "customers/Find.h"
#include "customers/Log.h"
#include "customers/Open.h"
#include "platform/Prompter.h"

#include <atomic>

namespace pravel {

namespace {

std::atomic<FileDialogService*> g_service{nullptr};

class Permanent final : public FileDialogService {
public:
    // A missing form gives the same result as cancelling.
    int ShowOpenDialog() override { return frmOpen ? CurrentPrompter().ExecDialog(*frmOpen) : int(mrCancel); }
    void ClearFindFilter() override
    {
        if (frmFind && frmFind->Sort)
            frmFind->Sort->SetFilter(QString());
    }
    bool ShowFindDialog() override
    {
        if (!frmFind)
            return false;
        CurrentPrompter().ExecDialog(*frmFind);
        // The choice is read from the form's Result after the dialog ends; ExecDialog's return
        // value is ignored.
        return frmFind->Result == mrOk;
    }
    bool SelectRecentFile(QObject* menuItem) override
    {
        if (!frmFind)
            return false;
        frmFind->SelectClick(menuItem);
        return frmFind->Result == mrOk;
    }
    bool EntryDialogVisible() const override { return frmEnter && frmEnter->isVisible(); }
};

}  // namespace

FileDialogService* FileDialogs()
{
    return g_service.load();
}

void SetFileDialogs(FileDialogService* service)
{
    g_service.store(service);
}

FileDialogService* PermanentFileDialogs()
{
    // Created on the first call and shared by all later ones; callers must not delete it.
    static Permanent service;
    return &service;
}

}  // namespace pravel
