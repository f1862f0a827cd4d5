// The event groups and the other small settings of the newest wireless screen: the report options
// of the event groups (shown through Temp and packed back), the groups per account with the
// clearing of a line, the arm/disarm schedule's "Disable" buttons, the keyfob types, the account
// cells in CMS mode, the manual APN fields, the HDA confirmation time and the home-automation
// units with their day schedules.

#include "screens/WLess10.h"

#include "foundation/Messages.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "screens/WLe10Temp.h"
#include "screens/WLe10Pack.h"

#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPoint>
#include <QPointer>
#include <QVariant>

namespace pravel {

namespace {

// Groups 9 to 16 report from fixed bytes on every layout.
constexpr int kEvGrp9Rep = 794;
constexpr int kGroupsPerByte = 8;
constexpr int kDays = 7;
constexpr int kScheduleLength = 7;
constexpr int kAccountColumn = 4;
constexpr int kVoiceReport = 6;
constexpr int kCmsReports = 1;
constexpr int kMsgRange = 21;
// Both kinds are compared with the top byte of a 32-bit keyfob number, so they must stay within
// one byte.
constexpr quint32 kMedicalKeyfob = 0x12;
constexpr quint32 kPanicKeyfob = 0x13;
// Serves twice: SyHdaConfSetText writes it into the hint, and SyHdaConfBeforeUpdate looks for
// exactly this text before it checks anything. Its numbers have to agree with kHdaFirst and
// kHdaLast.
const QLatin1String kHdaRange("0,[8-20]");
constexpr int kHdaFirst = 8;
constexpr int kHdaLast = 20;

// Passes the releases of a mouse button over the fixed column of a grid to the screen.
class FixedColumnMouse : public QObject {
public:
    // The header becomes the parent of this object and deletes it, so whoever creates one keeps no
    // pointer to it.
    FixedColumnMouse(QHeaderView* header, std::function<void(QMouseEvent*, int)> released)
        : QObject(header), header_(header), viewport_(header->viewport()), released_(std::move(released))
    {
        viewport_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Compared by address only: the viewport also reports while the grid is being destroyed.
        if (event->type() == QEvent::MouseButtonRelease && watched == viewport_.data() && header_) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // logicalIndexAt gives -1 below the last line, and such a release is dropped. Sections
            // count from 0 and grid rows from 1, so section 0 is passed on as row 1.
            const int section = header_->logicalIndexAt(mouse->position().toPoint());
            if (section >= 0)
                released_(mouse, section + 1);
        }
        // The base class does not consume the event, so the header still handles the release
        // itself.
        return QObject::eventFilter(watched, event);
    }

private:
    // QPointer turns null once its widget is destroyed, which is what the test in eventFilter
    // relies on.
    QPointer<QHeaderView> header_;
    QPointer<QWidget> viewport_;
    std::function<void(QMouseEvent*, int)> released_;
};

QString nameOfLine(const TParameter* p, int line)
{
    return p ? p->GetLookUpName(line) : QString();
}

}  // namespace

void TpanWLess_10::addGroupsHandlers(HandlerTable& h)
{
    AddHandler(h, QStringLiteral("EvGO1BeforeSetText"), &TpanWLess_10::EvGO1BeforeSetText);
    AddHandler(h, QStringLiteral("EvGO1SetText"), &TpanWLess_10::EvGO1SetText);
    AddHandler(h, QStringLiteral("DeKFobBeforeSetText"), &TpanWLess_10::DeKFobBeforeSetText);
    AddHandler(h, QStringLiteral("DeKFobSelectCell"), &TpanWLess_10::DeKFobSelectCell);
    AddHandler(h, QStringLiteral("EvAccGrGrdEnter"), &TpanWLess_10::EvAccGrGrdEnter);
    AddHandler(h, QStringLiteral("EvAccGrGrdExit"), &TpanWLess_10::EvAccGrGrdExit);
    AddHandler(h, QStringLiteral("ADFulBtnClick"), &TpanWLess_10::ADFulBtnClick);
    AddHandler(h, QStringLiteral("FaCMSRepSetText"), &TpanWLess_10::FaCMSRepSetText);
    AddHandler(h, QStringLiteral("AutoApnSetText"), &TpanWLess_10::AutoApnSetText);
    AddHandler(h, QStringLiteral("SyHdaConfSetText"), &TpanWLess_10::SyHdaConfSetText);
    AddHandler(h, QStringLiteral("SyHdaConfBeforeUpdate"), &TpanWLess_10::SyHdaConfBeforeUpdate);
    AddHandler(h, QStringLiteral("HomeASetText"), &TpanWLess_10::HomeASetText);
    AddHandler(h, QStringLiteral("HABeforeSetText"), &TpanWLess_10::HABeforeSetText);
    AddHandler(h, QStringLiteral("HABeforeUpdate"), &TpanWLess_10::HABeforeUpdate);
    AddHandler(h, QStringLiteral("HASetText"), &TpanWLess_10::HASetText);
    AddHandler(h, QStringLiteral("HASetAllText"), &TpanWLess_10::HASetAllText);
}

