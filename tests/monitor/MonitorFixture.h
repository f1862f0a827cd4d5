#pragma once

// The whole program against a simulated panel of the type and link variant a test names, with a
// customer file of that type open, connected and identified: the ground the monitor tests stand
// on. The monitor opens as the Monitor command opens it (modally, through the prompter), and the
// test's steps run while it is on screen.

#include "customers/Schema.h"
#include "foundation/DBControls.h"
#include "foundation/Notify.h"
#include "link/MonitorHooks.h"
#include "tests/common/DriveDialog.h"
#include "tests/e2e/SessionFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QTimer>

namespace pravel::test {

// Puts a frame (header first, check byte last) into the receive ring as the receiver does and
// names it the reply, so that a data half can be fed without a line. Returns its slot.
inline int PutReply(const QByteArray& frame)
{
    LinkState& l = Link();
    const int slot = l.WriteSlot.load();
    l.ByteIndex.store(0);
    for (char c : frame)
        l.StoreByte(static_cast<unsigned char>(c));
    l.SetUnitLength(int(frame.size()));
    l.PublishReply(slot);
    l.CompleteSlot();
    return slot;
}

// A model's factory settings, and its firmware version, as a new customer file gets them; empty
// for a model there is none of.
inline QByteArray ModelImage(const char* model, QString* version = nullptr)
{
    for (const DefaultFileSeed& seed : DefaultFileSeeds()) {
        if (QLatin1String(seed.name) == QLatin1String(model)) {
            if (version)
                *version = QString::fromLatin1(seed.version);
            return DefaultFileImage(seed);
        }
    }
    return QByteArray();
}

// The patient session timings with the wireless monitor's own pauses short: the instant-arm
// answer, the session start and the signature reads, and the progress after a command.
inline LinkTiming WirelessMonitorTiming()
{
    LinkTiming t = PatientTiming();
    t.InstantArmShownMs = 10;
    t.GprsSessionWaitMs = 0;
    t.GprsSessionShownMs = 0;
    t.SignatureWaitMs = 0;
    t.WirelessCommandShownMs = 10;
    t.WirelessPageShownMs = 10;
    return t;
}

// No progress window is up and no transfer owns the link: a screen's own transfer has ended.
inline bool WaitTransfersEnded(int ms = 30000)
{
    return QTest::qWaitFor([] { return !NotifyNotCancelled() && !Link().TransferActive.load(); }, ms);
}

// Clicks a screen's button once the main window's rules have enabled it; true when the transfer
// it starts has ended.
inline bool ClickWhenEnabled(QAbstractButton* button, int ms = 30000)
{
    if (!button || !QTest::qWaitFor([button] { return button->isEnabled(); }, ms))
        return false;
    button->click();
    return WaitTransfersEnded(ms);
}

// Presses the progress window's Cancel once, as soon as the transfer engine tells its progress
// ("...% Complete."): the transfer is under way, not merely announced.
class CancelWhenUnderWay {
public:
    CancelWhenUnderWay()
    {
        QObject::connect(&watch_, &QTimer::timeout, [this] {
            if (!cancelled && NotifyNotCancelled() && speNotify()->Message->text().contains(QLatin1String("Complete"))) {
                cancelled = true;
                speNotify()->stdCancelBtn->click();
            }
        });
        watch_.start(5);
    }
    bool cancelled = false;

private:
    QTimer watch_;
};

class MonitorSession : public SessionTest {
protected:
    // The image of a customer file of the type: zeros unless the test gives one.
    void Connect(int type, int variant, Line line, const QString& version, QByteArray image = QByteArray(),
                 int imageSize = 1024)
    {
        if (image.isEmpty())
            image = QByteArray(imageSize, '\0');
        StartPanel(line, image, type, variant);
        StartProgram();
        OpenFile(image, version, QStringLiteral("5551234"), type);
        // Types 3 and 14 speak the frame-level variant when the installer ticks the cellular box.
        if (variant == 1)
            main_->DialGSM->setChecked(true);
        ASSERT_TRUE(Trigger("CommConn"));
        // The line interface connects on the carrier that the panel's side raises once it is
        // called (request to send on).
        if (line == Line::LineInterface) {
            ASSERT_TRUE(QTest::qWaitFor([this] { return Sim().Lines()->Rts(); }, 30000));
            Sim().SetCarrier(true);
        }
        ASSERT_TRUE(WaitIdentified());
    }

    // A wireless panel of the type with its image: on the block protocol with that firmware, or
    // on the framed link (variant 2). The image gets the production serial number that names a
    // panel over TCP; the panel's clock stands still.
    void StartWirelessPanel(bool block, Line line, QByteArray& image, int type, int major = 0, int minor = 0, int build = 0)
    {
        image.replace(4080, 10, "0123456789");
        if (block)
            StartBlockPanel(line, image, type, major, minor, build);
        else
            StartPanel(line, image, type, 2);
        LiveOf().SetTimeRunning(false);
    }
    sim::LivePanel& LiveOf() { return blockPanel ? blockPanel->Live() : panel->Live(); }

    // The monitor of the connected panel, once the supervision has created it (hidden).
    template <class Monitor>
    Monitor* WaitMonitor(const char* name, int ms = 30000)
    {
        Monitor* monitor = nullptr;
        const bool created = QTest::qWaitFor(
            [&] {
                monitor = dynamic_cast<Monitor*>(DynFormInstance(QLatin1String(name)));
                return monitor != nullptr;
            },
            ms);
        return created ? monitor : nullptr;
    }

    // Runs the Monitor command; steps run while the monitor is on screen, after which it is
    // closed as the operator closes it.
    void WithMonitorShown(const std::function<void(QDialog&)>& steps)
    {
        prompter.AnswerDialog([steps](QDialog& d) {
            DriveDialog(d, [&] { steps(d); });
            d.close();
            return int(mrCancel);
        });
        ASSERT_TRUE(Trigger("CommMon"));
    }
};

}  // namespace pravel::test
