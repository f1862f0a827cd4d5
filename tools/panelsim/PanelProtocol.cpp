#include "tools/panelsim/PanelProtocol.h"

#include <algorithm>

namespace pravel::sim {

namespace {

// The language names of the Tarsel family: 8 records of 16 bytes at record address 200 (300 on
// variant 3).
constexpr int kLanguages = 8;
constexpr int kLanguageBytes = 16;
constexpr int kLanguagesAt0 = 200;
constexpr int kLanguagesAt3 = 300;

quint8 check(const QByteArray& bytes)
{
    quint8 x = 0;
    for (const char c : bytes)
        x ^= quint8(c);
    return quint8(~x);
}

QByteArray withCheck(QByteArray bytes)
{
    bytes.append(char(check(bytes)));
    return bytes;
}

int msb16(const QByteArray& b, int at)
{
    return (quint8(b[at]) << 8) | quint8(b[at + 1]);
}

int lsb16(const QByteArray& b, int at)
{
    return quint8(b[at]) | (quint8(b[at + 1]) << 8);
}

QByteArray msb(int value)
{
    return QByteArray(1, char((value >> 8) & 0xFF)) + char(value & 0xFF);
}

QByteArray lsb(int value)
{
    return QByteArray(1, char(value & 0xFF)) + char((value >> 8) & 0xFF);
}

// The three version digits "abc" in the two bytes of the short identification answer: the
// program reads the four hex digits of the little-endian value as c, 0, a, b.
QByteArray digitsAnswer(quint8 hardware, const QByteArray& digits)
{
    const QByteArray d = digits.leftJustified(3, '0', true);
    const int value = QByteArray(QByteArray(1, d[2]) + '0' + d[0] + d[1]).toInt(nullptr, 16);
    return QByteArray("RD") + char(hardware) + char(value & 0xFF) + char((value >> 8) & 0xFF);
}

bool tarselFamily(int type)
{
    return type == 2 || type == 3 || type == 5 || type == 12 || type == 14;
}

// The zones a panel on the frame-level link has: the count in its identification answer (data
// bytes 11 and 12) on type 3, 32 otherwise or when it gives none.
int frameZones(int type, const QByteArray& ident)
{
    if (type != 3)
        return 32;
    bool ok = false;
    const int zones = ident.mid(12, 2).toInt(&ok);
    return ok && zones > 0 ? std::min(zones, 32) : 32;
}

// The commands of long requests, longest first.
const char* const kCommands[] = {"CPL", "CPW", "CPE", "CPG", "CPA", "CPB", "CPC", "CPT", "CPD", "CPZ", "CPR", "CPK",
                                 "CPI", "DP",  "PS",  "UA",  "UD",  "DA",  "DD",  "DC",  "DH",  "HO",  "GL",  "GD",
                                 "BS",  "HA",  "HS"};

bool wirelessType(int type)
{
    return type == 6 || type == 10 || type == 11 || type == 15;
}

// The device groups a wireless panel has, by bus address, with their 15-byte signature records
// (the device's two-letter abbreviation, version major, minor, build, language, default set,
// software/hardware byte, feature byte, hardware code). The panel's own record (0x01) carries
// the version of its identification.
struct DeviceRecord {
    quint8 address;
    const char* record;
};
const DeviceRecord kDeviceGroups[] = {
    {0x01, "CP\x02\x13\x05\x00\x00\x05\x00\x00\x01\x11\x22\x01\x03"},
    {0xEF, "VM\x01\x04\x02\x00\x00\x05\x00\x00\x01\x12\x00\x02\x07"},
    {0xF3, "PS\x03\x01\x00\x00\x00\x05\xFF\xFF\xFF\x00\x00\x03\x01"},
    {0x11, "KP\x01\x02\x03\x00\x00\x00\x00\x00\x00\x00\x00\x04\x10"},
    {0x12, "KP\x01\x02\x04\x00\x00\x00\x00\x00\x00\x00\x00\x04\x11"},
    {0x21, "ZE\x02\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x05\x20"},
    {0xE2, "RF\x01\x00\x07\x00\x00\x00\x00\x00\x00\x00\x00\x06\x30"},
    {0xF7, "TU\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x07\x40"},
};
// The identification bytes that name those groups to the program (a clear bit: the group is
// there): mask bits 0-7 the keypads 0x11-0x18; flag byte bits 0-3 the wide-zone groups
// 0x21-0x24, bit 4 0xEF, bit 5 0xF4, bit 6 0xF3, bit 7 0x41; group flags bits 5, 6, 7 the groups
// 0xF7, 0xE1, 0xE2 of the wide-zone firmware.
constexpr quint8 kGroupMask = 0xFC;
constexpr quint8 kGroupFlagByte = 0xAE;
constexpr quint8 kGroupFlags = 0x40;

// The names of the panel's languages and default sets ("GL", "GD" 0 to 2).
const char* const kLanguageNames[] = {"English", "Francais", "Deutsch"};
const char* const kDefaultSetNames[] = {"Residential", "Commercial", "Industrial"};

}  // namespace

QList<DeviceGroup> WirelessDeviceGroups()
{
    QList<DeviceGroup> groups;
    for (const DeviceRecord& d : kDeviceGroups)
        groups.append({d.address, QByteArray(d.record, 15)});
    return groups;
}

QByteArray WrapEnvelope(const QByteArray& clientId, const QByteArray& inner)
{
    QByteArray envelope(1, '\0');
    envelope.append(lsb(1 + int(clientId.size()) + int(inner.size())));
    envelope.append(char(clientId.size()));
    envelope.append(clientId);
    envelope.append(inner);
    return withCheck(envelope);
}

std::optional<Envelope> TakeEnvelope(QByteArray& pending)
{
    while (pending.size() >= 4) {
        const int length = lsb16(pending, 1);
        const int n = quint8(pending[3]);
        if (pending[0] != 0 || length < n + 2) {
            pending.remove(0, 1);
            continue;
        }
        if (pending.size() < length + 4)
            break;
        Envelope e;
        e.bytes = pending.left(length + 4);
        pending.remove(0, length + 4);
        e.checkOk = check(e.bytes.left(length + 3)) == quint8(e.bytes[length + 3]);
        e.clientId = e.bytes.mid(4, n);
        e.inner = e.bytes.mid(4 + n, length - 1 - n);
        return e;
    }
    return std::nullopt;
}

FramedPanel::FramedPanel(int panelType, int variant)
    : type_(panelType), variant_(variant), live_(std::make_unique<LivePanel>(panelType)), ident_(IdentAnswer(panelType, variant))
{
    if (variant == 1)
        live_->SetZoneCount(frameZones(type_, ident_));
    // Newer firmware of types 8 and 9 writes 8 bytes a frame and reads them back.
    if (panelType == 8 || panelType == 9)
        readCount_ = 8;
    // The write pointer lies at 4096 on the Quimbo and Vesko families, at 0 on the Tarsel family.
    if (tarselFamily(panelType))
        writeAckAddress_ = 0;
    SetLanguages({QStringLiteral("English"), QStringLiteral("Francais"), QStringLiteral("Deutsch"),
                  QStringLiteral("Espanol"), QStringLiteral("Italiano"), QStringLiteral("Nederlands"),
                  QStringLiteral("Portugues"), QStringLiteral("Polski")});
}

QByteArray FramedPanel::IdentAnswer(int panelType, int variant, const QByteArray& version)
{
    const auto text = [&](const char* standard) { return (version.isEmpty() ? QByteArray(standard) : version).leftJustified(8, ' ', true); };
    if (variant == 1) {
        // 13 data bytes: the eight-character version and five more (the zone count of the
        // home-network panels at data bytes 11 and 12).
        const QByteArray v = panelType == 3 ? text("HN001E01") : text("FH020501");
        return QByteArray(1, char(0x1D)) + v + "000" + "32";
    }
    if (variant == 2) {
        if (panelType == 10 || panelType == 15) {
            // Hardware code, three version bytes (2.13.05), 'D' (the program dialled), the group
            // mask and flag byte of the devices it has (kDeviceGroups), three language codes, two
            // information bytes, the option flags and the group flags.
            const quint8 hw = panelType == 10 ? 0x03 : 0x0B;
            return QByteArray("RV") + char(hw) + char(0x02) + char(0x13) + char(0x05) + 'D' + char(kGroupMask) +
                   char(kGroupFlagByte) + QByteArray("\x00\x00\x05\x0C\x0D\x00", 6) + char(kGroupFlags);
        }
        // Older wireless family: hardware code (2, or 0x0A for type 11), the version (2.13 unless
        // "M.mm" in hexadecimal digits names another), 'D', three information bytes.
        const char hw = panelType == 11 ? char(0x0A) : char(0x02);
        quint8 major = 0x02, minor = 0x13;
        const QList<QByteArray> parts = version.split('.');
        bool okMajor = false, okMinor = false;
        if (parts.size() == 2) {
            const int m = parts[0].toInt(&okMajor, 16), n = parts[1].toInt(&okMinor, 16);
            if (okMajor && okMinor && m >= 0 && m <= 0xFF && n >= 0 && n <= 0xFF)
                major = quint8(m), minor = quint8(n);
        }
        return QByteArray("RV") + hw + char(major) + char(minor) + 'D' + QByteArray("\x01\x02\x03", 3);
    }
    switch (panelType) {
    case 1: return digitsAnswer(0x04, version.isEmpty() ? QByteArray("125") : version);
    case 2: return digitsAnswer(0x60, version.isEmpty() ? QByteArray("205") : version);
    case 3: return digitsAnswer(0x90, version.isEmpty() ? QByteArray("203") : version);
    case 4: return digitsAnswer(0x08, version.isEmpty() ? QByteArray("207") : version);
    case 7: return digitsAnswer(0x09, version.isEmpty() ? QByteArray("207") : version);
    case 5: return QByteArray("RD") + text("FD020500");
    case 8: return QByteArray("RD") + text("VZ040000");
    case 9: return QByteArray("RD") + text("VJ040000");
    case 14: return QByteArray("RD") + text("FH020501");
    // No hardware key of the program's list names panel type 12.
    case 12: return QByteArray("RD") + text("ZZ020501");
    default: return QByteArray("RD") + text("??000000");
    }
}

int FramedPanel::DefaultVariant(int panelType)
{
    switch (panelType) {
    case 12:
    case 14: return 3;
    case 6:
    case 10:
    case 11:
    case 15: return 2;
    default: return 0;
    }
}

void FramedPanel::SetIdentAnswer(const QByteArray& answer)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        ident_ = answer;
    }
    if (variant_ == 1)
        live_->SetZoneCount(frameZones(type_, answer));
}

