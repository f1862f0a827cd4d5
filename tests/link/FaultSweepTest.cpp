// Uploads and downloads against a simulated panel that spoils one of its replies, for every
// reply of the transfer in turn (transient faults), or every reply from one on (persistent
// faults). A transient fault must leave the program's image and the panel's memory equal; a
// persistent one must end in a reported failure, an upload leaving the program's image as it
// was. A transfer that reports success with the two different is the fault these tests are for.

#include "link/Transfer.h"

#include "foundation/Notify.h"
#include "platform/Clock.h"
#include "tests/link/ProtocolSupport.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace pravel {
namespace {

using namespace test;
using Kind = sim::ReplyFault::Kind;

// No transfer of these small blocks takes this long, whatever its faults; past it the run is
// ended as a hang.
constexpr int kRunLimitMs = 30000;

// The link's timing and the panel's: how long a reply may take, how late the late one is, and
// how long every reply takes on the line.
struct LineTiming {
    int replyTimeoutMs;
    int quietMs;
    int lateMs;
    int latencyMs;
};

// A panel that answers at once; a late reply comes long after its request counted as
// unanswered.
constexpr LineTiming kQuickLine{80, 60, 400, 0};
// A slow line, as over a relay: every reply takes most of the time-out, and the late one misses
// it clearly; its request is asked again, and the answer to the repetition comes well after the
// late one, when the program may have sent the next request.
constexpr LineTiming kSlowLine{120, 120, 80, 90};

LinkTiming sweepTiming(const LineTiming& line)
{
    LinkTiming t = FastTiming();
    t.ReplyTimeoutMs = line.replyTimeoutMs;
    t.ReplyTimeoutVariant1Ms = line.replyTimeoutMs;
    t.HaMapFirstBudgetMs = 2 * line.replyTimeoutMs;
    t.QuietLineMs = line.quietMs;
    t.QuietLineLimitMs = 5000;
    return t;
}

std::string hexOf(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

struct SweepCase {
    int type;
    int variant;
    Transport transport;
    int size;  // bytes of the block moved
};

void PrintTo(const SweepCase& c, std::ostream* out)
{
    *out << "type " << c.type << ", variant " << c.variant << (c.transport == Transport::Pty ? ", pty, " : ", TCP, ")
         << c.size << " bytes";
}

std::string sweepName(const ::testing::TestParamInfo<SweepCase>& info)
{
    return "Type" + std::to_string(info.param.type) + "Variant" + std::to_string(info.param.variant) +
           (info.param.transport == Transport::Pty ? "Pty" : "Tcp");
}

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Drop: return "dropped";
    case Kind::Delay: return "late";
    case Kind::CorruptCheck: return "corrupted";
    case Kind::Split: return "split";
    default: return "other";
    }
}

enum class Direction { Upload, Download };

// What goes wrong at the k-th reply (or request) of a transfer.
struct Fault {
    sim::ReplyFault reply;     // what happens to the reply
    bool lostRequest = false;  // instead: the request never reaches the panel, which neither
                               // carries it out nor answers it
};

Fault replyFault(Kind kind, bool persistent = false, int delayMs = 0, int pieceBytes = 1)
{
    Fault f;
    f.reply.kind = kind;
    f.reply.persistent = persistent;
    f.reply.delayMs = delayMs;
    f.reply.pieceBytes = pieceBytes;
    return f;
}

Fault lostRequest()
{
    Fault f;
    f.lostRequest = true;
    return f;
}

class FaultSweep : public ::testing::TestWithParam<SweepCase> {
protected:
    void SetUp() override
    {
        Link().Reset();
        SetPrompter(&prompter);
        const SweepCase c = GetParam();
        window.cellular = c.variant == 1;
        link = std::make_unique<PanelLink>(c.type, c.variant, c.transport);
        ASSERT_TRUE(link->Identify());
        address = sim::PanelSim::ImageAddress(c.type);
    }
    void useLine(const LineTiming& line)
    {
        this->line = line;
        timing.reset();
        timing = std::make_unique<ScopedLinkTiming>(sweepTiming(line));
        link->sim->SetLatency(line.latencyMs);
    }
    void TearDown() override
    {
        if (NotifyNotCancelled())
            CloseNotify();
        link.reset();
        SetPrompter(nullptr);
        Link().Reset();
    }