void TpanWLess_10::wireGroupsPage()
{
    TParamGrid* g = grid("EvAccGrGrd");
    if (!g)
        return;
    // The row header stands for column 0, the only column EvAccGrGrdMouseUp accepts.
    new FixedColumnMouse(g->verticalHeader(), [this](QMouseEvent* mouse, int row) {
        Guard(QStringLiteral("EvAccGrGrdMouseUp"),
              [&] { EvAccGrGrdMouseUp(mouse->button(), mouse->modifiers(), 0, row); });
    });
}

// --- event-group reports --------------------------------------------------------------------------

void TpanWLess_10::adaptEventGroupReports()
{
    // The limits the minutes editors give the seconds editors of the two-part times start from
    // their definitions at every load, so that a file shows the same whatever was shown before.
    for (const char* name : {"SySCOTempTimeS", "SySCOTimeS", "CoSDC_TOutS"}) {
        TParameter* p = mapParam(name);
        if (!p)
            continue;
        // The definition's limits are kept on the parameter itself as a point, minimum in x and
        // maximum in y. The first call finds no property and records the current limits, so it has
        // to come before anything narrows them; later calls put them back.
        const QVariant base = p->property("pravelBaseLimits");
        if (!base.isValid()) {
            p->setProperty("pravelBaseLimits", QPoint(p->MinValue(), p->MaxValue()));
        } else {
            p->SetMinValue(base.toPoint().x());
            p->SetMaxValue(base.toPoint().y());
        }
    }

    // Burglary, fire and medical can report after two-way audio: their option takes two bits.
    TParameter* threeWay = ownParam("EvGOReports");
    TParameter* plain = mapParam("GeAOExit");
    for (const char* name : {"CoEvGO1", "CoEvGO2", "CoEvGO8"}) {
        TParameter* p = mapParam(name);
        if (!p || !threeWay)
            continue;
        LinkLookUp(p, threeWay, plain);
        p->SetBoolinMask(QStringLiteral("00011000"));
    }
}

void TpanWLess_10::EvGO1BeforeSetText(QObject*, QString& text)
{
    // Only an empty text is replaced. Without the parameter nameOfLine returns an empty string,
    // and the cell stays blank.
    if (text.isEmpty())
        text = nameOfLine(mapParam("CoEvGO1"), 2);
}

void TpanWLess_10::EvGO1SetText(QObject*)
{
    // Showing values during a load must not write to the image, so packing starts only after it.
    if (Loading())
        return;
    TParameter* first = mapParam("CoEvGO1");
    TParameter* ninth = mapParam("CoEvGO9");
    const int rep = wle10::Addresses().evGrpRep;
    if (first) {
        // Eight groups are packed into one byte per call, and their options take two bytes, at rep
        // and rep + 2. The byte between them is left alone. The address comes from the layout
        // here, while groups 9 to 16 below use the fixed 794 and 796.
        wle10::PutImageByte(rep, int(wle10::TempGroups(first, 1, kGroupsPerByte, 1, 4)));
        wle10::PutImageByte(rep + 2, int(wle10::TempGroups(first, 1, kGroupsPerByte, 1, 3)));
    }
    if (ninth) {
        wle10::PutImageByte(kEvGrp9Rep, int(wle10::TempGroups(ninth, 1, kGroupsPerByte, 1, 7)));
        wle10::PutImageByte(kEvGrp9Rep + 2, int(wle10::TempGroups(ninth, 1, kGroupsPerByte, 1, 6)));
    }
}

// --- keyfob types ---------------------------------------------------------------------------------