int FramedPanel::FramePartCount() const
{
    return type_ == 14 ? 4 : 2;
}

int FramedPanel::FrameZoneByteCount() const
{
    QByteArray ident;
    {
        std::lock_guard<std::mutex> lock(lock_);
        ident = ident_;
    }
    return (frameZones(type_, ident) + 7) / 8;
}

void FramedPanel::SetTcp(const QByteArray& clientId)
{
    std::lock_guard<std::mutex> lock(lock_);
    tcp_ = true;
    clientId_ = clientId;
}

void FramedPanel::SetReadCount(int count)
{
    std::lock_guard<std::mutex> lock(lock_);
    readCount_ = std::clamp(count, 2, 60);
}

void FramedPanel::SetWriteAckAddress(int address)
{
    std::lock_guard<std::mutex> lock(lock_);
    writeAckAddress_ = address;
}

void FramedPanel::SetWriteLimit(int bytes)
{
    std::lock_guard<std::mutex> lock(lock_);
    writeLimit_ = std::max(bytes, 0);
}

void FramedPanel::SetLanguages(const QStringList& names)
{
    QByteArray bytes;
    for (int i = 0; i < kLanguages; ++i)
        bytes += names.value(i).toLatin1().left(kLanguageBytes).leftJustified(kLanguageBytes, ' ');
    std::lock_guard<std::mutex> lock(lock_);
    languages_ = bytes;
}

