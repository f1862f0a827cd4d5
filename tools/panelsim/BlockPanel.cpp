/*
 * Simulates a panel that speaks a block protocol and, on the same connection, an older framed one
 * that it passes on to a FramedPanel. Received bytes collect in pending_ and are split into frames
 * by serialBytes or tcpBytes; frame checks and records each one, carryOut acts on it, and send
 * wraps the answer for the line in use. The memory image belongs to the PanelSim handed in with
 * each call, while the settings, injected faults, records and the state of a running block write
 * are shared with other threads under lock_. That mutex is not recursive, so it has to be released
 * before calling a method that takes it, send included.
 */
#include "tools/panelsim/BlockPanel.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>

namespace pravel::sim {

namespace {

constexpr quint8 kValueCommand = 2;
constexpr quint8 kBlockList = 5;
constexpr quint8 kDigests = 6;
constexpr quint8 kEndOfSession = 7;
constexpr quint8 kLogSegments = 8;
constexpr quint8 kStatusRecords = 10;
constexpr quint8 kRemoteCommand = 11;
constexpr quint8 kUserCode = 12;
constexpr quint8 kHardwareInfo = 13;
constexpr quint8 kLanguageList = 17;
constexpr quint8 kDefaultSetList = 18;
// Answers a remote command: the reply goes out under this number with the status records, not
// under the number of the request.
constexpr quint8 kRemoteStatus = 19;
// The low four bits of a read command hold a block's id, those of a write command a position in
// the block list. Either way sixteen values are the limit.
constexpr quint8 kReadBlock = 0xA0;
constexpr quint8 kWriteBlock = 0xC0;

// The longest frame a receiver of the program takes (its ring slot).
constexpr int kMaxFrame = 8192;
constexpr int kLogRecord = 8;
constexpr int kNameBytes = 16;
const QByteArray kPrefix("\x55\xAA", 2);

// The cellular module's hardware entry: entry bytes 3 and 4 its feature bytes, 12 its
// information byte.
const QByteArray kCellularEntry("\x41" "GM\x21\x03\x01\x00\x00\x00\x00\x00\x00\x07\x00\x08\x50", 16);

// Table for the CRC with polynomial 0x1021, high bit first, worked out at compile time. Entry 1
// starts as 0x0100, reaches 0x8000 after seven shifts and becomes 0x1021 with the eighth.
constexpr std::array<quint16, 256> kCrcTable = [] {
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        auto c = quint16(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x8000) ? quint16((c << 1) ^ 0x1021) : quint16(c << 1);
        table[size_t(i)] = c;
    }
    return table;
}();

// Reads two bytes, low one first: 34 12 gives 0x1234. Nothing is checked here, so the caller must
// know that both bytes exist. The casts keep bytes from 0x80 up from turning negative.
int lsb16(const QByteArray& b, qsizetype at)
{
    return quint8(b[at]) | (quint8(b[at + 1]) << 8);
}

// The reverse of lsb16; 670, which is 0x029E, becomes 9E 02. Bits above the sixteenth are dropped.
QByteArray lsb(int value)
{
    return QByteArray(1, char(value & 0xFF)) + char((value >> 8) & 0xFF);
}

// The length field counts command, status and body, not the header, itself or the CRC. A whole
// frame is therefore length + 5 bytes, and one with an empty body has length 2 and takes 7. The
// CRC covers everything before it.
QByteArray wireFrame(quint8 header, quint8 command, quint8 status, const QByteArray& body)
{
    QByteArray frame;
    frame.append(char(header));
    frame.append(lsb(2 + int(body.size())));
    frame.append(char(command));
    frame.append(char(status));
    frame.append(body);
    return frame + lsb(BlockPanel::Crc16(frame));
}

// Holds for 0 to 99: 59 becomes 0x59.
quint8 bcd(int value)
{
    return quint8(((value / 10) << 4) | (value % 10));
}

}  // namespace

