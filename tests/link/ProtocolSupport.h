#pragma once

// Fixtures of the protocol tests: fast link timings, a customer data module with the memory
// blocks and lists the link reads, the progress window, and a simulated panel that speaks the
// framed protocol over a pseudo-terminal or loopback TCP, connected the way a session connects.

#include "foundation/Notify.h"
#include "link/CommModem.h"
#include "link/Identify.h"
#include "link/LinkServices.h"
#include "link/Frames.h"
#include "link/LinkState.h"
#include "link/ReceiveParser.h"
#include "link/ReplyWait.h"
#include "link/Sender.h"
#include "params/DataInfo.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "tests/link/LinkTestSupport.h"
#include "tools/panelsim/PanelProtocol.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>

namespace pravel::test {

// Runs an action on the event loop once, as soon as a condition holds (looked at every
// millisecond while the object lives), so that a test acts on the event it waits for instead of
// on a guess of when it comes. Gone with the test: nothing fires into a later one.
class When {
public:
    When(std::function<bool()> condition, std::function<void()> action)
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this, condition = std::move(condition),
                                                     action = std::move(action)] {
            if (!condition())
                return;
            timer_.stop();
            fired_ = true;
            action();
        });
        timer_.start();
    }
    bool Fired() const { return fired_; }

private:
    QTimer timer_;
    bool fired_ = false;
};

// Closes the progress window when the time has passed, so that a transfer that would go on
// without end does end; Fired tells that it had to.
class ProgressWatchdog {
public:
    explicit ProgressWatchdog(int ms = 30000)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            fired_ = true;
            CloseNotify();
        });
        timer_.start(ms);
    }
    bool Fired() const { return fired_; }

private:
    QTimer timer_;
    bool fired_ = false;
};

inline LinkTiming FastTiming()
{
    LinkTiming t = ShortTiming();
    t.SendLeadMs = 0;
    t.SendTrailMs = 0;
    t.SendByteBudgetMs = 0;
    t.SlowByteGapMs = 1;
    t.TcpSendRetryMs = 1;
    t.ReplyTimeoutMs = 250;
    t.ReplyTimeoutVariant1Ms = 250;
    t.ReplyTimeoutIdleMs = 300;
    t.ReplyTimeoutModemMs = 300;
    t.CarrierLossWaitMs = 200;
    t.WrongAnswerWaitMs = 5;
    t.DaStartWaitMs = 0;
    t.DaChunkPauseMs = 0;
    t.HaSeriesPauseType3Ms = 0;
    t.HaMapFirstBudgetMs = 400;
    t.UploadSettleMs = 0;
    t.CompleteShowMs = 0;
    t.ReconnectPauseMs = 0;
    t.QuietLineMs = 50;
    t.QuietLineLimitMs = 2000;
    return t;
}

// Fast, but a reply the panel is sure to send is waited for as long as a busy machine needs:
// a reply that is given up on arrives later as the answer to the next request.
inline LinkTiming PatientTiming()
{
    LinkTiming t = FastTiming();
    t.ReplyTimeoutMs = 20000;
    t.ReplyTimeoutVariant1Ms = 20000;
    t.ReplyTimeoutIdleMs = 20000;
    return t;
}

// The hardware information blocks of the two wireless maps, with the type byte, serial number,
// factory clear-log flag and registered device types of the newest map.
class WirelessMaps {
public:
    WirelessMaps()
    {
        newest_.setObjectName(QStringLiteral("ParamWLe10"));
        older_.setObjectName(QStringLiteral("ParamWLess"));
        Newest = block(newest_, 8943);
        Older = block(older_, 586);
        for (const auto& [name, address] : {std::pair{"FaCPType", 4064}, std::pair{"FaProdSN", 4080},
                                            std::pair{"FaClrLog", 4064}, std::pair{"RegDType", 560}}) {
            auto* p = new TParameter(&newest_);
            p->setObjectName(QLatin1String(name));
            p->SetAddress(address);
        }
        ZoneNames = new TParameter(&older_);
        ZoneNames->setObjectName(QStringLiteral("StaZLCD"));
        RegisterParamModule(QStringLiteral("ParamWLe10"), &newest_);
        RegisterParamModule(QStringLiteral("ParamWLess"), &older_);
    }
    ~WirelessMaps()
    {
        UnregisterParamModule(&newest_);
        UnregisterParamModule(&older_);
    }
    TDataInfo* Of(int type) const { return type == 11 ? Older : Newest; }

