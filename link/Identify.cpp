/*
 * Asks a connected control panel what it is, interprets the answer and sets up the shared link
 * state for it. SendIdentRequest picks the command by link variant, and ProcessIdentReply passes
 * the reply to the user-interface thread, where a reader for that variant turns it into an Answer.
 * The hardware key in it selects a panel type, which then decides link variant, poll family,
 * version text and version level; an unsupported type or a refusal ends there. SetPollParameters
 * and UpdateConnectedCPInfo rely on the panel type and firmware version being stored in LinkState
 * first.
 */
#include "link/Identify.h"

#include "app/CommLog.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Services.h"
#include "link/LinkState.h"
#include "link/ReplyWait.h"
#include "link/Sender.h"
#include "params/DataInfo.h"
#include "params/DisplayNames.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "platform/IntParse.h"
#include "platform/Threading.h"

#include <QPushButton>

#include <cstring>

namespace pravel {

namespace {

// The refusal text of a panel that answers "RA": its programming window is not open.
const char* const kWindowNotOpened = "Pravel Window was not opened.";

// The Tarsel screen's message list carries the refusal text in the language it was translated
// to; without the screen the English text stands.
QString windowNotOpenedText()
{
    const LinkWindowServices* window = LinkWindowService();
    const QString text = window ? window->ScreenMessage(QStringLiteral("panTarsel_2"), 5) : QString();
    return text.isEmpty() ? QString::fromLatin1(kWindowNotOpened) : text;
}

QString message(int number, const char* fallback)
{
    return MessageOr(number, QString::fromLatin1(fallback));
}

// Gives null when the reference does not resolve or names an object of another class, so callers
// test the pointer before use.
template <typename T>
T* component(const char* reference)
{
    return qobject_cast<T*>(ResolveParamReference(QString::fromLatin1(reference), nullptr));
}

QString hex2(quint8 b)
{
    return QString::asprintf("%02X", unsigned(b));
}

// Shows a message of the identification on the user-interface thread.
void showPendingMessage(const QString& text)
{
    CallSynchronized([&] {
        if (LinkWindowServices* w = LinkWindowService())
            w->ShowPendingMessage(text);
        else
            MsgBox(text, QString(), MB_ICONINFORMATION);
    });
}

void setConnectInProgress(bool on)
{
    if (LinkDataServices* data = LinkDataService())
        data->SetConnectInProgress(on);
}

// Without a data service no connection counts as in progress, and setConnectInProgress likewise
// does nothing.
bool connectInProgress()
{
    const LinkDataServices* data = LinkDataService();
    return data && data->ConnectInProgress();
}

void markUnread(const char* reference)
{
    if (auto* block = component<TDataInfo>(reference))
        block->SetModified(false);
}

// The panel type of a hardware key in the customer data module's list; 0 when it has none.
int panelTypeOfKey(const QString& key)
{
    const auto* list = component<TParameter>("Data1.CPHard");
    if (!list)
        return 0;
    const int at = list->Range().IndexOfName(key);
    // A value that is not a number also gives 0. Type 0 leaves the link's panel type at -1 in
    // processOnUiThread, so an unlisted key ends as an unsupported panel.
    return at < 0 ? 0 : StrToIntDef(list->Range().ValueFromIndex(at), 0);
}

void setItemCount(const char* reference, int count)
{
    if (auto* p = component<TParameter>(reference))
        p->SetItemCount(count);
}

// What the reply says, before anything is changed.
struct Answer {
    // False means the reply is not an identification answer for this variant; processOnUiThread
    // then returns before clearing errors or changing the panel type.
    bool accepted = false;
    // Either eight characters whose first two are the hardware key, or a short run of hex digits
    // that goes together with hwcode.
    QString version;
    QString hwcode;
    // Zero means no refusal. Only the wireless reader sets it, while refusalText comes only from
    // the framed reader.
    int refusalCode = 0;
    QString refusalText;
};

// Reads the answer of variants 0 and 3. The length byte n decides the form: 5 brings a hardware
// code and two packed version bytes, while 7 or more than 9 brings version text.
Answer readFramedAnswer(LinkState& l, const QByteArray& r, int variant)
{
    Answer a;
    // Bytes past the end read as 0, so a short reply gives zeros instead of an access out of
    // range.
    const auto at = [&r](int i) { return i < r.size() ? quint8(r[i]) : quint8(0); };
    const QByteArray command = r.mid(2, 2);
    a.accepted = command == "RD" || command == "RC" || command == "RA";
    if (!a.accepted)
        return a;
    // Variant 0 takes only the low six bits as the length, so 0xC5 counts as 5; variant 3 takes
    // the whole byte.
    const int n = variant == 0 ? (at(0) & 0x3F) : at(0);
    // RC notes that the call was answered but leaves the connection in progress; RD and RA end it.
    if (command != "RC")
        setConnectInProgress(false);
    else
        l.CallAnswered.store(true);
    if (n == 5) {
        a.hwcode = hex2(at(4));
        // The low byte gives the first two digits and the high half of the other byte the third.
        // Bytes 0x20 and 0x13 form "1320", which becomes "201"; the 3 is dropped.
        const QString h = QString::asprintf("%04X", unsigned(at(5) | (at(6) << 8)));
        a.version = h.mid(2, 2) + h.mid(0, 1);
        if (command == "RA")
            a.refusalText = windowNotOpenedText();
    } else if (n == 7 || n > 9) {
        QByteArray text = r.mid(4, 8).leftJustified(8, '\0');
        // With n at 7 only five characters are version text, so positions 5 to 7 are blanked
        // whatever follows in the reply.
        if (n == 7)
            text.replace(5, 3, "   ");
        a.version = QString::fromLatin1(text);
    }
    return a;
}

// There are two stages when dialling ones is checked. Until the call is answered, 0xF0 is expected
// and connecting goes on; after that, or without that option, 0x1D followed by eight version
// characters completes it. The stages mirror the 0x20 and 0x00 commands of SendIdentRequest.
Answer readCellularAnswer(LinkState& l, const QByteArray& r)
{
    Answer a;
    const quint8 header = r.isEmpty() ? 0 : quint8(r[0]);
    const LinkWindowServices* window = LinkWindowService();
    const bool dialOnes = window && window->DialOnesChecked();
    if (l.CallAnswered.load() || !dialOnes) {
        a.accepted = header == 0x1D;
        if (a.accepted) {
            a.version = QString::fromLatin1(r.mid(1, 8).leftJustified(8, '\0'));
            setConnectInProgress(false);
        }
    } else {
        a.accepted = header == 0xF0;
        if (a.accepted) {
            l.CallAnswered.store(true);
            // A fixed version stands in at this stage because only the header byte is looked at;
            // its first two characters give the key HN.
            a.version = QStringLiteral("HN001E01");
        }
    }
    return a;
}

// Reads an RV answer in one of two layouts, chosen by the hardware byte. Codes 3, 5 and 11 have a
// three-byte version and may move the link to the block protocol, variant 5; the others have a
// two-byte version. Both fill the connected-panel information that is stored at the end.
Answer readWirelessAnswer(LinkState& l, const QByteArray& r)
{
    Answer a;
    const auto at = [&r](int i) { return i < r.size() ? quint8(r[i]) : quint8(0); };
    a.accepted = r.mid(2, 2) == "RV";
    if (!a.accepted)
        return a;
    a.hwcode = hex2(at(4));
    const bool autoReconnect = l.AutoReconnect.load();
    QByteArray info(cpi::kSize, '\0');
    const quint8 hw = at(4);
    if (hw == 3 || hw == 5 || hw == 11) {
        // An automatic reconnect skips this, so the state of the version block survives it.
        if (!autoReconnect)
            markUnread("ParamWLe10.HWVerInfo");
        l.BlockProtocolType10.store(false);
        if (at(8) == 'D')
            setConnectInProgress(false);
        else
            l.CallAnswered.store(true);
        const int v = (at(5) << 16) | (at(6) << 8) | at(7);
        // The version ranges test the byte at 5: 0x3xxxx or 0x5xxxx selects the block protocol,
        // and hardware code 11 does so with any version.
        if (hw == 11 || (v >= 0x30000 && v < 0x40000) || (v >= 0x50000 && v < 0x60000)) {
            // The letters D and C are normal states. Another value is kept as the refusal code,
            // and processOnUiThread turns it into a message.
            a.refusalCode = (at(8) == 'D' || at(8) == 'C') ? 0 : at(8);
            l.LinkVariant.store(5);
            if (!autoReconnect)
                l.GprsSessionStarted.store(false);
            const bool large = hw == 11 || VersionFeature10(v, 43) || (v >= 0x50000 && v < 0x60000);
            // This count sizes the event-log read of the block protocol, so it has to be right
            // before that read starts.
            l.GprsLogRecords.store(large ? 1024 : 512);
        }
        // Five hex digits: the bytes 0x03, 0x12 and 0x34 give "31234".
        a.version = QString::asprintf("%05X", unsigned(v));
        // Variant 5 can only have been set just above. Its information starts from what is already
        // stored, while variant 2 takes these fields from the reply; the bytes written after the
        // branch are replaced in both cases.
        if (l.LinkVariant.load() != 5) {
            info[3] = char(at(9));
            info[4] = char(at(10));
            for (int i = 0; i < 3; ++i)
                info[11 + i] = char(at(11 + i));
            info[15] = char(at(14));
            info[16] = char(at(15));
            info[17] = char(at(16));
            info[18] = char(at(17));
        } else {
            info = ConnectedPanelInfo();
        }
        info[14] = char(255);
        info[0] = char(at(7));
        info[1] = char(at(6));
        info[2] = char(at(7));
    } else {
        if (!autoReconnect)
            markUnread("ParamWLess.HWVerInfo");
        if (at(7) == 'D')
            setConnectInProgress(false);
        else
            l.CallAnswered.store(true);
        const int v = (at(5) << 8) | at(6);
        // The leading digit is dropped, so 0x0215 becomes "215".
        a.version = QString::asprintf("%04X", unsigned(v)).mid(1, 3);
        info[0] = char(at(6));
        info[1] = char(at(5));
        const int n = at(0) & 0x3F;
        if (n >= 8) {
            // For n above 9, n - 6 bytes follow from byte 8 on: n = 12 copies six, from bytes 8 to
            // 13 into info[2] to info[7]. The cap of 22 makes info[23] the last one written.
            const int k = std::min(n > 9 ? n - 6 : 3, 22);
            for (int i = 0; i < k; ++i)
                info[2 + i] = char(at(8 + i));
        }
    }
    SetConnectedPanelInfo(info);
    return a;
}

// Types without a rule of their own keep the level that was current.
int versionLevel(int type, const QString& version, int current)
{
    switch (type) {
    case 1: return QuimboVersionLevel(version);
    case 4:
    case 7:
    case 8:
    case 9: return VersionLevelVesko(version, type);
    case 6: return VersionLevel6(version);
    case 10: return VersionLevel10(version);
    case 15: return VersionLevel15(version);
    default: return current;
    }
}

// Returns true when the reply is not accepted or the panel is refused, and false once the panel is
// identified. The order matters: the type must be known before the version text is finished, and
// both must be stored before poll parameters are set.
bool processOnUiThread(const QByteArray& r)
{
    LinkState& l = Link();
    // The clamp turns the -1 of an empty reply into 0 and limits the dump to 15 bytes after the
    // header.
    ShowBlockHex(r.isEmpty() ? 0 : quint8(r[0]), reinterpret_cast<const unsigned char*>(r.constData()) + 1,
                 std::clamp(int(r.size()) - 1, 0, 15));
    const int variant = l.LinkVariant.load();
    Answer a;
    switch (variant) {
    case 0:
    case 3: a = readFramedAnswer(l, r, variant); break;
    case 1: a = readCellularAnswer(l, r); break;
    case 2: a = readWirelessAnswer(l, r); break;
    default: break;
    }
    if (!a.accepted)
        return true;

    l.ClearErrors();
    // "HN001E01" gives the key HN, while a short version with hardware code 05 gives 0x05.
    const QString key = (a.version.size() == 8 || a.version.startsWith(QLatin1String("OC R")))
                            ? a.version.left(2)
                            : QStringLiteral("0x") + a.hwcode;
    QString name = QStringLiteral("Unknown");
    // Cleared before the lookup, so a type that no case below accepts remains -1 and is refused
    // further down.
    l.LinkPanelType.store(-1);
    l.PollFamily.store(-1);
    const int type = panelTypeOfKey(key);
    QString version = a.version;
    LinkDataServices* data = LinkDataService();
    QString typeName;
    if (data && data->PanelTypeName(type, &typeName)) {
        name = typeName;
        // Type 11 keeps its skip ranges over an automatic reconnect. The later step that loads new
        // ranges leaves type 11 out as well.
        if (!(type == 11 && l.AutoReconnect.load()))
            l.SkipRanges.Set(StringList());
        const int linkVariant = l.LinkVariant.load();
        switch (type) {
        case 0:
        case 13:
            break;
        case 2:
        case 5:
        case 12:
        case 14: {
            setItemCount("ParameterTarsel.StaZLCD", 32);
            setItemCount("ParameterTarsel.StaSOper", 4);
            l.LinkPanelType.store(type);
            const LinkWindowServices* window = LinkWindowService();
            // Type 14 is the one in this group with a choice of variants; the window's cellular
            // dialling option decides between 1 and 3.
            if (type == 14)
                l.LinkVariant.store(window && window->CellularDialChecked() ? 1 : 3);
            else
                l.LinkVariant.store(0);
            l.PollFamily.store(2);
            break;
        }
        case 3: {
            int zones = 24;
            if (linkVariant == 1) {
                // The panel names its zone count in two characters; the zone rows and the status
                // have room for 32 zones, so a count beyond that (or none) means 32.
                bool ok = false;
                zones = r.mid(12, 2).toInt(&ok);
                if (!ok || zones < 1 || zones > 32)
                    zones = 32;
            } else {
                l.LinkVariant.store(0);
            }
            setItemCount("ParameterTarsel.StaZLCD", zones);
            CommLog("Home network CP with %d zones connected\n", zones);
            l.LinkPanelType.store(3);
            l.PollFamily.store(2);
            break;
        }
        default: {
            const bool wireless = type == 6 || type == 10 || type == 11 || type == 15;
            const bool framed = type == 1 || type == 4 || type == 7 || type == 8 || type == 9;
            // The type must fit the variant the answer came over: wireless types need 2 or 5,
            // framed ones 0. A mismatch leaves the type at -1, and the panel is reported as
            // unsupported.
            if ((wireless && (linkVariant == 2 || linkVariant == 5)) || (framed && linkVariant == 0)) {
                l.LinkPanelType.store(type);
                l.PollFamily.store(1);
                // readWirelessAnswer has cleared this flag for hardware codes 3, 5 and 11, so it
                // is raised anew for type 10 under the block protocol.
                if (type == 10 && linkVariant == 5)
                    l.BlockProtocolType10.store(true);
                // "31234" becomes "3.1234" and, for types 10 and 15, "3.12.34"; a type 6 version
                // "215" becomes "2.15".
                if (wireless && !version.isEmpty()) {
                    version.insert(1, QLatin1Char('.'));
                    if ((type == 10 || type == 15) && version.size() >= 4)
                        version.insert(4, QLatin1Char('.'));
                }
            }
            break;
        }
        }
    }
    // Eight-character versions already carry their key. Others get an S, and outside poll family 1
    // the hardware code too: "201" with code 05 becomes "H05 S201", whereas "3.12.34" becomes
    // "S3.12.34".
    if (version.size() != 8) {
        version.prepend(QLatin1Char('S'));
        if (l.PollFamily.load() != 1)
            version.prepend(QStringLiteral("H") + a.hwcode + QLatin1Char(' '));
    }

    const QString connectText = message(33, "Connect: ? on line. Version:");
    if (NotifyNotCancelled()) {
        // The cancel button is hidden once connecting is over; after an answer that leaves it in
        // progress the button stays.
        if (TspeNotify* notify = speNotify(); notify && !connectInProgress())
            notify->stdCancelBtn->hide();
        SetNotifyText(FillMsg(connectText, CPModelName(name, l.LinkPanelType.load(), version)) + QLatin1Char(' ') +
                      version);
    }
    if (!a.refusalText.isEmpty()) {
        showPendingMessage(a.refusalText);
        // Forces the refusal branch below, even if the panel type itself was recognised.
        l.LinkPanelType.store(-1);
    }

    if (a.refusalCode != 0 || l.LinkPanelType.load() == -1) {
        // Code 248 points to the access code and any other code to an unavailable panel. Without a
        // code the type or version is reported as not supported.
        QString text;
        if (a.refusalCode == 248)
            text = message(114, "Authorization failed. Check Pravel Access Code.");
        else if (a.refusalCode != 0)
            text = message(113, "Control Panel is not available.");
        else
            text = message(73, "Connected Control Panel (Version) is not supported.");
        CommLog("Panel refused: hardware key \"%s\", version \"%s\", panel type %d.\n", qUtf8Printable(key),
                qUtf8Printable(version), type);
        // The strings are captured by value, so the lambda does not depend on the locals of this
        // call.
        WithLinkWindow([key, version](LinkWindowServices& w) {
            w.SetConnectionStatus(QStringLiteral("Not supported: key %1, version %2").arg(key, version));
        });
        showPendingMessage(text);
        // Uses up the reconnects and puts the error count at its limit, so a refused panel is not
        // treated like a passing link error.
        l.ReconnectsLeft.store(0);
        l.ErrorCount.store(l.MaxSubSeqErrs.load());
        return true;
    }

    const int identified = l.LinkPanelType.load();
    l.PanelIdentified.store(true);
    // Has to be stored before SetPollParameters, since UpdateConnectedCPInfo reads the version
    // from here.
    l.FirmwareVersionText.Set(version.toLatin1());
    if (identified != 10 && identified != 15)
        SetPollParameters();
    // The ranges are emptied first, so without a data service none are left from an earlier panel.
    if (identified != 11) {
        l.SkipRanges.Set(StringList());
        if (data)
            l.SkipRanges.Set(data->DownloadHoles(version, identified));
    }
    // Keeps the message up to and including its first colon. With the English text and version
    // S3.12.34 this shows "Connect: S3.12.34"; a text without a colon leaves only a blank and the
    // version.
    const QString status = connectText.left(connectText.indexOf(QLatin1Char(':')) + 1) + QLatin1Char(' ') + version;
    WithLinkWindow([status](LinkWindowServices& w) { w.SetConnectionStatus(status); });
    l.PanelVersionLevel.store(versionLevel(identified, version, l.PanelVersionLevel.load()));
    if (data)
        data->NoteIdentifiedVersion(version);
    return false;
}

// One part of the connected-panel description: ItemCount x ItemOffset bytes of a parameter,
// from its address in the image, appended at offset.
int appendPart(QByteArray& description, int offset, const QByteArray& image, const TParameter* p, int entries = -1,
               int padTo = -1)
{
    if (!p)
        return offset;
    // A negative item offset counts as 0, so such a parameter adds no bytes.
    const int step = std::max(p->ItemOffset(), 0);
    const int count = entries < 0 ? p->ItemCount() : entries;
    const int bytes = step * count;
    const int from = p->Address();
    for (int i = 0; i < bytes && offset + i < description.size(); ++i) {
        const int at = from + i;
        description[offset + i] = at >= 0 && at < image.size() ? image[at] : ' ';
    }
    // Blanks fill the part up to padTo entries. With 15 bytes an entry, 30 entries and padTo 34,
    // 450 bytes are copied and 60 blanks follow.
    const int total = padTo > 0 ? std::max(bytes, step * padTo) : bytes;
    for (int i = bytes; i < total && offset + i < description.size(); ++i)
        description[offset + i] = ' ';
    // Moves on by the full size even when the description was too short to take it, so later parts
    // keep their offsets.
    return offset + total;
}

// Builds the text block that names the panel's devices, part after part, from the customer's
// stored image. Some parameters of the older map get their address from the running offset, so the
// order of the parts is the layout itself: inserting or moving one shifts everything behind it.
void updateWirelessInfo(int type, const QString& linkVersion)
{
    LinkDataServices* data = LinkDataService();
    const bool newest = type == 10 || type == 15;
    TDataInfo* info = component<TDataInfo>("ParamWLess.ConCPInfo");
    auto* older = FindParamModule(QStringLiteral("ParamWLess"));
    auto* newestMap = FindParamModule(QStringLiteral("ParamWLe10"));
    const auto param = [](QObject* map, const char* name) {
        return qobject_cast<TParameter*>(FindModuleComponent(map, QString::fromLatin1(name)));
    };
    QObject* map = newest ? newestMap : older;

    bool allowed = true;
    // For type 6 the stored image is used only if the connected and the stored version agree on
    // features 15 and 18.
    if (type == 6 && data) {
        const QString stored = data->CustomerVersion();
        allowed = VersionFeature(linkVersion, 15, 6) == VersionFeature(stored, 15, 6) &&
                  VersionFeature(linkVersion, 18, 6) == VersionFeature(stored, 18, 6);
    }
    if (TParameter* oper = param(older, "StatOper"))
        oper->SetBoolinMask(newest ? QStringLiteral("00001111") : QStringLiteral("00000111"));
    if (!info)
        return;
    // Starts as blanks, so whatever no part fills, or the whole block when the image cannot be
    // used, reads as empty text.
    QByteArray description(std::max(info->Length(), 0), ' ');
    const auto* image = component<TDataInfo>("Data1.ParData");
    // The image is used only for a loaded customer whose panel type equals the connected one.
    const bool fromImage = allowed && data && data->CurrentCustomerId() != 0 && data->CustomerPanelType() == type &&
                           image && image->HasBuffer() && map;
    if (fromImage) {
        const QByteArray bytes = image->Buffer();
        const QString stored = data->CustomerVersion();
        const bool f63and68 = newest && VersionFeature(stored, 63, type) && VersionFeature(stored, 68, type);
        const TParameter* zoneNames = param(map, "ZoLCD");
        // The newest types get exactly 34 zone entries, cut or padded, so the parts behind start
        // at the same offset whatever the item count.
        int at = appendPart(description, 0, bytes, zoneNames,
                            newest && zoneNames ? std::min(zoneNames->ItemCount(), 34) : -1, newest ? 34 : -1);
        int keyFobs = -1;
        // Type 11 takes the number of key fobs from its own module but their bytes from the common
        // map.
        if (type == 11) {
            if (const TParameter* krv = param(FindParamModule(QStringLiteral("ParamWLessKRV")), "DeKFDesc"))
                keyFobs = krv->ItemCount();
        }
        at = appendPart(description, at, bytes, param(map, "DeKFDesc"), keyFobs);
        at = appendPart(description, at, bytes, param(map, "DeKPad"));
        TParameter* smartKeys = param(map, "DeSmKey");
        at = appendPart(description, at, bytes, smartKeys, f63and68 ? 12 : -1);
        if (f63and68) {
            TParameter* sirens = param(map, "DeWSir");
            if (smartKeys && smartKeys->ItemCount() >= 12)
                at = appendPart(description, at, bytes, sirens);
            else if (sirens)
                at = appendPart(description, at, QByteArray(), sirens);
        }
        // The address becomes an offset into this description, so it must be taken just before the
        // part it points at is appended.
        if (TParameter* haDesc = param(older, "StaHADesc"))
            haDesc->SetAddress(at);
        at = appendPart(description, at, bytes, param(map, "DeHADesc"));
        if (type == 10 && VersionFeature(stored, 63, type) && VersionFeature(stored, 76, type))
            at = appendPart(description, at, bytes, param(map, "SyPGMDesc"));
        if (type == 11 || (type == 6 && VersionFeature(linkVersion, 15, 6))) {
            at = appendPart(description, at, bytes, param(older, "DeWLRep"));
        } else if (newest) {
            at = appendPart(description, at, bytes, param(newestMap, "DeWLRep"));
            if (VersionFeature(stored, 66, type))
                at = appendPart(description, at, bytes, param(newestMap, "DeWLExp"));
        }
        if (TParameter* rdDes = param(older, "StaRDDes"))
            rdDes->SetAddress(at);
        const TParameter* regType = param(map, "RegDType");
        const TParameter* zones = param(map, "RNZone");
        if (regType && zones) {
            // The size comes from RegDType, but the bytes come from the address of RNZone.
            const int count = regType->ItemCount() * regType->ItemOffset();
            for (int i = 0; i < count && at + i < description.size(); ++i) {
                const int from = zones->Address() + i;
                description[at + i] = from >= 0 && from < bytes.size() ? bytes[from] : ' ';
            }
        }
        if (newest) {
            TDataInfo* sensors = component<TDataInfo>("ParamWLe10.SensorsInfo");
            int address = 0;
            if (sensors && sensors->TryAddressValue(address) && address >= 0) {
                const int size = int(sensors->ByteSizeFor(sensors->Length()));
                // A piece cut short by the end of the image is filled up with zeros to the full
                // size.
                sensors->SetBuffer(bytes.mid(address, size).leftJustified(size, '\0'));
            }
        }
    } else if (type == 6 || type == 11) {
        // Without a usable image only the address of StaRDDes is set, taken from the module that
        // fits the panel's version: feature 18 is tested before 15, and the original map is the
        // last choice.
        const TParameter* source = nullptr;
        if (type == 11 || VersionFeature(linkVersion, 18, 6))
            source = param(FindParamModule(QStringLiteral("ParamWLess211")), "StarDDes211");
        else if (VersionFeature(linkVersion, 15, 6))
            source = param(FindParamModule(QStringLiteral("ParamWLess207")), "StarDDes207");
        else
            source = param(FindParamModule(QStringLiteral("ParamOrigWLess")), "StaRDDesOrig");
        if (!source)
            source = param(older, "StarDDes211");
        TParameter* rdDes = param(older, "StaRDDes");
        if (rdDes && source)
            rdDes->SetAddress(source->Address());
    }
    info->SetBuffer(description);

    const LinkWindowServices* window = LinkWindowService();
    // The status parameters take over the character conversion of the zone names, so that both
    // show text alike. The newest map is the source once its screen exists.
    const TParameter* zoneNames = param(window && window->NewestWirelessScreenExists() ? newestMap : older, "ZoLCD");
    if (zoneNames) {
        const StringList conversion = zoneNames->CharConvert();
        for (const char* name : {"StaZLCD", "StaRDDes", "StaHADesc", "StarDDes207", "StarDDes211", "StaRDDesOrig"}) {
            if (TParameter* p = param(older, name))
                p->SetCharConvert(conversion);
        }
        if (TParameter* p = param(FindParamModule(QStringLiteral("ParamWLess207")), "StarDDes207"))
            p->SetCharConvert(conversion);
        if (TParameter* p = param(FindParamModule(QStringLiteral("ParamWLess211")), "StarDDes211"))
            p->SetCharConvert(conversion);
        if (TParameter* p = param(FindParamModule(QStringLiteral("ParamOrigWLess")), "StaRDDesOrig"))
            p->SetCharConvert(conversion);
    }
}

}  // namespace

// The result is exactly kSize bytes, padded with zeros or cut, so callers can index the fixed
// positions without testing the size.
QByteArray ConnectedPanelInfo()
{
    return Link().ConnectedPanelInfo.Get().leftJustified(cpi::kSize, '\0', true);
}

void SetConnectedPanelInfo(const QByteArray& info)
{
    Link().ConnectedPanelInfo.Set(info.leftJustified(cpi::kSize, '\0', true));
}

// The request for variant 1 depends on whether the call has been answered, and the reply reader
// tests the same state, so CallAnswered must not change between the two.
void SendIdentRequest()
{
    LinkState& l = Link();
    QByteArray data = l.PanelAccessCode();
    // A link that has moved to the block protocol goes back to variant 2, because identification
    // is done with the wireless request; the reply may raise it to 5 again.
    if (l.LinkVariant.load() == 5)
        l.LinkVariant.store(2);
    // The pending command is sent as it stands for a variant that has no case below.
    QByteArray command = l.PendingCommand.Get();
    switch (l.LinkVariant.load()) {
    case 0:
    case 3: command = "DP"; break;
    case 1: {
        const LinkWindowServices* w = LinkWindowService();
        command = QByteArray(1, (w && w->DialOnesChecked() && !l.CallAnswered.load()) ? char(0x20) : char(0x00));
        break;
    }
    case 2:
        data += "QZ";
        command = "PS";
        break;
    default: break;
    }
    SendRequest(command, data);
}

bool ProcessIdentReply()
{
    const QByteArray reply = Link().UnitBytes(Link().Reply());
    // Starts as true, so the reply counts as refused unless processOnUiThread says otherwise. The
    // lambda writes to this local, so the call has to finish before the return.
    bool refused = true;
    CallSynchronized([&] { refused = processOnUiThread(reply); });
    return refused;
}

// Chooses the poll count, acknowledge address and status length by panel type; type 10, for
// example, gets 2 and 54. An unknown type keeps count at -1 and leaves the stored values alone.
void SetPollParameters()
{
    CallSynchronized([] {
        LinkState& l = Link();
        int base = 8192;
        int count = -1;
        int ack = 0;
        int statusLength = 0;
        switch (l.LinkPanelType.load()) {
        case 1: case 4: case 7: case 8: case 9: count = 1; ack = 4096; statusLength = 12; break;
        case 2: case 3: case 5: count = 5; statusLength = 79; break;
        case 12: case 14: count = 1; statusLength = 79; break;
        case 6: case 10: case 11: case 15: count = 2; statusLength = 54; break;
        default: break;
        }
        TDataInfo* status = component<TDataInfo>("Data1.Status");
        if (count > 0) {
            l.PollBase.store(base);
            l.PollCount.store(count);
            l.WriteAckAddress.store(ack);
            if (status)
                status->SetLength(statusLength);
        }
        UpdateConnectedCPInfo();
        l.PollAddress.store(l.PollBase.load());
        // Allocated after the length has been set, so that the buffer has the size of this panel's
        // status.
        if (status)
            status->Allocate(status->Length());
    });
}

void UpdateConnectedCPInfo()
{
    CallSynchronized([] {
        const LinkState& l = Link();
        const int type = l.LinkPanelType.load();
        if (type == 2 || type == 3 || type == 5 || type == 12 || type == 14) {
            // The zone block is the start of the image: 160 bytes for type 14 and 128 for the
            // others. It is zeros without a loaded customer, and a shorter image is filled up with
            // zeros.
            const int count = type == 14 ? 160 : 128;
            QByteArray bytes(count, '\0');
            const LinkDataServices* data = LinkDataService();
            const auto* image = component<TDataInfo>("Data1.ParData");
            if (data && data->CurrentCustomerId() != 0 && image && image->HasBuffer())
                bytes = image->Buffer().left(count).leftJustified(count, '\0');
            if (auto* zones = component<TDataInfo>("ParameterTarsel.ZoneInfo"))
                zones->SetBuffer(bytes);
        } else if (type == 6 || type == 10 || type == 11 || type == 15) {
            updateWirelessInfo(type, QString::fromLatin1(l.FirmwareVersionText.Get()));
        }
    });
}

// Spreads the bits of a and b over one status byte per partition. The low half of a gives bit 0,
// its high half bit 1, and the low half of b bit 3. With a = 0x21, partition 0 gets bit 0 and
// partition 1 gets bit 1. Bits not assigned here keep what out held before.
void BuildPartitionStatus(quint8 a, quint8 b, quint8 out[4])
{
    const LinkState& l = Link();
    const int type = l.LinkPanelType.load();
    const bool blockProtocol = l.LinkVariant.load() == 5;
    const QString version = QString::fromLatin1(l.FirmwareVersionText.Get());
    const bool bit2Rule = (type == 10 && (VersionFeature(version, 29, 10) || blockProtocol)) || (type == 15 && blockProtocol);
    const quint8 features1 = quint8(ConnectedPanelInfo()[cpi::FeatureBytes + 1]);
    const auto statusByte = LinkExtension().GprsStatusByte;
    for (int i = 0; i < 4; ++i) {
        const auto setBit = [&](int bit, bool on) { out[i] = quint8(on ? (out[i] | (1 << bit)) : (out[i] & ~(1 << bit))); };
        setBit(0, (a >> i) & 1);
        setBit(1, (a >> (i + 4)) & 1);
        // The feature bit works inverted: a set bit clears bit 2. Under the block protocol only
        // partition 0 can have it set.
        if (bit2Rule)
            setBit(2, !((blockProtocol && i > 0) || ((features1 >> i) & 1)));
        // The extension's function may be absent; bits 4 and 5 then stay as they were.
        if (blockProtocol && statusByte) {
            setBit(4, (statusByte(7, 3) >> i) & 1);
            setBit(5, (statusByte(13, 2) >> i) & 1);
        }
        setBit(3, (b >> i) & 1);
    }
}

}  // namespace pravel
