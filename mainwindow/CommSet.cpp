/*
 * Lets the user choose between a serial or modem link and a TCP link, and applies the choice. The
 * constructor builds the controls and lists the ports; FormShow loads the current values; the
 * handlers keep dependent controls in step and set modified_. OK applies the choice to the link
 * and the main form and stores it in the local settings. Choosing a modem already closes the port
 * and configures the modem, so CloseQuery puts the former port back unless OK applied a change.
 * filling_ keeps the dialog's own changes to the controls from counting as the user's.
 */
#include "mainwindow/CommSet.h"

#include "customers/Data1.h"
#include "foundation/Messages.h"
#include "foundation/Services.h"
#include "foundation/Utils.h"
#include "link/CommModem.h"
#include "link/EnumSerial.h"
#include "link/LinkState.h"
#include "link/ModemLinesIni.h"
#include "link/Sender.h"
#include "mainwindow/Main.h"
#include "params/FieldChecks.h"
#include "params/Parameter.h"
#include "platform/IniFile.h"
#include "platform/IntParse.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <exception>

namespace pravel {

namespace {

QString section()
{
    return QLatin1String(kConfigSection);
}

// Null until the data module and its settings file exist, so callers have to test it. The data
// module keeps ownership.
IniFile* localIni()
{
    return Data1 && Data1->LocalIni ? Data1->LocalIni.get() : nullptr;
}

// The number of a "number=name" line; 0 when it has none.
int portNumberOf(const QString& line)
{
    int number = 0;
    return TryStrToInt(line.section(QLatin1Char('='), 0, 0), number) ? number : 0;
}

}  // namespace

// Teaches the form loader the radio button class. The constructor calls it before loading the
// form; the static flag makes repeated calls harmless, so each new dialog may call it.
void RegisterCommSetComponents()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ComponentClass radio;
    radio.name = QStringLiteral("TRadioButton");
    radio.base = QStringLiteral("TControl");
    radio.create = [](QObject* parent, FormBuildContext&) -> QObject* {
        return new QRadioButton(qobject_cast<QWidget*>(parent));
    };
    radio.properties = {
        {QStringLiteral("caption"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             static_cast<QRadioButton*>(o)->setText(c.Text(p));
         }},
        {QStringLiteral("checked"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             static_cast<QRadioButton*>(o)->setChecked(c.Bool(p));
         }},
    };
    // clicked comes from a user's click and not from setChecked, so code that sets a button has to
    // call the handler itself, as FormShow does.
    radio.events = {
        {QStringLiteral("onclick"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             const auto h = c.Handler<void(QObject*)>(p);
             QObject::connect(static_cast<QRadioButton*>(o), &QRadioButton::clicked, o, [h, o] { h(o); });
         }},
    };
    RegisterComponentClass(radio);
}

