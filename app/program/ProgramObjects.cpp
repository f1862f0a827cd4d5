#include "app/program/ProgramObjects.h"

#include "customers/Data1.h"
#include "foundation/Notify.h"
#include "mainwindow/LogoBMap.h"
#include "mainwindow/Main.h"
#include "translation/Lang.h"

#include <memory>

namespace pravel {

void ProvideProgramObjects(StartupSequence& s)
{
    SetLogoFactory([] { return new TspeLogoBMap; });
    s.Provide(Permanent::Data1, []() -> QObject* {
        auto data = std::make_unique<TData1>();
        if (!data->Running())
            throw StartupEnded(0);
        return data.release();
    });
    s.Provide(Permanent::MainForm, [] { return new TMainForm; });
    s.Provide(Permanent::speLang, [] { return new TspeLang; });
    s.Provide(Permanent::speNotify, [] {
        auto* w = new TspeNotify;
        SetSpeNotify(w);
        return w;
    });
}

}  // namespace pravel
