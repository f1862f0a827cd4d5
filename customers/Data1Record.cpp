// The customer record: loading the current record into the memory blocks, storing the blocks
// back, discarding and copying records, keys and time stamps of posts, and the default files.

#include "customers/Data1.h"

#include "customers/CustomerFields.h"
#include "customers/MsgTable.h"
#include "foundation/Base64.h"
#include "foundation/Messages.h"
#include "foundation/Utils.h"
#include "params/DisplayNames.h"
#include "params/ImageLayout.h"
#include "params/Versions.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <new>

namespace pravel {

namespace {

const QString kImage = QStringLiteral("hexpar");
const QString kNames = QStringLiteral("User_names");
const QString kLog = QStringLiteral("Log");
const QString kDefault = QStringLiteral("Default");
constexpr int kPostAttempts = 10;
constexpr int kBase64Threshold = 512;

// The wireless families fill unused name bytes with 0xFF, the others with blanks.
char namesFill(int type)
{
    return type == 6 || type == 10 || type == 11 || type == 15 ? char(0xFF) : ' ';
}

bool namesMayBeBase64(int type)
{
    return type == 10 || type == 11 || type == 15;
}

bool namesStoredAsBase64(int type, int length)
{
    return type == 10 || type == 15 || (type == 11 && length > kBase64Threshold);
}

void copyOver(TDataInfo* block, const QByteArray& bytes)
{
    const qsizetype n = std::min<qsizetype>(bytes.size(), block->ByteCount());
    if (n > 0)
        std::memcpy(block->Bytes(), bytes.constData(), size_t(n));
}

QString mainCaption()
{
    if (QWidget* main = MainFormWidget())
        return main->windowTitle();
    return AppTitle;
}

}  // namespace

// --- record load ------------------------------------------------------------------------------

void TData1::CustomerSDataChange(db::Field*)
{
    if (!Customer || !Customer->Active())
        return;
    const db::DataSetState state = Customer->State();
    if (state == db::DataSetState::Browse && Customer->IsEmpty())
        return;
    loadRecordFlags();
    if (state != db::DataSetState::Browse || LoadSuspended)
        return;
    // A file of an unknown panel type never reaches the blocks: they keep the file they hold.
    if (!PanelTypeKnown(Customer->Value(kFieldPanelType))) {
        refuseUnknownPanelType();
        return;
    }
    if (Customer->Value(kFieldIdCust).toLongLong() == CurCustId)
        UpdateRecentFiles();
    SelectCPType();
    loadBlocks();
}

void TData1::refuseUnknownPanelType()
{
    showFileMessage(QStringLiteral("The file '%1' cannot be opened: its panel type %2 is not supported.")
                        .arg(Customer->FieldByName(kFieldNameCust).AsString(),
                             Customer->FieldByName(kFieldPanelType).AsString()),
                    MB_ICONINFORMATION);
}

void TData1::showFileMessage(const QString& text, int style)
{
    if (!Quiet)
        MsgBox(text, mainCaption(), style);
}

void TData1::loadRecordFlags()
{
    const db::DataSetState state = Customer->State();
    Untitled = Customer->FieldByName(kFieldNameCust).AsString().isEmpty();
    db::Field& def = Customer->FieldByName(kDefault);
    if (state != db::DataSetState::Browse && def.IsNull())
        def.SetAsBoolean(false);
    IsDefaultFile = def.AsBoolean();
    if (state == db::DataSetState::Insert && !CopyingRecord)
        Names->SetModified(true);
}

void TData1::loadBlocks()
{
    // Image: a zeroed buffer of the type's size with the stored bytes over its start.
    ImageAllocFailed = true;
    try {
        ParData->Allocate(ParData->Length(), 0);
        ImageAllocFailed = false;
    } catch (const std::bad_alloc&) {
        ParData->ReleaseBuffer();
    }
    if (!ImageAllocFailed) {
        const QByteArray stored = Customer->FieldByName(kImage).AsBytes();
        copyOver(ParData, stored);
        TakeSnapshot(ParData->Buffer());
        storedImageSize_ = int(stored.size());
        // A type-6 image keeps the size of its firmware (3168 or 4090 bytes), and a file without
        // an image has nothing to lose.
        const int level = CPType == 1 ? QuimboVersionLevel(Customer->FieldByName(kFieldVersion).AsString()) : storedImageSize_;
        storedImageFits_ = storedImageSize_ == 0 || storedImageSize_ == CPBlockSize(CPType, level);
    }
    ParData->SetModified(false);

    // Names: every stored byte up to the block's length, zero bytes included.
    Names->Allocate(Names->Length(), namesFill(CPType));
    copyOver(Names, decodedNames(Customer->FieldByName(kNames).AsBytes()));
    Names->SetModified(false);

    // Log: the stored records as they are.
    const QByteArray log = Customer->FieldByName(kLog).AsBytes();
    const int recordLength = std::max(Log->RecordLength(), 1);
    Log->SetBuffer(log.left(log.size() / recordLength * recordLength));
    Log->SetModified(false);
}

void TData1::TellImageSize()
{
    if (!Customer || !Customer->Active() || Customer->IsEmpty() || ImageAllocFailed || storedImageFits_)
        return;
    const QVariant id = Customer->Value(kFieldIdCust);
    if (Quiet || (id.isValid() && id == imageSizeToldFor_))
        return;
    const int expected = CPBlockSize(CPType, CPType == 1 ? QuimboVersionLevel(Customer->FieldByName(kFieldVersion).AsString())
                                                         : storedImageSize_);
    // A type without an image (0, 13) shows none of it, and nothing of it is saved.
    if (expected == 0)
        return;
    const int shown = ParData->ByteCount();
    QString text = QStringLiteral("The parameter image stored in '%1' holds %2 bytes, but a panel of this type holds %3.")
                       .arg(Customer->FieldByName(kFieldNameCust).AsString())
                       .arg(storedImageSize_)
                       .arg(expected);
    if (storedImageSize_ > shown)
        text += QStringLiteral("\nOnly the first %1 bytes are shown; saving the file keeps only those.").arg(shown);
    else
        text += QStringLiteral("\nThe missing bytes are shown as 0; saving the file stores %1 bytes.").arg(shown);
    MsgBox(text, mainCaption(), MB_ICONWARNING);
    imageSizeToldFor_ = id;
}

QByteArray TData1::imageToStore() const
{
    QByteArray image = ParData->Buffer();
    // Bytes past the type's size leave the record only after the installer was told so.
    const QByteArray stored = Customer->FieldByName(kImage).AsBytes();
    const QVariant id = Customer->Value(kFieldIdCust);
    if (!storedImageFits_ && stored.size() > image.size() && !(id.isValid() && id == imageSizeToldFor_))
        image += stored.mid(image.size());
    return image;
}

QByteArray TData1::decodedNames(const QByteArray& stored) const
{
    if (namesMayBeBase64(CPType) && stored.size() > kBase64Threshold)
        return DecodeBase64(stored);
    return stored;
}

QString TData1::CustomerDisplayName() const
{
    if (!Customer || !Customer->Active())
        return QString();
    const QString name = Customer->FieldByName(kFieldNameCust).AsString();
    if (!Customer->FieldByName(kDefault).AsBoolean())
        return name;
    return CPModelName(name, Customer->FieldByName(kFieldPanelType).AsInteger(), Customer->FieldByName(kFieldVersion).AsString());
}

// --- save -------------------------------------------------------------------------------------

bool TData1::SaveCustomerFile()
{
    return storeRecord(0);
}

bool TData1::ReplaceCustomerFile(int replacedCustId)
{
    return storeRecord(replacedCustId);
}

TData1::PostOutcome TData1::postWithRetries(QString* failure)
{
    const bool inTransaction = Data.InTransaction();
    for (int attempt = 0; attempt < kPostAttempts; ++attempt) {
        try {
            Customer->Post();
            if (Customer->State() == db::DataSetState::Browse)
                return PostOutcome::Stored;
        } catch (const db::DbError& e) {
            if (e.Index() == QLatin1String("UniqName") || e.Message().contains(QLatin1String("UniqName")))
                return PostOutcome::NameTaken;
            if (failure)
                *failure = e.Message();
            // A failure that ended the surrounding transaction undid what it had done; storing
            // alone now would no longer be one step with it.
            if (inTransaction && !Data.InTransaction())
                break;
        }
    }
    return PostOutcome::Failed;
}

bool TData1::storeRecord(int replacedCustId)
{
    if (!Customer || !Customer->Active())
        return false;
    if (Customer->FieldByName(kFieldNameCust).AsString().isEmpty()) {
        MsgBox(MsgText(24), mainCaption(), MB_ICONINFORMATION);
        return false;
    }
    const QString fileName = Customer->FieldByName(kFieldNameCust).AsString();
    const auto reportFailure = [&](const QString& reason) {
        if (!Quiet)
            MsgBox(FillMsg(QStringLiteral("The file '?' could not be saved."), fileName) + QLatin1Char('\n') + reason,
                   mainCaption(), MB_ICONERROR);
    };
    if (Customer->State() == db::DataSetState::Browse) {
        try {
            Customer->Edit();
        } catch (const db::DbError& e) {
            if (e.Kind() == db::DbErrorKind::Locked)
                ShowMsg(63);
            else
                reportFailure(e.Message());
            return false;
        }
    }
    const bool inserting = Customer->State() == db::DataSetState::Insert;
    if (ParData->Modified())
        Customer->FieldByName(kImage).SetAsBytes(imageToStore());
    if (Names->Modified()) {
        const QByteArray bytes = Names->Buffer();
        Customer->FieldByName(kNames).SetAsBytes(namesStoredAsBase64(CPType, int(bytes.size())) ? EncodeBase64(bytes)
                                                                                                 : bytes);
    }
    if (Log->Modified())
        Customer->FieldByName(kLog).SetAsBytes(Log->Buffer());

    QString failure;
    PostOutcome outcome = PostOutcome::Failed;
    bool replaced = false;
    try {
        if (replacedCustId == 0) {
            outcome = postWithRetries(&failure);
        } else {
            db::Transaction tx(Data);
            if (Locks && Locks->LockedByOther(QStringLiteral("customer"), replacedCustId)) {
                outcome = PostOutcome::NameTaken;
            } else {
                Data.Exec(QStringLiteral("DELETE FROM customer WHERE id_cust = ?"), {replacedCustId});
                outcome = postWithRetries(&failure);
            }
            if (outcome == PostOutcome::Stored) {
                tx.Commit();
                replaced = true;
            }
        }
    } catch (const db::DbError& e) {
        failure = e.Message();
        outcome = PostOutcome::Failed;
        // The commit failed after the post: the record the table shows was never stored.
        if (Customer->State() == db::DataSetState::Browse) {
            try {
                Customer->Refresh();
            } catch (const db::DbError&) {
            }
        }
    }

    switch (outcome) {
    case PostOutcome::Stored:
        if (replaced) {
            RemoveRecentFile(replacedCustId);
            Customer->Refresh();
        }
        return true;
    case PostOutcome::NameTaken:
        ShowMsg(63);
        Customer->Cancel();
        return false;
    case PostOutcome::Failed:
        break;
    }
    reportFailure(failure);
    if (Customer->State() == db::DataSetState::Browse)
        return false;
    if (inserting) {
        // The new record is given up; the blocks follow the record the table is back on.
        Customer->Cancel();
    } else {
        // The stored file stays as it was and the blocks keep the unsaved changes, still marked,
        // so that saving can be tried again.
        const bool suspended = LoadSuspended;
        LoadSuspended = true;
        Customer->Cancel();
        LoadSuspended = suspended;
    }
    return false;
}

// --- discard and copy -------------------------------------------------------------------------

void TData1::DiscardChanges()
{
    if (!Customer || !Customer->Active())
        return;
    const QVariant storedNames = Customer->Value(kNames);
    if (Customer->State() != db::DataSetState::Browse) {
        for (const QString& field : {kFieldPanelType, kImage, kFieldVersion, QStringLiteral("phone")})
            Customer->FieldByName(field).Clear();
        Customer->FieldByName(QStringLiteral("comment")).SetAsString(QString());
        Customer->FieldByName(QStringLiteral("DialDly")).SetAsString(QStringLiteral("30"));
    }
    // Read after the clearing: a record being inserted then has no image to give back, and the
    // block only loses its mark.
    const QByteArray storedImage = Customer->FieldByName(kImage).AsBytes();
    if (ParData->Modified()) {
        copyOver(ParData, storedImage);
        ParData->SetModified(false);
    }
    if (Names->Modified()) {
        copyOver(Names, storedNames.isNull() ? QByteArray(Names->ByteCount(), ' ')
                                             : decodedNames(storedNames.toByteArray()));
        Names->SetModified(false);
    }
}

void TData1::CopyRecordToNew()
{
    const QList<db::Field*>& fields = Customer->Fields();
    qsizetype from = 0;
    while (from < fields.size() && fields[from]->FieldName().compare(kFieldPanelType, Qt::CaseInsensitive) != 0)
        ++from;
    QList<QPair<QString, QVariant>> values;
    for (qsizetype i = from; i < fields.size(); ++i)
        values.append({fields[i]->FieldName(), fields[i]->Value()});
    IsDefaultFile = false;

    CopyingRecord = true;
    try {
        Customer->Append();
        Customer->FieldByName(kFieldIdLib).SetValue(Librarys->Value(kFieldIdLib));
        for (const auto& [name, value] : values)
            Customer->FieldByName(name).SetValue(value);
        Customer->FieldByName(kDefault).SetAsBoolean(false);
        SelectCPType();
    } catch (...) {
        CopyingRecord = false;
        throw;
    }
    CopyingRecord = false;
}

// --- events of the tables ---------------------------------------------------------------------

void TData1::CustomerBeforePost(db::DataSet& ds)
{
    if (&ds == Customer) {
        ds.FieldByName(QStringLiteral("DTime")).SetAsInteger(DosDateTime(CurrentClock().LocalNow()));
        // A key is taken only for a new record, and again when the post that took one failed;
        // a stored record keeps its key whatever happened before.
        if (ds.FieldByName(kFieldIdCust).IsNull() || AssigningId) {
            AssigningId = true;
            ds.FieldByName(kFieldIdCust).SetAsInteger(NextTableId(QStringLiteral("customer")));
        }
        if (ds.FieldByName(kDefault).IsNull())
            ds.FieldByName(kDefault).SetAsBoolean(false);
    } else if (&ds == Librarys) {
        if (ds.FieldByName(kFieldIdLib).IsNull() || assigningLibId_) {
            assigningLibId_ = true;
            ds.FieldByName(kFieldIdLib).SetAsInteger(NextTableId(QStringLiteral("librarys")));
        }
    }
}

void TData1::CustomerAfterPost(db::DataSet& ds)
{
    if (&ds == Customer)
        AssigningId = false;
    else if (&ds == Librarys)
        assigningLibId_ = false;
    if (!NetworkMode) {
        RefreshKeepPosition(&ds);
        return;
    }
    try {
        if (&ds == Customer) {
            Customer->LockRecord();
        } else if (&ds == Librarys && Librarys->LockRecord()) {
            Librarys->ReleaseRecordLocks();
        }
    } catch (const db::DbError&) {
        // A lock point that fails is passed over; the dialogs that need a lock ask for it.
    }
}

void TData1::CustomerAfterCancel(db::DataSet& ds)
{
    if (&ds == Customer)
        AssigningId = false;
    else if (&ds == Librarys)
        assigningLibId_ = false;
}

void TData1::CustomerBeforeDelete(db::DataSet& ds)
{
    if (&ds == Customer)
        RemoveRecentFile(ds.Value(kFieldIdCust).toLongLong());
}

void TData1::CustomerAfterOpen(db::DataSet& ds)
{
    if (db::Field* f = ds.FindField(kFieldNameCust))
        f->OnGetText = [this](const db::Field& field) { return Customername_custGetText(field); };
}

QString TData1::Customername_custGetText(const db::Field& field) const
{
    const QString text = field.AsString();
    const db::DataSet& ds = field.DataSetOf();
    const db::Field* def = ds.FindField(kDefault);
    if (!def || !def->AsBoolean())
        return text;
    const db::Field* type = ds.FindField(kFieldPanelType);
    const db::Field* version = ds.FindField(kFieldVersion);
    return CPModelName(text, type ? type->AsInteger() : 0, version ? version->AsString() : QString());
}

QString TData1::CPParCP_NameGetText(const db::Field& field) const
{
    const QString text = field.AsString();
    if (!Customer || !Customer->Active())
        return text;
    const bool generic = ReportFormsOpen && ReportFormsOpen();
    return CPDisplayName(text, Customer->FieldByName(kFieldPanelType).AsInteger(), Customer->FieldByName(kFieldVersion).AsString(),
                         generic);
}

// --- default files ----------------------------------------------------------------------------

void TData1::RefreshDefaultFiles(int mode)
{
    const QString table = mode == 0 ? QStringLiteral("DefFiles") : QStringLiteral("DefFilesProc");
    if (!Data.TableExists(table))
        return;
    const bool suspended = LoadSuspended;
    LoadSuspended = true;
    QString failure;
    bool done = false;
    try {
        // The old default files go and the new ones come as one step: a failure on the way
        // leaves the default library as it was, and the source is installed again next time.
        db::Transaction tx(Data);
        // Another workstation may have installed the same delivery while this one waited for the
        // write lock. A source without a single file replaces nothing: the default files and the
        // kept source stay, and an empty delivery goes.
        if (!Data.TableExists(table)) {
            tx.Commit();
        } else if (!Data.Scalar(QStringLiteral("SELECT 1 FROM %1").arg(db::Database::Identifier(table))).isValid()) {
            if (mode == 0)
                Data.Exec(QStringLiteral("DROP TABLE DefFiles"));
            tx.Commit();
        } else {
            Customer->Close();
            Data.Exec(QStringLiteral("DELETE FROM customer WHERE \"Default\" = 1"));
            Customer->Open();
            installDefaultFiles(table);
            if (mode == 0) {
                Data.Exec(QStringLiteral("DROP TABLE IF EXISTS DefFilesProc"));
                Data.Exec(QStringLiteral("ALTER TABLE DefFiles RENAME TO DefFilesProc"));
            }
            tx.Commit();
        }
        done = true;
    } catch (const db::DbError& e) {
        failure = e.Message();
    }
    DefFiles->Close();
    if (!done) {
        try {
            Customer->Cancel();
            Customer->Close();
            Customer->Open();
        } catch (const db::DbError&) {
        }
        if (!Quiet)
            MsgBox(QStringLiteral("The default files could not be installed; the previous ones are kept.\n") + failure,
                   AppTitle, MB_ICONERROR);
    }
    LoadSuspended = suspended;
    if (Customer->Active()) {
        Customer->First();
        Customer->ReleaseRecordLocks();
    }
}

void TData1::installDefaultFiles(const QString& table)
{
    DefFiles->Close();
    DefFiles->SetTableName(table);
    DefFiles->Open();
    for (DefFiles->First(); !DefFiles->Eof(); DefFiles->Next()) {
        QString name = DefFiles->FieldByName(kFieldNameCust).AsString();
        const int type = DefFiles->FieldByName(kFieldPanelType).AsInteger();
        if (type == 11) {
            const bool usFile = name.startsWith(QLatin1String("%U"));
            if (usFile != USEdition)
                continue;
            if (usFile)
                name = name.mid(2);
        }
        if (type == 10 && HybridDefaultsExcluded && name.contains(QLatin1String("hybrid"), Qt::CaseInsensitive))
            continue;
        Customer->Append();
        Customer->FieldByName(kFieldNameCust).SetAsString(name);
        Customer->FieldByName(kFieldPanelType).SetValue(DefFiles->Value(kFieldPanelType));
        Customer->FieldByName(kDefault).SetAsBoolean(true);
        Customer->FieldByName(kImage).SetValue(DefFiles->Value(QStringLiteral("HexPar")));
        Customer->FieldByName(kNames).SetValue(DefFiles->Value(kNames));
        Customer->FieldByName(kFieldVersion).SetValue(DefFiles->Value(kFieldVersion));
        Customer->FieldByName(QStringLiteral("comment")).SetValue(DefFiles->Value(QStringLiteral("Comment")));
        Customer->FieldByName(QStringLiteral("DialGSM")).SetValue(DefFiles->Value(QStringLiteral("DialGSM")));
        Customer->FieldByName(QStringLiteral("DialDly")).SetAsString(QStringLiteral("30"));
        Customer->FieldByName(kFieldIdLib).SetAsInteger(1);
        // Saved as any file is: a file without a name is reported as untitled. It is stored all
        // the same, so that the delivery stays complete.
        if (name.isEmpty())
            MsgBox(MsgText(24), mainCaption(), MB_ICONINFORMATION);
        QString why;
        switch (postWithRetries(&why)) {
        case PostOutcome::Stored:
            break;
        case PostOutcome::NameTaken:
            // A second default file of the same name: the first one stays.
            ShowMsg(63);
            Customer->Cancel();
            break;
        case PostOutcome::Failed:
            throw db::DbError(db::DbErrorKind::Sql, why);
        }
    }
    DefFiles->Close();
}

}  // namespace pravel
