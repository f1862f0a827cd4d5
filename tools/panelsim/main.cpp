// pravel-panelsim: starts a simulated panel and prints where the program reaches it, then runs
// until it is interrupted (Ctrl+C) or ended. While it runs it prints a line for each command the
// panel carried out ("armed partition 1 (normal)") and for each change of its own (--live).

#include "tools/panelsim/BlockPanel.h"
#include "tools/panelsim/CablePanel.h"
#include "tools/panelsim/PanelLog.h"
#include "tools/panelsim/PanelProtocol.h"
#include "tools/panelsim/PanelSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <functional>
#include <pthread.h>

using namespace pravel::sim;

namespace {

// Turns each value given for one fault option into a ReplyFault and hands it to the simulator. The
// result is an exit code, 0 for success and 1 after a message, because main joins the calls with
// || and so stops at the first option that fails. An option may be given several times; one that
// is not given has no values and counts as success.
int fault(QCommandLineParser& parser, const QString& option, ReplyFault::Kind kind, PanelSim& sim)
{
    for (const QString& value : parser.values(option)) {
        // A value is "n" or "n:extra", so "3:500" for --delay holds back reply 3 by 500 ms. split
        // gives at least one part even for an empty text, so parts[0] exists; the empty text is
        // then refused because it is no number.
        const QStringList parts = value.split(QLatin1Char(':'));
        ReplyFault f;
        f.kind = kind;
        bool ok = false;
        f.reply = parts[0].toInt(&ok);
        if (!ok || f.reply < 1) {
            std::fprintf(stderr, "pravel-panelsim: --%s needs a reply number from 1 up, not \"%s\"\n",
                         qPrintable(option), qPrintable(value));
            return 1;
        }
        // The part after the colon may be left out: "3" alone means 1000 ms for --delay and 8
        // bytes for --noise. For the other kinds it is not read.
        if (kind == ReplyFault::Kind::Delay)
            f.delayMs = parts.value(1, QStringLiteral("1000")).toInt();
        // The reply number is also the second argument of Noise, so the same option makes the same
        // call on each run.
        if (kind == ReplyFault::Kind::Noise)
            f.noise = PanelSim::Noise(parts.value(1, QStringLiteral("8")).toInt(), quint32(f.reply));
        sim.AddFault(f);
    }
    return 0;
}

// A list of numbers from 1 to `last` ("1,3") as bits, bit n-1 for n; false with a message on a
// bad list.
bool numberBits(const QString& option, const QString& value, int last, quint64& bits)
{
    // Starts from zero because setLiveState passes one variable for several options. A value
    // without any number, such as "" or ",", leaves the bits at 0 and succeeds.
    bits = 0;
    for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 1 || n > last) {
            std::fprintf(stderr, "pravel-panelsim: --%s takes numbers from 1 to %d separated by commas, not \"%s\"\n",
                         qPrintable(option), last, qPrintable(value));
            return false;
        }
        // "1,3" gives 1 | 4 = 5, and a number named twice sets the same bit again. The 1 is
        // widened before the shift so that numbers above 32 get their own bit; `last` must not
        // exceed 64.
        bits |= quint64(1) << (n - 1);
    }
    return true;
}

