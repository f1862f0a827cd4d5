// The refresh of the newest wireless screen after a load: the values that follow other values,
// the production serial, and whether the registered devices may be written.

#include "screens/WLess10.h"

#include "foundation/DynForm.h"
#include "foundation/Services.h"
#include "link/LinkState.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "screens/WLessRegistered.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>

namespace pravel {

namespace {

QString rangeHint(const QString& range)
{
    return QStringLiteral("Character Range: ") + range;
}

// Gives null for a missing grid as well as for one without columns, so callers test a single
// pointer.
TParameter* firstColumnParam(const TParamGrid* g)
{
    return g && !g->ColParams().isEmpty() ? g->ColParams().first() : nullptr;
}

// The control or, for a grid, its cell editor has the focus.
bool focused(const QWidget* w)
{
    if (!w)
        return false;
    if (w->hasFocus())
        return true;
    const auto* g = qobject_cast<const TParamGrid*>(w);
    return g && g->PEditor() && g->PEditor()->hasFocus();
}

// Stricter than focused(): focus on the grid itself does not count, a cell must have its editor
// active.
bool editorFocused(const TParamGrid* g)
{
    return g && g->PEditor() && g->PEditor()->hasFocus();
}

}  // namespace

void TpanWLess_10::addRefreshHandlers(HandlerTable& h)
{
    AddHandler(h, QStringLiteral("PanesChange"), &TpanWLess_10::PanesChange);
}

// Looks the text up in the main window's DevSignMsgs and falls back to the built-in one when the
// window, the parameter, the line or the text is missing. The cut is at the last "=", so a line
// "A=B=3" gives "A=B", and a line that starts with its one "=" stays whole.
QString TpanWLess_10::devSignText(int line, const char* fallback, bool fromRange)
{
    // The main window's texts, translated with it; the screen on its own has the built-in ones.
    MainWindowServices* main = MainWindowService();
    QWidget* w = main ? main->MainWidget() : nullptr;
    const TParameter* texts = w ? w->findChild<TParameter*>(QStringLiteral("DevSignMsgs")) : nullptr;
    const StringList* lines = texts ? (fromRange ? &texts->Range() : &texts->LookUpList()) : nullptr;
    QString text = lines && line < lines->Count() ? (*lines)[line] : QString();
    // A lookup line names its text before "="; a range line is taken whole.
    const qsizetype eq = fromRange ? -1 : text.lastIndexOf(QLatin1Char('='));
    if (eq > 0)
        text = text.left(eq);
    return text.isEmpty() ? QLatin1String(fallback) : text;
}

// Runs after a load and calls the page handlers by hand, since they held back while the loading
// flag was set. The order matters in the interface part: several fields work on the one CoInterf
// list, and each step leaves it in the form the next one starts from.
void TpanWLess_10::refreshDependent()
{
    // Every handler the refresh reaches does its dependent work only with the flag clear.
    SetLoading(false);
    TParamGrid* commun = grid("Commun");
    if (commun)
        commun->viewport()->update();

    if (TParamGrid* kfob = grid("KFobRN")) {
        const TParameter* first = firstColumnParam(kfob);
        if (kfob->Col() == 1 && first && !first->Range().IsEmpty())
            kfob->PEditor()->setToolTip(rangeHint(first->Range()[0]));
    }

    // The handler does not use its sender, so null is enough to run it for the page now in front.
    PanesChange(nullptr);
    if (TParamGrid* prod = grid("ProdGrd")) {
        bool canSelect = true;
        ProdGrdSelectCell(prod, prod->Col(), prod->Row(), canSelect);
    }
    ShowProdSerial();
    UpdatePgmGridEnabled();

    for (const char* name : {"ModuSV", "KPadSV", "Commun"}) {
        if (TParamGrid* g = grid(name))
            g->AdjCellArea(true);
    }

    // The cell is selected first because its handler prepares the state that the editor's list
    // index is then looked up in. The canSelect answer is not used here.
    if (commun) {
        bool canSelect = true;
        CommunSelectCell(commun, 2, commun->Row(), canSelect);
        commun->PEditor()->UpdateListIndex();
    }

    // VoiceMessGrdEnter reshapes the shared CoInterf list for the field passed in, so the index
    // must be updated right after it, before the next field changes the list again. ServInter
    // comes last and leaves the short service form for the two grids below.
    for (const char* name : {"PravelInter", "ServInter"}) {
        if (TParEdit* e = edit(name)) {
            VoiceMessGrdEnter(e);
            e->UpdateListIndex();
        }
    }
    for (const char* name : {"SpTelGrd", "VoiceMessGrd"}) {
        if (TParamGrid* g = grid(name))
            g->PEditor()->UpdateListIndex();
    }

    // The list is still in its service form here. Passing false skips the service fields, while a
    // focused PravelInter or an open Commun cell in column 2 gets its own form back.
    RefreshCommunFields(false);

    if (commun) {
        const QWidget* gprsGrid = widget("CSGPRSGrd");
        const TParameter* misc = ownParam("MiscStrings");
        if (misc)
            commun->SetEditText(5, 0, misc->GetLookUpName(gprsGrid && !gprsGrid->isHidden() ? 13 : 14));
    }

    // The keyfob grid's button hint follows its set-text handler (registered devices).

    FillTemperatureZoneList();
}

// Puts the shared interface list back in step with the field the user is in. Without focus in one
// of these fields nothing is changed, because the list is prepared again when a field is entered.
void TpanWLess_10::RefreshCommunFields(bool includeService)
{
    TParEdit* service = edit("ServInter");
    if (includeService &&
        (focused(service) || editorFocused(grid("SpTelGrd")) || editorFocused(grid("VoiceMessGrd"))))
        VoiceMessGrdEnter(service);
    TParEdit* pravel = edit("PravelInter");
    if (focused(pravel))
        VoiceMessGrdEnter(pravel);
    TParamGrid* commun = grid("Commun");
    if (commun && editorFocused(commun) && commun->Col() == 2) {
        bool canSelect = true;
        CommunSelectCell(commun, 2, commun->Row(), canSelect);
    }
}

// Has three outcomes: no disabled cell in column 1 enables the grid, a mix enables it and moves
// the selection off a disabled cell, and all cells disabled turns the whole grid off. With rows 1
// and 2 disabled and row 3 enabled, first becomes 3 and a selection on row 1 moves there.
void TpanWLess_10::UpdatePgmGridEnabled()
{
    TParamGrid* g = grid("ZE_PGM");
    if (!g)
        return;
    // No disabled cell in column 1 is the grid without an enabling table for it.
    int first = 0;
    bool anyDisabled = false;
    for (int row = 1; row < g->RowCount(); ++row) {
        if (!g->CellEnabled(1, row))
            anyDisabled = true;
        else if (first == 0)
            first = row;
    }
    if (!anyDisabled) {
        g->setEnabled(true);
    } else {
        if (first > 0 && !g->CellEnabled(g->Col(), g->Row()))
            g->SetRow(first);
        g->setEnabled(first > 0);
    }
    g->viewport()->update();
}

// Reads the serial straight from the ParData image and returns it only when every byte is an ASCII
// digit. One byte of 0xFF, as in an erased image, makes the result empty, which ShowProdSerial
// turns into the "N/A" text.
QString TpanWLess_10::GetProdSerialText() const
{
    const TParameter* p = mapParam("FaProdSN");
    const TDataInfo* image = Block(QStringLiteral("ParData"));
    if (!p || !image || p->Address() < 0)
        return QString();
    // A parameter without a length counts as ten characters.
    const int length = p->MaxLength() > 0 ? p->MaxLength() : 10;
    const QByteArray serial = image->Buffer().mid(p->Address(), length);
    // mid() returns fewer bytes when the image ends early, so a cut serial is refused instead of
    // shown in part.
    if (serial.size() != length)
        return QString();
    for (char c : serial) {
        if (c < '0' || c > '9')
            return QString();
    }
    return QString::fromLatin1(serial);
}

void TpanWLess_10::ShowProdSerial()
{
    auto* label = Get<QLabel>(QStringLiteral("LabelProdSN"));
    if (!label)
        return;
    const QString serial = GetProdSerialText();
    label->setText(devSignText(9, "Prod. SN:") + QStringLiteral("    ") +
                   (serial.isEmpty() ? devSignText(8, "N/A") : serial));
}

// Decides whether registration numbers may be edited and written, and sets the column state and
// the write flags together so that they agree. With a live link the panel's own firmware decides,
// otherwise the flags of the version on the screen.
void TpanWLess_10::UpdateRegisteredState()
{
    const wle10::Flags flags = Flags();
    LinkState& link = Link();
    // Firmware that registers its devices the new way keeps the grids for reading.
    const bool newRegistration =
        link.LinkConnected.load()
            ? VersionFeature(QString::fromLatin1(link.FirmwareVersionText.Get()), 63, link.LinkPanelType.load())
            : flags.f63;
    QWidget* monitor = DynFormInstance(QStringLiteral("monWLess_6"));
    TParamGrid* smartKeys = grid("SKeyRN");
    TParamGrid* keyfobs = grid("KFobRN");

    // Without the monitor form, with the new registration or on panel type 15, the numbers can be
    // read but not written. SmartKeyRangeFree keeps its earlier value in this branch.
    if (!monitor || newRegistration || flags.panelType == 15) {
        if (smartKeys)
            SetNumberColumnReadOnly(*smartKeys, true);
        if (keyfobs)
            SetNumberColumnReadOnly(*keyfobs, true);
        SmartKeyWriteAllowed = false;
        KeyfobWriteAllowed = false;
    } else {
        // Until the monitor has read the panel's keypads, no kind is refused.
        const auto* source = dynamic_cast<const RegisteredDevicesSource*>(monitor);
        // The two addresses serve only for their difference, the offset of the keypad numbers
        // counted from the zone numbers. With RNZone at 1000 and RNKPad at 1160, 160 is passed on.
        const TParameter* zones = mapParam("RNZone");
        const TParameter* keypads = mapParam("RNKPad");
        if (source && source->RegisteredDevicesRead() && zones && keypads)
            SmartKeyRangeFree = KeypadsFreeSmartKeyRange(source->RegisteredDeviceTable(),
                                                         keypads->Address() - zones->Address());
        else
            SmartKeyRangeFree = true;
        if (smartKeys)
            SetNumberColumnReadOnly(*smartKeys, false);
        if (keyfobs) {
            SetNumberColumnReadOnly(*keyfobs, false);
            TParameter* keyfobNumber = firstColumnParam(keyfobs);
            const TParameter* smartKeyNumber = firstColumnParam(smartKeys);
            // Keyfob numbers are held to the same range as smart key numbers.
            if (keyfobNumber && smartKeyNumber)
                keyfobNumber->SetRange(smartKeyNumber->Range());
        }
        SmartKeyWriteAllowed = true;
        KeyfobWriteAllowed = true;
    }

    // A grid that became read-only hands the focus on to the keypads.
    if ((smartKeys && smartKeys->IsReadOnlyCol(1) && focused(smartKeys)) ||
        (keyfobs && keyfobs->IsReadOnlyCol(1) && focused(keyfobs))) {
        if (QWidget* keypads = widget("KPadRN"))
            keypads->setFocus();
    }
}

// Puts the selection of the page in front on a usable cell. Pages other than the three named here
// are left as they are.
void TpanWLess_10::PanesChange(QObject*)
{
    QTabWidget* panes = Panes();
    if (!panes)
        return;
    // Noted before the selections below, which can take the focus away; it is given back at the
    // end so that the user can keep moving through the tabs by keyboard.
    const bool panesActive = panes->hasFocus();
    QWidget* page = panes->currentWidget();
    const QString name = page ? page->objectName() : QString();

    if (name == QLatin1String("CommTab")) {
        TParamGrid* commun = grid("Commun");
        if (commun && commun->Col() != 2)
            commun->SetCol(2);
    } else if (name == QLatin1String("TabSheetZones")) {
        TParamGrid* zones = grid("Zones");
        if (zones && zones->RowCount() > 1) {
            const bool noRow = !zones->currentIndex().isValid() || zones->Row() >= zones->RowCount();
            // Catches a selection left over from a wider layout. With ZoneColShift 1, column 12 in
            // a grid of 13 columns is past the end: 12 is above 11 and 13 is below 14.
            const bool pastColumns = zones->Col() > ZoneColShift + 10 && zones->ColCount() < ZoneColShift + 13;
            if ((noRow || pastColumns) && zones->SelectCell(1, 1))
                zones->setCurrentCell(0, 0);
        }
    } else if (page == General()) {
        TParamGrid* users = grid("Users");
        if (users && users->RowCount() > 1)
            users->SelectCell(users->Col(), users->Row());
    }

    if (panesActive)
        panes->setFocus();
}

}  // namespace pravel
