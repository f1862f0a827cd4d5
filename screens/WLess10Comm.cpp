// The Communications page of the newest wireless screen: the central-station grid with its
// protocol, interface and account rules, the packed call-continue and call-attempt bits, and
// the address check of the Internet page.
//
// The protocol and interface lists are shared by several editors (the grid's columns, the
// remote-programming, service, speed-dial and voice-message interfaces); each editor fits them
// to what it may choose when it is entered, so between two entries they show what the last one
// left.

#include "screens/WLess10.h"

#include "foundation/Messages.h"
#include "foundation/Services.h"
#include "foundation/Utils.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "screens/WLe10Temp.h"

namespace pravel {

namespace {

// Codes of the reporting protocols.
enum Protocol : int {
    // The codes are the values that entries are found and deleted by, not positions in a list, so
    // they stay valid when a list has lost some of its lines.
    kSmsSia = 0,
    kSmsFollowMe = 2,
    kContactId = 3,
    kIp = 5,
    kVoiceReport = 6,
    kSmsContactId = 7,
};

// Columns of the grid as its handlers know them.
enum Column : int {
    kColTel = 1,
    kColProtocol = 2,
    kColInterface = 3,
    kColAccount = 4,
    kColFifth = 5,  // call continue, or the account type in the GPRS layout
    kColAttempts = 6,
};

// Interface lines: GSM, PSTN, GPRS (or the TU interface), LAN, WiFi.
constexpr int kIfLan = 3;
// Like kIfLan, this is an entry value for DeleteEntryByValue; the entry's position shifts as soon
// as an earlier line is dropped.
constexpr int kIfWiFi = 4;

constexpr int kMsgIncorrectIp = 115;

// Contact ID and voice report are the two codes left out. CommunSetText locks the interface of a
// data protocol, except for IP when there is a LAN or WiFi box to choose.
bool dataProtocol(int code)
{
    return code == kSmsSia || code == kSmsFollowMe || code == kIp || code == kSmsContactId;
}

bool contactIdProtocol(int code)
{
    return code == kContactId || code == kSmsContactId;
}

// A missing widget counts as hidden, so callers need no null test. isHidden looks at the widget's
// own flag, so a control on a tab page in the background still counts as shown.
bool hiddenWidget(const QWidget* w)
{
    return !w || w->isHidden();
}

// An index outside the list is ignored, so a list that is already short passes through unchanged.
void dropLine(StringList& lines, int at)
{
    if (at >= 0 && at < lines.Count())
        lines.Delete(at);
}

void keepFirst(StringList& lines, int count)
{
    while (lines.Count() > count)
        lines.Delete(lines.Count() - 1);
}

// The parameter a column of the grid shows (grid column 1 is the chain's first).
TParameter* columnParam(const TParamGrid* g, int col)
{
    // Columns count from 1 and the vector from 0. A null grid or a column out of range gives null.
    return g && col >= 1 && col <= g->ColParams().size() ? g->ColParams()[col - 1] : nullptr;
}

}  // namespace

void TpanWLess_10::addCommHandlers(HandlerTable& h)
{
    // The names are plain text that the compiler cannot check against the methods, so a renamed
    // handler needs its string looked at too.
    AddHandler(h, QStringLiteral("CommunSelectCell"), &TpanWLess_10::CommunSelectCell);
    AddHandler(h, QStringLiteral("CommunBeforeSetText"), &TpanWLess_10::CommunBeforeSetText);
    AddHandler(h, QStringLiteral("CommunBeforeUpdate"), &TpanWLess_10::CommunBeforeUpdate);
    AddHandler(h, QStringLiteral("CommunSetText"), &TpanWLess_10::CommunSetText);
    AddHandler(h, QStringLiteral("VoiceMessGrdEnter"), &TpanWLess_10::VoiceMessGrdEnter);
    AddHandler(h, QStringLiteral("InCPIDBeforeUpdate"), &TpanWLess_10::InCPIDBeforeUpdate);
    AddHandler(h, QStringLiteral("InPrIPAddrBeforeUpdate"), &TpanWLess_10::InPrIPAddrBeforeUpdate);
}

// Refits the shared lists to the row being entered. CommunSetText also calls it after a protocol
// change in row 1, so it must work from the stored protocol and not from the editor.
void TpanWLess_10::CommunSelectCell(QObject* sender, int col, int row, bool&)
{
    TParamGrid* g = gridOf(sender) ? gridOf(sender) : grid("Commun");
    TParameter* prot = mapParam("CoProt");
    if (!g || !prot || row < 1)
        return;

    if (col == kColAccount) {
        EditMessages[EditMessageCount] = Msg(2);
        // Contact ID carries no digit A: it stands for 0 there.
        const QString range = contactIdProtocol(prot->GetIntValue(row)) ? QStringLiteral("[0-9],[B-F]")
                                                                         : QStringLiteral("[0-9],[A-F]");
        if (TParameter* account = mapParam("CoAccount"))
            account->SetRange(StringList{range});
        g->PEditor()->setToolTip(QStringLiteral("Character Range: ") + range);
    }

    TParameter* interf = mapParam("CoInterf");
    // The list is refilled whichever column was entered, because the deletions below count lines
    // from a full list and an earlier entry may have left it short.
    FillInterfaceList(interf);
    if (interf) {
        StringList& lines = interf->LookUpListRef();
        const bool noGprsBox = hiddenWidget(widget("GroupBoxGRPS"));
        if (sigDevFlag_) {
            // The higher index goes first so that 2 still means the same line afterwards. Of five
            // lines A B C D E, row 1 keeps A B C E and a later row keeps A B E.
            dropLine(lines, 3);
            if (row > 1)
                dropLine(lines, 2);
        } else if (row > 1 || prot->GetIntValue(1) != kIp) {
            // Only row 1 with the IP protocol may go beyond the first two interfaces. Without the
            // GPRS box the GPRS layout loses the first of these as well, which leaves one.
            keepFirst(lines, 2);
            if (GprsLayout() && noGprsBox)
                dropLine(lines, 0);
        } else if (!Loading()) {
            if (GprsLayout()) {
                dropLine(lines, 0);
                dropLine(lines, 0);
                if (hiddenWidget(widget("GroupBoxLAN")))
                    DeleteEntryByValue(&lines, kIfLan);
                if (hiddenWidget(widget("InWFiGrp")))
                    DeleteEntryByValue(&lines, kIfWiFi);
            } else {
                keepFirst(lines, 2);
            }
        }
    }

    if (col == kColProtocol && !Loading()) {
        FillProtocolList();
        StringList& lines = prot->LookUpListRef();
        if (GprsLayout() && hiddenWidget(widget("GroupBoxGRPS"))) {
            for (int code : {kSmsSia, kSmsFollowMe, kSmsContactId})
                DeleteEntryByValue(&lines, code);
        }
        // Row 1 cannot be a voice report and later rows cannot be IP. The interface rules rely on
        // this when they look for IP in row 1 alone.
        DeleteEntryByValue(&lines, row == 1 ? kVoiceReport : kIp);
    }
}

// Checks an edit before it is written and refuses it through SetUpdateRejected. Nothing is checked
// while a file loads, so stored values are taken as they are.
void TpanWLess_10::CommunBeforeUpdate(QObject* sender, QString& text)
{
    TParamGrid* g = gridOf(sender);
    if (!g || Loading())
        return;
    TParEdit* ed = g->PEditor();
    const int row = ed->ParamIndex();
    const int col = g->Col();

    if (col == kColProtocol) {
        const int chosen = currentValue(ed);
        TParameter* account = mapParam("CoAccount");
        // The question is needed only when the new protocol is a Contact ID one and the row's
        // account holds an A, which the range set in CommunSelectCell would no longer allow.
        if (!contactIdProtocol(chosen) || !account || !readItem(account, row).contains(QLatin1Char('A')))
            return;
        // 6 is the Yes answer of the message box; any other answer keeps the old protocol and the
        // account.
        if (MsgBox(Msg(16), QString(), MB_YESNO | MB_ICONQUESTION) != 6) {
            ed->SetUpdateRejected(true);
            return;
        }
        // The account is emptied, then read back for the cell, so that the grid shows the stored
        // form of the empty value.
        writeItem(account, row, QString());
        g->SetEditText(kColAccount, row, readItem(account, row));
        return;
    }

    if (col == kColFifth && GprsLayout() && columnParam(g, kColFifth) == mapParam("CoAccType") &&
        currentValue(ed) == 1) {
        TParameter* type = mapParam("CoAccType");
        TParameter* prot = mapParam("CoProt");
        TParameter* tel = mapParam("CoTel");
        bool primaryBefore = false;
        // Type 1 needs an earlier row of type 0 that is not a voice report and has a telephone or
        // uses IP, which needs none. Row 1 has no earlier row and is refused. Row 2 is refused too
        // if row 1 is Contact ID with a blank telephone.
        for (int i = 1; i < row && !primaryBefore; ++i) {
            const int protocol = prot ? prot->GetIntValue(i) : -1;
            const bool reaches = !readItem(tel, i).trimmed().isEmpty() || protocol == kIp;
            primaryBefore = type->GetIntValue(i) == 0 && protocol != kVoiceReport && reaches;
        }
        if (!primaryBefore) {
            MsgBox(Msg(20), QString(), MB_OK | MB_ICONINFORMATION);
            ed->SetUpdateRejected(true);
        }
        return;
    }

    // Two asterisks in a row are refused in a telephone while TimeForm is shown; a single one
    // passes.
    if (col == kColTel && !hiddenWidget(widget("TimeForm")) && text.contains(QStringLiteral("**"))) {
        MsgBox(Msg(12), QString(), MB_OK | MB_ICONINFORMATION);
        ed->SetUpdateRejected(true);
    }
}

void TpanWLess_10::CommunBeforeSetText(QObject*, int paramCol, int, QString& text)
{
    // Without the SMS centre the panel shows an empty account as zeros.
    if (paramCol == kColAccount - 1 && text.isEmpty() && hiddenWidget(widget("SMSCeGB")))
        text = QStringLiteral("00000000");
}

// Follows an edit through the rest of the grid. A protocol change refits the row's interface,
// account type and enabled cells; a call-continue or attempts change is packed from Temp into
// ParData.
void TpanWLess_10::CommunSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (!g || g->Busy())
        return;
    TParEdit* ed = g->PEditor();
    TParameter* p = ed->Parameter();
    const int row = ed->ParamIndex();
    TParameter* prot = mapParam("CoProt");
    if (!p)
        return;

