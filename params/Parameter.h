#pragma once

// One panel parameter, or an array of like items, inside a memory block: where each item lies,
// which bits of its byte it holds, and how the raw bits become the text the installer sees and
// back. Every read and write of a parameter value goes through UpdValues.
//
// An item is only touched when it lies wholly inside the buffer of an existing block: a read
// or write that would fall outside, or a parameter without a block, is refused and reported,
// and a refused write changes nothing.

#include "params/DataInfo.h"
#include "platform/StringList.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

namespace pravel {

enum TDataType { dtString = 0, dtInteger = 1, dtMBInt = 2, dtCheckBox = 3 };
enum TCharLength { cl4Bits = 0, cl8Bits = 1 };

// What became of a read or write.
enum class UpdResult {
    Ok,
    NoBlock,     // no block, or a block without a buffer
    OutOfBlock,  // the item does not lie wholly inside the block's buffer
    BadText,     // the text cannot be written as this item (nothing written)
};
const char* UpdResultText(UpdResult result);

// The code page through which parameter texts are converted to and from the panel's 8-bit
// characters; 0 stands for the system code page. One value for the whole program: the wireless
// screens set it from the panel's language, and opening a file starts again from 0, so a file
// of another family is never converted with the previous file's code page.
int ParamCodePage();
void SetParamCodePage(int codePage);
void ResetParamCodePage();
// How many of the leading bytes fit into limit without splitting a two-byte character of the
// code page (0: the system's); half a character would make the whole text unreadable.
qsizetype WholeCharPrefix(const QByteArray& bytes, qsizetype limit, int codePage);
// The code page of a wireless panel's language class: 936 for the Chinese class (14 on the
// older wireless family, 20 on the newest), 1255 for class 4, 1251 for class 16, else 1252.
int CodePageOfLanguageClass(int languageClass, bool newestWireless);

class TParameter : public QObject {
    Q_OBJECT
public:
    explicit TParameter(QObject* owner = nullptr);
    ~TParameter() override;

    // --- stored properties ----------------------------------------------------------------
    TParameter* NextColParam() const { return nextColParam_.data(); }
    void SetNextColParam(TParameter* p) { nextColParam_ = p; }
    TParameter* LookUpGet() const { return lookUpGet_.data(); }
    void SetLookUpGet(TParameter* p) { lookUpGet_ = p; }

    const StringList& LookUpList() const { return lookUpList_; }
    void SetLookUpList(const StringList& list) { lookUpList_ = list; }
    // For screens that add, replace or delete single lines.
    StringList& LookUpListRef() { return lookUpList_; }
    const StringList& CharConvert() const { return charConvert_; }
    // Copies the lines and rebuilds the conversion tables.
    void SetCharConvert(const StringList& list);
    const StringList& Range() const { return range_; }
    void SetRange(const StringList& list) { range_ = list; }
    StringList& RangeRef() { return range_; }

    const QString& ParamName() const { return paramName_; }
    void SetParamName(const QString& name) { paramName_ = name; }
    const QString& BoolinMask() const { return boolinMask_; }
    void SetBoolinMask(const QString& mask);

    int Address() const { return address_; }
    void SetAddress(int address) { address_ = address; }
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int v) { maxLength_ = v; }
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int v) { maxValue_ = v; }
    int MinValue() const { return minValue_; }
    void SetMinValue(int v) { minValue_ = v; }
    int MinLength() const { return minLength_; }
    void SetMinLength(int v) { minLength_ = v; }
    int ItemCount() const { return itemCount_; }
    void SetItemCount(int v) { itemCount_ = v; }
    int ItemOffset() const { return itemOffset_; }
    void SetItemOffset(int v) { itemOffset_ = v; }
    int Increment() const { return increment_; }
    void SetIncrement(int v) { increment_ = v; }
    bool LookUpVar() const { return lookUpVar_; }
    void SetLookUpVar(bool v) { lookUpVar_ = v; }
    TDataInfo* DataInfo() const { return dataInfo_.data(); }
    void SetDataInfo(TDataInfo* block) { dataInfo_ = block; }
    TDataType DataType() const { return dataType_; }
    void SetDataType(TDataType t) { dataType_ = t; }
    TCharLength CharLength() const { return charLength_; }
    void SetCharLength(TCharLength c) { charLength_ = c; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    // --- run-time state -------------------------------------------------------------------
    // The lookup line that the last read matched (-1: none); editors set it before a write.
    int LookUpIndex() const { return lookUpIndex_; }
    void SetLookUpIndex(int index) { lookUpIndex_ = index; }
    // The raw value of the last read; -1 after a refused one.
    int LastRawValue() const { return lastRaw_; }

    // --- values ---------------------------------------------------------------------------
    // mode 'R' reads item index (from 1) into text, 'W' writes text into it, any other mode
    // only reads the raw value (text untouched).
    UpdResult UpdValues(QString& text, int index, char mode);
    // The raw value of an item; -1 when the item cannot be read.
    int GetIntValue(int index);
    // Byte address of an item inside its block; mask receives the item's eight-character mask.
    int GetAddress(int index, QString* mask = nullptr) const;
    // Bytes one item occupies.
    int GetByteLength() const;

    // --- lookup lists and character conversion --------------------------------------------
    // The own list, or the own list of LookUpGet when the own one is empty.
    const StringList& GetLookUpList() const;
    // Name of the first line of list whose value is value; remembers its index (or -1).
    QString ValName(const StringList& list, int value);
    int GetLookUpValue(int line) const;
    QString GetLookUpName(int line) const;
    // Value of the first line of the effective list named exactly name; -1 when none. Raises
    // ConvertError when that line's value is not a number.
    int GetLookUpValByName(const QString& name) const;
    // First line of the OWN list that has a name and the value; -1 when none.
    int FindLookUpValue(int value) const;
    void SetConvTbls();
    // Runs once the parameter has been read from its resource.
    void Loaded();

    // The value of a lookup line: the number after the last "=", read from at most ten
    // characters; false for a line without "=" or without a number.
    static bool LookUpLineValue(QStringView line, int& value);

private:
    struct Place {
        qint64 address = 0;
        uchar mask = 0xFF;
        uchar shift = 0;  // bit position of the lowest mask bit
    };
    bool place(int index, Place& out) const;
    qint64 touchedBytes(bool writing) const;
    int readRaw(const uchar* item) const;
    UpdResult readText(const uchar* item, QString& text) const;
    UpdResult writeText(uchar* item, const QString& text);

    QPointer<TParameter> nextColParam_;
    QPointer<TParameter> lookUpGet_;
    StringList lookUpList_;
    StringList charConvert_;
    StringList range_;
    QString paramName_;
    QString boolinMask_;
    int address_ = 0;
    int maxLength_ = 0;
    int maxValue_ = 0;
    int minValue_ = 0;
    int minLength_ = 0;
    int itemCount_ = 1;
    int itemOffset_ = 0;
    int increment_ = 0;
    bool lookUpVar_ = false;
    QPointer<TDataInfo> dataInfo_;
    TDataType dataType_ = dtString;
    TCharLength charLength_ = cl8Bits;
    int tag_ = 0;

    int lookUpIndex_ = 0;
    int lastRaw_ = 0;

    // BoolinMask, decoded once: bits per packed item (1, 2, 4) or 0, and the plain mask.
    int packedBits_ = 0;
    uchar maskByte_ = 0xFF;

    std::unique_ptr<std::array<uchar, 256>> charToCode_;
    std::unique_ptr<std::array<uchar, 256>> codeToChar_;
};

}  // namespace pravel