QByteArray FramedPanel::Languages() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return languages_;
}

QByteArray FramedPanel::languageRecords(int index) const
{
    // Three records fit a frame after "UD" and the echoed address.
    const int count = std::min(kLanguages - index, 3);
    return Languages().mid(qsizetype(index) * kLanguageBytes, qsizetype(count) * kLanguageBytes);
}

int FramedPanel::SetLog(const QByteArray& records, int recordLength)
{
    return live_->SetLog(records, recordLength);
}

bool FramedPanel::logReadAt(int address)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (address == 1) {
        logReadOpen_ = true;
        logReadLast_ = 1;
        logReadNext_ = 1;
    }
    if (logReadOpen_ && (address == logReadLast_ || address == logReadNext_)) {
        logReadLast_ = address;
        return true;
    }
    if (address < 0x2000 || address > 0x2004)
        logReadOpen_ = false;
    return false;
}

QByteArray FramedPanel::tarselLogAnswer(int number)
{
    // A frame carries at most 63 bytes after its 'X': "UD" and 12 records.
    constexpr int kRoom = 12;
    const QByteArray log = live_->Log();
    const int length = live_->LogRecordLength();
    const int count = int(log.size() / length);
    const int from = std::clamp(number - 1, 0, count);
    const int records = std::min(count - from, kRoom);
    QByteArray answer = log.mid(qsizetype(from) * length, qsizetype(records) * length);
    if (records < kRoom)
        answer += QByteArray(length, '\0');
    std::lock_guard<std::mutex> lock(lock_);
    logReadNext_ = from + 1 + records;
    return answer;
}

