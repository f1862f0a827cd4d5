#pragma once

// A panel behind one of the direct cables of the "PC Connect" mode. Each cable talks at its own
// speed; what the program sends at another speed is noise to it and gets no answer:
//  - usb (115200 baud): the panel's frames pass as they are;
//  - old (2400 baud): the cable answers the connect frame (the frame of "PCCONNECT\r\n") with
//    its text up to the line feed, and passes every other frame to the panel;
//  - serial (57600 baud): the new cable's converter speaks internal-bus frames (0x00,
//    destination, source, L = payload + 1, payload, check: the XOR of the frame is 0xFF). Its
//    set-up unit (0xFE) acknowledges a probe ('D' from 0xF6) with code 1 and, once the set-up
//    start (0x43 0x05) came, the set-up request ('D' again) with code 5. The panel's bus unit
//    (0x01) answers the connect request (0x68 0x03) with the connect notice 'G', takes each
//    request frame after the data prefix 0x63 to the panel and returns the panel's reply after
//    the kind byte 'E'. Panel type 11 uses its own codes (0x19, 0x21, 'i', 'q', 0x09 0x80).
// Without a panel (a null one) only the cable answers: the old cable its connect text, the new
// cable's set-up unit its acknowledgements; the panel's bus unit and the USB cable stay silent.

#include "tools/panelsim/PanelSim.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace pravel::sim {

enum class CableKind { Usb, Serial, Old };

// "usb", "serial" or "old".
std::optional<CableKind> CableNamed(const QString& name);
int CableBaud(CableKind kind);

// The largest reply payload a panel behind the new cable answers with: its reply frame (payload,
// header, 'X', check) and the kind byte fill the 63 bytes of a reply's bus frame (L at most 64).
constexpr int kBusReplyRoom = 59;

// A bus frame with its check.
QByteArray BusFrame(quint8 destination, quint8 source, const QByteArray& payload);

class CablePanel : public Responder {
public:
    CablePanel(CableKind kind, std::shared_ptr<Responder> panel, bool type11Codes = false);

    CableKind Kind() const { return kind_; }
    void Received(PanelSim& sim, const QByteArray& bytes) override;
    int TickMs() const override { return panel_ ? panel_->TickMs() : 0; }
    void Tick(PanelSim& sim) override
    {
        if (panel_)
            panel_->Tick(sim);
    }

    // The panel ends the session on the bus: it sends its end notice.
    void SendEndNotice(PanelSim& sim);

    // What the cable saw.
    int Probes() const { return probes_.load(); }
    bool BusSetUp() const { return setUp_.load(); }
    bool Connected() const { return connected_.load(); }
    int NoticeAnswers() const { return noticeAnswers_.load(); }
    // Chunks that came at a speed other than the cable's.
    int Misheard() const { return misheard_.load(); }
    // The bus frames received, whole.
    QList<QByteArray> Frames() const;

private:
    void busBytes(PanelSim& sim, const QByteArray& bytes);
    void busFrame(PanelSim& sim, const QByteArray& frame);
    void oldBytes(PanelSim& sim, const QByteArray& bytes);

    const CableKind kind_;
    const std::shared_ptr<Responder> panel_;
    const bool type11_;
    QByteArray pending_;  // simulator thread only
    // Shared with the simulator's reply wrap, which may outlive the cable.
    const std::shared_ptr<std::atomic<bool>> wrapping_ = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> wrapInstalled_{false};
    std::atomic<bool> setupStarted_{false};
    std::atomic<bool> setUp_{false};
    std::atomic<bool> connected_{false};
    std::atomic<int> probes_{0};
    std::atomic<int> noticeAnswers_{0};
    std::atomic<int> misheard_{0};
    mutable std::mutex lock_;
    QList<QByteArray> frames_;
};

}  // namespace pravel::sim
