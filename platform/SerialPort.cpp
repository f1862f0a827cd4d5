/*
 * Turns a settings text into termios flags and back, and holds the descriptor of one exclusively
 * opened tty. Open takes the device step by step and fills the members at the end; Apply then sets
 * speed and framing on top of the raw mode Open left, and Current reads them back from the driver.
 * Parsing, applying and reading back share the kSpeeds table, so they agree on which speeds exist.
 * The descriptor doubles as the open state: control line calls check fd_ and go on to lines_,
 * which Open picks for the path and Close resets.
 */
#include "platform/SerialPort.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

namespace pravel {

namespace {

struct Speed {
    int baud;
    speed_t code;
};

// The B constants are codes that need not equal the speed in number, so both directions go through
// this table. A row added here is accepted by ParsePortSettings and Apply and recognised by
// Current at once.
constexpr Speed kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

std::optional<speed_t> speedCode(int baud)
{
    for (const Speed& s : kSpeeds) {
        if (s.baud == baud)
            return s.code;
    }
    return std::nullopt;
}

// Gives 0 for a code outside the table, so Current can report a speed of 0, which Apply would
// refuse.
int baudOf(speed_t code)
{
    for (const Speed& s : kSpeeds) {
        if (s.code == code)
            return s.baud;
    }
    return 0;
}

// Returns false itself so that a caller can report and leave in one statement; error may be null.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// The group that owns the device and whether this process is in it.
QString ownerGroupNotJoined(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    // Tested on its own because the list from getgroups need not include the effective group.
    if (::getegid() == st.st_gid)
        return QString();
    // The call with size 0 only asks how many groups there are; max keeps the -1 of a failure from
    // becoming a huge vector size.
    std::vector<gid_t> groups(size_t(std::max(::getgroups(0, nullptr), 0)));
    const int n = ::getgroups(int(groups.size()), groups.data());
    for (int i = 0; i < n; ++i) {
        if (groups[size_t(i)] == st.st_gid)
            return QString();
    }
    const struct group* g = ::getgrgid(st.st_gid);
    // A group without an entry in the group database is shown by its number.
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
}

}  // namespace

std::optional<PortSettings> ParsePortSettings(const QString& text, QString* error)
{
    // split gives at least one part even for an empty text, so parts[0] exists; an empty text then
    // fails as an unsupported speed.
    const QStringList parts = text.split(QLatin1Char(','));
    auto bad = [&](const QString& why) -> std::optional<PortSettings> {
        if (error)
            *error = QStringLiteral("Port settings \"%1\": %2").arg(text, why);
        return std::nullopt;
    };
    if (parts.size() > 4)
        return bad(QStringLiteral("too many parts (speed,parity,data bits,stop bits)"));
    PortSettings s;
    bool ok = false;
    s.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || !speedCode(s.baud))
        return bad(QStringLiteral("speed \"%1\" is not supported").arg(parts[0].trimmed()));
    if (parts.size() > 1) {
        const QString p = parts[1].trimmed().toLower();
        // The size test is needed because contains alone would also accept an empty part or "ne".
        if (p.size() != 1 || !QStringLiteral("neoms").contains(p))
            return bad(QStringLiteral("parity \"%1\" is not n, e, o, m or s").arg(parts[1].trimmed()));
        s.parity = char(p[0].unicode());
    }
    if (parts.size() > 2) {
        s.dataBits = parts[2].trimmed().toInt(&ok);
        if (!ok || s.dataBits < 5 || s.dataBits > 8)
            return bad(QStringLiteral("data bits \"%1\" are not 5 to 8").arg(parts[2].trimmed()));
    }
    if (parts.size() > 3) {
        const QString stop = parts[3].trimmed();
        if (stop == QLatin1String("1"))
            s.stopBits = 1;
        else if (stop == QLatin1String("1.5"))
            s.stopBits = 15;
        else if (stop == QLatin1String("2"))
            s.stopBits = 2;
        else
            return bad(QStringLiteral("stop bits \"%1\" are not 1, 1.5 or 2").arg(stop));
        // Needs both values, so it comes last: "9600,n,5,1.5" gives stopBits 15, while
        // "9600,n,8,1.5" is refused.
        if (s.stopBits == 15 && s.dataBits != 5)
            return bad(QStringLiteral("1.5 stop bits need 5 data bits"));
    }
    return s;
}

QString PortSettingsText(const PortSettings& s)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(s.baud)
        .arg(QLatin1Char(s.parity))
        .arg(s.dataBits)
        .arg(s.stopBits == 15 ? QStringLiteral("1.5") : QString::number(s.stopBits));
}

QString PortOpenErrorText(const QString& path, int error)
{
    QString reason;
    switch (error) {
    case ENOENT:
        reason = QStringLiteral("the device does not exist (is the cable or adapter plugged in?)");
        break;
    case EACCES:
    case EPERM: {
        const QString group = ownerGroupNotJoined(path);
        // An empty group means that the user is already in it or that the device could not be
        // examined, so joining a group is not suggested.
        reason = group.isEmpty()
                     ? QStringLiteral("permission denied")
                     : QStringLiteral("permission denied: the user is not in the group \"%1\" that owns the "
                                      "device (add the user to it, e.g. \"sudo usermod -aG %1 $USER\", and "
                                      "log in again)")
                           .arg(group);
        break;
    }
    case EBUSY:
    case EWOULDBLOCK:
        reason = QStringLiteral("the port is in use by another program");
        break;
    case ENOTTY:
        reason = QStringLiteral("it is not a serial port");
        break;
    case ENXIO:
    case ENODEV:
    case EIO:
        reason = QStringLiteral("the device is not present or not ready");
        break;
    default:
        reason = QString::fromLocal8Bit(std::strerror(error));
        break;
    }
    // One arg call fills both places, so a "%2" that happens to be in the path is not taken for a
    // placeholder.
    return QStringLiteral("Cannot open %1: %2.").arg(path, reason);
}

