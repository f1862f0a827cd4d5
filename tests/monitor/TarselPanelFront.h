/*
 * Sits between a simulated serial line and another responder, answering from a mutex-guarded state
 * what it recognises and forwarding whole frames it does not. Received collects bytes until a
 * frame is complete, then hands it to shortRequest for variant 1 or longRequest for other
 * variants. Those read or change the state and queue replies, which go out once the lock is
 * released. A test sets the state beforehand, then reads back the state, the command log and the
 * read counters from its own thread.
 */
#pragma once

// A Tarsel-family panel's live state in front of the simulated panel, on a serial line: it
// answers the status requests of variant 0 (the "UA" reads of the blocks 0x2000 to 0x2004) and
// variant 1 (the status frame and the "W" frame), and carries out the command records ("DA",
// "DD", with the write address reading 4 ahead of the block) and the command frames (0xE0,
// "d"). Everything else (the identification, variant 3) goes to the panel behind it.

#include "link/Frames.h"
#include "tools/panelsim/PanelSim.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <array>
#include <mutex>

namespace pravel::test {

struct TarselState {
    std::array<quint8, 4> parts{};
    quint32 bypass = 0;
    quint32 open = 0;
    quint8 system0 = 0;
    quint8 bell = 0;
    quint8 relays = 0;
    // Starts as four zero bytes so that block 0x2000 and the "W" frame have their full length
    // before a clock is set.
    QByteArray clock = QByteArray(4, '\0');
    int fireResets = 0;
    bool logCleared = false;

    QByteArray Block(int address) const
    {
        // Lowest byte first: 0x80000001 becomes 01 00 00 80, which marks zones 1 and 32.
        const auto lsb = [](quint32 v) {
            return QByteArray(1, char(v)) + char(v >> 8) + char(v >> 16) + char(v >> 24);
        };
        switch (address) {
        case 0x2000: return clock;
        case 0x2001: return QByteArray(reinterpret_cast<const char*>(parts.data()), 4);
        case 0x2002: return lsb(bypass);
        case 0x2003: return QByteArray(1, char(system0)) + char(bell) + char(relays) + '\0';
        case 0x2004: return lsb(open);
        default: return QByteArray(4, '\0');
        }
    }
    // The memory a variant-3 status read at 0x2000 answers from.
    QByteArray WholeStatus() const
    {
        // 19 bytes in all. The open zones come ahead of the system bytes, unlike the address
        // order, and left(3) drops the zero that pads block 0x2003.
        return Block(0x2001) + Block(0x2002) + Block(0x2004) + Block(0x2003).left(3) + clock;
    }
};

class TarselPanelFront : public sim::Responder {
public:
    // Variant 1 selects the short framing, any other value the long one. Neither parts nor
    // zoneBytes may exceed 4: the state holds four partition bytes and 32 zone bits.
    TarselPanelFront(std::shared_ptr<sim::Responder> behind, int variant, int parts, int zoneBytes)
        : behind_(std::move(behind)), variant_(variant), parts_(parts), zoneBytes_(zoneBytes)
    {
    }

