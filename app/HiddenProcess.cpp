#include "app/HiddenProcess.h"

#include "app/CommLog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace pravel {

namespace {

void note(const QString& text)
{
    CommLog("%s\n", qUtf8Printable(text));
    qInfo("%s", qUtf8Printable(text));
}

// Writes the switch; the reason it could not be written, or an empty text.
QString writeSwitch(const QString& file, const char* value)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return f.error() == QFileDevice::PermissionsError
                   ? QStringLiteral("permission denied (the program is not privileged to switch devices)")
                   : f.errorString();
    }
    if (f.write(value) < 0)
        return f.errorString();
    return QString();
}

// The process exists and has not ended (an ended one may wait to be reaped as a zombie).
bool processRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');
    const char state = name >= 0 && name + 2 < line.size() ? line[name + 2] : 'X';
    return state != 'Z' && state != 'X';
}

// Nobody reads its output, so a program that takes longer than the wait is not ended: it
// finishes its work on its own.
QByteArray runUncaptured(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        note(QStringLiteral("Could not run %1: %2").arg(program, process.errorString()));
        return QByteArray();
    }
    QDeadlineTimer deadline(std::max(timeoutMs, 0));
    while (processRunning(pid) && !deadline.hasExpired())
        QThread::msleep(10);
    return QByteArray();
}

}  // namespace

QByteArray RunHiddenCapture(const QString& command, int bufferSize, int timeoutMs)
{
    QString line = command;
    const qsizetype redirect = line.indexOf(QLatin1String(" >"));
    const bool capture = redirect >= 0;
    if (capture)
        line.remove(redirect, std::min<qsizetype>(line.size() - redirect, 2 + 8));
    QStringList args = QProcess::splitCommand(line);
    if (args.isEmpty())
        return QByteArray();
    const QString program = args.takeFirst();
    if (!QDir::isAbsolutePath(program)) {
        note(QStringLiteral("Not run: \"%1\" is not named by its absolute path.").arg(program));
        return QByteArray();
    }

    if (!capture)
        return runUncaptured(program, args, timeoutMs);

    QProcess process;
    // Its own process group, so that ending it also ends what it started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs)) {
        note(QStringLiteral("Could not run %1: %2").arg(program, process.errorString()));
        return QByteArray();
    }
    QDeadlineTimer deadline(std::max(timeoutMs, 0));
    QByteArray out;
    // Read to the end of the output, but never longer than the time allows.
    while (out.size() < bufferSize && !deadline.hasExpired()) {
        if (process.bytesAvailable() == 0 && process.state() == QProcess::NotRunning)
            break;
        if (process.bytesAvailable() == 0)
            process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        out += process.read(bufferSize - out.size());
    }
    if (process.state() != QProcess::NotRunning) {
        ::kill(-pid_t(process.processId()), SIGKILL);
        process.waitForFinished(1000);
    }
    return out;
}

void ResetUsbComPort(int number, const SysPaths& paths, int waitMs)
{
    const QString device = ProgramCommPorts().DevicePath(number);
    if (device.isEmpty())
        return;
    const QString usb = UsbDeviceOfPort(device, paths);
    if (usb.isEmpty())
        return;
    const QString onOff = usb + QStringLiteral("/authorized");
    if (!QFileInfo::exists(onOff)) {
        note(QStringLiteral("USB adapter reset of port %1 skipped: %2 cannot be switched off.").arg(number).arg(usb));
        return;
    }
    QString why = writeSwitch(onOff, "0");
    if (!why.isEmpty()) {
        note(QStringLiteral("USB adapter reset of port %1 skipped: %2").arg(number).arg(why));
        return;
    }
    why = writeSwitch(onOff, "1");
    if (!why.isEmpty()) {
        note(QStringLiteral("USB adapter of port %1 was switched off and could not be switched on again: %2")
                 .arg(number)
                 .arg(why));
        return;
    }
    note(QStringLiteral("USB adapter of port %1 (%2) reset.").arg(number).arg(usb));
    // The port's device node comes back once the driver has bound the adapter again.
    QDeadlineTimer deadline(std::max(waitMs, 0));
    while (!QFileInfo::exists(device) && !deadline.hasExpired())
        QThread::msleep(20);
}

}  // namespace pravel