BlockPanel::BlockPanel(int panelType)
    : type_(panelType), framed_(std::make_unique<FramedPanel>(panelType, 2)), blocks_(DefaultBlocks()),
      languages_({{0x00, "English"}, {0x02, "French"}, {0x01, "German"}}),
      defaultSets_({{0x00, "Standard"}, {0x01, "UK"}, {0x07, "US"}})
{
    // The largest value the program keeps of each type; record 14 says that no remote command
    // has a result yet.
    const int lengths[] = {22, 5, 5, 5, 5, 10, 9, 11, 7, 11, 11, 2, 21, 21, 3};
    status_[0] = QByteArray(lengths[0], '\0');
    status_[1] = QByteArray(lengths[1], '\0');
    // Type 2 has no record, so its entry in lengths is not used and the answer starts out with
    // fourteen records.
    for (int type = 3; type <= 14; ++type)
        status_[type] = QByteArray(lengths[type], '\0');
    // The same three bytes that carryOut writes after a remote command: sub-code, result and the
    // echoed sequence byte.
    status_[14] = QByteArray("\x00\x7F\x00", 3);
    SetVersion(3, 1, 2);
}

// Starts at 0 and applies no final inversion, so no bytes give 0 and the single byte 01 gives
// 0x1021.
quint16 BlockPanel::Crc16(const QByteArray& bytes)
{
    quint16 crc = 0;
    for (const char c : bytes)
        crc = quint16((crc << 8) ^ kCrcTable[((crc >> 8) ^ quint8(c)) & 0xFF]);
    return crc;
}

void BlockPanel::SetVersion(int major, int minor, int build)
{
    // The identification answer of the type with the three version bytes after the hardware
    // code ("RV", code, version).
    QByteArray ident = FramedPanel::IdentAnswer(type_, 2);
    ident[3] = char(major);
    ident[4] = char(minor);
    ident[5] = char(build);
    framed_->SetIdentAnswer(ident);
    // version_ also goes into the hardware answer and takes part in choosing the log capacity, so
    // it has to change together with the identification above.
    std::lock_guard<std::mutex> lock(lock_);
    version_[0] = quint8(major);
    version_[1] = quint8(minor);
    version_[2] = quint8(build);
}

// From here on received bytes are read as envelopes. The framed panel is told as well because it
// wraps its own answers. With an empty id, send uses the id of the last block envelope received.
void BlockPanel::SetTcp(const QByteArray& clientId)
{
    framed_->SetTcp(clientId);
    std::lock_guard<std::mutex> lock(lock_);
    tcp_ = true;
    clientId_ = clientId;
}

QList<BlockPanel::Block> BlockPanel::DefaultBlocks()
{
    // Uneven lengths, most not whole segments; the reads of the session start (670 to 1007, 4076
    // and 4080 to 4089) each lie inside one block.
    const int lengths[] = {256, 344, 520, 448, 700, 224, 612, 430, 500, 62};
    QList<Block> blocks;
    int start = 0;
    for (const int length : lengths) {
        // Here the id equals the position and the blocks lie back to back: block 2 covers 600 to
        // 1119, block 9 covers 4034 to 4095, and the whole image is 4096 bytes.
        blocks.append({int(blocks.size()), start, length});
        start += length;
    }
    return blocks;
}

void BlockPanel::SetBlocks(const QList<Block>& blocks)
{
    std::lock_guard<std::mutex> lock(lock_);
    blocks_ = blocks;
    // A write run is tied to a position in the old list, so it cannot go on with the new one.
    run_ = Run();
}

// Hands out a copy, so callers can walk the list and read memory without holding the lock.
QList<BlockPanel::Block> BlockPanel::Blocks() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return blocks_;
}

void BlockPanel::SetHardwareEntries(const QList<QByteArray>& entries)
{
    std::lock_guard<std::mutex> lock(lock_);
    hardware_ = OwnCopy(entries);
}

void BlockPanel::SetLanguages(const QList<Descriptor>& languages)
{
    std::lock_guard<std::mutex> lock(lock_);
    languages_ = languages;
}

void BlockPanel::SetDefaultSets(const QList<Descriptor>& sets)
{
    std::lock_guard<std::mutex> lock(lock_);
    defaultSets_ = sets;
}

