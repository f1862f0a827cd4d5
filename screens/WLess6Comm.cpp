// The communication and internet pages of the older wireless screen: the protocol and the
// interface of each report line kept consistent, the account and telephone entries checked, IP
// addresses normalised, the SSL marker of the alarm server's file name, and the alarm server's
// address shown and opened.

#include "screens/WLess.h"

#include "foundation/Messages.h"
#include "foundation/Services.h"
#include "foundation/Utils.h"
#include "params/DataInfo.h"
#include "params/FieldChecks.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "platform/Shell.h"

#include <QFormLayout>
#include <QLabel>
#include <QStringList>

namespace pravel {

namespace {

constexpr int kTelephoneCol = 1;
constexpr int kProtocolCol = 2;
constexpr int kInterfaceCol = 3;
constexpr int kAccountCol = 4;
// Interface values.
constexpr int kGsm = 0;
constexpr int kPstn = 1;
constexpr int kLan = 2;
constexpr int kContactId = 3;
constexpr int kUrlLength = 100;

// The name of the lookup line of the value; empty without one.
QString nameOfValue(TParameter* p, int value)
{
    const int line = p ? FindEntryByValue(&p->GetLookUpList(), value) : -1;
    return line >= 0 ? p->GetLookUpName(line) : QString();
}

// The interface a protocol (its position in the list in force) sets on a row; -1 keeps it.
int interfaceOfProtocol(int position, int panelType, int row, bool f18)
{
    switch (position) {
    case 0:
    case 1:
    case 2:
    case 4:
        if (panelType == 11)
            return row == 1 ? kLan : kPstn;
        return kGsm;
    case kContactId:
        return panelType == 6 && f18 ? -1 : kPstn;
    case 5:
        return kLan;
    default:
        return kGsm;
    }
}

// The installer may choose the interface of a line with this protocol.
bool interfaceFree(int position, int panelType, bool f18)
{
    return panelType != 11 && (position == 1 || position == 4 || (position == kContactId && panelType == 6 && f18));
}

// The caption of the label that names an editor, without its colon; the parameter's name where
// the editor has no label.
QString captionOf(TParEdit* e)
{
    if (!e)
        return QString();
    QLabel* label = e->CaptionLabel();
    if (auto* form = e->parentWidget() ? qobject_cast<QFormLayout*>(e->parentWidget()->layout()) : nullptr; form && !label)
        label = qobject_cast<QLabel*>(form->labelForField(e));
    QString text = label ? label->text() : (e->Parameter() ? e->Parameter()->ParamName() : QString());
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

// Four decimal parts of one to three digits, each below 256, each padded to three digits;
// empty for any other entry.
QString normalisedIp(const QString& entry)
{
    const QStringList parts = entry.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return QString();
    QStringList out;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return QString();
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QString();
        }
        if (part.toInt() > 255)
            return QString();
        out.append(part.rightJustified(3, QLatin1Char('0')));
    }
    return out.join(QLatin1Char('.'));
}

}  // namespace

void TpanWLess_6::addCommHandlers(HandlerTable& h)
{
    AddHandler(h, QStringLiteral("CommunSelectCell"), &TpanWLess_6::CommunSelectCell);
    AddHandler(h, QStringLiteral("CommunBeforeSetText"), &TpanWLess_6::CommunBeforeSetText);
    AddHandler(h, QStringLiteral("CommunBeforeUpdate"), &TpanWLess_6::CommunBeforeUpdate);
    AddHandler(h, QStringLiteral("CBTelNoKeyPress"), &TpanWLess_6::CBTelNoKeyPress);
    AddHandler(h, QStringLiteral("CBTelNoSetText"), &TpanWLess_6::CBTelNoSetText);
    AddHandler(h, QStringLiteral("UsersKeyPressIn"), &TpanWLess_6::UsersKeyPressIn);
    AddHandler(h, QStringLiteral("IPAddrBeforeUpdate"), &TpanWLess_6::IPAddrBeforeUpdate);
    AddHandler(h, QStringLiteral("InterGrdSetText"), &TpanWLess_6::InterGrdSetText);
    AddHandler(h, QStringLiteral("CurURLClick"), &TpanWLess_6::CurURLClick);
    AddHandler(h, QStringLiteral("CPPWordBeforeUpdate"), &TpanWLess_6::CPPWordBeforeUpdate);
    AddHandler(h, QStringLiteral("SSLSecurityBeforeUpdate"), &TpanWLess_6::SSLSecurityBeforeUpdate);
    AddHandler(h, QStringLiteral("SSLSecurityExit"), &TpanWLess_6::SSLSecurityExit);
}

// --- report lines -------------------------------------------------------------------------------

