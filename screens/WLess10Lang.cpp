// The panel's languages and default sets on the newest wireless screen: the language class and
// the character table of every text, and the lists of the language and default-set editors.

#include "screens/WLess10.h"

#include "customers/Data1.h"
#include "foundation/Messages.h"
#include "link/Identify.h"
#include "link/LinkState.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "mainwindow/Main.h"
#include "screens/WLessMonitorRoute.h"

#include <QCryptographicHash>
#include <QSet>

namespace pravel {

namespace {

QString firstRange(const TParameter* p)
{
    return p && !p->Range().IsEmpty() ? p->Range()[0] : QString();
}

QString lineAt(const TParameter* p, int line)
{
    return p && line >= 0 && line < p->LookUpList().Count() ? p->LookUpList()[line] : QString();
}

bool shown(const QWidget* w)
{
    return w && !w->isHidden();
}

// The connected-panel record keeps the seven language bytes of the link from this offset.
constexpr int kLinkLanguageBytes = 11;

}  // namespace

void TpanWLess_10::addLangHandlers(HandlerTable& h)
{
    AddHandler(h, QStringLiteral("LangSetText"), &TpanWLess_10::LangSetText);
    AddHandler(h, QStringLiteral("SyFaCurDefExit"), &TpanWLess_10::SyFaCurDefExit);
    AddHandler(h, QStringLiteral("FaCurDefExit"), &TpanWLess_10::FaCurDefExit);
}

int TpanWLess_10::GetLanguageClass() const
{
    return wle10::GetLanguageClass(Flags());
}

void TpanWLess_10::LangSetText(QObject* sender)
{
    auto* picked = qobject_cast<TParEdit*>(sender);
    // A language picked from the list is the panel's language from now on: the class, the other
    // language editor and every text shown follow it at once, not when the editor is left.
    if (!Loading() && picked && picked->Modified() && picked->Parameter())
        picked->UpdateParamValue();

    const int languageClass = GetLanguageClass();
    const bool useFile = shown(widget("Lang")) || shown(widget("SyLangNew"));
    wle10::ApplyCharTable(ownParam("ParLang"), firstRange(ownParam("Desc")), languageClass, useFile);

    if (TParEdit* message = edit("SimCreMsg"))
        message->UpdateHint();
    for (const char* name : {"Baner", "SyP1_Desc", "SyP2_Desc"}) {
        if (TParEdit* e = edit(name)) {
            // Texts of the class that goes through the code page alone take any character.
            const QString range = firstRange(e->Parameter());
            e->setToolTip(range.isEmpty() ? QString() : QStringLiteral("Character Range: ") + range);
        }
    }
    for (const char* name : {"InCPID", "InEPWord", "InApn", "InUsName", "InPWord"}) {
        if (TParEdit* e = edit(name))
            e->UpdateHint();
    }

    if (Loading())
        return;

    TParEdit* system = edit("SyLangNew");
    TParEdit* factory = edit("FaCurLang");
    TParEdit* other = sender == system ? factory : sender == factory ? system : nullptr;
    if (other && picked) {
        other->setText(picked->text());
        other->UpdateListIndex();
    }

    for (const char* name : {"Users", "Zones", "ZonesWL", "DeKFob", "DeSKey", "DeKPad", "WLRepDev", "HA"}) {
        if (TParamGrid* g = grid(name))
            g->SetText();
    }
    for (const char* name : {"Baner", "SyP1_Desc", "SyP2_Desc"}) {
        if (TParEdit* e = edit(name))
            e->SetText();
    }
}

wle10::Texts TpanWLess_10::languageTexts() const
{
    wle10::Texts t;
    t.english = devSignText(1, "ENGLISH", true);
    t.defaultOne = devSignText(2, "Default 1", true);
    t.defaultSetLines = {devSignText(0, "Default 1=0", true), devSignText(3, "Default 2=1", true),
                         devSignText(4, "Default 3=2", true)};
    const TParameter* misc = ownParam("MiscStrings");
    const QString word = misc ? misc->GetLookUpName(35) : QString();
    if (!word.isEmpty())
        t.defaultWord = word;
    const QString english = lineAt(ownParam("ParLang"), 0);
    if (!english.isEmpty())
        t.firstLanguageLine = english;
    return t;
}

void TpanWLess_10::BuildLanguageLists(bool fromHardwareInfo, bool reload)
{
    const wle10::Flags flags = Flags();
    const TDataInfo* names = Block(QStringLiteral("Names"));
    const auto* hw = qobject_cast<const TDataInfo*>(
        FindModuleComponent(FindParamModule(QStringLiteral("ParamWLe10")), QStringLiteral("HWVerInfo")));
    if (reload && !fromHardwareInfo && names)
        tellUnreadableNames(names->Buffer());
    const wle10::LanguageLists lists = wle10::BuildLanguageLists(names ? names->Buffer() : QByteArray(),
                                                                 hw ? hw->Buffer() : QByteArray(), fromHardwareInfo,
                                                                 flags, languageTexts());

    // The lock: the link tells it while connected to a type-10 panel over the framed protocol,
    // else the image's multi-language bit on firmware that has no say of its own.
    LinkState& link = Link();
    int linkSeventhByte = -1;
    if (link.LinkConnected.load() && link.LinkPanelType.load() == 10 && link.LinkVariant.load() != 5) {
        const QByteArray info = ConnectedPanelInfo();
        if (info.size() > kLinkLanguageBytes + 6)
            linkSeventhByte = uchar(info[kLinkLanguageBytes + 6]);
    }
    int multiLangByte = -1;
    const TParameter* multiLang = mapParam("FaMulLangFeat");
    const TDataInfo* image = Block(QStringLiteral("ParData"));
    if (multiLang && image && multiLang->Address() >= 0 && multiLang->Address() < image->ByteCount())
        multiLangByte = uchar(image->Buffer()[multiLang->Address()]);
    const bool locked = wle10::LanguageLocked(flags, linkSeventhByte, multiLangByte);

    if (TParameter* p = mapParam("FaCurDefault"))
        p->SetLookUpList(StringList(lists.defaultSets));
    if (TParameter* p = mapParam("SyFaCurDefault"))
        p->SetLookUpList(StringList(lists.systemDefaultSets));
    if (reload) {
        if (TParEdit* e = edit("FaCurDef"))
            e->SetText();
        if (TParEdit* e = edit("SyFaCurDef")) {
            e->SetText();
            EnableControl(e, !locked);
        }
    }

    if (TParameter* p = mapParam("SyLangNew"))
        p->SetLookUpList(StringList(lists.languages));
    if (reload) {
        TParEdit* system = edit("SyLangNew");
        if (system)
            system->SetText();
        if (TParEdit* e = edit("FaCurLang"))
            e->SetText();
        if (system)
            EnableControl(system, !locked);
    }
}

void TpanWLess_10::tellUnreadableNames(const QByteArray& names) const
{
    if (names.isEmpty() || wle10::ReadNamesTables(names).layout != wle10::NamesTables::Layout::Absent)
        return;
    // The block is kept as it is: a later read from the panel puts it right. Each file's block is
    // told of once, not at every reload of the screen.
    static QSet<QByteArray> told;
    const QByteArray key = QByteArray::number(Data1 ? Data1->CurCustId : 0) + ':' +
                           QCryptographicHash::hash(names, QCryptographicHash::Md5);
    if (told.contains(key))
        return;
    told.insert(key);
    MsgBox(QStringLiteral("The language tables stored with this file cannot be read (a names block of %1 bytes). "
                          "The language and default-set lists show their defaults; the stored block is kept as it "
                          "is until the names are read from the panel again.")
               .arg(names.size()),
           QString(), MB_OK | MB_ICONINFORMATION);
}

void TpanWLess_10::RefreshLanguageList()
{
    // The main window has just read the panel's language names: the lists come from them.
    Guard(QStringLiteral("RefreshLanguageList"), [&] { BuildLanguageLists(true, true); });
}

void TpanWLess_10::SyFaCurDefExit(QObject*)
{
    if (Loading())
        return;
    if (TParEdit* e = edit("FaCurDef"))
        e->SetText();
}

void TpanWLess_10::FaCurDefExit(QObject*)
{
    if (Loading())
        return;
    if (TParEdit* e = edit("SyFaCurDef"))
        e->SetText();
}

}  // namespace pravel