// The live state the options give; false with a message on a bad value.
bool setLiveState(QCommandLineParser& parser, LivePanel& live)
{
    const LiveFamily family = live.Family();
    const QStringList liveOptions = {QStringLiteral("live"), QStringLiteral("zones-open"), QStringLiteral("bypassed"),
                                     QStringLiteral("arm"), QStringLiteral("troubles"), QStringLiteral("clock"),
                                     QStringLiteral("bell"), QStringLiteral("gsm")};
    // Without live state these options would have no effect, so each is refused by name rather
    // than ignored. With none of them given the function succeeds here, before a clock or a
    // listener is set.
    if (family == LiveFamily::None) {
        for (const QString& option : liveOptions) {
            if (parser.isSet(option)) {
                std::fprintf(stderr, "pravel-panelsim: --%s needs a panel of the Quimbo, Tarsel or a wireless family\n",
                             qPrintable(option));
                return false;
            }
        }
        return true;
    }
    // The panel's own zone count is the upper limit for both zone lists, so a zone this type does
    // not have is refused.
    const int zones = live.Snapshot().zoneCount;
    quint64 bits = 0;
    if (parser.isSet(QStringLiteral("zones-open"))) {
        if (!numberBits(QStringLiteral("zones-open"), parser.value(QStringLiteral("zones-open")), zones, bits))
            return false;
        live.SetZonesOpen(bits);
    }
    if (parser.isSet(QStringLiteral("bypassed"))) {
        if (!numberBits(QStringLiteral("bypassed"), parser.value(QStringLiteral("bypassed")), zones, bits))
            return false;
        live.SetZonesBypassed(bits);
    }
    if (parser.isSet(QStringLiteral("arm"))) {
        // Tarsel: the partitions armed (normal); Quimbo: the arming state value itself.
        if (family == LiveFamily::Tarsel) {
            if (!numberBits(QStringLiteral("arm"), parser.value(QStringLiteral("arm")), 4, bits))
                return false;
            // Writes all four partitions, also those not named, so the list is the whole arming
            // state. "1,3" arrives as bits 5: partitions 1 and 3 get 0x0C, partitions 2 and 4 get
            // 0x00.
            for (int p = 1; p <= 4; ++p)
                live.SetPartition(p, (bits & (1u << (p - 1))) ? 0x0C : 0x00);
        } else {
            bool ok = false;
            const int state = parser.value(QStringLiteral("arm")).toInt(&ok);
            if (!ok || state < 0 || state > 15) {
                std::fprintf(stderr, "pravel-panelsim: --arm takes the arming state 0 to 15 on this panel type\n");
                return false;
            }
            // The same number goes to different places: the wireless family keeps it in its
            // LiveWireless record, which is changed through a function passed to UpdateWireless,
            // while the remaining family has a setter of its own.
            if (family == LiveFamily::Wireless)
                live.UpdateWireless([state](LiveWireless& w) { w.armState = quint8(state); });
            else
                live.SetQuimboState(quint8(state));
        }
    }
    if (parser.isSet(QStringLiteral("gsm"))) {
        bool ok = false;
        const int level = parser.value(QStringLiteral("gsm")).toInt(&ok);
        // The family is tested together with the number, so --gsm on another kind of panel ends in
        // the same message as a bad level. 255 has to stay in the range because it says that there
        // is no module.
        if (family != LiveFamily::Wireless || !ok || level < 0 || level > 255) {
            std::fprintf(stderr, "pravel-panelsim: --gsm takes a GSM level 0 to 255 (255: no module) on a wireless panel\n");
            return false;
        }
        live.UpdateWireless([level](LiveWireless& w) { w.gsmLevel = level; });
    }
    if (parser.isSet(QStringLiteral("troubles"))) {
        for (const QString& name : parser.value(QStringLiteral("troubles")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const auto trouble = LiveTroubleNamed(name);
            // Two cases end here: a name that is not known at all, and a known trouble that
            // SetTrouble refuses for this panel. Names before the bad one are already set by then,
            // which does not matter since main ends the program on false.
            if (!trouble || !live.SetTrouble(*trouble, true)) {
                std::fprintf(stderr, "pravel-panelsim: this panel type reports no trouble \"%s\" (ac, battery, log, "
                                     "tamper, comm, keypad1-3, bell)\n", qPrintable(name));
                return false;
            }
        }
    }
    // The clock is set whether or not the option is given; without it the panel starts at the
    // computer's present time.
    QDateTime clock = QDateTime::currentDateTime();
    if (parser.isSet(QStringLiteral("clock"))) {
        const QString text = parser.value(QStringLiteral("clock"));
        clock = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
        // A format has to match the whole text, so "2024-05-01 12:30:15" fails the first try and
        // is taken by this one. A text that fits neither stays invalid and is refused below.
        if (!clock.isValid())
            clock = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!clock.isValid() || clock.date().year() < 2000 || clock.date().year() > 2049) {
            std::fprintf(stderr, "pravel-panelsim: --clock takes \"yyyy-MM-dd HH:mm\" from 2000 to 2049, not \"%s\"\n",
                         qPrintable(text));
            return false;
        }
    }
    live.SetClock(clock);
    if (parser.isSet(QStringLiteral("bell")))
        live.SetBellSeconds(parser.value(QStringLiteral("bell")).toInt());
    // Installed after the settings above, so that the starting state prints no lines through it.
    // The flush is needed when the output goes to a pipe or a file: there it is buffered in
    // blocks, and a program reading along would get the lines late.
    live.SetListener([](const QString& line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    });
    return true;
}

