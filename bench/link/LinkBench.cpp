// Upload and Download of whole images from the simulated panel over a pseudo-terminal, the
// panel pacing its line like a serial line of 9600 or 115200 baud. Reported: the time taken over
// the wire time of the bytes exchanged (10 bits a byte), as the counter "ratio". The program's
// fixed pauses around a transfer (the settling before an upload, the "100% Complete." shown at
// the end) are set to zero; every wait for a reply runs as in the program.

#include "foundation/Notify.h"
#include "link/CommModem.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/ReceiveParser.h"
#include "link/ReplyWait.h"
#include "link/Sender.h"
#include "link/Transfer.h"
#include "params/DataInfo.h"
#include "platform/IniFile.h"
#include "platform/SerialPortList.h"
#include "tools/panelsim/PanelProtocol.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

using namespace pravel;

namespace {

constexpr int kPort = 9;

QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed * 31 + (i >> 8) * 13) & 0xFF);
    return bytes;
}

// A panel of a type on a pseudo-terminal, the program connected to it and identified.
class Bench {
public:
    Bench(int type, int variant, int size, int baud)
        : panel_(std::make_shared<sim::FramedPanel>(type, variant)), address_(type == 14 ? 0xB600 : 0), size_(size)
    {
        LinkTiming timing;
        timing.UploadSettleMs = 0;
        timing.CompleteShowMs = 0;
        SetLinkTiming(timing);

        sim_.SetPanelType(type);
        sim_.SetResponder(panel_);
        sim_.LoadImage(pattern(size, 1));
        ok_ = sim_.StartPty();
        sim_.SetBaud(baud);
        const QString ini = QDir(dir_.path()).filePath(QStringLiteral("Pravel.ini"));
        IniFile(ini).WriteString(QStringLiteral("CommPorts"), QString::number(kPort), sim_.Address());
        SetCommPortIniFile(ini);

        Link().Reset();
        comm_.Settings.clear();
        comm_.SetCommPort(kPort);
        comm_.SetOnCommEvent([](TCommModem* sender) { CommReceive(sender); });
        SetLinkComm(&comm_);
        ok_ = ok_ && comm_.SetPortOpen(true);
        LinkState& l = Link();
        l.LinkConnected = true;
        l.PanelIdentified = true;
        l.LinkPanelType = type;
        l.LinkVariant = variant;
        l.PollFamily = type == 14 ? 2 : 1;

        block_.setObjectName(QStringLiteral("ParData"));
        block_.SetAddress(QString::number(address_));
        block_.Allocate(size);
        notify_ = new TspeNotify;
        SetSpeNotify(notify_);

        // One exchange before the measured ones, as the session's identification would be.
        ShowNotify(QStringLiteral("Pravel"), QStringLiteral("Connecting"), true);
        bool ended = false;
        bool wrong = false;
        int kind = rkMemory;
        ok_ = ok_ && ExchangeBlockRequest(address_, ended, wrong, kind) && !wrong;
        CloseNotify();
    }
    ~Bench()
    {
        SetSpeNotify(nullptr);
        delete notify_;
        SetLinkComm(nullptr);
        comm_.SetPortOpen(false);
        SetCommPortIniFile(QString());
        Link().Reset();
    }

    void Run(benchmark::State& state, bool upload)
    {
        if (!ok_) {
            state.SkipWithError("the simulated panel could not be reached");
            return;
        }
        const int baud = int(state.range(0));
        double measured = 0;
        double wire = 0;
        int round = 0;
        for (auto _ : state) {
            if (!upload)
                block_.SetBuffer(pattern(size_, ++round + 1));
            const qint64 received = sim_.Received().size();
            const qint64 sent = sim_.BytesSent();
            QElapsedTimer clock;
            clock.start();
            const bool done = upload ? UploadDataInfo(block_, true, 123) : DownloadDataInfo(block_, true, 29);
            const double seconds = double(clock.nsecsElapsed()) / 1e9;
            state.SetIterationTime(seconds);
            if (!done) {
                state.SkipWithError("the transfer failed");
                break;
            }
            const qint64 bytes = sim_.Received().size() - received + sim_.BytesSent() - sent;
            measured += seconds;
            wire += double(bytes) * 10.0 / baud;
            state.counters["bytes"] = double(bytes);
            CloseNotify();
        }
        if (wire > 0)
            state.counters["ratio"] = measured / wire;
        if (upload && block_.Buffer() != pattern(size_, 1))
            state.SkipWithError("the image read differs from the panel's");
    }

private:
    QTemporaryDir dir_;
    sim::PanelSim sim_;
    std::shared_ptr<sim::FramedPanel> panel_;
    TCommModem comm_;
    TDataInfo block_;
    TspeNotify* notify_ = nullptr;
    int address_;
    int size_;
    bool ok_ = false;
};

// The Tarsel image: panel type 14, 742 bytes, variant 3.
void TarselUpload(benchmark::State& state)
{
    Bench(14, 3, 742, int(state.range(0))).Run(state, true);
}
void TarselDownload(benchmark::State& state)
{
    Bench(14, 3, 742, int(state.range(0))).Run(state, false);
}
// A 4096-byte image: panel type 6, variant 2.
void WirelessUpload(benchmark::State& state)
{
    Bench(6, 2, 4096, int(state.range(0))).Run(state, true);
}
void WirelessDownload(benchmark::State& state)
{
    Bench(6, 2, 4096, int(state.range(0))).Run(state, false);
}

BENCHMARK(TarselUpload)->Arg(9600)->Arg(115200)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(TarselDownload)->Arg(9600)->Arg(115200)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(WirelessUpload)->Arg(9600)->Arg(115200)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(WirelessDownload)->Arg(9600)->Arg(115200)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
