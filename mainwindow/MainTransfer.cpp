// Upload and Download of the parameter image: what the main window does around the link's
// engines. An Upload that does not finish leaves the open file exactly as it was; a Download
// is written only with a list of ranges to leave out that could be built.

#include "mainwindow/Main.h"

#include "app/CommLog.h"
#include "customers/Data1.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/StartupValues.h"
#include "link/Identify.h"
#include "link/ReplyWait.h"
#include "link/ThrTimer.h"
#include "link/Transfer.h"
#include "mainwindow/SessionHooks.h"
#include "params/DataInfo.h"
#include "params/FieldChecks.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"

#include <QAction>
#include <QElapsedTimer>

namespace pravel {

namespace {

bool wirelessType(int type)
{
    return type == 6 || type == 10 || type == 11 || type == 15;
}

QString connectedVersion()
{
    return QString::fromLatin1(Link().FirmwareVersionText.Get());
}

// Asks for the version and type of the panel on the link, which can differ from the type of the
// open customer in Data1.
bool connectedFeature(int feature)
{
    return VersionFeature(connectedVersion(), feature, Link().LinkPanelType.load());
}

// Gives null when the component found has another class than T, so callers test the pointer before
// use.
template <typename T>
T* component(const char* map, const char* name)
{
    return qobject_cast<T*>(FindModuleComponent(FindParamModule(QLatin1String(map)), QLatin1String(name)));
}

// The panel keeps its registered wireless devices in the image (feature 72), and the image's
// table differs from the copy of the panel's that the link keeps.
bool registeredDevicesDiffer()
{
    // Whatever is lacking for a comparison counts as no difference, so DnLoadClick then does not
    // ask about the devices.
    if (!connectedFeature(72) || !Data1 || !Data1->ParData)
        return false;
    const TParameter* regType = component<TParameter>("ParamWLe10", "RegDType");
    const TDataInfo* panelCopy = component<TDataInfo>("ParamWLess", "ConCPInfo");
    const TParameter* rdDes = component<TParameter>("ParamWLess", "StaRDDes");
    if (!regType || !panelCopy || !rdDes)
        return false;
    const QByteArray image = Data1->ParData->Buffer();
    const int count = regType->ItemCount() * regType->ItemOffset();
    // The same number of bytes is taken from 2816 in the image and from the address of "StaRDDes"
    // in the panel's copy. Where one buffer ends early its slice is shorter, and the unequal
    // lengths count as a difference.
    if (image.mid(2816, count) != panelCopy->Buffer().mid(rdDes->Address(), count))
        return true;
    const TDataInfo* sensors = component<TDataInfo>("ParamWLe10", "SensorsInfo");
    int address = 0;
    if (!sensors || !sensors->TryAddressValue(address))
        return false;
    const qsizetype size = sensors->ByteCount();
    // The second table is compared over its whole length, at its own address within the image.
    return image.mid(address, size) != sensors->Buffer();
}

// The image differs from the snapshot outside the ranges of the panel's holes list.
bool changedOutsideHoles(const QByteArray& image, const QByteArray& snapshot, const StringList& holes)
{
    // The first byte not yet compared or skipped. With holes 0-99 and 200-299 in an image of 400
    // bytes, the first hole moves it to 100, the second has 100 to 199 compared and moves it to
    // 300, and the rest from 300 is compared after the loop.
    int position = 0;
    bool compared = false;
    for (int i = 0; i < holes.Count(); ++i) {
        int first = 0;
        int last = 0;
        // A line that cannot be read as a range hides nothing: its bytes are compared like the
        // others.
        if (!ParseRangeLine(holes[i], first, last))
            continue;
        if (first > position) {
            compared = true;
            if (image.mid(position, first - position) != snapshot.mid(position, first - position))
                return true;
        }
        // The maximum keeps an overlapping or nested hole from moving the position back. The holes
        // are expected in ascending order, since bytes already compared are not taken back by a
        // later line.
        position = std::max(position, last + 1);
    }
    if (position < image.size()) {
        compared = true;
        if (image.mid(position) != snapshot.mid(position))
            return true;
    }
    // When the holes leave no byte to compare, nothing proves the image unchanged, so it counts as
    // changed.
    return !compared;
}

}  // namespace

// --- Upload --------------------------------------------------------------------------------------

void TMainForm::tellPanelNotResponding()
{
    MsgBox(MessageOr(74, QStringLiteral("Control Panel is not responding.")), TitleText, MB_ICONINFORMATION);
}

void TMainForm::UploadClick(QObject* sender)
{
    LinkState& l = Link();
    if (uploadRunning_ || downloadRunning_ || !Data1 || !Data1->ParData)
        return;
    TDataInfo* image = Data1->ParData;
    if (NotifyNotCancelled() || !ProtocolTimer()->Enabled() || !image->HasBuffer() || l.TransferActive ||
        ParEditErrorFocus())
        return;
    // The Upload replaces the image, so unsaved edits must be settled first; a refusal here ends
    // the command with the image untouched.
    if (image->Modified() && !CheckSaveChanges())
        return;
    uploadRunning_ = true;
    // The destructor resets the flag on each way out, exceptions included. A flag left set would
    // block later Uploads and Downloads.
    struct Done {
        TMainForm* w;
        ~Done() { w->uploadRunning_ = false; }
    } doneGuard{this};

    // What the file holds now comes back whole when the Upload does not finish.
    const QByteArray oldImage = image->Buffer();
    const QString oldAddress = image->Address();
    const bool oldModified = image->Modified();
    const int type = l.LinkPanelType;
    const QString version = connectedVersion();
    // The copies above must be taken before this call, so that a failed Upload returns to the
    // state from before it.
    Data1->SetParDataLayout(type, l.PanelVersionLevel);

    StringList skip;
    const StringList panelHoles = l.SkipRanges.Get();
    if (!panelHoles.IsEmpty()) {
        skip = panelHoles;
        // For wireless types with at least four panel ranges, Data1's own upload list takes over.
        // If it cannot be built, the panel's list stays in use.
        if (wirelessType(type) && panelHoles.Count() >= 4) {
            const RangeList upload = Data1->GetUploadHoles(version, type);
            if (upload.Built())
                skip = upload.lines;
        }
    }
    if (skipList_)
        *skipList_ = skip;
    ShowNotify(TitleText, MessageOr(123, QStringLiteral("Uploading Parameters. Please wait.")), true);
    TransferOptions options;
    options.skipRanges = skip;
    bool gaveUp = false;
    // Receives the reason for a failure: the message about a panel that does not respond is shown
    // when this flag is set, not after any other failure such as a cancelled Upload.
    options.gaveUp = &gaveUp;
    const bool ok = UploadDataInfo(*image, true, 123, options);
    if (NotifyNotCancelled())
        CloseNotify();
    if (!ok) {
        image->SetAddress(oldAddress);
        image->SetBuffer(oldImage);
        // The modified mark is put back last, so it ends as it was whatever the two setters before
        // it do to it.
        image->SetModified(oldModified);
        if (gaveUp)
            tellPanelNotResponding();
        return;
    }

    db::DataSet* customer = Data1->Customer;
    try {
        // A data set that is already being edited or inserted into stays in that state. A database
        // error is shown and the Upload carries on, as the image itself has arrived.
        if (customer->State() == db::DataSetState::Browse)
            customer->Edit();
        customer->FieldByName(QStringLiteral("Version")).SetAsString(version);
        customer->FieldByName(QStringLiteral("id_s_type")).SetAsInteger(type);
    } catch (const db::DbError& e) {
        ShowExceptionMessage(e.Message());
    }
    TDataInfo* names = Data1->Names;
    const QByteArray oldNames = names->Buffer();
    const int oldType = Data1->CPType;
    // The old names and the old type are read before this call; comparing afterwards shows whether
    // the type has switched and the names table must be rebuilt.
    Data1->SelectCPType();
    if (Data1->CPType != oldType) {
        const int newType = Data1->CPType;
        QByteArray fresh(qsizetype(names->ByteSizeFor(names->Length())), newType == 10 || newType == 15 ? '\xFF' : ' ');
        // Names are carried over from a type that is not wireless, as far as both tables reach: 40
        // old bytes in a new table of 64 leave the last 24 at the fill value. After a wireless
        // type the new table starts with the fill value throughout.
        if (!wirelessType(oldType)) {
            const qsizetype kept = std::min(fresh.size(), oldNames.size());
            std::copy(oldNames.begin(), oldNames.begin() + kept, fresh.begin());
        }
        names->SetBuffer(fresh);
        names->SetModified(true);
    }
    SyncDevInfoToNames();
    SyncLangTablesToNames();
    // Records the image as the state shared with the panel; DnLoadChgsClick later compares against
    // it to find changes.
    Data1->TakeSnapshot(image->Buffer());
    PaneV18Change(sender);
    UpdateConnectedCPInfo();
    if (QWidget* factory = DynFormControl(QStringLiteral("panWLess_10"), QStringLiteral("FaGrpSettings")))
        factory->setEnabled(true);
    runCommand(QStringLiteral("UplLogClick"), nullptr);
    UploadedThisConnection = true;
    // A mark set before this Upload must not steer the next Download, which reads it when it
    // builds its holes.
    if (QAction* z2wrf = Item(QStringLiteral("Z2WRF")); z2wrf && z2wrf->isVisible())
        z2wrf->setChecked(false);
}

// --- Download ------------------------------------------------------------------------------------

void TMainForm::DnLoadClick(QObject* sender)
{
    LinkState& l = Link();
    // The changes-only flag belongs to this Download alone, whatever stops it.
    const bool onlyChanges = l.OnlyChanges.exchange(false);
    if (uploadRunning_ || downloadRunning_ || !Data1 || !Data1->ParData || !Data1->ParData->HasBuffer())
        return;
    if (NotifyNotCancelled() || !ProtocolTimer()->Enabled() || l.TransferActive || ParEditErrorFocus())
        return;
    downloadRunning_ = true;
    struct Done {
        TMainForm* w;
        ~Done() { w->downloadRunning_ = false; }
    } doneGuard{this};

    TDataInfo* image = Data1->ParData;
    const int type = l.LinkPanelType;
    const QString version = connectedVersion();
    const bool f72 = connectedFeature(72);
    const QString question = MessageOr(86, QStringLiteral("Continue with download ?"));
    QAction* periphSN = Item(QStringLiteral("PeriphSN"));
    QAction* z2wrf = Item(QStringLiteral("Z2WRF"));
    // Ends a Download that has got past its questions: drops the 2WRF mark, takes back the
    // ForceWrite that the US edition may set below, and closes a notice still open.
    const auto finish = [&] {
        if (z2wrf)
            z2wrf->setChecked(false);
        if (USEdition)
            l.ForceWrite = false;
        if (NotifyNotCancelled())
            CloseNotify();
    };

    if (!LanguageMatchesPanel()) {
        const QString ask = MessageOr(85, QStringLiteral("CP does not support the currently selected language. Descriptors "
                                                         "may not appear as expected on CP display.")) +
                            QLatin1Char('\n') + question;
        if (MsgBox(ask, TitleText, MB_YESNO | MB_ICONQUESTION) != mrYes)
            return;
    }

    // Determined once, before anything is sent. The result decides on the question, on checking
    // "PeriphSN" and on whether a changes-only Download gets a device step.
    const bool devicesDiffer = registeredDevicesDiffer();
    if (devicesDiffer) {
        const QString ask = MessageOr(134, QStringLiteral("If you continue, the registered devices will also be downloaded.")) +
                            QLatin1Char('\n') + question;
        if (MsgBox(ask, TitleText, MB_YESNO | MB_ICONQUESTION) != mrYes)
            return;
        if (periphSN)
            periphSN->setChecked(true);
    }

    TransferOptions options;
    options.snapshot = Data1->SnapshotBuf.value_or(QByteArray());
    bool deviceStep = false;
    // A changes-only Download with equal device tables skips this step even when the item is
    // checked. With differing tables the step is taken in both kinds of Download, provided the
    // item is enabled.
    if (wirelessType(type) && periphSN && periphSN->isEnabled() && periphSN->isChecked() && (devicesDiffer || !onlyChanges)) {
        // With differing tables the user has already agreed to the devices being sent, so there is
        // no second question.
        if (!devicesDiffer) {
            const QString ask = MessageOr(91, QStringLiteral("You are about to overwrite all registered devices.")) +
                                QLatin1Char('\n') + question;
            if (MsgBox(ask, TitleText, MB_YESNO | MB_ICONQUESTION) != mrYes)
                return;
        }
        deviceStep = true;
        const int devicesMessage = 92;
        if (l.LinkVariant == 5) {
            const RangeList ranges = f72 ? Data1->GetUsedRanges()
                                         : Data1->GetHoles(version, type, !(z2wrf && z2wrf->isChecked()), true, false);
            if (!ranges.Built()) {
                MsgBox(ranges.failure, TitleText, MB_ICONWARNING);
                finish();
                return;
            }
            options.skipRanges = ranges.lines;
            DownloadDataInfo(*image, true, devicesMessage, options);
            if (periphSN)
                periphSN->setChecked(false);
            // keep2wrf below reads the mark after this point, so on this path it depends on
            // onlyChanges and feature 72 alone.
            if (z2wrf)
                z2wrf->setChecked(false);
        } else {
            const RangeList range = Data1->SelectHoleRange(version, type);
            int first = 0;
            int last = 0;
            const int size = int(image->ByteCount());
            // The range must leave at least one byte free on both sides, because a skip range is
            // built before it and after it. Otherwise no separate device transfer is made.
            if (range.Built() && range.lines.Count() > 0 && ParseRangeLine(range.lines[0], first, last) && first > 0 &&
                first < last && last < size - 1) {
                TransferOptions devices = options;
                // Everything but the device range is left out: for 2816-3071 in an image of 4096
                // bytes the lines are "0-2815" and "3072-4095".
                devices.skipRanges = StringList{QStringLiteral("0-%1").arg(first - 1), QStringLiteral("%1-%2").arg(last + 1).arg(size - 1)};
                devices.onlyChanges = true;
                // A missing or short snapshot is padded to the image's size first, so the fill on
                // the next line stays inside the buffer. Zeros over the device range make the
                // comparison there run against zero instead of against the last known panel state.
                devices.snapshot = options.snapshot.leftJustified(size, '\0');
                std::fill(devices.snapshot.begin() + first, devices.snapshot.begin() + last + 1, '\0');
                DownloadDataInfo(*image, true, devicesMessage, devices);
                if (periphSN)
                    periphSN->setChecked(false);
            }
        }
    }

    // The ranges of the image that are never written.
    const bool keep2wrf = onlyChanges || (z2wrf && z2wrf->isChecked()) || (deviceStep && f72);
    const RangeList holes = Data1->GetHoles(version, type, !keep2wrf, true, true);
    // The list is a precondition for the main write. A device step may already have run by now;
    // this refusal stops what would follow it.
    if (!holes.Built()) {
        CommLog("Download refused: %s\n", qUtf8Printable(holes.failure));
        MsgBox(holes.failure, TitleText, MB_ICONWARNING);
        finish();
        return;
    }
    StringList skip = holes.lines;
    // Index 1 is the second range of the list; for type 11 it is removed, so its bytes are no
    // longer left out of the write.
    if (type == 11 && skip.Count() > 1)
        skip.Delete(1);
    if (skipList_)
        *skipList_ = skip;
    options.skipRanges = skip;
    options.onlyChanges = onlyChanges;
    // In the US edition a full Download to a wireless type runs as a forced write with the changes
    // option on, while a changes-only one is unforced. In other cases ForceWrite is used as it
    // stands.
    if (USEdition && wirelessType(type)) {
        if (onlyChanges) {
            l.ForceWrite = false;
        } else {
            l.ForceWrite = true;
            options.onlyChanges = true;
        }
    }
    options.forceWrite = l.ForceWrite;

    // When the hook is set and reports no changed block, the Download ends here, even one not
    // limited to changes. Without a hook it goes on.
    if (!deviceStep && l.LinkVariant == 5) {
        const auto mark = LinkExtension().MarkChangedBlocks;
        if (mark && !mark(image->Buffer())) {
            MsgBox(MessageOr(58, QStringLiteral("No Changes to Download.")), TitleText, MB_ICONINFORMATION);
            finish();
            return;
        }
    }
    // After a device step the notice is still open unless it was cancelled or closed; in that case
    // the main transfer is not started.
    if (!deviceStep || NotifyNotCancelled()) {
        if (DownloadDataInfo(*image, true, 29, options)) {
            // Taken after success alone: a Download that fails keeps the old snapshot, so the
            // changes still count as not sent.
            Data1->TakeSnapshot(image->Buffer());
            UpdateConnectedCPInfo();
            HoldStatusText(onlyChanges ? QStringLiteral("The changes have been downloaded.")
                                       : QStringLiteral("The parameters have been downloaded."));
            QAction* autoDisconnect = Item(QStringLiteral("DiscADnLoad"));
            if (autoDisconnect && autoDisconnect->isChecked()) {
                // For this poll family the disconnect waits until the notice is gone or the time
                // limit has passed.
                if (l.PollFamily == 1) {
                    WaitLinkCondition([] { return !NotifyNotCancelled(); }, CurrentLinkTiming().AutoDisconnectWaitMs,
                                      false);
                }
                DisconBtnClick(sender);
            }
        }
    }
    finish();
}

void TMainForm::DnLoadChgsClick(QObject* sender)
{
    LinkState& l = Link();
    if (uploadRunning_ || downloadRunning_ || !Data1 || !Data1->ParData || !Data1->ParData->HasBuffer())
        return;
    if (NotifyNotCancelled() || !ProtocolTimer()->Enabled() || l.TransferActive || ParEditErrorFocus())
        return;
    const QByteArray image = Data1->ParData->Buffer();
    const QByteArray snapshot = Data1->SnapshotBuf.value_or(QByteArray());
    const StringList holes = l.SkipRanges.Get();
    bool changed = false;
    // Without usable holes the whole image is compared. A missing snapshot is read as empty and so
    // differs from an image that has bytes.
    if (!wirelessType(l.LinkPanelType) || holes.IsEmpty()) {
        changed = image != snapshot;
    } else {
        changed = changedOutsideHoles(image, snapshot, holes);
        // The device tables are looked at when the rest is equal, since a difference in them alone
        // is also worth a Download.
        if (!changed && connectedFeature(72))
            changed = registeredDevicesDiffer();
    }
    if (!changed) {
        MsgBox(MessageOr(58, QStringLiteral("No Changes to Download.")), TitleText, MB_ICONINFORMATION);
        return;
    }
    // Set last, directly before the call that takes and clears it, so the early returns above
    // leave no flag behind for a later full Download.
    l.OnlyChanges = true;
    DnLoadClick(sender);
}

}  // namespace pravel
