#pragma once

// Every fixed delay of the panel link in one place. The defaults are the program's values;
// tests install shorter ones. Objects take a copy when they are created (or a port when it is
// opened), so a change never reaches a wait that is already running.

namespace pravel {

struct LinkTiming {
    // Serial transport.
    int WriteTimeOutMs = 2000;        // how long SetOutput waits for its bytes to be written
    int IoSetupWaitMs = 30000;        // how long opening a port waits for its threads to start
    int ThreadStopWaitMs = 30000;     // how long closing a port waits for each thread to end
    int ModemStatusPollMs = 20;       // how often control lines are read where no change is signalled

    // Thread timer.
    int TimerCreateFirstWaitMs = 200;  // first wait of WaitCreated
    int TimerCreateRetries = 30;       // further waits, each after the user interface had its turn
    int TimerCreateRetryWaitMs = 200;

    // USB serial adapter reset.
    int UsbReenableWaitMs = 3000;  // how long the reset waits for the port to come back

    // Direct cable detection.
    int CableBreakMs = 40;            // line break before the first probe of the serial cable
    int CableProbeGapMs = 70;         // between two probes
    int CableProbeWindowMs = 2000;    // how long the probes wait for the cable's acknowledgement
    int CableSetupLeadMs = 10;        // before the set-up start
    int CableSetupGapMs = 100;        // between two set-up requests
    int CableSetupWindowMs = 2000;    // how long the set-up waits for the bus unit
    int UsbDetectPasses = 700;        // USB cable: looks at the identification, at most
    int UsbDetectPassMs = 10;         // USB cable: pause of a look that found the link busy

    // Frame sender.
    int SendLeadMs = 200;          // paced links: pause before a request
    int SendTrailMs = 300;         // paced links: pause after a request
    int SendByteBudgetMs = 25;     // paced links: least time a request takes per byte
    int SlowByteGapMs = 40;        // panels that take one byte at a time: gap after each byte
    int TcpSendRetryMs = 10;       // pause before the socket is offered what it did not take
    int BlockResyncMs = 2000;      // block protocol: a half frame this old is abandoned by a send

    // Reply wait.
    int ReplyPollMs = 20;                  // longest time between two looks at the reply slot
    int ReplyTimeoutMs = 4000;             // connected, framed variants 0, 2, 3
    int ReplyTimeoutVariant1Ms = 6000;     // connected, variant 1 (and its download's default)
    int ReplyTimeoutIdleMs = 10000;        // not connected, a message asked for
    int ReplyTimeoutModemMs = 2000;        // not connected, no message asked for
    int ReplyTimeoutPerTcpSecondMs = 1000;  // added per second of the TCPTimeout setting
    // After a request went unanswered: the line must stay this long without a byte before the
    // request is sent again (what arrives meanwhile is a late reply and is dropped), and the
    // reply to the repeated request is taken only once the line has been this quiet after it.
    // It covers a line whose replies take up to this long; over TCP it grows with the
    // TCPTimeout setting as the reply time-out does.
    int QuietLineMs = 3000;
    int QuietLineLimitMs = 15000;          // a line that never goes quiet is given up after this

    // Receive parser.
    int CarrierLossWaitMs = 5000;  // how long a lost carrier waits for a named reply to be taken
    int RingGapMs = 6000;          // a RING later than this after the previous one is a new call

    // Readers, writers and engines.
    int WrongAnswerWaitMs = 3000;      // after a reply that did not match its request
    int DaStartWaitMs = 2200;          // variant-0 writer: before its first frame
    int DaChunkPauseMs = 100;          // variant-0 writer: before each burst
    int HaSeriesPauseType3Ms = 6000;   // variant-1 reader, panel type 3: between two requests
    int HaMapFirstBudgetMs = 5000;     // variant-1 map reader: wait for the frames of a run
    int UploadSettleMs = 4000;         // the link settles before an upload reads
    int CompleteShowMs = 1000;         // "100% Complete." stays up this long
    int ReconnectPauseMs = 500;        // after a reconnection, before the transfer goes on

