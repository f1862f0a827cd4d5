#pragma once

// One block of panel memory as the program holds it: where it lies in the panel's address
// space, how long it is, and the program's copy of its bytes. Parameters read and write their
// items inside the block's buffer; the link engines and the customer record move whole buffers.
//
// The block owns its bytes, and its Length and its buffer never disagree: while a buffer is
// present it holds exactly Length bytes (Length records of RecordLength bytes for a record
// block), so changing the layout resizes the buffer, and assigning a buffer sets the Length.

#include <QByteArray>
#include <QObject>
#include <QString>

namespace pravel {

class TDataInfo : public QObject {
    Q_OBJECT
public:
    explicit TDataInfo(QObject* owner = nullptr);
    ~TDataInfo() override;

    // Panel address of the first byte, as written in the resources: decimal digits or "0x"
    // followed by hexadecimal digits. The block itself never reads it as a number.
    const QString& Address() const { return address_; }
    void SetAddress(const QString& address) { address_ = address; }
    // The address as a number; false (value untouched) when the text is not a number.
    bool TryAddressValue(int& value) const;

    // Bytes of a plain block, or records of a record block.
    int Length() const { return length_; }
    void SetLength(int length);
    int RecordLength() const { return recordLength_; }
    void SetRecordLength(int recordLength);
    bool Record() const { return record_; }
    void SetRecord(bool record);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // Bytes that Length stands for under the current layout.
    qint64 ByteSizeFor(int length) const;

    // --- the buffer -----------------------------------------------------------------------
    bool HasBuffer() const { return hasBuffer_; }
    // A new buffer of Length units (bytes or records), every byte set to fill.
    void Allocate(int length, char fill = 0);
    // Takes the bytes as the new buffer and sets Length from their size. A record block only
    // accepts a whole number of records; otherwise nothing changes and the result is false.
    bool SetBuffer(const QByteArray& bytes);
    void ReleaseBuffer();
    // Size of the buffer in bytes; 0 without one.
    qsizetype ByteCount() const { return hasBuffer_ ? buffer_.size() : 0; }
    // The bytes, or nullptr without a buffer. Writers mark the block modified themselves.
    uchar* Bytes();
    const uchar* Bytes() const;
    const QByteArray& Buffer() const { return buffer_; }
    // True when count bytes from offset lie inside the buffer (a present buffer).
    bool Contains(qint64 offset, qint64 count) const
    {
        return hasBuffer_ && offset >= 0 && count >= 0 && offset + count <= buffer_.size();
    }

    // Set by every parameter write and by code that fills the buffer; cleared by its owners.
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

private:
    void fitBuffer();

    QString address_;
    int length_ = 0;
    int recordLength_ = 4;
    bool record_ = false;
    bool readOnly_ = false;

    QByteArray buffer_;
    bool hasBuffer_ = false;
    bool modified_ = false;
};

}  // namespace pravel
