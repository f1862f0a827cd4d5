#include "mainwindow/MainWindowForms.h"

#include "foundation/DynForm.h"
#include "mainwindow/About.h"

namespace pravel {

void RegisterMainWindowForms()
{
    RegisterDynForm(3, [] { return new TspeAbout; });
}

}  // namespace pravel
