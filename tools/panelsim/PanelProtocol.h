#pragma once

// A panel that speaks the framed memory protocol in one of its four forms (variants 0 to 3),
// on a serial line or inside the TCP envelope: it answers identification and status polls and
// reads and writes its memory. It keeps a record of the writes, so tests can see which chunks a
// download wrote.
//
// Frames (the check byte is the bitwise NOT of the XOR of the bytes before it):
//  - requests, variants 0, 2, 3: header N | 0x80 (or N | 0xC0), 'X', command and data (N
//    bytes), check; variant 1: high four bits the command, low four bits the data count, data.
//  - replies, variant 0: 0x80 | P, 'X', P bytes, check, and after a request in the 0xC0 form an
//    end frame 0xC0 '0' check; variant 2: 0x80 | P, 'X', P bytes, check; variant 3: P, 'X', P
//    bytes, check; variant 1: high four bits a kind, low four bits the data count, data.
//  - TCP: every frame but the short ones inside 0x00, length (little-endian) = 1 + n + frame, n,
//    the client identifier (n bytes), the frame, check.

#include "tools/panelsim/LivePanel.h"
#include "tools/panelsim/PanelLog.h"
#include "tools/panelsim/PanelSim.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

namespace pravel::sim {

// The device groups a panel of the newest wireless families has, each as its bus address and
// 15-byte signature record (kind, version major, minor, build, language, default set, ...); the
// panel's own (0x01) carries the version of the 2.x identification answer.
struct DeviceGroup {
    quint8 address;
    QByteArray record;
};
QList<DeviceGroup> WirelessDeviceGroups();

// The TCP envelope: 0x00, length (little-endian) = 1 + n + the inner bytes, n, the client
// identifier (n bytes), the inner bytes, check (the bitwise NOT of the XOR of the bytes before it).
QByteArray WrapEnvelope(const QByteArray& clientId, const QByteArray& inner);
struct Envelope {
    QByteArray bytes;  // the whole envelope
    QByteArray clientId;
    QByteArray inner;
    bool checkOk = false;
};
// Takes the first whole envelope off the front of pending, passing over bytes that cannot begin
// one; nothing while none is whole yet.
std::optional<Envelope> TakeEnvelope(QByteArray& pending);

class FramedPanel : public Responder {
public:
    // A panel of that type answering in that variant; its identification answer is the usual
    // one of the type (see IdentAnswer).
    FramedPanel(int panelType, int variant);

    // The identification answer of a panel type in a variant, without the frame around it:
    // variants 0 and 3 "RD" and the rest, variant 2 "RV" and the rest, variant 1 the whole
    // one-byte-header frame. The older wireless family (types 6 and 11) takes a version "M.mm"
    // of two hexadecimal numbers ("0.41"); other versions leave its 2.13.
    static QByteArray IdentAnswer(int panelType, int variant, const QByteArray& version = QByteArray());

    void SetIdentAnswer(const QByteArray& answer);
    // Answers inside the TCP envelope with this client identifier (empty: the identifier of the
    // request's envelope).
    void SetTcp(const QByteArray& clientId = QByteArray());
    // The client identifier of the last TCP envelope received (the relay's name of the panel).
    QByteArray LastClientId() const;
    // The variant a panel of that type speaks on a serial line without a cellular module.
    static int DefaultVariant(int panelType);
    // Bytes a variant-0 "UA" read returns (at least 2).
    void SetReadCount(int count);
    // Variant 0: the address whose "UA" read gives the write pointer (most significant byte
    // first; on the Tarsel family the pointer plus 4).
    void SetWriteAckAddress(int address);
    // Variants 2 and 3: a "DD" write takes at most this many bytes (0: all) and answers with the
    // address after them.
    void SetWriteLimit(int bytes);
    // The largest payload (P) of a reply (63 until set): memory and log reads answer with as
    // many bytes as fit it. A cable that carries frames of its own leaves less room.
    void SetReplyRoom(int payload);

