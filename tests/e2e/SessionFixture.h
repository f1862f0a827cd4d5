#pragma once

// The whole program in the test process: the permanent objects in their start-up order over a
// real SQLite database in a temporary program folder, the main window on the offscreen
// platform, and a simulated Tarsel panel over loopback TCP or behind a modem on a
// pseudo-terminal. The steps are the installer's: menu commands, typing, the progress window.

#include "app/Startup.h"
#include "app/program/ProgramObjects.h"
#include "customers/Data1.h"
#include "customers/NewFile.h"
#include "customers/Schema.h"
#include "foundation/ColListView.h"
#include "foundation/DBControls.h"
#include "foundation/DBCBox.h"
#include "foundation/DynForm.h"
#include "foundation/Notify.h"
#include "foundation/StandardComponents.h"
#include "link/CommModem.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/ThrTimer.h"
#include "mainwindow/FileDialogService.h"
#include "mainwindow/Main.h"
#include "mainwindow/SessionHooks.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "platform/IniFile.h"
#include "platform/ModemLines.h"
#include "tests/common/DriveDialog.h"
#include "tests/common/OpenFileDialogs.h"
#include "tests/customers/CustomersFixture.h"
#include "tests/link/LinkTestSupport.h"
#include "tools/panelsim/BlockPanel.h"
#include "tools/panelsim/CablePanel.h"
#include "tools/panelsim/PanelProtocol.h"
#include "tools/panelsim/PanelSim.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <mutex>
#include <set>

namespace pravel::test {

// A panel that answers until it is told to fall silent.
class SwitchablePanel : public sim::Responder {
public:
    explicit SwitchablePanel(std::shared_ptr<sim::Responder> panel) : panel_(std::move(panel)) {}
    void Received(sim::PanelSim& sim, const QByteArray& bytes) override
    {
        {
            std::lock_guard<std::mutex> lock(lock_);
            received_ += bytes;
        }
        const int seen = ++requests;
        if (silentFrom.load() > 0 && seen >= silentFrom.load())
            return;
        panel_->Received(sim, bytes);
    }
    // How often the frames received so far hold the command (e.g. "XDP", the identification):
    // a frame can come in more than one chunk when the machine is busy.
    int FramesWith(const QByteArray& command) const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return int(received_.count(command));
    }
    int TickMs() const override { return panel_->TickMs(); }
    void Tick(sim::PanelSim& sim) override
    {
        if (silentFrom.load() == 0 || requests.load() < silentFrom.load())
            panel_->Tick(sim);
    }
    // From the n-th chunk received on (counted from 1) nothing is answered; 0 answers all.
    std::atomic<int> silentFrom{0};
    std::atomic<int> requests{0};

private:
    std::shared_ptr<sim::Responder> panel_;
    mutable std::mutex lock_;
    QByteArray received_;
};

inline LinkTiming SessionTiming()
{
    LinkTiming t = ShortTiming();
    t.UsbReenableWaitMs = 0;
    t.SendLeadMs = 0;
    t.SendTrailMs = 0;
    t.SendByteBudgetMs = 0;
    t.SlowByteGapMs = 1;
    t.TcpSendRetryMs = 1;
    t.ReplyTimeoutMs = 250;
    t.ReplyTimeoutVariant1Ms = 250;
    t.ReplyTimeoutIdleMs = 400;
    t.ReplyTimeoutModemMs = 300;
    t.CarrierLossWaitMs = 200;
    t.WrongAnswerWaitMs = 5;
    t.DaStartWaitMs = 0;
    t.DaChunkPauseMs = 0;
    t.UploadSettleMs = 0;
    t.CompleteShowMs = 0;
    t.ReconnectPauseMs = 0;
    t.QuietLineMs = 50;
    t.QuietLineLimitMs = 2000;
    t.LinkTickMs = 30;
    t.TcpTimeoutUnitMs = 10;
    t.SupervisionMs = 40;
    t.PortResetWaitMs = 0;
    t.PortOpenRetryWaitMs = 10;
    t.PortOpenSettleMs = 10;
    t.ModemInitShownMs = 0;
    t.ModemCommandWaitMs = 0;
    t.CountdownStepMs = 2;
    t.DialCommaMs = 5;
    t.DialPulseCharMs = 1;
    t.DialToneCharMs = 1;
    t.DialPulseStepMs = 1;
    t.DialPulseZeroMs = 1;
    t.DialAnswerMs = 20;
    t.Bell103AnswerMs = 5;
    t.PulseDigitPauseMs = 1;
    t.PulseOffMs = 1;
    t.PulseOnMs = 1;
    t.PulseNoDelayWaitMs = 5;
    t.GoodbyeDelayMs = 10;
    t.GoodbyeAttemptMs = 1000;
    t.GoodbyeAfterMs = 10;
    t.LineDropMs = 10;
    t.DisconnectSettleMs = 10;
    t.AutoDisconnectWaitMs = 100;
    return t;
}