// Marks the type as set by hand, so statusAnswer no longer fills it from the live state; the clock
// bytes of record 0 are still written. An empty value takes the record out of the answer. Longer
// values are cut at 255 because the length travels in one byte.
void BlockPanel::SetStatusRecord(int type, const QByteArray& value)
{
    std::lock_guard<std::mutex> lock(lock_);
    explicit_.insert(type & 0xFF);
    if (value.isEmpty())
        status_.erase(type & 0xFF);
    else
        status_[type & 0xFF] = value.left(255);
}

// Changes the reported result alone; the command is still applied to the live panel.
void BlockPanel::SetRemoteResult(int subCode, int result)
{
    std::lock_guard<std::mutex> lock(lock_);
    remoteResults_[subCode] = result;
}

// The caller must hold lock_. A capacity set by hand wins; otherwise type 15 or major version 5
// gives 1024 records and the rest 512.
int BlockPanel::logCapacityLocked() const
{
    if (logCapacity_ > 0)
        return logCapacity_;
    return type_ == 15 || version_[0] == 5 ? 1024 : 512;
}

// Keeps whole records from the front and returns how many: 20 bytes give 2 records, and the 4 left
// over are dropped, as is anything beyond the capacity.
int BlockPanel::SetLog(const QByteArray& records)
{
    std::lock_guard<std::mutex> lock(lock_);
    const int kept = std::min(int(records.size() / kLogRecord), logCapacityLocked());
    log_ = QByteArray(records.constData(), qsizetype(kept) * kLogRecord);
    return kept;
}

void BlockPanel::SetLogCapacity(int records)
{
    std::lock_guard<std::mutex> lock(lock_);
    // At least 1, because 0 stands for a capacity that was not set. A log already stored is
    // shortened to match.
    logCapacity_ = std::max(records, 1);
    log_.truncate(qsizetype(logCapacity_) * kLogRecord);
}

// Names the block by id, whereas LoseWriteSegment names it by position, matching what the two
// commands carry. The segment is withheld as many times as given and then sent normally.
void BlockPanel::DropReadSegment(int id, int index, int times)
{
    std::lock_guard<std::mutex> lock(lock_);
    readDrops_.push_back({id, index, times, false});
}

void BlockPanel::LoseWriteSegment(int position, int index, int times, bool askWholeBlock)
{
    std::lock_guard<std::mutex> lock(lock_);
    writeLosses_.push_back({position, index, times, askWholeBlock});
}

void BlockPanel::WrongDigestAfterWrite(int times)
{
    std::lock_guard<std::mutex> lock(lock_);
    wrongDigests_ = std::max(times, 0);
}

// Holds each frame with a good CRC and header, including those with a nonzero status and those
// carryOut then turned down.
QList<BlockPanel::Frame> BlockPanel::Frames() const
{
    std::lock_guard<std::mutex> lock(lock_);
    QList<Frame> copy;
    for (const Frame& f : frames_)
        copy.append({f.header, f.command, f.status, OwnCopy(f.body)});
    return copy;
}

// Counts from the last ClearRecords and returns at once if enough frames are there already; false
// means the time ran out.
bool BlockPanel::WaitFrames(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(lock_);
    return framesCv_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                              [&] { return frames_.size() >= count; });
}

// Works on the copy from Frames, which takes the lock itself. Commands with a body that carryOut
// rejects are listed too.
QList<BlockPanel::Frame> BlockPanel::RemoteCommands() const
{
    QList<Frame> commands;
    for (const Frame& f : Frames()) {
        if (f.status == 0 && (f.command == kValueCommand || f.command == kRemoteCommand || f.command == kUserCode))
            commands.append(f);
    }
    return commands;
}

QList<BlockPanel::Write> BlockPanel::Writes() const
{
    std::lock_guard<std::mutex> lock(lock_);
    QList<Write> copy;
    for (const Write& w : writes_)
        copy.append({w.position, w.address, OwnCopy(w.bytes)});
    return copy;
}

int BlockPanel::SessionEnds() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return sessionEnds_;
}

int BlockPanel::CrcErrors() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return crcErrors_;
}

int BlockPanel::FramesIgnored() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return ignored_;
}

