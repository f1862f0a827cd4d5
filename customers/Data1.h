#pragma once

// The customer data module: the first permanent object. Its constructor is the program's
// start-up configuration (description lists, site-wide settings, one copy per desktop, data
// folders, local settings, database tables, start-up logo); it holds the databases and data
// sets of the customer files, the current customer, panel type and library, the user's access
// level, and the numbered messages.

#include "foundation/Services.h"
#include "foundation/StartupValues.h"
#include "platform/StringList.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLocks.h"
#include "platform/db/UseLock.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>

#include <functional>
#include <memory>
#include <optional>



namespace pravel {

class IniFile;
class SingleInstance;

inline constexpr const char* kSiteIniName = "PravelCS.ini";
inline constexpr const char* kLangDescName = "LangDesc.txt";
inline constexpr const char* kDefsDescName = "DefsDesc.txt";

// How the start-up ended. Anything but Running means the program ends with exit code 0 (the
// program entry acts on it); the messages have been shown by then.
enum class StartupOutcome {
    Running,
    AnotherCopyRaised,   // another copy with this title runs and was brought forward
    FilesInUse,          // "Access denied. Customer Files are in use."
    WrongInstallation,   // "Wrong Network Installation."
    DatabaseFailed,      // the database could not be opened or prepared; the reason was shown
};

// The start-up logo is a window of the main-window subsystem; the program installs its factory
// before the start-up runs. Without one there is no logo.
using LogoFactory = std::function<QWidget*()>;
void SetLogoFactory(LogoFactory factory);

class TData1 : public QObject, public MessageServices {
    Q_OBJECT
public:
    explicit TData1(QObject* parent = nullptr);
    ~TData1() override;

    StartupOutcome Outcome() const { return outcome_; }
    bool Running() const { return outcome_ == StartupOutcome::Running; }

    // --- run-time fields
    std::optional<QByteArray> SnapshotBuf;
    int CPType = 0;
    int ParamFamily = 0;
    int AccessLevel = 3;
    int CurLibId = 0;
    int CurCustId = 0;
    int MoveTargetLib = 0;
    QString ChosenFolder;
    bool ConnectInProgress = false;
    bool AssigningId = false;
    bool LoadSuspended = false;
    bool IsDefaultFile = false;
    bool ImageAllocFailed = false;
    bool CopyingRecord = false;
    bool Untitled = false;
    bool NetworkMode = false;
    bool TrackChanges = true;
    bool Quiet = false;
    StringList RecentFiles;
    std::unique_ptr<IniFile> LocalIni;

    // --- description lists beside the program
    // "LangDesc.txt" as it stands: the names and numbers of the panels' languages.
    const StringList& LanguageDescriptions() const { return langDesc_; }
    // "DefsDesc.txt" as name=0xHH lines, each code once at its first name, in file order.
    const StringList& DefaultSetDescriptions() const { return defsDesc_; }
    static StringList NormaliseDefaultSetDescriptions(const StringList& lines);

    // --- settings of the installation (never logged or shown)
    const QString& TablePassword() const { return tablePassword_; }
    const QString& DefaultOperatorCode() const { return defaultOperatorCode_; }

    // --- folders
    const QString& DatabaseFolder() const { return databaseFolder_; }
    const QString& LocalDatabaseFolder() const { return localDatabaseFolder_; }

    // --- databases and data sets
    db::Database Data;       // the shared tables, in the database folder
    db::Database LocalData;  // the local tables, in the local database folder
    std::unique_ptr<db::RecordLocks> Locks;
    db::DataSet* Customer = nullptr;
    db::DataSet* Librarys = nullptr;
    db::DataSet* Setup = nullptr;
    db::DataSet* CPPar = nullptr;
    db::DataSet* CPParFre = nullptr;
    db::DataSet* DefFiles = nullptr;
    db::DataSet* RepHV = nullptr;
    db::DataSet* LibTQ = nullptr;
    db::DataSet* CustTQ = nullptr;
    db::DataSet* CustQ = nullptr;

    // Another copy with the same title runs: it is brought forward.
    bool FindRunningInstance();
    // Adds the columns that older customer tables lack; run at start-up and after a restore.
    void UpgradeCustomerTable();
    // Opens the tables for work (after the entry passcode).
    void OpenCustomerTables();
    // The next key of "customer" or "librarys" (see TakeNextKey).
    int NextTableId(const QString& table);

    // Shows a numbered message with the information style, unless Quiet.
    void ShowMsg(int number);

    // The start-up logo, or nullptr. TakeDownLogo waits until LogoDeadline, pumping events,
    // then frees it.
    QWidget* Logo() const { return logo_; }
    void TakeDownLogo();

    // MessageServices
    QString MessageText(int number) const override;
    bool LibrariesOpen() const override;

signals:
    // A second copy asked this one to come forward.
    void raiseRequested();

private:
    void LoadDescriptions();
    void ReadSiteSettings(const IniFile& site);
    bool SetUpFolders();
    bool OpenDatabases();
    void CreateDataSets();
    void MigrateLegacySettings();
    void MovePasscodeTables();
    void ShowLogo();
    void ReadRecentFiles();
    void EndStartup(StartupOutcome outcome, const QString& message);

    StartupOutcome outcome_ = StartupOutcome::Running;
    StringList langDesc_;
    StringList defsDesc_;
    QString tablePassword_;
    QString defaultOperatorCode_;
    int lockLeaseMs_ = db::RecordLocks::kDefaultLeaseMs;
    bool siteUnrestricted_ = false;
    QString databaseFolder_;
    QString localDatabaseFolder_;
    QString localIniPath_;
    db::UseLock useLock_;
    std::unique_ptr<SingleInstance> instance_;
    QPointer<QWidget> logo_;
};

// The one instance; set when its construction begins, as the other permanent objects rely on.
extern TData1* Data1;

}  // namespace pravel