void TpanWLess_6::CommunSelectCell(QObject* sender, int col, int row, bool&)
{
    TParamGrid* g = gridOf(sender);
    if (!g)
        return;
    const wless::Firmware fw = firmware();
    const int T = fw.panelType;
    if (col == kAccountCol) {
        EditMessages[EditMessageCount] = Msg(2);
        if (T == 6 && fw.f15) {
            TParameter* account = mapParam("CoAccount");
            const bool contactId = g->GetEditText(kProtocolCol, row) == nameOfValue(mapParam("CoProt"), kContactId);
            const QString range = QLatin1String(contactId ? "[0-9],[B-F]" : "[0-9],[A-F]");
            if (account) {
                StringList& lines = account->RangeRef();
                if (lines.IsEmpty())
                    lines.Add(range);
                else
                    lines.SetStrings(0, range);
            }
            g->PEditor()->setToolTip(QStringLiteral("Character Range: ") + range);
        }
    }
    if (col == kProtocolCol) {
        TParameter* protocols = mapParam("CoProt");
        if (protocols) {
            StringList& lines = protocols->LookUpListRef();
            lines.Clear();
            if (T == 11 && row == 1) {
                const StringList& ip = ownParam("Prot131")->LookUpList();
                if (ip.Count() > 1)
                    lines.Add(ip[1]);
            } else {
                const StringList& all = ownParam("ProtTemp")->LookUpList();
                for (int i = 0; i < all.Count(); ++i)
                    lines.Add(all[i]);
            }
        }
    }
    TParameter* interfaces = mapParam("CoInterf");
    if (!interfaces)
        return;
    StringList& lines = interfaces->LookUpListRef();
    if (col == kInterfaceCol) {
        // LAN is never chosen by hand.
        if (lines.Count() == 3)
            lines.Delete(2);
    } else if (lines.Count() == 2 && T == 11) {
        // ... but shown where the protocol set it.
        const StringList& desc = ownParam("Desc")->LookUpList();
        if (desc.Count() > 0)
            lines.Add(desc[0]);
    }
}

void TpanWLess_6::CommunBeforeSetText(QObject*, int col, int, QString& text)
{
    if (col + 1 == kAccountCol && text.isEmpty() && widget("SMSCeGB")->isHidden())
        text = QStringLiteral("00000000");
}

void TpanWLess_6::CommunBeforeUpdate(QObject* sender, QString& text)
{
    TParamGrid* g = gridOf(sender);
    if (Loading() || !g)
        return;
    TParEdit* ed = g->PEditor();
    const wless::Firmware fw = firmware();
    const int row = g->Row();
    if (g->Col() == kProtocolCol && fw.panelType == 6 && fw.f15 && currentValue(ed) == kContactId) {
        TParameter* account = mapParam("CoAccount");
        if (readItem(account, row).contains(QLatin1Char('A'))) {
            if (MsgBox(Msg(16), QString(), MB_YESNO | MB_ICONINFORMATION) != mrYes) {
                ed->SetUpdateRejected(true);
                return;
            }
            writeItem(account, row, QString());
            QString shown = readItem(account, row);
            CommunBeforeSetText(g, kAccountCol - 1, row, shown);
            g->SetEditText(kAccountCol, row, shown);
        }
    }
    if (g->Col() == kTelephoneCol && !widget("TimeForm")->isHidden() && text.contains(QStringLiteral("**"))) {
        ed->SetUpdateRejected(true);
        MsgBox(Msg(12), QString(), MB_ICONINFORMATION);
    }
}

void TpanWLess_6::CommunProtocolSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    TParameter* interfaces = mapParam("CoInterf");
    if (!g || !interfaces || g->Busy())
        return;
    const wless::Firmware fw = firmware();
    const int T = fw.panelType;
    const int row = g->Row();
    const int position = g->PEditor()->CurrentIndex();
    const bool f18 = T == 6 && fw.f18;
    const bool free = interfaceFree(position, T, f18);
    if ((!free || interfaces->GetIntValue(row) == kLan) && !Loading()) {
        const int value = interfaceOfProtocol(position, T, row, f18);
        const int line = value < 0 ? -1 : FindEntryByValue(&interfaces->GetLookUpList(), value);
        if (line >= 0) {
            writeLine(interfaces, row, line);
            g->SetEditText(kInterfaceCol, row, readItem(interfaces, row));
        }
    }
    g->CellSetEnabled(kInterfaceCol, row, free, !Loading());
}

void TpanWLess_6::refreshInterfaceCells()
{
    TParameter* protocols = mapParam("CoProt");
    if (!protocols || Commun->ColCount() <= kInterfaceCol)
        return;
    const wless::Firmware fw = firmware();
    for (int row = 1; row < Commun->RowCount(); ++row) {
        const int position = FindEntryByValue(&protocols->GetLookUpList(), protocols->GetIntValue(row));
        Commun->CellSetEnabled(kInterfaceCol, row, interfaceFree(position, fw.panelType, fw.panelType == 6 && fw.f18),
                               false);
    }
}

// --- telephone numbers ----------------------------------------------------------------------------

void TpanWLess_6::CBTelNoKeyPress(QObject* sender, QChar& key)
{
    TParamGrid* g = gridOf(sender);
    if (g && g->Col() == kAccountCol && key >= QLatin1Char('a') && key <= QLatin1Char('f'))
        key = key.toUpper();
    if ((!g || g->Col() == kTelephoneCol) && (key == QLatin1Char('p') || key == QLatin1Char('t')))
        key = key.toUpper();
}