    // The session as the main window keeps it: connected and identified, no errors, the
    // supervision's limit; no request outstanding and nothing on the line.
    void prepare(int errorLimit)
    {
        ASSERT_TRUE(link->sim->WaitIdle(kRunLimitMs));
        // Whatever the panel sent last has reached the program: the line has been quiet a while.
        LinkState& l = Link();
        const quint32 start = TickCount();
        WaitLinkCondition(
            [&] {
                const quint32 last = l.LastReceiveTick.load();
                const quint32 from = last != 0 && qint32(last - start) > 0 ? last : start;
                return TickCount() - from >= 30;
            },
            kRunLimitMs, false);
        l.LinkConnected = true;
        l.PanelIdentified = true;
        l.MaxSubSeqErrs = errorLimit;
        l.ClearErrors();
        l.HaGsmDlTimeoutMs = line.replyTimeoutMs;
        l.RequestReceiveReset();
        l.HeldDataFrame = false;
        l.LateReplyPossible = false;
        // As after an answered request: the engines find no late answer to wait for.
        l.ReplySlot = (l.WriteSlot.load() + LinkState::kSlots - 1) % LinkState::kSlots;
    }

    // Faults that acted so far.
    int faultsFired() const { return link->sim->FaultsFired() + link->panel->RequestsLost(); }

    // One transfer with the fault at the k-th reply (or request) of the transfer; returns
    // whether the fault acted.
    bool run(Direction direction, Fault fault, int k)
    {
        const bool persistent = fault.reply.persistent;
        SCOPED_TRACE(std::string(direction == Direction::Upload ? "upload" : "download") + ", " +
                     (fault.lostRequest ? "lost" : kindName(fault.reply.kind)) + (persistent ? " from" : " at") +
                     (fault.lostRequest ? " request " : " reply ") + std::to_string(k));
        prepare(persistent ? 1 : 33);
        const int size = GetParam().size;
        const QByteArray panelImage = Pattern(size, 3 + k);
        const QByteArray programImage = Pattern(size, 101 + k);
        link->sim->WriteMemory(address, panelImage);
        data.SetImage(GetParam().type, programImage);
        const int fired = faultsFired();
        if (fault.lostRequest) {
            link->panel->LoseRequests(link->panel->RequestsReceived() + k);
        } else {
            fault.reply.reply = link->sim->RepliesSent() + k;
            link->sim->AddFault(fault.reply);
        }

        // The supervision of the main window: past the error limit the session ends.
        LinkState& l = Link();
        QTimer supervision;
        QObject::connect(&supervision, &QTimer::timeout, [&l] {
            if (l.ErrorLimitPassed() && l.LinkConnected.load()) {
                l.LinkConnected = false;
                l.PanelIdentified = false;
                CloseNotify();
            }
        });
        supervision.start(10);
        bool hung = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&hung] {
            hung = true;
            CloseNotify();
        });
        watchdog.start(kRunLimitMs);

        const bool ok = direction == Direction::Upload ? UploadDataInfo(*data.ParData, true, 123)
                                                       : DownloadDataInfo(*data.ParData, true, 29);
        supervision.stop();
        watchdog.stop();
        link->sim->ClearFaults();
        link->panel->LoseRequests(0);
        const bool didFire = faultsFired() > fired;

        EXPECT_FALSE(hung) << "the transfer went on until it was cancelled";
        const QByteArray panelNow = link->sim->ReadMemory(address, size);
        if (ok) {
            EXPECT_EQ(hexOf(data.ParData->Buffer()), hexOf(panelNow)) << "success with different images";
        } else if (direction == Direction::Upload) {
            EXPECT_EQ(hexOf(data.ParData->Buffer()), hexOf(programImage)) << "a failed upload changed the image";
        }
        if (!persistent) {
            EXPECT_TRUE(ok) << "a single fault ended the transfer";
        } else if (didFire) {
            EXPECT_FALSE(ok) << "no reply from the fault on, yet success";
        }
        return didFire;
    }

    // Puts the fault at the k-th reply (or request) of the transfer for k = 1, 2, ... until a
    // run finds no k-th one, for each fault in turn.
    void sweep(Direction direction, const std::vector<Fault>& faults)
    {
        for (const Fault& fault : faults) {
            for (int k = 1;; ++k) {
                const bool fired = run(direction, fault, k);
                if (HasFailure() || !fired)
                    break;
            }
            if (HasFailure())
                return;
        }
    }

    void sweepFaults(Direction direction)
    {
        useLine(kQuickLine);
        std::vector<Fault> faults = {
            replyFault(Kind::Drop),
            replyFault(Kind::Delay, false, line.lateMs),
            // A few bytes at a time, a few milliseconds apart (over TCP: the envelope in pieces).
            replyFault(Kind::Split, false, 3, 2),
            replyFault(Kind::Drop, true),
            // A write whose acknowledgement never comes because the write never arrived: a writer
            // that went on without the acknowledgement leaves a hole in the panel.
            lostRequest(),
        };
        // The frames of variant 1 carry no check: a spoilt byte cannot be told there.
        if (GetParam().variant != 1)
            faults.push_back(replyFault(Kind::CorruptCheck));
        sweep(direction, faults);
    }

    void sweepLateReplies(Direction direction)
    {
        useLine(kSlowLine);
        sweep(direction, {replyFault(Kind::Delay, false, line.lateMs)});
    }

    LineTiming line = kQuickLine;
    std::unique_ptr<ScopedLinkTiming> timing = std::make_unique<ScopedLinkTiming>(sweepTiming(kQuickLine));
    ScriptedPrompter prompter;
    ProgressWindow progress;
    TestData1 data;
    TestWindow window;
    std::unique_ptr<PanelLink> link;
    int address = 0;
};

