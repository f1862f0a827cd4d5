// The user, zone, home-automation and system-option rules of the older wireless screen: the
// limited-code row and the code rules of the user grid, a single "24HR-X" zone, the days of the
// home-automation schedules, the keypad-select digits, and the enabling and captions that follow
// other options.

#include "screens/WLess.h"

#include "foundation/Messages.h"
#include "foundation/StartupValues.h"
#include "link/LinkState.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "params/Versions.h"

#include <QLabel>

namespace pravel {

namespace {

constexpr int kUserRows = 32;
constexpr int kCodeCol = 2;
constexpr int kZoneTypeCol = 2;
// The line of "24HR-X" in the zone-type list.
constexpr int k24HrX = 8;
constexpr int kScheduleDays = 7;
constexpr int kKeypads = 4;

bool named(const TParameter* p, const char* name)
{
    return p && p->objectName() == QLatin1String(name);
}

// Another row of the column shows the entry (a shorter text compared as far as it goes).
bool shownInAnotherRow(const TParamGrid* g, const QString& entry)
{
    for (int row = 1; row < g->RowCount(); ++row) {
        const QString other = row == g->Row() ? QString() : g->GetEditText(g->Col(), row);
        const qsizetype n = qMin(entry.size(), other.size());
        if (n > 0 && QStringView(entry).left(n) == QStringView(other).left(n))
            return true;
    }
    return false;
}

}  // namespace

void TpanWLess_6::addUsersHandlers(HandlerTable& h)
{
    AddHandler(h, QStringLiteral("UsersEnter"), &TpanWLess_6::UsersEnter);
    AddHandler(h, QStringLiteral("UsersExit"), &TpanWLess_6::UsersExit);
    AddHandler(h, QStringLiteral("UsersSelectCell"), &TpanWLess_6::UsersSelectCell);
    AddHandler(h, QStringLiteral("UsersBeforeSetText"), &TpanWLess_6::UsersBeforeSetText);
    AddHandler(h, QStringLiteral("ZonesBeforeUpdate"), &TpanWLess_6::ZonesBeforeUpdate);
    AddHandler(h, QStringLiteral("HomeASetText"), &TpanWLess_6::HomeASetText);
    AddHandler(h, QStringLiteral("HABeforeSetText"), &TpanWLess_6::HABeforeSetText);
    AddHandler(h, QStringLiteral("HABeforeUpdate"), &TpanWLess_6::HABeforeUpdate);
    AddHandler(h, QStringLiteral("HASetText"), &TpanWLess_6::HASetText);
    AddHandler(h, QStringLiteral("HASetAllText"), &TpanWLess_6::HASetAllText);
    AddHandler(h, QStringLiteral("TrbTonesSetText"), &TpanWLess_6::TrbTonesSetText);
    AddHandler(h, QStringLiteral("EvTWARepSetText"), &TpanWLess_6::EvTWARepSetText);
    AddHandler(h, QStringLiteral("SirenTypeSetText"), &TpanWLess_6::SirenTypeSetText);
    AddHandler(h, QStringLiteral("TiSVHSetText"), &TpanWLess_6::TiSVHSetText);
    AddHandler(h, QStringLiteral("TiSVMBeforeSetText"), &TpanWLess_6::TiSVMBeforeSetText);
    AddHandler(h, QStringLiteral("SyKpdTonesBeforeSetText"), &TpanWLess_6::SyKpdTonesBeforeSetText);
    AddHandler(h, QStringLiteral("SyKpdTonesBeforeUpdate"), &TpanWLess_6::SyKpdTonesBeforeUpdate);
    AddHandler(h, QStringLiteral("SyCrossZonBeforeUpdate"), &TpanWLess_6::SyCrossZonBeforeUpdate);
}

// --- users --------------------------------------------------------------------------------------

void TpanWLess_6::UsersEnter(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (!g)
        return;
    // The limited codes lie where the connected panel's firmware puts them.
    const QString version = QString::fromLatin1(Link().FirmwareVersionText.Get());
    const int table = PanelType() == 11 ? 11 : 6;
    int base = 27;
    int count = 3;
    if (VersionFeature(version, 7, table)) {
        base = 25;
        count = 2;
    } else if (VersionFeature(version, 3, table)) {
        base = 26;
        count = 2;
    }
    const int slot = g->PEditor()->ParamIndex() - base;
    limitedCodeSlot_ = slot > count ? 0 : slot;
}

void TpanWLess_6::UsersExit(QObject*)
{
    limitedCodeSlot_ = 0;
}

void TpanWLess_6::UsersSelectCell(QObject* sender, int col, int row, bool& canSelect)
{
    TParamGrid* g = gridOf(sender);
    if (!g)
        return;
    canSelect = g->CellEnabled(col, row);
    if (!canSelect)
        return;
    TParEdit* ed = g->PEditor();
    if (col != kCodeCol) {
        ed->SetDifferIndex(0);
        return;
    }
    // The US edition shows "****" for most codes: the stored codes are compared instead.
    ed->SetDifferIndex(USEdition ? 357 : 101);
    EditMessages[EditMessageCount] = Msg(1);
    EditMessages[EditMessageCount + 2] = Msg(3);
    // The master and the installer code must lie in 1..9999; the others take any four digits.
    if (TParameter* code = mapParam("UserCode"))
        code->SetMaxValue(row == 1 || row == kUserRows ? 9999 : 0);
}

void TpanWLess_6::UsersBeforeSetText(QObject*, int col, int row, QString& text)
{
    if (USEdition && col == 1 && row >= 1 && row <= 29)
        text = QStringLiteral("****");
}

// --- zones --------------------------------------------------------------------------------------

void TpanWLess_6::ZonesBeforeUpdate(QObject* sender, QString& text)
{
    if (Loading())
        return;
    UsersBeforeUpdate(sender, text);
    TParamGrid* g = gridOf(sender);
    if (!g || g->Col() != kZoneTypeCol)
        return;
    TParEdit* ed = g->PEditor();
    if (ed->CurrentIndex() != k24HrX)
        return;
    ed->SetDifferIndex(102);
    EditMessages[EditMessageCount + 2] = Msg(11);
    // The editor's own duplicate check has run before this handler: the same comparison is
    // made here, once, for this entry.
    if (shownInAnotherRow(g, text)) {
        MsgBox(FillPlaceholders(EditMessages[EditMessageCount + 2], {text}), QString(), MB_ICONINFORMATION);
        ed->SetUpdateRejected(true);
    }
    ed->SetDifferIndex(0);
}

// --- home automation ----------------------------------------------------------------------------

void TpanWLess_6::HomeASetText(QObject*)
{
    const bool enabled = currentValue(edit("HomeA")) == 0;
    for (const char* name : {"X10", "HASMSConf", "HATone"})
        EnableControl(edit(name), enabled);
    EnableControl(HA, enabled);
    HA->SetText();
}

void TpanWLess_6::HABeforeSetText(QObject*, int col, int row, QString& text)
{
    if (col < 0 || col >= HA->ColParams().size() || !named(HA->ColParams()[col], "DeHASch"))
        return;
    // The byte itself: as a text, the masks below 33 (no day after the fifth) read empty.
    TParameter* p = HA->ColParams()[col];
    TDataInfo* block = p->DataInfo();
    const int address = p->GetAddress(row);
    const int mask = block && block->Contains(address, 1) ? block->Bytes()[address] : 0;
    QString days;
    for (int day = 0; day < kScheduleDays; ++day) {
        if (mask & (1 << day))
            days += QChar(u'1' + day);
    }
    text = days;
}

void TpanWLess_6::HABeforeUpdate(QObject* sender, QString& text)
{
    TParamGrid* g = gridOf(sender);
    if (!g || !named(g->PEditor()->Parameter(), "DeHASch")) {
        UsersBeforeUpdate(sender, text);
        return;
    }
    // The one-byte schedule: bit k for day k + 1, entered as the digits of the days.
    int mask = 0;
    for (QChar c : text) {
        if (c >= QLatin1Char('1') && c < QChar(u'1' + kScheduleDays))
            mask |= 1 << (c.unicode() - u'1');
    }
    text = QString(QChar(mask));
}

void TpanWLess_6::HASetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (!Loading() && g && named(g->PEditor()->Parameter(), "DeHASch"))
        g->PEditor()->SetMaxLength(kScheduleDays);
}

