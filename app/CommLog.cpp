/*
 * Writes the debug log as whole lines to one file descriptor shared by all threads. Each public
 * call takes g_lock, checks that the log is open and switched on, builds its complete text in
 * memory, passes it through put for the CR LF conversion and then lets rotateIfFull look at the
 * size. The helpers without a lock of their own rely on the caller holding g_lock. CommLogOpen has
 * to succeed before anything is written, and CommLogEnd puts the state back to closed.
 */
#include "app/CommLog.h"

#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace pravel {

// The three settings are atomic because they may be changed without g_lock while other threads are
// logging.
std::atomic<bool> CommDebugLog{false};
std::atomic<bool> RawReceiveDump{false};
std::atomic<qint64> CommLogCap{8 * 1024 * 1024};

namespace {

// One lock keeps the pieces of a call together; lines of two threads never interleave.
std::mutex g_lock;
// Guarded by g_lock together with g_path and g_size; -1 means that no log is open.
int g_fd = -1;
QString g_path;
qint64 g_size = 0;

// Needs an open g_fd. A single write may take only part of the bytes, so the loop advances by what
// was taken.
void writeAll(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(g_fd, p, size_t(left));
        if (n < 0) {
            // A signal came before any byte was written; the same bytes are tried again.
            if (errno == EINTR)
                continue;
            return;  // a full disk loses log lines, never the program's work
        }
        p += n;
        left -= n;
    }
    // Counts the bytes as they are on disk, after the CR LF conversion, so that no fstat is needed
    // for each line.
    g_size += bytes.size();
}

// The log shows what goes over the link: it is for its owner's eyes only, also when an older
// run left it open to others.
int openLog(const QString& path)
{
    // O_APPEND puts each write at the end of the file, and O_CLOEXEC keeps the descriptor out of
    // programs started with exec.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // The mode given to open counts only when the file is created, so an existing file gets it
    // here.
    if (fd >= 0)
        (void)::fchmod(fd, 0600);
    return fd;
}

// Called after a write, so the last line may carry the file beyond the cap but is never split over
// two files. If the new file cannot be opened, g_fd is -1 and later calls write nothing.
void rotateIfFull()
{
    if (g_size < CommLogCap.load())
        return;
    const QString old = QFileInfo(g_path).dir().filePath(QLatin1String(kCommLogOldName));
    // QFile::rename does not overwrite an existing file, so the older log has to go first.
    QFile::remove(old);
    ::close(g_fd);
    QFile::rename(g_path, old);
    g_fd = openLog(g_path);
    g_size = 0;
}

// Text mode: every LF goes out as CR LF.
void put(QByteArray text)
{
    if (g_fd < 0)
        return;
    // "a\nb\n" grows from 4 to 6 bytes. Callers pass a bare LF; a CR LF would come out as CR CR
    // LF.
    text.replace("\n", "\r\n");
    writeAll(text);
}

// The switch is read at each call: turning it off pauses the log while the file stays open.
bool active()
{
    return g_fd >= 0 && CommDebugLog.load();
}

QByteArray vformat(const char* format, va_list args)
{
    va_list copy;
    // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
    // second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return QByteArray();
    // vsnprintf also writes a terminating zero; the extra byte makes room for it and chop removes
    // it again.
    QByteArray out(n + 1, '\0');
    std::vsnprintf(out.data(), size_t(n) + 1, format, args);
    out.chop(1);
    return out;
}

// The positions of bytes that carry a code.
QList<bool> hiddenPositions(qsizetype size, const CommLogSpans& hidden)
{
    QList<bool> mask(size, false);
    for (const CommLogSpan& span : hidden) {
        // The span is clipped to the frame: with size 10, offset -2 and length 5 mark bytes 0 to
        // 2. A negative length marks nothing, and the sum is widened first so that it cannot
        // overflow an int.
        const qsizetype from = std::max<qsizetype>(span.offset, 0);
        const qsizetype to = std::min<qsizetype>(qsizetype(span.offset) + std::max(span.length, 0), size);
        for (qsizetype i = from; i < to; ++i)
            mask[i] = true;
    }
    return mask;
}

QByteArray stampNow()
{
    return CommLogStamp(CurrentClock().LocalNow());
}