// Puts the version text into the identification answer of a framed panel. The answer is built from
// type, variant and text together, so the variant must be the one the panel was made with.
bool setVersion(const QString& version, int type, int variant, FramedPanel& panel)
{
    const QByteArray text = version.toLatin1();
    // Latin-1 has one byte for each character, so the size in bytes is the number of characters
    // the message speaks of.
    if (text.isEmpty() || text.size() > 8) {
        std::fprintf(stderr, "pravel-panelsim: --version takes up to 8 characters, not \"%s\"\n", qPrintable(version));
        return false;
    }
    panel.SetIdentAnswer(FramedPanel::IdentAnswer(type, variant, text));
    // Types 8 and 9 from level 202 on (version digits 3 to 5 above 24) answer the newer status
    // and keep the circular log.
    if (type == 8 || type == 9) {
        bool ok = false;
        // "VZ040000" gives "040", which is 40 and above 24, so the newer firmware is on;
        // "VZ024000" gives 24 and leaves it off. A text too short to have three characters there
        // also counts as the older level, whatever number they make.
        const int digits = version.mid(2, 3).toInt(&ok);
        panel.Live().SetFirmware202(ok && version.mid(2, 3).size() == 3 && digits > 24);
    }
    return true;
}

// The block-protocol version "3.01.02": three bytes in hex digits, as the program shows them.
bool setBlockVersion(const QString& version, BlockPanel& panel)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    int bytes[3] = {};
    bool ok = parts.size() == 3;
    // The loop ends at the first part that fails, and `ok` carries the failure out. Since the
    // digits are hex, "3.1A.02" gives 3, 26 and 2. The lower limit is needed because toInt also
    // accepts a minus sign.
    for (int i = 0; ok && i < 3; ++i) {
        bytes[i] = parts[i].toInt(&ok, 16);
        ok = ok && bytes[i] >= 0 && bytes[i] <= 0xFF;
    }
    if (!ok) {
        std::fprintf(stderr, "pravel-panelsim: --version of a block-protocol panel takes three hex numbers like "
                             "3.01.02, not \"%s\"\n", qPrintable(version));
        return false;
    }
    panel.SetVersion(bytes[0], bytes[1], bytes[2]);
    return true;
}

// Loads the log the option names; keep hands it to the panel and gives the count kept.
bool setLog(const QString& value, int type, const std::function<int(const QByteArray&, int)>& keep)
{
    QByteArray records;
    int recordLength = 0;
    QString error;
    if (!LoadLogOption(value, type, records, recordLength, &error)) {
        std::fprintf(stderr, "pravel-panelsim: %s\n", qPrintable(error));
        return false;
    }
    // Counts whole records: 2048 bytes at a record length of 8 are 256. The division relies on
    // LoadLogOption giving a length above zero whenever it succeeds.
    const int given = int(records.size() / recordLength);
    const int kept = keep(records, recordLength);
    // Keeping fewer records than given is no failure; the user is told and the start goes on. The
    // note goes to the error output because the first line of the standard output belongs to the
    // address.
    if (kept < given)
        std::fprintf(stderr, "The panel keeps the newest %d of the %d log records.\n", kept, given);
    return true;
}

}  // namespace

