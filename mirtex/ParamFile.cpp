/*
 * Converts between a parameter file's bytes and a record of texts. The sign of the first integer
 * tells the reader which layout follows: negative for the newer one, where it is the negated count
 * of length fields, otherwise the length of header text 1. The lengths then cut the unscrambled
 * header into texts, and what follows is the data block. The writer mirrors the newer layout, so
 * the order of texts must agree in both functions.
 */
#include "mirtex/ParamFile.h"

#include "foundation/scramble/ScrambleText.h"
#include "mirtex/Log.h"
#include "mirtex/Text.h"

#include <vector>

#include <unistd.h>

namespace mirtex {

namespace {

constexpr int kMaxLengthFields = 50;
// Header texts 1 to 5 are always read, so a newer-layout file must describe at least those.
constexpr int kMinLengthFields = 5;
constexpr int kWrittenLengthFields = 7;
// No parameter file comes near this; a larger one is refused before it is read whole.
constexpr std::size_t kFileLimit = 64u << 20;

// Lowest byte first: 2C 01 00 00 gives 300. The caller must have checked that four bytes are
// there.
int32_t intAt(const std::string& data, std::size_t pos)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(data[pos + std::size_t(i)]);
    return int32_t(v);
}

void appendInt(std::string& out, int32_t value)
{
    // Shifted as unsigned, so that -7 comes out as F9 FF FF FF.
    const auto v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

bool wrongFormat(const std::string& name)
{
    LogNote("Wrong File Format: " + name);
    return false;
}

}  // namespace

int64_t DataBlockSize(int32_t panelType, int64_t bytesLeft)
{
    switch (panelType) {
    case 2:
    case 3:
    case 5:
        return 500;
    case 4:
        return 138;
    case 6:
        // The two shorter lengths are accepted as they are; any other length is measured against
        // 4096 and so fails the reader's comparison unless it matches.
        return (bytesLeft == 3168 || bytesLeft == 4090) ? bytesLeft : 4096;
    case 7:
        return 189;
    case 8:
        return 154;
    default:
        return 4096;
    }
}

bool ReadParamFile(const FileHandle& file, ParamFileRecord& record, const std::string& nameForLog)
{
    std::string data;
    if (::lseek(file.Fd(), 0, SEEK_SET) != 0 || !ReadRest(file, data, kFileLimit))
        return wrongFormat(nameForLog);

    std::size_t pos = 0;
    // pos never passes the end, so the unsigned subtraction cannot wrap.
    const auto haveInt = [&] { return data.size() - pos >= 4; };
    if (!haveInt())
        return wrongFormat(nameForLog);
    const int32_t first = intAt(data, pos);
    pos += 4;
    const bool newer = first < 0;
    int fieldCount = kMinLengthFields;
    int32_t panelType = 0;
    std::vector<int64_t> lengths;
    if (newer) {
        // Widened before negating, because the lowest 32-bit value has no positive counterpart.
        fieldCount = int(-int64_t(first));
        if (fieldCount > kMaxLengthFields || fieldCount < kMinLengthFields || !haveInt())
            return wrongFormat(nameForLog);
        panelType = intAt(data, pos);
        pos += 4;
    } else {
        lengths.push_back(first);
    }
    while (int(lengths.size()) < fieldCount) {
        if (!haveInt())
            return wrongFormat(nameForLog);
        lengths.push_back(intAt(data, pos));
        pos += 4;
    }
    // Starts at 6 for Head, which has no length field; the 64-bit sum cannot overflow with at most
    // 50 lengths.
    int64_t headerSize = 6;
    for (const int64_t length : lengths) {
        if (length < 0)
            return wrongFormat(nameForLog);
        headerSize += length;
    }
    // The 8 bytes asked for behind the header also cover the panel type that the older layout
    // keeps there.
    if (int64_t(data.size() - pos) < headerSize + 8)
        return wrongFormat(nameForLog);

    std::string header = data.substr(pos, std::size_t(headerSize));
    pos += std::size_t(headerSize);
    if (newer) {
        pravel::ScrambleText(header, false);
    } else {
        // The older layout shifts each header byte by one fixed offset and leaves the panel type
        // behind the header unshifted.
        for (char& c : header)
            c = char(static_cast<unsigned char>(c) + pravel::kOlderHeaderOffset);
        panelType = intAt(data, pos);
        pos += 4;
    }

    const int64_t left = int64_t(data.size() - pos);
    // Index 2 is the version text, which may not be empty; at least five lengths have been read,
    // so it exists.
    if (left != DataBlockSize(panelType, left) || lengths[2] == 0)
        return wrongFormat(nameForLog);

    // Filled apart and moved over at the end, so no failure leaves the caller's record half
    // changed.
    ParamFileRecord read;
    read.Head = header.substr(0, 6);
    read.FileType = std::to_string(panelType);
    std::string* const texts[] = {&read.CustomerFileName, &read.Telephone, &read.VersionText, &read.Comment,
                                  &read.DialDelay, &read.NamesBlock, &read.CellularFlag, &read.EventLog,
                                  &read.LogTime};
    std::size_t at = 6;
    // Texts beyond the ninth count in the header size but are not stored; texts a file lacks stay
    // empty.
    for (std::size_t i = 0; i < lengths.size() && i < std::size(texts); ++i) {
        *texts[i] = header.substr(at, std::size_t(lengths[i]));
        at += std::size_t(lengths[i]);
    }
    read.DataBlock = data.substr(pos);
    record = std::move(read);
    return true;
}

// EventLog and LogTime are not written, so a record read back from this output has them empty.
bool WriteParamFile(const FileHandle& file, const ParamFileRecord& record)
{
    const std::string* const texts[kWrittenLengthFields] = {&record.CustomerFileName, &record.Telephone,
                                                            &record.VersionText,      &record.Comment,
                                                            &record.DialDelay,        &record.NamesBlock,
                                                            &record.CellularFlag};
    std::string out;
    appendInt(out, -kWrittenLengthFields);
    appendInt(out, ParseIntDef(record.FileType, 0));
    // Head must be exactly 6 characters: the reader takes that many without a stored length, and
    // another size would shift every text.
    std::string header = record.Head;
    for (const std::string* text : texts) {
        appendInt(out, int32_t(text->size()));
        header += *text;
    }
    // Scrambled as one piece once complete; the count, type and lengths already in out stay
    // readable, as the reader needs them first.
    pravel::ScrambleText(header, true);
    out += header;
    out += record.DataBlock;
    return ReplaceContents(file, out);
}

}  // namespace mirtex
