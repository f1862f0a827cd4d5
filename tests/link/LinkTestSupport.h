#pragma once

// Helpers of the link tests: short delays, a simulated panel on a pseudo-terminal reachable by
// port number, and a recorder of the port events a TCommModem raises.

#include "link/CommModem.h"
#include "link/LinkTiming.h"
#include "platform/IniFile.h"
#include "platform/SerialPortList.h"
#include "tests/common/Fixtures.h"
#include "tools/panelsim/PanelSim.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace pravel::test {

inline LinkTiming ShortTiming()
{
    LinkTiming t;
    t.WriteTimeOutMs = 300;
    t.IoSetupWaitMs = 2000;
    t.ThreadStopWaitMs = 3000;
    t.ModemStatusPollMs = 5;
    t.TimerCreateFirstWaitMs = 20;
    t.TimerCreateRetries = 3;
    t.TimerCreateRetryWaitMs = 20;
    return t;
}

// The port number the tests give the simulated panel.
inline constexpr int kSimPort = 7;

// A simulated panel on a pseudo-terminal, entered as port kSimPort in a Pravel.ini of a
// temporary program folder.
class SimOnPort {
public:
    explicit SimOnPort(std::shared_ptr<sim::Responder> responder = std::make_shared<sim::EchoResponder>())
    {
        sim.SetResponder(std::move(responder));
        QString error;
        started = sim.StartPty(&error);
        EXPECT_TRUE(started) << error.toStdString();
        IniFile(folder.File("Pravel.ini")).WriteString("CommPorts", QString::number(kSimPort), sim.Address());
        SetCommPortIniFile(folder.File("Pravel.ini"));
    }
    ~SimOnPort() { SetCommPortIniFile(QString()); }

    TempProgramFolder folder;
    sim::PanelSim sim;
    bool started = false;
};

// What the event handler saw, in order.
class EventRecorder {
public:
    struct Event {
        int code;
        int status;
        std::thread::id thread;
    };

    void Attach(TCommModem& comm)
    {
        comm.SetOnCommEvent([this](TCommModem* sender) {
            const int code = sender->GetCommEvent();
            const QByteArray input = code == ceReceived ? sender->GetInput() : QByteArray();
            {
                std::lock_guard<std::mutex> lock(lock_);
                events_.push_back({code, sender->ModemStatus(), std::this_thread::get_id()});
                input_ += input;
            }
            changed_.notify_all();
        });
    }

    std::vector<Event> Events() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return events_;
    }
    QByteArray Input() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return input_;
    }
    // Waits until the input holds text.
    bool WaitInput(const QByteArray& text, int ms = 3000) const
    {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return input_.contains(text); });
    }
    // Waits for an event of that code after the first `after` events; returns it.
    std::optional<Event> WaitEvent(int code, size_t after = 0, int ms = 3000) const
    {
        std::unique_lock<std::mutex> lock(lock_);
        std::optional<Event> found;
        changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            for (size_t i = after; i < events_.size(); ++i) {
                if (events_[i].code == code) {
                    found = events_[i];
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return events_.size();
    }

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<Event> events_;
    QByteArray input_;
};

}  // namespace pravel::test