// Counts write segments for a position without a used block and those that would run past the end
// of their block.
int BlockPanel::WritesRefused() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return refused_;
}

// Clears what was recorded, not how the panel behaves: pending faults, an open write run and the
// session flag stay as they are.
void BlockPanel::ClearRecords()
{
    std::lock_guard<std::mutex> lock(lock_);
    frames_.clear();
    writes_.clear();
    sessionEnds_ = 0;
    crcErrors_ = 0;
    ignored_ = 0;
    refused_ = 0;
}

void BlockPanel::Received(PanelSim& sim, const QByteArray& bytes)
{
    bool tcp = false;
    {
        // The flag is read in a scope of its own, since both handlers take the same lock again.
        std::lock_guard<std::mutex> lock(lock_);
        tcp = tcp_;
    }
    if (tcp)
        tcpBytes(sim, bytes);
    else
        serialBytes(sim, bytes);
}

void BlockPanel::serialBytes(PanelSim& sim, const QByteArray& bytes)
{
    pending_ += bytes;
    QByteArray framed;  // bytes of the framed protocol, handed on in the order they came
    // Called before each block frame is handled and once at the end, so requests of both protocols
    // are answered in the order they came.
    const auto handOn = [&] {
        if (!framed.isEmpty())
            framed_->Received(sim, framed);
        framed.clear();
    };
    for (;;) {
        const qsizetype at = pending_.indexOf(kPrefix);
        if (at < 0) {
            // A last 0x55 waits for the next byte: it may begin a prefix. At worst a framed
            // request whose check byte it is gets its answer with the next bytes that come.
            const qsizetype keep = pending_.endsWith(kPrefix[0]) ? 1 : 0;
            framed += pending_.left(pending_.size() - keep);
            pending_.remove(0, pending_.size() - keep);
            break;
        }
        framed += pending_.left(at);
        pending_.remove(0, at);
        // Five bytes are the prefix, the header and the length field; the length cannot be read
        // before they are there.
        if (pending_.size() < 5)
            break;
        const int length = lsb16(pending_, 3);
        if (length + 5 > kMaxFrame) {
            // Just the prefix is dropped, not the claimed length, so a real frame further on is
            // still found. What lies before it goes to the framed panel.
            pending_.remove(0, kPrefix.size());
            std::lock_guard<std::mutex> lock(lock_);
            ++ignored_;
            continue;
        }
        // An incomplete frame stays in pending_ until more bytes come. The total is prefix, length
        // and 5, so 9 bytes for an empty body.
        if (pending_.size() < kPrefix.size() + length + 5)
            break;
        const QByteArray one = pending_.mid(kPrefix.size(), length + 5);
        pending_.remove(0, kPrefix.size() + length + 5);
        handOn();
        frame(sim, one);
    }
    handOn();
}

void BlockPanel::tcpBytes(PanelSim& sim, const QByteArray& bytes)
{
    pending_ += bytes;
    // An envelope that has not fully arrived stays in pending_ for the next call.
    while (const std::optional<Envelope> envelope = TakeEnvelope(pending_)) {
        QByteArray inner = envelope->inner;
        if (!envelope->checkOk) {
            std::lock_guard<std::mutex> lock(lock_);
            ++ignored_;
            continue;
        }
        // Block frames have header 0 or 4, so a set top bit followed by X marks the framed
        // protocol. The whole envelope is passed on because the framed panel is in TCP mode as
        // well.
        if (inner.size() >= 2 && (quint8(inner[0]) & 0x80) && inner[1] == 'X') {
            framed_->Received(sim, envelope->bytes);
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(lock_);
            lastClientId_ = envelope->clientId;
        }
        // A batch: frames back to back, each as long as its length field says.
        while (!inner.isEmpty()) {
            // Under five bytes the length field is not trusted and size becomes 0. A frame that
            // does not fit ends the batch, but those before it have already been carried out.
            const qsizetype size = inner.size() >= 5 ? lsb16(inner, 1) + 5 : 0;
            if (size == 0 || inner.size() < size) {
                std::lock_guard<std::mutex> lock(lock_);
                ++ignored_;
                break;
            }
            frame(sim, inner.left(size));
            inner.remove(0, size);
        }
    }
}