// The session timings with replies that may come late on a busy machine without counting as
// lost. The link tick takes the reply to its last request when it next runs, so its period is
// the time a status reply has: a few ticks in a row that come before the reply would end the
// session with the error limit.
inline LinkTiming PatientTiming()
{
    LinkTiming t = SessionTiming();
    t.LinkTickMs = 250;
    t.GoodbyeAfterMs = 500;
    t.ReplyTimeoutMs = 3000;
    t.ReplyTimeoutVariant1Ms = 3000;
    t.ReplyTimeoutIdleMs = 3000;
    t.ReplyTimeoutModemMs = 3000;
    return t;
}

// The timings while a test keeps the line silent: no answer can come, so sitting through the
// patient reply time-outs would test nothing more than the short ones do.
inline LinkTiming SilentLineTiming()
{
    LinkTiming t = CurrentLinkTiming();
    const auto atMost = [](int& ms, int limit) { ms = std::min(ms, limit); };
    for (int* ms : {&t.ReplyTimeoutMs, &t.ReplyTimeoutVariant1Ms, &t.ReplyTimeoutIdleMs, &t.ReplyTimeoutModemMs})
        atMost(*ms, 500);
    atMost(t.GprsReplyTimeoutTcpMs, 1000);
    atMost(t.GprsReplyTimeoutMs, 1000);
    atMost(t.GprsRangePassTcpMs, 200);
    t.ReplyTimeoutPerTcpSecondMs = 0;
    atMost(t.QuietLineMs, 100);
    atMost(t.QuietLineLimitMs, 500);
    atMost(t.UploadSettleMs, 0);
    atMost(t.WrongAnswerWaitMs, 10);
    atMost(t.ReconnectPauseMs, 10);
    return t;
}

// The line interface dials by DTR pulses and connects on the carrier the panel's side raises; a
// direct cable (PC Connect) is found by the detection of the connect command.
enum class Line { Tcp, Modem, LineInterface, Cable };

class SessionTest : public CustomersTest {
protected:
    static constexpr int kType = 14;
    static constexpr int kImageSize = 742;

    void SetUp() override
    {
        CustomersTest::SetUp();
        Site("QZAccess=1\n");
    }

    void TearDown() override
    {
        if (main_ && Link().LinkConnected)
            main_->DisconBtnClick(nullptr);
        sequence_.reset();
        ResetDynForms();
        ResetSessionHooks();
        SetFileDialogs(nullptr);
        SetModemLineService(nullptr);
        if (sim_)
            sim_->Stop();
        Link().Reset();
        CustomersTest::TearDown();
    }

    // A panel with its image, reached over the line: by default the Tarsel panel of type 14
    // speaking variant 3.
    void StartPanel(Line line, const QByteArray& image, int type = kType, int variant = 3)
    {
        line_ = line;
        panel = std::make_shared<sim::FramedPanel>(type, variant);
        gate = std::make_shared<SwitchablePanel>(panel);
        sim_ = std::make_unique<sim::PanelSim>();
        sim_->SetPanelType(type);
        sim_->LoadImage(image);
        QString error;
        if (line == Line::Tcp) {
            panel->SetTcp();
            sim_->SetResponder(gate);
            ASSERT_TRUE(sim_->StartTcp(0, &error)) << error.toStdString();
        } else if (line == Line::Modem) {
            modem = std::make_shared<sim::ModemResponder>(gate);
            sim_->SetResponder(modem);
            ASSERT_TRUE(sim_->StartPty(&error)) << error.toStdString();
        } else {
            sim_->SetResponder(gate);
            ASSERT_TRUE(sim_->StartPty(&error)) << error.toStdString();
        }
    }

