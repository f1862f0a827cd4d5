// The Factory page of the newest wireless screen: the production registers, the PIN and serial
// placeholders, the bus supervision of keypads and modules with their packing into the image,
// and the page's direct transfers of the factory block; also the SMS-centre and language
// downloads that go through the wireless monitor.
//
// A direct transfer moves the block at the top of the image (from the factory start to byte
// 4095) outside the main window's Upload and Download. What it reads reaches the image only
// once the whole read succeeded; a read that fails or is cancelled leaves the image, and the
// names block, as they were.

#include "screens/WLess10.h"

#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Services.h"
#include "link/GprsProt.h"
#include "link/LinkState.h"
#include "link/Transfer.h"
#include "mainwindow/Main.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "screens/WLe10Temp.h"
#include "screens/WLessMonitorRoute.h"

#include <QTabWidget>

#include <memory>

namespace pravel {

namespace {

constexpr int kImageEnd = 4096;
constexpr int kDecimalRows = 6;  // RTON to BTOD; SF5 to SF7 are hexadecimal
constexpr int kMsgUploading = 28;
constexpr int kMsgDownloading = 29;
constexpr int kMsgLanguage = 83;
// The hardware information: the control panel's availability bytes of the default sets, and the
// language tables as the names block keeps them from its byte 992.
constexpr int kHwDefaultSetAvailable = 8;
constexpr int kHwTablesAt = 490;
constexpr int kNamesTablesAt = 992;
constexpr int kAbsent = 255;

bool shownWidget(const QWidget* w)
{
    return w && !w->isHidden();
}

// The hardware information of the connection as a names block, for the readers of its tables.
// A new-layout table that does not fit inside the hardware information, or that names no default
// set, is read as the old layout (the availability bytes decide).
QByteArray tablesAsNamesBlock(const QByteArray& hw)
{
    QByteArray names(wle10::kNamesBlockSize, '\0');
    const QByteArray tables = hw.mid(kHwTablesAt, wle10::kNamesBlockSize - kNamesTablesAt);
    bool oldLayout = tables.size() < 3 || tables.at(0) != 0;
    if (!oldLayout) {
        const int length = quint8(tables[1]) | (quint8(tables[2]) << 8);
        const int nlAt = 3 + length;
        const int ndAt = nlAt < tables.size() ? nlAt + 1 + quint8(tables[nlAt]) : int(tables.size());
        const int nd = ndAt < tables.size() ? quint8(tables[ndAt]) : 0;
        oldLayout = nd == 0 || ndAt + 1 + nd > tables.size();
    }
    if (oldLayout) {
        names[kNamesTablesAt] = char(kAbsent);
        return names;
    }
    names.replace(kNamesTablesAt, tables.size(), tables);
    return names;
}

// A memory block of the image's placement from start to the image's end.
std::unique_ptr<TDataInfo> factoryBlock(int start)
{
    auto block = std::make_unique<TDataInfo>();
    block->setObjectName(QStringLiteral("FactoryBlock"));
    block->SetAddress(QString::number(start));
    block->SetLength(kImageEnd - start);
    return block;
}

}  // namespace

void TpanWLess_10::addFactoryHandlers(HandlerTable& h)
{
    AddHandler(h, QStringLiteral("UplProdClick"), &TpanWLess_10::UplProdClick);
    AddHandler(h, QStringLiteral("ProdGrdSelectCell"), &TpanWLess_10::ProdGrdSelectCell);
    AddHandler(h, QStringLiteral("ProdGrdBeforeSetText"), &TpanWLess_10::ProdGrdBeforeSetText);
    AddHandler(h, QStringLiteral("ProdGrdBeforeUpdate"), &TpanWLess_10::ProdGrdBeforeUpdate);
    AddHandler(h, QStringLiteral("FaPinBeforeSetText"), &TpanWLess_10::FaPinBeforeSetText);
    AddHandler(h, QStringLiteral("KPadSVSetText"), &TpanWLess_10::KPadSVSetText);
    AddHandler(h, QStringLiteral("ModuSVSetText"), &TpanWLess_10::ModuSVSetText);
    AddHandler(h, QStringLiteral("FaANSIBeforeSetText"), &TpanWLess_10::FaANSIBeforeSetText);
}

bool TpanWLess_10::IsInsidePage(const QWidget* control, const QWidget* sheet)
{
    if (!control || !sheet)
        return false;
    for (const QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        if (w == sheet)
            return true;
    }
    return false;
}

int TpanWLess_10::FactoryBlockStart() const
{
    const LinkState& l = Link();
    if (l.LinkVariant.load() == 5 && l.GprsSessionStarted.load()) {
        const GprsState& g = Gprs();
        const int k = g.FaClrLogBlock;
        if (k >= 0 && k < int(g.Blocks.size()) && g.Blocks[size_t(k)].Used())
            return g.Blocks[size_t(k)].start;
    }
    const TParameter* battery = mapParam("FaBatType");
    return battery && battery->Address() > 0 && battery->Address() < kImageEnd ? battery->Address() : 4063;
}

// --- the transfer buttons -------------------------------------------------------------------------

void TpanWLess_10::UplProdClick(QObject* sender)
{
    // One transfer at a time: the progress window is up while one runs.
    if (TspeNotify* notify = speNotify(); notify && (notify->Busy.load() || !notify->Closed.load()))
        return;
    const QString name = sender ? sender->objectName() : QString();
    if (name == QLatin1String("DnlSMSCe")) {
        RunWirelessMonitorCommand(sender);
        return;
    }
    if (name == QLatin1String("DnlLangDef")) {
        downloadLanguageAndDefault(sender);
        return;
    }
    if (name != QLatin1String("UplProd") && name != QLatin1String("DnlProd"))
        return;
    if (MainForm && MainForm->SkipList())
        MainForm->SkipList()->Clear();
    if (name == QLatin1String("UplProd"))
        uploadFactoryBlock();
    else
        downloadFactoryBlock();
    if (NotifyNotCancelled())
        CloseNotify();
}

void TpanWLess_10::uploadFactoryBlock()
{
    TDataInfo* image = Block(QStringLiteral("ParData"));
    if (!image || !image->HasBuffer())
        return;
    const int start = FactoryBlockStart();
    const quint64 cancelsBefore = DelayCancelCount();
    ShowNotify(windowTitle(), MessageOr(kMsgUploading, QStringLiteral("Uploading. Please wait.")), true);

    bool ok = true;
    // The Zyb line keeps its RF sync word outside the factory block; it is read first but, like
    // the block, reaches the image only when everything was read.
    QByteArray rfSync;
    int rfSyncAt = -1;
    if (isT10Zyb_) {
        const TParameter* sync = mapParam("RF_Sync");
        rfSyncAt = sync ? sync->Address() : -1;
        if (rfSyncAt >= 0 && rfSyncAt + 2 <= image->ByteCount()) {
            auto range = std::make_unique<TDataInfo>();
            range->setObjectName(QStringLiteral("RF_Sync"));
            range->SetAddress(QString::number(rfSyncAt));
            range->SetLength(2);
            ok = UploadDataInfo(*range, true, kMsgUploading);
            if (ok)
                rfSync = range->Buffer();
        }
    }
    const auto block = factoryBlock(start);
    ok = ok && NotifyNotCancelled() && UploadDataInfo(*block, true, kMsgUploading);
    const bool cancelled = DelayCancelCount() != cancelsBefore;
    if (ok && block->ByteCount() == kImageEnd - start && start + block->ByteCount() <= image->ByteCount()) {
        QByteArray bytes = image->Buffer();
        bytes.replace(start, block->ByteCount(), block->Buffer());
        if (rfSync.size() == 2)
            bytes.replace(rfSyncAt, 2, rfSync);
        image->SetBuffer(bytes);
        image->SetModified(true);
        if (MainForm) {
            MainForm->SyncDevInfoToNames();
            MainForm->ShowDevSignatures();
            MainForm->SyncLangTablesToNames();
        }
        if (QWidget* settings = widget("FaGrpSettings"))
            EnableControl(settings, true);
        ShowProdSerial();
    } else {
        ok = false;
    }
    if (NotifyNotCancelled())
        CloseNotify();
    // The installer hears why nothing was read, unless he cancelled it himself.
    if (!ok && !Link().LinkConnected.load())
        MsgBox(QStringLiteral("The connection to the panel was lost while the factory settings were read. The file "
                              "keeps the settings it had."),
               QString(), MB_OK | MB_ICONINFORMATION);
    else if (!ok && !cancelled)
        MsgBox(QStringLiteral("The factory settings could not be read from the panel. The file keeps the settings it had."),
               QString(), MB_OK | MB_ICONINFORMATION);

    // The lists and the page show what the image and the connection hold now, read or not. A
    // page shown again may bring a value into line with another (the tones with CP01); after a
    // read that did not happen the image stays exactly as it was all the same.
    const QByteArray kept = image->Buffer();
    const bool keptModified = image->Modified();
    BuildLanguageLists(true, true);
    DeriveTempValues();
    reloadFactoryPage();
    if (!ok) {
        image->SetBuffer(kept);
        image->SetModified(keptModified);
    }
}

void TpanWLess_10::downloadFactoryBlock()
{
    TDataInfo* image = Block(QStringLiteral("ParData"));
    if (!image || !image->HasBuffer())
        return;
    const int start = FactoryBlockStart();
    if (start + (kImageEnd - start) > image->ByteCount())
        return;
    ShowNotify(windowTitle(), MessageOr(kMsgDownloading, QStringLiteral("Downloading. Please wait.")), true);
    const quint64 cancelsBefore = DelayCancelCount();
    const auto block = factoryBlock(start);
    block->SetBuffer(image->Buffer().mid(start, kImageEnd - start));
    const bool ok = DownloadDataInfo(*block, true, kMsgDownloading);
    const bool cancelled = DelayCancelCount() != cancelsBefore;
    if (NotifyNotCancelled())
        CloseNotify();
    if (!ok && (!cancelled || !Link().LinkConnected.load()))
        MsgBox(Link().LinkConnected.load()
                   ? QStringLiteral("The factory settings could not be written to the panel.")
                   : QStringLiteral("The connection to the panel was lost while the factory settings were written."),
               QString(), MB_OK | MB_ICONINFORMATION);
    if (TParEdit* e = edit("SyLangNew"))
        e->SetText();
    if (TParEdit* e = edit("SyFaCurDef"); e && e->isEnabled())
        e->SetText();
}

void TpanWLess_10::downloadLanguageAndDefault(QObject* sender)
{
    // A language the panel does not carry would leave its display unreadable.
    if (MainForm && !MainForm->LanguageMatchesPanel()) {
        MsgBox(MessageOr(kMsgLanguage, QStringLiteral("CP does not support the selected language !")), QString(),
               MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!defaultSetSupported()) {
        MsgBox(QStringLiteral("CP does not support the selected default !"), QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!RunWirelessMonitorCommand(sender))
        return;
    for (const char* shown : {"FaCurDef", "FaCurLang"}) {
        if (TParEdit* e = edit(shown))
            e->SetText();
    }
}

bool TpanWLess_10::defaultSetSupported() const
{
    const LinkState& l = Link();
    if (isT10Zyb_ && VersionFeature(QString::fromLatin1(l.FirmwareVersionText.Get()), 64, l.LinkPanelType.load()))
        return true;
    TParEdit* editor = edit("SyFaCurDef");
    const TParameter* p = editor ? editor->Parameter() : nullptr;
    const TDataInfo* image = Block(QStringLiteral("ParData"));
    if (!p || !image || !image->Contains(p->Address(), 1))
        return true;
    const int set = image->Bytes()[p->Address()];
    const auto* hw = qobject_cast<const TDataInfo*>(
        FindModuleComponent(FindParamModule(QStringLiteral("ParamWLe10")), QStringLiteral("HWVerInfo")));
    const QByteArray info = hw ? hw->Buffer() : QByteArray();
    const wle10::NamesTables tables = wle10::ReadNamesTables(tablesAsNamesBlock(info));
    if (tables.layout == wle10::NamesTables::Layout::New)
        return tables.defaultSetCodes.contains(char(set));
    const int at = kHwDefaultSetAvailable + set % 4;
    const bool unavailable = at < info.size() && quint8(info[at]) == kAbsent;
    return !(unavailable && editor->isEnabled());
}

void TpanWLess_10::reloadFactoryPage()
{
    QWidget* page = widget("Produc");
    for (QObject* o : ScreenComponents()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !IsInsidePage(w, page))
            continue;
        if (auto* g = qobject_cast<TParamGrid*>(w))
            g->SetText();
        else if (auto* e = qobject_cast<TParEdit*>(w); e && !e->Grid())
            e->SetText();
    }
}

// --- the production registers and placeholders ------------------------------------------------

void TpanWLess_10::ProdGrdSelectCell(QObject* sender, int, int row, bool&)
{
    TParamGrid* g = gridOf(sender) ? gridOf(sender) : grid("ProdGrd");
    TParameter* p = mapParam("PrRTON");
    if (!g || !p)
        return;
    TParEdit* ed = g->PEditor();
    if (row >= 1 && row <= kDecimalRows) {
        ed->SetMaxLength(3);
        p->SetMaxValue(255);
        p->SetRange(StringList{QStringLiteral("[0-9]")});
        ed->setToolTip(QStringLiteral("Value Range: [0 - %1]").arg(p->MaxValue()));
    } else {
        ed->SetMaxLength(2);
        p->SetMaxValue(0);
        p->SetRange(StringList{QStringLiteral("[0-9],[A-F],[a-f]")});
        // Only the decimal rows show their hint.
        ed->setToolTip(QString());
    }
}

void TpanWLess_10::ProdGrdBeforeSetText(QObject*, int, int row, QString& text)
{
    if (row >= 1 && row <= kDecimalRows) {
        bool ok = false;
        const int value = text.toInt(&ok, 16);
        text = QString::number(ok ? value : 0);
    } else if (text.isEmpty()) {
        text = QStringLiteral("00");
    }
}

void TpanWLess_10::ProdGrdBeforeUpdate(QObject* sender, QString& text)
{
    TParamGrid* g = gridOf(sender);
    const int row = g ? g->PEditor()->ParamIndex() : 0;
    if (row < 1 || row > kDecimalRows)
        return;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    text = QString::number(ok && value >= 0 && value <= 255 ? value : 0, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

void TpanWLess_10::FaPinBeforeSetText(QObject* sender, QString& text)
{
    if (!text.isEmpty())
        return;
    const bool serial = sender && sender->objectName() == QLatin1String("FaSN");
    text = serial ? QStringLiteral("000000") : QStringLiteral("0000");
}

void TpanWLess_10::FaANSIBeforeSetText(QObject*, QString&)
{
    if (Loading())
        return;
    TParameter* tones = mapParam("SyBpEnID");
    TParameter* ansi = mapParam("FaANSI");
    TParameter* misc = ownParam("MiscStrings");
    if (!tones || !ansi || !misc)
        return;
    const StringList& texts = misc->LookUpList();
    const auto line = [&](int i) { return i < texts.Count() ? texts[i] : QString(); };
    StringList lines;
    if (ansi->GetIntValue(1) == 1) {
        lines = StringList{line(6), line(7), line(8)};
        tones->SetLookUpList(lines);
    } else {
        // Without CP01 the entry and ID tones are continuous only.
        lines = StringList{line(8)};
        tones->SetLookUpList(lines);
        writeLine(tones, 1, 0);
    }
    if (TParEdit* e = edit("SyBpEnID"))
        e->SetText();
}

// --- the bus supervision --------------------------------------------------------------------------

void TpanWLess_10::KPadSVSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (Loading() || !g || g->Busy())
        return;
    TParameter* keypads = mapParam("FaKP_SV");
    TDataInfo* image = Block(QStringLiteral("ParData"));
    const int at = wle10::Addresses().kpdSv;
    if (!keypads || !image || !image->Contains(at, 1))
        return;
    int bits = 0;
    for (int k = 1; k <= 8; ++k)
        bits |= (keypads->GetIntValue(k) & 1) << (k - 1);
    storePacked(image, image->Bytes() + at, {uchar(bits)});
}

void TpanWLess_10::ModuSVSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (!g || g->Busy())
        return;
    TParameter* modules = mapParam("FaMod_SV");
    TParamGrid* pgm = grid("ZE_PGM");
    if (!Loading() && pgm)
        pgm->setEnabled(false);
    const int row = g->PEditor()->ParamIndex();
    // Each of the first four modules drives two rows of the expander outputs.
    if (modules && pgm && row >= 1 && row <= 4 && !isT10Zyb_ && 2 * row < pgm->RowCount()) {
        const bool supervised = modules->GetIntValue(row) == 0;
        for (int r : {2 * row - 1, 2 * row}) {
            for (int c = 1; c <= 4; ++c)
                pgm->CellSetEnabled(c, r, supervised, true);
        }
    }
    if (Loading())
        return;
    UpdatePgmGridEnabled();
    TDataInfo* image = Block(QStringLiteral("ParData"));
    const int at = wle10::Addresses().modSv;
    if (!modules || !image || !image->Contains(at - 2, 3))
        return;
    const auto bitsOf = [&](int count) {
        int m = 0;
        for (int i = 1; i <= count; ++i)
            m |= (modules->GetIntValue(i) & 1) << (i - 1);
        return m;
    };
    uchar* bytes = image->Bytes() + at - 2;
    uchar low = bytes[0];
    uchar byte = bytes[2];
    const bool f31 = feature(31);
    if (hasExtSv_) {
        const int m = bitsOf(11);
        byte = uchar(m & 0xFF);
        low = uchar((low & 0x3F) | (((m >> 8) & 0x03) << 6));
        if (f31)
            low = uchar((low & ~0x20) | (((m >> 10) & 1) << 5));
    } else if (GprsLayout()) {
        if (shownWidget(widget("GroupBoxLAN")))
            byte = uchar(bitsOf(8));
        else
            byte = uchar((byte & 0x03) | (bitsOf(6) << 2));
    } else if (f31) {
        byte = uchar((byte & 0x07) | (bitsOf(5) << 3));
    } else {
        byte = uchar((byte & 0x0F) | (bitsOf(4) << 4));
    }
    storePacked(image, bytes, {low, bytes[1], byte});
}

}  // namespace pravel
