#include "customers/Data1.h"

#include "app/CommLog.h"
#include "customers/Folders.h"
#include "customers/LinkData.h"
#include "customers/MsgTable.h"
#include "customers/Passcodes.h"
#include "customers/Schema.h"
#include "customers/SingleInstance.h"
#include "foundation/HintWin.h"
#include "foundation/Messages.h"
#include "foundation/Program.h"
#include "foundation/Utils.h"
#include "link/GprsProt.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/IntParse.h"
#include "platform/Version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>
#include <QWidget>

namespace pravel {

TData1* Data1 = nullptr;

namespace {

LogoFactory g_logoFactory;

constexpr int kLogoMs = 1500;
const QString kPasscodeFolder = QStringLiteral("LocData");
const QString kPasscodeFile = QStringLiteral("Log.txt");

// A file of the folder whose name matches without regard to letter case; the exact path when
// none does.
QString findFile(const QString& folder, const QString& name)
{
    const QStringList found = QDir(folder).entryList({name}, QDir::Files | QDir::Hidden);
    return QDir(folder).filePath(found.isEmpty() ? name : found.first());
}

// The installation's code page of 8-bit texts (the customer details in parameter files, the
// older language files): the site's setting, or what the user's locale suggests.
int siteCodePage(const IniFile& site)
{
    const int fallback = DefaultSystemCodePage(QLocale::system());
    const int set = site.ReadInteger(QStringLiteral("General"), QStringLiteral("SystemCodePage"), fallback);
    return set != 0 && IsSupportedCodePage(set) ? set : fallback;
}

}  // namespace

void SetLogoFactory(LogoFactory factory)
{
    g_logoFactory = std::move(factory);
}

TData1::TData1(QObject* parent) : TDataModule(parent)
{
    Data1 = this;
    setObjectName(QStringLiteral("Data1"));
    SetMessageService(this);
    LoadComponents();
    SetHoleService(this);
    linkServices_ = std::make_unique<Data1LinkServices>(*this);
    SetLinkDataService(linkServices_.get());

    const QString sitePath = findFile(ProgramFolder(), QLatin1String(kSiteIniName));
    // First of all: the description lists and the site settings themselves may be 8-bit text in
    // it.
    SetSystemCodePage(siteCodePage(IniFile(sitePath)));
    LoadDescriptions();

    AppTitle = QStringLiteral("Pravel");
    CompanyCaption = QStringLiteral("QZ");
    {
        const IniFile site(sitePath);
        ReadSiteSettings(site);
    }

    if (FindRunningInstance()) {
        outcome_ = StartupOutcome::AnotherCopyRaised;
        return;
    }

    AssigningId = false;
    LoadSuspended = true;
    TrackChanges = true;
    Quiet = false;
    SnapshotBuf.reset();
    QGuiApplication::setApplicationDisplayName(AppTitle);

    if (!SetUpFolders() || !OpenDatabases())
        return;

    LocalIni = std::make_unique<IniFile>(localIniPath_);
    try {
        MigrateLegacySettings();
        if (!NetworkMode)
            CustQ->Open();
        UpgradeCustomerTable();
    } catch (const db::DbError& e) {
        EndStartup(StartupOutcome::DatabaseFailed, e.Message());
        return;
    }
    LoadSuspended = false;

    MovePasscodeTables();

    RecentFiles.Clear();
    RestrictedMode = !siteUnrestricted_;
    if (RestrictedMode)
        ShowLogo();

    AccessLevel = 3;
    CurLibId = 0;
    CurCustId = 0;
    MoveTargetLib = 0;
    // The one clipped-text hint of the lists, grids, editors and labels; it goes with the module.
    CreateHintWin(this);
}

TData1::~TData1()
{
    // The module's end is the end of the run: the recent files are saved and the database is
    // closed (and packed in a local installation), whoever ends it.
    if (outcome_ == StartupOutcome::Running)
        SaveAndCloseDatabase();
    if (MessageService() == this)
        SetMessageService(nullptr);
    if (HoleService() == this)
        SetHoleService(nullptr);
    if (LinkDataService() == linkServices_.get())
        SetLinkDataService(nullptr);
    FreeBlockLists();
    delete logo_.data();
    // The data sets use the databases, which are members: they go first.
    for (db::DataSet* ds : {CustQ, CustTQ, LibTQ, RepHV, DefFiles, CPParFre, CPPar, Setup, Librarys, Customer})
        delete ds;
    Customer = Librarys = Setup = CPPar = CPParFre = DefFiles = RepHV = LibTQ = CustTQ = CustQ = nullptr;
    Locks.reset();
    Data.Close();
    LocalData.Close();
    useLock_.Release();
    instance_.reset();
    if (Data1 == this)
        Data1 = nullptr;
}

// --- start-up steps ---------------------------------------------------------------------------

StringList TData1::NormaliseDefaultSetDescriptions(const StringList& lines)
{
    StringList list = lines;
    const auto valueOf = [](const QString& line, int& value) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        return TryStrToInt(QString(QLatin1String("0x") + line.mid(eq + 1, 10)), value);
    };
    int i = 0;
    while (i < list.Count()) {
        const QString line = list[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        int v = 0;
        if (eq < 0 || !valueOf(line, v)) {
            list.Delete(i);
            continue;
        }
        list.SetStrings(i, line.left(eq) + QLatin1String("=0x") +
                               QStringLiteral("%1").arg(uint(v), 2, 16, QLatin1Char('0')).toUpper());
        for (int j = list.Count() - 1; j > i; --j) {
            const QString later = list[j];
            if (!later.contains(QLatin1Char('=')))
                continue;
            int w = 0;
            if (!valueOf(later, w) || w == v)
                list.Delete(j);
        }
        ++i;
    }
    return list;
}

void TData1::LoadComponents()
{
    LoadResource(QStringLiteral(":/forms/Data1.form"));
    const auto block = [this](const char* name) {
        TDataInfo* b = Block(QLatin1String(name));
        if (!b)
            throw FormError(QStringLiteral("Data1.form"), 0, QStringLiteral("block %1 is missing").arg(QLatin1String(name)));
        return b;
    };
    const auto param = [this](const char* name) {
        TParameter* p = Param(QLatin1String(name));
        if (!p)
            throw FormError(QStringLiteral("Data1.form"), 0,
                            QStringLiteral("parameter %1 is missing").arg(QLatin1String(name)));
        return p;
    };
    ParData = block("ParData");
    Status = block("Status");
    Names = block("Names");
    Log = block("Log");
    Temp = block("Temp");
    Pravel_PCode = param("Pravel_PCode");
    LangDesc = param("LangDesc");
    DefsDesc = param("DefsDesc");
    CPHard = param("CPHard");
    Report = param("Report");
    Temp->Allocate(Temp->Length());
    // From here on the maps use these blocks, also those loaded before this module.
    RegisterParamModule(objectName(), this);
}

void TData1::LoadDescriptions()
{
    const QString lang = findFile(ProgramFolder(), QLatin1String(kLangDescName));
    StringList lines;
    if (QFile::exists(lang) && lines.LoadFromFile(lang))
        LangDesc->SetLookUpList(lines);
    const QString defs = findFile(ProgramFolder(), QLatin1String(kDefsDescName));
    lines.Clear();
    if (QFile::exists(defs) && lines.LoadFromFile(defs))
        DefsDesc->SetLookUpList(NormaliseDefaultSetDescriptions(lines));
}

void TData1::ReadSiteSettings(const IniFile& site)
{
    const QString general = QStringLiteral("General");
    // Where the program's own settings live is ours to choose: beside the other site-wide ones.
    USEdition = site.ReadBool(general, QStringLiteral("USEdition"), false);
    HybridDefaultsExcluded = site.ReadBool(general, QStringLiteral("HybridDefaultsExcluded"), false);
    LowCostPstnOption = site.ReadBool(general, QStringLiteral("LowCostPstnOption"), false);
    CommDebugLog = site.ReadBool(QStringLiteral("Debug"), QStringLiteral("CommDebugLog"), false);
    RawReceiveDump = site.ReadBool(QStringLiteral("Debug"), QStringLiteral("RawReceiveDump"), false);
    if (CommDebugLog) {
        QString version = ProductVersion().left(7);
        if (!version.isEmpty() && USEdition)
            version += QLatin1String("US");
        CommLogOpen(ProgramFolder(), version);
    }
    AppTitle = site.ReadString(general, QStringLiteral("Caption"), QStringLiteral("Pravel")).left(127);
    CompanyCaption = site.ReadString(general, QStringLiteral("CompanyInCaption"), QStringLiteral("QZ")).left(127);

    SupportedTypesFilter.clear();
    SupportedTypes.Clear();
    // A number may have blanks in front, as integer texts do, but no sign, no hexadecimal and
    // nothing after its digits.
    static const QRegularExpression decimal(QRegularExpression::anchoredPattern(QStringLiteral(" *[0-9]+")));
    const QStringList items =
        site.ReadString(QStringLiteral("SupportedCPs"), QStringLiteral("SupportedCPTypes"), QString()).split(QLatin1Char(','));
    for (const QString& item : items) {
        int value = 0;
        if (!decimal.match(item).hasMatch() || !TryStrToInt(item, value))
            continue;
        const QString number = QString::number(value);
        if (!SupportedTypesFilter.isEmpty())
            SupportedTypesFilter += QLatin1String(" or ");
        SupportedTypesFilter += QLatin1String("id_s_type = ") + number;
        SupportedTypes.Add(number);
    }
    CPSubstitutionList = site.ReadSectionLines(QStringLiteral("CPSubstitutions"));

    // The switch that lifts the entry passcode is honoured only here, in the file beside the
    // program, not in the user's own settings.
    siteUnrestricted_ = site.ReadString(general, QStringLiteral("QZAccess"), QString()) == QLatin1String("1");
    const QString database = QStringLiteral("Database");
    tablePassword_ = site.ReadString(database, QStringLiteral("TablePassword"), QStringLiteral("WiKaMu"));
    defaultOperatorCode_ = site.ReadString(database, QStringLiteral("DefaultOperatorCode"), QStringLiteral("847159"));
    lockLeaseMs_ = qBound(5, site.ReadInteger(database, QStringLiteral("LockLeaseSeconds"), 30), 3600) * 1000;
}

bool TData1::FindRunningInstance()
{
    instance_ = std::make_unique<SingleInstance>(AppTitle);
    if (instance_->RaiseRunningInstance())
        return true;
    if (!instance_->Listen()) {
        // Another copy started at the same moment and took the place.
        if (instance_->RaiseRunningInstance())
            return true;
    }
    connect(instance_.get(), &SingleInstance::raiseRequested, this, [this] {
        if (QWidget* main = MainFormWidget()) {
            main->showNormal();
            main->raise();
            main->activateWindow();
        }
        emit raiseRequested();
    });
    return false;
}

void TData1::EndStartup(StartupOutcome outcome, const QString& message)
{
    outcome_ = outcome;
    if (!message.isEmpty())
        MsgBox(message, AppTitle, outcome == StartupOutcome::DatabaseFailed ? MB_ICONERROR : MB_ICONINFORMATION);
}

bool TData1::SetUpFolders()
{
    const InstallationFolders folders = DecideFolders(ProgramFolder());
    NetworkMode = folders.networkMode;
    databaseFolder_ = folders.databaseFolder;
    localDatabaseFolder_ = folders.localDatabaseFolder;
    localIniPath_ = folders.localIniPath;

    if (!QDir().mkpath(databaseFolder_)) {
        EndStartup(StartupOutcome::DatabaseFailed,
                   QStringLiteral("The database folder '%1' cannot be created.").arg(QDir::toNativeSeparators(databaseFolder_)));
        return false;
    }
    // Nobody else may hold the tables alone; in a local installation nobody else may use them.
    bool held = false;
    try {
        held = useLock_.Acquire(QDir(databaseFolder_).filePath(QLatin1String(kUseLockName)),
                                NetworkMode ? db::UseLock::Mode::Shared : db::UseLock::Mode::Exclusive);
    } catch (const db::DbError& e) {
        EndStartup(StartupOutcome::DatabaseFailed, e.Message());
        return false;
    }
    if (!held) {
        EndStartup(StartupOutcome::FilesInUse, QStringLiteral("Access denied. Customer Files are in use."));
        return false;
    }
    if (NetworkMode && !ProbeDatabaseEngine()) {
        EndStartup(StartupOutcome::WrongInstallation, QStringLiteral("Wrong Network Installation."));
        return false;
    }
    if (!MakePrivateFolder(localDatabaseFolder_)) {
        EndStartup(StartupOutcome::DatabaseFailed, QStringLiteral("The folder '%1' cannot be used for local tables.")
                                                       .arg(QDir::toNativeSeparators(localDatabaseFolder_)));
        return false;
    }
    if (NetworkMode)
        QDir().mkpath(QFileInfo(localIniPath_).path());
    return true;
}

bool TData1::CheckDatabaseFiles(const QString& database)
{
    const auto readOnly = [this](const QString& text) {
        EndStartup(StartupOutcome::DatabaseFailed, text + QLatin1String(" Make it writable, then start Pravel again."));
        return false;
    };
    // A file SQLite may only read it opens quietly, and leaves read-only working files beside it
    // that would stand in the way once the file is writable again.
    if (QFileInfo::exists(database) && !ProbeFileWritable(database))
        return readOnly(QStringLiteral("The database '%1' is read-only.").arg(database));
    const QString wal = database + QLatin1String("-wal");
    const QString shm = database + QLatin1String("-shm");
    QStringList stuck;
    for (const QString& file : {wal, shm}) {
        if (QFileInfo::exists(file) && !ProbeFileWritable(file))
            stuck.append(file);
    }
    if (stuck.isEmpty())
        return true;
    // Working files that an earlier run left read-only. Holding the folder alone, this start may
    // remove them when the log holds no changes: the index is built again from the log.
    if (!NetworkMode && QFileInfo(wal).size() == 0) {
        QFile::remove(wal);
        QFile::remove(shm);
        if (!QFileInfo::exists(wal) && !QFileInfo::exists(shm))
            return true;
    }
    return readOnly(QStringLiteral("The file '%1' beside the database is read-only.").arg(stuck.first()));
}

bool TData1::OpenDatabases()
{
    const QString database = QDir(databaseFolder_).filePath(QLatin1String(kSharedDatabaseName));
    if (!CheckDatabaseFiles(database))
        return false;
    try {
        // A new installation only where there is no database at all; a file that is there is
        // used only when it is whole and of a version this program knows, and is otherwise left
        // exactly as it is.
        if (!QFileInfo::exists(database))
            CreateSharedDatabaseFile(database, defaultOperatorCode_);
        db::DatabaseOptions shared;
        shared.sharedFolder = NetworkMode;
        shared.checkBeforeUse = true;
        shared.newestUserVersion = kSchemaVersion;
        Data.Open(database, shared);
        // A database that cannot be written is told as such now, not as a file "opened by another
        // user" when the first file is opened.
        Data.CheckWritable();
        CreateOrUpgradeSharedSchema(Data, defaultOperatorCode_);
        Locks = std::make_unique<db::RecordLocks>(Data);
        Locks->SetLeaseMs(lockLeaseMs_);
        LocalData.Open(QDir(localDatabaseFolder_).filePath(QLatin1String(kLocalDatabaseName)));
        CreateLocalSchema(LocalData);
        CreateDataSets();
    } catch (const db::DbError& e) {
        QString text = e.Message();
        if (e.Kind() == db::DbErrorKind::Damaged)
            text += QLatin1String(" Pravel leaves it as it is. Move the file out of its folder and start Pravel "
                                  "again, then bring the customer files back with File/Backup/Restore Backup.");
        else if (e.Kind() == db::DbErrorKind::TooNew)
            text += QLatin1String(" Pravel leaves it as it is: use the newer version of Pravel that wrote it.");
        EndStartup(StartupOutcome::DatabaseFailed, text);
        return false;
    }
    return true;
}

void TData1::CreateDataSets()
{
    const auto make = [this](db::Database& database, const char* name, const char* table) {
        auto* ds = new db::DataSet(database, this);
        ds->setObjectName(QLatin1String(name));
        ds->SetTableName(QLatin1String(table));
        return ds;
    };
    Customer = make(Data, "Customer", "customer");
    Customer->SetRecordLocks(Locks.get());
    Librarys = make(Data, "Librarys", "librarys");
    Librarys->SetRecordLocks(Locks.get());
    Setup = make(Data, "Setup", "setup");
    CPPar = make(Data, "CPPar", "CPPar");
    CPPar->SetMasterSource(Customer, QStringLiteral("id_s_type"), QStringLiteral("Id_type"));
    CPParFre = make(Data, "CPParFre", "CPPar");
    DefFiles = make(Data, "DefFiles", "DefFiles");
    RepHV = make(LocalData, "RepHV", "RepHV");

    // The lists never carry passcodes; those are checked one library at a time.
    LibTQ = make(Data, "LibTQ", "librarys");
    LibTQ->SetColumns({QStringLiteral("name_lib"), QStringLiteral("id_lib")});
    LibTQ->SetOrderBy(QStringLiteral("name_lib"));
    LibTQ->SetFilter(QStringLiteral("id_lib <> 1"));
    LibTQ->SetFiltered(true);
    LibTQ->SetReadOnly(true);
    CustTQ = make(Data, "CustTQ", "customer");
    CustTQ->SetColumns({QStringLiteral("name_cust"), QStringLiteral("Default"), QStringLiteral("id_cust"),
                        QStringLiteral("id_lib")});
    CustTQ->SetOrderBy(QStringLiteral("name_cust"));
    CustTQ->SetFiltered(true);
    CustTQ->SetReadOnly(true);
    CustQ = make(Data, "CustQ", "customer");
    CustQ->SetColumns({QStringLiteral("name_cust"), QStringLiteral("Default"), QStringLiteral("id_cust"),
                       QStringLiteral("id_lib"), QStringLiteral("id_s_type"), QStringLiteral("comment"),
                       QStringLiteral("Version")});
    CustQ->SetOrderBy(QStringLiteral("name_cust"));
    CustQ->SetFilter(QStringLiteral("id_lib=1"));
    CustQ->SetFiltered(true);
    CustQ->SetReadOnly(true);

    // The record load follows the customer table; keys, time stamps, locks and the recent files
    // follow its posts and deletes.
    connect(Customer, &db::DataSet::dataChanged, this, [this](db::Field* field) { CustomerSDataChange(field); });
    const auto beforePost = [this](db::DataSet& ds) { CustomerBeforePost(ds); };
    const auto afterPost = [this](db::DataSet& ds) { CustomerAfterPost(ds); };
    const auto afterCancel = [this](db::DataSet& ds) { CustomerAfterCancel(ds); };
    Customer->BeforePost = beforePost;
    Customer->AfterPost = afterPost;
    Customer->AfterCancel = afterCancel;
    Customer->BeforeDelete = [this](db::DataSet& ds) { CustomerBeforeDelete(ds); };
    Librarys->BeforePost = beforePost;
    Librarys->AfterPost = afterPost;
    Librarys->AfterCancel = afterCancel;
    const auto nameText = [this](db::DataSet& ds) { CustomerAfterOpen(ds); };
    Customer->AfterOpen = nameText;
    CustQ->AfterOpen = nameText;
    const auto typeText = [this](db::DataSet& ds) {
        if (db::Field* f = ds.FindField(QStringLiteral("CP_Name")))
            f->OnGetText = [this](const db::Field& field) { return CPParCP_NameGetText(field); };
    };
    CPPar->AfterOpen = typeText;
    CPPar->AfterCancel = afterPost;
    CPParFre->AfterOpen = typeText;
    const auto custLock = [this](db::DataSet& ds) { CustTQBeforeOpen(ds); };
    CustTQ->BeforeOpen = custLock;
    CustQ->BeforeOpen = custLock;
    LibTQ->BeforeOpen = [this](db::DataSet& ds) { LibTQBeforeOpen(ds); };
}

void TData1::MigrateLegacySettings()
{
    const QString config = QStringLiteral("Configuration");
    // A fresh installation has no legacy table: nothing to move.
    if (LocalIni->SectionExists(config) || !LocalData.TableExists(QStringLiteral("combo")))
        return;
    db::DataSet combo(LocalData);
    combo.SetTableName(QStringLiteral("combo"));
    combo.Open();
    // An empty table still marks the move as done; its fields read as nothing.
    const bool empty = combo.IsEmpty();
    const auto field = [&combo, empty](const char* name) -> db::Field* {
        return empty ? nullptr : combo.FindField(QLatin1String(name));
    };
    const auto text = [&field](const char* name) {
        db::Field* f = field(name);
        return f ? f->AsString() : QString();
    };
    if (field("id_param") && field("id_param")->AsInteger() != 0) {
        LocalIni->WriteString(config, QStringLiteral("CommPort"), text("ComPort"));
        LocalIni->WriteString(config, QStringLiteral("ModemType"), text("ModemT"));
        LocalIni->WriteInteger(config, QStringLiteral("ModemName"), field("ModemS") ? field("ModemS")->AsInteger() : 0);
        if (field("DialPref") && !field("DialPref")->IsNull())
            LocalIni->WriteString(config, QStringLiteral("DialPrefix"), text("DialPref"));
        LocalIni->WriteString(config, QStringLiteral("DialMode"), text("DialM"));
    }
    LocalIni->WriteString(config, QStringLiteral("Language"), text("Language"));
    StringList lastAcc;
    lastAcc.SetText(text("LastAcc"));
    for (const QString& line : lastAcc) {
        const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        int id = 0;
        if (TryStrToInt(QStringView(line).mid(eq + 1, 10), id) && id != 0)
            LocalIni->WriteInteger(QStringLiteral("LastFiles"), QLatin1Char('"') + line.left(eq), id);
    }
}

void TData1::MovePasscodeTables()
{
    // An installer may put new entry passcodes into LocData/Log.txt, one line per access level:
    // "Id_item,Type,passcode". They replace the table in one transaction, and the file goes only
    // once they are stored; a file that does not read right changes nothing.
    const QString folder = findFile(ProgramFolder(), kPasscodeFolder);
    const QString file = findFile(folder, kPasscodeFile);
    if (!QFile::exists(file))
        return;
    StringList lines;
    if (!lines.LoadFromFile(file))
        return;
    struct Row {
        int item, type;
        QString code;
    };
    QList<Row> rows;
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*([0-9A-Za-z]{1,6})\\s*$"));
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QRegularExpressionMatch m = re.match(line);
        if (!m.hasMatch())
            return;
        rows.append({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3)});
    }
    if (rows.isEmpty())
        return;
    try {
        db::Transaction t(Data);
        Data.Exec(QStringLiteral("DELETE FROM Log"));
        for (const Row& r : rows)
            Data.Exec(QStringLiteral("INSERT INTO Log (Id_item, Type, passcode) VALUES (?, ?, ?)"),
                      {r.item, r.type, HashPasscode(r.code)});
        t.Commit();
    } catch (const db::DbError&) {
        return;
    }
    StringList names;
    ListFiles(QDir(folder).filePath(QStringLiteral("Log.*")), names);
    DeleteFileList(folder, names);
}