void TpanWLess_10::KeyfobTypeList(int row)
{
    TParameter* type = mapParam("DeKFType");
    TParameter* desc = ownParam("Desc");
    if (!type || !desc)
        return;
    bool alarmKeyfob = false;
    if (isT10Zyb_ && feature(80)) {
        TParameter* number = mapParam("RNKFob");
        const quint32 kind = number ? quint32(number->GetIntValue(row)) >> 24 : 0;
        alarmKeyfob = kind == kMedicalKeyfob || kind == kPanicKeyfob;
    }
    const int first = alarmKeyfob ? 20 : 18;
    StringList lines;
    for (int line : {first, first + 1}) {
        if (line < desc->LookUpList().Count())
            lines.Add(desc->LookUpList()[line]);
    }
    // This list belongs to the parameter, which all rows share. It holds the choices of the last
    // row asked for, so it must be filled again before another row is read or edited.
    type->SetLookUpList(lines);
}

void TpanWLess_10::DeKFobBeforeSetText(QObject*, int col, int row, QString& text)
{
    if (col != 1)
        return;
    // The order matters: the list has to fit this row before its item is read as text.
    KeyfobTypeList(row);
    text = readItem(mapParam("DeKFType"), row);
}

void TpanWLess_10::DeKFobSelectCell(QObject*, int col, int row, bool&)
{
    // Drawing other rows may have left their choices in the shared list, so it is filled again for
    // the row being selected.
    if (col == 2)
        KeyfobTypeList(row);
}

// --- groups per account ---------------------------------------------------------------------------

void TpanWLess_10::EvAccGrGrdEnter(QObject*)
{
    eventGroupFocus_ = true;
}

void TpanWLess_10::EvAccGrGrdExit(QObject*)
{
    eventGroupFocus_ = false;
}

void TpanWLess_10::EvAccGrGrdMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int col, int row)
{
    // Ctrl with the left button clears the line. Row 0 is kept out because ClearEventGroupRow
    // takes 0 to mean the current row.
    if (button == Qt::LeftButton && (modifiers & Qt::ControlModifier) && col == 0 && row > 0)
        ClearEventGroupRow(row);
}

void TpanWLess_10::ClearEventGroupRow(int line)
{
    TParamGrid* g = grid("EvAccGrGrd");
    if (!g || g->ColParams().isEmpty())
        return;
    TParameter* first = g->ColParams().first();
    const int l = line == 0 ? g->Row() : line;
    if (l < 1 || l > first->ItemCount())
        return;
    const int address = first->Address() + (l - 1) * first->ItemOffset();
    // Both bytes or neither: a line half cleared would enable groups the installer never chose.
    if (wle10::ImageByte(address) < 0 || wle10::ImageByte(address + 1) < 0)
        return;
    wle10::PutImageWord(address, 0);
    // The word was written straight to the image, so the grid must be told to show it.
    g->SetText();
}

// --- arm/disarm schedule --------------------------------------------------------------------------

void TpanWLess_10::ADFulBtnClick(QObject* sender)
{
    const QString who = sender ? sender->objectName() : QString();
    // One handler serves three buttons and tells them apart by object name. Any other sender, or
    // none, falls to ADFullEdt.
    TParEdit* day = edit(who == QLatin1String("ADPartBtn")   ? "ADPartEdt"
                         : who == QLatin1String("ADPeriBtn") ? "ADPeriEdt"
                                                             : "ADFullEdt");
    if (!day || !day->Parameter())
        return;
    day->SetModified(true);
    if (!wle10::PutImageByte(day->Parameter()->Address(), 0))
        return;
    if (QWidget* box = widget("ADSchGrb")) {
        // Every editor in the box is refreshed, not only the one whose byte was zeroed. If the
        // write fails, this is not reached.
        for (TParEdit* e : box->findChildren<TParEdit*>())
            e->SetText();
    }
}

// --- communication and internet -------------------------------------------------------------------

void TpanWLess_10::FaCMSRepSetText(QObject*)
{
    // While a file loads, the adaptation has filled the lists and the main window fills the grid.
    if (!Loading())
        refillCommun();
    TParamGrid* commun = grid("Commun");
    if (!commun)
        return;
    TParEdit* cms = edit("FaCMSRep");
    // isHidden is true only for a widget hidden itself, so an editor on a page that is merely not
    // in front still counts.
    const bool cmsMode = isT10Zyb_ && cms && !cms->isHidden() && currentValue(cms) == kCmsReports;
    TParameter* prot = mapParam("CoProt");
    for (int r = 1; r < commun->RowCount(); ++r) {
        // A line with protocol 6 has its account cell disabled even outside CMS mode; in CMS mode
        // the cells of all lines are disabled.
        const bool voice = prot && prot->GetIntValue(r) == kVoiceReport;
        commun->CellSetEnabled(kAccountColumn, r, !cmsMode && !voice, true);
    }
}