void TpanWLess_6::HASetAllText(QObject*)
{
    HA->viewport()->update();
}

// --- system options -----------------------------------------------------------------------------

void TpanWLess_6::TrbTonesSetText(QObject*)
{
    EnableControl(edit("TelTrblTon"), currentValue(edit("TrbTones")) == 0);
}

void TpanWLess_6::EvTWARepSetText(QObject*)
{
    EnableControl(edit("EvTWATime"), currentValue(edit("EvTWARep")) == 0);
}

void TpanWLess_6::SirenTypeSetText(QObject* sender)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    if (!e)
        return;
    const wless::Firmware fw = firmware();
    // Cut-off times in tens of seconds (feature 21) apply to every siren.
    const bool oneWay = e->CurrentIndex() == 0 && !(fw.panelType == 6 && fw.f21);
    const bool notes = oneWay || fw.panelType == 11;
    show("SirCutofLbl", notes);
    show("SirCutofNLbl", notes);
    if (auto* prompt = Get<QLabel>(QStringLiteral("SyCoTimeOut212Prompt"))) {
        QString caption = prompt->text();
        if (!oneWay)
            caption.remove(QLatin1Char('*'));
        else if (!caption.endsWith(QLatin1Char('*')))
            caption += QLatin1Char('*');
        prompt->setText(caption);
    }
}