// The header serves as a printf format and must hold exactly one int conversion, for the byte
// count.
void dump(const char* header, const QByteArray& bytes, bool characters, const CommLogSpans& hidden = {})
{
    const QList<bool> mask = hiddenPositions(bytes.size(), hidden);
    QByteArray line = stampNow();
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), header, int(bytes.size()));
    line += buffer;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (mask[i]) {
            line += "** ";
        } else {
            // The cast to quint8 prevents sign extension: where char is signed, byte 9C would
            // otherwise print as "ff9c".
            std::snprintf(buffer, sizeof(buffer), "%02hx ", static_cast<unsigned short>(quint8(bytes[i])));
            line += buffer;
        }
    }
    if (characters) {
        // The character column starts at a fixed place for short dumps; printf's rules for the
        // field width hold (a width below 1 still writes one blank, a negative one left-aligns).
        const int width = 72 - 3 * int(bytes.size());
        const int n = std::snprintf(nullptr, 0, "%*c", width, ' ');
        QByteArray filler(n + 1, '\0');
        std::snprintf(filler.data(), size_t(n) + 1, "%*c", width, ' ');
        filler.chop(1);
        line += filler;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const quint8 b = quint8(bytes[i]);
            line += !mask[i] && b >= 32 && b <= 127 ? char(b) : '.';
        }
    }
    line += '\n';
    put(line);
    rotateIfFull();
}

}  // namespace

// The zero-padded fields give 24 characters, the closing blank included, for a four-digit year, so
// the texts behind the stamps line up.
QByteArray CommLogStamp(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    char buffer[40];
    std::snprintf(buffer, sizeof(buffer), "%02d:%02d:%02d.%03d %02d.%02d.%4d ", t.hour(), t.minute(), t.second(),
                  t.msec(), d.day(), d.month(), d.year());
    return QByteArray(buffer);
}

bool CommLogOpen(const QString& folder, const QString& version)
{
    std::lock_guard lock(g_lock);
    // A log that is already open counts as success and gets no second set of opening lines.
    if (!CommDebugLog.load() || g_fd >= 0)
        return g_fd >= 0;
    g_path = QDir(folder).filePath(QLatin1String(kCommLogName));
    g_fd = openLog(g_path);
    if (g_fd < 0)
        return false;
    struct stat st {};
    // The file is opened for appending, so what earlier runs left in it counts towards the cap.
    g_size = ::fstat(g_fd, &st) == 0 ? qint64(st.st_size) : 0;
    // A file that is already full is moved away first, so the opening lines of this run stand in
    // the new one.
    rotateIfFull();
    if (g_fd < 0)
        return false;
    put("\n");
    if (version.isEmpty())
        put(stampNow() + "Pravel started\n");
    else
        put(stampNow() + "Pravel version " + version.toLatin1() + " started\n");
    return true;
}

void CommLogEnd()
{
    std::lock_guard lock(g_lock);
    if (!CommDebugLog.load() || g_fd < 0)
        return;
    put(stampNow() + "Pravel ended\n");
    ::close(g_fd);
    // Makes a second call harmless: the descriptor number may belong to another file by then and
    // must not be closed again.
    g_fd = -1;
}

bool CommLogIsOpen()
{
    std::lock_guard lock(g_lock);
    return g_fd >= 0;
}

namespace {

// The stamp is taken under the lock, so it belongs to the moment of writing and not to the start
// of a wait. Calling a public log function from here would lock g_lock twice, which std::mutex
// does not allow.
void writeFormatted(bool stamped, const char* format, va_list args)
{
    std::lock_guard lock(g_lock);
    if (!active())
        return;
    const QByteArray text = vformat(format, args);
    put(stamped ? stampNow() + text : text);
    rotateIfFull();
}

}  // namespace

void CommLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeFormatted(true, format, args);
    va_end(args);
}

void CommLogRaw(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeFormatted(false, format, args);
    va_end(args);
}

void CommLogSending(const QByteArray& frame, const CommLogSpans& hidden)
{
    std::lock_guard lock(g_lock);
    if (active())
        dump("Sending:  (%5d bytes): ", frame, true, hidden);
}

void CommLogSendingBytewise(const QByteArray& frame, const CommLogSpans& hidden)
{
    std::lock_guard lock(g_lock);
    if (active())
        dump("Sending:  (%5d bytes): ", frame, false, hidden);
}

void CommLogReceived(const QByteArray& text)
{
    std::lock_guard lock(g_lock);
    if (active())
        dump("Received: (%5d bytes): ", text, false);
}

// A lastIndex of 4 dumps 5 bytes; -1 or less gives a dump of 0 bytes.
void CommLogReceivedBuf(const unsigned char* buffer, int lastIndex)
{
    std::lock_guard lock(g_lock);
    if (active())
        dump("Received: (%5d bytes): ",
             QByteArray(reinterpret_cast<const char*>(buffer), lastIndex + 1 > 0 ? lastIndex + 1 : 0), true);
}

void CommLogRawReceived(const QByteArray& bytes)
{
    std::lock_guard lock(g_lock);
    // Both switches have to be on; RawReceiveDump alone writes nothing.
    if (active() && RawReceiveDump.load())
        dump("Raw received: (%5d bytes): ", bytes, true);
}

}  // namespace pravel
