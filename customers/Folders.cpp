/*
 * Decides where the program keeps its data, from the kind of file system its folder lies on.
 * DecideFolders works out the paths and creates nothing; MakePrivateFolder is the call that makes
 * a folder. The Probe functions stand between callers and the system: each asks the replacement
 * held in g_probes or g_fileWritable when one is set and the real check otherwise, so a
 * replacement must be set before DecideFolders runs to count.
 */
#include "customers/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QStorageInfo>

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace pravel {

namespace {

InstallationProbes g_probes;
std::function<bool(const QString&)> g_fileWritable;

// File-system magic numbers of the kinds that live on another machine.
constexpr unsigned long kNetworkMagic[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x564C,      // NCP
    0x5346414F,  // AFS
    0x01021997,  // 9P
    0x00C36400,  // Ceph
    0x73757245,  // Coda
    0x0BD00BD0,  // Lustre
};
constexpr unsigned long kFuseMagic = 0x65735546;

}  // namespace

bool IsNetworkFolder(const QString& folder)
{
    struct statfs fs {};
    // A folder that cannot be examined, for instance one that does not exist, counts as local.
    if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    for (unsigned long magic : kNetworkMagic)
        if (type == magic)
            return true;
    // All FUSE file systems share this one number, so the type name has to decide: "fuse.sshfs"
    // contains "sshfs" and is remote, while a name with none of these words stays local.
    if (type == kFuseMagic) {
        // A user-space file system: remote when its kind says so (fuse.sshfs, fuse.rclone ...).
        const QString kind = QString::fromLatin1(QStorageInfo(folder).fileSystemType()).toLower();
        for (const char* remote : {"sshfs", "rclone", "s3fs", "gvfsd-fuse", "glusterfs", "davfs", "curlftpfs", "smb"})
            if (kind.contains(QLatin1String(remote)))
                return true;
    }
    return false;
}

void SetInstallationProbes(const InstallationProbes& probes)
{
    g_probes = probes;
}

void SetFileWritableProbe(std::function<bool(const QString& file)> probe)
{
    g_fileWritable = std::move(probe);
}

bool ProbeNetworkFolder(const QString& folder)
{
    return g_probes.isNetworkFolder ? g_probes.isNetworkFolder(folder) : IsNetworkFolder(folder);
}

bool ProbeDatabaseEngine()
{
    return g_probes.databaseEngineAvailable ? g_probes.databaseEngineAvailable()
                                            : QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
}

bool ProbeFileWritable(const QString& file)
{
    return g_fileWritable ? g_fileWritable(file) : QFileInfo(file).isWritable();
}

InstallationFolders DecideFolders(const QString& programFolder)
{
    InstallationFolders f;
    // Example for user 1000: "/opt/pravel/" becomes "/opt/pravel", with the database in
    // "/opt/pravel/Data" and the local one in "/tmp/Pravel-1000" when the temporary folder is
    // /tmp.
    f.programFolder = QDir::cleanPath(programFolder);
    f.databaseFolder = QDir(f.programFolder).filePath(QLatin1String(kDatabaseFolderName));
    f.networkMode = ProbeNetworkFolder(f.programFolder);
    f.localDatabaseFolder = QDir(QDir::tempPath()).filePath(QStringLiteral("Pravel-%1").arg(::getuid()));
    if (f.networkMode) {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        f.localIniPath = QDir(QDir(config).filePath(QStringLiteral("Pravel"))).filePath(QLatin1String(kLocalIniName));
    } else {
        f.localIniPath = QDir(f.programFolder).filePath(QLatin1String(kLocalIniName));
    }
    return f;
}

bool MakePrivateFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // An existing entry is no failure yet; the lstat below judges it, and does not follow links,
    // so a link fails the directory test. Only the last level is created: without its parent the
    // call fails.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // Another user's folder (or a link planted in a shared TEMP) is not ours to use.
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0077) != 0)
        ::chmod(name.constData(), 0700);
    return true;
}

}  // namespace pravel
