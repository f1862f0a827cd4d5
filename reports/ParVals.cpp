#include "reports/ParVals.h"
#include "reports/ParValsWL.h"

#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "foundation/DynForm.h"
#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "platform/IntParse.h"
#include "reports/ReportRows.h"

#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

namespace pravel {

namespace {

// Image bytes 146 to 156 hold what no report line describes; the listing goes on at 157.
constexpr int kGapFirst = 146;
constexpr int kGapLast = 156;
constexpr int kAfterGap = 157;
// The first image byte that a parameter describes on type 1; the bytes before it are options
// and zone settings that the report writes out itself.
constexpr int kQuimboFirstParamByte = 11;
// Extended firmware of types 8 and 9 (the periodic-test period), and firmware with IP numbers.
constexpr int kExtendedAbove = 16;
constexpr int kIpNumbersAbove = 39;
// Line of the first telephone number in the templates of types 8 and 9; the report-protocol
// lines lie five lines above.
constexpr int kPhonesLineType8 = 94;
constexpr int kPhonesLineType9 = 74;
constexpr int kProtocolLinesBefore = 5;
// The protocol byte of a telephone row whose number field holds an IP address.
constexpr int kIpProtocol = 5;

// The version number of a type-8 or type-9 firmware: up to three characters from the third on;
// a text with anything but digits there reads as 0, as the screen's level rule does.
int firmwareNumber(const QString& version)
{
    const QStringView digits = QStringView(version).mid(2, 3);
    if (digits.isEmpty())
        return 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    return digits.toInt();
}

bool insideGrid(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const TParamGrid*>(p))
            return true;
    }
    return false;
}

QString twoDigits(int number)
{
    return number < 10 ? QStringLiteral("0%1").arg(number) : QString::number(number);
}

// Byte 1 and byte 2 of type 1 (the system and communication options), as the installer keys
// them in on the panel: one digit per option field.
QString optionDigits(int b, uchar v, int versionLevel)
{
    const auto bit = [v](int n) { return (v >> n) & 1; };
    int d[5] = {};
    if (b == 1) {
        d[0] = (v >> 4) & 3;
        if (versionLevel < 2) {
            d[1] = 0;
            d[2] = bit(3) ? 8 : 0;
            d[3] = bit(2) ? 4 : 0;
            d[4] = v & 3;
        } else {
            d[1] = bit(3);
            d[2] = bit(2);
            d[3] = bit(1);
            d[4] = bit(0);
        }
    } else {
        if (versionLevel < 2) {
            d[0] = bit(4) ? 1 : 0;
            d[1] = bit(3) ? 8 : 0;
            d[2] = bit(2) ? 4 : 0;
            d[3] = bit(1) ? 2 : 0;
            d[4] = bit(0) ? 1 : 0;
        } else {
            d[0] = (v >> 4) & 7;
            d[1] = bit(3);
            d[2] = bit(2);
            d[3] = bit(1);
            d[4] = bit(0);
        }
    }
    QString text;
    for (int digit : d)
        text += QString::number(digit);
    return text;
}

// The panel's dialling codes in place of the characters the editors show for them: a pause
// "," and a wait for the tone "T" print as the hexadecimal digit of their code.
QString dialCodes(const TParameter& p, QString text)
{
    const StringList& table = p.CharConvert();
    for (QChar& c : text) {
        if (c != QLatin1Char(',') && c != QLatin1Char('T') && c != QLatin1Char('t'))
            continue;
        const QString code = table.Values(QString(c));
        if (code.isEmpty())
            continue;
        const QString hex = QString::number(StrToIntDef(code, 0), 16).toUpper();
        c = hex.at(0);
    }
    return text;
}

}  // namespace

QList<QWidget*> TabOrderControls(QWidget* root)
{
    QList<QWidget*> out;
    if (!root)
        return out;
    const std::function<void(QWidget*)> walk = [&](QWidget* parent) {
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow())
                continue;
            out.append(w);
            walk(w);
        }
    };
    walk(root);
    return out;
}

