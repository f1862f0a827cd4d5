// The "Factory" page of the older wireless screen: the factory settings at the top of the
// panel's 4096-byte memory with their register grid, and the factory area moved alone between
// the program and the connected panel.

#include "screens/WLess.h"

#include "customers/Data1.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Services.h"
#include "foundation/Utils.h"
#include "link/LinkState.h"
#include "link/Transfer.h"
#include "mainwindow/Main.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "screens/WLessLogic.h"
#include "screens/WLessMonitorRoute.h"

#include <QPointer>

#include <memory>

namespace pravel {

namespace {

// The factory area has no fixed length: it runs from FactoryStart() to this end, so a start of
// 4000 would move 96 bytes.
constexpr int kMemorySize = 4096;
// This number and the next pick the notify text and are also handed to the transfer call.
constexpr int kUploading = 28;
constexpr int kDownloading = 29;
// The register rows shown in decimal; the rows after them are hexadecimal.
constexpr int kDecimalRows = 6;

// A missing parameter or a line outside the list gives an empty text, so callers need no check of
// their own.
QString lineOf(const TParameter* p, int line)
{
    return p && line >= 0 && line < p->LookUpList().Count() ? p->LookUpList()[line] : QString();
}

}  // namespace

void TpanWLess_6::addFactoryHandlers(HandlerTable& h)
{
    AddHandler(h, QStringLiteral("ProdGrdSelectCell"), &TpanWLess_6::ProdGrdSelectCell);
    AddHandler(h, QStringLiteral("ProdGrdBeforeSetText"), &TpanWLess_6::ProdGrdBeforeSetText);
    AddHandler(h, QStringLiteral("ProdGrdBeforeUpdate"), &TpanWLess_6::ProdGrdBeforeUpdate);
    AddHandler(h, QStringLiteral("FaPinBeforeSetText"), &TpanWLess_6::FaPinBeforeSetText);
    AddHandler(h, QStringLiteral("FaCP010BeforeSetText"), &TpanWLess_6::FaCP010BeforeSetText);
}

// --- the factory area's own transfers ------------------------------------------------------------

int TpanWLess_6::FactoryStart() const
{
    // The features tested are those of the connected panel, not of the open file, because its
    // memory is what gets read or written.
    const int T = PanelType();
    const QString panel = QString::fromLatin1(Link().FirmwareVersionText.Get());
    // isHidden() tells whether the control itself was hidden, so an option on a page that is not
    // in front still counts as shown.
    const auto shown = [this](const char* name) {
        const QWidget* w = widget(name);
        return w && !w->isHidden();
    };
    const auto address = [this](const char* name) {
        const TParameter* p = mapParam(name);
        return p ? p->Address() : -1;
    };
    // The first match wins. An option moves the start only when the screen shows it and the
    // panel's firmware has it; otherwise the next test decides.
    int start = -1;
    if (shown("FaPhIPEdit") && T == 11 && VersionFeature11(panel, 44))
        start = address("FaCP01Reports");
    else if (shown("FaBatType") && VersionFeature(panel, 5, T))
        start = address("FaBatType");
    else if (shown("FaPin") && VersionFeature(panel, 4, T))
        start = address("FaPin");
    else
        start = address("FaSMSFo");
    // A map that moved the parameter elsewhere leaves the factory area at its narrowest.
    return start >= 0 && start < kMemorySize ? start : address("FaSMSFo");
}

// One handler serves three buttons, told apart by object name. DnlSMSCe goes to the monitor
// command, and an unknown sender does nothing.
void TpanWLess_6::UplProdClick(QObject* sender)
{
    // A click while the progress window is up is dropped, so a second transfer cannot start over a
    // running one.
    QWidget* notify = NotifyWidget();
    if (notify && notify->isVisible())
        return;
    const QString name = sender ? sender->objectName() : QString();
    if (name == QLatin1String("DnlSMSCe")) {
        RunWirelessMonitorCommand(sender);
        return;
    }
    const bool upload = name == QLatin1String("UplProd");
    if (!upload && name != QLatin1String("DnlProd"))
        return;
    // The Contains() check covers both the copy into the image and the slice taken from it further
    // down. It also needs a start that is not negative.
    TDataInfo* image = Block(QStringLiteral("ParData"));
    const int start = FactoryStart();
    if (!image || start < 0 || !image->Contains(start, kMemorySize - start))
        return;
    if (MainForm && MainForm->SkipList())
        MainForm->SkipList()->Clear();
    // The block mirrors the tail of the image: its byte 0 is image byte start, and both end at
    // byte 4095.
    auto block = std::make_unique<TDataInfo>();
    block->setObjectName(QStringLiteral("FactoryArea"));
    block->SetAddress(QString::number(start));
    block->SetLength(kMemorySize - start);
    // The screen may be destroyed while a transfer runs. The pointer then turns null, and no
    // member may be touched after that.
    QPointer<TpanWLess_6> self(this);
    bool done = false;
    if (upload) {
        ShowNotify(windowTitle(), MessageOr(kUploading, QStringLiteral("Uploading. Please wait.")), true);
        if (!NotifyNotCancelled())
            return;
        // The engine reads into a buffer of its own: the image changes only when the whole area
        // came.
        const bool read = UploadDataInfo(*block, true, kUploading);
        if (!self)
            return;
        if (read && block->ByteCount() == kMemorySize - start) {
            std::copy(block->Buffer().constBegin(), block->Buffer().constEnd(), image->Bytes() + start);
            if (MainForm) {
                MainForm->SyncDevInfoToNames();
                MainForm->ShowDevSignatures();
            }
            image->SetModified(true);
            done = true;
        }
    } else {
        ShowNotify(windowTitle(), MessageOr(kDownloading, QStringLiteral("Downloading. Please wait.")), true);
        if (!NotifyNotCancelled())
            return;
        // The block gets a copy of the slice, so the transfer does not work on the image itself.
        block->SetBuffer(image->Buffer().mid(start, kMemorySize - start));
        done = DownloadDataInfo(*block, true, kDownloading);
        if (!self)
            return;
    }
    block.reset();
    // A panel that went takes the progress window with the connection: that is no cancel.
    const bool cancelled = !NotifyNotCancelled() && Link().LinkConnected.load();
    if (NotifyNotCancelled())
        CloseNotify();
    // A cancel by the user stays silent. When the link drops, NotifyNotCancelled() may be false
    // too, but LinkConnected is false as well, so the message still appears.
    if (!done && !cancelled) {
        const QString why = upload ? QStringLiteral("The factory settings could not be read from the panel. The page shows "
                                                    "what it showed before.")
                                   : QStringLiteral("The factory settings could not be written to the panel. Download them "
                                                    "again once the panel answers.");
        MsgBox(why, MainForm ? MainForm->Caption() : QString(), MB_OK | MB_ICONINFORMATION);
    }
    // A download leaves the image as it was, so the page has nothing to reload.
    if (!upload)
        return;
    // The page shows the image again, also after an upload that did not come through.
    wless::DeriveTempValues(firmware());
    QWidget* page = widget("ProdScroll");
    const auto onPage = [page](const QWidget* w) {
        return page && w && (w->parentWidget() == page || page->isAncestorOf(w));
    };
    // The grids' in-place editors are gathered first, because the reload loop may meet an editor
    // before its grid. They are skipped there: their grid's SetText() does the reload.
    QList<TParEdit*> inPlace;
    for (QObject* o : ScreenComponents()) {
        if (auto* g = qobject_cast<TParamGrid*>(o))
            inPlace.append(g->PEditor());
    }
    for (QObject* o : ScreenComponents()) {
        if (auto* g = qobject_cast<TParamGrid*>(o); g && onPage(g))
            g->SetText();
        else if (auto* e = qobject_cast<TParEdit*>(o); e && onPage(e) && !inPlace.contains(e))
            e->SetText();
    }
}

// --- the register grid and the factory editors -------------------------------------------------------

void TpanWLess_6::ProdGrdSelectCell(QObject* sender, int, int row, bool&)
{
    // The rows share one editor and the parameter PrRTON, so the limits must be set again at each
    // cell selection.
    auto* g = qobject_cast<TParamGrid*>(sender);
    TParameter* p = mapParam("PrRTON");
    if (!g || !p)
        return;
    TParEdit* e = g->PEditor();
    // Row 6 is the last decimal row, with up to three digits and 255 as the top; row 7 takes two
    // hexadecimal digits.
    if (row <= kDecimalRows) {
        e->SetMaxLength(3);
        p->SetMaxValue(255);
        p->SetRange(StringList{QStringLiteral("[0-9]")});
        e->setToolTip(QStringLiteral("Value Range: [%1 - %2]").arg(p->MinValue()).arg(p->MaxValue()));
    } else {
        e->SetMaxLength(2);
        // Zero lifts the numeric limit, which an entry such as "FF" could not be measured against.
        p->SetMaxValue(0);
        p->SetRange(StringList{QStringLiteral("[0-9],[A-F],[a-f]")});
        e->setToolTip(QString());
    }
}

// The text arrives in hexadecimal: "1F" shows as 31 in a decimal row. Empty or unreadable text
// shows as 0 there, while an empty hexadecimal row shows "00".
void TpanWLess_6::ProdGrdBeforeSetText(QObject*, int, int row, QString& text)
{
    if (row <= kDecimalRows)
        text = QString::number(text.isEmpty() ? 0 : text.toInt(nullptr, 16));
    else if (text.isEmpty())
        text = QStringLiteral("00");
}

// Reverses ProdGrdBeforeSetText for the decimal rows: "31" becomes "1F", "300" is held at 255 and
// becomes "FF", and a text that is no number becomes "00". Hexadecimal rows pass as typed.
void TpanWLess_6::ProdGrdBeforeUpdate(QObject* sender, QString& text)
{
    auto* g = qobject_cast<TParamGrid*>(sender);
    if (!g || g->PEditor()->ParamIndex() > kDecimalRows)
        return;
    bool number = false;
    const int value = text.toInt(&number);
    text = QStringLiteral("%1").arg(number ? qBound(0, value, 255) : 0, 2, 16, QLatin1Char('0')).toUpper();
}

void TpanWLess_6::FaPinBeforeSetText(QObject* sender, QString& text)
{
    if (!text.isEmpty())
        return;
    // FaSN is six digits wide; the other editors that use this handler get four zeros.
    text = sender == edit("FaSN") ? QStringLiteral("000000") : QStringLiteral("0000");
}

// The text itself is left alone: the event serves to bring the choices of SyBpEnID in line with
// FaCP01Opt.
void TpanWLess_6::FaCP010BeforeSetText(QObject*, QString&)
{
    // The CP01 rules belong to the broadband firmware that shows the option; a reload of the page
    // on another file must not force its entry tones.
    QWidget* shown = widget("FaCP010");
    if (Loading() || !shown || shown->isHidden())
        return;
    TParameter* tones = mapParam("SyBpEnID");
    TParameter* option = mapParam("FaCP01Opt");
    TParameter* misc = ownParam("MiscStrings");
    if (!tones || !option)
        return;
    if (option->GetIntValue(1) != 0) {
        tones->SetLookUpList(StringList{lineOf(misc, 4), lineOf(misc, 5), lineOf(misc, 6)});
    } else {
        tones->SetLookUpList(StringList{lineOf(misc, 6)});
        // The CP01 rules allow continuous tones only.
        tones->SetLookUpIndex(0);
        QString line = tones->GetLookUpName(0);
        tones->UpdValues(line, 1, 'W');
    }
    // The editor is reloaded in both cases, since its list of choices was replaced either way.
    if (TParEdit* e = edit("SyBpEnID"))
        e->SetText();
}

}  // namespace pravel