// Expects exactly the length + 5 bytes both callers cut out. A CRC error is counted apart from the
// ignored frames.
void BlockPanel::frame(PanelSim& sim, const QByteArray& bytes)
{
    const int length = lsb16(bytes, 1);
    if (Crc16(bytes.left(length + 3)) != lsb16(bytes, length + 3)) {
        std::lock_guard<std::mutex> lock(lock_);
        ++crcErrors_;
        return;
    }
    const auto header = quint8(bytes[0]);
    // A length under 2 leaves no room for command and status. Header 4 asks for an answer, header
    // 0 does not.
    if (length < 2 || (header != 0 && header != 4)) {
        std::lock_guard<std::mutex> lock(lock_);
        ++ignored_;
        return;
    }
    const Frame f{header, quint8(bytes[3]), quint8(bytes[4]), bytes.mid(5, length - 2)};
    {
        std::lock_guard<std::mutex> lock(lock_);
        frames_.append(f);
        // Any accepted frame opens the session, whatever its status, and the end command closes
        // it; Tick depends on this.
        sessionOn_ = f.command != kEndOfSession;
    }
    // Waiters wake before the command is carried out, so a frame being there does not yet mean
    // that its write or status change is.
    framesCv_.notify_all();
    if (f.status != 0)
        return;
    if (!carryOut(sim, f)) {
        std::lock_guard<std::mutex> lock(lock_);
        ++ignored_;
    }
}

// False means an unknown command or a body that does not fit, which frame counts as ignored. True
// covers requests carried out without an answer too.
bool BlockPanel::carryOut(PanelSim& sim, const Frame& f)
{
    const bool answer = f.header == 4;
    const QByteArray& body = f.body;
    if ((f.command & 0xF0) == kReadBlock)
        return readSegments(sim, f.command & 0x0F, body, answer);
    if ((f.command & 0xF0) == kWriteBlock)
        return writeSegment(sim, f.command & 0x0F, body, answer);
    QByteArray reply;
    switch (f.command) {
    case kHardwareInfo:
        if (body != "\xFF")
            return false;
        reply = hardwareAnswer();
        break;
    case kBlockList: {
        if (!body.isEmpty())
            return false;
        // The lock ends with this case's braces, before the shared send below, which takes it
        // again.
        std::lock_guard<std::mutex> lock(lock_);
        reply = lsb(int(blocks_.size()));
        for (const Block& b : blocks_)
            reply += lsb(b.id) + lsb(b.start) + lsb(b.length);
        break;
    }
    case kDigests:
        if (body != QByteArray("\xFF\xFF", 2))
            return false;
        for (const Block& b : Blocks()) {
            // Unused entries are left out here but kept in the block list, where each entry's
            // position matters to the write command.
            if (b.id != kUnusedBlock)
                reply += lsb(b.id) + digest(sim, b);
        }
        break;
    case kLanguageList:
    case kDefaultSetList: {
        if (!body.isEmpty())
            return false;
        std::lock_guard<std::mutex> lock(lock_);
        reply = descriptorAnswer(f.command == kLanguageList ? languages_ : defaultSets_);
        break;
    }
    case kStatusRecords:
        if (body != "\xFF")
            return false;
        reply = statusAnswer();
        break;
    case kLogSegments:
        return logSegments(sim, body, answer);
    case kRemoteCommand: {
        if (body.isEmpty())
            return false;
        const int subCode = quint8(body[0]);
        const bool sequenced = subCode == 14 || subCode == 15;
        // The arm command carries its mode alone; the others name their sub-code first.
        const bool arm = body.size() == 1 && subCode != 7 && subCode != 12;
        // A lone 03 becomes remote command 1 with argument 03, while a lone 07 is command 7
        // without arguments. For sub-codes 14 and 15 with more bytes, the next one is a sequence
        // byte to echo and not an argument.
        const bool done = arm ? Live().ApplyRemoteCommand(1, body)
                              : Live().ApplyRemoteCommand(subCode, sequenced ? QByteArray() : body.mid(1));
        {
            std::lock_guard<std::mutex> lock(lock_);
            // For an arm command the first byte is the mode, so a preset result is looked up under
            // the mode and not under 1. Without a preset, 1 reports success.
            const auto result = remoteResults_.find(subCode);
            // A command the panel cannot carry out is reported refused.
            status_[14] = QByteArray(1, char(subCode)) + char(result != remoteResults_.end() ? result->second : done ? 1 : 3) +
                          char(sequenced && body.size() > 1 ? body[1] : 0);
        }
        if (answer)
            send(sim, kRemoteStatus, statusAnswer());
        return true;
    }
    case kValueCommand:
        // Accepted without any effect on the panel; an answer has an empty body.
        if (body.size() != 4 || (body[0] != 1 && body[0] != 2))
            return false;
        break;
    case kUserCode: {
        if (body.size() < 3 || body[0] != 1 || body[1] != 0)
            return false;
        const QList<Block> blocks = Blocks();
        const auto used = std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.id != kUnusedBlock; });
        // With no used block there is no digest to report, so the command counts as done but gets
        // no answer.
        if (used == blocks.end())
            return true;
        reply = lsb(int(used - blocks.begin())) + digest(sim, *used);
        break;
    }
    case kEndOfSession: {
        if (!body.isEmpty())
            return false;
        std::lock_guard<std::mutex> lock(lock_);
        ++sessionEnds_;
        // Segments still missing from a write are given up. The command gets no answer, even with
        // header 4.
        run_ = Run();
        return true;
    }
    default:
        return false;
    }
    if (answer)
        send(sim, f.command, reply);
    return true;
}

