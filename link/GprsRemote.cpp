// The remote commands of the wireless monitor on the block protocol: one frame per command,
// the panel's answer matched, and the memory reads and writes of the older commands.

#include "link/GprsProt.h"

#include "link/GprsInternal.h"
#include "link/LinkServices.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/ReplyWait.h"
#include "link/Transfer.h"
#include "params/DataInfo.h"

namespace pravel {

namespace {

constexpr int kSendingCommand = 42;  // "Sending Command."
constexpr int kNoResultYet = 127;

// The request of the framed protocol the monitor left in the link: a read of 16 bytes ("UD"),
// or a write ("CPK", "DC"), through the engines.
bool memoryFallback()
{
    LinkState& l = Link();
    const QByteArray command = l.PendingCommand.Get();
    const QByteArray data = l.PendingData.Get();
    const auto range = [](int address, const QByteArray& bytes) {
        auto block = std::make_unique<TDataInfo>();
        block->setObjectName(QStringLiteral("GprsRemoteRange"));
        block->SetAddress(QString::number(address));
        block->SetLength(int(bytes.size()));
        block->SetBuffer(bytes);
        return block;
    };
    if (command.size() == 4 && command.startsWith("UD")) {
        auto block = range(gprs::Le16(command, 2), QByteArray(16, '\0'));
        if (!UploadDataInfo(*block, true, kSendingCommand))
            return false;
        // The monitor reads the bytes from a buffer of their own: a ring slot may be filling.
        Gprs().RemoteReadReply = block->Buffer().left(16);
        return true;
    }
    if (command.size() > 5 && command.startsWith("CPK")) {
        auto block = range(gprs::Le16(command, 3), command.mid(5));
        return DownloadDataInfo(*block, true, kSendingCommand);
    }
    if (command.size() == 4 && command.startsWith("DC")) {
        auto block = range(gprs::Le16(command, 2), data);
        return DownloadDataInfo(*block, true, kSendingCommand);
    }
    return false;
}

// The frame of a sub-code and the command of the answer it awaits (0: none). False when the
// sub-code has no frame of its own.
bool remoteFrame(int subCode, int value, const QByteArray& text, const QByteArray& data, int& command,
                 QByteArray& body, int& header, int& awaited)
{
    GprsState& g = Gprs();
    const auto at = [&data](int i) { return i < data.size() ? data[i] : char(0); };
    command = gprs::cmdRemote;
    header = 4;
    awaited = gprs::cmdRemoteStatus;
    body.clear();
    switch (subCode) {
    case 1: {
        const int mode = text.size() >= 4 ? GprsArmMode(text[3]) : -1;
        if (mode < 0) {
            command = 0;
            awaited = 0;
        } else {
            body.append(char(mode));
        }
        break;
    }
    case 2:
    case 4:
        command = gprs::cmdRemoteValue;
        awaited = gprs::cmdRemoteValue;
        body.append(char(subCode == 4 ? 1 : 2));
        for (int i = 0; i < 3; ++i)
            body.append(char((value >> (8 * i)) & 0xFF));
        break;
    case 6: body = QByteArray(1, char(6)) + data; break;
    case 7:
    case 12: body.append(char(subCode)); break;
    case 9:
        body.append(char(9));
        body.append(at(0));
        body.append(char(at(1) != 0 ? 1 : 0));
        break;
    case 10:
        body.append(char(10));
        for (int i = 0; i < 3; ++i)
            body.append(at(data.size() == 7 ? 3 + i : i));
        break;
    case 11:
        body.append(char(11));
        for (int i = 0; i < 3; ++i)
            body.append(at(i));
        break;
    case 14:
    case 15:
        g.RemoteSeq = g.RemoteSeq >= 255 ? 1 : g.RemoteSeq + 1;
        body.append(char(subCode));
        body.append(char(g.RemoteSeq));
        break;
    case 100:
        command = gprs::cmdUserCode;
        awaited = gprs::cmdUserCode;
        body = QByteArray("\x01\x00", 2) + g.UserCodeRecord;
        break;
    case 102:
        command = gprs::cmdEndSession;
        header = 0;
        awaited = 0;
        break;
    case 103:
        command = gprs::cmdStatus;
        awaited = gprs::cmdStatus;
        body.append(char(0xFF));
        break;
    default: return false;
    }
    return true;
}

}  // namespace

int GprsArmMode(char digit)
{
    static const int modes[] = {0x00, 0x01, 0x02, 0x03, 0x08, 0x05, 0x0D, 0x0E, 0x0F};
    return digit >= '0' && digit <= '8' ? modes[digit - '0'] : -1;
}

int MatchRemoteReply(int result, int subCode, int awaited)
{
    const GprsState& g = Gprs();
    const int outcome = g.Status.Byte(14, 1);
    const bool sequenced = result == gprs::cmdRemoteStatus && awaited == gprs::cmdRemoteStatus &&
                           (subCode == 14 || subCode == 15) && outcome != kNoResultYet;
    if (!sequenced)
        return result == awaited ? 1 : 0;
    if (g.Status.Byte(14, 0) != subCode || g.Status.Byte(14, 2) != g.RemoteSeq)
        return 0;
    return outcome == 1 ? 1 : 2;
}

bool SendRemoteCommand(int subCode, int value, int* match)
{
    GprsState& g = Gprs();
    LinkState& l = Link();
    if (subCode == -1)
        subCode = g.RemoteSubCode;
    const QByteArray text = l.PendingCommand.Get();
    const QByteArray data = l.PendingData.Get();
    int m = 0;
    bool ok = true;
    for (int frame = 0; frame < 2; ++frame) {
        int command = 0;
        int header = 4;
        int awaited = 0;
        QByteArray body;
        if (!remoteFrame(subCode, value, text, data, command, body, header, awaited)) {
            if (match)
                *match = 0;
            return memoryFallback();
        }
        if (command == 0)
            break;  // nothing to send
        // What came before the command is taken first, so that only what follows can answer it.
        PollGprsFrames();
        SendGprsFrame(command, body, 0, header);
        if (awaited == 0)
            break;
        int result = 0;
        int status = 0;
        m = 0;
        WaitLinkCondition(
            [&] {
                for (;;) {
                    m = MatchRemoteReply(result, subCode, awaited);
                    if (m > 0)
                        return true;
                    const int r = ProcessGprsFrame(&status);
                    if (r == 0)
                        return false;
                    result = r;
                }
            },
            CurrentLinkTiming().GprsRemoteReplyMs, true);
        ok = m > 0 && result == awaited && status == 0;
        // The second half of a two-part setting goes once the first was taken.
        if (!(ok && subCode == 10 && data.size() == 7))
            break;
        subCode = 11;
    }
    if (match)
        *match = m;
    return ok;
}

}  // namespace pravel