    if (p == prot) {
        TParameter* cms = mapParam("FaCMSRep");
        const bool cmsMode = isT10Zyb_ && !hiddenWidget(widget("FaCMSRep")) && cms && cms->GetIntValue(1) == 1;
        // The old protocol is read before UpdateParamValue, which would otherwise make it equal to
        // the chosen one and hide the change from the tests below.
        const int old = prot->GetIntValue(row);
        const int chosen = currentValue(ed);
        const bool data = dataProtocol(chosen);
        // Only a choice still to be taken is an edit: the editor showing the stored protocol
        // (moved onto the cell, or shown again after the write) changes nothing.
        if (!Loading() && ed->Modified()) {
            if (row == 1) {
                // Row 1 is written first because CommunSelectCell fits the interface list by the
                // stored protocol. The line count below is then that of the new list.
                ed->UpdateParamValue();
                bool canSelect = true;
                CommunSelectCell(g, kColProtocol, 1, canSelect);
            }
            TParameter* interf = mapParam("CoInterf");
            if (interf) {
                const int count = interf->LookUpList().Count();
                int line = FindEntryByValue(&interf->LookUpList(), interf->GetIntValue(row));
                if (data && chosen != kIp)
                    line = 0;
                else if (line < 0 || line >= count || (old == kIp && chosen != kIp))
                    line = 0;
                if (chosen == kIp) {
                    if (!GprsLayout())
                        line = 2;
                    else if (chosen != old)
                        line = DefaultIpInterfaceIndex();
                }
                // A list shorter than the line wanted keeps the row on its first line.
                if (line >= count)
                    line = 0;
                if (count > 0) {
                    writeLine(interf, row, line);
                    g->SetEditText(kColInterface, row, readItem(interf, row));
                }
            }
            TParameter* type = mapParam("CoAccType");
            // Row 1 goes back to type 0 after a protocol edit. Being first, it has no earlier row
            // to back up, the condition CommunBeforeUpdate sets for type 1.
            if (row == 1 && type && columnParam(g, kColFifth) == type && type->GetIntValue(1) != 0) {
                writeLine(type, 1, FindEntryByValue(&type->LookUpList(), 0));
                g->SetEditText(kColFifth, 1, readItem(type, 1));
            }
        }
        const bool repaint = !Loading();
        const bool gprsBox = !hiddenWidget(widget("GroupBoxGRPS"));
        const bool ipBox = !hiddenWidget(widget("GroupBoxLAN")) || !hiddenWidget(widget("InWFiGrp"));
        const bool voice = chosen == kVoiceReport;
        // The enabled cells are set while loading too, unlike the edits above. Only the last call
        // passes repaint, after the other four cells of the row are settled.
        g->CellSetEnabled(kColTel, row, chosen != kIp, false);
        g->CellSetEnabled(kColInterface, row, gprsBox && (!data || (chosen == kIp && ipBox)), false);
        g->CellSetEnabled(kColAccount, row, !cmsMode && !voice, false);
        // In the GPRS layout the fifth column is the account type, which is locked for row 1 and
        // for voice reports; in the other layout it stays open.
        g->CellSetEnabled(kColFifth, row, (row == 1 || voice) ? !GprsLayout() : true, false);
        g->CellSetEnabled(kColAttempts, row, !voice, repaint);
        return;
    }