void FramedPanel::logFrames(PanelSim& sim, const QByteArray& data)
{
    const QByteArray log = live_->Log();
    const int length = live_->LogRecordLength();
    const int count = int(log.size() / length);
    const QByteArray end(length, '\0');
    const auto frame = [&](int index, const QByteArray& records) {
        replyShort(sim, QByteArray(1, char(0xB0 | (records.size() + 2))) + msb(index) + records);
    };
    // Type 14 names the window; the other types take the whole log, ended by the end record
    // unless the log is full (their reader stops at the 100th record by itself).
    const bool window = data.size() >= 4;
    const int first = window ? msb16(data, 0) : 0;
    const int last = window ? msb16(data, 2) : count;
    const bool endRecord = window || count < LogCapacity(type_);
    for (int i = first; i <= last;) {
        if (i >= count) {
            if (endRecord)
                frame(i, end);
            break;
        }
        const QByteArray record = log.mid(qsizetype(i) * length, length);
        if (i + 1 > last) {
            frame(i, record);
            break;
        }
        if (i + 1 >= count) {
            if (endRecord)
                frame(i, record + end);
            else
                frame(i, record);
            break;
        }
        frame(i, record + log.mid(qsizetype(i + 1) * length, length));
        i += 2;
    }
}

QList<FramedPanel::Write> FramedPanel::Writes() const
{
    std::lock_guard<std::mutex> lock(lock_);
    QList<Write> copy;
    copy.reserve(writes_.size());
    for (const Write& w : writes_)
        copy.append({w.address, OwnCopy(w.bytes)});
    return copy;
}

void FramedPanel::ClearWrites()
{
    std::lock_guard<std::mutex> lock(lock_);
    writes_.clear();
    commands_.clear();
    requests_.clear();
}

QByteArray FramedPanel::LastClientId() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return OwnCopy(lastClientId_);
}

QList<QByteArray> FramedPanel::Commands() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return OwnCopy(commands_);
}

void FramedPanel::noteCommand(const QByteArray& command, const QByteArray& request)
{
    std::lock_guard<std::mutex> lock(lock_);
    commands_.append(command);
    requests_.append(request);
}

QList<QByteArray> FramedPanel::Requests() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return OwnCopy(requests_);
}

void FramedPanel::noteWrite(PanelSim& sim, int address, const QByteArray& bytes)
{
    sim.WriteMemory(address, bytes);
    std::lock_guard<std::mutex> lock(lock_);
    writes_.append({address, bytes});
}

void FramedPanel::LoseRequests(int request, bool persistent)
{
    std::lock_guard<std::mutex> lock(lock_);
    loseFrom_ = std::max(request, 0);
    losePersistent_ = persistent;
}

int FramedPanel::RequestsReceived() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return requestCount_;
}

int FramedPanel::RequestsLost() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return lostCount_;
}

bool FramedPanel::lost()
{
    std::lock_guard<std::mutex> lock(lock_);
    const int number = ++requestCount_;
    const bool lose = loseFrom_ > 0 && (losePersistent_ ? number >= loseFrom_ : number == loseFrom_);
    if (lose)
        ++lostCount_;
    return lose;
}

