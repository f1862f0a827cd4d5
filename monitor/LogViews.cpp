/*
 * Takes a log view from showing to printing: it decodes the raw log of the open file into rows of
 * fixed size, stores them in the log map's row block and has the grid reread that block. Showing,
 * activation and a reconvert request all lead through FormActivate to convert, which calls
 * Prepare, then Decode for each counted record, DecodeNote for each note row, and Finish. The two
 * window classes supply those steps with their own names, event lists and decoders. The convert_
 * flag, the conversions_ counter and printing_ are shared by these paths and decide whether a
 * request converts.
 */
#include "monitor/LogViews.h"

#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "foundation/ColGrid.h"
#include "foundation/DynForm.h"
#include "foundation/FormLoader.h"
#include "foundation/Messages.h"
#include "foundation/PrintHelpers.h"
#include "foundation/StartupValues.h"
#include "foundation/Utils.h"
#include "foundation/Services.h"
#include "link/LinkServices.h"
#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace pravel {

namespace {

// Looks a component up by module and object name. A component of another class comes back as null
// through the cast, so callers test the result before using it.
template <typename T>
T* mapComponent(const char* map, const char* name)
{
    return qobject_cast<T*>(FindModuleComponent(FindParamModule(QLatin1String(map)), QLatin1String(name)));
}

TDataInfo* rowBlock()
{
    return mapComponent<TDataInfo>("ParamLog", "LogV");
}

// Null unless the customer table is active and holds a record. Callers then carry on as for a file
// with no version and no upload stamp.
db::DataSet* openCustomer()
{
    if (!Data1 || !Data1->Customer || !Data1->Customer->Active() || Data1->Customer->IsEmpty())
        return nullptr;
    return Data1->Customer;
}

QWidget* mainWindow()
{
    MainWindowServices* main = MainWindowService();
    return main ? main->MainWidget() : nullptr;
}

QString mainCaption()
{
    const LinkWindowServices* window = LinkWindowService();
    return window ? window->Caption() : QString();
}

void closePreviewWindow()
{
    // The list is returned by value, so closing a window inside the loop does not disturb the
    // iteration.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("frmPreview") && w->isVisible())
            w->close();
    }
}

}  // namespace

// --- the shared window ---------------------------------------------------------------------------

LogViewForm::LogViewForm(const QString& registryName, int rowBytes, QWidget* parent)
    : TCustDialog(parent), name_(registryName), rowBytes_(rowBytes)
{
    setObjectName(registryName);
}

// The report's source is a plain pointer to this view, so it must be withdrawn here or it would
// outlive the window. Another view's registration is left alone.
LogViewForm::~LogViewForm()
{
    if (CurrentLogListSource() == this)
        SetLogListSource(nullptr);
}