bool BlockPanel::readSegments(PanelSim& sim, int id, const QByteArray& body, bool answer)
{
    // The body is count, first index and segment size. A size of 0 is turned down because it is
    // divided by below.
    if (body.size() != 6 || lsb16(body, 4) == 0)
        return false;
    const int count = lsb16(body, 0);
    const int first = lsb16(body, 2);
    const int segment = lsb16(body, 4);
    const QList<Block> blocks = Blocks();
    const auto block = std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) { return b.id == id; });
    if (block == blocks.end())
        return false;
    if (!answer)
        return true;
    // Rounded up, so a block of 344 bytes in segments of 100 has four, the last with 44 bytes. A
    // count reaching past them simply ends at the last one.
    const int segments = (block->length + segment - 1) / segment;
    const int image = PanelSim::ImageAddress(type_);
    for (int i = first; i < first + count && i < segments; ++i) {
        {
            std::lock_guard<std::mutex> lock(lock_);
            // A dropped segment leaves a gap without any error, and the reader has to notice the
            // missing index and ask again.
            if (takeFault(readDrops_, id, i))
                continue;
        }
        const int offset = segment * i;
        const QByteArray data = sim.ReadMemory(image + block->start + offset, std::min(segment, block->length - offset));
        send(sim, quint8(kReadBlock + id), lsb(i) + data);
    }
    return true;
}

