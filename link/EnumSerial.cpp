/*
 * Builds a number-to-name list of serial ports in two steps: first the ports the system reports,
 * then the entries of the port map whose device exists but was not reported. Both steps fill one
 * map keyed by integer, so port 2 comes before port 10 in the result.
 */
#include "link/EnumSerial.h"

#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <stdexcept>

namespace pravel {

void EnumSerialPorts(StringList& list)
{
    CommPortMap map = ProgramCommPorts();
    EnumSerialPorts(list, map, SysPaths());
}

void EnumSerialPorts(StringList& list, CommPortMap& map, const SysPaths& paths)
{
    list.Clear();
    QList<SerialPortInfo> ports;
    QString error;
    if (!ListSerialPorts(ports, &error, paths))
        throw std::runtime_error(error.toStdString());
    // The standard ports keep their own numbers; new devices get numbers around them.
    QSet<int> reserved;
    // Runs over all ports before any number is assigned, so that a new device early in the list
    // does not take the number of a port further down.
    for (const SerialPortInfo& port : std::as_const(ports)) {
        if (const int n = map.NumberOf(port.devicePath))
            reserved.insert(n);
    }
    QMap<int, QString> found;  // in port-number order
    QSet<QString> listed;
    for (const SerialPortInfo& port : std::as_const(ports)) {
        int n = map.NumberOf(port.stablePath);
        if (n == 0)
            n = map.NumberOf(port.devicePath);
        if (n == 0)
            n = map.Assign(port.stablePath, reserved);
        if (n == 0)
            continue;
        found.insert(n, port.friendlyName.isEmpty() ? port.name : port.friendlyName);
        listed.insert(QFileInfo(port.devicePath).canonicalFilePath());
    }
    const StringList entries = map.Entries();
    for (int i = 0; i < entries.Count(); ++i) {
        const QString path = entries.ValueFromIndex(i);
        // The canonical path resolves symbolic links, so an entry naming a link matches the device
        // already listed; it is empty for a path that does not exist.
        const QString target = QFileInfo(path).canonicalFilePath();
        const int n = entries.Names(i).toInt();
        if (target.isEmpty() || listed.contains(target) || found.contains(n))
            continue;
        found.insert(n, QStringLiteral("Configured port (%1)").arg(path));
    }
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        list.SetValue(QString::number(it.key()), it.value());
}

}  // namespace pravel
