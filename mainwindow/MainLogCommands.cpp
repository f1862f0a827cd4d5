// The Communications menu's small commands around the parameter transfers: reading the panel's
// event log into the open file, viewing and clearing it, reading the Tarsel family's language
// names, and the wireless families' limited code. A read that does not finish leaves the file
// exactly as it was.

#include "mainwindow/Main.h"

#include "customers/Data1.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/StartupValues.h"
#include "foundation/Utils.h"
#include "link/MonitorHooks.h"
#include "link/ThrTimer.h"
#include "link/Transfer.h"
#include "mainwindow/PanelScreenApi.h"
#include "mainwindow/WirelessMonitorApi.h"
#include "mainwindow/WirelessScreenApi.h"
#include "params/DataInfo.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "platform/Clock.h"

#include <QApplication>

#include <memory>

namespace pravel {

namespace {

// Finds a component by its name inside a parameter module. The result is null when the component
// found is not a T, so each caller tests the pointer before using it.
template <typename T>
T* component(const char* map, const char* name)
{
    return qobject_cast<T*>(FindModuleComponent(FindParamModule(QLatin1String(map)), QLatin1String(name)));
}

// Closes visible top-level windows by object name, so it needs no pointer to the preview.
// ViewLogClick calls it before it shows the log.
void closePreview()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("frmPreview") && w->isVisible())
            w->close();
    }
}

// The wireless panels keep their device information and production serial number in the names
// block too; a log upload read them from the panel (the signatures), so the file takes them.
void takeDeviceSignatures()
{
    const int type = Data1->CPType;
    if (!(type == 10 || type == 11 || type == 15))
        return;
    TDataInfo* names = Data1->Names;
    const int connected = Link().LinkPanelType.load();
    // The open file's type decides above whether anything is taken; the connected panel's type
    // decides which module it is taken from.
    auto* signatures = component<TDataInfo>(connected == 10 || connected == 15 ? "ParamWLe10" : "ParamWLess", "HWVerInfo");
    // The lengths keep the copies below inside both blocks: the last byte read ends at 480 + 10 =
    // 490, and the last byte written at 32 + 360 = 392, well under 512.
    if (!names || names->ByteCount() < 512 || !signatures || !signatures->Modified() || signatures->ByteCount() < 490)
        return;
    const QByteArray from = signatures->Buffer();
    QByteArray bytes = names->Buffer();
    bool changed = false;
    // Writes a part only where it differs, so signatures the file already holds do not mark the
    // names block as modified.
    const auto put = [&](int at, const QByteArray& part) {
        if (bytes.mid(at, part.size()) != part) {
            bytes.replace(at, part.size(), part);
            changed = true;
        }
    };
    // Source bytes 0 to 359 land at 32 to 391, and source bytes 480 to 489 at 22 to 31, directly
    // before them.
    put(32, from.mid(0, 360));
    put(22, from.mid(480, 10));
    if (changed) {
        names->SetBuffer(bytes);
        names->SetModified(true);
    }
}

}  // namespace

// Reads the panel's log into the open file's log block and puts the old contents back if the
// transfer fails. With a sender, a successful read also opens the log view; a null sender gets
// another progress text and no view.
void TMainForm::UplLogClick(QObject* sender)
{
    LinkState& l = Link();
    if (logUploadRunning_ || !Data1 || !Data1->Log || NotifyNotCancelled() || !ProtocolTimer()->Enabled() ||
        l.TransferActive)
        return;
    TDataInfo* log = Data1->Log;
    logUploadRunning_ = true;
    // Clears the running flag on every way out, an exception included; otherwise later uploads and
    // log views would be refused.
    struct Done {
        TMainForm* w;
        ~Done() { w->logUploadRunning_ = false; }
    } doneGuard{this};

    // What the file holds now stays when the read does not finish.
    const QByteArray oldLog = log->Buffer();
    // Kept apart from the bytes, because a log without a buffer must go back to having none, not
    // to an empty one.
    const bool hadLog = log->HasBuffer();
    const int oldLength = log->Length();
    const bool oldModified = log->Modified();
    const int message = sender ? 28 : 124;
    const QString text = sender ? MessageOr(28, QStringLiteral("Uploading. Please wait."))
                                : MessageOr(124, QStringLiteral("Uploading Log. Please wait."));
    if (skipList_)
        skipList_->Clear();
    ShowNotify(TitleText, text, true);
    bool gaveUp = false;
    TransferOptions options;
    options.gaveUp = &gaveUp;
    const bool ok = UploadDataInfo(*log, true, message, options);
    if (ok) {
        db::DataSet* customer = Data1->Customer;
        // A database error here is shown but does not undo the upload: the log just read stays and
        // the signatures are still taken.
        try {
            if (customer->State() == db::DataSetState::Browse)
                customer->Edit();
            customer->FieldByName(QStringLiteral("LogDT")).SetAsInteger(DosDateTime(CurrentClock().LocalNow()));
        } catch (const db::DbError& e) {
            ShowExceptionMessage(e.Message());
        }
        takeDeviceSignatures();
    } else {
        if (hadLog)
            log->SetBuffer(oldLog);
        else
            log->ReleaseBuffer();
        // Length and modified mark are restored after the buffer, so they end at the saved values
        // whatever the buffer calls did to them.
        log->SetLength(oldLength);
        log->SetModified(oldModified);
    }
    if (NotifyNotCancelled())
        CloseNotify();
    // Cleared here and not left to the guard, because ViewLogClick below returns at once while the
    // flag is set.
    logUploadRunning_ = false;
    if (gaveUp)
        tellPanelNotResponding();
    if (ok && sender)
        ViewLogClick(sender);
}