bool BlockPanel::writeSegment(PanelSim& sim, int position, const QByteArray& body, bool answer)
{
    // Count, index and offset take six bytes; the data after them may be empty.
    if (body.size() < 6)
        return false;
    const int count = lsb16(body, 0);
    const int index = lsb16(body, 2);
    const int offset = lsb16(body, 4);
    const QByteArray data = body.mid(6);
    Block block{};
    bool fits = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (position >= blocks_.size() || blocks_[position].id == kUnusedBlock) {
            // Returning true keeps the segment from being counted as ignored as well; it gets no
            // answer.
            ++refused_;
            return true;
        }
        block = blocks_[position];
        Run& run = run_;
        // After a gap was reported, the missing segments come with the size of the gap as their
        // count but keep their old indexes. With 2 and 3 missing out of 6, they arrive with count
        // 2 and indexes 2 and 3, and must join the open run instead of starting a new one.
        const bool resent = run.askedCount > 0 && count == run.askedCount && index >= run.askedFirst &&
                            index < run.askedFirst + run.askedCount;
        if (!run.open || run.position != position || (count != run.count && !resent)) {
            run = Run();
            run.open = true;
            run.position = position;
            run.count = count;
            run.received.assign(size_t(count), false);
        }
        // A lost segment is neither marked nor stored nor answered, but the wish for the whole
        // block is remembered for the run's answer.
        if (const auto lost = takeFault(writeLosses_, position, index)) {
            run.wholeBlock = run.wholeBlock || lost->wholeBlock;
            return true;
        }
        // An index outside the run marks nothing; without the test it would write past the end of
        // received.
        if (index < run.count)
            run.received[size_t(index)] = true;
        fits = offset + data.size() <= block.length;
        if (fits)
            writes_.append({position, block.start + offset, data});
        else
            ++refused_;
    }
    // The lock is released before the memory is written, and the digest below is taken afterwards,
    // so it covers this segment.
    if (fits)
        sim.WriteMemory(PanelSim::ImageAddress(type_) + block.start + offset, data);
    if (!answer)
        return true;
    QByteArray reply;
    bool wrong = false;
    bool whole = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        Run& run = run_;
        // The first gap alone is reported, as its count and first index: with 2, 3 and 5 missing
        // the answer is 2 and 2, and segment 5 is asked for in a later round.
        const auto missing = std::find(run.received.begin(), run.received.end(), false);
        if (missing != run.received.end() && !run.wholeBlock) {
            const auto back = std::find(missing, run.received.end(), true);
            run.askedFirst = int(missing - run.received.begin());
            run.askedCount = int(back - missing);
            reply = lsb(run.askedCount) + lsb(run.askedFirst);
        } else {
            // If the whole block is wanted, the reply stays empty. The run is closed here as well,
            // so the block sent again starts with nothing marked as received.
            whole = missing != run.received.end();
            wrong = !whole && wrongDigests_ > 0;
            if (wrong)
                --wrongDigests_;
            run = Run();
        }
    }
    if (reply.isEmpty() && !whole) {
        reply = digest(sim, block);
        if (wrong) {
            // Inverting every bit gives a digest of the right length that differs from the true
            // one in each byte.
            for (char& c : reply)
                c = char(~c);
        }
    }
    send(sim, quint8(kWriteBlock + position), reply);
    return true;
}

bool BlockPanel::logSegments(PanelSim& sim, const QByteArray& body, bool answer)
{
    if (body.size() != 6 || lsb16(body, 4) == 0)
        return false;
    if (!answer)
        return true;
    const int count = lsb16(body, 0);
    const int first = lsb16(body, 2);
    const int segment = lsb16(body, 4);
    QByteArray log;
    int capacity = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        log = log_;
        capacity = logCapacityLocked();
    }
    // Room for the capacity and one end mark, in whole segments.
    const int space = (capacity + 1) * kLogRecord;
    // With 512 records the space is 513 * 8 = 4104 bytes, which makes 17 segments of 256.
    const int segments = (space + segment - 1) / segment;
    // The fill covers the unused rest up to the end of the last segment, so each segment goes out
    // at full size and the end mark follows the last record.
    log = log.leftJustified(qsizetype(segments) * segment, char(0xFF));
    for (int i = first; i < first + count && i < segments; ++i)
        send(sim, kLogSegments, lsb(0) + lsb(i) + log.mid(qsizetype(segment) * i, segment));
    return true;
}

void BlockPanel::SetStatusReports(int intervalMs)
{
    std::lock_guard<std::mutex> lock(lock_);
    reportMs_ = std::max(intervalMs, 0);
}

int BlockPanel::TickMs() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return reportMs_;
}

void BlockPanel::Tick(PanelSim& sim)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Reports nobody asked for go out only between the first accepted frame and the end of the
        // session.
        if (!sessionOn_)
            return;
    }
    send(sim, kStatusRecords, statusAnswer());
}

void BlockPanel::send(PanelSim& sim, quint8 command, const QByteArray& body)
{
    const QByteArray bytes = wireFrame(0, command, 0, body);
    bool tcp = false;
    QByteArray id;
    {
        std::lock_guard<std::mutex> lock(lock_);
        tcp = tcp_;
        // The id set by hand comes first; otherwise the answer goes to the client of the latest
        // envelope.
        id = clientId_.isEmpty() ? lastClientId_ : clientId_;
    }
    sim.Reply(tcp ? WrapEnvelope(id, bytes) : kPrefix + bytes);
}