    // The panel's event log, records of recordLength bytes in the layout of the panel type,
    // newest first (PanelLog.h). It is the live state's log: the panel keeps the newest records
    // it has room for (the count kept is returned), and a log-clear command empties it (variants
    // 0 and 3: 4 zero bytes written at 0x1000; variant 1: the 0xE0 frame with data byte 0 set;
    // types 8 and 9: a zero byte written at 0x2005). Where the program reads it:
    //  - variant 0, Tarsel family: "UA" with a record number (first record 1). A "UA" at 1 opens a
    //    log read; while it is open, a "UA" at the record number asked last, or at the one after
    //    the records answered last, is a log read (the link asks the next number, or the same one
    //    again after a lost reply or a reconnection). A "UA" at any other address closes it,
    //    except the status addresses 0x2000 to 0x2004 that the link tick polls meanwhile. No
    //    memory read starts at 1: the parameter image and the blocks of the maps are read from
    //    their start (0, 0xB600) in steps of the read count (2 or more), and the write pointer
    //    lies at 0. The answer is "UD" and as many whole records as fit a frame (12); when the log
    //    ends sooner, the end record (five zero bytes) follows the last one;
    //  - variant 3, Tarsel family: "UD" at record numbers 1 to 0x100, 11 records a reply, padded
    //    with end records;
    //  - variant 1: the 0xC0 frame. Type 14 asks for a window (first and last record index, from
    //    0) and gets its records in frames 0xB0 | (n + 2), the index and n = 10 data bytes (two
    //    records) or 5 (one), then the end record once the log ends inside the window; the other
    //    types ask with no data and get the whole log from index 0, and the end record unless
    //    the log is full;
    //  - types 8 and 9 (variant 0): the circular log of 3-byte entries read with "UA" at 0x3000 to
    //    0x30B6 (61 slots), made from the records as the panel would have written them;
    //  - variant 2: "CPL" with the first record's index, from 0 (and over TCP the last one's),
    //    answered with as many records as asked or as fit a frame, padded with end records.
    int SetLog(const QByteArray& records, int recordLength);

    // The language names of a Tarsel-family panel: 8 records of 16 bytes (names padded with
    // spaces), read as records at 200 to 207 ("UA", variant 0) or 300 to 307 ("UD", variant 3),
    // as many as fit a frame from the record asked. English and seven others until set.
    void SetLanguages(const QStringList& names);
    QByteArray Languages() const;

    // The live state the status answers report and the monitor commands change (Quimbo and
    // Tarsel families; the wireless families only report it). Any thread.
    //  - variant 0, Quimbo: "UA" 0x2000 -> "UD" and 10 bytes (LivePanel::QuimboStatus);
    //  - variant 0, Tarsel: "UA" 0x2000 to 0x2004 -> "UD" and the 4-byte block;
    //  - variant 3: "UD" 0x20 0x00 -> "UD" 0x20 0x00 and LivePanel::TarselStatus (payload 23);
    //  - variant 1: "@" -> a status frame 0x3n (partitions, bypass bytes, open bytes) and a "W"
    //    frame ('W', system bytes 0-2, the clock word);
    //  - variant 2, wireless families: "CPG" -> "CPG" and LivePanel::WirelessStatus (54 bytes),
    //    "BS" -> "BS" and LivePanel::WirelessBypass (8 bytes); the monitor's commands ("CPA" and
    //    its digit, "CPB", "CPC", "CPT", "CPD", "CPZ", "CPR", "HA", "C" and a user number, and the
    //    polls "HS" and "CPI") as LivePanel::ApplyWirelessCommand answers them; "CPK" writes a
    //    registration number and echoes the request; "CPW" with a window address (and over TCP
    //    the last, both one byte) -> "CPW", the address, LivePanel::WirelessWindow and one byte 0;
    //  - command records written at the pseudo addresses (variants 0 and 3), and the frames 0xE0
    //    and "d" (variant 1), which get no answer, change it.
    LivePanel& Live() const { return *live_; }
    // Variant 1: the partitions and zone bytes of the status frame and of the 0xE0 command.
    int FramePartCount() const;
    int FrameZoneByteCount() const;

