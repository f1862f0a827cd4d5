#pragma once

// The integrity check of a parameter map's layout, shared by the tests of every map: which bits
// of which bytes each item of a parameter claims, worked out from the definition alone, and no
// two claims on the same bits unless the map shares them by design.

#include "params/DataInfo.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "tests/params/ParamsFixture.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <algorithm>
#include <map>

namespace pravel::test {

// The bits of one byte that an item reads or writes.
struct Claim {
    const TDataInfo* block;
    qint64 byte;
    uchar bits;
};

// The bytes an item touches, worked out here from the definition alone: the item's place
// (packed items by their bit position, the others by the item offset) and, by its kind, one
// byte under its mask or every bit of the bytes its value spans. A multi-byte number is read
// from up to four bytes also when a lookup list names its values; a one-character text and a
// two-digit decimal fill their whole byte.
inline QList<Claim> Claims(const TParameter* p, int item)
{
    QList<Claim> out;
    const QString mask = p->BoolinMask();
    qint64 at = p->Address() + qint64(item - 1) * p->ItemOffset();
    uchar bits = 0xFF;
    if (mask == "1" || mask == "2" || mask == "4") {
        const int n = mask.toInt();
        const int bit = n * (item - 1);
        at = p->Address() + bit / 8;
        bits = uchar(((1 << n) - 1) << (bit % 8));
    } else if (mask.size() == 8) {
        bits = 0;
        for (int k = 0; k < 8; ++k)
            bits |= mask[k] == QLatin1Char('1') ? uchar(1u << (7 - k)) : 0;
    }
    const bool named = !p->LookUpList().IsEmpty() || (p->LookUpGet() && !p->LookUpGet()->LookUpList().IsEmpty());
    int span = 1;
    if (p->DataType() == dtMBInt)
        span = std::clamp((p->MaxLength() + 1) / 2, 1, 4);
    else if (named || p->DataType() == dtInteger)
        span = 1;
    else if (p->CharLength() == cl4Bits && !p->CharConvert().IsEmpty())
        span = (p->MaxLength() + 1) / 2;
    else
        span = std::max(p->MaxLength(), 0);  // an empty text item (a column the screen fills) holds nothing
    const bool wholeBytes = p->DataType() == dtMBInt || (p->DataType() == dtInteger && p->CharLength() == cl4Bits) ||
                            (!named && p->DataType() != dtInteger);
    for (int i = 0; i < span; ++i)
        out.append({p->DataInfo(), at + i, wholeBytes ? uchar(0xFF) : bits});
    return out;
}

// Checks that every item lies inside its block and that no two items claim the same bits, be
// they of two parameters or of one, except the pairs of parameters that share their bits by
// design. A parameter named in shownItems is checked for its first so many items only: the
// items a panel of the layout has, where the definition counts more.
inline void CheckLayout(const QList<TParameter*>& params, const QHash<const TDataInfo*, qint64>& sizes,
                        const QSet<QPair<QString, QString>>& sharing, const QString& layout,
                        const QHash<QString, int>& shownItems = {})
{
    struct Owner {
        const TParameter* param;
        int item;
        uchar bits;
    };
    std::map<std::pair<const TDataInfo*, qint64>, QList<Owner>> owners;
    for (const TParameter* p : params) {
        ASSERT_TRUE(p->DataInfo()) << layout.toStdString() << ": " << p->objectName().toStdString();
        ASSERT_TRUE(sizes.contains(p->DataInfo())) << p->objectName().toStdString();
        const int items = shownItems.value(p->objectName(), p->ItemCount());
        for (int item = 1; item <= items; ++item) {
            for (const Claim& c : Claims(p, item)) {
                EXPECT_TRUE(c.byte >= 0 && c.byte < sizes.value(c.block))
                    << layout.toStdString() << ": " << p->objectName().toStdString() << " item " << item << " at "
                    << c.byte << " outside its block";
                for (const Owner& other : owners[{c.block, c.byte}]) {
                    if ((other.bits & c.bits) == 0 || (other.param == p && other.item == item))
                        continue;
                    const bool allowed = other.param != p &&
                                         (sharing.contains({p->objectName(), other.param->objectName()}) ||
                                          sharing.contains({other.param->objectName(), p->objectName()}));
                    EXPECT_TRUE(allowed) << layout.toStdString() << ": " << p->objectName().toStdString() << " item "
                                         << item << " and " << other.param->objectName().toStdString() << " item "
                                         << other.item << " share bits of byte " << c.byte;
                }
                owners[{c.block, c.byte}].append({p, item, c.bits});
            }
        }
    }
}

// Bits of a block that a screen unpacks itself (one bit per item over a byte or a word): no
// parameter of the map may claim them.
struct ReservedBits {
    int address;
    const char* mask;
};

// CheckLayout over params, with the reserved bits of block standing as parameters of their own
// named "packed bits".
inline void CheckLayoutReserving(QList<TParameter*> params, const QHash<const TDataInfo*, qint64>& sizes,
                                 TDataInfo* block, const QList<ReservedBits>& reserved,
                                 const QSet<QPair<QString, QString>>& sharing, const QString& layout,
                                 const QHash<QString, int>& shownItems = {})
{
    QObject holder;
    for (const ReservedBits& bits : reserved) {
        auto* p = new TParameter(&holder);
        p->setObjectName(QStringLiteral("packed bits"));
        p->SetDataInfo(block);
        p->SetDataType(dtInteger);
        p->SetAddress(bits.address);
        p->SetBoolinMask(QLatin1String(bits.mask));
        params.append(p);
    }
    CheckLayout(params, sizes, sharing, layout, shownItems);
}

// The definitions of a map's parameters by name, to compare a map with itself across merges.
inline QMap<QString, QString> Definitions(const TDataModule& map)
{
    QMap<QString, QString> out;
    for (const TParameter* p : map.Parameters())
        out.insert(p->objectName(), ParameterDefinition(p));
    return out;
}

// Items read and written through the real parameters, as the screens do.
inline QString read(TParameter* p, int item = 1)
{
    QString text;
    EXPECT_EQ(p->UpdValues(text, item, 'R'), UpdResult::Ok) << p->objectName().toStdString();
    return text;
}

inline void write(TParameter* p, const QString& text, int item = 1)
{
    QString t = text;
    ASSERT_EQ(p->UpdValues(t, item, 'W'), UpdResult::Ok) << p->objectName().toStdString();
}

// Chooses a lookup line by its name, as an editor does, and writes it.
inline void choose(TParameter* p, const QString& name, int item = 1)
{
    const StringList& lines = p->GetLookUpList();
    int index = -1;
    for (int i = 0; i < lines.Count(); ++i) {
        if (p->GetLookUpName(i) == name)
            index = i;
    }
    ASSERT_GE(index, 0) << name.toStdString();
    p->SetLookUpIndex(index);
    write(p, name, item);
}

}  // namespace pravel::test