// Taken from the memory as it is now, always 16 bytes. The block's start counts from the beginning
// of the type's image.
QByteArray BlockPanel::digest(PanelSim& sim, const Block& block) const
{
    return QCryptographicHash::hash(sim.ReadMemory(PanelSim::ImageAddress(type_) + block.start, block.length),
                                    QCryptographicHash::Md5);
}

QByteArray BlockPanel::hardwareAnswer() const
{
    std::lock_guard<std::mutex> lock(lock_);
    QList<QByteArray> entries;
    // A list set by hand replaces the default entries entirely, the cellular one included.
    if (hardware_) {
        entries = *hardware_;
    } else {
        for (const DeviceGroup& group : WirelessDeviceGroups()) {
            QByteArray record = group.record;
            // This group's record carries the version in bytes 2 to 4 and the first three language
            // codes in bytes 5 to 7, with 0 where fewer languages are set. record is a copy, so
            // the shared group stays unchanged.
            if (group.address == 0x01) {
                for (int i = 0; i < 3; ++i) {
                    record[2 + i] = char(version_[i]);
                    record[5 + i] = char(i < languages_.size() ? languages_[i].code : 0);
                }
            }
            entries.append(char(group.address) + record);
        }
        entries.append(kCellularEntry);
    }
    QByteArray reply(1, char(entries.size()));
    for (const QByteArray& entry : entries)
        reply += entry;
    return reply;
}

QByteArray BlockPanel::statusAnswer() const
{
    // The snapshot is taken before lock_, so the live panel is not called for it while this lock
    // is held.
    const LiveState live = Live().Snapshot();
    const QDateTime clock = live.clock;
    std::lock_guard<std::mutex> lock(lock_);
    QByteArray records;
    // Each value is a copy; the live data and the clock go into the answer and leave status_ as it
    // was.
    for (auto [type, value] : status_) {
        if (!explicit_.count(type))
            value = LivePanel::WirelessBlockRecord(live, type, value);
        // Bytes 6 to 11 take the clock in BCD, seconds first, so a shorter record is left alone.
        // This applies to a record set by hand as well.
        if (type == 0 && value.size() >= 12) {
            const QDate d = clock.date();
            const QTime t = clock.time();
            const int fields[] = {t.second(), t.minute(), t.hour(), d.year() % 100, d.month(), d.day()};
            for (int i = 0; i < 6; ++i)
                value[6 + i] = char(bcd(fields[i]));
        }
        // The inner parentheses matter: without them the two chars would be added as numbers
        // instead of being joined as type and length bytes.
        records += char(type) + (char(value.size()) + value);
    }
    return lsb(int(status_.size())) + records;
}

QByteArray BlockPanel::descriptorAnswer(const QList<Descriptor>& list)
{
    QByteArray reply(1, char(list.size()));
    for (const Descriptor& d : list) {
        reply += char(d.code);
        // The name field has a fixed width of 16 bytes: longer names are cut, shorter ones filled
        // with spaces, and an empty one is all zeros.
        reply += d.name.isEmpty() ? QByteArray(kNameBytes, '\0') : d.name.left(kNameBytes).leftJustified(kNameBytes, ' ');
    }
    return reply;
}

// Both callers hold lock_. Uses up one turn of the first matching fault and removes the fault with
// its last turn; a fault set up with no turns never matches.
std::optional<BlockPanel::SegmentFault> BlockPanel::takeFault(std::vector<SegmentFault>& faults, int block, int index)
{
    for (auto f = faults.begin(); f != faults.end(); ++f) {
        if (f->block != block || f->index != index || f->left <= 0)
            continue;
        // Copied first, because erasing the entry would leave f invalid.
        const SegmentFault taken = *f;
        if (--f->left == 0)
            faults.erase(f);
        return taken;
    }
    return std::nullopt;
}

}  // namespace pravel::sim