    // Replaces the panel state only; the command log, the read counters, the write address and a
    // half-received frame stay.
    void Set(const TarselState& state)
    {
        std::lock_guard<std::mutex> lock(lock_);
        state_ = state;
    }
    TarselState State() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return state_;
    }
    // The commands received whole: records as address + bytes, frames as they came.
    QList<QByteArray> Commands() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return QList<QByteArray>(commands_.begin(), commands_.end());
    }
    // A panel that takes no command record: the writes arrive and change nothing.
    void RefuseWrites(bool refuse)
    {
        std::lock_guard<std::mutex> lock(lock_);
        refuseWrites_ = refuse;
    }
    // Counts block reads and variant 1 status requests alike, but not reads of the write address.
    int StatusReads() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return statusReads_;
    }
    QList<int> ReadAddresses() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return readAddresses_;
    }

    void Received(sim::PanelSim& sim, const QByteArray& bytes) override
    {
        QByteArray forward;
        QList<QByteArray> replies;
        {
            std::lock_guard<std::mutex> lock(lock_);
            // A frame may arrive split over several calls, so an incomplete tail waits here for
            // the next one.
            pending_ += bytes;
            while (!pending_.isEmpty()) {
                const quint8 header = quint8(pending_[0]);
                if (variant_ == 1) {
                    // The low four bits count the data bytes after the header: 0x64 means a frame
                    // of five bytes.
                    const int n = header & 0x0F;
                    if (pending_.size() < 1 + n)
                        break;
                    const QByteArray frame = pending_.left(1 + n);
                    pending_.remove(0, 1 + n);
                    if (!shortRequest(frame, replies))
                        forward += frame;
                    continue;
                }
                // A long frame starts with bit 7 set. Other bytes are dropped one at a time until
                // such a header turns up.
                if (!(header & 0x80)) {
                    pending_.remove(0, 1);
                    continue;
                }
                // The low six bits count the body alone; the header, the second byte and the check
                // byte make up the other three.
                const int n = header & 0x3F;
                if (pending_.size() < n + 3)
                    break;
                const QByteArray frame = pending_.left(n + 3);
                pending_.remove(0, n + 3);
                if (!longRequest(frame.mid(2, n), (header & 0xC0) == 0xC0, replies))
                    forward += frame;
            }
        }
        // Sent outside the lock, because std::mutex is not recursive and a call back into this
        // object would otherwise deadlock. Replies go out before anything is forwarded.
        for (const QByteArray& reply : replies)
            sim.Reply(reply);
        if (!forward.isEmpty())
            behind_->Received(sim, forward);
    }

