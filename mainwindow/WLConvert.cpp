/*
 * Converts the open customer's parameter image to a newer version in a dialog, with the help of
 * the conversion library. FormShow derives the variant flags and the fixed version digit from the
 * file; InfoFolderName and convert rely on them, so the dialog must be shown first. Pressing OK
 * runs convert, which settles source and target, asks the library how far its folder reaches,
 * converts a copy, and changes the record and the open image only after the checks. Versions are
 * numbers with one byte each for major, minor and build, their digits read as hexadecimal:
 * S2.03.04 is 0x20304.
 */
#include "mainwindow/WLConvert.h"

#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "foundation/Messages.h"
#include "foundation/Program.h"
#include "foundation/Services.h"
#include "foundation/StartupValues.h"
#include "link/Identify.h"
#include "mainwindow/Main.h"
#include "mainwindow/SessionHooks.h"
#include "mirtex/Mirtex.h"
#include "params/DataInfo.h"
#include "params/FieldChecks.h"
#include "params/ImageLayout.h"
#include "params/Parameter.h"
#include "params/ParamModule.h"
#include "params/Versions.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <cstring>
#include <new>

namespace pravel {

// The first dialog built takes this pointer and its destructor clears it; later instances leave it
// alone. The menu command does nothing while it is null.
TfrmWLConvert* frmWLConvert = nullptr;

namespace {

// Messages of the dialog's table.
enum : int {
    // These numbers are the lookup keys of the form's Msges component, so the two must change
    // together.
    msgNotAVersion = 0,
    msgDone = 1,
    msgFailed = 2,
    msgDowngrade = 4,
    msgUpTo = 5,
    msgCorrupted = 6,
    msgNoConversion = 7,
    msgNoMemory = 8,
    msgLatest = 10,
    msgDoneSignatures = 13,
};

// The conversion library writes the version its chain reaches into a buffer of this size.
constexpr int kVersionBuffer = 10;
// The full image of a type-6 panel; shorter stored images are converted as its start.
constexpr int kFullType6Image = 4096;

// Type-10 versions typed without a build that have a build of their own.
constexpr std::array<std::array<int, 2>, 7> kType10Builds = {{
    {0x10300, 0x10310},
    {0x10600, 0x10603},
    {0x20100, 0x20104},
    {0x20300, 0x20304},
    {0x30000, 0x30010},
    {0x30100, 0x30110},
    {0x30200, 0x30205},
}};

// Gives an empty text when there is no data module, no open customer table or no record.
QString customerVersion()
{
    db::DataSet* c = Data1 ? Data1->Customer : nullptr;
    return c && c->Active() && !c->IsEmpty() ? c->FieldByName(kFieldVersion).AsString() : QString();
}

QString mainCaption()
{
    QWidget* main = MainFormWidget();
    return main ? main->windowTitle() : QString();
}

// Null when the map or the parameter is missing or of another class; callers test for it and skip
// their step.
TParameter* mapParameter(const char* map, const char* name)
{
    return qobject_cast<TParameter*>(
        FindModuleComponent(FindParamModule(QLatin1String(map)), QLatin1String(name)));
}

bool isControlOrBlank(char c)
{
    // The cast keeps bytes above 127 from being negative where char is signed, which would make
    // accented letters count as blanks.
    return quint8(c) <= 32;
}

// The stored version as the program reads every version text, for the library's source.
int storedVersion(const QString& text)
{
    return VersionNumber(text);
}

// Moves only the middle byte and leaves major and build as they are: 0x4012 shifted by 0x30
// becomes 0x7012, shown as S0.70.12.
QString withMinorShift(int value, int shift)
{
    const int minor = ((value >> 8) & 0xFF) + shift;
    return FormatVersionText((value & ~0xFF00) | ((minor & 0xFF) << 8));
}

// What the library's check result says about the folder.
QString checkFault(int result, const QString& folder)
{
    switch (result) {
    case mirtex::kCheckStepFileMissing:
        return QStringLiteral("A step file of the conversion folder \"%1\" is missing.").arg(folder);
    case mirtex::kCheckDefaultFileMissing:
        return QStringLiteral("A default file of the conversion folder \"%1\" is missing.").arg(folder);
    case mirtex::kCheckDefaultFileUnopened:
        return QStringLiteral("A default file of the conversion folder \"%1\" cannot be opened.").arg(folder);
    case mirtex::kCheckDefaultFileInvalid:
        return QStringLiteral("A default file of the conversion folder \"%1\" is damaged.").arg(folder);
    case mirtex::kCheckNoChain:
        return QStringLiteral("The conversion folder \"%1\" has no chain of step files from the version of "
                              "this file, or its list of versions is missing or damaged.")
            .arg(folder);
    default:
        return QStringLiteral("The conversion library refused the conversion (code %1).").arg(result);
    }
}

// Faults that a check can also report share its wording. Any code not listed goes on to
// checkFault, whose default names the number.
QString convertFault(int result, const QString& folder)
{
    switch (result) {
    case mirtex::kConvertFileUnopened:
        return checkFault(mirtex::kCheckDefaultFileUnopened, folder);
    case mirtex::kConvertFileInvalid:
        return checkFault(mirtex::kCheckDefaultFileInvalid, folder);
    case mirtex::kConvertStepDamaged:
        return QStringLiteral("A step file of the conversion folder \"%1\" is damaged.").arg(folder);
    case mirtex::kConvertStepFailed:
        return QStringLiteral("A step file of the conversion folder \"%1\" does not fit the image.").arg(folder);
    case mirtex::kConvertCheckFailed:
        return QStringLiteral("The conversion folder \"%1\" changed during the conversion.").arg(folder);
    default:
        return checkFault(result, folder);
    }
}

}  // namespace

// Pads each part to two digits, joins them and reads the result as hexadecimal: "S2.13" gives
// 0x213 and "1.3.10" gives 0x10310. Failure returns 0, which "0" gives as well, so only ok tells
// the two apart.
int ParseVersionText(const QString& text, bool* ok)
{
    if (ok)
        *ok = false;
    QString rest = text.trimmed();
    if (rest.startsWith(QLatin1Char('S'), Qt::CaseInsensitive))
        rest.remove(0, 1);
    QStringList parts = rest.split(QLatin1Char('.'));
    // "3." is the minor 3 as the installer types it on the way to a build.
    if (parts.size() > 1 && parts.back().isEmpty())
        parts.removeLast();
    if (parts.isEmpty() || parts.size() > 3)
        return 0;
    QString digits;
    for (const QString& part : parts) {
        if (part.isEmpty())
            return 0;
        digits += part.size() < 2 ? part.rightJustified(2, QLatin1Char('0')) : part;
    }
    bool number = false;
    const uint value = digits.toUInt(&number, 16);
    if (!number || digits.size() > 6)
        return 0;
    if (ok)
        *ok = true;
    return int(value);
}

// The major is written without padding, minor and build with two digits each: 0x10603 becomes
// "S1.06.03".
QString FormatVersionText(int value)
{
    return QStringLiteral("S%1.%2.%3")
        .arg((value >> 16) & 0xFF, 0, 16)
        .arg((value >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(value & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Makes the description of fob n from that of the first fob by replacing the first "1" with n, so
// "FOB 1" becomes "FOB 12". The result has exactly 16 bytes, padded with blanks. Without a "1", or
// when the new text would exceed 16 bytes, it is "KEYFOB #12".
QByteArray KeyFobDescription(const QByteArray& first, int n)
{
    QByteArray base = first;
    // Padding is removed first; otherwise it would count towards the 16 bytes and make a short
    // name look too long.
    while (!base.isEmpty() && isControlOrBlank(base.back()))
        base.chop(1);
    QByteArray made = "KEYFOB #" + QByteArray::number(n);
    const qsizetype one = base.indexOf('1');
    if (one >= 0) {
        const QByteArray candidate = base.left(one) + QByteArray::number(n) + base.mid(one + 1, 15);
        if (candidate.size() <= 16)
            made = candidate;
    }
    return made.leftJustified(16, ' ', true);
}

// Makes the changes that depend on crossing a version, that is source below it and target at or
// above it. From 0x21000 to 0x21300 the first two steps run and the third does not. A step is
// skipped when its parameter is not found or its address lies outside the image.
void FixUpType6Image(QByteArray& image, int source, int target)
{
    const auto crosses = [&](int version) { return target >= version && source < version; };
    if (crosses(0x21100)) {
        if (TParameter* desc = mapParameter("ParamWLess211", "DeKFDesc")) {
            const int at = desc->Address();
            // Nineteen descriptions of 16 bytes must fit. Numbers 9 to 19 are rewritten, starting
            // 128 bytes after the first; 1 to 8 keep their text.
            if (at >= 0 && at + 16 * 19 <= image.size()) {
                const QByteArray first = image.mid(at, 16);
                for (int n = 9; n <= 19; ++n)
                    image.replace(at + 16 * (n - 1), 16, KeyFobDescription(first, n));
            }
        }
    }
    if (crosses(0x21300)) {
        if (TParameter* time = mapParameter("ParamWLess", "SySCOTime")) {
            const int at = time->Address();
            if (at >= 0 && at < image.size()) {
                // The cut-off time counts in tens of seconds from here on.
                const int value = quint8(image[at]);
                // Rounds to the nearest ten, with a remainder of 5 going down: 45 gives 4 and 46
                // gives 5.
                if (value != 0)
                    image[at] = char(value / 10 + (value % 10 > 5 ? 1 : 0));
            }
        }
    }
    if (crosses(0x21400)) {
        if (TParameter* siren = mapParameter("ParamWLess", "FaSirOut")) {
            const int at = siren->Address();
            const QString mask = siren->BoolinMask();
            if (mask.size() == 8 && at >= 0 && at < image.size()) {
                quint8 bits = 0;
                // The leftmost character of the mask stands for the highest bit, so "00000100"
                // selects 0x04. The selected bits are cleared and the rest of the byte is kept.
                for (int i = 0; i < 8; ++i)
                    if (mask[i] == QLatin1Char('1'))
                        bits |= quint8(0x80 >> i);
                image[at] = char(quint8(image[at]) & ~bits);
            }
        }
    }
}

TfrmWLConvert::TfrmWLConvert(QWidget* parent) : TCustDialog(parent)
{
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("minorVersionChange"), &TfrmWLConvert::minorVersionChange);
    Handle(handlers, QStringLiteral("HybCheckBoxClick"), &TfrmWLConvert::HybCheckBoxClick);
    Handle(handlers, QStringLiteral("stdOKBtnClick"), &TfrmWLConvert::stdOKBtnClick);
    Handle(handlers, QStringLiteral("stdCancelBtnClick"), &TfrmWLConvert::stdCancelBtnClick);
    // The handler table must be complete before this call, which takes it along to load the form.
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmWLConvert.form"), handlers);
    Label2 = form.Get<QLabel>(QStringLiteral("Label2"));
    VerPrefixLbl = form.Get<QLabel>(QStringLiteral("VerPrefixLbl"));
    minorVersion = form.Get<QLineEdit>(QStringLiteral("minorVersion"));
    HybCheckBox = form.Get<QCheckBox>(QStringLiteral("HybCheckBox"));
    stdOKBtn = form.Get<QPushButton>(QStringLiteral("stdOKBtn"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
    Msges = qobject_cast<TParameter*>(form.Find(QStringLiteral("Msges")));
    // This handler receives the key by reference, so it can blank a character the field must not
    // take.
    SetKeyPressHandler(minorVersion, [this](QObject* s, QChar& k) {
        Guarded(QStringLiteral("minorVersionKeyPress"), [&] { minorVersionKeyPress(s, k); });
    });
    if (!frmWLConvert)
        frmWLConvert = this;
}

TfrmWLConvert::~TfrmWLConvert()
{
    if (frmWLConvert == this)
        frmWLConvert = nullptr;
}

QString TfrmWLConvert::message(int number) const
{
    return Msges ? Msges->GetLookUpName(number) : QString();
}

int TfrmWLConvert::say(int number, int flags, const QString& detail)
{
    QString text = message(number);
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n") + detail;
    return MsgBox(text, mainCaption(), flags);
}

// Sends the user back to the dialog instead of ending it. A negative number shows no message, for
// when the user has just answered a question. The field is disabled while the hybrid box is
// checked and then gets no focus.
void TfrmWLConvert::refuse(int number)
{
    if (number >= 0)
        say(number);
    AllowClose = false;
    if (minorVersion->isEnabled())
        minorVersion->setFocus();
}

void TfrmWLConvert::finish(int number, const QString& detail)
{
    say(number, 0, detail);
    // Set before done, because CloseQuery answers with this flag and an earlier refusal may have
    // left it false.
    AllowClose = true;
    done(number == msgDone || number == msgDoneSignatures ? int(mrOk) : int(mrCancel));
}

void TfrmWLConvert::setPrefixDigit(int digit)
{
    VerPrefixLbl->setText(QStringLiteral("S%1.").arg(digit));
}

void TfrmWLConvert::FormShow()
{
    CenterForm(MainFormWidget(), this);
    const int type = Data1 ? Data1->CPType : 0;
    const QString version = customerVersion();
    const auto has = [&](int feature) { return VersionFeature(version, feature, type); };
    if (type == 6 || type == 10 || type == 11 || type == 15) {
        // The same dialog object is shown again for other files, so flags from the previous file
        // must not survive.
        AltNumbering = HybridVariant = GprsVariant = BrlmVariant = CpwfVariant = SldnVariant = false;
    }
    switch (type) {
    case 6:
        setPrefixDigit(2);
        // Only the two digits of the minor are typed for this type; the others have room for
        // minor, point and build, as in "03.04".
        minorVersion->setMaxLength(2);
        break;
    case 11:
        AltNumbering = has(46);
        setPrefixDigit(0);
        minorVersion->setMaxLength(5);
        break;
    case 10:
        AltNumbering = has(46);
        HybridVariant = has(29);
        GprsVariant = has(35);
        BrlmVariant = has(63);
        // The first flag that holds decides, so a version with features 29 and 35 counts as
        // hybrid.
        setPrefixDigit(HybridVariant ? 2 : GprsVariant ? 3 : BrlmVariant ? 5 : AltNumbering ? 7 : 1);
        minorVersion->setMaxLength(5);
        break;
    case 15:
        CpwfVariant = has(77);
        // Exactly one of the two flags is set for type 15, so InfoFolderName finds a folder for
        // each version of it.
        SldnVariant = !CpwfVariant;
        VerPrefixLbl->setText(QStringLiteral("S4."));
        minorVersion->setMaxLength(5);
        break;
    default:
        VerPrefixLbl->setText(QStringLiteral("XX"));
        break;
    }
    // The box offers the step from the plain type-10 line to the hybrid one, so it is hidden for
    // files of the three other variants.
    HybCheckBox->setVisible(type == 10 && !HybridVariant && !GprsVariant && !BrlmVariant);
    HybCheckBox->setChecked(false);
    AllowClose = true;
    stdOKBtn->setEnabled(false);
    minorVersion->clear();
    // An earlier showing that ended with the box checked left the field disabled.
    minorVersion->setEnabled(true);
    minorVersion->setFocus();
}

void TfrmWLConvert::minorVersionKeyPress(QObject*, QChar& key)
{
    // Outside restricted mode, finishing the debug word with its last letter reveals two menu
    // items. The letter itself is swallowed, so the field keeps what it had.
    if (!RestrictedMode && key.toLower() == DebugLetter && minorVersion->text() == QLatin1String(DebugText)) {
        if (MainForm) {
            for (const char* item : {"debugClearParameters", "debugDumpPars"})
                if (QAction* action = MainForm->Item(QLatin1String(item)))
                    action->setVisible(true);
        }
        key = QChar();
        return;
    }
    const int type = Data1 ? Data1->CPType : 0;
    const bool control = key == QChar(8);
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    if (type == 6) {
        if (!digit && !control)
            key = QChar();
    } else if (type == 10 || type == 11) {
        const QString text = minorVersion->text();
        // A single point is accepted, and not as the first character. Types without a filter here
        // still have their text checked by ParseVersionText in convert.
        const bool point = key == QLatin1Char('.') && !text.isEmpty() && !text.contains(QLatin1Char('.'));
        if (!digit && !control && !point)
            key = QChar();
    }
}

void TfrmWLConvert::minorVersionChange(QObject*)
{
    stdOKBtn->setEnabled(!minorVersion->text().isEmpty());
}

void TfrmWLConvert::HybCheckBoxClick(QObject*)
{
    if (HybCheckBox->isChecked()) {
        // convert ignores this text while the box is checked and uses its own 0x20302 or 0x20104.
        // The text only shows that target, so both places must change together.
        minorVersion->setText(VersionFeature(customerVersion(), 47, 10) ? QStringLiteral("03.02")
                                                                          : QStringLiteral("01.04"));
        minorVersion->setEnabled(false);
        setPrefixDigit(2);
    } else {
        minorVersion->clear();
        minorVersion->setEnabled(true);
        // The GPRS and BRLM digits are absent because the box is hidden for those variants.
        setPrefixDigit(HybridVariant ? 2 : AltNumbering ? 7 : 1);
    }
}

void TfrmWLConvert::stdCancelBtnClick(QObject*)
{
    AllowClose = true;
    done(int(mrCancel));
}

bool TfrmWLConvert::CloseQuery(int)
{
    return AllowClose;
}

void TfrmWLConvert::stdOKBtnClick(QObject*)
{
    convert();
}

// The order of the tests decides. The variant flags come before the plain folders, and a file
// moving to the hybrid line has a folder of its own only when it lacks feature 47; with it, the
// common type-10 folder serves.
QString TfrmWLConvert::InfoFolderName() const
{
    const int type = Data1 ? Data1->CPType : 0;
    if (type == 6)
        return QStringLiteral("ConvInfo");
    if (SldnVariant)
        return QStringLiteral("ConvInfoSLDN");
    if (CpwfVariant)
        return QStringLiteral("ConvInfoCPWF");
    if (HybridVariant)
        return QStringLiteral("ConvInfoHyb");
    if (GprsVariant)
        return QStringLiteral("ConvInfoGPRS");
    if (BrlmVariant)
        return QStringLiteral("ConvInfoBRLM");
    if (type == 11)
        return QStringLiteral("ConvInfoBB");
    if (HybCheckBox->isChecked() && !VersionFeature(customerVersion(), 47, 10))
        return QStringLiteral("ConvInfoP153toH214");
    return QStringLiteral("ConvInfoPelmar");
}

QByteArray TfrmWLConvert::libraryFolderName(const QString& name) const
{
    const QString folder = QDir(ProgramFolder()).filePath(name);
    // The folder is looked for beside the program but passed on relative to the executable's
    // directory. When the two are the same, only the folder name remains.
    return QFile::encodeName(QDir(QCoreApplication::applicationDirPath()).relativeFilePath(folder));
}

// The steps keep failure cheap. A bad entry goes through refuse and leaves the dialog open, a
// failed conversion goes through finish and closes it, and both happen before the open image is
// touched.
void TfrmWLConvert::convert()
{
    if (!Data1 || !Data1->Customer || !Data1->ParData->HasBuffer())
        return;
    const int type = Data1->CPType;
    const QString version = customerVersion();
    const bool hybrid = HybCheckBox->isChecked();
    const bool featureH47 = VersionFeature(version, 47, 10);

    // 1. The major of the variant's version line.
    int base = 0x10000;
    // The typed text lacks the major, so it is added here. With AltNumbering, type 11 gets a
    // negative base: 70.12 is typed as 0x7012 and becomes 0x4012, the numbering used for the
    // library.
    if (type == 6 || (type == 10 && HybridVariant))
        base = 0x20000;
    else if (GprsVariant)
        base = 0x30000;
    else if (SldnVariant || CpwfVariant)
        base = 0x40000;
    else if (BrlmVariant)
        base = 0x50000;
    else if (type == 11)
        base = AltNumbering ? -0x3000 : 0;

    // 2. What the installer typed.
    bool typedOk = false;
    int typed = ParseVersionText(minorVersion->text(), &typedOk);
    if (!typedOk) {
        refuse(msgNotAVersion);
        return;
    }
    int target = 0;
    if (type == 6) {
        // The typed digits are the minor, so "13" becomes 0x13 and the target 0x21300.
        target = base + typed * 0x100;
    } else if (type == 10 && !BrlmVariant && typed < 0x100) {
        // A value below 0x100 has no build: "3" gives 0x10300, which the table turns into 0x10310.
        // "3.04" is 0x304 and takes the other branch unchanged.
        target = base + typed * 0x100;
        for (const auto& build : kType10Builds)
            if (build[0] == target)
                target = build[1];
    } else {
        if (type == 11 && typed == 0x40)
            typed = 0x4012;
        else if (type == 11 && typed == 0x70)
            typed = 0x7012;
        target = base + typed;
    }

    // 3. The file's own version.
    int source = storedVersion(version);
    // A version without a build gets a zero one, so 0x213 becomes 0x21300 and can be compared with
    // the target. Type 11 is left out because its major is 0 and even its full numbers lie below
    // 0x10000.
    if (type != 11 && source < 0x10000)
        source *= 0x100;
    // Puts the file on the same line as the target by replacing the major: 0x70304 becomes
    // 0x10304.
    if (type == 10 && AltNumbering)
        source = (source & 0xFFFF) | 0x10000;
    if (type == 11 && AltNumbering)
        source -= 0x3000;

    // 4. to 6. The target within its line and above the source.
    if (hybrid)
        target = featureH47 ? 0x20302 : 0x20104;
    // A line covers one major. On the plain type-10 line a typed "1.02.03" adds up to 0x20203,
    // which lies above 0x1FFFF and is refused.
    const auto within = [&](int low) { return target >= low && target <= low + 0xFFFF; };
    bool inRange = true;
    if (type == 11 || hybrid)
        inRange = true;
    else if (type == 10)
        inRange = within(HybridVariant ? 0x20000 : GprsVariant ? 0x30000 : BrlmVariant ? 0x50000 : 0x10000);
    else if (type == 15)
        inRange = within(0x40000);
    else if (type == 6)
        inRange = within(0x20000);
    if (!inRange) {
        refuse(msgNotAVersion);
        return;
    }
    if (source >= target) {
        // Equal versions get the message that there is nothing to convert, and a lower target the
        // one about going back.
        refuse(source > target ? msgDowngrade : msgNoConversion);
        return;
    }

    // 7. The target text in the library's buffer.
    const auto targetText = [type](int value) {
        QString text = FormatVersionText(value);
        // Type-6 versions are written without a build, so "S2.13.00" loses its last three
        // characters.
        if (type == 6)
            text.chop(3);
        return text;
    };
    QString newText = targetText(target);
    char buffer[kVersionBuffer] = {};
    const QByteArray targetLatin = newText.toLatin1();
    // At most nine characters are copied into the zeroed buffer, so a terminator always follows.
    std::memcpy(buffer, targetLatin.constData(), size_t(qMin<qsizetype>(targetLatin.size(), kVersionBuffer - 1)));

    // 8. and 9. How far the conversion folder reaches.
    const QString folder = InfoFolderName();
    // The library matches folder names without regard to letter case; so does this check.
    const QStringList present = QDir(ProgramFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (!present.contains(folder, Qt::CaseInsensitive)) {
        finish(msgCorrupted, QStringLiteral("The conversion folder \"%1\" is missing beside the program.").arg(folder));
        return;
    }
    const QByteArray sourceText = FormatVersionText(source).toLatin1();
    int32_t maxKnown = 0;
    // The buffer goes in with the wanted version and comes back with the one the chain of step
    // files reaches; maxKnown receives the highest version of the folder.
    const int checked = _Mirtex_Check(sourceText.constData(), buffer, libraryFolderName(folder).constData(), &maxKnown);
    if (checked != 0 || maxKnown == 0) {
        finish(msgCorrupted,
               checked != 0 ? checkFault(checked, folder)
                            : QStringLiteral("The conversion folder \"%1\" names no highest version.").arg(folder));
        return;
    }
    // Ends the text even if the library filled all ten bytes.
    buffer[kVersionBuffer - 1] = '\0';
    int reached = storedVersion(QString::fromLatin1(buffer));
    if (reached < 0x10000 && type != 11)
        reached *= 0x100;

    // 10. to 12.
    if (!hybrid && source >= maxKnown) {
        finish(msgLatest);
        return;
    }
    bool needed = true;
    if (!hybrid && reached != target) {
        if (target > maxKnown) {
            // Shown as the installer knows the version, in the family's own form.
            QString shownText = targetText(maxKnown);
            if (type == 10 && AltNumbering)
                shownText = FormatVersionText((maxKnown & 0xFFFF) | 0x70000);
            else if (type == 11 && AltNumbering)
                shownText = withMinorShift(maxKnown, 0x30);
            const int answer = MsgBox(FillMsg(message(msgUpTo), shownText), mainCaption(), MB_YESNO);
            if (answer != mrYes) {
                // The user declined the highest version, so the dialog returns to the field
                // without a further message.
                refuse(-1);
                return;
            }
            target = maxKnown;
            newText = targetText(target);
        }
        // The chain may stop short of the target. If it gets no further than the source, the image
        // needs no change and only the recorded version moves: source 0x10300, target 0x10310 and
        // reached 0x10300 leave the image as it is.
        needed = source < reached;
    }

    // 13. The converted image; the open file keeps its own until every check passed.
    const QByteArray old = Data1->ParData->Buffer();
    QByteArray converted;
    if (!needed) {
        converted = old;
    } else {
        QByteArray input = old;
        // The missing end is filled with zero bytes for the library and cut off again after the
        // conversion.
        if (type == 6 && input.size() < kFullType6Image)
            input.append(QByteArray(kFullType6Image - input.size(), '\0'));
        unsigned char* block = nullptr;
        int32_t size = 0;
        // The library is given the version its chain reaches, which can differ from the target
        // recorded in the file.
        const QByteArray libraryTarget(buffer);
        const int result = _Mirtex_BufToBuf(reinterpret_cast<const unsigned char*>(input.constData()),
                                            int32_t(input.size()), &block, &size, sourceText.constData(),
                                            libraryTarget.constData());
        if (result == mirtex::kConvertNoMemory) {
            finish(msgNoMemory);
            return;
        }
        if (result != 0 || !block) {
            finish(msgCorrupted, convertFault(result, folder));
            return;
        }
        try {
            // The result is copied into memory of our own, which can fail for lack of memory just
            // as the conversion can.
            converted = QByteArray(reinterpret_cast<const char*>(block), size);
        } catch (const std::bad_alloc&) {
            finish(msgNoMemory);
            return;
        }
        // A shorter stored image keeps its length.
        if (type == 6 && old.size() < kFullType6Image && converted.size() == input.size())
            converted.truncate(old.size());
    }

    // 14. The size the new version's image must have; a type-6 image keeps its stored size.
    const int expected = type == 6 ? CPBlockSize(6, int(old.size())) : CPBlockSize(type, VersionLevel10(newText));
    // A wrong size stops everything here, while the record and the open image are still the old
    // ones.
    if (converted.size() != expected) {
        finish(msgCorrupted, QStringLiteral("The converted image has %1 bytes instead of %2.")
                                 .arg(converted.size())
                                 .arg(expected));
        return;
    }
    if (type == 6)
        FixUpType6Image(converted, source, target);

    // 17. The record first: when it cannot be edited, nothing has changed.
    QString storedText = newText;
    // Goes back from the library's numbering to the family's own: 0x10304 is stored as S7.03.04,
    // and for type 11 0x4012 as S0.70.12. A hybrid conversion leaves the family, so its S2 text is
    // stored unchanged.
    if (type == 10 && AltNumbering && !hybrid)
        storedText = FormatVersionText((target & 0xFFFF) | 0x70000);
    else if (type == 11 && AltNumbering)
        storedText = withMinorShift(target, 0x30);
    db::DataSet* customer = Data1->Customer;
    try {
        customer->Edit();
        customer->FieldByName(kFieldVersion).SetAsString(storedText);
        customer->FieldByName(kFieldPanelType).SetAsInteger(type);
    } catch (const db::DbError& e) {
        finish(msgFailed, e.Message());
        return;
    }

    // 15. and 18. The new image and what goes with it.
    Data1->ParData->SetBuffer(converted);
    Data1->SelectCPType();
    // Must follow SetBuffer, as it reads the buffer back; taken earlier, the snapshot would hold
    // the old image.
    Data1->TakeSnapshot(Data1->ParData->Buffer());
    if (type == 10 || type == 11 || type == 15) {
        // The device signatures belong to the old image; bytes 520 to 522 stay.
        TDataInfo* names = Data1->Names;
        const auto clear = [names](int from, int to) {
            // Both ends are included, and the loop stops at the end of a shorter Names block.
            for (int i = from; i <= to && i < names->ByteCount(); ++i)
                names->Bytes()[i] = 0xFF;
        };
        clear(512, 519);
        clear(523, 991);
        names->SetModified(true);
    }

    // 19. and 20.
    if (MainForm)
        MainForm->PaneV18Change(stdOKBtn);
    UpdateConnectedCPInfo();
    Data1->ParData->SetModified(true);
    say(type == 10 || type == 11 ? msgDoneSignatures : msgDone);
    if (needed)
        showNewParams(QString::fromLatin1(sourceText), QString::fromLatin1(buffer));
    AllowClose = true;
    done(int(mrOk));
}

// Shows the library's notes on what changed between the two versions, and returns quietly when it
// has none. convert calls it only when the image was really converted.
void TfrmWLConvert::showNewParams(const QString& sourceText, const QString& targetText)
{
    char* text = nullptr;
    const QByteArray from = sourceText.toLatin1();
    const QByteArray to = targetText.toLatin1();
    const int length = _GetNewParams(from.constData(), to.constData(), &text);
    // The returned length counts one closing byte, so 1 means an empty text and the body is one
    // byte shorter.
    if (length <= 1 || !text)
        return;
    const QString body = QString::fromLatin1(text, length - 1).trimmed();
    if (body.isEmpty())
        return;
    QDialog notes(this);
    notes.setObjectName(QStringLiteral("frmNewParams"));
    notes.setWindowTitle(QStringLiteral("New Parameters in %1").arg(targetText));
    auto* layout = new QVBoxLayout(&notes);
    auto* lead = new QLabel(QStringLiteral("The new version brings these parameters and changes; "
                                           "check them before the next Download:"),
                            &notes);
    lead->setWordWrap(true);
    auto* view = new QPlainTextEdit(body, &notes);
    view->setObjectName(QStringLiteral("NewParamsText"));
    view->setReadOnly(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &notes);
    // The Close button has the reject role, so it raises rejected and not accepted.
    connect(buttons, &QDialogButtonBox::rejected, &notes, &QDialog::reject);
    layout->addWidget(lead);
    layout->addWidget(view);
    layout->addWidget(buttons);
    notes.resize(380, 260);
    CurrentPrompter().ExecDialog(notes);
}

void ConverttoVersionClick(TMainForm&)
{
    // An entry the focused editor refuses has to be corrected first, since the conversion works on
    // the whole image.
    if (ParEditErrorFocus() || !frmWLConvert)
        return;
    CurrentPrompter().ExecDialog(*frmWLConvert);
}

void InstallConversionCommand(TMainForm& main)
{
    // The command keeps this pointer, so the window must outlive it.
    TMainForm* w = &main;
    SetMainCommand(QStringLiteral("ConverttoVersionClick"), [w](QObject*) { ConverttoVersionClick(*w); });
}

}  // namespace pravel