    TDataInfo* Newest = nullptr;
    TDataInfo* Older = nullptr;
    TParameter* ZoneNames = nullptr;  // the zone rows of the wireless status

private:
    static TDataInfo* block(QObject& module, int length)
    {
        auto* b = new TDataInfo(&module);
        b->setObjectName(QStringLiteral("HWVerInfo"));
        b->SetAddress(QStringLiteral("0"));
        b->SetLength(length);
        b->Allocate(length, char(0xFF));
        return b;
    }
    QObject newest_;
    QObject older_;
};

// Image sizes of the panel types the tests use.
inline int TestImageSize(int type)
{
    static const QMap<int, int> sizes = {{1, 118}, {2, 500}, {3, 500}, {4, 138}, {5, 500}, {6, 4096},
                                         {7, 189}, {8, 158}, {9, 158}, {10, 4096}, {11, 4096}, {12, 500},
                                         {14, 742}, {15, 4096}};
    return sizes.value(type, 0);
}

// Bytes written in hexadecimal, and a frame of the framed protocol with its check byte.
inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}
inline QByteArray withCheck(QByteArray bytes)
{
    bytes.append(char(FrameCheck(bytes)));
    return bytes;
}

inline QByteArray Pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed * 31 + (i >> 8) * 13) & 0xFF);
    return bytes;
}

// The customer data module as far as the link reads it.
class TestData1 : public LinkDataServices {
public:
    TestData1()
    {
        module_.setObjectName(QStringLiteral("Data1"));
        ParData = block("ParData", "0", 118, 4, false);
        Status = block("Status", "0x2000", 1, 1, true);
        Names = block("Names", "0", 140, 4, false);
        Names->Allocate(140);
        Log = block("Log", "1", 100, 5, true);
        auto* hard = new TParameter(&module_);
        hard->setObjectName(QStringLiteral("CPHard"));
        hard->SetRange({"0x01=5", "0x02=6", "0x03=10", "0x04=1", "0x05=10", "0x06=1", "0x07=1", "0x08=4",
                        "0x09=7", "0x0a=11", "0x0b=15", "VZ=8", "VJ=9", "0x60=2", "AE=2", "DK=2", "0x90=3",
                        "AK=3", "HN=3", "FD=5", "OC=13", "FH=14"});
        AccessCode = new TParameter(&module_);
        AccessCode->setObjectName(QStringLiteral("Pravel_PCode"));
        AccessCode->SetMaxLength(6);
        AccessCode->SetCharLength(cl4Bits);
        AccessCode->SetAddress(0);
        // The description lists of the panel's languages and default sets.
        for (const auto& [name, lines] : {std::pair{"LangDesc", StringList{"English=1", "Hebrew=4", "Russian=16"}},
                                          std::pair{"DefsDesc", StringList{"Standard=0x01", "Israel=0x02"}}}) {
            auto* list = new TParameter(&module_);
            list->setObjectName(QLatin1String(name));
            list->SetLookUpList(lines);
        }
        RegisterParamModule(QStringLiteral("Data1"), &module_);
        SetLinkDataService(this);
    }
    ~TestData1() override
    {
        SetLinkDataService(nullptr);
        UnregisterParamModule(&module_);
    }