private:
    // Bytes beyond the end of a short record count as zero.
    static quint32 lsb32(const QByteArray& b, int at)
    {
        quint32 v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | quint8(at + i < b.size() ? b[at + i] : 0);
        return v;
    }

    static QByteArray framed(const QByteArray& payload)
    {
        // The count shares its byte with the flag bits, so a payload must stay below 64 bytes.
        // "UD" with four data bytes gives 0x86. The check covers everything before it.
        QByteArray frame = QByteArray(1, char(0x80 | payload.size())) + 'X' + payload;
        frame.append(char(FrameCheck(frame)));
        return frame;
    }

    // A command record written to a pseudo address, as the panel carries it out.
    void apply(int address, const QByteArray& r)
    {
        const quint8 first = r.isEmpty() ? 0 : quint8(r[0]);
        switch (address) {
        case 0x1000: state_.logCleared = true; break;
        case 0x2000: state_.clock = r.left(4); break;
        case 0x2001: {
            // The low two bits pick the partition and the high four its new state: 0x92 puts 0x0B
            // into parts[2].
            const int p = first & 0x03;
            switch (first & 0xF0) {
            case 0x00: state_.parts[p] = 0x00; break;
            case 0x80: state_.parts[p] = 0x0C; break;
            case 0x90: state_.parts[p] = 0x0B; break;
            case 0xA0: state_.parts[p] = 0x4C; break;
            default: break;
            }
            break;
        }
        case 0x2002: state_.bypass = lsb32(r, 0); break;
        case 0x2003:
            if (first == 0x6C)
                state_.bell = 0;
            else if (first == 0xD3 && r.size() >= 2)
                state_.relays = quint8(r[1]) & 0x7F;
            break;
        case 0x2004:
            if (first == 0xC3)
                ++state_.fireResets;
            break;
        default: break;
        }
    }

    // Runs with the lock held. Returning false leaves the frame to the panel behind.
    bool longRequest(const QByteArray& body, bool endForm, QList<QByteArray>& replies)
    {
        const auto address = [&body] {
            // A body too short to hold an address gives -1, which matches no branch below.
            return body.size() >= 4 ? (quint8(body[2]) << 8) | quint8(body[3]) : -1;
        };
        const auto reply = [&](const QByteArray& payload) {
            replies.append(framed(payload));
            if (endForm) {
                // The literal is split because "\xC00" would be read as one hex escape.
                QByteArray end("\xC0" "0", 2);
                end.append(char(FrameCheck(end)));
                replies.append(end);
            }
        };
        if (body.startsWith("UA") && address() == 0) {
            // After "DA" with 0x2001 this reads 0x2005.
            const int at = pointer_ + 4;
            reply(QByteArray("UD") + char(at >> 8) + char(at & 0xFF) + QByteArray(2, '\0'));
            return true;
        }
        if (body.startsWith("UA") && address() >= 0x2000 && address() <= 0x2004) {
            ++statusReads_;
            readAddresses_.append(address());
            reply(QByteArray("UD") + state_.Block(address()));
            return true;
        }
        if (body.startsWith("DA") && address() >= 0) {
            pointer_ = address();
            return true;
        }
        if (body.startsWith("DD")) {
            const QByteArray record = body.mid(2);
            // Logged with the address before it advances, so the entry names where this record
            // begins.
            commands_.append(QByteArray(1, char(pointer_ >> 8)) + char(pointer_ & 0xFF) + record);
            if (!refuseWrites_)
                apply(pointer_, record);
            pointer_ += int(record.size());
            return true;
        }
        return false;
    }

    // Runs with the lock held, like longRequest.
    bool shortRequest(const QByteArray& frame, QList<QByteArray>& replies)
    {
        const quint8 command = quint8(frame[0]) & 0xF0;
        const QByteArray data = frame.mid(1);
        if (command == 0x40) {
            ++statusReads_;
            // With 2 partitions and 4 zone bytes the count is 10 and the header 0x3A. The sum must
            // fit four bits.
            QByteArray s(1, char(0x30 | (parts_ + 2 * zoneBytes_)));
            s += QByteArray(reinterpret_cast<const char*>(state_.parts.data()), parts_);
            s += state_.Block(0x2002).left(zoneBytes_);
            s += state_.Block(0x2004).left(zoneBytes_);
            replies.append(s);
            // One request brings two frames, and the "W" frame has to follow the status frame.
            replies.append(QByteArray("W") + char(state_.system0) + char(state_.bell) + char(state_.relays) + state_.clock);
            return true;
        }
        if (command == 0x60) {
            commands_.append(frame);
            state_.clock = data.left(4);
            return true;
        }
        if (command == 0xE0) {
            commands_.append(frame);
            // A frame of the wrong length stays in the log and is not forwarded, but changes
            // nothing. With 2 partitions and 4 zone bytes it needs 10 data bytes.
            if (data.size() != 3 + parts_ + zoneBytes_ + 1)
                return true;
            if (data[0])
                state_.logCleared = true;
            if (data[1])
                state_.bell = 0;
            state_.relays = quint8(data[2]) & 0x7F;
            for (int p = 0; p < parts_; ++p)
                state_.parts[size_t(p)] = quint8(data[3 + p]);
            quint32 bypass = 0;
            // Lowest byte first, so 0x02 in the first byte bypasses zone 2. With fewer than four
            // zone bytes the upper bits become zero.
            for (int i = 0; i < zoneBytes_; ++i)
                bypass |= quint32(quint8(data[3 + parts_ + i])) << (8 * i);
            state_.bypass = bypass;
            if (data.back())
                ++state_.fireResets;
            return true;
        }
        return false;
    }

    std::shared_ptr<sim::Responder> behind_;
    const int variant_;
    const int parts_;
    const int zoneBytes_;
    mutable std::mutex lock_;
    TarselState state_;
    QByteArray pending_;
    QList<QByteArray> commands_;
    QList<int> readAddresses_;
    // Where the next "DD" record goes; set by "DA" and moved on by each record's length.
    int pointer_ = 0;
    int statusReads_ = 0;
    bool refuseWrites_ = false;
};

}  // namespace pravel::test
