#pragma once

// Where the customer database and the local settings lie, and whether this is a network
// installation: the program folder on a file system of another machine (NFS, SMB/CIFS, sshfs
// and the like), where several workstations share the database folder.
//
// | | local installation | network installation |
// |---|---|---|
// | database folder | program folder/Data | program folder/Data |
// | local database folder | TEMP/Pravel-<user id> | TEMP/Pravel-<user id> |
// | Pravel.ini | program folder | $XDG_CONFIG_HOME/Pravel |
// | use of the database folder | alone | shared with the other workstations |
//
// TEMP is the system's folder for temporary files (TMPDIR, else /tmp).

#include <QString>

#include <functional>

namespace pravel {

inline constexpr const char* kLocalIniName = "Pravel.ini";
inline constexpr const char* kDatabaseFolderName = "Data";
// The file whose lock tells who uses the database folder.
inline constexpr const char* kUseLockName = "Pravel.lck";

struct InstallationFolders {
    QString programFolder;
    QString databaseFolder;
    QString localDatabaseFolder;
    QString localIniPath;
    bool networkMode = false;
};

// The file system of folder belongs to another machine.
bool IsNetworkFolder(const QString& folder);

// What the start-up asks of the machine; tests replace them. An empty member keeps the default.
struct InstallationProbes {
    std::function<bool(const QString& folder)> isNetworkFolder;  // default IsNetworkFolder
    std::function<bool()> databaseEngineAvailable;               // default: Qt's SQLite driver is there
};
void SetInstallationProbes(const InstallationProbes& probes);
bool ProbeNetworkFolder(const QString& folder);
bool ProbeDatabaseEngine();
// Whether this user may write the file; tests stand in files they may not write. An empty probe
// asks the file system.
void SetFileWritableProbe(std::function<bool(const QString& file)> probe);
bool ProbeFileWritable(const QString& file);

InstallationFolders DecideFolders(const QString& programFolder);

// A folder only this user may enter, created when missing; false when it cannot be made so.
bool MakePrivateFolder(const QString& path);

}  // namespace pravel