SerialPort::~SerialPort()
{
    Close();
}

// Closes the current port before trying the new one, so after a failure the object is closed even
// if it held a port before.
bool SerialPort::Open(const QString& path, QString* error)
{
    Close();
    const QByteArray name = QFile::encodeName(path);
    // O_NOCTTY keeps the device from becoming the controlling terminal, O_NONBLOCK keeps open from
    // waiting for a carrier, and O_CLOEXEC keeps programs started later from inheriting the port.
    int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(error, PortOpenErrorText(path, errno));
    // Callers hand over errno as an argument, which is read before close can change it.
    auto refuse = [&](int code) {
        ::close(fd);
        return fail(error, PortOpenErrorText(path, code));
    };
    if (!::isatty(fd))
        return refuse(ENOTTY);
    // Another program that locks the port keeps it; so do we (TIOCEXCL refuses later opens).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse(errno == EWOULDBLOCK ? EBUSY : errno);
    ::ioctl(fd, TIOCEXCL);
    termios tio {};
    if (::tcgetattr(fd, &tio) != 0)
        return refuse(errno);
    ::cfmakeraw(&tio);
    // CLOCAL ignores the carrier line and CREAD enables the receiver. With flow control off, the
    // driver neither moves RTS by itself nor swallows XON and XOFF bytes that belong to the data.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at 0 a read does not wait for bytes to arrive.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return refuse(errno);
    // What arrived while nobody had the port open is stale.
    ::tcflush(fd, TCIOFLUSH);
    // The members are set only after every check that can refuse the port, so IsOpen never reports
    // one that was given up halfway.
    fd_ = fd;
    path_ = path;
    lines_ = ModemLinesFor(path);
    return true;
}

// Does nothing on a closed port, so Open and the destructor call it without a test. Exclusive mode
// belongs to the tty rather than to the descriptor, so it is lifted while the descriptor is still
// valid.
void SerialPort::Close()
{
    if (fd_ < 0)
        return;
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    path_.clear();
    lines_ = std::make_shared<TermiosModemLines>();
}

// Starts from the port's present attributes and changes only speed and framing, so the raw mode
// and flow control set by Open stay. A speed outside the table is refused, but an unknown number
// of data bits becomes 8 and an unknown parity none.
bool SerialPort::Apply(const PortSettings& s, QString* error)
{
    if (fd_ < 0)
        return fail(error, QStringLiteral("The port is not open."));
    const auto code = speedCode(s.baud);
    if (!code)
        return fail(error, QStringLiteral("Speed %1 is not supported.").arg(s.baud));
    termios tio {};
    if (::tcgetattr(fd_, &tio) != 0)
        return fail(error, QStringLiteral("%1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
    ::cfsetispeed(&tio, *code);
    ::cfsetospeed(&tio, *code);
    // The code below only sets bits, so the old framing must go first; a PARODD left from odd
    // parity would otherwise turn 'e' into odd.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    switch (s.dataBits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
    }
    // CMSPAR makes the parity bit constant: 1 (mark) together with PARODD, 0 (space) without it.
    switch (s.parity) {
    case 'e': tio.c_cflag |= PARENB; break;
    case 'o': tio.c_cflag |= PARENB | PARODD; break;
    case 'm': tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 's': tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    // One and a half stop bits is what a UART sends for "two" with five data bits.
    if (s.stopBits != 1)
        tio.c_cflag |= CSTOPB;
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0)
        return fail(error, QStringLiteral("%1: the port refused the settings %2 (%3)")
                               .arg(path_, PortSettingsText(s), QString::fromLocal8Bit(std::strerror(errno))));
    return true;
}

std::optional<PortSettings> SerialPort::Current() const
{
    termios tio {};
    if (fd_ < 0 || ::tcgetattr(fd_, &tio) != 0)
        return std::nullopt;
    PortSettings s;
    s.baud = baudOf(::cfgetospeed(&tio));
    switch (tio.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = 8; break;
    }
    if (!(tio.c_cflag & PARENB))
        s.parity = 'n';
    else if (tio.c_cflag & CMSPAR)
        s.parity = (tio.c_cflag & PARODD) ? 'm' : 's';
    else
        s.parity = (tio.c_cflag & PARODD) ? 'o' : 'e';
    // CSTOPB is one flag for both lengths, so the data bits decide its meaning: 15 with 5 data
    // bits, 2 with 6 to 8. Settings applied as 5 data bits and 2 stop bits therefore read back as
    // 15.
    s.stopBits = (tio.c_cflag & CSTOPB) ? (s.dataBits == 5 ? 15 : 2) : 1;
    return s;
}

bool SerialPort::SetRts(bool on)
{
    return fd_ >= 0 && lines_->SetRts(fd_, on);
}

bool SerialPort::SetDtr(bool on)
{
    return fd_ >= 0 && lines_->SetDtr(fd_, on);
}

bool SerialPort::SetBreak(bool on)
{
    return fd_ >= 0 && lines_->SetBreak(fd_, on);
}

int SerialPort::ModemStatus() const
{
    return fd_ >= 0 ? lines_->Status(fd_) : -1;
}

void SerialPort::PurgeInput()
{
    // TCIFLUSH leaves output that still waits to be sent alone.
    if (fd_ >= 0)
        ::tcflush(fd_, TCIFLUSH);
}

}  // namespace pravel
