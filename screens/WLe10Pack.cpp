/*
 * Carries values between the image in Data1.ParData, the Temp items of a parameter's block, and
 * their text forms. ImageByte and PutImageByte look the block up anew on each call and check the
 * address first, so a missing image ends in -1 or false. TempGroups and the item functions work in
 * the parameter's own block instead.
 */
#include "screens/WLe10Pack.h"

#include "params/DataInfo.h"
#include "params/FieldChecks.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"

namespace pravel::wle10 {

namespace {

TDataInfo* image()
{
    auto* block = qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("Data1.ParData"), nullptr));
    return block && block->HasBuffer() ? block : nullptr;
}

}  // namespace

// Since a byte is 0 to 255, -1 cannot be mistaken for a stored value.
int ImageByte(int address)
{
    TDataInfo* block = image();
    if (!block || address < 0 || !block->Contains(address, 1))
        return -1;
    return block->Bytes()[address];
}

bool PutImageByte(int address, int value)
{
    TDataInfo* block = image();
    if (!block || address < 0 || !block->Contains(address, 1))
        return false;
    // Packing a value again that the image holds already is no change of the file.
    if (block->Bytes()[address] != uchar(value)) {
        block->Bytes()[address] = uchar(value);
        block->SetModified(true);
    }
    return true;
}

// Both bytes are checked before the first is written, so a word at the image's last byte leaves
// that byte alone. 0x0123 is stored as 0x23, then 0x01.
bool PutImageWord(int address, int value)
{
    TDataInfo* block = image();
    if (!block || address < 0 || !block->Contains(address, 2))
        return false;
    return PutImageByte(address, value & 0xFF) && PutImageByte(address + 1, (value >> 8) & 0xFF);
}

quint32 TempGroups(TParameter* p, int first, int count, int n, int shift)
{
    if (!p || !p->DataInfo() || count <= 0)
        return 0;
    const int from = p->GetAddress(first);
    quint32 value = 0;
    if (from < 0 || !TempBitField(p->DataInfo(), value, n, from, false, shift, from + count - 1))
        return 0;
    return value;
}

int ItemByte(TParameter* p, int index)
{
    if (!p || !p->DataInfo())
        return -1;
    const int address = p->GetAddress(index);
    if (address < 0 || !p->DataInfo()->Contains(address, 1))
        return -1;
    return p->DataInfo()->Bytes()[address];
}

// Unlike PutImageByte, this sets no modified mark.
bool PutItemByte(TParameter* p, int index, int value)
{
    if (!p || !p->DataInfo())
        return false;
    const int address = p->GetAddress(index);
    if (address < 0 || !p->DataInfo()->Contains(address, 1))
        return false;
    p->DataInfo()->Bytes()[address] = uchar(value);
    return true;
}

QString RangeHint(int minimum, int maximum)
{
    return QStringLiteral("Value Range: [%1 - %2]").arg(minimum).arg(maximum);
}

int NumberOf(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString BitDigits(int bits, int count)
{
    QString out;
    for (int i = 0; i < count; ++i) {
        if (bits & (1 << i))
            out += QChar(u'1' + i);
    }
    return out;
}

// The subtraction is done in int, so characters below "0" turn negative and are skipped. With
// count 7, "138" sets bits 0 and 2, giving 5.
int DigitBits(const QString& text, int count)
{
    int bits = 0;
    for (QChar c : text) {
        const int d = c.unicode() - u'0';
        if (d >= 1 && d <= count)
            bits |= 1 << (d - 1);
    }
    return bits;
}

}  // namespace pravel::wle10