void TpanWLess_10::refillCommun()
{
    // The lists are filled before the grid is redrawn, since its cells take their names from them.
    FillProtocolList();
    FillInterfaceList(mapParam("CoInterf"));
    TParamGrid* commun = grid("Commun");
    if (!commun)
        return;
    // Handlers that test Loading() stay quiet while the grid is refilled. The earlier value is
    // restored rather than false, so a refill inside a load does not end that load's quiet period.
    const bool wasLoading = Loading();
    SetLoading(true);
    commun->SetText();
    SetLoading(wasLoading);
}

void TpanWLess_10::AutoApnSetText(QObject*)
{
    TParEdit* autoApn = edit("AutoApn");
    // The fields are open when index 1 is chosen, and also when the automatic choice is absent or
    // disabled.
    const bool manual = !autoApn || !autoApn->isEnabled() || autoApn->CurrentIndex() == 1;
    for (const char* name : {"InApn", "InUsName", "InPWord"})
        EnableControl(widget(name), manual);
}

void TpanWLess_10::SyHdaConfSetText(QObject* sender)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    if (!e)
        return;
    const QString hint = e->toolTip();
    // A hint ending in "[0-255]" would end in "0,[8-20]" afterwards. The new text has no "[0", so
    // repeated calls change nothing. Whatever followed the old range is cut off.
    const qsizetype at = hint.indexOf(QLatin1String("[0"));
    if (at >= 0)
        e->setToolTip(hint.left(at) + kHdaRange);
}

void TpanWLess_10::SyHdaConfBeforeUpdate(QObject* sender, QString& text)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    if (!e)
        return;
    const QString hint = e->toolTip();
    // No limit is applied unless SyHdaConfSetText has already put the range into the hint.
    const qsizetype at = hint.indexOf(kHdaRange);
    if (at < 0)
        return;
    const int n = wle10::NumberOf(text);
    // 0 passes, 1 to 7 are refused, 8 to 20 pass, and 21 upwards is refused.
    if ((n > 0 && n < kHdaFirst) || n > kHdaLast) {
        QString message = FillMsg(Msg(kMsgRange), text);
        // The message is filled in two steps, first with the typed text and then with the range
        // cut from the hint.
        message = FillMsg(message, hint.mid(at, 100));
        ShowMessageCentered(message, MsgDlgType::Information);
        e->SetUpdateRejected(true);
    }
}

// --- home automation ------------------------------------------------------------------------------

void TpanWLess_10::HomeASetText(QObject*)
{
    const bool on = currentValue(edit("HomeA")) == 0;
    for (const char* name : {"X10", "HATone"})
        EnableControl(widget(name), on);
    if (TParamGrid* ha = grid("HA")) {
        EnableControl(ha, on);
        ha->SetText();
    }
}

void TpanWLess_10::HABeforeSetText(QObject* sender, int col, int row, QString& text)
{
    TParamGrid* g = gridOf(sender);
    TParameter* schedule = mapParam("DeHASch");
    // The schedule column is recognised by its parameter, not by a fixed number, and col is
    // checked against the size before it is used as an index.
    if (!g || !schedule || col < 0 || col >= g->ColParams().size() || g->ColParams()[col] != schedule)
        return;
    // A negative result means there is no byte to show, and the cell is left empty.
    const int bits = wle10::ItemByte(schedule, row);
    text = bits < 0 ? QString() : wle10::BitDigits(bits, kDays);
}

void TpanWLess_10::HABeforeUpdate(QObject* sender, QString& text)
{
    TParamGrid* g = gridOf(sender);
    if (g && g->PEditor()->Parameter() == mapParam("DeHASch")) {
        // The reverse of HABeforeSetText: the day digits become one byte again, carried as the
        // code of a single character.
        text = QString(QChar(ushort(wle10::DigitBits(text, kDays))));
        return;
    }
    UsersBeforeUpdate(sender, text);
}

void TpanWLess_10::HASetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (Loading() || !g)
        return;
    TParEdit* ed = g->PEditor();
    // The grid's one editor serves its different columns, so the limit of one digit per day is set
    // when it stands on the schedule.
    if (ed->Parameter() && ed->Parameter() == mapParam("DeHASch"))
        ed->SetMaxLength(kScheduleLength);
}

void TpanWLess_10::HASetAllText(QObject* sender)
{
    // This only schedules a repaint; no cell text is read again.
    if (TParamGrid* g = gridOf(sender))
        g->viewport()->update();
}

}  // namespace pravel