void FramedPanel::Received(PanelSim& sim, const QByteArray& bytes)
{
    bool tcp = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        tcp = tcp_;
    }
    if (tcp) {
        // Each envelope holds one whole frame.
        {
            std::lock_guard<std::mutex> lock(lock_);
            pending_ += bytes;
        }
        for (;;) {
            std::optional<Envelope> envelope;
            {
                std::lock_guard<std::mutex> lock(lock_);
                envelope = TakeEnvelope(pending_);
                if (envelope && envelope->checkOk)
                    lastClientId_ = envelope->clientId;
            }
            if (!envelope)
                break;
            const QByteArray& one = envelope->inner;
            if (envelope->checkOk && one.size() >= 3 && one[1] == 'X' && check(one.left(one.size() - 1)) == quint8(one.back()))
                request(sim, one.mid(2, one.size() - 3), false);
        }
        return;
    }
    QByteArray pending;
    {
        std::lock_guard<std::mutex> lock(lock_);
        pending_ += bytes;
        pending = pending_;
        pending_.clear();
    }
    // The serial stream: take every whole request; keep the start of one that is not complete.
    while (!pending.isEmpty()) {
        const auto header = quint8(pending[0]);
        if (variant_ == 1) {
            const int count = header & 0x0F;
            if (pending.size() < 1 + count)
                break;
            const QByteArray data = pending.mid(1, count);
            pending.remove(0, 1 + count);
            shortRequest(sim, header, data);
            continue;
        }
        if (!(header & 0x80)) {
            pending.remove(0, 1);
            continue;
        }
        if (pending.size() < 2)
            break;
        if (pending[1] != 'X') {
            pending.remove(0, 1);
            continue;
        }
        const int n = header & 0x3F;
        if (pending.size() < n + 3)
            break;
        const QByteArray frame = pending.left(n + 3);
        if (check(frame.left(n + 2)) != quint8(frame[n + 2])) {
            pending.remove(0, 1);
            continue;
        }
        pending.remove(0, n + 3);
        request(sim, frame.mid(2, n), (header & 0xC0) == 0xC0);
    }
    std::lock_guard<std::mutex> lock(lock_);
    pending_ = pending + pending_;
}

void FramedPanel::reply(PanelSim& sim, const QByteArray& payload, bool endForm)
{
    bool tcp = false;
    QByteArray id;
    {
        std::lock_guard<std::mutex> lock(lock_);
        tcp = tcp_;
        id = clientId_.isEmpty() ? lastClientId_ : clientId_;
    }
    const int p = int(payload.size());
    QByteArray frame;
    frame.append(char(variant_ == 3 ? p : (0x80 | p)));
    frame.append('X');
    frame.append(payload);
    frame = withCheck(frame);
    if (variant_ == 0 && endForm && !tcp)
        frame += withCheck(QByteArray("\xC0" "0", 2));
    if (tcp)
        frame = WrapEnvelope(id, frame);
    sim.Reply(frame);
}

void FramedPanel::replyShort(PanelSim& sim, const QByteArray& frame)
{
    sim.Reply(frame);
}