    // Gives ParData the layout of the panel type and an image.
    void SetImage(int type, const QByteArray& image)
    {
        ParData->SetAddress(type == 2 || type == 3 || type == 5 || type == 12 || type == 14 ? QStringLiteral("0xB600")
                                                                                            : QStringLiteral("0"));
        ParData->SetBuffer(image);
        ParData->SetModified(false);
    }

    bool PanelTypeName(int panelType, QString* name) const override
    {
        static const QMap<int, QString> names = {
            {1, "Quimbo"}, {2, "Tarsel 2"}, {3, "Dravon"}, {4, "Vesko 4"}, {5, "Tarsel 5"}, {6, "Wireless 6"},
            {7, "Vesko 7"}, {8, "Vesko XL"}, {9, "Vesko XT"}, {10, "Wireless 10"}, {11, "Wireless 11"},
            {12, "Tarsel 12"}, {13, "Other"}, {14, "Tarsel 14"}, {15, "Wireless 15"}};
        if (!names.contains(panelType))
            return false;
        *name = names.value(panelType);
        return true;
    }
    StringList DownloadHoles(const QString&, int) override { return Holes; }
    bool ConnectInProgress() const override { return connecting; }
    void SetConnectInProgress(bool on) override { connecting = on; }
    int CurrentCustomerId() const override { return CustomerId; }
    int CustomerPanelType() const override { return CustomerType; }
    QString CustomerVersion() const override { return CustomerVersionText; }
    void NoteIdentifiedVersion(const QString& version) override { IdentifiedVersions.append(version); }
    int ImageSize(int panelType, int) const override { return TestImageSize(panelType); }

    TDataInfo* ParData = nullptr;
    TDataInfo* Status = nullptr;
    TDataInfo* Names = nullptr;
    TDataInfo* Log = nullptr;
    TParameter* AccessCode = nullptr;
    StringList Holes;
    std::atomic<bool> connecting{false};
    int CustomerId = 0;
    int CustomerType = 0;
    QString CustomerVersionText;
    QStringList IdentifiedVersions;

private:
    TDataInfo* block(const char* name, const char* address, int length, int recordLength, bool record)
    {
        auto* b = new TDataInfo(&module_);
        b->setObjectName(QLatin1String(name));
        b->SetAddress(QLatin1String(address));
        b->SetRecord(record);
        b->SetRecordLength(recordLength);
        b->SetLength(length);
        return b;
    }

    QObject module_;
};

// The main window as far as the link uses it; records what the link shows.
class TestWindow : public LinkWindowServices {
public:
    TestWindow() { SetLinkWindowService(this); }
    ~TestWindow() override { SetLinkWindowService(nullptr); }

    bool CellularDialChecked() const override { return cellular; }
    bool DialOnesChecked() const override { return dialOnes; }
    bool AutoAnswerChecked() const override { return autoAnswer; }
    bool ViewErrorCountChecked() const override { return viewErrors; }
    bool LinkTickEnabled() const override { return tickEnabled; }
    QString Caption() const override { return QStringLiteral("Pravel"); }
    QString ScreenMessage(const QString& screen, int value) const override
    {
        return screen == QLatin1String("panTarsel_2") ? tarselMessages.value(value) : QString();
    }
    void SetConnectionStatus(const QString& text) override { statusTexts.append(text); }
    void SetStatusPanel(int panel, const QString& text) override
    {
        if (panel == 4)
            hexLines.append(text);
    }
    void SetProgressBar(int position) override { progress.append(position); }
    void ShowPendingMessage(const QString& text) override { messages.append(text); }
    void PostToWindow(int code) override
    {
        std::lock_guard<std::mutex> lock(postLock_);
        posted.append(code);
    }
    void AutoDisconnect() override
    {
        ++disconnects;
        if (onDisconnect)
            onDisconnect();
    }
    QList<int> Posted() const
    {
        std::lock_guard<std::mutex> lock(postLock_);
        return posted;
    }

