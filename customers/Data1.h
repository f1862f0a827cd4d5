#pragma once

// The customer data module: the first permanent object. Its constructor is the program's
// start-up configuration (description lists, site-wide settings, one copy per desktop, data
// folders, local settings, database tables, start-up logo); it holds the databases and data
// sets of the customer files, the current customer, panel type and library, the memory blocks
// of the current file, the holes lists, the user's access level, the recent files and the
// numbered messages.

#include "foundation/Services.h"
#include "foundation/StartupValues.h"
#include "params/DataInfo.h"
#include "params/HoleRanges.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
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
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace pravel {

class Data1LinkServices;
class IniFile;
class SingleInstance;

inline constexpr const char* kSiteIniName = "PravelCS.ini";
inline constexpr const char* kLangDescName = "LangDesc.txt";
inline constexpr const char* kDefsDescName = "DefsDesc.txt";

// How the start-up ended. Anything but Running means the program ends (the program entry acts
// on it: with exit code 0 after raising another copy, with an error code otherwise); the
// messages have been shown by then.
enum class StartupOutcome {
    Running,
    AnotherCopyRaised,   // another copy with this title runs and was brought forward
    FilesInUse,          // "Access denied. Customer Files are in use."
    WrongInstallation,   // "Wrong Network Installation."
    DatabaseFailed,      // the database could not be opened or prepared; the reason was shown
};

// The recent-file list holds at most this many lines, "display name=id_cust", newest first.
inline constexpr int kRecentFileCount = 4;
// The id_cust of a recent-file line (the number after its last "="); 0 when there is none.
int RecentFileId(const QString& line);

// The start-up logo is a window of the main-window subsystem; the program installs its factory
// before the start-up runs. Without one there is no logo.
using LogoFactory = std::function<QWidget*()>;
void SetLogoFactory(LogoFactory factory);

// Answers the passcode questions of the customer data module. The dialogs install it; without
// it no passcode can be asked, and every question counts as cancelled.
class PasscodeDialogs {
public:
    using PasscodeCheck = std::function<bool(const QString& typed)>;
    virtual ~PasscodeDialogs() = default;
    // Asks until check accepts the typed passcode (caption empty: the dialog's own); true when
    // the user cancelled. The access level stays as it is.
    virtual bool AskPasscode(const QString& caption, const PasscodeCheck& check) = 0;
    // Asks for a passcode of the entry-passcode table, whose level becomes AccessLevel; true
    // when the user cancelled.
    virtual bool AskEntryPasscode() = 0;
    // Lets the user change a passcode after typing the old one. passcode: the stored value (a
    // hash, or a clear one of an older database) in, the hash of the new passcode out; true on OK.
    virtual bool ChangePasscode(QString& passcode) = 0;
    // The same for the user's own entry passcode, stored in the table; true on OK.
    virtual bool ChangeEntryPasscode() = 0;
};
void SetPasscodeDialogs(PasscodeDialogs* dialogs);

class TData1 : public TDataModule, public MessageServices, public HoleServices {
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
    // The access-code parameter of the current panel type's map, when that map exists.
    QPointer<TParameter> AccessCodeParam;
    // A dial-out session waits for its panel; the link's threads read it.
    std::atomic<bool> ConnectInProgress{false};
    // A key was taken for the customer record being posted (the library record has its own).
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

    // --- memory blocks and parameters of the module
    TDataInfo* ParData = nullptr;  // the panel's parameter image
    TDataInfo* Status = nullptr;   // the last status frame of the monitored panel
    TDataInfo* Names = nullptr;    // user, zone and device names
    TDataInfo* Log = nullptr;      // raw event-log records
    TDataInfo* Temp = nullptr;     // scratch bytes of the screens and the access-code editor
    TParameter* Pravel_PCode = nullptr;
    // "LangDesc.txt" as it stands, and "DefsDesc.txt" as name=0xHH lines (each code once at its
    // first name, in file order), as their lookup lists.
    TParameter* LangDesc = nullptr;
    TParameter* DefsDesc = nullptr;
    TParameter* CPHard = nullptr;
    TParameter* Report = nullptr;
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
    // Opens the tables for work (after the entry passcode): installs new default files, opens
    // the lists and reads the recent files.
    void OpenCustomerTables();
    // The next key of "customer" or "librarys" (see TakeNextKey).
    int NextTableId(const QString& table);

    // --- the customer record (the customer table's current record and the blocks)
    // The record load: runs on every move of the customer table and every change of a field.
    void CustomerSDataChange(db::Field* field);
    // Stores the blocks and fields of the current record. False when the file is untitled (the
    // record stays as it is), when the name is taken in its library, or when storing failed
    // (each told to the user); after the last two the record is back in browse state, and a
    // stored file whose edit failed keeps its unsaved blocks, still marked, for another try.
    bool SaveCustomerFile();
    // Saves the current record in place of the stored file replacedCustId (a same-named file of
    // the target library): the old file is deleted and the new one stored in one transaction,
    // so that when storing fails the old file is still there.
    bool ReplaceCustomerFile(int replacedCustId);
    // Undoes the edits of an untitled record that is being inserted.
    void DiscardChanges();
    // Appends a copy of the current record (fields from id_s_type on) into the current
    // library; the caller names and stores it.
    void CopyRecordToNew();
    // Installs the default files of library 1 from the table DefFiles (mode 0, once: the table
    // is then kept as DefFilesProc) or again from DefFilesProc (mode 1, after a restore). The
    // old default files go and the new ones come in one transaction.
    void RefreshDefaultFiles(int mode);
    // The shown name of the current record: its name, or for a default file the model name.
    QString CustomerDisplayName() const;

    // --- panel type and blocks
    // Takes the panel type and version of the current record: sets CPType, ParamFamily, the
    // block layout and the access-code parameter. False for a type that the program does not
    // know (it then has no image).
    bool SelectCPType();
    // The same for a panel type and version given.
    bool SelectCPType(const QVariant& panelType, const QString& version);
    // A type the program has a layout for (0 to 15); no type at all counts as type 1.
    static bool PanelTypeKnown(const QVariant& panelType);
    // Keeps a copy of the bytes as the snapshot, while TrackChanges is set.
    void TakeSnapshot(const QByteArray& bytes);
    // Anything of the current file unsaved: a block marked modified or a record being edited.
    bool IsModified() const;
    // The image layout of the connected panel (its type and firmware level).
    void SetParDataLayout(int linkPanelType, int panelVersionLevel);

    // --- holes (HoleServices)
    RangeList GetHoles(const QString& version, int panelType, bool extraHoles, bool usCodeHoles,
                       bool deviceHoles) override;
    RangeList SelectHoleRange(const QString& version, int panelType) override;
    RangeList GetUploadHoles(const QString& version, int panelType) override;
    RangeList GetCompareHoles(const QString& version, int panelType, bool withFactoryAreas) override;
    RangeList GetUsedRanges() override;
    static int HoleLevel10(const QString& version);
    static int HoleLevel15(const QString& version);

    // --- locks, passcodes, recent files, shut-down
    // Makes the stored file with this key the current customer file: positions the customer
    // table on it, locks its record and releases the lock of the file that was open before.
    // False when the file is gone or another workstation holds it (message 63; nothing changes).
    bool OpenCustomerFile(int idCust);
    // Tells the installer, once per file, that the loaded file's stored image does not have a
    // size of its panel type (it is shown cut or padded to the type's size).
    void TellImageSize();
    // Reopens a data set on the same record; the customer table then locks the open file again.
    void RefreshKeepPosition(db::DataSet* dataSet);
    void ReopenDataSet(db::DataSet* dataSet);
    // The passcode questions (PasscodeDialogs); each true when the user cancelled.
    // expected: a stored passcode (hash or clear); an empty one is matched only by an empty entry.
    bool AskPasscode(const QString& caption, const QString& expected);
    // The passcode of the library with that id, checked against its stored hash.
    bool AskLibraryPasscode(const QString& caption, int idLib);
    bool AskEntryPasscode();
    // True on OK; passcode receives the hash to store.
    bool ChangePasscode(QString& passcode);
    bool ChangeEntryPasscode();
    // Writes the recent files and closes the database, packing it in a local installation.
    // Runs again harmlessly.
    void SaveAndCloseDatabase();
    // Answers true while a comparison or hex-values report exists: panel-type names are then
    // shown in their generic form. The reports install it.
    std::function<bool()> ReportFormsOpen;

    // --- backup and restore
    enum class RestoreOutcome { Restored, OtherUsers, Failed };
    // Replaces the shared database by the checked backup file. Refused (OtherUsers, nothing
    // touched) while another process uses the database folder or holds a record lock. Otherwise
    // the backup is copied into the database folder under a temporary name, the data sets on
    // the shared tables (and others, when given) are closed, the live database is kept under a
    // second name, and the copy takes the live name in one rename: whenever the program ends,
    // the database folder holds the old database or the new one. Once the restored database
    // has opened and been brought up to date, the kept one goes; when it cannot open, the old
    // one comes back (Failed, the reason in failure). The data sets that were open are opened
    // again; no file and no library is current and the recent files are empty afterwards.
    RestoreOutcome RestoreDatabase(const QString& backupFile, QString* failure,
                                   const QList<db::DataSet*>& others = {});

    // Shows a numbered message with the information style, unless Quiet.
    void ShowMsg(int number);

    // Lock points of the lists (network installation): before a list of files opens, the open
    // file's record is locked again; before a list of libraries opens, the current library's
    // lock is tried and released.
    void CustTQBeforeOpen(db::DataSet& dataSet);
    void LibTQBeforeOpen(db::DataSet& dataSet);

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
    void LoadComponents();
    void LoadDescriptions();
    void ReadSiteSettings(const IniFile& site);
    bool SetUpFolders();
    bool OpenDatabases();
    bool CheckDatabaseFiles(const QString& database);
    void CreateDataSets();
    void MigrateLegacySettings();
    void MovePasscodeTables();
    void ShowLogo();
    void ReadRecentFiles();
    void EndStartup(StartupOutcome outcome, const QString& message);

    // record road
    void CustomerBeforePost(db::DataSet& dataSet);
    void CustomerAfterPost(db::DataSet& dataSet);
    void CustomerAfterCancel(db::DataSet& dataSet);
    void CustomerBeforeDelete(db::DataSet& dataSet);
    void CustomerAfterOpen(db::DataSet& dataSet);
    QString Customername_custGetText(const db::Field& field) const;
    QString CPParCP_NameGetText(const db::Field& field) const;
    void loadRecordFlags();
    void loadBlocks();
    QByteArray imageToStore() const;
    void refuseUnknownPanelType();
    void showFileMessage(const QString& text, int style);
    QByteArray decodedNames(const QByteArray& stored) const;
    enum class PostOutcome { Stored, NameTaken, Failed };
    PostOutcome postWithRetries(QString* failure);
    bool storeRecord(int replacedCustId);
    void installDefaultFiles(const QString& table);
    void lockCurrentFileAgain();

    // recent files
    void UpdateRecentFiles();
    void RemoveRecentFile(qint64 idCust);
    void WriteRecentFiles();

    StartupOutcome outcome_ = StartupOutcome::Running;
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
    bool assigningLibId_ = false;
    // The file whose stored image the installer was told does not fit its panel type; only
    // after that word may a save drop the stored bytes past the type's size.
    QVariant imageSizeToldFor_;
    int storedImageSize_ = 0;  // bytes of the image as the loaded record holds it
    bool storedImageFits_ = true;  // ... and that is a size of its panel type
    bool recentFilesRead_ = false;
    std::unique_ptr<Data1LinkServices> linkServices_;
};

// The one instance; set when its construction begins, as the other permanent objects rely on.
extern TData1* Data1;

}  // namespace pravel