TrepParVal::TrepParVal(QWidget* parent) : TReportForm(parent)
{
    HandlerTable handlers;
    handlers.Add<void()>(QStringLiteral("ReportBeforePrint"), [this] { ReportBeforePrint(); });
    handlers.Add<void(bool&)>(QStringLiteral("ReportNeedData"), [this](bool& more) { ReportNeedData(more); });
    const LoadedForm form = LoadReportForm(QStringLiteral(":/forms/repParVal.form"), handlers);
    CurTitle = form.Get<TQRLabel>(QStringLiteral("CurTitle"));
    CurPHeader = form.Get<TQRLabel>(QStringLiteral("CurPHeader"));
    CurPhone = form.Get<TQRLabel>(QStringLiteral("CurPhone"));
    CurDataLbl = form.Get<TQRLabel>(QStringLiteral("CurDataLbl"));
    CurDiscrLbl = form.Get<TQRLabel>(QStringLiteral("CurDiscrLbl"));
    PReport = form.Get<TParameter>(QStringLiteral("PReport"));
    EReport = form.Get<TParameter>(QStringLiteral("EReport"));
    EDReport = form.Get<TParameter>(QStringLiteral("EDReport"));
    PIC18Rep = form.Get<TParameter>(QStringLiteral("PIC18Rep"));
    PIC18_4Rep = form.Get<TParameter>(QStringLiteral("PIC18_4Rep"));
    Vx017Extra = form.Get<TParameter>(QStringLiteral("Vx017Extra"));
    if (Data1)
        store_ = Data1->Report;
}

TrepParVal::~TrepParVal() = default;

TParameter* TrepParVal::Template(int panelType) const
{
    switch (panelType) {
    case 1: return PReport;
    case 4: return EReport;
    case 7: return EDReport;
    case 8: return PIC18Rep;
    case 9: return PIC18_4Rep;
    default: return nullptr;
    }
}

void TrepParVal::BuildReportLines(const QList<QWidget*>& controls, int versionLevel, bool restricted)
{
    if (!Data1)
        return;
    LineSource source;
    source.panelType = Data1->CPType;
    db::DataSet* customer = Data1->Customer;
    if (customer && customer->Active() && !customer->IsEmpty())
        source.version = customer->FieldByName(kFieldVersion).AsString();
    source.image = Data1->ParData;
    source.store = Data1->Report;
    BuildLines(source, controls, versionLevel, restricted);
}