// A derived constructor puts its own handlers into the table before calling this, because LoadForm
// receives the table once and the common handlers are added just before that.
LoadedForm LogViewForm::LoadView(const QString& resource, HandlerTable& handlers)
{
    Handle(handlers, QStringLiteral("PreviewClick"), &LogViewForm::PreviewClick);
    Handle(handlers, QStringLiteral("stdCloseBtnClick"), &LogViewForm::stdCloseBtnClick);
    LoadedForm form = LoadForm(resource, handlers);
    Log = form.Get<TParamGrid>(QStringLiteral("Log"));
    Preview = form.Get<QPushButton>(QStringLiteral("Preview"));
    Print = form.Get<QPushButton>(QStringLiteral("Print"));
    stdCloseBtn = form.Get<QPushButton>(QStringLiteral("stdCloseBtn"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    return form;
}

int LogViewForm::RowCount() const
{
    return Log ? Log->RowCount() : 0;
}

int LogViewForm::ColumnCount() const
{
    return Log ? Log->ColCount() : 0;
}

QString LogViewForm::Cell(int column, int row) const
{
    return Log ? Log->GetEditText(column, row) : QString();
}

QString LogViewForm::Caption() const
{
    return windowTitle();
}

// Length of the title saved at showing, before convert appended anything. With a 9-character
// title, the " - Log Uploaded:" part of Caption() starts at index 9.
int LogViewForm::BaseCaptionLength() const
{
    return int(savedCaption_.size());
}

StringList LogViewForm::FormList(const char* name, bool range) const
{
    const auto* p = findChild<TParameter*>(QLatin1String(name));
    if (!p)
        return StringList();
    return range ? p->Range() : p->LookUpList();
}

// Cuts the line at its last '=', so that text which itself contains one survives: "Unknown event
// ?=5" gives "Unknown event ?", and "A=B=3" gives "A=B". A line without '=' is used whole.
QString LogViewForm::UnknownEventText() const
{
    const StringList lines = FormList("Unknown");
    if (lines.IsEmpty())
        return QStringLiteral("Unknown event ?");
    const QString line = lines[0];
    const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

void LogViewForm::SetEventList(TParameter* column, const StringList& list)
{
    if (column)
        column->SetLookUpList(list);
}

int LogViewForm::CustomerPanelType()
{
    return Data1 ? Data1->CPType : 0;
}

QString LogViewForm::CustomerVersion()
{
    db::DataSet* customer = openCustomer();
    return customer ? customer->FieldByName(kFieldVersion).AsString() : QString();
}

QString LogViewForm::UploadStampText(qint32 packed)
{
    // Zero means no stamp; the empty result makes convert leave the upload part out of the
    // caption.
    if (packed == 0)
        return QString();
    const QDateTime moment = FromDosDateTime(packed);
    QString format = ListDateTimeFormat;
    if (format.isEmpty())
        format = QStringLiteral("dd/MM/yyyy HH:mm:ss");
    // The stamp is shown to the minute: a format with seconds loses them, one without keeps all.
    if (format.endsWith(QLatin1String(":ss")))
        format.chop(3);
    return moment.toString(format);
}

// The title is saved here because each conversion rebuilds the caption from it; appending to the
// current title would pile up stamps.
void LogViewForm::FormShow()
{
    savedCaption_ = windowTitle();
    convert_ = true;
    emptyTold_ = false;
    // A window shown without being activated (another window keeps the focus) shows its rows too.
    convertSoon();
}

// A hidden view only stores the flag. A visible one also queues a conversion, because a window
// that is already active gets no activation event from activateWindow.
void LogViewForm::SetReconvert(bool on)
{
    convert_ = on;
    if (!on || !isVisible())
        return;
    emptyTold_ = false;
    raise();
    activateWindow();
    convertSoon();
}

void LogViewForm::convertSoon()
{
    QPointer<LogViewForm> self(this);
    // The count is taken at queuing time. If it is 4 now and an activation converts first, it
    // reads 5 when the timer fires and the queued run is dropped.
    const quint64 seen = conversions_;
    QTimer::singleShot(0, this, [self, seen] {
        // An activation that converted meanwhile showed the rows already.
        if (self && self->isVisible() && self->convert_ && self->conversions_ == seen)
            self->Guarded(QStringLiteral("FormActivate"), [&] { self->FormActivate(); });
    });
}

bool LogViewForm::event(QEvent* e)
{
    const bool handled = TCustDialog::event(e);
    if (e->type() == QEvent::WindowActivate && convert_ && isVisible())
        Guarded(QStringLiteral("FormActivate"), [this] { FormActivate(); });
    return handled;
}

// While printing the flag stays as it is, so a pending conversion is still due at a later
// activation and the rows do not change under the report. For a view that converts once, the flag
// is cleared before convert, so an activation arriving during the conversion does not start a
// second one.
void LogViewForm::FormActivate()
{
    if (!convert_ || printing_)
        return;
    if (ConvertsOnce())
        convert_ = false;
    convert();
}

void LogViewForm::convert()
{
    TDataInfo* raw = Data1 ? Data1->Log : nullptr;
    TDataInfo* rows = rowBlock();
    if (!raw || !rows || !Log)
        return;
    ++conversions_;

    qint32 stamp = 0;
    if (db::DataSet* customer = openCustomer())
        stamp = customer->FieldByName(QStringLiteral("LogDT")).AsInteger();
    QString caption = savedCaption_;
    const QString when = UploadStampText(stamp);
    if (!when.isEmpty())
        caption += QStringLiteral(" - ") + QStringLiteral("Log Uploaded:") + QLatin1Char(' ') + when;
    caption += CaptionSuffix();
    setWindowTitle(caption);

    // At least 1, since it is the divisor below. With 5-byte records, a stated length of 10 and 23
    // bytes present, min(10, 23 / 5) gives 4 records.
    const int recordLength = std::max(raw->RecordLength(), 1);
    // Only whole records are decoded; a ragged tail is not read.
    const int records = raw->HasBuffer() ? int(std::min<qint64>(raw->Length(), raw->ByteCount() / recordLength)) : 0;
    int count = records;
    Prepare(*raw, count);
    // Prepare may only lower the count: the buffer is sized for the whole records found, and a
    // higher count would read and write past the data.
    count = std::clamp(count, 0, records);

    const int notes = NoteRows();
    QByteArray buffer(qsizetype(records + notes) * rowBytes_, '\0');
    const QByteArray source = raw->Buffer();
    const auto* record = reinterpret_cast<const uchar*>(source.constData());
    auto* row = reinterpret_cast<uchar*>(buffer.data());
    int kept = 0;
    // The target slot follows the kept rows, not the record index, so a rejected record leaves no
    // gap: if record 1 of 0 to 2 is rejected, record 2 lands in row 1. The slot is zeroed each
    // time because a rejected decode may have left bytes in it.
    for (int i = 0; i < count; ++i) {
        uchar* target = row + qsizetype(kept) * rowBytes_;
        std::fill_n(target, rowBytes_, uchar(0));
        if (Decode(record + qsizetype(i) * recordLength, recordLength, target))
            ++kept;
    }
    for (int i = 0; i < notes; ++i) {
        uchar* target = row + qsizetype(kept) * rowBytes_;
        std::fill_n(target, rowBytes_, uchar(0));
        DecodeNote(i, target);
        ++kept;
    }
    Finish();

    // The block must describe the new rows before the grid rereads it: record length and row count
    // are set to match the buffer, which is cut to the kept rows.
    rows->ReleaseBuffer();
    rows->SetRecordLength(rowBytes_);
    rows->SetLength(kept);
    rows->SetBuffer(buffer.left(qsizetype(kept) * rowBytes_));
    rows_ = kept;
    // Records were there but none became a row, for example a Tarsel log whose single record is
    // the format marker.
    if (kept == 0 && records > 0) {
        showEmpty();
        return;
    }

    Log->setRowCount(kept);
    Log->SetRow(1);
    Log->SetText();
    // The vertical scroll bar shows only when the rows do not fit.
    Log->AdjCellArea(false);
    // A short log leaves the grid its full height, as a list on paper leaves the rest blank.
    Log->setMaximumHeight(QWIDGETSIZE_MAX);
}

void LogViewForm::showEmpty()
{
    // No row of the last log stays on screen under the new file and date.
    Log->setRowCount(0);
    Log->SetText();
    Log->setMaximumHeight(QWIDGETSIZE_MAX);
    // Told once per View Log: the Tarsel view converts at every activation, and the box's closing
    // activates the view again.
    if (emptyTold_)
        return;
    // Set before the box opens, because the activation that follows its closing can come back
    // here.
    emptyTold_ = true;
    MsgBox(MessageOr(52, QStringLiteral("The log is empty!")), mainCaption(), MB_ICONINFORMATION);
}

// Serves both buttons: the sender decides between printing and preview. The main window is
// disabled while the printer callback runs, and printing_ blocks a second click as well as
// conversions.
void LogViewForm::PreviewClick(QObject* sender)
{
    if (printing_ || !CheckPrinter())
        return;
    const LogListPrinter& printer = CurrentLogListPrinter();
    if (!printer)
        return;
    const bool print = sender == Print;
    printing_ = true;
    QWidget* main = mainWindow();
    if (main)
        main->setEnabled(false);
    // The view may be destroyed while the callback runs, so members are touched afterwards only if
    // this pointer still holds. The main window is enabled again in either case.
    QPointer<LogViewForm> self(this);
    // The view stays in the top band: the preview window is a top window of its own and the
    // print dialog belongs to the view, so both come in front of it.
    SetLogListSource(this);
    Guarded(QStringLiteral("PreviewClick"), [&] { printer(this, print); });
    if (self && CurrentLogListSource() == this)
        SetLogListSource(nullptr);
    if (main)
        main->setEnabled(true);
    if (self)
        printing_ = false;
}

void LogViewForm::stdCloseBtnClick(QObject*)
{
    close();
}

// Deletion is deferred, not immediate, because the base class's FormClose and the caller still use
// the object after this point.
int LogViewForm::FormClose(int requested)
{
    setWindowTitle(savedCaption_);
    closePreviewWindow();
    // The next View Log builds the window anew.
    deleteLater();
    return TCustDialog::FormClose(requested);
}

// --- Tarsel family and type 3 ---------------------------------------------------------------------

TlgvTarsel_2::TlgvTarsel_2(QWidget* parent) : LogViewForm(QStringLiteral("lgvTarsel_2"), kTarselRowBytes, parent)
{
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("cbLogOrderClick"), &TlgvTarsel_2::cbLogOrderClick);
    const LoadedForm form = LoadView(QStringLiteral(":/forms/lgvTarsel_2.form"), handlers);
    cbLogOrder = form.Get<QCheckBox>(QStringLiteral("cbLogOrder"));
    lists_.type24 = FormList("Type24");
    lists_.type25 = FormList("Type25");
    lists_.type30 = FormList("Type30");
    lists_.type31 = FormList("Type31");
    lists_.range24 = FormList("Type24", true);
    lists_.range25 = FormList("Type25", true);
    lists_.range31 = FormList("Type31", true);
    lists_.unknown = UnknownEventText();
    // The decoder keeps a pointer to the member, so lists_ must stay in place as long as the
    // decoder is used; both belong to this window.
    decoder_.lists = &lists_;
}

void TlgvTarsel_2::FormShow()
{
    LogViewForm::FormShow();
    cbLogOrder->hide();
}

// Converts at once instead of waiting for the queued run, which then finds the conversion count
// changed and drops out.
void TlgvTarsel_2::cbLogOrderClick(QObject*)
{
    SetReconvert(true);
    FormActivate();
}

// Collects the names afresh for each conversion. The lists are emptied first, so without an open
// programming screen or a Zones grid the rows get no names rather than old ones.
void TlgvTarsel_2::readNames()
{
    decoder_.userNames.clear();
    decoder_.zoneNames.clear();
    // The names the installer gave on the programming screen of the family that is open.
    const char* map = "ParameterTarsel";
    QWidget* screen = DynFormInstance(QStringLiteral("panTarsel_2"));
    if (!screen) {
        screen = DynFormInstance(QStringLiteral("panDravon_3"));
        map = "ParameterDravon";
    }
    if (!screen)
        return;
    auto* users = qobject_cast<TParamGrid*>(DynFormControl(screen, QStringLiteral("Users")));
    auto* zones = qobject_cast<TParamGrid*>(DynFormControl(screen, QStringLiteral("Zones")));
    auto* descriptor = mapComponent<TParameter>(map, "ZoLCD");
    if (!zones)
        return;
    // Grid row 0 is skipped, so a Zones grid of 17 rows gives zones 1 to 16 at indexes 0 to 15. A
    // zone whose descriptor value is 0 still adds an empty text; leaving it out would shift the
    // names of all later zones.
    for (int i = 0; i < zones->RowCount() - 1; ++i) {
        if (users && i + 1 < users->RowCount())
            decoder_.userNames.append(users->GetEditText(1, i + 1));
        const bool described = descriptor && descriptor->GetIntValue(i + 1) != 0;
        decoder_.zoneNames.append(described ? zones->GetEditText(1, i + 1) : QString());
    }
}

// Sets up the decoder for this log. The text class comes from panel type, version and raw bytes
// together, and both the decoder and the event list must use the same one, or codes would be shown
// with another class's texts.
void TlgvTarsel_2::Prepare(const TDataInfo& raw, int& count)
{
    Log->show();
    readNames();
    auto* zoneUser = mapComponent<TParameter>("ParamLog", "ZoneUser");
    decoder_.prefixes = TarselPrefixesOf(zoneUser ? zoneUser->ParamName() : QStringLiteral("Zone / User / Unit"));
    const int type = CustomerPanelType();
    const TarselLogFormat format = TarselLogFormatOf(type, CustomerVersion(), raw.Buffer(), raw.RecordLength());
    decoder_.panelType = type;
    decoder_.textClass = format.textClass;
    // The marker is the last record, so lowering the count by one is enough to keep it out of the
    // rows.
    if (format.marker && count > 0)
        --count;
    SetEventList(mapComponent<TParameter>("ParamLog", "Type"), TarselEventList(lists_, format.textClass, type));
}

bool TlgvTarsel_2::Decode(const uchar* record, int recordLength, uchar* row)
{
    // The decoder reads a full 5-byte record, so a shorter one is rejected before it could read
    // into the next record or past the end.
    if (recordLength < 5)
        return false;
    decoder_.Decode(record, row);
    return true;
}

void TlgvTarsel_2::Finish()
{
    decoder_.userNames.clear();
    decoder_.zoneNames.clear();
}

// --- wireless families and types 8 and 9 ------------------------------------------------------

TlgvWLess_6::TlgvWLess_6(QWidget* parent) : LogViewForm(QStringLiteral("lgvWLess_6"), kWirelessRowBytes, parent)
{
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("SaveClick"), &TlgvWLess_6::SaveClick);
    Handle(handlers, QStringLiteral("DevSignShowButClick"), &TlgvWLess_6::DevSignShowButClick);
    Handle(handlers, QStringLiteral("LogBeforeSetText"), &TlgvWLess_6::LogBeforeSetText);
    const LoadedForm form = LoadView(QStringLiteral(":/forms/lgvWLess_6.form"), handlers);
    Save = form.Get<QPushButton>(QStringLiteral("Save"));
    DevSignShowBut = form.Get<QPushButton>(QStringLiteral("DevSignShowBut"));
    LogProdSNLabel = form.Get<QLabel>(QStringLiteral("LogProdSNLabel"));
    lists_.events = FormList("TypeQuimboXL");
    lists_.eventRanges = FormList("TypeQuimboXL", true);
    lists_.devices = FormList("QuimboXLDevices");
    lists_.unknown = UnknownEventText();
    decoder_.lists = &lists_;
    HWDevSignatures = form.Get<TColGrid>(QStringLiteral("HWDevSignatures"));
    loadWirelessLists();
}

// Settles xl_ for the whole conversion; Decode relies on it to pick the decoder, so it has to be
// set before the first record.
void TlgvWLess_6::Prepare(const TDataInfo& raw, int& count)
{
    const int type = CustomerPanelType();
    xl_ = type == 8 || type == 9;
    decoder_.userNames.clear();
    if (xl_) {
        auto* names = mapComponent<TParameter>("ParamVesko", "UserName");
        for (int i = 1; i <= 4; ++i) {
            QString text;
            if (names)
                names->UpdValues(text, i, 'R');
            // Appended even when the parameter is missing, so the list has four entries and index
            // 0 stays user 1.
            decoder_.userNames.append(text);
        }
        decoder_.prefixes = XlPrefixesOf(lists_);
        SetEventList(mapComponent<TParameter>("ParamLog", "TypeWL"), XlEventList(lists_));
    } else {
        prepareWireless(raw, count);
    }
}

bool TlgvWLess_6::Decode(const uchar* record, int recordLength, uchar* row)
{
    if (!xl_)
        return decodeWireless(record, recordLength, row);
    decoder_.Decode(record, recordLength, row);
    return true;
}

// Drops the names and sources gathered for this conversion; the next Prepare collects them again.
// The rows are already decoded by then and do not need them.
void TlgvWLess_6::Finish()
{
    decoder_.userNames.clear();
    wdecoder_.sources = WLessSources();
}

}  // namespace pravel
