#include "app/program/ProgramObjects.h"

#include "customers/Data1.h"
#include "foundation/Notify.h"
#include "mainwindow/Main.h"
#include "mainwindow/MainWindowForms.h"
#include "translation/Lang.h"

namespace pravel {

void ProvideProgramObjects(StartupSequence& s)
{
    RegisterMainWindowForms();
    s.Provide(Permanent::Data1, [] { return new TData1; });
    s.Provide(Permanent::MainForm, [] { return new TMainForm; });
    s.Provide(Permanent::speLang, [] { return new TspeLang; });
    s.Provide(Permanent::speNotify, [] {
        auto* w = new TspeNotify;
        SetSpeNotify(w);
        return w;
    });
}

}  // namespace pravel
