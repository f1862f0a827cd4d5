// pravel-panelsim: starts a simulated panel and prints where the program reaches it, then runs
// until it is interrupted (Ctrl+C) or ended.

#include "tools/panelsim/PanelProtocol.h"
#include "tools/panelsim/PanelSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <pthread.h>

using namespace pravel::sim;

namespace {

int fault(QCommandLineParser& parser, const QString& option, ReplyFault::Kind kind, PanelSim& sim)
{
    for (const QString& value : parser.values(option)) {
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
        if (kind == ReplyFault::Kind::Delay)
            f.delayMs = parts.value(1, QStringLiteral("1000")).toInt();
        if (kind == ReplyFault::Kind::Noise)
            f.noise = PanelSim::Noise(parts.value(1, QStringLiteral("8")).toInt(), quint32(f.reply));
        sim.AddFault(f);
    }
    return 0;
}

}  // namespace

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
        {QStringLiteral("type"), QStringLiteral("Panel type (default 1)."), QStringLiteral("type"), QStringLiteral("1")},
        {QStringLiteral("variant"), QStringLiteral("Link variant 0 to 3 the panel speaks (default: that of its type)."), QStringLiteral("n")},
        {QStringLiteral("echo"), QStringLiteral("Send back what is received instead of speaking a protocol.")},
        {QStringLiteral("baud"), QStringLiteral("Pace the line like a serial line of that speed."), QStringLiteral("rate"), QStringLiteral("0")},
        {QStringLiteral("image"), QStringLiteral("Parameter image file loaded at the panel type's address."), QStringLiteral("file")},
        {QStringLiteral("drop"), QStringLiteral("Drop reply n."), QStringLiteral("n")},
        {QStringLiteral("delay"), QStringLiteral("Delay reply n by ms."), QStringLiteral("n:ms")},
        {QStringLiteral("corrupt"), QStringLiteral("Break the check byte of reply n."), QStringLiteral("n")},
        {QStringLiteral("noise"), QStringLiteral("Send count random bytes before reply n."), QStringLiteral("n:count")},
        {QStringLiteral("split"), QStringLiteral("Send replies in pieces of bytes, ms apart."), QStringLiteral("bytes:ms")},
    });
    parser.process(app);

    // The stop signals are taken by sigwait below; the simulator's thread must not get them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    PanelSim sim;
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
        fault(parser, QStringLiteral("noise"), ReplyFault::Kind::Noise, sim))
        return 1;
    if (parser.isSet(QStringLiteral("split"))) {
        const QStringList parts = parser.value(QStringLiteral("split")).split(QLatin1Char(':'));
        sim.SetSplit(parts[0].toInt(), parts.value(1, QStringLiteral("0")).toInt());
    }
    sim.SetBaud(parser.value(QStringLiteral("baud")).toInt());
    std::shared_ptr<Responder> panel;
    const int type = sim.PanelType();
    if (parser.isSet(QStringLiteral("echo"))) {
        panel = std::make_shared<EchoResponder>();
    } else {
        bool ok = true;
        const int variant = parser.isSet(QStringLiteral("variant")) ? parser.value(QStringLiteral("variant")).toInt(&ok)
                                                                     : FramedPanel::DefaultVariant(type);
        if (!ok || variant < 0 || variant > 3) {
            std::fprintf(stderr, "pravel-panelsim: --variant takes 0 to 3\n");
            return 1;
        }
        auto framed = std::make_shared<FramedPanel>(type, variant);
        if (parser.isSet(QStringLiteral("tcp")))
            framed->SetTcp();
        panel = framed;
    }
    if (parser.isSet(QStringLiteral("modem")))
        panel = std::make_shared<ModemResponder>(panel);
    sim.SetResponder(panel);

    QString error;
    const bool tcp = parser.isSet(QStringLiteral("tcp"));
    if (!(tcp ? sim.StartTcp(quint16(parser.value(QStringLiteral("port")).toUInt()), &error) : sim.StartPty(&error))) {
        std::fprintf(stderr, "pravel-panelsim: cannot start: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(sim.Address()));
    std::fflush(stdout);
    if (tcp)
        std::fprintf(stderr, "Simulated panel (type %d) listening on %s.\n", sim.PanelType(), qPrintable(sim.Address()));
    else
        std::fprintf(stderr,
                     "Simulated panel (type %d) on %s. To reach it from Pravel, give it a port number in the\n"
                     "local Pravel.ini, e.g. section [CommPorts] line \"9=%s\", and choose port 9.\n",
                     sim.PanelType(), qPrintable(sim.Address()), qPrintable(sim.Address()));
    std::fprintf(stderr, "Ctrl+C ends it.\n");

    int received = 0;
    sigwait(&stopSignals, &received);
    sim.Stop();
    return 0;
}