    QMap<int, QString> tarselMessages;  // the Tarsel screen's message list; empty: no screen
    std::atomic<bool> cellular{false};
    std::atomic<bool> dialOnes{false};
    std::atomic<bool> autoAnswer{true};
    std::atomic<bool> viewErrors{false};
    std::atomic<bool> tickEnabled{false};
    QStringList statusTexts;
    QStringList hexLines;
    QStringList messages;
    QList<int> progress;
    std::atomic<int> disconnects{0};
    std::function<void()> onDisconnect;

private:
    mutable std::mutex postLock_;
    QList<int> posted;
};

// The program's progress window while the object lives.
class ProgressWindow {
public:
    ProgressWindow() : window_(new TspeNotify) { SetSpeNotify(window_); }
    ~ProgressWindow()
    {
        SetSpeNotify(nullptr);
        delete window_;
    }
    TspeNotify* Window() const { return window_; }

private:
    TspeNotify* window_;
};

enum class Transport { Pty, Tcp };

// A simulated panel of a type, with the responder given, and the program connected to it over
// a pseudo-terminal or loopback TCP. Panel answers inside the TCP envelope after SetTcp.
template <typename Panel>
class SimulatedLink {
public:
    SimulatedLink(std::shared_ptr<Panel> responder, int type, int variant, Transport transport) : panel(std::move(responder))
    {
        LinkState& l = Link();
        l.LinkVariant = variant;
        if (transport == Transport::Pty) {
            port = std::make_unique<SimOnPort>(panel);
            sim = &port->sim;
            comm = std::make_unique<TCommModem>();
            comm->Settings.clear();
            comm->SetCommPort(kSimPort);
            comm->SetOnCommEvent([](TCommModem* sender) { CommReceive(sender); });
            SetLinkComm(comm.get());
            EXPECT_TRUE(comm->SetPortOpen(true)) << comm->LastOpenError().toStdString();
            // A direct cable: the link is up once the port is.
            l.LinkConnected = true;
        } else {
            ownSim = std::make_unique<sim::PanelSim>();
            sim = ownSim.get();
            sim->SetResponder(panel);
            EXPECT_TRUE(sim->StartTcp());
            l.TcpMode = true;
            l.ClientId.Set("ID1234");
            panel->SetTcp("ID1234");
            tcp = std::make_unique<TcpLink>();
            SetLinkSocket(tcp.get());
            tcp->ConnectToHost(QStringLiteral("127.0.0.1"), sim->TcpPort());
            WaitLinkCondition([&l] { return l.LinkConnected.load(); }, 3000, false);
            EXPECT_TRUE(l.LinkConnected.load());
        }
        sim->SetPanelType(type);
    }
    ~SimulatedLink()
    {
        SetLinkComm(nullptr);
        SetLinkSocket(nullptr);
        if (comm)
            comm->SetPortOpen(false);
        tcp.reset();
        Link().LinkConnected = false;
    }

    // Asks for identification as the session does, until an answer is evaluated (or tries run out).
    bool Identify(int tries = 3)
    {
        for (int i = 0; i < tries; ++i) {
            SendIdentRequest();
            if (WaitReply(false))
                return !ProcessIdentReply();
        }
        return false;
    }

    std::shared_ptr<Panel> panel;
    std::unique_ptr<SimOnPort> port;
    std::unique_ptr<sim::PanelSim> ownSim;
    sim::PanelSim* sim = nullptr;
    std::unique_ptr<TCommModem> comm;
    std::unique_ptr<TcpLink> tcp;
};

// A simulated panel of a type speaking a variant of the framed protocol.
class PanelLink : public SimulatedLink<sim::FramedPanel> {
public:
    PanelLink(int type, int variant, Transport transport)
        : SimulatedLink(std::make_shared<sim::FramedPanel>(type, variant), type, variant, transport)
    {
    }
};

}  // namespace pravel::test
