/*
 * Keeps a memory block's length and its bytes in step from both sides. Changes to the length,
 * record length or record flag go through fitBuffer, which resizes a present buffer, while
 * SetBuffer works the other way and derives the length from the bytes. Without a buffer the layout
 * can change freely and takes effect at the next Allocate.
 */
#include "params/DataInfo.h"

#include "platform/IntParse.h"

#include <algorithm>

namespace pravel {

TDataInfo::TDataInfo(QObject* owner) : QObject(owner) {}

TDataInfo::~TDataInfo() = default;

bool TDataInfo::TryAddressValue(int& value) const
{
    return TryStrToInt(address_, value);
}

qint64 TDataInfo::ByteSizeFor(int length) const
{
    const qint64 units = std::max(length, 0);
    // Multiplied in 64 bits, so large counts do not overflow int: 256 records of 8 bytes give
    // 2048.
    return record_ ? units * std::max(recordLength_, 0) : units;
}

void TDataInfo::fitBuffer()
{
    if (!hasBuffer_)
        return;
    const qint64 size = ByteSizeFor(length_);
    if (size == buffer_.size())
        return;
    const qsizetype old = buffer_.size();
    buffer_.resize(qsizetype(size));
    // QByteArray leaves the bytes added by resize uninitialised, so they are zeroed here;
    // shrinking just cuts the end.
    if (size > old)
        std::fill(buffer_.begin() + old, buffer_.end(), '\0');
}

void TDataInfo::SetLength(int length)
{
    length_ = std::max(length, 0);
    fitBuffer();
}

void TDataInfo::SetRecordLength(int recordLength)
{
    recordLength_ = std::max(recordLength, 0);
    fitBuffer();
}

void TDataInfo::SetRecord(bool record)
{
    record_ = record;
    fitBuffer();
}

void TDataInfo::Allocate(int length, char fill)
{
    length_ = std::max(length, 0);
    buffer_ = QByteArray(qsizetype(ByteSizeFor(length_)), fill);
    hasBuffer_ = true;
}

bool TDataInfo::SetBuffer(const QByteArray& bytes)
{
    int units = int(bytes.size());
    if (record_) {
        // With records of 8 bytes, 20 bytes are refused and 24 set a length of 3.
        if (recordLength_ <= 0 || bytes.size() % recordLength_ != 0)
            return false;
        units = int(bytes.size() / recordLength_);
    }
    buffer_ = bytes;
    // A buffer that shares its bytes with the caller would let a later write through one
    // copy show in the other; the block's bytes are its own.
    buffer_.detach();
    length_ = units;
    hasBuffer_ = true;
    return true;
}

void TDataInfo::ReleaseBuffer()
{
    // The length stays, so the layout is still known without the bytes.
    buffer_ = QByteArray();
    hasBuffer_ = false;
}

uchar* TDataInfo::Bytes()
{
    return hasBuffer_ ? reinterpret_cast<uchar*>(buffer_.data()) : nullptr;
}

const uchar* TDataInfo::Bytes() const
{
    return hasBuffer_ ? reinterpret_cast<const uchar*>(buffer_.constData()) : nullptr;
}

}  // namespace pravel