void TrepParVal::BuildLines(const LineSource& source, const QList<QWidget*>& controls, int versionLevel,
                            bool restricted)
{
    store_ = source.store;
    if (!store_)
        return;
    StringList& range = store_->RangeRef();
    StringList& descr = store_->LookUpListRef();
    range.Clear();
    descr.Clear();
    store_->SetItemCount(0);
    store_->SetIncrement(0);

    const int type = source.panelType;
    const TParameter* tpl = Template(type);
    if (!tpl)
        return;

    // The template's lines in use, both columns of the same length.
    int count = std::max(0, tpl->ItemCount());
    for (int i = 0; i < count; ++i) {
        range.Add(i < tpl->Range().Count() ? tpl->Range()[i] : QString());
        descr.Add(i < tpl->LookUpList().Count() ? tpl->LookUpList()[i] : QString());
    }
    const bool oldQuimbo = type == 1 && versionLevel < 2;
    if (oldQuimbo) {
        // The first generation has no communication attempts.
        for (int k = 0; k < 3 && range.Count() > 0; ++k) {
            range.Delete(0);
            descr.Delete(0);
            --count;
        }
    }
    const bool pic18 = type == 8 || type == 9;
    const int number = pic18 ? firmwareNumber(source.version) : 0;
    const bool extended = pic18 && number > kExtendedAbove;
    const bool ipNumbers = pic18 && number > kIpNumbersAbove;
    if (extended && Vx017Extra) {
        for (int i = 0; i < Vx017Extra->ItemCount(); ++i) {
            range.Add(i < Vx017Extra->Range().Count() ? Vx017Extra->Range()[i] : QString());
            descr.Add(i < Vx017Extra->LookUpList().Count() ? Vx017Extra->LookUpList()[i] : QString());
            ++count;
        }
    }

    // The telephone lines and their protocol lines take the row titles of the screen's grid.
    if (pic18) {
        const TParamGrid* phones = nullptr;
        for (QWidget* w : controls) {
            if (w && w->objectName() == QLatin1String("PhonesGrd"))
                phones = qobject_cast<const TParamGrid*>(w);
        }
        if (!phones) {
            phones = qobject_cast<const TParamGrid*>(
                DynFormControl(QStringLiteral("panVesko_4"), QStringLiteral("PhonesGrd")));
        }
        if (phones) {
            const int start = type == 8 ? kPhonesLineType8 : kPhonesLineType9;
            const StringList& titles = phones->FixedColText();
            for (int r = 0; r < 3 && r + 1 < titles.Count(); ++r) {
                for (int line : {start + r, start + r - kProtocolLinesBefore}) {
                    if (line >= 0 && line < descr.Count())
                        descr.SetStrings(line, titles[r + 1]);
                }
            }
        }
    }

    // Which parameter each image byte shows on the screen; a later control wins.
    const QByteArray image = source.image ? source.image->Buffer() : QByteArray();
    const int length = int(image.size());
    std::vector<TParameter*> shown(size_t(length), nullptr);
    const auto mark = [&](qint64 at, TParameter* p) {
        // Parameters of the map that lie outside this panel's image are not on it.
        if (at >= 0 && at < length)
            shown[size_t(at)] = p;
    };
    for (QWidget* w : controls) {
        if (!w || !wlwalk::Shown(w))
            continue;
        if (w->parentWidget()->objectName() == QLatin1String("PIMASpecificGrp"))
            continue;
        if (auto* edit = qobject_cast<TParEdit*>(w)) {
            // A grid's in-place editor shows a cell the grid itself accounts for.
            TParameter* p = edit->Parameter();
            if (!p || !source.image || p->DataInfo() != source.image || insideGrid(edit))
                continue;
            mark(qint64(p->Address()) + qint64(edit->ParamIndex() - 1) * p->ItemOffset(), p);
        } else if (auto* grid = qobject_cast<TParamGrid*>(w)) {
            const QList<TParameter*>& columns = grid->ColParams();
            for (int c = 1; c <= columns.size(); ++c) {
                TParameter* p = columns[c - 1];
                if (!p)
                    continue;
                for (int k = 0; k < p->ItemCount(); ++k) {
                    if (grid->CellEnabled(c, k + 1))
                        mark(qint64(p->Address()) + qint64(k) * p->ItemOffset(), p);
                }
            }
        }
    }

    int b = oldQuimbo ? 1 : 0;
    int lineNumber = b;
    int first = kQuimboFirstParamByte;
    TParameter* telNo = nullptr;
    TParameter* protType = nullptr;
    if (type != 1) {
        first = 0;
        if (ParamVesko) {
            if (TParameter* prim = ParamVesko->Param(QStringLiteral("PrimTelNo")))
                first = prim->Address();
            telNo = ParamVesko->Param(QStringLiteral("TelNo"));
            protType = ParamVesko->Param(QStringLiteral("ProtType"));
        }
    }
    const auto emptyAt = [&](int at) { return at < 0 || at >= length || !shown[size_t(at)]; };
    // A technician's screen hides the access code and the installer code. Their locations keep
    // their lines, blank, so that every later value stays beside its own description until the
    // code blocks are taken out below; no code byte is ever written out for a technician.
    const AddressRanges codes = restricted ? AccessCodeRanges(type) : AddressRanges();
    if (TDataModule* map = type == 1 ? static_cast<TDataModule*>(ParameterData) : ParamVesko; map && restricted) {
        for (const char* name : {"AccCodePravel", "InstCode"}) {
            TParameter* p = map->Param(QLatin1String(name));
            if (p && p->DataInfo() == source.image && InRanges(codes, p->Address()) && emptyAt(p->Address()))
                mark(p->Address(), p);
        }
    }
    // Without a screen nothing tells which locations the panel has: the option and zone bytes
    // that the report writes out itself are listed, the parameters are not.
    const bool noScreen = controls.isEmpty();

    int i = 0;
    while (i < count && b < length) {
        QString value;
        if (b < first) {
            const uchar v = uchar(image[b]);
            if (b == 1 || b == 2)
                value = optionDigits(b, v, versionLevel);
            else
                value = QStringLiteral("%1").arg(int(v), 2, 16, QLatin1Char('0')).toUpper();
            const int at = b++;
            if (!noScreen && emptyAt(at)) {
                ++lineNumber;
                continue;
            }
        } else {
            if (emptyAt(b)) {
                ++b;
                continue;
            }
            TParameter* p = shown[size_t(b)];
            int item = 1;
            if (p->ItemCount() > 0 && p->ItemOffset() > 0)
                item += (b - p->Address()) / p->ItemOffset();
            if (InRanges(codes, b) || p->UpdValues(value, item, 'R') != UpdResult::Ok)
                value.clear();
            else if (p == telNo && ipNumbers && item >= 1 && item <= 3 && protType &&
                protType->GetIntValue(item) == kIpProtocol) {
                const int at = p->Address() + (item - 1) * p->ItemOffset();
                value = QString::fromLatin1(image.mid(at, 4).toHex().toUpper());
            } else if (!p->CharConvert().IsEmpty()) {
                value = dialCodes(*p, value);
            }
            int bytes = p->MaxLength();
            if (p->CharLength() == cl4Bits)
                bytes /= 2;
            // A parameter without a length still takes its own byte, or the listing would stand.
            b += std::max(1, bytes);
            if (b >= kGapFirst && b <= kGapLast)
                b = kAfterGap;
        }

        // The value goes on the next numbered line.
        while (i < count && !range[i].contains(QLatin1Char(')')))
            ++i;
        if (i < count) {
            const QString& line = range[i];
            range.SetStrings(i, line.left(1) + twoDigits(lineNumber) + line.mid(1) + QLatin1Char(' ') + value);
            ++i;
        }
        lineNumber += b >= first && emptyAt(b) ? 2 : 1;
    }

    store_->SetIncrement(0);

    if (restricted) {
        // The access code and the installer code are not for a technician's eyes.
        int m = count - 1 - (extended ? 3 : 0);
        for (int line : {m, m - 1, m - 2, m - 6, m - 7, m - 8}) {
            if (line >= 0 && line < range.Count())
                range.Delete(line);
        }
        count -= 6;
        if (extended) {
            // The account number goes too; the periodic-test line follows on its number.
            m = count - 4;
            for (int line : {m, m - 1, m - 2}) {
                if (line >= 0 && line < range.Count())
                    range.Delete(line);
            }
            if (m >= 0 && m < range.Count()) {
                const QString line = range[m];
                if (line.startsWith(QLatin1String("(86)")))
                    range.SetStrings(m, QStringLiteral("(84)") + line.mid(4, 30));
                if (m < descr.Count() && descr.Count() > 0)
                    descr.SetStrings(m, descr[descr.Count() - 1]);
            }
            count -= 3;
        }
        count = std::max(0, count);
    }
    store_->SetItemCount(count);
}

void TrepParVal::ReportBeforePrint()
{
    if (store_)
        store_->SetIncrement(0);
}

void TrepParVal::ReportNeedData(bool& moreData)
{
    if (!store_ || store_->Increment() >= store_->ItemCount()) {
        moreData = false;
        return;
    }
    const int cursor = store_->Increment();
    const StringList& range = store_->Range();
    const StringList& descr = store_->LookUpList();
    CurDataLbl->SetCaption(cursor < range.Count() ? range[cursor] : QString());
    CurDiscrLbl->SetCaption(cursor < descr.Count() ? descr[cursor] : QString());
    store_->SetIncrement(cursor + 1);
    moreData = true;
}

}  // namespace pravel