    // Session: the link tick and the supervision step.
    int LinkTickMs = 3000;             // interval of the link tick
    int TcpTimeoutUnitMs = 1000;       // added to the tick interval per second of TCPTimeout
    int SupervisionMs = 2000;          // interval of the supervision step
    int SignatureWaitMs = 2000;        // before the first signature read of a wireless session
    int GprsSessionWaitMs = 2000;      // before the block-protocol session starts
    int GprsSessionShownMs = 1000;     // the started session's message stays up this long
    // Block protocol.
    int GprsSessionLimitMs = 41000;     // the whole session start
    int GprsTcpBatchWaitMs = 15000;     // over TCP: one pass of the session start
    int GprsSerialResendMs = 13330;     // serial link: a request unanswered this long goes again
    int GprsReplyTimeoutTcpMs = 30000;  // a block read or write waits this long for its answer
    int GprsReplyTimeoutMs = 10000;     // the same on the serial link
    int GprsRangePassTcpMs = 3000;      // over TCP: one pass of a range read (30 passes)
    int GprsRemoteReplyMs = 15000;      // the answer to a remote command
    // Tarsel monitor commands: the panel acts on a frame-level command meanwhile (no reply
    // comes); each attempt of a confirmed zone or relay change begins with a pause.
    int TarselCommandFrameWaitMs = 2000;
    int TarselChangeFrameWaitMs = 1000;
    int TarselAttemptPauseMs = 100;
    // Wireless monitor: the answer of the instant-arm check stays up this long, and a check that
    // lost the link starts again this long after the panel is back.
    int InstantArmShownMs = 1500;
    int InstantArmRestartMs = 500;
    // Wireless monitor commands: the progress window stays up this long after a command and
    // after a page read; a reply of another command is followed by this pause and by
    // WrongAnswerWaitMs.
    int WirelessCommandShownMs = 1000;
    int WirelessPageShownMs = 500;
    int WirelessWrongEchoPauseMs = 1000;

    // Session: connect, answer and modem set-up of the main window.
    int PortResetWaitMs = 100;         // after the port was closed and its adapter reset
    int PortOpenRetryWaitMs = 100;     // after an open that failed, before the second try
    int PortOpenSettleMs = 500;        // after each try to open the port
    int ModemInitShownMs = 500;        // "Initializing modem" stays up before the port opens
    int ModemCommandWaitMs = 200;      // before the initialisation command
    int CountdownStepMs = 1000;        // one second of a dialling or callback countdown
    int CallbackGapSeconds = 8;        // between the first and the second call of a callback
    int DialCommaMs = 2000;            // dial time estimate: a comma
    int DialPulseCharMs = 600;         // dial time estimate: a character, pulse dialling
    int DialToneCharMs = 100;          // dial time estimate: a character, tone dialling
    int DialPulseStepMs = 100;         // dial time estimate: each pulse of a digit
    int DialPulseZeroMs = 1000;        // dial time estimate: the further wait of a 0
    int DialAnswerMs = 2800;           // dial time estimate: the modem's answer
    int Bell103AnswerMs = 5000;        // added to the estimate before "ATA" on Bell 103
    int PulseDigitPauseMs = 1000;      // pulse dialling: before each digit
    int PulseOffMs = 60;               // pulse dialling: DTR off
    int PulseOnMs = 40;                // pulse dialling: DTR on
    int PulseNoDelayWaitMs = 3000;     // pulse dialling without a dialling delay: after the digits

    // Session: disconnect and download.
    int GoodbyeDelayMs = 2000;         // "Auto-disconnect after download": before the goodbye
    int GoodbyeAttemptMs = 4000;       // how long one goodbye waits for the link tick
    int GoodbyeAfterMs = 2000;         // after an answered goodbye, before the line drops
    int LineDropMs = 1000;             // DTR (and RTS) off before the line counts as dropped
    int DisconnectSettleMs = 1000;     // after the line was dropped
    int AutoDisconnectWaitMs = 4000;   // a download's progress window may stay this long
};

LinkTiming CurrentLinkTiming();
void SetLinkTiming(const LinkTiming& timing);

// Installs a timing for the life of the object (tests).
class ScopedLinkTiming {
public:
    explicit ScopedLinkTiming(const LinkTiming& timing) : saved_(CurrentLinkTiming()) { SetLinkTiming(timing); }
    ~ScopedLinkTiming() { SetLinkTiming(saved_); }
    ScopedLinkTiming(const ScopedLinkTiming&) = delete;
    ScopedLinkTiming& operator=(const ScopedLinkTiming&) = delete;

private:
    LinkTiming saved_;
};

}  // namespace pravel