void TpanWLess_6::TiSVHSetText(QObject* sender)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    if (!e || !e->Parameter() || PanelType() != 11)
        return;
    e->setToolTip(QStringLiteral("Value Range: [%1 - %2]").arg(e->Parameter()->MinValue()).arg(e->Parameter()->MaxValue()));
}

void TpanWLess_6::TiSVMBeforeSetText(QObject*, QString& text)
{
    bool ok = false;
    const int minutes = text.toInt(&ok);
    if (ok && minutes >= 0 && minutes < 10)
        text = QLatin1Char('0') + QString::number(minutes);
}

void TpanWLess_6::SyKpdTonesBeforeSetText(QObject* sender, QString& text)
{
    // The editor takes the four digits, not the two characters of the byte it stands for.
    if (auto* e = qobject_cast<TParEdit*>(sender))
        e->SetMaxLength(kKeypads);
    bool ok = false;
    const int byte = text.toInt(&ok, 16);
    QString keypads;
    for (int k = 1; k <= kKeypads; ++k)
        keypads += ok && (byte & (1 << (3 + k))) ? QChar(u'0' + k) : QLatin1Char('.');
    // No keypad chosen reads as all of them (the byte itself stays as it is).
    text = keypads == QLatin1String("....") ? QStringLiteral("1234") : keypads;
}

void TpanWLess_6::SyKpdTonesBeforeUpdate(QObject* sender, QString& text)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    if (!e || !e->Parameter())
        return;
    bool ok = false;
    const int old = readItem(e->Parameter(), e->ParamIndex()).toInt(&ok, 16);
    int byte = ok ? old & 0x0F : 0;
    for (QChar c : text) {
        if (c >= QLatin1Char('1') && c <= QChar(u'0' + kKeypads))
            byte |= 1 << (3 + (c.unicode() - u'0'));
    }
    text = QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

void TpanWLess_6::SyCrossZonBeforeUpdate(QObject*, QString&)
{
    // Every entry is taken as it is.
}

}  // namespace pravel