void FramedPanel::request(PanelSim& sim, const QByteArray& body, bool endForm)
{
    if (lost())
        return;
    QByteArray command;
    for (const char* c : kCommands) {
        if (body.startsWith(c)) {
            command = c;
            break;
        }
    }
    noteCommand(command.isEmpty() ? body.left(2) : command, body);
    const QByteArray data = body.mid(command.size());
    bool tcp = false;
    int readCount = 4;
    int ackAddress = 0;
    int writeLimit = 0;
    int dataRoom = 59;  // bytes of a read reply after the command and its index or address
    QByteArray ident;
    QByteArray log;
    int logRecord = 5;
    {
        std::lock_guard<std::mutex> lock(lock_);
        tcp = tcp_;
        readCount = readCount_;
        ackAddress = writeAckAddress_;
        writeLimit = writeLimit_;
        ident = ident_;
        dataRoom = replyRoom_ - 4;
    }
    log = live_->Log();
    logRecord = live_->LogRecordLength();
    const LiveFamily family = live_->Family();
    // Whole log records from a record number (counted from 1), as many as fit the frame.
    const auto logRecords = [&](int number, int room) {
        const int count = std::max(room / logRecord, 1);
        return log.mid(qsizetype(number - 1) * logRecord, qsizetype(count) * logRecord)
            .leftJustified(qsizetype(count) * logRecord, char(variant_ == 2 ? 0xFF : 0x00));
    };
    // The Tarsel family's write pointer reads 4 ahead of the address it was given.
    const int ackAhead = tarselFamily(type_) ? 4 : 0;
    // Newer firmware of types 8 and 9 ends only its identification answer with an end frame.
    if ((type_ == 8 || type_ == 9) && command != "DP")
        endForm = false;
    if (command == "DP" || command == "PS") {
        reply(sim, ident, endForm);
    } else if (command == "UA" && data.size() >= 2 && family == LiveFamily::Tarsel && msb16(data, 0) >= kLanguagesAt0 &&
               msb16(data, 0) < kLanguagesAt0 + kLanguages) {
        reply(sim, "UD" + languageRecords(msb16(data, 0) - kLanguagesAt0), endForm);
    } else if (command == "UA" && data.size() >= 2 && family == LiveFamily::Tarsel && logReadAt(msb16(data, 0))) {
        reply(sim, "UD" + tarselLogAnswer(msb16(data, 0)), endForm);
    } else if (command == "UA" && data.size() >= 2) {
        const int address = msb16(data, 0);
        QByteArray bytes;
        if ((type_ == 8 || type_ == 9) && address >= kXlLogAddress && address < kXlLogAddress + kXlLogSlots * 3) {
            const LiveState s = live_->Snapshot();
            const QByteArray ring =
                s.logRecordLength == 8 ? XlLogRing(s.log, s.logEntriesWritten) : QByteArray(kXlLogSlots * 3, char(0xFF));
            bytes = ring.mid(address - kXlLogAddress, readCount).leftJustified(readCount, '\0');
        } else if (address == ackAddress) {
            std::lock_guard<std::mutex> lock(lock_);
            bytes = msb(pointer_ + ackAhead).leftJustified(readCount, '\0');
        } else if (family == LiveFamily::Quimbo && address == 0x2000) {
            bytes = LivePanel::QuimboStatus(live_->Snapshot());
        } else if (family == LiveFamily::Tarsel && address >= 0x2000 && address <= 0x2004) {
            bytes = LivePanel::TarselBlock(live_->Snapshot(), address);
        } else {
            bytes = sim.ReadMemory(address, readCount).leftJustified(readCount, '\0');
        }
        reply(sim, "UD" + bytes, endForm);
    } else if (command == "UD" && variant_ == 3 && family == LiveFamily::Tarsel && data.size() >= 2 &&
               msb16(data, 0) >= kLanguagesAt3 && msb16(data, 0) < kLanguagesAt3 + kLanguages) {
        reply(sim, "UD" + data.left(2) + languageRecords(msb16(data, 0) - kLanguagesAt3), false);
    } else if (command == "UD" && variant_ == 3 && family == LiveFamily::Tarsel && data.size() >= 2 && msb16(data, 0) == 0x2000) {
        reply(sim, "UD" + data.left(2) + LivePanel::TarselStatus(live_->Snapshot()), false);
    } else if (command == "UD" && variant_ == 3 && family == LiveFamily::Tarsel && data.size() >= 2 && msb16(data, 0) >= 1 &&
               msb16(data, 0) <= 0x100) {
        reply(sim, "UD" + data.left(2) + logRecords(msb16(data, 0), dataRoom), false);
    } else if (command == "CPL" && !data.isEmpty()) {
        // Records by index from 0: the one byte names each record of a full log.
        const int first = quint8(data[0]);
        const int last = tcp && data.size() >= 2 ? quint8(data[1]) : first + dataRoom / logRecord - 1;
        reply(sim, "CPL" + data.left(1) + logRecords(first + 1, (std::max(last, first) - first + 1) * logRecord), false);
    } else if (command == "UD" && data.size() >= 2) {
        const bool wireless = variant_ == 2;
        const int address = wireless ? lsb16(data, 0) : msb16(data, 0);
        int count = dataRoom;
        if (wireless && tcp && data.size() >= 4)
            count = std::clamp(lsb16(data, 2) - address + 1, 1, 112);
        reply(sim, "UD" + data.left(2) + sim.ReadMemory(address, count).leftJustified(count, '\0'), false);
    } else if (command == "DA" && data.size() >= 2) {
        std::lock_guard<std::mutex> lock(lock_);
        pointer_ = msb16(data, 0);
    } else if (command == "DD" && variant_ == 0) {
        int at = 0;
        {
            std::lock_guard<std::mutex> lock(lock_);
            at = pointer_;
            pointer_ += int(data.size());
        }
        noteWrite(sim, at, data);
        live_->ApplyRecord(at, data);
    } else if ((command == "DD" || command == "DC") && data.size() >= 3) {
        const bool wireless = variant_ == 2;
        const int address = wireless ? lsb16(data, 0) : msb16(data, 0);
        QByteArray bytes = data.mid(2);
        if (command == "DD" && writeLimit > 0)
            bytes.truncate(writeLimit);
        noteWrite(sim, address, bytes);
        live_->ApplyRecord(address, bytes);
        if (command == "DC")
            reply(sim, "DC" + data.left(2), false);
        else
            reply(sim, "DD" + (wireless ? lsb(address + int(bytes.size())) : msb(address + int(bytes.size()))), false);
    } else if (command == "CPG" && family == LiveFamily::Wireless) {
        reply(sim, "CPG" + LivePanel::WirelessStatus(live_->Snapshot()), false);
    } else if (command == "BS" && family == LiveFamily::Wireless) {
        reply(sim, "BS" + LivePanel::WirelessBypass(live_->Snapshot()), false);
    } else if (command == "CPK" && data.size() == 6 && family == LiveFamily::Wireless) {
        // A registration number written into the registered-device table.
        noteWrite(sim, lsb16(data, 0), data.mid(2));
        reply(sim, body, false);
    } else if (command == "CPW" && !data.isEmpty() && family == LiveFamily::Wireless) {
        const int address = quint8(data[0]);
        // The last address travels in one byte as well, so it may have wrapped.
        const int count = tcp && data.size() >= 2 ? std::clamp(((quint8(data[1]) - address) & 0xFF) + 1, 1, 111) : 58;
        // The window's bytes follow the address, and one byte more ends the answer.
        reply(sim, "CPW" + data.left(1) + LivePanel::WirelessWindow(live_->Snapshot(), address, count) + '\0', false);
    } else if (family == LiveFamily::Wireless && command != "CPE" &&
               (command.startsWith("CP") || command.startsWith("H") || (body.startsWith("C") && body.size() >= 20))) {
        // The monitor's commands (the signature reads "CPE" are answered below): "CPA" carries
        // its arm digit, "C" the user number (the 18 bytes of the code follow it).
        QByteArray text = command;
        QByteArray rest = data;
        if (command == "CPA" && !data.isEmpty()) {
            text += data.left(1);
            rest = data.mid(1);
        } else if (command.isEmpty()) {
            text = body.left(body.size() - 18);
            rest = body.right(18);
        }
        QByteArray answer;
        if (live_->ApplyWirelessCommand(text, rest, answer) && !answer.isEmpty()) {
            // A wrong answer asked for: that of the bypass query instead.
            if (misanswered(text.left(3), 0))
                answer = "BS" + LivePanel::WirelessBypass(live_->Snapshot());
            reply(sim, answer, false);
        }
    } else if (command == "CPE" && !data.isEmpty() && wirelessType(type_)) {
        const quint8 asked = quint8(data[0]);
        const quint8 echoed = quint8(asked + (misanswered(command, asked) ? 1 : 0));
        // A group the panel does not have answers with a blank record.
        QByteArray record(15, char(0xFF));
        for (const DeviceRecord& d : kDeviceGroups) {
            if (d.address == echoed)
                record = QByteArray(d.record, 15);
        }
        // The panel's own record names the firmware its identification names: major and minor
        // at bytes 3 and 4 of "RV", and the build at byte 5 on the newest family.
        if (echoed == 0x01) {
            std::lock_guard<std::mutex> lock(lock_);
            if (ident_.size() > 5 && ident_.startsWith("RV")) {
                record[2] = ident_[3];
                record[3] = ident_[4];
                if (type_ == 10 || type_ == 15)
                    record[4] = ident_[5];
            }
        }
        reply(sim, "CPE" + QByteArray(1, char(echoed)) + record, false);
    } else if ((command == "GL" || command == "GD") && !data.isEmpty() && wirelessType(type_)) {
        const quint8 asked = quint8(data[0]);
        const quint8 echoed = quint8(asked + (misanswered(command, asked) ? 1 : 0));
        const char* const* names = command == "GL" ? kLanguageNames : kDefaultSetNames;
        // An index the panel has no name for answers with an empty name.
        const QByteArray name = echoed < 3 ? QByteArray(names[echoed]) : QByteArray();
        reply(sim, command + QByteArray(1, char(echoed)) + name + (name.size() < 16 ? QByteArray(1, '\0') : QByteArray()),
              false);
    }
}