void TpanWLess_6::CBTelNoSetText(QObject* sender)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    TParameter* p = e ? e->Parameter() : nullptr;
    if (!p)
        return;
    // The number the panel padded is cut where it ends (leading blanks are no end: the number
    // would be written empty). Cleaning it up is no edit of the installer's, so a clean image
    // stays clean.
    const QString shown = e->text();
    qsizetype lead = 0;
    while (lead < shown.size() && shown[lead] == QLatin1Char(' '))
        ++lead;
    const qsizetype blank = shown.indexOf(QLatin1Char(' '), lead);
    if (blank < 0)
        return;
    const QString number = shown.mid(lead, blank - lead);
    TDataInfo* image = p->DataInfo();
    const bool wasModified = image && image->Modified();
    writeItem(p, e->ParamIndex(), number);
    if (image && !wasModified)
        image->SetModified(false);
    e->setText(number);
}

// --- internet page ----------------------------------------------------------------------------------

void TpanWLess_6::UsersKeyPressIn(QObject*, QChar& key)
{
    if (key >= QLatin1Char('a') && key <= QLatin1Char('z'))
        key = key.toUpper();
}

void TpanWLess_6::IPAddrBeforeUpdate(QObject* sender, QString& text)
{
    const QString address = normalisedIp(text);
    if (!address.isEmpty()) {
        text = address;
        return;
    }
    auto* e = qobject_cast<TParEdit*>(sender);
    if (!e)
        return;
    e->SetUpdateRejected(true);
    const QString name = e->Parameter() ? e->Parameter()->ParamName() : QString();
    MsgBox(FillMsg(MessageOr(116, QStringLiteral("Invalid value for ?.")), name), QString(), MB_ICONINFORMATION);
}

void TpanWLess_6::InterGrdSetText(QObject*)
{
    const auto text = [this](const char* name) {
        TParEdit* e = edit(name);
        return e ? e->text() : QString();
    };
    TParEdit* sslEdit = edit("SSLSecurity");
    TParEdit* fileEdit = edit("QZASFile");
    if (!sslEdit || !fileEdit)
        return;
    // The stored file name carries the SSL state: a final "S" means SSL disabled.
    const bool sslDisabled = currentValue(sslEdit) > 0;
    const QString scheme = QLatin1String(sslDisabled ? "http://" : "https://");
    // The port shows with the leading zeros of its five digits; 0 is no port.
    QString port = text("HTTPPo");
    while (port.startsWith(QLatin1Char('0')))
        port.remove(0, 1);
    if (!port.isEmpty())
        port.prepend(QLatin1Char(':'));
    QString file = fileEdit->text();
    if (!Loading()) {
        while (file.endsWith(QLatin1Char('S')))
            file.chop(1);
        if (sslDisabled)
            file += QLatin1Char('S');
        TParameter* p = fileEdit->Parameter();
        // Only a name that changes is written: showing the page is no edit.
        if (p && readItem(p, 1) != file)
            writeItem(p, 1, file);
        fileEdit->setText(file);
    }
    if (sslDisabled && file.endsWith(QLatin1Char('S')))
        file.chop(1);
    if (auto* url = Get<QLabel>(QStringLiteral("CurURL")))
        url->setText(QStringLiteral("URL: ") + scheme + text("SiteHead") + text("SiteTail") + port + text("QZASPath") + file);
}

void TpanWLess_6::CurURLClick(QObject*)
{
    if (ParEditErrorFocus())
        return;
    InterGrdSetText(nullptr);
    auto* label = Get<QLabel>(QStringLiteral("CurURL"));
    if (!label)
        return;
    // What the panel can hold: at most 100 characters of 8 bits.
    const QString address = QString::fromLatin1(label->text().mid(5).left(kUrlLength).toLatin1());
    if (!IsWebUrl(address)) {
        MsgBox(QStringLiteral("The address '%1' is not a web address (http or https) and is not opened.").arg(address),
               QString(), MB_ICONINFORMATION);
        return;
    }
    if (!OpenUrl(address))
        MsgBox(QStringLiteral("The address '%1' could not be opened.").arg(address), QString(), MB_ICONWARNING);
}

void TpanWLess_6::CPPWordBeforeUpdate(QObject*, QString& text)
{
    text = QStringLiteral("********");
}

void TpanWLess_6::SSLSecurityBeforeUpdate(QObject* sender, QString&)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    if (portWarning_ || !e)
        return;
    // The port and the SSL state go together: the first change of either is refused once with
    // a reminder to check the other.
    e->SetUpdateRejected(true);
    const QString message = MessageOr(119, QStringLiteral("Please check if parameter '?' corresponds to parameter '?'."));
    MsgBox(FillMsg(FillMsg(message, captionOf(edit("SSLSecurity"))), captionOf(edit("HTTPPo"))), QString(),
           MB_ICONINFORMATION);
    portWarning_ = true;
}

void TpanWLess_6::SSLSecurityExit(QObject*)
{
    portWarning_ = false;
}

}  // namespace pravel