void TData1::ShowLogo()
{
    if (!g_logoFactory)
        return;
    logo_ = g_logoFactory();
    if (!logo_)
        return;
    logo_->show();
    // Enough to paint the logo. Sockets wait for the event loop: a request to end the program or
    // to come forward is handled once the start-up is complete.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    LogoDeadline = TickCount() + kLogoMs;
}

void TData1::TakeDownLogo()
{
    if (!logo_)
        return;
    // Only painting meanwhile: input, and requests that arrive over sockets (to end the program,
    // to come forward), wait until the window is ready for them.
    while (qint32(LogoDeadline - TickCount()) > 0) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers, 20);
        QThread::msleep(10);
    }
    delete logo_.data();
}

// --- tables -----------------------------------------------------------------------------------

void TData1::UpgradeCustomerTable()
{
    Customer->Close();
    AddMissingCustomerColumns(Data, CurrentClock().LocalNow());
    Customer->Open();
}

void TData1::OpenCustomerTables()
{
    RefreshDefaultFiles(0);
    Librarys->Open();
    Librarys->First();
    CPPar->Open();
    CPParFre->Open();
    LibTQ->Open();
    RepHV->Close();
    CreateReportTable(LocalData);
    RepHV->Open();
    CustQ->Close();
    CustQ->Open();
    CustQ->First();
    CurLibId = 0;
    CurCustId = 0;
    ReadRecentFiles();
}