    if (Loading())
        return;
    TDataInfo* image = Block(QStringLiteral("ParData"));
    TDataInfo* temp = Block(QStringLiteral("Temp"));
    if (!image || !temp || !image->HasBuffer() || !temp->HasBuffer())
        return;
    const wle10::BitAddresses& a = wle10::Addresses();
    // Temp items of the three lines: call continue in bit 0, the attempts in bits 3 to 6.
    const auto tempByte = [&](const TParameter* q, int line) {
        const int at = q->Address() + line - 1;
        return temp->Contains(at, 1) ? int(temp->Bytes()[at]) : 0;
    };
    if (p->objectName() == QLatin1String("CoCCont")) {
        if (!image->Contains(a.callCont, 1))
            return;
        uchar* b = image->Bytes() + a.callCont;
        int bits = 0;
        for (int line = 1; line <= 3; ++line)
            bits |= (tempByte(p, line) & 1) << (line - 1);
        storePacked(image, b, {uchar((b[0] & ~0x07) | bits)});
    } else if (p->objectName() == QLatin1String("CoAcRet") && !GprsLayout()) {
        if (!image->Contains(a.callAtt, 2))
            return;
        const auto attempts = [&](int line) { return (tempByte(p, line) >> 3) & 0x0F; };
        uchar* b = image->Bytes() + a.callAtt;
        // Two attempts share a byte, the earlier line in the high half. Attempts of 8, 4 and 2
        // give 84 and 2x, where x is the old low half of the second byte.
        storePacked(image, b, {uchar((attempts(1) << 4) | attempts(2)), uchar((attempts(3) << 4) | (b[1] & 0x0F))});
    }
}

