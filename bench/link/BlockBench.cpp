// The block protocol against the simulated type-10 panel: a whole image uploaded and downloaded,
// and a Download of changes with one changed block, over a pseudo-terminal paced like a serial
// line of 115200 baud and over loopback TCP. Reported: the bytes exchanged and, on the paced
// line, the time taken over the wire time of those bytes (10 bits a byte) as "ratio"; for the
// one-block change "written", the data bytes of the segments, and "bytes", everything on the
// line both ways.

#include "foundation/Notify.h"
#include "link/CommModem.h"
#include "link/GprsProt.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/ReceiveParser.h"
#include "link/ReplyWait.h"
#include "link/Sender.h"
#include "link/Transfer.h"
#include "params/DataInfo.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "platform/IniFile.h"
#include "platform/SerialPortList.h"
#include "tools/panelsim/BlockPanel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

using namespace pravel;

namespace {

// Times whole transfers between the program's link code and a simulated panel in the same process.
// Each benchmark call makes one Bench, which registers the parameter modules, connects over a
// pseudo-terminal or TCP and starts the session; its Run then prepares an image, transfers it and
// compares it with the panel's memory. The link code works on global state and on pointers that
// Bench hands it, so only one Bench may exist at a time, and its destructor takes everything back.
// Only the transfer itself is timed.
constexpr int kPort = 9;
constexpr int kImage = 4096;
constexpr int kBaud = 115200;

// Within a run of 256 bytes every value occurs once, since 7 is odd, and the last term shifts each
// following run by 13: with seed 1, byte 0 is 31 and byte 256 is 44. Neighbouring seeds differ in
// every byte.
QByteArray pattern(int seed)
{
    QByteArray bytes(kImage, '\0');
    for (int i = 0; i < kImage; ++i)
        bytes[i] = char((i * 7 + seed * 31 + (i >> 8) * 13) & 0xFF);
    return bytes;
}

// What the block protocol reads of the customer data module and the newest wireless map.
class Maps {
public:
    Maps()
    {
        data_.setObjectName(QStringLiteral("Data1"));
        wireless_.setObjectName(QStringLiteral("ParamWLe10"));
        // The parts are made on the heap with their module as parent and get their names before
        // the modules are registered.
        Image = new TDataInfo(&data_);
        Image->setObjectName(QStringLiteral("ParData"));
        Image->SetAddress(QStringLiteral("0"));
        Image->Allocate(kImage);
        auto* hw = new TDataInfo(&wireless_);
        hw->setObjectName(QStringLiteral("HWVerInfo"));
        hw->SetAddress(QStringLiteral("0"));
        hw->SetLength(8943);
        hw->Allocate(8943, char(0xFF));
        for (const auto& [name, address] : {std::pair{"FaProdSN", 4080}, std::pair{"FaClrLog", 4064}, std::pair{"RegDType", 560}}) {
            auto* p = new TParameter(&wireless_);
            p->setObjectName(QLatin1String(name));
            p->SetAddress(address);
        }
        RegisterParamModule(QStringLiteral("Data1"), &data_);
        RegisterParamModule(QStringLiteral("ParamWLe10"), &wireless_);
    }
    // Runs before the two modules are destroyed as members, so the registry never holds a pointer
    // to a dead module.
    ~Maps()
    {
        UnregisterParamModule(&data_);
        UnregisterParamModule(&wireless_);
    }
    TDataInfo* Image = nullptr;

private:
    QObject data_;
    QObject wireless_;
};

// The program connected to the panel, the session started.
class Bench {
public:
    explicit Bench(bool tcp) : panel_(std::make_shared<sim::BlockPanel>(10)), tcp_(tcp)
    {
        LinkTiming timing;
        timing.CompleteShowMs = 0;
        SetLinkTiming(timing);
        // Link state is global, so what an earlier Bench left is cleared before the protocol is
        // installed again.
        Link().Reset();
        ResetBlockProtocol();
        InstallBlockProtocol();
        LinkState& l = Link();
        sim_.SetPanelType(10);
        sim_.SetResponder(panel_);
        sim_.LoadImage(pattern(1));
        if (tcp) {
            panel_->SetTcp("BENCH");
            ok_ = sim_.StartTcp();
            l.TcpMode = true;
            l.ClientId.Set("BENCH");
            socket_ = std::make_unique<TcpLink>();
            SetLinkSocket(socket_.get());
            // The port is asked of the simulator, so it must have been started first.
            socket_->ConnectToHost(QStringLiteral("127.0.0.1"), sim_.TcpPort());
            // Waits up to five seconds for the connection. A failure shows up below, where the
            // session has to be started for ok_ to hold.
            WaitLinkCondition([&l] { return l.LinkConnected.load(); }, 5000, false);
        } else {
            ok_ = sim_.StartPty();
            sim_.SetBaud(kBaud);
            const QString ini = QDir(dir_.path()).filePath(QStringLiteral("Pravel.ini"));
            // Enters the simulator's pseudo-terminal as the device of port 9 in a private settings
            // file, so that opening that port reaches the simulator.
            IniFile(ini).WriteString(QStringLiteral("CommPorts"), QString::number(kPort), sim_.Address());
            SetCommPortIniFile(ini);
            comm_.Settings.clear();
            comm_.SetCommPort(kPort);
            comm_.SetOnCommEvent([](TCommModem* sender) { CommReceive(sender); });
            SetLinkComm(&comm_);
            ok_ = ok_ && comm_.SetPortOpen(true);
            // No socket reports a connection on the serial path, so the flag is set by hand.
            l.LinkConnected = true;
        }
        notify_ = new TspeNotify;
        SetSpeNotify(notify_);
        // The panel as the identification leaves it, then the session start.
        l.LinkVariant = 5;
        l.LinkPanelType = 10;
        l.PollFamily = 1;
        l.PanelIdentified = true;
        ShowNotify(QStringLiteral("Pravel"), QStringLiteral("Connecting"), true);
        StartGprsSession();
        // The session counts as started only if the link variant is still 5 afterwards; Run
        // refuses to measure otherwise.
        ok_ = ok_ && l.LinkVariant.load() == 5 && l.GprsSessionStarted.load();
        CloseNotify();
    }
    // Each global pointer is cleared before the object behind it is deleted or closed, so the link
    // code is never left with a dangling one.
    ~Bench()
    {
        SetSpeNotify(nullptr);
        delete notify_;
        SetLinkSocket(nullptr);
        socket_.reset();
        SetLinkComm(nullptr);
        comm_.SetPortOpen(false);
        SetCommPortIniFile(QString());
        SetLinkExtensions({});
        ResetBlockProtocol();
        Link().Reset();
    }

