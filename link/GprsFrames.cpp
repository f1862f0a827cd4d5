// Frames of the block protocol: the CRC, building and sending, and the hex dump of the log.

#include "link/GprsProt.h"

#include "app/CommLog.h"
#include "link/LinkState.h"
#include "link/Sender.h"

namespace pravel {

namespace gprs {

// The order matters: hardwareInfo uses the position of a type as its slot number and treats
// positions 0 and 4 specially.
const std::array<quint8, kHwSlots>& HwInfoTypes()
{
    static const std::array<quint8, kHwSlots> types = {0x01, 0xEF, 0xF3, 0xF4, 0x41, 0x11, 0x12, 0x13,
                                                       0x14, 0x15, 0x16, 0x17, 0x18, 0xF5, 0x21, 0x22,
                                                       0x23, 0x24, 0xE1, 0xE2, 0xF7, 0xF2, 0xEE, 0xED};
    return types;
}

}  // namespace gprs

namespace {

// Works out the effect of each possible byte on the CRC, high bit first with the polynomial
// 0x1021, so that CalcCrc16 needs one lookup per byte.
std::array<quint16, 256> crcTable()
{
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint16 crc = quint16(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
        table[size_t(i)] = crc;
    }
    return table;
}

}  // namespace

quint16 CalcCrc16(const unsigned char* bytes, int count)
{
    static const std::array<quint16, 256> table = crcTable();
    quint16 crc = 0;
    // The CRC starts at 0, so leading zero bytes leave it unchanged; the single byte 0x01 gives
    // 0x1021.
    for (int i = 0; i < count; ++i)
        crc = quint16((crc << 8) ^ table[((crc >> 8) ^ bytes[i]) & 0xFF]);
    return crc;
}

QByteArray BuildGprsFrame(int command, const QByteArray& body, int status, int header)
{
    // Counts command and status besides the body, but not the header, the length field or the CRC:
    // an empty body gives 2 and a frame of 7 bytes.
    const int length = 2 + int(body.size());
    QByteArray frame;
    frame.reserve(length + 5);
    frame.append(char(header & 0xFF));
    frame.append(char(length & 0xFF));
    frame.append(char((length >> 8) & 0xFF));
    frame.append(char(command & 0xFF));
    frame.append(char(status & 0xFF));
    frame.append(body);
    // Taken over everything appended so far, so it must follow the body; it is sent low byte
    // first.
    const quint16 crc = CalcCrc16(frame);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

bool CheckFrameCrc(const unsigned char* frame, int count)
{
    if (!frame || count < 0)
        return false;
    // The count leaves out the CRC, so the buffer must hold two more bytes than it says.
    const quint16 stored = quint16(frame[count] | (frame[count + 1] << 8));
    return stored == CalcCrc16(frame, count);
}

void SendGprsBatch(const QByteArray& frames)
{
    LinkState& l = Link();
    // SendFrame takes no arguments and works from the link state, so both fields must be set
    // before the call; clearing the data keeps that of an earlier request out.
    l.PendingCommand.Set(frames);
    l.PendingData.Clear();
    SendFrame();
}

void SendGprsFrame(int command, const QByteArray& body, int status, int header)
{
    SendGprsBatch(BuildGprsFrame(command, body, status, header));
}

QByteArray HexDumpLines(const unsigned char* buffer, int start, int count, int indent)
{
    QByteArray out;
    if (!buffer || count <= 0 || start < 0)
        return out;
    const int end = start + count;
    // Lines begin at multiples of 16: a start of 5 gives a line at 0000 with five blank cells.
    for (int line = start - start % 16; line < end; line += 16) {
        out += QByteArray(std::max(indent, 0), ' ');
        out += QByteArray::number(line, 16).toUpper().rightJustified(4, '0') + "  ";
        for (int i = 0; i < 16; ++i) {
            const int at = line + i;
            // A blank cell is as wide as a printed one, which keeps the character column aligned.
            out += at >= start && at < end ? QByteArray::number(buffer[at], 16).toUpper().rightJustified(2, '0') + ' '
                                           : QByteArray("   ");
            if (i == 7)
                out += ' ';
        }
        out += ' ';
        for (int i = 0; i < 16; ++i) {
            const int at = line + i;
            char c = ' ';
            if (at >= start && at < end)
                c = buffer[at] >= 32 && buffer[at] <= 127 ? char(buffer[at]) : '.';
            out += c;
            if (i == 7)
                out += ' ';
        }
        out += '\n';
    }
    return out;
}

void HexDumpToLog(const unsigned char* buffer, int start, int count, int indent)
{
    // Tested first, so no text is built when nobody will see it.
    if (!CommLogIsOpen() || !CommDebugLog.load())
        return;
    const QByteArray text = HexDumpLines(buffer, start, count, indent);
    // The dump can contain percent signs, so it goes in as an argument and never as the format.
    if (!text.isEmpty())
        CommLogRaw("%s", text.constData());
}

}  // namespace pravel