void TData1::ReadRecentFiles()
{
    RecentFiles.Clear();
    if (!LocalIni)
        return;
    recentFilesRead_ = true;
    const StringList lines = LocalIni->ReadSectionLines(QStringLiteral("LastFiles"));
    for (const QString& raw : lines) {
        if (RecentFiles.Count() >= kRecentFileCount)
            break;
        const QString line = raw.startsWith(QLatin1Char('"')) ? raw.mid(1, 100) : raw;
        // A line that names no file (no key after its last "=") would break every later use
        // of the list; it is left out.
        if (RecentFileId(line) > 0)
            RecentFiles.Add(line);
    }
}

int TData1::NextTableId(const QString& table)
{
    return TakeNextKey(Data, table);
}

// --- messages ---------------------------------------------------------------------------------

void TData1::ShowMsg(int number)
{
    QString caption = AppTitle;
    if (QWidget* modal = QApplication::activeModalWidget())
        caption = modal->windowTitle();
    else if (QWidget* main = MainFormWidget())
        caption = main->windowTitle();
    if (!Quiet)
        MsgBox(MsgText(number), caption, MB_ICONINFORMATION | MB_OK);
}

QString TData1::MessageText(int number) const
{
    return MsgText(number);
}

bool TData1::LibrariesOpen() const
{
    return Librarys && Librarys->Active();
}

}  // namespace pravel
