/*
 * Ties form numbers 1 to 3 to factories that build a form when asked for it, then supplies the
 * permanent file dialogs unless others are already set.
 */
#include "mainwindow/MainWindowForms.h"

#include "foundation/DynForm.h"
#include "mainwindow/About.h"
#include "mainwindow/CommSet.h"
#include "mainwindow/Convert.h"
#include "mainwindow/FileDialogService.h"

namespace pravel {

void RegisterMainWindowForms()
{
    RegisterDynForm(1, [] { return new TfrmCommSet; });
    RegisterDynForm(2, [] { return new TfrmConvert; });
    RegisterDynForm(3, [] { return new TspeAbout; });
    if (!FileDialogs())
        SetFileDialogs(PermanentFileDialogs());
}

}  // namespace pravel