TEST_P(FaultSweep, UploadsEndWithTheImageOfThePanelOrFail)
{
    sweepFaults(Direction::Upload);
}

TEST_P(FaultSweep, DownloadsEndWithThePanelHoldingTheImageOrFail)
{
    sweepFaults(Direction::Download);
}

// On a slow line the answer to a repeated request comes well after the late answer to the
// first: neither may be taken for another request. The replies of variant 0 do not name the
// address they answer, so only their timing tells them apart.
class SlowLine : public FaultSweep {};

TEST_P(SlowLine, LateRepliesAreNeverTakenForAnotherRequest)
{
    sweepLateReplies(Direction::Upload);
    sweepLateReplies(Direction::Download);
}

INSTANTIATE_TEST_SUITE_P(Variants, FaultSweep,
                         ::testing::Values(SweepCase{2, 0, Transport::Pty, 16}, SweepCase{2, 0, Transport::Tcp, 16},
                                           SweepCase{1, 0, Transport::Pty, 24},
                                           SweepCase{3, 1, Transport::Pty, 30},
                                           SweepCase{6, 2, Transport::Pty, 64}, SweepCase{6, 2, Transport::Tcp, 150},
                                           SweepCase{14, 3, Transport::Pty, 150},
                                           SweepCase{14, 3, Transport::Tcp, 150}),
                         sweepName);
INSTANTIATE_TEST_SUITE_P(Variant0, SlowLine,
                         ::testing::Values(SweepCase{2, 0, Transport::Pty, 16}, SweepCase{2, 0, Transport::Tcp, 16},
                                           SweepCase{1, 0, Transport::Pty, 24}, SweepCase{1, 0, Transport::Tcp, 24}),
                         sweepName);

}  // namespace
}  // namespace pravel
