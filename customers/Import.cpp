/*
 * Turns export files of the older formats into customer records of the current library.
 * ReadExpFile and ReadLibKey just decode bytes; CreateImportedCustomer does the storing through
 * the shared Data1: it locks the library, looks for a duplicate in CustQ, asks the passcode if
 * told to, then fills Customer and the data blocks and saves. ImportLibFile checks the head and
 * the passcode once, then ImportLibraryFiles decodes and stores the numbered files under an
 * ImportLibraryView. g_libraryView points to the view in force, so that CreateImportedCustomer can
 * lift it before a Save As.
 */
#include "customers/Import.h"

#include "customers/CustDialog.h"
#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "customers/MsgTable.h"
#include "foundation/Messages.h"
#include "foundation/Services.h"
#include "foundation/StartupValues.h"
#include "foundation/scramble/ScrambleText.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace pravel {

namespace {

// ".exp": a text head of at most this many bytes, the image and the customer record.
constexpr int kHeadBytes = 140;
constexpr int kExpImage = 512;
constexpr int kExpRecord = 1267;
// Ends with the dial delay, the last field read (1068 + 4 = 1072). ReadExpFile leaves the record's
// remaining bytes as they are and reads none of them.
constexpr int kExpScrambled = 1072;
constexpr int kExpNames = 15;
constexpr int kExpNameSlot = 17;
constexpr int kExpNameWidth = 35;
constexpr quint8 kFirstByteShift = 17;

// ".lib": positions (0-based) in the unscrambled key text.
constexpr int kLibPasscodeAt = 10;
constexpr int kLibMarkerAt = 18;
const QByteArray kLibMarker = QByteArrayLiteral("Long to Hide Passcode");
// The marker's end: it starts at 18 and is 21 bytes long, 18 + 21 = 39.
constexpr int kLibKeyMinimum = 39;

constexpr int kDefaultDialDelay = 30;

QString caption()
{
    if (QWidget* main = MainFormWidget())
        return main->windowTitle();
    return AppTitle;
}

// The text from offset up to its first NUL, within the slot.
QByteArray slotText(const QByteArray& record, int offset, int slot)
{
    const QByteArray bytes = record.mid(offset, slot);
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

QString text(const QByteArray& bytes)
{
    // The code page argument 0 is the one acceptUnreadable passes to UnreadableDetails, so the
    // check and this conversion must keep the same value.
    return ToUnicode(bytes, 0);
}

int dialDelay(const QByteArray& field)
{
    bool ok = false;
    const int value = QString::fromLatin1(field).trimmed().toInt(&ok);
    // Zero is a valid delay. An empty field, a negative number or text that is no number gives 30.
    return ok && value >= 0 ? value : kDefaultDialDelay;
}

// Looks for a file of the current library that the import would take the place of: by name,
// case aside, or a default file shown under that name. Its key, or 0.
int duplicateOf(const QString& name, bool* isDefault)
{
    // Searches CustQ and not Customer, so the record the user has open does not move. The caller
    // must have filtered CustQ to the current library first.
    db::DataSet* files = Data1->CustQ;
    const db::Bookmark mark = files->GetBookmark();
    bool found = files->Locate(kFieldNameCust, name, {.caseInsensitive = true});
    if (!found) {
        int shownAs = 0;
        const db::Field& fileName = files->FieldByName(kFieldNameCust);
        const db::Field& def = files->FieldByName(QStringLiteral("Default"));
        const QLocale locale;
        // A default file can be displayed under a name other than the stored one, so the displayed
        // text is compared here, which Locate does not do. The shownAs == 0 test keeps the first
        // match.
        files->ForEachRecord([&] {
            if (shownAs == 0 && def.AsBoolean() &&
                QString::localeAwareCompare(locale.toLower(fileName.DisplayText()), locale.toLower(name)) == 0)
                shownAs = files->FieldByName(kFieldIdCust).AsInteger();
        });
        found = shownAs != 0 && files->Locate(kFieldIdCust, shownAs);
    }
    // Without a match CustQ goes back to where it stood and *isDefault is not written; with one,
    // CustQ stays on the file found.
    if (!found) {
        files->ReturnTo(mark);
        return 0;
    }
    *isDefault = files->FieldByName(QStringLiteral("Default")).AsBoolean();
    return files->FieldByName(kFieldIdCust).AsInteger();
}

void fillBlocks(const ImportFields& f)
{
    TDataInfo* image = Data1->ParData;
    // Allocating with a fill value first gives a short import a defined rest: zeros in the image,
    // spaces in the names. The copy stops at the smaller of the two sizes, so a longer import is
    // cut and cannot run past the block.
    image->Allocate(image->Length(), 0);
    std::memcpy(image->Bytes(), f.image.constData(), size_t(std::min<qsizetype>(f.image.size(), image->ByteCount())));
    image->SetModified(true);

    TDataInfo* names = Data1->Names;
    names->Allocate(names->Length(), ' ');
    std::memcpy(names->Bytes(), f.names.constData(), size_t(std::min<qsizetype>(f.names.size(), names->ByteCount())));
    names->SetModified(true);

    TDataInfo* log = Data1->Log;
    // The log is cut to whole records: 25 bytes with a record length of 10 keep 20. The lower
    // bound of 1 avoids a division by zero.
    const int recordLength = std::max(log->RecordLength(), 1);
    log->SetBuffer(f.log.left(f.log.size() / recordLength * recordLength));
    log->SetModified(true);
}

void setFields(db::DataSet* customer, const ImportFields& f)
{
    customer->FieldByName(kFieldIdLib).SetAsInteger(Data1->CurLibId);
    customer->FieldByName(kFieldNameCust).SetAsString(text(f.fileName));
    customer->FieldByName(QStringLiteral("phone")).SetAsString(text(f.telephone));
    customer->FieldByName(kFieldVersion).SetAsString(text(f.version));
    customer->FieldByName(QStringLiteral("comment")).SetAsString(text(f.comment));
    customer->FieldByName(QStringLiteral("DialDly")).SetAsString(QString::number(dialDelay(f.dialDelay)));
    customer->FieldByName(kFieldPanelType).SetAsInteger(f.panelType);
    customer->FieldByName(QStringLiteral("DialGSM")).SetAsBoolean(f.cellular == "TRUE");
    customer->FieldByName(QStringLiteral("Default")).SetAsBoolean(false);
    // A log time of 0 means there is none to store. Like the empty details below, it leaves the
    // field as it is, which matters when the import goes into an untitled record that already has
    // values.
    if (const qint32 logTime = LogTimeFromText(f.logTime))
        customer->FieldByName(QStringLiteral("LogDT")).SetAsInteger(logTime);
    if (!f.city.isEmpty())
        customer->FieldByName(QStringLiteral("City")).SetAsString(text(f.city));
    if (!f.address.isEmpty())
        customer->FieldByName(QStringLiteral("Address")).SetAsString(text(f.address));
    if (!f.email.isEmpty())
        customer->FieldByName(QStringLiteral("EMail")).SetAsString(text(f.email));
}

// The details that are no text of the installation's code page (a file of an installation with
// another one): a name is never stored otherwise than it was written, so that two files are not
// taken for one another; for the other details the installer may take what can be read. True
// when the import goes on.
bool acceptUnreadable(const ImportFields& f)
{
    // Runs before anything is locked or changed, so a refusal needs no undoing. An unreadable file
    // name ends the import without a choice; other unreadable fields leave the decision to the
    // user.
    const QStringList unreadable = UnreadableDetails(f, 0);
    if (unreadable.isEmpty())
        return true;
    const QString fields = unreadable.join(QStringLiteral(", "));
    const QString codePage = QString::number(SystemCodePage());
    if (unreadable.contains(DetailCaption(&ImportFields::fileName))) {
        MsgBox(QStringLiteral("The file cannot be imported: the code page of this installation (%1) cannot read every "
                              "character of these fields: %2.")
                   .arg(codePage, fields),
               caption(), MB_ICONINFORMATION);
        return false;
    }
    return MsgBox(FillMsg(QStringLiteral("The code page of this installation (%1) cannot read every character of these "
                                         "fields of the file '?': %2. What it cannot read would be lost. Do you want to "
                                         "import the file all the same?")
                              .arg(codePage, fields),
                          text(f.fileName)),
                  caption(), MB_YESNO | MB_ICONQUESTION) == mrYes;
}

ImportLibraryView* g_libraryView = nullptr;

}  // namespace

ImportLibraryView::ImportLibraryView()
{
    db::DataSet* customer = Data1 ? Data1->Customer : nullptr;
    // The view stays inactive when there is no browsing table, no current library or another view
    // already in force. Then Lift does nothing, so a nested view cannot save the outer view's
    // filter as if it were the user's.
    if (!customer || !customer->Active() || customer->State() != db::DataSetState::Browse || Data1->CurLibId == 0 ||
        g_libraryView)
        return;
    filter_ = customer->Filter();
    filtered_ = customer->Filtered();
    // Remembered before the filter is set, since filtering may hide this record and move the
    // table. 0 stands for an empty table.
    openFile_ = customer->IsEmpty() ? 0 : customer->FieldByName(kFieldIdCust).AsInteger();
    LoadPause pause;
    customer->SetFilter(QStringLiteral("id_lib=%1").arg(Data1->CurLibId));
    customer->SetFiltered(true);
    active_ = true;
    g_libraryView = this;
}

ImportLibraryView::~ImportLibraryView()
{
    // An exception leaving a destructor would end the program, so a database error is dropped
    // here. Code that needs to know of it calls Lift itself.
    try {
        Lift();
    } catch (const db::DbError&) {
    }
}

void ImportLibraryView::Lift()
{
    if (!active_)
        return;
    // Cleared before the table is touched, so a second call, such as the destructor's after an
    // explicit Lift, does nothing.
    active_ = false;
    g_libraryView = nullptr;
    db::DataSet* customer = Data1->Customer;
    if (customer->State() != db::DataSetState::Browse)
        customer->Cancel();
    const int current = customer->IsEmpty() ? 0 : customer->FieldByName(kFieldIdCust).AsInteger();
    LoadPause pause;
    customer->SetFiltered(filtered_);
    customer->SetFilter(filter_);
    // The record current under the filter has precedence, which keeps a freshly imported file
    // current. The file open at the start is looked up only when there is no such record or it
    // cannot be found.
    if (!(current != 0 && customer->Locate(kFieldIdCust, current)) && openFile_ != 0)
        customer->Locate(kFieldIdCust, openFile_);
}

bool PanelTypeListed(int panelType)
{
    if (!Data1 || !Data1->Data.IsOpen())
        return false;
    // The query yields 1 for a listed type; without a row the value is invalid, and that is the
    // answer.
    return Data1->Data.Scalar(QStringLiteral("SELECT 1 FROM CPPar WHERE Id_type = ?"), {panelType}).isValid();
}

// --- the older formats ---------------------------------------------------------------------------

bool ReadExpFile(const QByteArray& bytes, ImportFields& f)
{
    QByteArray head = bytes.left(kHeadBytes);
    head.append(QByteArray(kHeadBytes - head.size(), ' '));
    // The head is text up to the first line feed, which must lie within 140 bytes. With the line
    // feed at 100 the image starts at 101, and the file needs at least 101 + 512 + 1267 = 1880
    // bytes. Further bytes are ignored.
    const qsizetype lineFeed = head.indexOf('\n');
    if (lineFeed < 0 || (!head.contains(" RF") && !head.contains(" RH")))
        return false;
    const qsizetype h = lineFeed + 1;
    if (bytes.size() < h + kExpImage + kExpRecord)
        return false;
    QByteArray record = bytes.mid(h + kExpImage, kExpRecord);
    auto* r = reinterpret_cast<quint8*>(record.data());
    // The first byte is unscrambled alone because its plain value selects where in the key the
    // rest begins. From there the key runs on cyclically, one step for each byte. A stored 0xFF
    // stands for zero and bypasses the subtraction, but still uses up its key step, else
    // everything after it would be read wrongly.
    r[0] = quint8(r[0] - kFirstByteShift);
    std::size_t p = r[0] % kScrambleKeyLength;
    for (int k = 1; k < kExpScrambled; ++k) {
        r[k] = r[k] == 0xFF ? 0 : quint8(r[k] - kScrambleKey[p]);
        p = (p + 1) % kScrambleKeyLength;
    }

    // Reset only after all checks, so a rejected file leaves the caller's fields untouched. It
    // also clears whatever this format does not supply.
    f = ImportFields();
    f.passcode = slotText(record, 780, 11);
    f.panelType = 2;
    f.fileName = slotText(record, 0, 42);
    f.telephone = slotText(record, 42, 26);
    const quint8 b = r[1063];
    // The version is built from hexadecimal digits: a byte 0x0A and a word 0x3120 give "H0A S203",
    // the word's last two digits followed by its first. Padding to four digits keeps these
    // positions fixed for small values.
    const QByteArray v = QByteArray::number(qFromLittleEndian<quint16>(r + 1064), 16).toUpper().rightJustified(4, '0');
    f.version = "H" + QByteArray::number(b, 16).toUpper().rightJustified(2, '0') + " S" + v.mid(2, 2) + v.left(1);
    // The comment lies in three adjoining slots (68, 137 and 206, up to the passcode at 780). Each
    // ends at its own NUL, so they are cut separately and then joined.
    f.comment = slotText(record, 68, 69) + slotText(record, 137, 69) + slotText(record, 206, 574);
    f.dialDelay = slotText(record, 1068, 4);
    f.image = bytes.mid(h, kExpImage);
    // Names move from 17-byte slots to 35-byte columns padded with spaces: the third comes from
    // 791 + 34 = 825 and goes to 70. A replacement of equal length keeps the block at 15 * 35 =
    // 525 bytes.
    f.names = QByteArray(kExpNames * kExpNameWidth, ' ');
    for (int k = 0; k < kExpNames; ++k) {
        const QByteArray name = slotText(record, 791 + kExpNameSlot * k, kExpNameSlot);
        f.names.replace(kExpNameWidth * k, name.size(), name);
    }
    return true;
}

bool ReadLibKey(const QByteArray& bytes, QByteArray* passcode)
{
    const QByteArray head = bytes.left(kHeadBytes);
    const qsizetype lineFeed = head.indexOf('\n');
    if (lineFeed < 0)
        return false;
    QByteArray key = head.mid(lineFeed + 1);
    // The passcode and the marker lie at fixed places: a shorter key holds neither.
    if (key.size() < kLibKeyMinimum)
        return false;
    // The key is unscrambled in a copy, and the marker then proves both the format and the
    // unscrambling. *passcode is written only after that; a null pointer asks for the check alone.
    ScrambleText(reinterpret_cast<std::uint8_t*>(key.data()), size_t(key.size()), false);
    if (key.mid(kLibMarkerAt, kLibMarker.size()) != kLibMarker)
        return false;
    if (passcode)
        *passcode = key.mid(kLibPasscodeAt, 6);
    return true;
}

QStringList LibraryMemberFiles(const QString& libPath)
{
    const QFileInfo lib(libPath);
    const QString base = lib.completeBaseName();
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    QList<QPair<qulonglong, QString>> numbered;
    const QDir folder = lib.absoluteDir();
    for (const QFileInfo& entry : folder.entryInfoList({base + QStringLiteral(".*")}, QDir::Files, QDir::Unsorted)) {
        // The pattern also finds names with a further dot: for base "A" it matches "A.B.1", whose
        // base is "A.B", and this test drops it.
        if (entry.completeBaseName().compare(base, Qt::CaseInsensitive) != 0)
            continue;
        const QString extension = entry.suffix();
        if (number.match(extension).hasMatch())
            numbered.append({extension.toULongLong(), entry.absoluteFilePath()});
    }
    // Sorted by number, so 2 comes before 10, which sorting by name would reverse. Equal numbers
    // such as "1" and "01" fall back to the path.
    std::sort(numbered.begin(), numbered.end());
    QStringList files;
    for (const auto& entry : numbered)
        files.append(entry.second);
    return files;
}

// --- storing ------------------------------------------------------------------------------------

bool CreateImportedCustomer(const ImportFields& f, bool askPasscode, const ImportHooks& hooks)
{
    if (!Data1 || !Data1->Customer || !Data1->Customer->Active())
        return false;
    if (!acceptUnreadable(f))
        return false;
    // Save As may store the file in any library.
    if (f.fileName.isEmpty() && g_libraryView)
        g_libraryView->Lift();
    db::DataSet* customer = Data1->Customer;
    db::DataSet* libraries = Data1->Librarys;
    // Taken after a possible Lift, which moves the table. The import returns here when the file is
    // not stored.
    const db::Bookmark mark = customer->GetBookmark();
    const auto releaseLibrary = [libraries] { libraries->ReleaseRecordLocks(); };

    // Limits the duplicate search to the current library: the same name in another library is no
    // conflict.
    Data1->CustQ->SetFilter(QStringLiteral("id_lib=%1").arg(Data1->CurLibId));
    Data1->CustQ->SetFiltered(true);
    Data1->ReopenDataSet(Data1->CustQ);
    bool held = false;
    try {
        // The lock is tried only when a library is current and its record is found. Either failing
        // shows the same message as a lock held by another user.
        held = Data1->CurLibId != 0 && libraries->Locate(kFieldIdLib, Data1->CurLibId) && libraries->LockRecord();
    } catch (const db::DbError& e) {
        // Only another holder is another user; a database that cannot take the lock (a full
        // disk) is told by its cause.
        if (e.Kind() != db::DbErrorKind::Locked && e.Kind() != db::DbErrorKind::Busy) {
            releaseLibrary();
            throw;
        }
        held = false;
    }
    if (!held) {
        Data1->ShowMsg(64);
        releaseLibrary();
        return false;
    }

    const QString name = text(f.fileName);
    int replaced = 0;
    if (!name.isEmpty()) {
        bool isDefault = false;
        replaced = duplicateOf(name, &isDefault);
        // A default file is never replaced, so the user is told and not asked. For an ordinary
        // duplicate, anything but Yes ends the import before the customer table is touched.
        if (replaced != 0 && isDefault) {
            MsgBox(FillMsg(MsgText(13), name), caption(), MB_ICONINFORMATION);
            releaseLibrary();
            return false;
        }
        if (replaced != 0 && MsgBox(FillMsg(MsgText(11), name), caption(), MB_YESNO | MB_ICONQUESTION) != mrYes) {
            releaseLibrary();
            return false;
        }
    }
    // A true answer from AskPasscode stops the import.
    if (askPasscode && Data1->AskPasscode(MsgText(40), text(f.passcode))) {
        releaseLibrary();
        return false;
    }

    bool stored = false;
    try {
        // A new file not yet named takes the import in its own record.
        const bool intoUntitled = Data1->Untitled && customer->State() == db::DataSetState::Insert;
        if (!intoUntitled) {
            if (customer->State() != db::DataSetState::Browse)
                customer->Cancel();
            customer->Append();
        }
        setFields(customer, f);
        // The panel type is selected first; fillBlocks then takes the block lengths as they stand.
        Data1->SelectCPType(f.panelType, text(f.version));
        fillBlocks(f);
        // Without a name there was no duplicate search, so the saveAs hook names and saves the
        // file. An empty hook counts as not stored.
        if (name.isEmpty())
            stored = hooks.saveAs && hooks.saveAs();
        else
            stored = replaced ? Data1->ReplaceCustomerFile(replaced) : Data1->SaveCustomerFile();
    } catch (const db::DbError&) {
        // The half-filled record is discarded and the library released before the error goes on to
        // the caller.
        if (customer->State() != db::DataSetState::Browse)
            customer->Cancel();
        releaseLibrary();
        throw;
    }
    if (!stored) {
        if (customer->State() != db::DataSetState::Browse)
            customer->Cancel();
        LoadPause pause;
        customer->ReturnTo(mark);
    }
    releaseLibrary();
    return stored;
}

// --- libraries ----------------------------------------------------------------------------------

int ImportLibraryFiles(const QString& libPath, const LibraryImport& import)
{
    const QStringList files = LibraryMemberFiles(libPath);
    // Its destructor restores the listing on every way out, a database error thrown while storing
    // included.
    ImportLibraryView view;
    int stored = 0;
    for (int i = 0; i < files.size(); ++i) {
        if (import.progress && !import.progress(i, int(files.size()), files[i]))
            break;
        QFile file(files[i]);
        if (!file.open(QIODevice::ReadOnly)) {
            if (import.failed)
                import.failed(files[i], file.errorString());
            // An unreadable file ends the whole import, while one of the wrong format is reported
            // and skipped. Files stored before either stay.
            break;
        }
        ImportFields fields;
        if (!ReadExpFile(file.readAll(), fields)) {
            Data1->ShowMsg(49);
            continue;
        }
        // The library passcode stands for all its files.
        if (CreateImportedCustomer(fields, false, import.hooks))
            ++stored;
    }
    // The closing call reports the total as done, also after an early stop, and its answer is
    // ignored. Of three files with the second in the wrong format, progress gets 0, 1, 2 and then
    // 3 of 3, and the result is 2.
    if (import.progress)
        import.progress(int(files.size()), int(files.size()), QString());
    return stored;
}

bool ImportLibFile(const QString& libPath, const QByteArray& head, const LibraryImport& import)
{
    QByteArray passcode;
    if (!ReadLibKey(head, &passcode)) {
        Data1->ShowMsg(49);
        return false;
    }
    // Asked once, before any numbered file is opened; a true answer ends the import with nothing
    // stored.
    if (Data1->AskPasscode(MsgText(40), text(passcode)))
        return false;
    return ImportLibraryFiles(libPath, import) > 0;
}

}  // namespace pravel