void FramedPanel::SetReplyRoom(int payload)
{
    std::lock_guard<std::mutex> lock(lock_);
    replyRoom_ = std::clamp(payload, 8, 63);
}

void FramedPanel::Misanswer(const QByteArray& command, int index, int times)
{
    std::lock_guard<std::mutex> lock(lock_);
    misanswerCommand_ = command;
    misanswerIndex_ = index;
    misanswerLeft_ = std::max(times, 0);
}

bool FramedPanel::misanswered(const QByteArray& command, int index)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (misanswerLeft_ <= 0 || command != misanswerCommand_ || index != misanswerIndex_)
        return false;
    --misanswerLeft_;
    return true;
}

void FramedPanel::shortRequest(PanelSim& sim, quint8 header, const QByteArray& data)
{
    if (lost())
        return;
    const quint8 command = header & 0xF0;
    noteCommand(QByteArray::number(command, 16).toUpper(), QByteArray(1, char(header)) + data);
    QByteArray ident;
    {
        std::lock_guard<std::mutex> lock(lock_);
        ident = ident_;
    }
    if (command == 0x00) {
        replyShort(sim, ident);
    } else if (command == 0x20) {
        replyShort(sim, QByteArray(1, char(0xF0)));
    } else if (command == 0x80 && data.size() >= 4) {
        // The bytes from the first to the last address, in frames of up to 11 bytes.
        const int first = msb16(data, 0);
        const int last = msb16(data, 2);
        for (int at = first; at <= last; at += 11) {
            const int n = std::min(11, last - at + 1);
            QByteArray frame(1, char(0x70 | (n + 2)));
            frame += msb(at) + sim.ReadMemory(at, n).leftJustified(n, '\0');
            replyShort(sim, frame);
        }
    } else if (command == 0xA0 && data.size() >= 3) {
        const int address = msb16(data, 0);
        noteWrite(sim, address, data.mid(2));
        replyShort(sim, QByteArray(1, char(0x92)) + msb(address));
    } else if (command == 0xC0) {
        logFrames(sim, data);
    } else if (command == 0x40) {
        statusFrames(sim);
    } else if (command == 0xE0 || command == 0x60) {
        // The program waits for no answer: the next status shows the effect.
        live_->ApplyFrame(command, data, FramePartCount(), FrameZoneByteCount());
    }
}

void FramedPanel::statusFrames(PanelSim& sim)
{
    const LiveState s = live_->Snapshot();
    const int parts = FramePartCount();
    const int zoneBytes = FrameZoneByteCount();
    const QByteArray bypass = LivePanel::TarselBlock(s, 0x2002).left(zoneBytes);
    const QByteArray open = LivePanel::TarselBlock(s, 0x2004).left(zoneBytes);
    const QByteArray data = LivePanel::TarselBlock(s, 0x2001).left(parts) + bypass + open;
    replyShort(sim, QByteArray(1, char(0x30 | data.size())) + data);
    // 'W' counts 7 data bytes: system bytes 0-2, then the clock word, whose first byte stands
    // where system byte 3 would.
    replyShort(sim, QByteArray(1, 'W') + LivePanel::TarselBlock(s, 0x2003).left(3) + LivePanel::TarselBlock(s, 0x2000));
}

}  // namespace pravel::sim