TfrmCommSet::TfrmCommSet(QWidget* parent) : TCustDialog(parent)
{
    RegisterCommSetComponents();
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("ModemTChange"), &TfrmCommSet::ModemTChange);
    Handle(handlers, QStringLiteral("RButtSPoClick"), &TfrmCommSet::RButtSPoClick);
    Handle(handlers, QStringLiteral("ProvListClick"), &TfrmCommSet::ProvListClick);
    Handle(handlers, QStringLiteral("ConfigClick"), &TfrmCommSet::ConfigClick);
    Handle(handlers, QStringLiteral("HostEdtChange"), &TfrmCommSet::HostEdtChange);
    Handle(handlers, QStringLiteral("stdOKBtnClick"), &TfrmCommSet::stdOKBtnClick);
    Handle(handlers, QStringLiteral("stdCancelBtnClick"), &TfrmCommSet::stdCancelBtnClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmCommSet.form"), handlers);
    RButtSPo = form.Get<QRadioButton>(QStringLiteral("RButtSPo"));
    RButtTCP = form.Get<QRadioButton>(QStringLiteral("RButtTCP"));
    SPoGrp = form.Get<QGroupBox>(QStringLiteral("SPoGrp"));
    TCPGrp = form.Get<QGroupBox>(QStringLiteral("TCPGrp"));
    PortsCbo = form.Get<QComboBox>(QStringLiteral("PortsCbo"));
    PortN = form.Get<QLineEdit>(QStringLiteral("PortN"));
    ModemT = form.Get<QComboBox>(QStringLiteral("ModemT"));
    ModemPref = form.Get<QLineEdit>(QStringLiteral("ModemPref"));
    DialM = form.Get<QComboBox>(QStringLiteral("DialM"));
    ProvList = form.Get<QComboBox>(QStringLiteral("ProvList"));
    Config = form.Get<QPushButton>(QStringLiteral("Config"));
    HostEdt = form.Get<QLineEdit>(QStringLiteral("HostEdt"));
    PortEdt = form.Get<QLineEdit>(QStringLiteral("PortEdt"));
    rbPanIdenByCP = form.Get<QRadioButton>(QStringLiteral("rbPanIdenByCP"));
    rbPanIdenByAcc = form.Get<QRadioButton>(QStringLiteral("rbPanIdenByAcc"));
    Messes = qobject_cast<TParameter*>(form.Find(QStringLiteral("Messes")));
    stdOKBtn = form.Get<QPushButton>(QStringLiteral("stdOKBtn"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
    // The two kinds sit in panels of their own; each click sets the other.
    RButtSPo->setAutoExclusive(false);
    // With auto-exclusion off, a click on the button already chosen clears it, and the click
    // handler then chooses the other one.
    RButtTCP->setAutoExclusive(false);

    // modified_ is set before the key is checked, so even a refused key counts as a change.
    SetKeyPressHandler(ModemPref, [this](QObject*, QChar& key) {
        modified_ = true;
        CheckRangeKey(ModemPref, key, QStringLiteral("[0-9],'t','T',','"));
    });
    SetKeyPressHandler(PortEdt, [this](QObject*, QChar& key) { CheckRangeKey(PortEdt, key, QStringLiteral("[0-9]")); });

    // Remembered before anything in the dialog can close the port; CloseQuery uses it to decide
    // whether to open the port again.
    portWasOpen_ = MainForm && MainForm->Comm && MainForm->Comm->PortOpen();
    try {
        // A failure is reported and the dialog still opens, with whatever ports the list holds.
        EnumSerialPorts(ports_);
    } catch (const std::exception& e) {
        ShowExceptionMessage(QString::fromUtf8(e.what()));
    }
    // Adding the first item to an empty combo box selects it, which would otherwise look like a
    // choice by the user.
    filling_ = true;
    PortsCbo->clear();
    // Each port with the number the settings and the installer know it by.
    for (int i = 0; i < ports_.Count(); ++i)
        PortsCbo->addItem(QStringLiteral("%1: %2").arg(ports_.Names(i), ports_.ValueFromIndex(i)));
    // The combo is as wide as the modem types.
    PortsCbo->setMinimumWidth(ModemT->sizeHint().width());
    filling_ = false;
    // The field is hidden but stays in use: it holds the chosen port number, which chosenPort
    // reads.
    PortN->hide();
}

TfrmCommSet::~TfrmCommSet() = default;

// Accepts 1 to 255. Anything else, such as an empty text or the 0 of a port line without a number,
// falls back to the port in use when the dialog was shown.
int TfrmCommSet::chosenPort() const
{
    int number = 0;
    if (!TryStrToInt(PortN->text(), number) || number < 1 || number > 255)
        return shownPort_;
    return number;
}

// Loads the controls from the link state and the stored settings and resets the change flags.
// Cancelled and restoreOnClose_ start out true, so any way of closing other than a completed OK
// counts as cancelled.
void TfrmCommSet::FormShow()
{
    CenterForm(MainFormWidget(), this);
    Cancelled = true;
    filling_ = true;
    portChanged_ = false;
    restoreOnClose_ = true;
    TCommModem* comm = MainForm ? MainForm->Comm : nullptr;
    shownPort_ = comm ? comm->CommPort() : 1;
    PortN->setText(QString::number(shownPort_));
    // A port that is not in the list leaves the box without a selection, while PortN still holds
    // its number.
    PortsCbo->setCurrentIndex(-1);
    for (int i = 0; i < ports_.Count(); ++i) {
        if (portNumberOf(ports_[i]) == shownPort_)
            PortsCbo->setCurrentIndex(i);
    }

    const IniFile* ini = localIni();
    const LinkSettings s = ini ? ReadLinkSettings(*ini) : LinkSettings();
    const LinkState& l = Link();
    // On a serial link the type shown follows the link's present mode, not the stored setting. The
    // stored type is used only under TCP, and only if the list has such an entry.
    int type = mtHayes;
    if (l.TcpMode) {
        if (s.ModemType >= 0 && s.ModemType < ModemT->count())
            type = s.ModemType;
    } else if (l.QZModemMode) {
        type = mtLineInterface;
    } else if (l.PcConnectMode && ModemT->count() > 2) {
        type = mtPcConnect;
    }
    ModemT->setCurrentIndex(type);
    // Stored values other than 0 and 1 all select the third entry.
    DialM->setCurrentIndex(s.DialMode == 0 ? 0 : s.DialMode == 1 ? 1 : 2);
    ModemPref->setText(s.DialPrefix);
    UpdateModemControls(type);
    Config->setEnabled(false);

    ProvList->clear();
    // configurations_ runs parallel to ProvList: entry i is the configuration of line i, decoded
    // from its hex text. Items have to be added to both, in the same order.
    configurations_.clear();
    const ModemLineServices* lines = ModemLineService();
    for (const QString& name : lines ? lines->LineNames() : QStringList()) {
        ProvList->addItem(name);
        configurations_.append(
            ConvertHexString(ini ? ini->ReadString(QStringLiteral("ModemDrivers"), name, QString()).toLatin1() : QByteArray(),
                             true));
    }
    // A stored driver that is not among the lines leaves nothing selected.
    ProvList->setCurrentIndex(s.ModemDriver.isEmpty() ? -1 : ProvList->findText(s.ModemDriver));
    // Lowered for a moment because ProvListClick does nothing while filling_ is set. The call
    // configures the stored modem and closes an open port.
    filling_ = false;
    if (ProvList->isEnabled() && ProvList->currentIndex() >= 0)
        ProvListClick(ProvList);

    filling_ = true;
    HostEdt->setText(s.TcpHost);
    // Read as text, so that an entry left blank is shown blank rather than as a number.
    PortEdt->setText(ini ? ini->ReadString(section(), QStringLiteral("TCPPort"), QString()) : QString());
    // There is no driver whose own configuration dialog could be shown.
    Config->setVisible(false);
    RButtTCP->setChecked(l.TcpMode);
    RButtSPo->setChecked(!l.TcpMode);
    rbPanIdenByCP->setChecked(s.CpidMode);
    rbPanIdenByAcc->setChecked(!s.CpidMode);
    filling_ = false;
    // Setting the buttons from code sends no click, so the handler is called directly to enable
    // the group that belongs to the choice.
    RButtSPoClick(RButtTCP);
    serialWasChecked_ = RButtSPo->isChecked();
    // Has to come last: configuring the modem above set the flag, although the user changed
    // nothing.
    modified_ = false;
}

// The Hayes type works through a modem driver, so it enables the driver list and dial mode and
// disables the port choice; the other types do the reverse. Only the PC connection has no use for
// a dial prefix.
void TfrmCommSet::UpdateModemControls(int modemType)
{
    ModemPref->setEnabled(modemType != mtPcConnect);
    DialM->setEnabled(modemType == mtHayes);
    PortN->setEnabled(modemType != mtHayes);
    PortsCbo->setEnabled(modemType != mtHayes);
    ProvList->setEnabled(DialM->isEnabled());
    // Each label follows its control.
    if (auto* form = SPoGrp) {
        for (QWidget* control : {static_cast<QWidget*>(PortsCbo), static_cast<QWidget*>(ModemPref),
                                 static_cast<QWidget*>(DialM), static_cast<QWidget*>(ProvList)}) {
            // A label is found by its control's name plus "Label", as in "PortsCboLabel". A
            // control without such a label is passed over.
            if (QWidget* label = form->findChild<QWidget*>(control->objectName() + QStringLiteral("Label")))
                label->setEnabled(control->isEnabled());
        }
    }
}

// Serves several controls. A new modem type changes which controls are enabled, a new port goes
// into PortN, and a change of any other control just sets modified_.
void TfrmCommSet::ModemTChange(QObject* sender)
{
    if (filling_)
        return;
    if (sender == ModemT) {
        UpdateModemControls(ModemT->currentIndex());
        // Going back to the Hayes type configures the modem already selected, as if it had just
        // been chosen.
        if (ModemT->currentIndex() == mtHayes && ProvList->currentIndex() >= 0)
            ProvListClick(ProvList);
        else
            Config->setEnabled(false);
    } else if (sender == PortsCbo && PortsCbo->currentIndex() >= 0) {
        PortN->setText(QString::number(portNumberOf(ports_[PortsCbo->currentIndex()])));
    }
    modified_ = true;
}

// Makes the other button the opposite of the clicked one and enables only the matching group. It
// leaves modified_ alone; OK detects a change of kind through serialWasChecked_.
void TfrmCommSet::RButtSPoClick(QObject* sender)
{
    auto* clicked = qobject_cast<QRadioButton*>(sender);
    if (!clicked)
        return;
    QRadioButton* other = clicked == RButtSPo ? RButtTCP : RButtSPo;
    other->setChecked(!clicked->isChecked());
    SPoGrp->setEnabled(RButtSPo->isChecked());
    TCPGrp->setEnabled(RButtTCP->isChecked());
}

// Closes the port before the modem is configured. Without a usable selection it returns -1 and
// leaves applied as it was, but by then the port is closed and modified_ is set.
int TfrmCommSet::applyChosenModem(bool& applied)
{
    modified_ = true;
    TCommModem* comm = MainForm ? MainForm->Comm : nullptr;
    if (comm && comm->PortOpen())
        comm->SetPortOpen(false);
    const int index = ProvList->currentIndex();
    if (index < 0 || index >= configurations_.size())
        return -1;
    applied = SetModemConfig(ProvList->currentText(), configurations_[index]);
    return index;
}

void TfrmCommSet::ProvListClick(QObject*)
{
    if (filling_)
        return;
    Config->setEnabled(false);
    bool applied = false;
    if (applyChosenModem(applied) >= 0)
        Config->setEnabled(applied);
}

// The dialog is disabled while the configuration window runs, so the selection cannot move away
// from index. An empty result keeps the old configuration; a new one stays in memory until
// SaveSettings writes it.
void TfrmCommSet::ConfigClick(QObject*)
{
    bool applied = false;
    const int index = applyChosenModem(applied);
    if (index < 0)
        return;
    setEnabled(false);
    const QByteArray changed = ModemConfigDialog(ProvList->currentText());
    if (!changed.isEmpty())
        configurations_[index] = changed;
    setEnabled(true);
}

void TfrmCommSet::HostEdtChange(QObject*)
{
    if (!filling_)
        modified_ = true;
}

// Checks the TCP port before touching anything, then applies the port, the modem and the settings
// in that order. It can return with the dialog still open, for a missing driver or a port that did
// not open, and in those cases nothing is written to the settings file.
void TfrmCommSet::stdOKBtnClick(QObject*)
{
    TMainForm* main = MainForm;
    if (!main)
        return;
    LinkState& l = Link();
    // A port number a socket cannot use is refused, not stored.
    const QString tcpPort = PortEdt->text().trimmed();
    int tcpNumber = 0;
    if (!tcpPort.isEmpty() && (!TryStrToInt(tcpPort, tcpNumber) || tcpNumber < 0 || tcpNumber > 65535)) {
        MsgBox(Messes->GetLookUpName(2), windowTitle(), MB_ICONINFORMATION);
        PortEdt->setFocus();
        return;
    }
    l.LinkConnected = false;
    const int port = chosenPort();
    const bool serialChanged = RButtSPo->isChecked() != serialWasChecked_;
    // portChanged_ stays set for a second try: after a failed first one the port number already
    // equals the chosen one, and the comparison alone would find no change. The port is closed
    // before its number changes.
    if (serialChanged || portChanged_ || port != main->Comm->CommPort()) {
        portChanged_ = true;
        modified_ = true;
        main->Comm->SetPortOpen(false);
        main->Comm->SetCommPort(port);
    }
    // The same holds for modified_, which carries a change over to the next OK. CloseQuery also
    // reads it to tell whether there is anything to keep.
    if (serialChanged || modified_ || rbPanIdenByCP->isChecked() != main->Settings.CpidMode) {
        modified_ = true;
        if (RButtSPo->isChecked()) {
            l.TcpMode = false;
            main->Settings.TcpMode = false;
            l.QZModemMode = ModemT->currentIndex() == mtLineInterface;
            l.PcConnectMode = ModemT->currentIndex() == mtPcConnect;
            main->Settings.ModemType = ModemT->currentIndex();
            main->Settings.Bell103Driver = false;
            // Only the Hayes type needs a driver. With none selected, the message differs
            // depending on whether the list is empty, and the dialog stays open.
            if (ModemT->currentIndex() == mtHayes) {
                const QString name = ProvList->currentText();
                if (name.isEmpty()) {
                    MsgBox(Messes->GetLookUpName(ProvList->count() == 0 ? 1 : 0), windowTitle(), MB_ICONINFORMATION);
                    if (ProvList->count() > 0)
                        ProvList->setFocus();
                    return;
                }
                main->Settings.Bell103Driver = name.contains(QLatin1String("QZ Bell 103 Modem"));
                main->Settings.ModemDriver = name;
                main->Comm->SetModemProvProp(name);
            }
            main->ModInitClick(nullptr);
            // The test follows the initialization, as that may have opened the port. Yes returns
            // to the dialog to change the choice; any other answer stores the settings although
            // the port is closed.
            if (!main->Comm->PortOpen()) {
                const QString ask = MessageOr(68, QStringLiteral("CommPort is not available.")) + QLatin1Char('\r') +
                                    MessageOr(2, QStringLiteral("Initialization failed. Do you want to reconfigure the modem?"));
                if (MsgBox(ask, windowTitle(), MB_YESNO | MB_ICONQUESTION) == mrYes)
                    return;
            }
        }
        SaveSettings();
    }
    // Cleared before done(), so that closing does not put the former port back over the one just
    // applied.
    restoreOnClose_ = false;
    Cancelled = false;
    done(mrOk);
}

void TfrmCommSet::stdCancelBtnClick(QObject*)
{
    done(mrCancel);
}

// Writes each value to the settings file and also to the main form's copy and the link state, so
// that the running program uses it without reading the file again. Without a main form or settings
// file it stores nothing.
void TfrmCommSet::SaveSettings()
{
    TMainForm* main = MainForm;
    IniFile* ini = localIni();
    if (!main || !ini)
        return;
    ini->WriteString(section(), QStringLiteral("CommPort"), QString::number(chosenPort()));
    ini->WriteString(section(), QStringLiteral("ModemType"), QString::number(ModemT->currentIndex()));
    ini->WriteString(section(), QStringLiteral("DialPrefix"), ModemPref->text());
    ini->WriteString(section(), QStringLiteral("DialMode"), QString::number(DialM->currentIndex()));
    const QString driver = ProvList->currentText();
    ini->WriteString(section(), QStringLiteral("ModemDriver"), driver);
    // The configuration is stored as hex text under the driver's name, the form in which FormShow
    // reads it back.
    if (!driver.isEmpty() && ProvList->currentIndex() < configurations_.size())
        ini->WriteString(QStringLiteral("ModemDrivers"), driver,
                         QString::fromLatin1(ConvertHexString(configurations_[ProvList->currentIndex()], false)));
    LinkState& l = Link();
    const bool tcp = RButtTCP->isChecked();
    l.TcpMode = tcp;
    main->Settings.TcpMode = tcp;
    // The PC connection is a serial mode, so choosing TCP ends it. In the serial case OK has
    // already set this flag.
    if (tcp)
        l.PcConnectMode = false;
    ini->WriteString(section(), QStringLiteral("TCPConnect"), tcp ? QStringLiteral("YES") : QStringLiteral("NO"));
    ini->WriteString(section(), QStringLiteral("TCPHost"), HostEdt->text());
    ini->WriteString(section(), QStringLiteral("TCPPort"), PortEdt->text());
    main->Settings.CpidMode = rbPanIdenByCP->isChecked();
    ini->WriteString(section(), QStringLiteral("PanelIdentBy"),
                     main->Settings.CpidMode ? QStringLiteral("CPID") : QStringLiteral("Account#1"));
    main->Settings.DialPrefix = ModemPref->text();
    main->Settings.DialMode = DialM->currentIndex();
    main->Settings.ModemDriver = driver;
    main->Settings.TcpHost = HostEdt->text();
    main->Settings.TcpPort = DecimalSetting(PortEdt->text(), 31000);
    // A connection still open would belong to the previous host, so it is dropped before the new
    // host and port are set.
    if (main->CSock)
        main->CSock->Disconnect();
    main->CSockHost = HostEdt->text();
    main->CSockPort = quint16(main->Settings.TcpPort);
}

// Puts the port back after a cancel, and also after an OK that changed nothing, because merely
// showing the dialog may have closed it. It is opened again only if it was open when the dialog
// was created. Closing is not refused.
bool TfrmCommSet::CloseQuery(int)
{
    TMainForm* main = MainForm;
    if (main && (restoreOnClose_ || !modified_)) {
        main->Comm->SetPortOpen(false);
        main->Comm->SetCommPort(shownPort_);
        if (portWasOpen_)
            main->ModInitClick(this);
    }
    return true;
}

// The result depends on Cancelled alone, so closing the window by other means gives mrNo as Cancel
// does.
int TfrmCommSet::FormClose(int)
{
    return Cancelled ? mrNo : mrOk;
}

}  // namespace pravel