void TMainForm::ViewLogClick(QObject* sender)
{
    if (logUploadRunning_ || Link().TransferActive || !Data1 || !Data1->Log)
        return;
    if (Data1->Log->HasBuffer() && Data1->Log->Length() > 0) {
        closePreview();
        ShowLogView(sender);
        return;
    }
    // Views still open would show an older log beside the message that there is none.
    CloseLogViews();
    MsgBox(MessageOr(52, QStringLiteral("The log is empty!")), TitleText, MB_ICONINFORMATION);
}

void TMainForm::ClearLogClick(QObject*)
{
    const QString question = MessageOr(97, QStringLiteral("Are you sure that you want to clear the log?"));
    if (MsgBox(question, TitleText, MB_YESNO | MB_ICONQUESTION) != mrYes)
        return;
    CloseLogViews();
    // The panel does not answer a clear: the message tells what is known, never that the log
    // is empty.
    switch (ClearPanelLog()) {
    case LogClearOutcome::Sent:
        MsgBox(QStringLiteral("The command to clear the event log was sent to the panel, which does not confirm it. "
                              "Upload the log to see whether it is empty."),
               TitleText, MB_ICONINFORMATION);
        break;
    case LogClearOutcome::Taken:
        MsgBox(QStringLiteral("The panel took the command to clear its event log. "
                              "Upload the log to see whether it is empty."),
               TitleText, MB_ICONINFORMATION);
        break;
    case LogClearOutcome::Failed:
        MsgBox(QStringLiteral("The panel's event log could not be cleared: the panel did not take the command."),
               TitleText, MB_ICONWARNING);
        break;
    case LogClearOutcome::NoRoute:
        MsgBox(QStringLiteral("This panel cannot clear its event log over this connection."), TitleText,
               MB_ICONINFORMATION);
        break;
    case LogClearOutcome::Handed:
        break;
    }
}

// Reads the language names into a temporary block and copies them into the file's names block only
// after a complete upload, so a failed read changes nothing there.
void TMainForm::UplLangClick(QObject*)
{
    LinkState& l = Link();
    if (!Data1 || !Data1->Names || NotifyNotCancelled() || !ProtocolTimer()->Enabled() || l.TransferActive)
        return;
    TParameter* langs = component<TParameter>("ParameterTarsel", "Langs");
    if (!langs || langs->ItemCount() <= 0 || langs->ItemOffset() <= 0)
        return;
    auto names = std::make_unique<TDataInfo>(this);
    names->SetAddress(l.LinkPanelType.load() == 14 ? QStringLiteral("300") : QStringLiteral("200"));
    names->SetRecord(true);
    // One record per language name, as long as the distance between two items: 8 items spaced 16
    // bytes apart would give 8 records of 16 bytes, 128 in all.
    names->SetRecordLength(langs->ItemOffset());
    names->SetLength(langs->ItemCount());
    ShowNotify(TitleText, MessageOr(28, QStringLiteral("Uploading. Please wait.")), true);
    if (skipList_)
        skipList_->Clear();
    if (UploadDataInfo(*names, true, 28)) {
        // Widened before the multiplication, so the product is not computed in int.
        const qsizetype count = qsizetype(langs->ItemCount()) * langs->ItemOffset();
        TDataInfo* target = Data1->Names;
        const int at = langs->Address();
        // A short read, or a range that does not fit in the names block, is dropped without a
        // message.
        if (names->ByteCount() >= count && target->Contains(at, count)) {
            QByteArray bytes = target->Buffer();
            bytes.replace(at, count, names->Buffer().left(count));
            target->SetBuffer(bytes);
            target->SetModified(true);
            if (PanelScreenApi* screen = DockedScreen())
                screen->RefreshLanguageList();
        }
    }
    names.reset();
    if (NotifyNotCancelled())
        CloseNotify();
}

void TMainForm::SLimCodeClick(QObject*)
{
    if (USEdition)
        return;
    MonitorWindow* monitor = CurrentMonitor();
    if (!monitor || !DynFormInstance(QStringLiteral("monWLess_6")))
        return;
    int slot = 0;
    // If both screens exist, the slot of panWLess_10 wins because it is asked last; with neither,
    // the slot stays 0.
    for (const char* name : {"panWLess_6", "panWLess_10"}) {
        if (auto* screen = DynFormAs<WirelessScreenApi>(QLatin1String(name)))
            slot = screen->LimitedCodeSlot();
    }
    // Stored before the command starts, so the shared link state already holds the slot when it
    // runs.
    Link().LimitedCodeIndex.store(slot);
    monitor->Cmd8Click(Item(QStringLiteral("SLimCode")));
}

void TMainForm::EnterQRegModeClick(QObject* sender)
{
    auto* monitor = DynFormAs<WirelessMonitorApi>(QStringLiteral("monWLess_6"));
    const QString name = sender ? sender->objectName() : QString();
    // The sender's object name picks the command code; a null sender or any other name gives 0,
    // and nothing is asked or sent.
    const int code = name == QLatin1String("EnterQRegMode") ? 14 : name == QLatin1String("EnterServiceMode") ? 15 : 0;
    if (!monitor || code == 0)
        return;
    const QString ask =
        MessageOr(132, QStringLiteral("Successful execution of this command will end your Pravel session. Continue?"));
    if (MsgBox(ask, TitleText, MB_YESNO | MB_ICONQUESTION) != mrYes)
        return;
    monitor->SendShortCommand(code, 0);
}

}  // namespace pravel