    // A panel of type 10 or 15 on the block protocol, with the firmware version given, reporting
    // its status every 200 ms while a session runs.
    void StartBlockPanel(Line line, const QByteArray& image, int type, int major, int minor, int build)
    {
        line_ = line;
        NewBlockPanel(type, major, minor, build);
        gate = std::make_shared<SwitchablePanel>(blockPanel);
        sim_ = std::make_unique<sim::PanelSim>();
        sim_->SetPanelType(type);
        sim_->LoadImage(image);
        sim_->SetResponder(gate);
        QString error;
        if (line == Line::Tcp) {
            blockPanel->SetTcp();
            ASSERT_TRUE(sim_->StartTcp(0, &error)) << error.toStdString();
        } else {
            ASSERT_TRUE(sim_->StartPty(&error)) << error.toStdString();
        }
    }

    // A panel speaking a variant of the framed protocol behind a direct cable of the PC Connect
    // mode, on a pseudo-terminal; without panelBehind the cable alone answers.
    void StartCablePanel(sim::CableKind kind, const QByteArray& image, int type, int variant, bool panelBehind = true)
    {
        panel = std::make_shared<sim::FramedPanel>(type, variant);
        if (kind == sim::CableKind::Serial)
            panel->SetReplyRoom(sim::kBusReplyRoom);
        StartBehindCable(std::make_shared<sim::CablePanel>(kind, panelBehind ? panel : nullptr, type == 11), image, type);
    }

    // A panel of type 10 or 15 on the block protocol behind the USB cable of the PC Connect
    // mode, on a pseudo-terminal, reporting its status every 200 ms while a session runs.
    void StartBlockCablePanel(const QByteArray& image, int type, int major, int minor, int build)
    {
        NewBlockPanel(type, major, minor, build);
        StartBehindCable(std::make_shared<sim::CablePanel>(sim::CableKind::Usb, blockPanel), image, type);
    }

    // A modem of the test's own on the pseudo-terminal, in place of the simulated one.
    void StartModem(std::shared_ptr<sim::Responder> modemSide)
    {
        line_ = Line::Modem;
        sim_ = std::make_unique<sim::PanelSim>();
        sim_->SetResponder(std::move(modemSide));
        QString error;
        ASSERT_TRUE(sim_->StartPty(&error)) << error.toStdString();
    }

    // The program with the local settings of the line (and more of section [Configuration]),
    // started as the program starts.
    void StartProgram(int maxErrors = 4, const QByteArray& moreSettings = QByteArray())
    {
        QByteArray ini = "[Configuration]\nMaxSubSeqErrs=" + QByteArray::number(maxErrors) + "\nDialMode=1\n" + moreSettings;
        if (line_ == Line::Tcp) {
            ini += "TCPConnect=YES\nTCPHost=127.0.0.1\nTCPPort=" + QByteArray::number(sim_->TcpPort()) + "\n";
        } else if (line_ == Line::Cable) {
            ini += "ModemType=2\nCommPort=9\n[CommPorts]\n9=" + sim_->Address().toUtf8() + "\n";
        } else if (line_ == Line::Modem) {
            ini += "ModemType=1\nModemDriver=Sim Modem\nCommPort=9\n[ModemLines]\nSim Modem=9\n[CommPorts]\n9=" +
                   sim_->Address().toUtf8() + "\n";
        } else {
            ini += "ModemType=0\nCommPort=9\n[CommPorts]\n9=" + sim_->Address().toUtf8() + "\n";
        }
        StartProgramWith(ini);
    }

