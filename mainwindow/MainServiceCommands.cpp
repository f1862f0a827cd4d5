/*
 * Carries out the service commands of the main window: writing default user codes to the connected
 * panel, clearing the parameter image and dumping it as text. InstallServiceCommands binds the
 * command names to handlers that work on the shared image in Data1. The default codes go from a
 * file into a separate block, are checked slot by slot, confirmed by the user and then sent; the
 * image and the snapshot take them after the transfer has succeeded. Clearing overwrites the image
 * and, for some panel types, parts of the names table.
 */
#include "mainwindow/MainServiceCommands.h"

#include "mainwindow/Main.h"
#include "mainwindow/SessionHooks.h"

#include "customers/Data1.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Program.h"
#include "foundation/Services.h"
#include "link/Identify.h"
#include "link/LinkState.h"
#include "link/Transfer.h"
#include "params/DataInfo.h"
#include "params/DefUserCodes.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <memory>

namespace pravel {

namespace {

constexpr int kUserSlots = 32;
constexpr int kWirelessImage = 4096;

bool wirelessType(int type)
{
    return type == 6 || type == 10 || type == 11 || type == 15;
}

// Types 6 and 11 find the parameter in one map, other types in the second. The result is null when
// the component found is no TParameter, so the caller has to test it.
TParameter* userCodeParam(int panelType)
{
    const QString map = panelType == 6 || panelType == 11 ? QStringLiteral("ParamWLess") : QStringLiteral("ParamWLe10");
    return qobject_cast<TParameter*>(FindModuleComponent(FindParamModule(map), QStringLiteral("UserCode")));
}

QString slotText(int slot)
{
    return QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0'));
}

// The message of the first fault of a slot, or empty when the slot may be written.
QString slotFault(int result, int slot, bool mandatory)
{
    const QString file = DefUserCodesFile;
    // The inner FillMsg puts in the slot and the outer one the file, in the order in which the two
    // '?' stand in the texts.
    const auto withSlot = [&](int number, const char* fallback) {
        return FillMsg(FillMsg(MessageOr(number, QLatin1String(fallback)), slotText(slot)), file);
    };
    switch (result) {
    case DefCodeEmpty:
        // An empty code is a fault in a mandatory slot; elsewhere it passes as no fault and the
        // loop goes on.
        if (!mandatory)
            return QString();
        return FillMsg(MessageOr(102, QStringLiteral("Master or Installer Code missing in user's default codes file '?'.")),
                       file);
    case DefCodeWrong:
        return withSlot(105, "User Code '?' is wrong in user's default codes file '?'.");
    case DefCodeDuplicated:
        return withSlot(103, "Duplicated User Code '?' in user's default codes file '?'.");
    case DefCodeNoList:
    case DefCodeKeyTwice:
    case DefCodeKeyMissing:
        return withSlot(104, "Missing or Duplicated User Code Identifier '?' in user's default codes file '?'.");
    default:
        return QString();
    }
}

// The grid of user codes of the wireless screen on show shows the image again.
void refreshUsersGrid()
{
    for (const char* screen : {"panWLess_6", "panWLess_10"}) {
        if (auto* users = qobject_cast<TParamGrid*>(DynFormControl(QLatin1String(screen), QStringLiteral("Users")))) {
            users->SetText();
            return;
        }
    }
}

void setDefaultUserCodes(TMainForm& main)
{
    LinkState& l = Link();
    const int type = l.LinkPanelType.load();
    if (!Data1 || !Data1->ParData || !Data1->ParData->HasBuffer() || !wirelessType(type))
        return;
    if (NotifyNotCancelled() || l.TransferActive)
        return;
    QStringList lines;
    if (LoadDefUserCodes(type, ProgramFile(DefUserCodesFile), lines) != DefCodeStored) {
        MsgBox(FillMsg(MessageOr(101, QStringLiteral("The application cannot find user's default codes file '?'.")),
                       DefUserCodesFile),
               main.TitleText, MB_ICONWARNING);
        return;
    }
    TParameter* codes = userCodeParam(type);
    TDataInfo* image = Data1->ParData;
    // The parameter must be bound to this image: its address is used as an offset into the image,
    // and the guard below binds it back to the same image.
    if (!codes || codes->DataInfo() != image)
        return;
    const int address = codes->Address();
    // The codes are handled as one run of bytes: 32 items with an offset of 2, for example, make
    // 64 bytes from the parameter's address on.
    const int size = codes->ItemCount() * codes->ItemOffset();
    if (size <= 0 || !image->Contains(address, size))
        return;
    int imageBase = 0;
    image->TryAddressValue(imageBase);

    // The codes are checked and stored in a block of their own, so that a fault half-way leaves
    // the image as it was; the parameter gets its own block back on every way out.
    auto block = std::make_unique<TDataInfo>();
    block->setObjectName(QStringLiteral("DefUserCodes"));
    // The block gets the address its bytes have in the panel, base plus offset: base 0 and offset
    // 256 give "256".
    block->SetAddress(QString::number(imageBase + address));
    block->Allocate(size);
    {
        codes->SetDataInfo(block.get());
        // The block holds nothing but the codes, so inside it the parameter starts at 0 instead of
        // at its offset in the image.
        codes->SetAddress(0);
        // Runs at the end of this inner scope, on the return after a fault too. The parameter is
        // therefore back on the image before the question and the transfer, and never points at
        // the block once that is freed.
        const auto restore = qScopeGuard([&] {
            codes->SetDataInfo(image);
            codes->SetAddress(address);
        });
        for (int slot = 1; slot <= kUserSlots && slot <= codes->ItemCount(); ++slot) {
            // Slots count from 1 here but from 0 in IsReservedUserSlot: slot 1 is asked for as 0.
            // Reserved slots are neither checked nor taken from the file.
            if (IsReservedUserSlot(slot - 1, type))
                continue;
            const bool mandatory = slot == 1 || slot == kUserSlots;
            const QString fault = slotFault(CheckDefUserCode(&lines, slot, codes, mandatory), slot, mandatory);
            if (!fault.isEmpty()) {
                MsgBox(fault + QLatin1Char('\r') + MessageOr(106, QStringLiteral("The default codes have not been restored.")),
                       main.TitleText, MB_ICONWARNING);
                return;
            }
        }
    }
    const QString ask =
        MessageOr(100, QStringLiteral("Are you sure that you want to delete all current codes and restore default codes?"));
    if (MsgBox(ask, main.TitleText, MB_YESNO | MB_ICONQUESTION) != mrYes)
        return;
    if (StringList* skip = main.SkipList())
        skip->Clear();
    TransferOptions options;
    options.forceWrite = true;
    options.onlyChanges = true;
    ShowNotify(main.TitleText, MessageOr(99, QStringLiteral("Setting default user codes...")), true);
    const bool written = DownloadDataInfo(*block, true, 99, options);
    // Cleared whether or not the codes were written, because DnLoadClick copies this flag into its
    // own options and would otherwise start a forced write.
    l.ForceWrite = false;
    if (NotifyNotCancelled())
        CloseNotify();
    if (!written)
        return;
    // The panel holds these codes now: the image and the snapshot take them, so that Download
    // Changes does not send them again.
    QByteArray bytes = image->Buffer();
    bytes.replace(address, size, block->Buffer());
    image->SetBuffer(bytes);
    // The snapshot may be absent or shorter than the image. With address 100 and size 64 it needs
    // at least 164 bytes, or it is left alone.
    if (Data1->SnapshotBuf && Data1->SnapshotBuf->size() >= address + size)
        Data1->SnapshotBuf->replace(address, size, block->Buffer());
    image->SetModified(true);
    refreshUsersGrid();
}

void clearParameters(TMainForm& main, QObject* sender)
{
    if (!Data1 || !Data1->ParData || !Data1->ParData->HasBuffer())
        return;
    TDataInfo* image = Data1->ParData;
    const qsizetype length = image->ByteCount();
    // The length stays the same, so offsets into the image remain valid.
    image->SetBuffer(QByteArray(length, '\0'));
    image->SetModified(true);
    const int type = Data1->CPType;
    if ((type == 10 || type == 11 || type == 15) && Data1->Names && Data1->Names->HasBuffer()) {
        QByteArray names = Data1->Names->Buffer();
        // Both ends belong to the range: 512 to 519 is 8 bytes and 523 to 991 is 469, while 520 to
        // 522 keep their values. The size test in the loop covers a shorter table.
        for (const auto& [first, last] : {std::pair{512, 519}, std::pair{523, 991}}) {
            for (int i = first; i <= last && i < names.size(); ++i)
                names[i] = char(0xFF);
        }
        Data1->Names->SetBuffer(names);
        Data1->Names->SetModified(true);
    }
    main.PaneV18Change(sender);
    UpdateConnectedCPInfo();
}

void dumpParameters()
{
    if (!Data1 || !Data1->ParData || !Data1->ParData->HasBuffer())
        return;
    // The wireless image is 4096 bytes; a shorter one is dumped as far as it goes.
    const QByteArray image = Data1->ParData->Buffer().left(kWirelessImage);
    // The dump goes to the process's current directory. The name is exact to the second, so a
    // second dump within that second replaces the first.
    QFile file(QDir::current().filePath(ParamDumpName(QDateTime::currentDateTime())));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(ParamDumpText(image));
}

}  // namespace

QString ParamDumpName(const QDateTime& moment)
{
    return QStringLiteral("pars_hex_%1.txt").arg(moment.toString(QStringLiteral("yyyyMMddHHmmss")));
}

QByteArray ParamDumpText(const QByteArray& image)
{
    QByteArray out;
    for (qsizetype offset = 0; offset < image.size(); offset += 16) {
        // Offset 16 becomes "0010". Padding does not cut, so offsets from 65536 on simply take
        // more than four digits.
        out += QByteArray::number(offset, 16).toUpper().rightJustified(4, '0') + "  ";
        for (int i = 0; i < 16; ++i) {
            if (i == 8)
                out += ' ';
            const qsizetype at = offset + i;
            // The cast to uchar keeps bytes from 0x80 up from turning negative. Three blanks stand
            // for a missing byte, so the character column stays aligned: of 20 bytes, the second
            // line shows 4 and pads 12.
            out += at < image.size() ? QByteArray::number(uchar(image[at]), 16).toUpper().rightJustified(2, '0') + ' '
                                     : QByteArray("   ");
        }
        out += ' ';
        for (int i = 0; i < 16; ++i) {
            if (i == 8)
                out += ' ';
            const qsizetype at = offset + i;
            const uchar c = at < image.size() ? uchar(image[at]) : uchar(' ');
            out += c >= 32 && c <= 127 ? char(c) : '.';
        }
        out += '\n';
    }
    return out;
}

void InstallServiceCommands(TMainForm& main)
{
    // The handlers keep this pointer, so the window must outlive the installed commands.
    TMainForm* w = &main;
    SetMainCommand(QStringLiteral("SDefUserCodesClick"), [w](QObject*) { setDefaultUserCodes(*w); });
    // The item checks itself; the next Download reads the check mark and clears it.
    SetMainCommand(QStringLiteral("Z2WRFClick"), [](QObject*) {});
    SetMainCommand(QStringLiteral("debugClearParametersClick"), [w](QObject* sender) {
        // Two menu items share this command and are told apart by the sender's object name. Any
        // other sender, or none, clears the image.
        if (sender && sender->objectName() == QLatin1String("debugDumpPars"))
            dumpParameters();
        else
            clearParameters(*w, sender);
    });
}

}  // namespace pravel