    // The wireless families on variant 2 also answer the reads of what the panel knows of
    // itself: "CPE" with a device group's bus address gives its 15-byte signature record (a
    // group the panel does not have gives 15 bytes 0xFF; the groups it has are named by the
    // feature bytes of its identification answer), "GL" and "GD" with an index 0 to 2 the name
    // of a language or default set, and "CPG" the status record (see Live). The next `times`
    // answers to command for that index echo the index after it instead (a wrong answer). The
    // monitor's commands ("CPC", "CPA", "HA" ..., the first three characters, index 0) are
    // carried out and answered with the bypass answer ("BS") instead of their own.
    void Misanswer(const QByteArray& command, int index, int times = 1);

    // Writes the panel carried out: the address and bytes of each.
    struct Write {
        int address;
        QByteArray bytes;
    };
    QList<Write> Writes() const;
    void ClearWrites();
    // Requests received, as commands ("DP", "UA", "UD", "DD", ... ; variant 1: "80", "A0", ...),
    // and whole (command and data).
    QList<QByteArray> Commands() const;
    QList<QByteArray> Requests() const;

    // The request of that number (counted from 1 since the start), or every one from it, is
    // lost on its way: the panel neither carries it out nor answers it. 0: none is lost.
    void LoseRequests(int request, bool persistent = false);
    int RequestsReceived() const;
    int RequestsLost() const;

    void Received(PanelSim& sim, const QByteArray& bytes) override;

private:
    // Counts a request; true when it is lost.
    bool lost();
    void request(PanelSim& sim, const QByteArray& frame, bool endForm);
    void shortRequest(PanelSim& sim, quint8 header, const QByteArray& data);
    void reply(PanelSim& sim, const QByteArray& payload, bool endForm);
    void replyShort(PanelSim& sim, const QByteArray& frame);
    void noteWrite(PanelSim& sim, int address, const QByteArray& bytes);
    void noteCommand(const QByteArray& command, const QByteArray& request);

    void statusFrames(PanelSim& sim);
    // Whether a variant-0 "UA" at that address reads the log (the rule at SetLog).
    bool logReadAt(int address);
    // Counts down a wrong answer asked for by Misanswer; true when this one is wrong.
    bool misanswered(const QByteArray& command, int index);
    QByteArray tarselLogAnswer(int number);
    // The language records from record index (0 to 7) on that fit a frame.
    QByteArray languageRecords(int index) const;
    void logFrames(PanelSim& sim, const QByteArray& data);

    const int type_;
    const int variant_;
    const std::unique_ptr<LivePanel> live_;
    mutable std::mutex lock_;
    QByteArray ident_;
    bool tcp_ = false;
    QByteArray clientId_;
    QByteArray lastClientId_;
    int readCount_ = 4;
    int writeAckAddress_ = 4096;
    int writeLimit_ = 0;
    int replyRoom_ = 63;
    int pointer_ = 0;
    QByteArray languages_;
    bool logReadOpen_ = false;
    int logReadLast_ = 0;  // the record number asked last
    int logReadNext_ = 0;  // the record after those answered last
    QByteArray pending_;
    QList<Write> writes_;
    QList<QByteArray> commands_;
    QList<QByteArray> requests_;
    int requestCount_ = 0;
    QByteArray misanswerCommand_;
    int misanswerIndex_ = 0;
    int misanswerLeft_ = 0;
    int loseFrom_ = 0;
    bool losePersistent_ = false;
    int lostCount_ = 0;
};

}  // namespace pravel::sim