    enum class Kind { Upload, Download, OneBlock };
    void Run(benchmark::State& state, Kind kind)
    {
        if (!ok_) {
            state.SkipWithError("the simulated panel could not be reached");
            return;
        }
        double measured = 0;
        double wire = 0;
        int round = 0;
        for (auto _ : state) {
            ++round;
            if (kind == Kind::Upload) {
                maps_.Image->Allocate(kImage);
            } else if (kind == Kind::Download) {
                // The panel starts with pattern 1 and round 1 sends pattern 2, so each download
                // differs from what the panel holds.
                maps_.Image->SetBuffer(pattern(round + 1));
            } else {
                QByteArray image = sim_.ReadMemory(0, kImage);
                // One byte of the panel's present contents is changed. The XOR value must not be
                // zero, or nothing would differ: round 3 uses 3, and round 256, whose low byte is
                // zero, uses 1.
                image[1700] = char(image[1700] ^ (round & 0xFF ? round & 0xFF : 1));
                maps_.Image->SetBuffer(image);
            }
            // Leaves only this round's writes in the records for the "written" count.
            panel_->ClearRecords();
            // The simulator's totals run on over all rounds, so both are noted here and subtracted
            // after the transfer.
            const qint64 received = sim_.Received().size();
            const qint64 sent = sim_.BytesSent();
            QElapsedTimer clock;
            clock.start();
            const bool done = kind == Kind::Upload ? UploadDataInfo(*maps_.Image, true, 123)
                                                   : DownloadDataInfo(*maps_.Image, true, 29);
            const double seconds = double(clock.nsecsElapsed()) / 1e9;
            state.SetIterationTime(seconds);
            // A reported success is not enough: the image must also equal the panel's memory byte
            // for byte.
            if (!done || maps_.Image->Buffer() != sim_.ReadMemory(0, kImage)) {
                state.SkipWithError("the transfer failed, or image and panel differ");
                break;
            }
            const qint64 bytes = sim_.Received().size() - received + sim_.BytesSent() - sent;
            measured += seconds;
            // The time these bytes need on the line at full speed; 4096 bytes alone take 40960 /
            // 115200, about 0.36 seconds.
            wire += double(bytes) * 10.0 / kBaud;
            state.counters["bytes"] = double(bytes);
            int written = 0;
            for (const auto& w : panel_->Writes())
                written += int(w.bytes.size());
            state.counters["written"] = written;
            CloseNotify();
        }
        // Taken over all rounds, while the other counters show the last one. Loopback TCP is not
        // paced, so it gets no ratio.
        if (wire > 0 && !tcp_)
            state.counters["ratio"] = measured / wire;
    }

private:
    QTemporaryDir dir_;
    Maps maps_;
    sim::PanelSim sim_;
    std::shared_ptr<sim::BlockPanel> panel_;
    TCommModem comm_;
    std::unique_ptr<TcpLink> socket_;
    TspeNotify* notify_ = nullptr;
    bool tcp_;
    // Gathers the outcome of the setup steps; a constructor cannot return it, so Run looks at it
    // first.
    bool ok_ = false;
};

void Upload(benchmark::State& state)
{
    // The Bench is a temporary: connecting happens before the measured loop and disconnecting
    // after it, once for each call.
    Bench(state.range(0) != 0).Run(state, Bench::Kind::Upload);
}
void Download(benchmark::State& state)
{
    Bench(state.range(0) != 0).Run(state, Bench::Kind::Download);
}
void DownloadOneChangedBlock(benchmark::State& state)
{
    Bench(state.range(0) != 0).Run(state, Bench::Kind::OneBlock);
}

// Argument 0: the pseudo-terminal at 115200 baud; 1: loopback TCP.
BENCHMARK(Upload)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
// The count is fixed at three rounds, so the library does not search for one by running the slow
// transfers again and again.
BENCHMARK(Download)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(DownloadOneChangedBlock)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which chooses its platform when it is made; a value
    // already set is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