    // The program over local settings as given.
    void StartProgramWith(const QByteArray& ini)
    {
        folder.Write("Pravel.ini", ini);
        sequence_ = std::make_unique<StartupSequence>();
        ProvideProgramObjects(*sequence_);
        sequence_->Run();
        main_ = MainForm;
        ASSERT_NE(main_, nullptr);
        main_->EndProgram = [](int) {};
        SetFileDialogs(&files);
        main_->show();
        main_->FormActivate();
        ASSERT_FALSE(main_->FirstActivation);
    }

    // A Tarsel file in library 2, opened through File, Open.
    int OpenFile(const QByteArray& image, const QString& version = "FH020400", const QString& phone = "5551234",
                 int type = kType)
    {
        Data1->Data.Exec("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES ('Smith', 2, 'smith')");
        const int id = Data1->NextTableId("customer");
        Data1->Data.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, Version, phone, "
                         "\"Default\", DialDly, name_cust_key) VALUES (?, 2, 'Corner Shop', ?, ?, ?, ?, 0, '3', "
                         "'corner shop')",
                         {id, type, image, version, phone});
        Data1->Customer->Refresh();
        Data1->Librarys->Refresh();
        files.fileToOpen = id;
        Trigger("FileOpen");
        return id;
    }

    // Another file of library 2 (which OpenFile makes), as it lies in the customer table.
    int AddFile(const QString& name, const QByteArray& image, int type = kType, const QString& version = "FH020400")
    {
        const int id = Data1->NextTableId("customer");
        Data1->Data.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, Version, phone, "
                         "\"Default\", DialDly, name_cust_key) VALUES (?, 2, ?, ?, ?, ?, '555', 0, '3', ?)",
                         {id, name, type, image, version, name.toLower()});
        Data1->Customer->Refresh();
        return id;
    }

    // New Customer File as the installer fills it in: the library, the model, the model's first
    // default file and the name. The number of default files the model offered; with none the
    // dialog is cancelled.
    int NewFileFromDefault(const QString& library, const QString& model, const QString& name)
    {
        int templates = 0;
        prompter.AnswerDialog([&](QDialog& d) {
            return Drive(d, [&] {
                auto& n = dynamic_cast<TfrmNewFile&>(d);
                n.LibSel->SelectItem(library, true);
                TfrmNewFile::SelectComboText(n.cbCPT, model);
                templates = n.ListBox->RowCount();
                if (templates == 0) {
                    n.stdCancelBtn->click();
                    return;
                }
                n.ListBox->SelectItem(QVariant(n.ListBox->Caption(0)));
                n.NewName->setText(name);
                n.NewBtn->click();
            });
        });
        EXPECT_TRUE(Trigger("FileNew"));
        return templates;
    }

    // Runs a menu command as a click does, once the rules have caught up with the state.
    bool Trigger(const char* item)
    {
        main_->UpdateAllActions();
        QAction* action = main_->Item(QLatin1String(item));
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        return true;
    }

    // Connects as the installer does on the line the panel answers on, and waits for the panel
    // to be identified: a dialled line needs the customer's telephone number, and the line
    // interface connects on the carrier the panel's side raises once it is called.
    bool ConnectAndIdentify()
    {
        if (line_ != Line::Tcp && main_->Tel->text().trimmed().isEmpty())
            main_->Tel->setText(QStringLiteral("5551234"));
        if (!Trigger("CommConn"))
            return false;
        if (line_ == Line::LineInterface) {
            if (!QTest::qWaitFor([this] { return sim_->Lines()->Rts(); }, 30000))
                return false;
            sim_->SetCarrier(true);
        }
        return WaitIdentified();
    }

    // Generous: on a busy machine a late answer can cost an attempt, and the supervision's next
    // attempt is part of the road.
    bool WaitIdentified(int ms = 30000)
    {
        return QTest::qWaitFor([] { return Link().PanelIdentified.load() && !NotifyNotCancelled(); }, ms);
    }

    bool WaitOffLine(int ms = 30000)
    {
        return QTest::qWaitFor([this] { return !main_->ProtocolTimer()->Enabled() && !Link().LinkConnected; }, ms);
    }

    QString StatusPanel(int panel) const { return main_->StatusBar1->Panel(panel)->text(); }

    QVariant Stored(int id, const char* field)
    {
        return Data1->Data.Scalar(QStringLiteral("SELECT \"%1\" FROM customer WHERE id_cust = ?").arg(QLatin1String(field)),
                                  {id});
    }

    // The panel image with the ranges a Download leaves out read as nothing (the Upload skips
    // them).
    QByteArray WithoutHoles(QByteArray image, const QString& version, int type = kType)
    {
        const RangeList holes = Data1->GetHoles(version, type, false, true, true);
        EXPECT_TRUE(holes.Built());
        for (int i = 0; i < holes.lines.Count(); ++i) {
            int first = 0;
            int last = 0;
            if (ParseRangeLine(holes.lines[i], first, last))
                image.replace(first, last - first + 1, QByteArray(last - first + 1, '\0'));
        }
        return image;
    }

    // An image whose every half-byte is a decimal digit, so that no text of it has blanks the
    // screen would normalise away.
    static QByteArray Pattern(int seed)
    {
        QByteArray b(kImageSize, '\0');
        for (int i = 0; i < kImageSize; ++i)
            b[i] = char(((i * 3 + seed) % 10) | (((i * 7 + seed) % 10) << 4));
        return b;
    }

    // A type-10 file of the firmware the simulated panel reports (the Pelmar Hybrid line), with
    // the production serial number by which the relay names the panel while the file has no CP ID.
    static constexpr const char* kNewestVersion = "S2.13.05";
    static constexpr int kProdSerialAddress = 4080;  // FaProdSN of the newest wireless map
    static QByteArray NewestWirelessImage()
    {
        for (const DefaultFileSeed& seed : DefaultFileSeeds()) {
            if (QLatin1String(seed.name) == QLatin1String("Ondrel Pelmar Hybrid"))
                return DefaultFileImage(seed).replace(kProdSerialAddress, 10, "0123456789");
        }
        return QByteArray();
    }

    static int Drive(QDialog& d, const std::function<void()>& steps) { return DriveDialog(d, steps); }

    // The positions at which two images differ.
    static std::set<int> Differing(const QByteArray& a, const QByteArray& b)
    {
        std::set<int> at;
        for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
            if (a[i] != b[i])
                at.insert(i);
        }
        return at;
    }

    ScopedLinkTiming timing{SessionTiming()};
    OpenFileDialogs files;
    std::shared_ptr<sim::FramedPanel> panel;
    std::shared_ptr<sim::BlockPanel> blockPanel;
    std::shared_ptr<SwitchablePanel> gate;
    std::shared_ptr<sim::ModemResponder> modem;
    std::shared_ptr<sim::CablePanel> cable;
    TMainForm* main_ = nullptr;

private:
    void NewBlockPanel(int type, int major, int minor, int build)
    {
        blockPanel = std::make_shared<sim::BlockPanel>(type);
        blockPanel->SetVersion(major, minor, build);
        blockPanel->SetStatusReports(200);
    }
    // The simulated panel behind the cable, on a pseudo-terminal.
    void StartBehindCable(std::shared_ptr<sim::CablePanel> cablePanel, const QByteArray& image, int type)
    {
        line_ = Line::Cable;
        cable = std::move(cablePanel);
        gate = std::make_shared<SwitchablePanel>(cable);
        sim_ = std::make_unique<sim::PanelSim>();
        sim_->SetPanelType(type);
        sim_->LoadImage(image);
        sim_->SetResponder(gate);
        QString error;
        ASSERT_TRUE(sim_->StartPty(&error)) << error.toStdString();
    }

    Line line_ = Line::Tcp;
    std::unique_ptr<sim::PanelSim> sim_;
    std::unique_ptr<StartupSequence> sequence_;

protected:
    sim::PanelSim& Sim() { return *sim_; }
};

}  // namespace pravel::test
