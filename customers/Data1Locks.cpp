// The lock on the open customer file, reopening data sets, the passcode questions, the
// recent-file list and the end of the database session.

#include "customers/Data1.h"

#include "customers/CustomerFields.h"
#include "customers/Passcodes.h"
#include "customers/TableHelpers.h"
#include "foundation/Messages.h"
#include "platform/IniFile.h"
#include "platform/IntParse.h"

namespace pravel {

namespace {

PasscodeDialogs* g_passcodeDialogs = nullptr;

const QString kLastFiles = QStringLiteral("LastFiles");

}  // namespace

void SetPasscodeDialogs(PasscodeDialogs* dialogs)
{
    g_passcodeDialogs = dialogs;
}

int RecentFileId(const QString& line)
{
    const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
    int id = 0;
    if (eq < 0 || !TryStrToInt(QStringView(line).mid(eq + 1, 50), id) || id < 0)
        return 0;
    return id;
}

// --- the open file's lock -----------------------------------------------------------------------

bool TData1::OpenCustomerFile(int idCust)
{
    if (!Customer || !Customer->Active())
        return false;
    const auto currentId = [this] {
        return Customer->IsEmpty() ? -1 : Customer->Value(QStringLiteral("id_cust")).toLongLong();
    };
    if (idCust == CurCustId && currentId() == idCust)
        return true;

    const bool suspended = LoadSuspended;
    LoadSuspended = true;
    // A new record that was never stored is given up, not stored by moving away from it.
    const bool droppedNew = Customer->State() == db::DataSetState::Insert;
    if (droppedNew)
        Customer->Cancel();
    // The table is moved to the file without loading it until its lock is held: a file that
    // cannot be had leaves the blocks of the open one untouched.
    const db::Bookmark back = Customer->GetBookmark();
    bool held = false;
    bool unknownType = false;
    QString name;
    QString failure;
    try {
        if (Customer->Locate(QStringLiteral("id_cust"), idCust)) {
            name = Customer->FieldByName(kFieldNameCust).AsString();
            // A file of a panel type this program does not know is not taken, locked or loaded.
            unknownType = !PanelTypeKnown(Customer->Value(kFieldPanelType));
            held = !unknownType && Customer->LockRecord();
        }
    } catch (const db::DbError& e) {
        held = false;
        // Only another holder is "another user"; a database that cannot take the lock says why.
        if (e.Kind() != db::DbErrorKind::Locked && e.Kind() != db::DbErrorKind::Busy)
            failure = (name.isEmpty() ? QStringLiteral("The file cannot be opened.")
                                      : QStringLiteral("The file '%1' cannot be opened.").arg(name)) +
                      QLatin1Char('\n') + e.Message();
    }
    if (!held) {
        if (unknownType)
            refuseUnknownPanelType();
        try {
            if (back.valid)
                Customer->GotoBookmark(back);
        } catch (const db::DbError&) {
        }
        LoadSuspended = suspended;
        if (droppedNew)
            CustomerSDataChange(nullptr);
        if (!failure.isEmpty())
            showFileMessage(failure, MB_ICONERROR);
        else if (!unknownType)
            ShowMsg(63);
        return false;
    }
    LoadSuspended = suspended;
    // The file that was open is free for the other workstations again.
    Customer->ReleaseOtherRecordLocks();
    CurCustId = idCust;
    CurLibId = Customer->Value(QStringLiteral("id_lib")).toInt();
    CustomerSDataChange(nullptr);
    TellImageSize();
    return true;
}

void TData1::lockCurrentFileAgain()
{
    if (!NetworkMode || CurCustId == 0 || !Customer || !Customer->Active() ||
        Customer->State() != db::DataSetState::Browse)
        return;
    try {
        if (Customer->IsEmpty() || Customer->Value(QStringLiteral("id_cust")).toLongLong() != CurCustId) {
            if (!Customer->Locate(QStringLiteral("id_cust"), CurCustId))
                return;
        }
        Customer->LockRecord();
    } catch (const db::DbError&) {
        // A lock point that fails is passed over; the dialogs that need a lock ask for it.
    }
}

void TData1::CustTQBeforeOpen(db::DataSet&)
{
    lockCurrentFileAgain();
}

void TData1::LibTQBeforeOpen(db::DataSet&)
{
    if (!NetworkMode || !Librarys || !Librarys->Active() || Librarys->IsEmpty())
        return;
    try {
        if (Librarys->LockRecord())
            Librarys->ReleaseRecordLocks();
    } catch (const db::DbError&) {
    }
}

void TData1::RefreshKeepPosition(db::DataSet* dataSet)
{
    if (!dataSet)
        return;
    const db::Bookmark mark = dataSet->GetBookmark();
    const bool customer = dataSet == Customer;
    // Reopening passes over the first record on the way back; only the record it returns to
    // is loaded.
    const bool suspended = LoadSuspended;
    if (customer)
        LoadSuspended = true;
    dataSet->Close();
    dataSet->Open();
    LoadSuspended = suspended;
    bool back = false;
    try {
        if (mark.valid) {
            dataSet->GotoBookmark(mark);
            back = true;
        }
    } catch (const db::DbError&) {
    }
    if (!customer)
        return;
    if (!back) {
        CustomerSDataChange(nullptr);
        return;
    }
    if (CurCustId != 0) {
        try {
            Customer->LockRecord();
        } catch (const db::DbError&) {
        }
    }
}

void TData1::ReopenDataSet(db::DataSet* dataSet)
{
    if (!dataSet)
        return;
    dataSet->Close();
    dataSet->Open();
}

// --- passcodes ------------------------------------------------------------------------------------

bool TData1::AskPasscode(const QString& caption, const QString& expected)
{
    if (!g_passcodeDialogs)
        return true;
    return g_passcodeDialogs->AskPasscode(caption, [expected](const QString& typed) {
        return PasscodeMatches(expected, typed);
    });
}

bool TData1::AskLibraryPasscode(const QString& caption, int idLib)
{
    if (!g_passcodeDialogs)
        return true;
    return g_passcodeDialogs->AskPasscode(caption, [this, idLib](const QString& typed) {
        return CheckLibraryPasscode(Data, idLib, typed);
    });
}

bool TData1::AskEntryPasscode()
{
    return g_passcodeDialogs ? g_passcodeDialogs->AskEntryPasscode() : true;
}

bool TData1::ChangePasscode(QString& passcode)
{
    return g_passcodeDialogs && g_passcodeDialogs->ChangePasscode(passcode);
}

bool TData1::ChangeEntryPasscode()
{
    return g_passcodeDialogs && g_passcodeDialogs->ChangeEntryPasscode();
}

// --- recent files ---------------------------------------------------------------------------------

void TData1::UpdateRecentFiles()
{
    RemoveRecentFile(CurCustId);
    // The menu shows the name as the settings file will hold it.
    RecentFiles.Insert(0, IniFile::OneLine(CustomerDisplayName()) + QLatin1Char('=') + QString::number(CurCustId));
    while (RecentFiles.Count() > kRecentFileCount)
        RecentFiles.Delete(RecentFiles.Count() - 1);
}

void TData1::RemoveRecentFile(qint64 idCust)
{
    for (int i = RecentFiles.Count() - 1; i >= 0; --i) {
        if (RecentFileId(RecentFiles[i]) == idCust)
            RecentFiles.Delete(i);
    }
}

void TData1::WriteRecentFiles()
{
    StringList lines;
    for (const QString& line : RecentFiles) {
        const int id = RecentFileId(line);
        if (id <= 0)
            continue;
        lines.Add(QLatin1Char('"') + line.left(line.lastIndexOf(QLatin1Char('='))) + QLatin1Char('=') +
                  QString::number(id));
    }
    LocalIni->WriteSectionLines(kLastFiles, lines);
}

// --- shut-down --------------------------------------------------------------------------------------

void TData1::SaveAndCloseDatabase()
{
    // The list is written back only once it was read: a run that ended before the tables were
    // opened must not wipe it.
    if (recentFilesRead_ && LocalIni)
        WriteRecentFiles();
    if (!Data.IsOpen())
        return;
    // Other workstations use the tables; after a lost server nothing may be tried on them.
    if (NetworkMode || Quiet)
        return;
    const QList<db::DataSet*> sets = {CustQ, CustTQ, LibTQ, RepHV, DefFiles, CPParFre, CPPar, Setup, Librarys, Customer};
    for (db::DataSet* ds : sets) {
        if (!ds)
            continue;
        try {
            ds->Close();
        } catch (const db::DbError&) {
        }
    }
    try {
        RestructureTable(Data, QStringLiteral("Customer"), tablePassword_);
    } catch (const db::DbError&) {
        // Not packed this time; the tables are as they were.
    }
    for (db::DataSet* ds : sets) {
        if (ds)
            ds->SetRecordLocks(nullptr);
    }
    Locks.reset();
    Data.Close();
    LocalData.Close();
}

}  // namespace pravel
