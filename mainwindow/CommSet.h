#pragma once

// The Device Setup dialog: a serial port with a line interface, a modem or the direct cable,
// or a TCP/IP connection to a host and port with the way the panel is identified. OK writes
// the choice to the local settings, sets the link of the running program and initialises the
// port or modem again; Cancel gives the port back as it was.

#include "customers/CustDialog.h"
#include "platform/StringList.h"

#include <QByteArray>
#include <QList>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pravel {

class TParameter;

class TfrmCommSet : public TCustDialog {
    Q_OBJECT
public:
    explicit TfrmCommSet(QWidget* parent = nullptr);
    ~TfrmCommSet() override;

    QRadioButton* RButtSPo = nullptr;
    QRadioButton* RButtTCP = nullptr;
    QGroupBox* SPoGrp = nullptr;
    QGroupBox* TCPGrp = nullptr;
    QComboBox* PortsCbo = nullptr;
    QLineEdit* PortN = nullptr;  // the chosen port number
    QComboBox* ModemT = nullptr;
    QLineEdit* ModemPref = nullptr;
    QComboBox* DialM = nullptr;
    QComboBox* ProvList = nullptr;
    QPushButton* Config = nullptr;
    QLineEdit* HostEdt = nullptr;
    QLineEdit* PortEdt = nullptr;
    QRadioButton* rbPanIdenByCP = nullptr;
    QRadioButton* rbPanIdenByAcc = nullptr;
    TParameter* Messes = nullptr;
    QPushButton* stdOKBtn = nullptr;
    QPushButton* stdCancelBtn = nullptr;

    void ModemTChange(QObject* sender);
    void RButtSPoClick(QObject* sender);
    void ProvListClick(QObject* sender);
    void ConfigClick(QObject* sender);
    void HostEdtChange(QObject* sender);
    void stdOKBtnClick(QObject* sender);
    void stdCancelBtnClick(QObject* sender);
    void SaveSettings();
    void UpdateModemControls(int modemType);

    // The ports offered ("number=friendly name").
    const StringList& Ports() const { return ports_; }
    bool Modified() const { return modified_; }

protected:
    void FormShow() override;
    bool CloseQuery(int requested) override;
    int FormClose(int requested) override;

private:
    int chosenPort() const;
    // Marks the dialog changed, closes the port and sets the chosen modem's configuration up;
    // the index of the modem in ProvList, or -1 when none is chosen.
    int applyChosenModem(bool& applied);

    StringList ports_;
    QList<QByteArray> configurations_;  // one per entry of ProvList
    bool portWasOpen_ = false;
    int shownPort_ = 1;
    bool serialWasChecked_ = true;
    bool modified_ = false;
    bool portChanged_ = false;
    bool restoreOnClose_ = false;
    bool filling_ = false;
};

// Registers the radio button of the dialog's resource with the form loader (once).
void RegisterCommSetComponents();

}  // namespace pravel
