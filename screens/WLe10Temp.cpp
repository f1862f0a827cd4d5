#include "screens/WLe10Temp.h"

#include "params/DataInfo.h"
#include "params/FieldChecks.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"

namespace pravel::wle10 {

BitAddresses& Addresses()
{
    static BitAddresses addresses;
    return addresses;
}

BitAddresses AddressesFor(bool gprsLayout, bool f34or38)
{
    BitAddresses a;
    if (gprsLayout) {
        a.callCont = 780;
        a.kfType = 706;
        a.skType = 704;
        a.evGrpRep = 788;
    }
    if (f34or38) {
        a.kpdSv = 4074;
        a.modSv = 4075;
    }
    return a;
}

namespace {

// Fixed places of the later layouts' packed values.
constexpr int kSpeedDialSeconds = 792;  // 16-bit seconds, GPRS layout
constexpr int kInterfaces = 3408;       // the speed-dial interfaces, 3 bits each
constexpr int kUserPartitions = 833;    // two 3-bit partitions per byte, users 1-28
constexpr int kUserPartitionBytes = 14;
constexpr int kDevicePartitions = 847;  // the same for keyfobs and smart keys
constexpr int kDevicePartitionBytes = 18;
constexpr int kSirenTensPerMinute = 6;  // the siren cut-off counts tens of seconds

TParameter* mapParam(const char* name)
{
    return qobject_cast<TParameter*>(ResolveParamReference(QLatin1String("ParamWLe10.") + QLatin1String(name), nullptr));
}

class Deriver {
public:
    Deriver()
        : image_(qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("Data1.ParData"), nullptr)))
    {
    }
    bool Ok() const { return image_ && image_->HasBuffer(); }

    // count bytes of the image from address, least significant first; false outside the image.
    bool Read(int address, int count, quint32& value) const
    {
        if (address < 0 || !image_->Contains(address, count))
            return false;
        value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = (value << 8) | image_->Bytes()[address + i];
        return true;
    }

    // count groups of n bits of value into the Temp items of target from offset on, at bit shift.
    static void Spread(TParameter* target, int offset, quint32 value, int n, int shift, int count)
    {
        if (!target || !target->DataInfo())
            return;
        const int first = target->Address() + offset;
        TempBitField(target->DataInfo(), value, n, first, true, shift, first + count - 1);
    }

    // A whole Temp byte of a one-item parameter.
    static void Store(TParameter* target, int value)
    {
        if (!target || !target->DataInfo())
            return;
        const int address = target->GetAddress(1);
        if (address >= 0 && target->DataInfo()->Contains(address, 1))
            target->DataInfo()->Bytes()[address] = uchar(value);
    }

private:
    TDataInfo* image_;
};

TParameter* orMap(TParameter* given, const char* name)
{
    return given ? given : mapParam(name);
}

}  // namespace

