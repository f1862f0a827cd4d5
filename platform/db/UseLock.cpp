#include "platform/db/UseLock.h"

#include "platform/db/DbError.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pravel::db {

UseLock::~UseLock()
{
    Release();
}

bool UseLock::Acquire(const QString& path, Mode mode)
{
    Release();
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0664);
    if (fd < 0)
        throw DbError(DbErrorKind::IoError,
                      QStringLiteral("'%1' cannot be opened: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct flock fl {};
    fl.l_type = short(mode == Mode::Exclusive ? F_WRLCK : F_RDLCK);
    fl.l_whence = SEEK_SET;
    // Locks of the open file itself, not of the process: closing another descriptor of the same
    // file elsewhere in the program cannot drop them.
    int rc = ::fcntl(fd, F_OFD_SETLK, &fl);
    if (rc != 0 && errno == EINVAL) {
        fl.l_pid = 0;
        rc = ::fcntl(fd, F_SETLK, &fl);
    }
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EAGAIN || err == EACCES)
            return false;
        throw DbError(DbErrorKind::IoError,
                      QStringLiteral("'%1' cannot be locked: %2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
    }
    fd_ = fd;
    return true;
}

bool UseLock::Convert(Mode mode)
{
    if (fd_ < 0)
        return false;
    struct flock fl {};
    fl.l_type = short(mode == Mode::Exclusive ? F_WRLCK : F_RDLCK);
    fl.l_whence = SEEK_SET;
    // A lock of the same open file is replaced atomically: a refused change keeps the old one.
    int rc = ::fcntl(fd_, F_OFD_SETLK, &fl);
    if (rc != 0 && errno == EINVAL) {
        fl.l_pid = 0;
        rc = ::fcntl(fd_, F_SETLK, &fl);
    }
    return rc == 0;
}

void UseLock::Release()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace pravel::db
