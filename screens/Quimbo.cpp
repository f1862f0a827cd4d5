/*
 * Fits the shared parameter map to the firmware version of the open file and switches editors on
 * or off as options change. The constructor registers the handlers, loads the form, fetches the
 * editors and records which links to restore. AdaptToVersion then leads, guarded, to adapt, which
 * turns the version text into a level from which lists, ranges, visible editors and option masks
 * follow. mapParam reaches the shared map, while ownParam reaches the lists in the screen's own
 * form; adapt moves data from the second to the first. The SetText handlers read the chosen lookup
 * values and enable the editors that depend on them.
 */
#include "screens/Quimbo.h"

#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "platform/IntParse.h"

#include <QGroupBox>

namespace pravel {

namespace {

// Enabled as the installer sees it, whatever its page's state.
bool ownEnabled(const QWidget* w)
{
    return w && !w->testAttribute(Qt::WA_Disabled);
}

}  // namespace

// The handler table must be complete before LoadScreen, and the editors can be fetched only after
// it. MarkBuilt comes last, so handlers raised during loading do nothing while the pointers are
// still null.
TpanQuimbo::TpanQuimbo(QWidget* parent) : PanelScreen(parent)
{
    HandlerTable h;
    AddHandler(h, QStringLiteral("TampKeySetText"), &TpanQuimbo::TampKeySetText);
    AddHandler(h, QStringLiteral("ProtocolSetText"), &TpanQuimbo::ProtocolSetText);
    AddHandler(h, QStringLiteral("AccPer19SetText"), &TpanQuimbo::AccPer19SetText);
    AddHandler(h, QStringLiteral("AccType19SetText"), &TpanQuimbo::AccType19SetText);
    AddHandler(h, QStringLiteral("Code1Enter"), &TpanQuimbo::Code1Enter);
    AddHandler(h, QStringLiteral("TabSheet6Enter"), &TpanQuimbo::TabSheet6Enter);
    AddHandler(h, QStringLiteral("Byp1KeyPress"), &TpanQuimbo::Byp1KeyPress);
    LoadScreen(QStringLiteral(":/forms/panQuimbo.form"), h);

    TampKey = edit("TampKey");
    KeyFunc = edit("KeyFunc");
    Protocol = edit("Protocol");
    HShake = edit("HShake");
    AccNum = edit("AccNum");
    AccPer19 = edit("AccPer19");
    AccType19 = edit("AccType19");
    TelNo19 = edit("TelNo19");
    PrimTel = edit("PrimTel");
    BackTel = edit("BackTel");
    RepRo = edit("RepRo");
    RepAtt = edit("RepAtt");
    TelLinePar = Get<QGroupBox>(QStringLiteral("TelLinePar"));
    CommunSet = Get<QGroupBox>(QStringLiteral("CommunSet"));
    TabSheet6 = Get<QWidget>(QStringLiteral("TabSheet6"));

    // Whatever the lists linked when the screen goes, these three read Bell's list again: the
    // screen's own lists die with it, the map serves the report and the monitor after it.
    if (TParameter* bell = mapParam("Bell")) {
        for (const char* name : {"ZoneFunc", "PGM", "Protocol"}) {
            if (TParameter* p = mapParam(name))
                LinkLookUp(p, p->LookUpGet(), bell);
        }
    }
    FormCreate();
    MarkBuilt();
}

TpanQuimbo::~TpanQuimbo() = default;

// Looks in the shared map and gives null while there is none. The same name may exist in the form,
// where ownParam would find a different object.
TParameter* TpanQuimbo::mapParam(const char* name) const
{
    return ParameterData ? ParameterData->Param(QLatin1String(name)) : nullptr;
}

TParameter* TpanQuimbo::ownParam(const char* name) const
{
    return Get<TParameter>(QLatin1String(name));
}

TParEdit* TpanQuimbo::edit(const char* name) const
{
    return Get<TParEdit>(QLatin1String(name));
}

// Returns a separate list, so callers can insert or replace lines without touching the form's
// lists. A name the form lacks adds nothing, and the lines after it move up.
StringList TpanQuimbo::ownLines(std::initializer_list<const char*> names) const
{
    StringList out;
    for (const char* name : names) {
        if (TParameter* p = ownParam(name))
            out.AddStrings(p->LookUpList());
    }
    return out;
}

// --- adaptation -------------------------------------------------------------------------------

void TpanQuimbo::adapt(const QString& versionText)
{
    // Set before the map is tested, so VerLevel() is right even without a map.
    verLevel_ = QuimboVersionLevel(versionText);
    if (!ParameterData)
        return;
    TParameter* bell = mapParam("Bell");
    TParameter* primTelNo = mapParam("PrimTelNo");
    TParameter* backTelNo = mapParam("BackTelNo");
    // The main and backup numbers share one character range, so both are always set together.
    const auto setTelRange = [&](const char* own) {
        const StringList range = ownParam(own)->Range();
        primTelNo->SetRange(range);
        backTelNo->SetRange(range);
    };
    // The range for every level; level 6 replaces it further down.
    setTelRange("TelRange140");

    // Protocols.
    TParameter* protocol = mapParam("Protocol");
    // A parameter gets its choices in one of two ways: through a link with its own list emptied,
    // or from its own list with the link cleared. Each branch undoes the other way, because the
    // map may still hold the state of a previously loaded file.
    if (verLevel_ <= 2) {
        protocol->LookUpListRef().Clear();
        LinkLookUp(protocol, ownParam("Prot122"), bell);
    } else {
        protocol->SetLookUpGet(nullptr);
        if (verLevel_ == 3) {
            protocol->SetLookUpList(ownLines({"Prot122", "Prot123"}));
        } else if (verLevel_ == 4) {
            protocol->SetLookUpList(ownLines({"Prot122", "Prot123", "Prot125"}));
        } else {
            if (verLevel_ == 6)
                setTelRange("TelRange142");
            // Levels above 4 are told apart by the digits after the first character. "x129" gives
            // n = 129 and "x210" gives d = 2, so both take Prot127; "x130" gives n = 130 and d = 1
            // and takes Prot125 and Prot126. Text that is not a number counts as 0 and also takes
            // the latter pair.
            const int n = StrToIntDef(QStringView(versionText).mid(1, 3), 0);
            const int d = StrToIntDef(QStringView(versionText).mid(1, 1), 0);
            if (n == 127 || n == 129 || d == 2)
                protocol->SetLookUpList(ownLines({"Prot122", "Prot123", "Prot127"}));
            else
                protocol->SetLookUpList(ownLines({"Prot122", "Prot123", "Prot125", "Prot126"}));
        }
    }

    // Zone functions and the PGM output.
    TParameter* zoneFunc = mapParam("ZoneFunc");
    TParameter* pgm = mapParam("PGM");
    // Level 0 links straight to the form's lists; higher levels need lines added, so they work on
    // a joined copy.
    if (verLevel_ == 0) {
        zoneFunc->LookUpListRef().Clear();
        LinkLookUp(zoneFunc, ownParam("ZoneF113"), bell);
        pgm->LookUpListRef().Clear();
        LinkLookUp(pgm, ownParam("PGM113"), bell);
    } else {
        zoneFunc->SetLookUpGet(nullptr);
        StringList zones = ownLines({"ZoneF113"});
        // The added function becomes the third line: a, b, c turns into a, b, new, c. The position
        // matters to anything that addresses these lines by index.
        zones.Insert(2, ownParam("ZoneF114")->LookUpList()[0]);
        zoneFunc->SetLookUpList(zones);
        pgm->SetLookUpGet(nullptr);
        StringList outputs = ownLines({"PGM113", "PGM114"});
        // Index 1 counts in the joined list, so this depends on PGM113 coming first.
        if (verLevel_ == 6)
            outputs.SetStrings(1, ownParam("PGM143")->LookUpList()[0]);
        pgm->SetLookUpList(outputs);
    }

    // The rounds and attempts exist from level 2 on; the line group keeps its column's width
    // without them.
    const bool rounds = verLevel_ >= 2;
    ShowControl(RepRo, rounds);
    ShowControl(RepAtt, rounds);
    TelLinePar->setMinimumWidth(rounds ? 0 : CommunSet->sizeHint().width());

    // Read only after the ranges are final, so the tip shows the range of this level and not the
    // default.
    const QString hint = QStringLiteral("Character Range: ") + primTelNo->Range()[0];
    PrimTel->setToolTip(hint);
    BackTel->setToolTip(hint);

    // Option masks of the firmware generation.
    const StringList& masks = mapParam(verLevel_ < 2 ? "VerDefault" : "Ver120")->Range();
    for (QObject* o : ScreenComponents()) {
        auto* e = qobject_cast<TParEdit*>(o);
        // Of the editors, only those on item 1 of a parameter are used, since the mask is set on
        // the parameter and not on the single item.
        if (!e || e->ParamIndex() != 1 || !e->Parameter())
            continue;
        // Masks are found by the parameter's object name; one without an entry keeps the mask it
        // has.
        const QString mask = masks.Values(e->Parameter()->objectName());
        if (!mask.isEmpty())
            e->Parameter()->SetBoolinMask(mask);
    }
}

// --- handlers ---------------------------------------------------------------------------------

void TpanQuimbo::TampKeySetText(QObject*)
{
    // The keyswitch function means something only while the input is a tamper zone.
    EnableControl(KeyFunc, currentValue(TampKey) == 0);
}

// Value 0 enables both editors and value 1 disables both. Any other value, including -1 for no
// choice, leaves the account enabled and the handshake disabled.
void TpanQuimbo::ProtocolSetText(QObject*)
{
    const int value = currentValue(Protocol);
    // Follow Me calls a person, not a receiver: there is no account and no handshake.
    EnableControl(AccNum, value != 1);
    EnableControl(HShake, value == 0);
}

// With AccPer19 at 1 the type and access code open up, and the number too if AccType19 is 1. With
// AccPer19 at 0 all three close, whatever the type says. The type is read again here because its
// own handler need not run when only the permission changes.
void TpanQuimbo::AccPer19SetText(QObject*)
{
    const bool access = currentValue(AccPer19) == 1;
    EnableControl(AccType19, access);
    EnableControl(TelNo19, access && currentValue(AccType19) == 1);
    EnableControl(PravelAccCode(), access);
}

void TpanQuimbo::AccType19SetText(QObject*)
{
    // A callback number only counts while remote access is permitted at all.
    EnableControl(TelNo19, ownEnabled(AccType19) && currentValue(AccType19) == 1);
}

void TpanQuimbo::Code1Enter(QObject*)
{
    // Two slots are filled, at the count and two beyond it; the one between them is not touched.
    EditMessages[EditMessageCount] = Msg(1);
    EditMessages[EditMessageCount + 2] = Msg(2);
}

void TpanQuimbo::TabSheet6Enter(QObject*)
{
    EditMessages[EditMessageCount] = Msg(0);
}

// The key arrives by reference and Guard's wrapper passes it on as such, so the change reaches the
// caller: 'b' becomes 'B'. Digits, capitals and letters outside a to z pass unchanged.
void TpanQuimbo::Byp1KeyPress(QObject*, QChar& key)
{
    if (key >= QLatin1Char('a') && key <= QLatin1Char('z'))
        key = key.toUpper();
}

}  // namespace pravel