void DeriveTempValues(const TempConditions& c)
{
    const Deriver d;
    if (!d.Ok())
        return;
    const BitAddresses& a = Addresses();
    TParameter* lines = mapParam("CoCCont");
    TParameter* groups = mapParam("CoEvGO1");
    quint32 v = 0;

    if (d.Read(a.callCont, 1, v))
        Deriver::Spread(lines, 0, v & 0x07, 1, 0, 3);
    if (d.Read(a.kfType, 4, v))
        Deriver::Spread(lines, 0, v & 0x7FFFF, 1, 1, 19);
    if (d.Read(a.skType, 2, v))
        Deriver::Spread(lines, 0, v, 1, 2, 16);
    if (!c.gprsLayout && d.Read(a.callAtt, 2, v)) {
        // Line 1 in the high nibble, line 2 in the low one, line 3 in the next byte's high one.
        const quint32 first = v & 0xFF;
        const quint32 second = v >> 8;
        Deriver::Spread(lines, 0, (first >> 4) | ((first & 0x0F) << 4) | ((second >> 4) << 8), 4, 3, 3);
    }
    if (d.Read(a.evGrpRep, 1, v))
        Deriver::Spread(groups, 0, v, 1, 4, 8);
    if (d.Read(a.evGrpRep + 2, 1, v))
        Deriver::Spread(groups, 0, v, 1, 3, 8);
    if (d.Read(a.kpdSv, 1, v))
        Deriver::Spread(groups, 0, v, 1, 5, 8);

    // The supervised modules: their count and their bits differ by firmware line.
    if (c.hasExtSv) {
        quint32 extra = 0;
        if (d.Read(a.modSv, 1, v) && d.Read(a.modSv - 2, 1, extra)) {
            v |= ((extra >> 6) & 1) << 8 | ((extra >> 7) & 1) << 9 | ((extra >> 5) & 1) << 10;
            Deriver::Spread(groups, 0, v, 1, 6, 11);
        }
    } else if (c.gprsLayout) {
        if (d.Read(a.modSv, 1, v)) {
            // Without the LAN group the first two bits are not modules of this panel.
            if (c.lanHidden)
                Deriver::Spread(groups, 0, v >> 2, 1, 6, 6);
            else
                Deriver::Spread(groups, 0, v, 1, 6, 8);
        }
        if (d.Read(kInterfaces, 4, v)) {
            quint32 interfaces = 0;
            const int from[] = {3, 8, 11, 16, 19};
            for (int i = 0; i < 5; ++i)
                interfaces |= ((v >> from[i]) & 0x07) << (3 * i);
            Deriver::Spread(mapParam("CoSpTInterf"), 0, interfaces, 3, 3, 5);
        }
        if (d.Read(a.spkVol, 1, v))
            Deriver::Spread(mapParam("SyKPSpkVol"), 0, v, 2, 6, 4);
    } else if (c.f31) {
        if (d.Read(a.modSv, 1, v))
            Deriver::Spread(groups, 0, v >> 3, 1, 6, 5);
    } else if (d.Read(a.modSv, 1, v)) {
        Deriver::Spread(groups, 0, v >> 4, 1, 6, 4);
    }

    if (c.gprsLayout) {
        if (d.Read(kSpeedDialSeconds, 2, v)) {
            Deriver::Store(orMap(c.sdcSeconds, "CoSDC_TOutS"), int(v % 60));
            Deriver::Store(orMap(c.sdcMinutes, "CoSDC_TOutM"), int(qMin<quint32>(v / 60, 255)));
        }
    } else if (TParameter* cutOff = mapParam("SySCOTime"); cutOff && d.Read(cutOff->GetAddress(1), 1, v)) {
        Deriver::Store(mapParam("SySCOTempTimeM"), int(v / kSirenTensPerMinute));
        Deriver::Store(mapParam("SySCOTempTimeS"), int(v % kSirenTensPerMinute));
    }

    if (c.f47) {
        if (TParameter* minutes = mapParam("GeNMTiOutInMins"); minutes && d.Read(minutes->GetAddress(1), 2, v)) {
            Deriver::Store(orMap(c.nmMinutes, "GeNMTiOut_MM"), int(v % 60));
            Deriver::Store(orMap(c.nmHours, "GeNMTiOut_HH"), int(qMin<quint32>(v / 60, 255)));
        }
    }

    // Two 3-bit partitions per byte, one user or device per Temp item.
    TParameter* partitions = mapParam("UserPart");
    for (int j = 0; j < kUserPartitionBytes; ++j) {
        if (d.Read(kUserPartitions + j, 1, v))
            Deriver::Spread(partitions, 2 * j, v, 3, 0, 2);
    }
    for (int j = 0; j < kDevicePartitionBytes; ++j) {
        if (d.Read(kDevicePartitions + j, 1, v))
            Deriver::Spread(partitions, 2 * j, v, 3, 3, 2);
    }

    TParameter* groups9 = mapParam("CoEvGO9");
    if (d.Read(a.evGrp9Rep, 1, v))
        Deriver::Spread(groups9, 0, v, 1, 7, 8);
    if (d.Read(a.evGrp9Rep + 2, 1, v))
        Deriver::Spread(groups9, 0, v, 1, 6, 8);
}

}  // namespace pravel::wle10