// Writes the bytes but marks the block modified only if one of them differs. The caller must have
// checked with Contains that the whole run fits.
void TpanWLess_10::storePacked(TDataInfo* image, uchar* at, std::initializer_list<uchar> bytes)
{
    bool changed = false;
    for (const uchar b : bytes) {
        changed = changed || *at != b;
        *at++ = b;
    }
    if (changed)
        image->SetModified(true);
}

void TpanWLess_10::InCPIDBeforeUpdate(QObject*, QString&)
{
    // The alarm-server identifier and password go to the panel as typed.
}

void TpanWLess_10::InPrIPAddrBeforeUpdate(QObject* sender, QString& text)
{
    const QString padded = PaddedIpAddress(text);
    // An empty result means the text is not an address. Otherwise the padded form replaces what
    // was typed, so the value goes on with a fixed width of 15 characters.
    if (!padded.isEmpty()) {
        text = padded;
        return;
    }
    if (auto* e = qobject_cast<TParEdit*>(sender))
        e->SetUpdateRejected(true);
    MsgBox(MessageOr(kMsgIncorrectIp, QStringLiteral("Incorrect IP address.")), QString(), MB_OK | MB_ICONINFORMATION);
}

QString TpanWLess_10::PaddedIpAddress(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return QString();
    QStringList out;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        // Signs are refused by name because +5 and -0 would parse as numbers within the range. An
        // empty part, as in 1..2.3, fails as well.
        if (part.isEmpty() || part.size() > 3 || !ok || value < 0 || value > 255 || part.startsWith(QLatin1Char('+')) ||
            part.startsWith(QLatin1Char('-')))
            return QString();
        out.append(QString::number(value).rightJustified(3, QLatin1Char('0')));
    }
    return out.join(QLatin1Char('.'));
}

}  // namespace pravel