// Works in a fixed order: read the options, block the signals, set up the simulator, build the
// panel, wrap it in a modem or cable if asked, start, print the address and wait. Each check that
// fails returns 1 before the simulator is started, so a bad option leaves no half-running panel
// behind.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pravel-panelsim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated control panel. Prints the device (pseudo-terminal) or the address (TCP) on the "
        "first line of its output and answers until it is interrupted."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("tcp"), QStringLiteral("Listen on 127.0.0.1 instead of a pseudo-terminal.")},
        {QStringLiteral("port"), QStringLiteral("TCP port to listen on (default: any free one)."), QStringLiteral("port"), QStringLiteral("0")},
        {QStringLiteral("modem"), QStringLiteral("Answer AT commands as a modem in front of the panel.")},
        {QStringLiteral("cable"), QStringLiteral("Answer as a panel behind a direct cable of the PC Connect mode: usb (115200 baud), "
                                                 "serial (the new cable, 57600 baud, internal-bus frames) or old (2400 baud)."), QStringLiteral("kind")},
        {QStringLiteral("cable-only"), QStringLiteral("With --cable: no panel behind the cable, only the cable answers.")},
        {QStringLiteral("dial-answer"), QStringLiteral("With --modem: the modem answers a dial with this result line (BUSY, NO "
                                                       "DIALTONE, NO CARRIER, ERROR) instead of connecting."),
         QStringLiteral("line")},
        {QStringLiteral("type"), QStringLiteral("Panel type (default 1)."), QStringLiteral("type"), QStringLiteral("1")},
        {QStringLiteral("variant"), QStringLiteral("Link variant 0 to 3 the panel speaks (default: that of its type)."), QStringLiteral("n")},
        {QStringLiteral("block"), QStringLiteral("Speak the block protocol of the newest wireless panels (types 10 and 15, firmware 3.x).")},
        {QStringLiteral("echo"), QStringLiteral("Send back what is received instead of speaking a protocol.")},
        {QStringLiteral("baud"), QStringLiteral("Pace the line like a serial line of that speed."), QStringLiteral("rate"), QStringLiteral("0")},
        {QStringLiteral("image"), QStringLiteral("Parameter image file loaded at the panel type's address."), QStringLiteral("file")},
        {QStringLiteral("drop"), QStringLiteral("Drop reply n."), QStringLiteral("n")},
        {QStringLiteral("delay"), QStringLiteral("Delay reply n by ms."), QStringLiteral("n:ms")},
        {QStringLiteral("corrupt"), QStringLiteral("Break the check byte of reply n."), QStringLiteral("n")},
        {QStringLiteral("noise"), QStringLiteral("Send count random bytes before reply n."), QStringLiteral("n:count")},
        {QStringLiteral("repeat"), QStringLiteral("Send reply n twice."), QStringLiteral("n")},
        {QStringLiteral("swap"), QStringLiteral("Send reply n after the one that follows it."), QStringLiteral("n")},
        {QStringLiteral("split"), QStringLiteral("Send replies in pieces of bytes, ms apart."), QStringLiteral("bytes:ms")},
        {QStringLiteral("live"), QStringLiteral("Let zones open and close and troubles come and go on their own.")},
        {QStringLiteral("seed"), QStringLiteral("Seed of --live (default 1)."), QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("interval"), QStringLiteral("Milliseconds between the changes of --live (default 2000)."), QStringLiteral("ms"), QStringLiteral("2000")},
        {QStringLiteral("zones-open"), QStringLiteral("Zones open at the start, e.g. 1,3."), QStringLiteral("list")},
        {QStringLiteral("bypassed"), QStringLiteral("Zones bypassed at the start, e.g. 2."), QStringLiteral("list")},
        {QStringLiteral("arm"), QStringLiteral("Partitions armed at the start, e.g. 1,2 (Quimbo and wireless families: the arming state, e.g. 1)."), QStringLiteral("list")},
        {QStringLiteral("troubles"), QStringLiteral("Troubles at the start: ac, battery, log, tamper, comm, keypad1-3, bell."), QStringLiteral("list")},
        {QStringLiteral("clock"), QStringLiteral("Panel clock at the start, \"yyyy-MM-dd HH:mm\" (default: now)."), QStringLiteral("time")},
        {QStringLiteral("bell"), QStringLiteral("The bell rings for that many seconds from the start."), QStringLiteral("seconds")},
        {QStringLiteral("gsm"), QStringLiteral("Wireless panels: the GSM level they report (255: no GSM module)."), QStringLiteral("level")},
        {QStringLiteral("log"), QStringLiteral("Event log: \"generated\" (the largest the type keeps), \"generated:N\" (N records), or a "
                                               "file of raw records of the type's record length."), QStringLiteral("log")},
        {QStringLiteral("version"), QStringLiteral("Firmware version the identification answer carries (types 8 and 9: e.g. VZ040000; "
                                                   "digits 3 to 5 above 024 give level 202, which reads the log; types 6 and 11: e.g. 0.41; "
                                                   "--block: e.g. 3.01.02)."), QStringLiteral("text")},
    });
    // Ends the program itself on --help, an unknown option or a missing value, so what follows can
    // rely on a well-formed command line. The values themselves are still unchecked text.
    parser.process(app);

    // The stop signals are taken by sigwait below; the simulator's thread must not get them.
    sigset_t stopSignals;
    // A new thread inherits the signal mask of the one that creates it, so the block has to stand
    // before anything that can start a thread. sigwait also needs its signals blocked; otherwise
    // Ctrl+C would end the process by default handling and Stop would not run.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    PanelSim sim;
    // Comes before the image is loaded, because the image goes to an address that depends on the
    // panel type.
    sim.SetPanelType(parser.value(QStringLiteral("type")).toInt());
    if (parser.isSet(QStringLiteral("image"))) {
        QFile file(parser.value(QStringLiteral("image")));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "pravel-panelsim: cannot read %s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            return 1;
        }
        sim.LoadImage(file.readAll());
    }
    if (fault(parser, QStringLiteral("drop"), ReplyFault::Kind::Drop, sim) ||
        fault(parser, QStringLiteral("delay"), ReplyFault::Kind::Delay, sim) ||
        fault(parser, QStringLiteral("corrupt"), ReplyFault::Kind::CorruptCheck, sim) ||
        fault(parser, QStringLiteral("noise"), ReplyFault::Kind::Noise, sim) ||
        fault(parser, QStringLiteral("repeat"), ReplyFault::Kind::Repeat, sim) ||
        fault(parser, QStringLiteral("swap"), ReplyFault::Kind::Swap, sim))
        return 1;
    // "5:20" sends pieces of 5 bytes 20 ms apart; "5" alone leaves no pause between them.
    if (parser.isSet(QStringLiteral("split"))) {
        const QStringList parts = parser.value(QStringLiteral("split")).split(QLatin1Char(':'));
        sim.SetSplit(parts[0].toInt(), parts.value(1, QStringLiteral("0")).toInt());
    }
    sim.SetBaud(parser.value(QStringLiteral("baud")).toInt());
    // `panel` is what the simulator will talk to and may be wrapped further down. `framed` and
    // `block` keep the typed panel inside reachable for settings; at most one of them is set, and
    // with --echo both stay empty.
    std::shared_ptr<Responder> panel;
    std::shared_ptr<FramedPanel> framed;
    std::shared_ptr<BlockPanel> block;
    // Read back from the simulator rather than parsed again, so that panel, log and simulator work
    // with one and the same type.
    const int type = sim.PanelType();
    // --echo is tested first and wins over --block when both are given.
    if (parser.isSet(QStringLiteral("echo"))) {
        panel = std::make_shared<EchoResponder>();
    } else if (parser.isSet(QStringLiteral("block"))) {
        if (type != 10 && type != 15) {
            std::fprintf(stderr, "pravel-panelsim: --block needs --type 10 or 15\n");
            return 1;
        }
        block = std::make_shared<BlockPanel>(type);
        if (parser.isSet(QStringLiteral("tcp")))
            block->SetTcp();
        if (parser.isSet(QStringLiteral("version")) && !setBlockVersion(parser.value(QStringLiteral("version")), *block))
            return 1;
        if (!setLiveState(parser, block->Live()))
            return 1;
        // The status a panel on a GPRS line reports keeps an idle session up.
        block->SetStatusReports(2000);
        // Drops the record length, which the block panel's SetLog does not take, so that setLog
        // can serve both kinds of panel.
        const auto keep = [&](const QByteArray& records, int) { return block->SetLog(records); };
        if (parser.isSet(QStringLiteral("log")) && !setLog(parser.value(QStringLiteral("log")), type, keep))
            return 1;
        panel = block;
    } else {
        // Starts as true because only a given --variant is parsed; the default of the type needs
        // no conversion and leaves `ok` as it is.
        bool ok = true;
        const int variant = parser.isSet(QStringLiteral("variant")) ? parser.value(QStringLiteral("variant")).toInt(&ok)
                                                                     : FramedPanel::DefaultVariant(type);
        if (!ok || variant < 0 || variant > 3) {
            std::fprintf(stderr, "pravel-panelsim: --variant takes 0 to 3\n");
            return 1;
        }
        framed = std::make_shared<FramedPanel>(type, variant);
        if (parser.isSet(QStringLiteral("tcp")))
            framed->SetTcp();
        if (parser.isSet(QStringLiteral("version")) && !setVersion(parser.value(QStringLiteral("version")), type, variant, *framed))
            return 1;
        if (!setLiveState(parser, framed->Live()))
            return 1;
        const auto keep = [&](const QByteArray& records, int length) { return framed->SetLog(records, length); };
        if (parser.isSet(QStringLiteral("log")) && !setLog(parser.value(QStringLiteral("log")), type, keep))
            return 1;
        panel = framed;
    }
    // Without this check --log and --version would be ignored without a word, since only the panel
    // branches above read them.
    if (!framed && !block) {
        for (const char* option : {"log", "version"}) {
            if (parser.isSet(QLatin1String(option))) {
                std::fprintf(stderr, "pravel-panelsim: --%s needs a panel, not --echo\n", option);
                return 1;
            }
        }
    }
    if (parser.isSet(QStringLiteral("dial-answer")) && !parser.isSet(QStringLiteral("modem"))) {
        std::fprintf(stderr, "pravel-panelsim: --dial-answer needs --modem\n");
        return 1;
    }
    if (parser.isSet(QStringLiteral("cable-only")) && !parser.isSet(QStringLiteral("cable"))) {
        std::fprintf(stderr, "pravel-panelsim: --cable-only needs --cable\n");
        return 1;
    }
    if (parser.isSet(QStringLiteral("modem"))) {
        // The modem takes the place of the panel and keeps it as the side it connects to, so the
        // simulator sees the modem alone.
        auto modem = std::make_shared<ModemResponder>(panel);
        if (parser.isSet(QStringLiteral("dial-answer")))
            modem->SetDialAnswer(parser.value(QStringLiteral("dial-answer")).toLatin1());
        panel = modem;
    }
    // Stands after the modem step and refuses --modem, so a cable wraps the panel itself. --echo
    // is refused as well, because it sets neither `framed` nor `block`.
    if (parser.isSet(QStringLiteral("cable"))) {
        const auto cable = CableNamed(parser.value(QStringLiteral("cable")));
        if (!cable) {
            std::fprintf(stderr, "pravel-panelsim: --cable takes usb, serial or old\n");
            return 1;
        }
        // The panels of the block protocol are reached over the USB cable only: their frames do
        // not fit the new cable's bus frames.
        if ((!framed && !(block && *cable == CableKind::Usb)) || parser.isSet(QStringLiteral("tcp")) ||
            parser.isSet(QStringLiteral("modem"))) {
            std::fprintf(stderr, "pravel-panelsim: --cable needs a panel of the framed protocol (--block: only with "
                                 "--cable usb) on a pseudo-terminal\n");
            return 1;
        }
        // Limits the replies to what fits a bus frame of the new cable. `framed` and `panel` are
        // the same object here, so the setting also holds for the panel handed to the cable below.
        if (*cable == CableKind::Serial && framed)
            framed->SetReplyRoom(kBusReplyRoom);
        panel = std::make_shared<CablePanel>(*cable, parser.isSet(QStringLiteral("cable-only")) ? nullptr : panel,
                                             type == 11);
    }
    // Set before the start, so that the first bytes received already have something to answer
    // them.
    sim.SetResponder(panel);

    QString error;
    const bool tcp = parser.isSet(QStringLiteral("tcp"));
    if (!(tcp ? sim.StartTcp(quint16(parser.value(QStringLiteral("port")).toUInt()), &error) : sim.StartPty(&error))) {
        std::fprintf(stderr, "pravel-panelsim: cannot start: %s\n", qPrintable(error));
        return 1;
    }
    // The address stands alone on the standard output and is flushed at once, so a program that
    // started the simulator can read one line and connect. The hints for a person go to the error
    // output.
    std::printf("%s\n", qPrintable(sim.Address()));
    std::fflush(stdout);
    if (tcp)
        std::fprintf(stderr, "Simulated panel (type %d) listening on %s.\n", sim.PanelType(), qPrintable(sim.Address()));
    else
        std::fprintf(stderr,
                     "Simulated panel (type %d) on %s. To reach it from Pravel, give it a port number in the\n"
                     "local Pravel.ini, e.g. section [CommPorts] line \"9=%s\", and choose port 9.\n",
                     sim.PanelType(), qPrintable(sim.Address()), qPrintable(sim.Address()));
    // After the address line, which stays the first line of the output.
    if (const auto cable = CableNamed(parser.value(QStringLiteral("cable"))))
        std::fprintf(stderr, "Behind the %s cable: the panel answers at %d baud only.\n",
                     qPrintable(parser.value(QStringLiteral("cable"))), CableBaud(*cable));
    std::fprintf(stderr, "Ctrl+C ends it.\n");
    // Started once the address line is out, so that it stays the first line.
    if ((framed || block) && parser.isSet(QStringLiteral("live"))) {
        LivePanel& live = framed ? framed->Live() : block->Live();
        live.SetLife(true, parser.value(QStringLiteral("seed")).toUInt(), parser.value(QStringLiteral("interval")).toInt());
    }

    int received = 0;
    // The main thread sleeps here; no Qt event loop is run. A signal that came during the start is
    // still pending and makes this return at once.
    sigwait(&stopSignals, &received);
    // Stops the simulator while the panel objects above still exist, then leaves with exit code 0,
    // so an interrupt counts as a normal end.
    sim.Stop();
    return 0;
}
