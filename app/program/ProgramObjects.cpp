/*
 * Connects the subsystems to the start-up sequence. The registrations and installations take
 * effect at once, while the factories are only stored and run later, inside StartupSequence::Run.
 * The order of the Provide calls therefore has no influence on the order of creation, which
 * follows the Permanent enum.
 */
#include "app/program/ProgramObjects.h"

#include "customers/ChgCode.h"
#include "customers/CreFldr.h"
#include "customers/CustomerForms.h"
#include "customers/Data1.h"
#include "customers/Find.h"
#include "customers/Log.h"
#include "customers/Open.h"
#include "foundation/Notify.h"
#include "link/DirectCable.h"
#include "link/GprsProt.h"
#include "link/WirelessSignatures.h"
#include "mainwindow/LogoBMap.h"
#include "mainwindow/Main.h"
#include "mainwindow/MainWindowForms.h"
#include "mainwindow/Sessions.h"
#include "mainwindow/WLConvert.h"
#include "monitor/MonitorForms.h"
#include "params/Maps.h"
#include "reports/Commands.h"
#include "reports/Preview.h"
#include "reports/ReportForms.h"
#include "screens/ScreenForms.h"
#include "translation/Lang.h"

#include <memory>

namespace pravel {

void ProvideProgramObjects(StartupSequence& s)
{
    RegisterMainWindowForms();
    RegisterScreenForms();
    RegisterMonitorForms();
    RegisterReportForms();
    RegisterCustomerForms();
    InstallWirelessSignatureReads();
    InstallBlockProtocol();
    InstallDirectCable();
    SetLogoFactory([] { return new TspeLogoBMap; });
    s.Provide(Permanent::Data1, []() -> QObject* {
        // The unique_ptr destroys the module when the exception below is thrown; the exception
        // leaves Run, so no later object is created.
        auto data = std::make_unique<TData1>();
        // Only a second copy ends well; a start-up that failed ends with an error code.
        if (!data->Running())
            throw StartupEnded(data->Outcome() == StartupOutcome::AnotherCopyRaised ? 0 : 1);
        // From here on the sequence owns the object and deletes it in Destroy.
        return data.release();
    });
    // Sessions and commands are attached before the form is handed over. While this factory runs,
    // Instance(Permanent::MainForm) still returns null.
    s.Provide(Permanent::MainForm, [] {
        auto* main = new TMainForm;
        InstallSessions(*main);
        InstallReportCommands(*main);
        InstallConversionCommand(*main);
        return main;
    });
    // The hook is stored in s itself, so the reference does not outlive its target.
    s.SetBeforeDestroy([&s] {
        // Null when the start-up stopped after Data1 but before the main form; then there are no
        // threads to end here.
        if (auto* main = qobject_cast<TMainForm*>(s.Instance(Permanent::MainForm)))
            main->EndThreads();
    });
    s.Provide(Permanent::frmEnter, [] { return new TfrmEnter; });
    s.Provide(Permanent::frmFind, [] { return new TfrmFind; });
    s.Provide(Permanent::frmOpen, [] { return new TfrmOpen; });
    s.Provide(Permanent::frmPreview, [] { return new TfrmPreview; });
    s.Provide(Permanent::frmChange, [] { return new TfrmChange; });
    s.Provide(Permanent::frmCreFldr, [] { return new TfrmCreFldr; });
    s.Provide(Permanent::frmWLConvert, [] { return new TfrmWLConvert; });
    s.Provide(Permanent::ParamLog, [] { return new TParamLog; });
    s.Provide(Permanent::speLang, [] { return new TspeLang; });
    s.Provide(Permanent::speNotify, [] {
        auto* w = new TspeNotify;
        // Set inside the factory, so the pointer is in place before the objects that follow in the
        // enum are created.
        SetSpeNotify(w);
        return w;
    });
    // Created second, right after Data1 and before the main form, although it is provided late.
    s.Provide(Permanent::ParameterData, [] { return new TParameterData; });
    s.Provide(Permanent::ParamVesko, [] { return new TParamVesko; });
    s.Provide(Permanent::ParameterTarsel, [] { return new TParameterTarsel; });
    s.Provide(Permanent::ParameterDravon, [] { return new TParameterDravon; });
    s.Provide(Permanent::ParamWLe10, [] { return new TParamWLe10; });
    s.Provide(Permanent::ParamWLess, [] { return new TParamWLess; });
    s.Provide(Permanent::ParamWLess207, [] { return new TParamWLess207; });
    s.Provide(Permanent::ParamWLess211, [] { return new TParamWLess211; });
    s.Provide(Permanent::ParamOrigWLess, [] { return new TParamOrigWLess; });
    s.Provide(Permanent::ParamWLessKRV, [] { return new TParamWLessKRV; });
    s.Provide(Permanent::ParameterTarselOrig, [] { return new TParameterTarselOrig; });
    s.Provide(Permanent::ParameterTarselXL, [] { return new TParameterTarselXL; });
    s.Provide(Permanent::ParamWLeGPRS, [] { return new TParamWLeGPRS; });
    s.Provide(Permanent::ParamWLe10Orig, [] { return new TParamWLe10Orig; });
    // kPermanentCount is computed from this enumerator, so a new object placed behind it in the
    // enum needs that constant changed too.
    s.Provide(Permanent::ParamWLe10Zyb, [] { return new TParamWLe10Zyb; });
}

}  // namespace pravel
