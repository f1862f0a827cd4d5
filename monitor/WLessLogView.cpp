// The wireless families' side of the wireless log view: the conversion of their records with
// the names of the open programming screen, the cells of the grid, the device signatures below
// it and the text file of its rows.

#include "monitor/LogViews.h"

#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "foundation/ColGrid.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/Program.h"
#include "foundation/Services.h"
#include "foundation/StartupValues.h"
#include "foundation/Utils.h"
#include "link/DeviceSignature.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "platform/Prompter.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>

namespace pravel {

namespace {

// Counts the row-number column, so it is one more than the handler's cEvent: grid column 2 is
// parameter column 1.
constexpr int kEventColumn = 2;  // grid columns: 0 row numbers, then the parameters
constexpr int kRowBytes = kWirelessRowBytes;
constexpr int kControlPanelRecord = 32;
constexpr int kMaxRows = 34;  // the most entries any name list takes

// Columns among the grid's parameters, as its handler is told them.
enum : int { cDate = 0, cEvent = 1, cSource = 2, cReport = 3 };

// Null when the component found is of another class than T. For the row block that is harmless,
// since rowReport answers a null block with zero states.
template <typename T>
T* mapPart(const char* map, const char* name)
{
    return qobject_cast<T*>(FindModuleComponent(FindParamModule(QLatin1String(map)), QLatin1String(name)));
}

// The index in the result is the caption number used by the signature and firmware texts. A line
// without a name must therefore stay in as an empty entry; skipping it would shift every later
// caption.
QStringList deviceCaptions()
{
    MainWindowServices* main = MainWindowService();
    QWidget* window = main ? main->MainWidget() : nullptr;
    const auto* list = window ? window->findChild<TParameter*>(QStringLiteral("DevSignMsgs")) : nullptr;
    if (!list)
        return WLessDefaultCaptions();
    QStringList captions;
    for (int i = 0; i < list->LookUpList().Count(); ++i)
        captions << WLessWord(list->LookUpList(), i);
    return captions;
}

QByteArray namesBlock()
{
    return Data1 && Data1->Names ? Data1->Names->Buffer() : QByteArray();
}

// Shown on its screen as far as the screen decides: not hidden by the screen's adaptation up to
// the page that holds it (a page of a tab control is hidden by the control while another is
// current, which does not count).
bool shownOnScreen(const QWidget* control, const QWidget* screen)
{
    // The stacked-widget test has to come before the hidden test. QTabWidget keeps its pages in a
    // QStackedWidget, which hides all but the current one, so a grid on a background page would
    // otherwise count as hidden. Nothing above that page is looked at.
    for (const QWidget* w = control; w && w != screen; w = w->parentWidget()) {
        if (qobject_cast<const QStackedWidget*>(w->parentWidget()))
            return true;
        if (w->isHidden())
            return false;
    }
    // A null control never enters the loop and counts as not shown; a control whose ancestors up
    // to the screen are all unhidden counts as shown.
    return control != nullptr;
}

// Asks the nearest tab control above the page whether the page's tab is visible, because the page
// widget itself is also hidden while another tab is current. Without a tab control around it, the
// page's own hidden flag decides.
bool tabShown(const QWidget* page)
{
    for (const QWidget* w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (const auto* tabs = qobject_cast<const QTabWidget*>(w))
            return tabs->isTabVisible(tabs->indexOf(const_cast<QWidget*>(page)));
    }
    return page && !page->isHidden();
}

TParamGrid* gridOf(QWidget* screen, const char* name)
{
    return screen ? qobject_cast<TParamGrid*>(DynFormControl(screen, QLatin1String(name))) : nullptr;
}

// Names of rows 1 to rows of a grid (column 1 as given for editing); limit: the rows the grid
// may give (its parameter's item count where that bounds it).
QStringList namesOf(const TParamGrid* grid, int rows, int limit = kMaxRows)
{
    QStringList names;
    if (!grid)
        return names;
    // Row 0 holds the titles, so entry r - 1 of the list is the name in row r. The smallest of the
    // three bounds wins: 34 rows asked for, a limit of 16 and a grid of 20 rows give 16 names.
    for (int r = 1; r <= rows && r <= limit && r < grid->RowCount(); ++r)
        names << grid->GetEditText(1, r);
    return names;
}

// A grid without a parameter, or with an item count of 0 or less, sets no bound of its own and
// gets the general maximum of 34.
int itemLimit(const TParamGrid* grid)
{
    const TParameter* p = grid ? grid->Parameter() : nullptr;
    return p && p->ItemCount() > 0 ? p->ItemCount() : kMaxRows;
}

// The title of a grid's row-number column, which names what its rows are; fallback when it has
// none, or only the plain "No." of the device grids, which names nothing.
QString prefixOf(const TParamGrid* grid, const QString& fallback)
{
    if (!grid)
        return fallback;
    const StringList& titles = grid->FixedColText();
    if (titles.IsEmpty() || titles[0].trimmed().isEmpty() || titles[0] == QLatin1String("No."))
        return fallback;
    return titles[0];
}

// The packed stamp of the record that fills a row: its report state and receiver, and the
// channel states.
struct RowReport {
    int state = 0, receiver = 0, channels = 0;
};

// Row is the grid row, counted from 1, so row 3 reads the block from byte 128. A row outside the
// block, or a block without a buffer, gives all zeros. In byte 1 the state is bits 0-2 and the
// receiver bits 3-5: 0x15 gives state 5 and receiver 2. The channels are bytes 62 and 63, low byte
// first.
RowReport rowReport(const TDataInfo* block, int row)
{
    RowReport r;
    if (!block || row < 1 || !block->HasBuffer())
        return r;
    const qsizetype at = qsizetype(row - 1) * kRowBytes;
    if (at + kRowBytes > block->ByteCount())
        return r;
    const uchar* bytes = block->Bytes();
    const auto b = [&](int i) { return int(bytes[at + i]); };
    r.state = b(1) & 0x07;
    r.receiver = (b(1) >> 3) & 0x07;
    r.channels = b(62) | b(63) << 8;
    return r;
}

}  // namespace

// Must run before the first record is decoded, as the decoder reads its lists through the pointer
// set at the end. The wording for the US edition is replaced here once, so each list later built
// from typeWLess carries it.
void TlgvWLess_6::loadWirelessLists()
{
    wlists_.typeWLess = FormList("TypeWLess");
    wlists_.rangeWLess = FormList("TypeWLess", true);
    wlists_.type135 = FormList("Type135");
    wlists_.type186 = FormList("Type186");
    wlists_.type204 = FormList("Type204");
    wlists_.type206 = FormList("Type206");
    wlists_.type209 = FormList("Type209");
    wlists_.type250 = FormList("Type250");
    wlists_.miscEvents = FormList("MiscEvents");
    wlists_.typeHyb = FormList("TypeHyb");
    wlists_.typePelmar = FormList("TypePelmar");
    wlists_.typeKRV = FormList("TypeKRV");
    wlists_.rangeKRV = FormList("TypeKRV", true);
    wlists_.devices = FormList("Devices");
    wlists_.hidden = FormList("Devices", true);
    if (USEdition)
        ReplaceListText(wlists_.typeWLess, QStringLiteral("Medical"), QStringLiteral("EMERGENCY"));
    // The decoder holds the address and no copy, so a list reloaded into wlists_ takes effect at
    // once, and wlists_ has to outlive every use of the decoder.
    wdecoder_.lists = &wlists_;
}

void TlgvWLess_6::FormShow()
{
    LogViewForm::FormShow();
    const int type = CustomerPanelType();
    const bool xl = type == 8 || type == 9;
    Save->setVisible(!RestrictedMode);
    DevSignShowBut->setVisible(!RestrictedMode && (type == 10 || type == 11 || type == 15));
    LogProdSNLabel->setVisible(false);
    // The window opens without its signature grid.
    HWDevSignatures->hide();
    // The button's text is the only record of whether the signature grid is open.
    // DevSignShowButClick reads it back, so it has to change together with each show or hide of
    // the grid.
    DevSignShowBut->setText(QStringLiteral(">>"));
    fitHeightTo(DevSignShowBut);
    fitColumns(xl);
}

void TlgvWLess_6::fitColumns(bool xl)
{
    // The date and report columns take their widest text in the font on screen; the event and
    // source columns share the rest of the designed width.
    const QFontMetrics fm = Log->fontMetrics();
    const int pad = 2 * fm.horizontalAdvance(QLatin1Char(' ')) + 6;
    const int date = fm.horizontalAdvance(xl ? QStringLiteral("00/00/00 00:00") : QStringLiteral("00/00 00:00:00")) + pad;
    int report = 0;
    for (const QString& sample : {QStringLiteral("Not Reported"), QStringLiteral("Rep NNNNNN"), QStringLiteral("Canceled")})
        report = std::max(report, fm.horizontalAdvance(sample) + pad);
    // Needs the row-number column and the four parameter columns; with fewer, the widths stay as
    // they are.
    QList<int> widths = Log->ColWidths();
    if (widths.size() < 5)
        return;
    const int total = widths[1] + widths[2] + widths[3] + widths[4];
    // The event and source columns together get at least 240 pixels, even if that makes the grid
    // wider than designed. Giving the source column the remainder of the halving keeps the sum
    // exact: a rest of 401 splits into 200 and 201.
    const int rest = std::max(total - date - report, 2 * 120);
    widths[1] = date;
    widths[2] = rest / 2;
    widths[3] = rest - rest / 2;
    widths[4] = report;
    Log->SetColWidths(widths);
    Log->AdjCellArea(false);
}

void TlgvWLess_6::fitHeightTo(const QWidget* bottom)
{
    // The window ends a little below the control at its bottom, once the layout placed it.
    if (QLayout* l = layout())
        l->activate();
    // Measured in the form's own coordinates, which is why the layout is activated first: after a
    // show or hide the control's position would still be the old one. A form not yet visible is
    // not resized, and a visible one never goes below its minimum size.
    const int height = bottom->mapTo(this, QPoint(0, bottom->height())).y() + 4 + 8;
    if (height > 0 && isVisible())
        resize(width(), std::max(height, minimumSizeHint().height()));
}

// Empty in the restricted mode, for types 8 and 9 and when no log block exists. It reads the
// firmware record from the raw log itself, so it does not depend on prepareWireless having run.
QString TlgvWLess_6::CaptionSuffix() const
{
    const int type = CustomerPanelType();
    if (RestrictedMode || type == 8 || type == 9 || !Data1 || !Data1->Log)
        return QString();
    const TDataInfo& raw = *Data1->Log;
    return WLessCaptionFirmware(WLessTrailerOf(raw.Buffer(), raw.RecordLength()), type, namesBlock(), deviceCaptions());
}

void TlgvWLess_6::readSources()
{
    WLessSources& s = wdecoder_.sources;
    // Starts from the defaults each time, so names from a screen that has since been closed, or
    // from another customer, cannot stay behind.
    s = WLessSources();
    const int type = CustomerPanelType();
    const QString version = CustomerVersion();
    QWidget* older = DynFormInstance(QStringLiteral("panWLess_6"));
    QWidget* newest = DynFormInstance(QStringLiteral("panWLess_10"));
    QWidget* family = type == 10 || type == 15 ? newest : older;
    const QStringList captions = deviceCaptions();
    // The default is kept only when the list is too short to have the index; an entry that is
    // present but empty replaces it.
    s.tuCaption = captions.value(30, s.tuCaption);
    s.cmCaption = captions.value(33, s.cmCaption);
    s.newestScreen = newest != nullptr;
    if (newest) {
        s.f63 = VersionFeature(version, 63, type == 15 ? 15 : 10);
        s.type15 = type == 15;
        if (auto* degrees = qobject_cast<TParEdit*>(DynFormControl(newest, QStringLiteral("SyTeDeTy")))) {
            const TParameter* p = degrees->Parameter();
            const QString second = p ? p->GetLookUpName(1) : QString();
            // The unit follows the text now shown in the control, compared with the parameter's
            // second choice. An empty second choice is ruled out first, because an empty control
            // would match it and turn Fahrenheit on.
            s.fahrenheit = !second.isEmpty() && degrees->text() == second;
        }
    }

    // Without the family's screen the texts keep prefix and number.
    if (family) {
        s.zone = prefixOf(gridOf(family, "Zones"), s.zone);
        s.user = prefixOf(gridOf(family, "Users"), s.user);
        s.smartKey = prefixOf(gridOf(family, "DeSKey"), s.smartKey);
        s.keypad = prefixOf(gridOf(family, "DeKPad"), s.keypad);
        s.keyfob = prefixOf(gridOf(family, "DeKFob"), s.keyfob);
        s.zones = namesOf(gridOf(family, "Zones"), 34);
        s.users = namesOf(gridOf(family, "Users"), 32);
        s.smartKeys = namesOf(gridOf(family, "DeSKey"), 16);
        s.keypads = namesOf(gridOf(family, "DeKPad"), 4);
        // The older screen has three keyfob grids. When its device tab is visible, DeKFob207 is
        // taken unless the screen has hidden it, then DeKFob211; if that is hidden too, the list
        // stays empty and events show prefix and number. In the other cases DeKFob serves. Each of
        // these is cut to its parameter's item count, while the newer screen takes a fixed 19
        // rows.
        if (family == older && tabShown(DynFormControl(older, QStringLiteral("TabDevices207")))) {
            TParamGrid* fobs207 = gridOf(older, "DeKFob207");
            TParamGrid* fobs = fobs207 && shownOnScreen(fobs207, older) ? fobs207 : gridOf(older, "DeKFob211");
            if (fobs && shownOnScreen(fobs, older))
                s.keyfobs = namesOf(fobs, kMaxRows, itemLimit(fobs));
        } else if (family == older) {
            TParamGrid* fobs = gridOf(older, "DeKFob");
            s.keyfobs = namesOf(fobs, kMaxRows, itemLimit(fobs));
        } else {
            s.keyfobs = namesOf(gridOf(family, "DeKFob"), 19);
        }
    }
    // Repeaters do not follow the family choice above: the older screen is used if it shows its
    // WLRep grid, otherwise the newer one. If that is not open either, the null screen gives no
    // grid, and the default prefix and an empty list result. The title comes from WLRep, the names
    // from WLRepDev.
    TParamGrid* olderRepeaters = gridOf(older, "WLRep");
    QWidget* repeaterScreen = olderRepeaters && shownOnScreen(olderRepeaters, older) ? older : newest;
    s.repeater = prefixOf(gridOf(repeaterScreen, "WLRep"), s.repeater);
    s.repeaters = namesOf(gridOf(repeaterScreen, "WLRepDev"), 4);
    if (newest) {
        s.expander = prefixOf(gridOf(newest, "DeWLExp"), QStringLiteral("WL Expander"));
        QWidget* group = DynFormControl(newest, QStringLiteral("WLExpDeGrp"));
        // Only the names depend on the group being shown; the expander prefix is set whenever the
        // newer screen is open.
        if (group && shownOnScreen(group, newest))
            s.expanders = namesOf(gridOf(newest, "DeWLExp"), 2);
        s.siren = prefixOf(gridOf(newest, "DeWSirGrd"), QStringLiteral("Siren"));
        s.sirens = namesOf(gridOf(newest, "DeWSirGrd"), 4);
    }
}

// Sets up all that decodeWireless relies on, so it has to run before the first record of a log.
// Count comes in as the number of records and goes out as the number of events to convert.
void TlgvWLess_6::prepareWireless(const TDataInfo& raw, int& count)
{
    const int type = CustomerPanelType();
    const QString version = CustomerVersion();
    readSources();
    // Both lists are only appended to while the rows are filled; leftovers from an earlier log
    // would shift every source text against its row.
    texts_.clear();
    notes_.clear();

    const WLessTrailer trailer = WLessTrailerOf(raw.Buffer(), raw.RecordLength());
    // Taking the firmware record out of the count keeps it from being decoded as an event. Without
    // one the last record stays an event, and a note row tells the user that the log is
    // incomplete.
    if (trailer.present && count > 0)
        --count;
    if (!trailer.present && count > 0)
        notes_ << QStringList{QStringLiteral("Log incomplete"), QStringLiteral("No firmware record at its end")};
    rowBlock_ = mapPart<TDataInfo>("ParamLog", "LogV");
    const QByteArray names = namesBlock();
    const QString panelVersion = SignatureVersionText(names.mid(kControlPanelRecord, kSignatureRecordSize), version, type);
    // Without a firmware record the log's firmware text is empty, so the state is derived from the
    // customer and panel versions alone.
    wdecoder_.state = WLessLogStateOf(type, version, trailer.present ? WLessFirmwareText(trailer.firmware) : QString(),
                                      panelVersion, RestrictedMode);
    // The event list depends on the state just built, so these two steps cannot change places.
    SetEventList(mapPart<TParameter>("ParamLog", "TypeWL"), WLessEventList(wlists_, wdecoder_.state));
    if (type == 10 || type == 11 || type == 15)
        ShowDeviceSignatures();
}

bool TlgvWLess_6::decodeWireless(const uchar* record, int recordLength, uchar* row)
{
    QString text;
    // A hidden record adds no text. This keeps texts_ in step with the rows shown, so that entry
    // row - 1 belongs to grid row row.
    if (!wdecoder_.Decode(record, recordLength, row, text))
        return false;
    texts_ << text;
    return true;
}

int TlgvWLess_6::NoteRows() const
{
    return xl_ ? 0 : int(notes_.size());
}

void TlgvWLess_6::DecodeNote(int i, uchar* row)
{
    // No event code: the event cell takes the note's own text.
    row[0] = 0xFF;
    // The note's second string becomes the source text; its first is put in by LogBeforeSetText.
    // Notes have to be added after the last event, because they are recognised as the final
    // notes_.size() entries of texts_.
    texts_ << notes_.value(i).value(1);
}

// Supplies what the grid's parameters cannot show by themselves: report details from the row's
// bytes, source texts from texts_, and names for notes and unknown events. It leaves the text
// alone while the grid is busy and for types 8 and 9.
void TlgvWLess_6::LogBeforeSetText(QObject*, int column, int row, QString& text)
{
    const int type = CustomerPanelType();
    if (Log->Busy() || type == 8 || type == 9)
        return;
    switch (column) {
    case cReport: {
        const RowReport r = rowReport(rowBlock_, row);
        text = WLessReportCell(text, r.state, r.receiver, r.channels, wdecoder_.state.layout == WLessLayout::Channel,
                               RestrictedMode);
        break;
    }
    case cSource: {
        text = texts_.value(row - 1);
        // A temperature travels in the source text behind a carriage return but is shown with the
        // event, so filling this cell can also rewrite its neighbour. The event cell is written
        // only if the split changed it.
        QString event = Log->GetEditText(kEventColumn, row);
        const QString before = event;
        WLessSplitZoneText(text, event);
        if (event != before)
            Log->SetEditText(kEventColumn, row, event);
        break;
    }
    case cEvent: {
        // Negative for events, otherwise the index of the note. With 50 events and one note texts_
        // has 51 entries: row 51 gives 51 - 1 - 50 = 0, the note, and row 50 gives -1, an event.
        const int note = row - 1 - (int(texts_.size()) - int(notes_.size()));
        if (note >= 0 && note < notes_.size())
            text = notes_[note].value(0);
        else if (text.isEmpty())
            text = WLessWord(wlists_.devices, 17);
        break;
    }
    default:
        break;
    }
}

void TlgvWLess_6::ShowDeviceSignatures()
{
    const int type = CustomerPanelType();
    const WLessSignatures s = WLessSignaturesOf(namesBlock(), type, deviceCaptions());
    LogProdSNLabel->setVisible(s.serialShown);
    // When the names block is too short for the serial number, the label keeps the text it had.
    if (s.serialRead)
        LogProdSNLabel->setText(s.serial);
    HWDevSignatures->setToolTip(s.hint);
    HWDevSignatures->SetColCap(StringList(s.header));
    std::vector<ListRow> rows;
    for (const QStringList& texts : s.rows) {
        ListRow row;
        row.texts = texts;
        rows.push_back(std::move(row));
    }
    HWDevSignatures->Rows()->ResetRows(std::move(rows));
}

void TlgvWLess_6::DevSignShowButClick(QObject*)
{
    if (DevSignShowBut->text() == QLatin1String("<<")) {
        HWDevSignatures->hide();
        DevSignShowBut->setText(QStringLiteral(">>"));
        fitHeightTo(DevSignShowBut);
    } else {
        HWDevSignatures->show();
        DevSignShowBut->setText(QStringLiteral("<<"));
        fitHeightTo(HWDevSignatures);
    }
}

QChar TlgvWLess_6::ListSeparator()
{
    // The list separator of the desktop's number format: a semicolon where the decimal point is
    // a comma, else a comma.
    return QLocale().decimalPoint() == QLatin1String(",") ? QLatin1Char(';') : QLatin1Char(',');
}

bool TlgvWLess_6::SaveRows(const QString& path, QString* error) const
{
    QList<QStringList> lines;
    // Row 0 and column 0 are included, so the file starts with the column titles and each line
    // with its row number.
    for (int r = 0; r < Log->RowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < Log->ColCount(); ++c)
            fields << Log->GetEditText(c, r);
        lines << fields;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = WLessLogText(lines, ListSeparator());
    // A short write ends the condition before the commit is tried, so an incomplete text never
    // replaces the target.
    if (file.write(bytes) != bytes.size() || !CommitSaveFile(file)) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

void TlgvWLess_6::SaveClick(QObject*)
{
    FileRequest request;
    request.caption = QStringLiteral("Save As");
    request.folder = ProgramFolder();
    request.filter = QStringLiteral("Text files (*.csv)");
    request.parent = this;
    QString path = CurrentPrompter().ChooseSaveFile(request);
    if (path.isEmpty())
        return;
    // Only a name without any suffix is completed: "log" becomes "log.csv", while "log.txt" stays
    // as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    QString error;
    if (!SaveRows(path, &error))
        MsgBox(FillMsg(QStringLiteral("The file '?' cannot be written: "), QDir::toNativeSeparators(path)) + error,
               windowTitle(), MB_ICONERROR);
}

}  // namespace pravel
