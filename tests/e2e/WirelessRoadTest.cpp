// The installer's roads with the wireless panels: a new customer file from the model's default
// file, connect, upload, rename a zone (and on the older family change a packed setting) on the
// screen, and download only what changed - the older family behind a modem, the newest one over
// TCP/IP, where the relay tells the panels apart by the account number of report line 1. The
// newest panels' roads go on into the monitor, which names the zone as the file now does and shows
// it open once it is opened at the panel.

#include "customers/Schema.h"
#include "foundation/ColGrid.h"
#include "link/WirelessSignatures.h"
#include "monitor/MonWLess.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "screens/WLess10.h"
#include "params/Parameter.h"
#include "tests/common/Shots.h"
#include "tests/monitor/MonitorFixture.h"
#include "tools/panelsim/LivePanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTabWidget>
#include <QProgressBar>
#include <QTimer>

#include <set>

namespace pravel::test {
namespace {

class WirelessRoad : public MonitorSession {
protected:
    ScopedLinkTiming patient{PatientTiming()};

    // A model's factory settings.
    static QByteArray DefaultImage(const char* model)
    {
        for (const DefaultFileSeed& seed : DefaultFileSeeds()) {
            if (QLatin1String(seed.name) == QLatin1String(model))
                return DefaultFileImage(seed);
        }
        return QByteArray();
    }

    void NewLibrary()
    {
        db::DataSet* libraries = Data1->Librarys;
        libraries->Append();
        libraries->FieldByName("name_lib").SetAsString("Smith");
        libraries->Post();
    }

    // The panel's image: its factory settings, with call attempts of its own on report lines 1
    // and 2 (the nibbles of byte 83) and a banner.
    static QByteArray PanelImage()
    {
        QByteArray b;
        for (const DefaultFileSeed& seed : DefaultFileSeeds()) {
            if (seed.type == 6)
                b = DefaultFileImage(seed);
        }
        b[83] = char(0x35);
        return b;
    }

    TParamGrid* Grid(const char* name) { return main_->findChild<TParamGrid*>(QLatin1String(name)); }

    // The grid column that shows a parameter (grid column 1 is the chain's first parameter).
    static int ColumnOf(TParamGrid* g, const char* param)
    {
        for (int i = 0; i < g->ColParams().size(); ++i) {
            if (g->ColParams()[i]->objectName() == QLatin1String(param))
                return i + 1;
        }
        return -1;
    }

    // Types an entry into a grid cell and leaves the cell as a user does.
    void EnterCell(TParamGrid* g, int col, int row, const QString& text)
    {
        // The grid's page comes to the front first, as the installer clicks its tab.
        auto* panes = main_->findChild<QTabWidget*>(QStringLiteral("Panes"));
        ASSERT_NE(panes, nullptr);
        for (int i = 0; i < panes->count(); ++i) {
            if (panes->widget(i)->isAncestorOf(g))
                panes->setCurrentIndex(i);
        }
        QApplication::setActiveWindow(main_);
        g->setFocus();
        QCoreApplication::processEvents();
        g->SetRow(row);
        g->SetCol(col);
        ASSERT_EQ(g->Col(), col);
        TParEdit* e = g->PEditor();
        ASSERT_NE(e, nullptr);
        // The window takes input again once the Upload's progress window has gone.
        ASSERT_TRUE(QTest::qWaitFor([&] { return e->isEnabled(); }, 30000));
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        EXPECT_FALSE(e->ErrorCheck());
        QTest::keyClick(e, Qt::Key_Down);  // to the next row: the entry is taken
        QCoreApplication::processEvents();
    }

    // Zone 1 gets a name on the zones page, typed as given; the panel's keypad shows capitals.
    TParameter* NameZoneOne(const QString& typed)
    {
        TParamGrid* zones = Grid("Zones");
        EXPECT_NE(zones, nullptr);
        if (!zones)
            return nullptr;
        EnterCell(zones, 1, 1, typed);
        TParameter* zoneName = zones->ColParams().value(0);
        EXPECT_NE(zoneName, nullptr);
        if (!zoneName)
            return nullptr;
        QString stored;
        zoneName->UpdValues(stored, 1, 'R');
        EXPECT_EQ(stored.trimmed(), QStringLiteral("FRONT DOOR"));
        return zoneName;
    }

    // Download Changes: while the link is busy with the panel's status the command does nothing,
    // and the installer clicks again until the download has run.
    bool DownloadChanges()
    {
        EXPECT_TRUE(main_->Item(QStringLiteral("DnLoadChgs"))->isVisible());
        panel->ClearWrites();
        return QTest::qWaitFor(
            [&] {
                if (panel->Writes().isEmpty())
                    Trigger("DnLoadChgs");
                return !panel->Writes().isEmpty();
            },
            30000);
    }

    // Download Changes on the block protocol: while the link is busy the command does nothing,
    // and the installer clicks again until the download has run.
    bool DownloadBlockChanges()
    {
        blockPanel->ClearRecords();
        return QTest::qWaitFor(
            [&] {
                if (blockPanel->Writes().isEmpty())
                    Trigger("DnLoadChgs");
                return !blockPanel->Writes().isEmpty() && !NotifyNotCancelled();
            },
            30000);
    }

    // The Monitor command: the monitor lists zone 1 by the name the file gave it, normal; the zone
    // opened at the panel shows open, and closed again normal.
    void MonitorShowsZoneOneOpenedAtThePanel(sim::LivePanel& live, const QString& name, const QString& shot)
    {
        auto* monitor = WaitMonitor<TmonWLess_6>("monWLess_6");
        ASSERT_NE(monitor, nullptr) << "the monitor is made once the panel is identified";
        const auto zoneOne = [monitor](int col) { return monitor->ZoneGrd->GetEditText(col, 1).trimmed(); };
        const auto shows = [&](int col, const QString& text) {
            return QTest::qWaitFor([&] { return zoneOne(col) == text; }, 30000);
        };
        WithMonitorShown([&](QDialog& d) {
            EXPECT_TRUE(shows(1, name)) << zoneOne(1).toStdString();
            EXPECT_TRUE(shows(2, QStringLiteral("Normal"))) << zoneOne(2).toStdString();
            live.SetZoneOpen(1, true);
            EXPECT_TRUE(shows(2, QStringLiteral("Open"))) << zoneOne(2).toStdString();
            ShootWindow(d, shot);
            live.SetZoneOpen(1, false);
            EXPECT_TRUE(shows(2, QStringLiteral("Normal"))) << zoneOne(2).toStdString();
        });
    }

    // The hardware information the link reads of a newest wireless panel.
    static TDataInfo* HardwareInfo()
    {
        return qobject_cast<TDataInfo*>(
            FindModuleComponent(FindParamModule(QStringLiteral("ParamWLe10")), QStringLiteral("HWVerInfo")));
    }

    // After the connect the link reads the panel's devices and languages first.
    static bool WaitDevicesRead()
    {
        TDataInfo* hw = HardwareInfo();
        return hw && QTest::qWaitFor(
                         [&] { return hw->Modified() && !Link().TransferActive.load() && !NotifyNotCancelled(); }, 30000);
    }

    // A type-10 panel of the 3.x line on the block protocol over TCP, and a file of its model
    // connected to it: the relay names the panel by the account of report line 1, which the
    // file and the panel share. The panel's image as it stands then.
    QByteArray ConnectBlockPanel()
    {
        QByteArray panelImage = DefaultImage("Halvex");
        EXPECT_EQ(panelImage.size(), 4096);
        panelImage.replace(4080, 10, "0123456789");  // the production serial number
        StartBlockPanel(Line::Tcp, panelImage, 10, 3, 1, 7);
        StartProgram(33, "PanelIdentBy=Account#1\n");
        NewLibrary();
        EXPECT_GT(NewFileFromDefault("Smith", "Halvex", "Corner Shop"), 0);
        EXPECT_EQ(Data1->CPType, 10);
        TParamGrid* commun = Grid("Commun");
        const int account = commun ? ColumnOf(commun, "CoAccount") : -1;
        if (account <= 0) {
            ADD_FAILURE() << "no account column";
            return QByteArray();
        }
        EnterCell(commun, account, 1, QStringLiteral("1234ABCD"));
        EXPECT_TRUE(Trigger("FileSave"));
        TParameter* accountParam = commun->ColParams().value(account - 1);
        Sim().WriteMemory(accountParam->Address(), Data1->ParData->Buffer().mid(accountParam->Address(), 4));
        EXPECT_TRUE(ConnectAndIdentify());
        EXPECT_EQ(Link().LinkVariant.load(), 5);
        EXPECT_TRUE(QTest::qWaitFor([] { return Link().GprsSessionStarted.load() && !NotifyNotCancelled(); }, 30000));
        return Sim().ReadMemory(0, 4096);
    }

    // Upload: while the link reads the panel's signatures the command does nothing, and the
    // installer clicks again until the upload has run.
    bool Upload()
    {
        return QTest::qWaitFor(
            [&] {
                if (!main_->UploadedThisConnection)
                    Trigger("CommUpl");
                return main_->UploadedThisConnection && !NotifyNotCancelled();
            },
            30000);
    }

    // Names in 16-byte fields, padded with blanks.
    static QByteArray NameFields(std::initializer_list<const char*> names)
    {
        QByteArray out;
        for (const char* name : names)
            out += QByteArray(name).leftJustified(16, ' ');
        return out;
    }

    // The signature records the simulated panel reports, in the order of the file's 24 slots:
    // its device groups with its own record and the further ones given; a group the panel does
    // not have is left blank.
    static QByteArray PanelSignatures(const QByteArray& panelRecord, const QList<sim::DeviceGroup>& further = {})
    {
        const QList<sim::DeviceGroup> groups = sim::WirelessDeviceGroups() + further;
        QByteArray records;
        for (int slot = 0; slot < kSignatureGroups; ++slot) {
            QByteArray record(15, char(0xFF));
            for (const sim::DeviceGroup& g : groups) {
                if (g.address == DeviceSignatureTable()[size_t(slot)].address)
                    record = g.address == 0x01 ? panelRecord : g.record;
            }
            records += record;
        }
        return records;
    }

    // The file selects a language slot the panel left empty; a Download asks first, and No
    // writes nothing.
    void DownloadOfAMissingLanguageIsAsked(const std::function<bool()>& wrote)
    {
        const auto* language = qobject_cast<TParameter*>(
            FindModuleComponent(FindParamModule(QStringLiteral("ParamWLe10")), QStringLiteral("SyLangNew")));
        ASSERT_NE(language, nullptr);
        ASSERT_TRUE(main_->LanguageMatchesPanel()) << "the language the panel gave the file";
        Data1->ParData->Bytes()[language->Address()] = 3;
        ASSERT_FALSE(main_->LanguageMatchesPanel());
        const int asked = int(prompter.MessageTexts().size());
        prompter.AnswerMessage(mrNo);
        // While the link is busy with the panel's status the command does nothing.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (int(prompter.MessageTexts().size()) == asked)
                    Trigger("CommDnl");
                return int(prompter.MessageTexts().size()) > asked;
            },
            30000));
        EXPECT_EQ(prompter.MessageTexts().value(asked),
                  QStringLiteral("CP does not support the currently selected language. Descriptors may not appear as "
                                 "expected on CP display.\nContinue with download ?"));
        EXPECT_FALSE(wrote()) << "nothing is written after No";
    }
};

TEST_F(WirelessRoad, NewFileConnectUploadRenameZoneChangeCallAttemptsDownloadChanges)
{
    const QByteArray panelImage = PanelImage();
    StartPanel(Line::Modem, panelImage, 6, 2);
    StartProgram();

    NewLibrary();
    ASSERT_GT(NewFileFromDefault("Smith", "Ondrel", "Corner Shop"), 0);
    ASSERT_EQ(Data1->CPType, 6);
    ASSERT_NE(main_->DockedScreen(), nullptr) << "the file opens on its own screen";

    ASSERT_TRUE(ConnectAndIdentify());
    ASSERT_EQ(Link().LinkPanelType.load(), 6);
    ASSERT_TRUE(Trigger("CommUpl"));
    // The Upload reads the panel's settings, not the spans the firmware leaves unused.
    const QByteArray uploaded = Data1->ParData->Buffer();
    ASSERT_EQ(uploaded.size(), panelImage.size());
    ASSERT_EQ(uploaded.mid(0, 200), panelImage.mid(0, 200));
    ASSERT_EQ(uploaded.at(83), char(0x35));

    // Zone 1 gets a name, typed in lower case: the panel's keypad shows capitals.
    TParameter* zoneName = NameZoneOne(QStringLiteral("front door"));
    ASSERT_NE(zoneName, nullptr);

    // The call attempts of report line 2 live in a nibble the screen unpacks into Temp.
    TParamGrid* commun = Grid("Commun");
    ASSERT_NE(commun, nullptr);
    const int attempts = ColumnOf(commun, "CoAcRet");
    ASSERT_GT(attempts, 0);
    EnterCell(commun, attempts, 2, QStringLiteral("7"));

    ASSERT_EQ(uploaded.mid(zoneName->Address(), 16), panelImage.mid(zoneName->Address(), 16));
    const std::set<int> changed = Differing(uploaded, Data1->ParData->Buffer());
    ASSERT_FALSE(changed.empty());
    const int nameAt = zoneName->Address();
    for (int i : changed)
        EXPECT_TRUE((i >= nameAt && i < nameAt + 16) || i == 83) << "byte " << i << " changed";
    EXPECT_EQ(quint8(Data1->ParData->Buffer().at(83)) & 0x0F, 7) << "line 2 is the low nibble of byte 83";
    EXPECT_EQ(quint8(Data1->ParData->Buffer().at(83)) >> 4, quint8(uploaded.at(83)) >> 4);

    // Download Changes: the panel receives the changed bytes and nothing else of its image.
    ASSERT_TRUE(DownloadChanges());
    const auto writes = panel->Writes();
    ASSERT_FALSE(writes.isEmpty());
    // Every write carries a change; none is a stretch of the image sent again for nothing.
    for (const auto& w : writes) {
        bool carriesChange = false;
        for (int i = 0; i < w.bytes.size(); ++i)
            carriesChange = carriesChange || changed.count(w.address + i);
        EXPECT_TRUE(carriesChange) << "write at " << w.address << " of " << w.bytes.size() << " bytes";
    }
    QByteArray expected = panelImage;
    for (int i : changed)
        expected[i] = Data1->ParData->Buffer().at(i);
    EXPECT_EQ(Differing(expected, Sim().ReadMemory(0, 4096)), std::set<int>())
        << "the panel holds its own image with exactly the file's changes";
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

TEST_F(WirelessRoad, NewestPanelOverTcpNewFileConnectUploadRenameZoneDownloadChangesMonitorDisconnect)
{
    // The panel runs the firmware of the Pelmar Hybrid line, with a zone name of its own.
    QByteArray panelImage = DefaultImage("Ondrel Pelmar Hybrid");
    ASSERT_FALSE(panelImage.isEmpty());
    StartPanel(Line::Tcp, panelImage, 10, 2);
    StartProgram(4, "PanelIdentBy=Account#1\n");
    NewLibrary();
    ASSERT_GT(NewFileFromDefault("Smith", "Ondrel Pelmar Hybrid", "Corner Shop"), 0);
    ASSERT_EQ(Data1->CPType, 10);
    ASSERT_NE(main_->DockedScreen(), nullptr) << "the file opens on its own screen";

    // Without the account number of report line 1 the relay could not name the panel.
    TParamGrid* commun = Grid("Commun");
    ASSERT_NE(commun, nullptr);
    ASSERT_EQ(ColumnOf(commun, "CoAccount"), 4);
    prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(Trigger("CommConn"));
    EXPECT_EQ(prompter.MessageTexts().value(0), QStringLiteral("You cannot connect CP. Account No 1 is empty."));
    EXPECT_FALSE(Link().LinkConnected);
    EnterCell(commun, 4, 1, QStringLiteral("1234ABCD"));
    ASSERT_TRUE(Trigger("FileSave"));
    // The panel was set up with that account: the Upload keeps the file's, and the two agree.
    TParameter* account = commun->ColParams().value(3);
    ASSERT_NE(account, nullptr);
    Sim().WriteMemory(account->Address(), Data1->ParData->Buffer().mid(account->Address(), 4));

    ASSERT_TRUE(ConnectAndIdentify());
    EXPECT_EQ(Link().LinkPanelType.load(), 10);
    EXPECT_EQ(panel->LastClientId(), QByteArray("1234ABCD"));
    const QString version = QString::fromLatin1(Link().FirmwareVersionText.Get());
    const QByteArray fileBefore = Data1->ParData->Buffer();
    ASSERT_TRUE(Upload());
    const QByteArray uploaded = Data1->ParData->Buffer();
    // The panel's memory as it stands: its own type byte and serial number among the settings.
    panelImage = Sim().ReadMemory(0, panelImage.size());
    const QByteArray expectedUpload = WithoutHoles(panelImage, version, 10);
    // The Upload takes the panel's settings; what it keeps of the file (the account that names the
    // panel to the relay among them) is the file's own.
    for (int i : Differing(uploaded, expectedUpload))
        EXPECT_EQ(uploaded.at(i), fileBefore.at(i)) << "byte " << i << " is neither the panel's nor the file's";
    EXPECT_LT(Differing(uploaded, expectedUpload).size(), 32u);

    TParameter* zoneName = NameZoneOne(QStringLiteral("FRONT DOOR"));
    ASSERT_NE(zoneName, nullptr);
    const std::set<int> changed = Differing(uploaded, Data1->ParData->Buffer());
    ASSERT_FALSE(changed.empty());
    for (int i : changed)
        EXPECT_TRUE(i >= zoneName->Address() && i < zoneName->Address() + 16) << "byte " << i << " changed";

    ASSERT_TRUE(DownloadChanges());
    // The name goes to the panel. (A stretch the Upload kept from the file may go again with it:
    // which stretches an Upload keeps depends on when the link learnt them.)
    bool nameWritten = false;
    for (const auto& w : panel->Writes())
        nameWritten = nameWritten || (w.address <= zoneName->Address() && w.address + w.bytes.size() > zoneName->Address());
    EXPECT_TRUE(nameWritten);
    // The panel holds the new name, and elsewhere its own settings or the file's.
    const QByteArray memory = Sim().ReadMemory(0, panelImage.size());
    const QByteArray file = Data1->ParData->Buffer();
    for (int i : changed)
        EXPECT_EQ(memory.at(i), file.at(i)) << "byte " << i << " of the name";
    for (int i : Differing(panelImage, memory))
        EXPECT_EQ(memory.at(i), file.at(i)) << "byte " << i << " is neither the panel's nor the file's";

    MonitorShowsZoneOneOpenedAtThePanel(panel->Live(), QStringLiteral("FRONT DOOR"),
                                        QStringLiteral("RoadMonitorType10Framed"));

    ASSERT_TRUE(Trigger("CommDisc"));
    ASSERT_TRUE(WaitOffLine());
    EXPECT_EQ(StatusPanel(4), QStringLiteral("Off Line"));
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// The README's road over TCP/IP against the simulated panel as `pravel-panelsim --tcp --type 10`
// starts it (no image of the test's own), walked twice: the account the README gives is the
// panel's own, so the Upload leaves one in the file and the next Connect finds the panel again.
TEST_F(WirelessRoad, TheReadmesTcpRoadCanBeWalkedTwice)
{
    StartPanel(Line::Tcp, QByteArray(), 10, 2);
    StartProgram(4, "PanelIdentBy=Account#1\n");
    NewLibrary();
    ASSERT_GT(NewFileFromDefault("Smith", "Ondrel Pelmar Hybrid", "Corner Shop"), 0);
    TParamGrid* commun = Grid("Commun");
    ASSERT_NE(commun, nullptr);
    EnterCell(commun, 4, 1, QStringLiteral("12345678"));
    ASSERT_TRUE(Trigger("FileSave"));
    for (int walk = 1; walk <= 2; ++walk) {
        ASSERT_TRUE(ConnectAndIdentify()) << "walk " << walk;
        EXPECT_EQ(panel->LastClientId(), QByteArray("12345678")) << "walk " << walk;
        ASSERT_TRUE(Upload()) << "walk " << walk;
        EXPECT_EQ(Grid("Commun")->GetEditText(4, 1), QStringLiteral("12345678")) << "walk " << walk;
        ASSERT_TRUE(Trigger("CommDisc"));
        ASSERT_TRUE(WaitOffLine());
        ASSERT_TRUE(Trigger("FileSave"));
    }
    EXPECT_TRUE(prompter.AllAnswersUsed()) << prompter.MessageTexts().join(" | ").toStdString();
}

// A type-10 panel of the 3.x line speaks the block protocol: over TCP the file is uploaded
// block by block with the panel's device signatures into its names, a zone renamed, and Download
// Changes sends the one block that holds the name; the monitor shows the zone by its new name and
// open once it is opened at the panel; the disconnect ends the panel's session.
TEST_F(WirelessRoad, BlockProtocolPanelOverTcpUploadRenameZoneDownloadChangesMonitorDisconnect)
{
    const QByteArray panelImage = ConnectBlockPanel();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(Upload());
    EXPECT_EQ(Data1->ParData->Buffer(), panelImage) << "every block read whole";
    const QByteArray uploaded = Data1->ParData->Buffer();
    const QByteArray devices = HardwareInfo()->Buffer().left(360);
    EXPECT_EQ(devices.left(2), QByteArray("CP"));
    EXPECT_EQ(Data1->Names->Buffer().mid(512, 360), devices) << "the panel's devices go into the file's names";

    TParameter* zoneName = NameZoneOne(QStringLiteral("FRONT DOOR"));
    ASSERT_NE(zoneName, nullptr);
    const std::set<int> changed = Differing(uploaded, Data1->ParData->Buffer());
    ASSERT_FALSE(changed.empty());

    ASSERT_TRUE(DownloadBlockChanges());
    const int block = blockPanel->Writes().first().position;
    const auto blocks = blockPanel->Blocks();
    const auto& holding = blocks[block];
    EXPECT_TRUE(zoneName->Address() >= holding.start && zoneName->Address() < holding.start + holding.length);
    for (const auto& w : blockPanel->Writes())
        EXPECT_EQ(w.position, block) << "only the block of the name is written";
    const QByteArray memory = Sim().ReadMemory(0, 4096);
    for (int i : changed)
        EXPECT_EQ(memory.at(i), Data1->ParData->Buffer().at(i)) << "byte " << i << " of the name";
    EXPECT_EQ(Differing(panelImage, memory), changed);

    MonitorShowsZoneOneOpenedAtThePanel(blockPanel->Live(), QStringLiteral("FRONT DOOR"),
                                        QStringLiteral("RoadMonitorType10Block"));

    ASSERT_TRUE(Trigger("CommDisc"));
    ASSERT_TRUE(WaitOffLine());
    EXPECT_GE(blockPanel->SessionEnds(), 1) << "the panel was told the session ends";
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// After an Upload of a type-10 panel the file keeps what the panel told of itself: the signature
// records of its devices, its language and default-set names and its language bytes; the
// screen's signature grid and the header show the devices. A file that selects a language the
// panel does not carry is downloaded only after a question.
TEST_F(WirelessRoad, NewestPanelUploadKeepsTheDeviceSignaturesAndLanguagesAndADownloadAsksForAMissingLanguage)
{
    StartPanel(Line::Modem, DefaultImage("Ondrel Pelmar Hybrid"), 10, 2);
    StartProgram();
    NewLibrary();
    ASSERT_GT(NewFileFromDefault("Smith", "Ondrel Pelmar Hybrid", "Corner Shop"), 0);
    ASSERT_EQ(Data1->CPType, 10);
    ASSERT_EQ(Data1->Names->Buffer().mid(512, 360), QByteArray(360, char(0xFF))) << "a new file knows no devices";

    ASSERT_TRUE(ConnectAndIdentify());
    ASSERT_TRUE(Upload());
    const QByteArray names = Data1->Names->Buffer();
    const QByteArray signatures = PanelSignatures(QByteArray("CP\x02\x13\x05\x00\x00\x05\x00\x00\x01\x11\x22\x01\x03", 15));
    EXPECT_EQ(names.mid(512, 360).toHex(' ').toStdString(), signatures.toHex(' ').toStdString());
    // The panel's names in the old layout: three languages at 992, three default sets at 1056.
    EXPECT_EQ(names.mid(992, 48), NameFields({"English", "Francais", "Deutsch"}));
    EXPECT_EQ(names.mid(1056, 48), NameFields({"Residential", "Commercial", "Industrial"}));
    EXPECT_EQ(names.mid(5, 7).toHex(' '), QByteArray("fe fe 05 ff 0c 0d 00")) << "0 kept as 254 in the slot codes";
    EXPECT_TRUE(Data1->Names->Modified());

    // The Upload docked the screen again: its grid lists the devices in slot order, the header
    // the control panel's version and the devices after it.
    auto* grid = main_->findChild<TColGrid*>(QStringLiteral("HWDevSignatures"));
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(grid->RowCount(), 2);
    EXPECT_EQ(grid->Text(0, 0), QStringLiteral("CP"));
    EXPECT_EQ(grid->Text(0, 2), QStringLiteral(" 2.13.05"));
    EXPECT_EQ(main_->CurDevSignVerCPLabel->text(), QStringLiteral("CP  2.13.05"));
    auto* first = main_->findChild<QLabel*>(QStringLiteral("DevSignLabel1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), grid->Text(1, 0));
    EXPECT_FALSE(first->isHidden());
    ShootWindow(*main_, QStringLiteral("MainWindowType10Devices"));
    if (auto* panes = main_->findChild<QTabWidget*>(QStringLiteral("Panes"))) {
        for (int i = 0; i < panes->count(); ++i) {
            if (panes->widget(i)->isAncestorOf(grid))
                panes->setCurrentIndex(i);
        }
        ShootWindow(*main_, QStringLiteral("MainWindowType10SignatureGrid"));
    }
    auto* screen = DynFormAs<TpanWLess_10>(QStringLiteral("panWLess_10"));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->SigDevFlag()) << "the panel's TU interface is offered among the interfaces";

    // "Peripherals SN" is a check mark of its own for the next Download.
    ASSERT_TRUE(Trigger("PeriphSN"));
    EXPECT_TRUE(main_->Item(QStringLiteral("PeriphSN"))->isChecked());
    ASSERT_TRUE(Trigger("PeriphSN"));
    EXPECT_FALSE(main_->Item(QStringLiteral("PeriphSN"))->isChecked());

    DownloadOfAMissingLanguageIsAsked([this] { return !panel->Writes().isEmpty(); });
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// Over TCP the status bar shows what applies to a TCP link: no transfer bar once the link has
// read the panel's devices after the connect, and no modem state before or after the session.
TEST_F(WirelessRoad, OverTcpTheStatusBarShowsNoIdleTransferBarAndNoModem)
{
    StartPanel(Line::Tcp, NewestWirelessImage(), 10, 2);
    StartProgram(4);
    OpenFile(NewestWirelessImage(), kNewestVersion, "5551234", 10);
    EXPECT_FALSE(main_->StatIcon->text().contains(QLatin1String("Modem"))) << main_->StatIcon->text().toStdString();
    ASSERT_TRUE(ConnectAndIdentify());
    ASSERT_TRUE(WaitDevicesRead());
    // Once the link polls the panel's status its reads are over, and so is the bar.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return panel->Commands().contains("CPG") && main_->ProgressBar1->isHidden(); }, 30000))
        << "a bar at " << main_->ProgressBar1->value() << "%";

    ASSERT_TRUE(Trigger("CommDisc"));
    ASSERT_TRUE(WaitOffLine());
    EXPECT_EQ(StatusPanel(4), QStringLiteral("Off Line"));
    EXPECT_FALSE(main_->StatIcon->text().contains(QLatin1String("Modem"))) << main_->StatIcon->text().toStdString();
    EXPECT_TRUE(main_->ProgressBar1->isHidden());
}

// The panel stops answering in the middle of an Upload, after the link has read its devices and
// languages: the file keeps its image and its names as they were.
TEST_F(WirelessRoad, NewestPanelThatStopsMidUploadLeavesTheFilesImageAndNamesAsTheyWere)
{
    StartPanel(Line::Modem, DefaultImage("Ondrel Pelmar Hybrid"), 10, 2);
    StartProgram(2);
    NewLibrary();
    ASSERT_GT(NewFileFromDefault("Smith", "Ondrel Pelmar Hybrid", "Corner Shop"), 0);
    const QByteArray image = Data1->ParData->Buffer();
    const QByteArray names = Data1->Names->Buffer();
    const bool namesModified = Data1->Names->Modified();

    ASSERT_TRUE(ConnectAndIdentify());
    ASSERT_TRUE(WaitDevicesRead());
    ASSERT_NE(HardwareInfo()->Buffer().left(360), names.mid(512, 360));

    // The panel falls silent a few requests into the image.
    bool silenced = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!silenced && NotifyNotCancelled() && speNotify()->Message->text().startsWith(QLatin1String("Uploading"))) {
            gate->silentFrom = gate->requests.load() + 4;
            silenced = true;
        }
    });
    watch.start(1);
    // While the link is busy with the panel's status the command does nothing. The read ends at
    // the link's error limit and says so.
    prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!silenced)
                Trigger("CommUpl");
            return silenced;
        },
        30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.Messages().isEmpty(); }, 30000));
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"Control Panel is not responding."}));
    ASSERT_TRUE(WaitOffLine());
    EXPECT_FALSE(main_->UploadedThisConnection);
    EXPECT_EQ(Data1->ParData->Buffer(), image);
    EXPECT_EQ(Data1->Names->Buffer().toHex(' ').toStdString(), names.toHex(' ').toStdString());
    EXPECT_EQ(Data1->Names->Modified(), namesModified);
}

// The block protocol reports the language tables in the new layout: they go to the file whole.
TEST_F(WirelessRoad, BlockProtocolUploadKeepsTheDeviceSignaturesAndLanguageTablesAndADownloadAsksForAMissingLanguage)
{
    ConnectBlockPanel();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(Upload());
    const QByteArray names = Data1->Names->Buffer();
    // The panel's own record carries the version of its identification and its language codes;
    // its home-automation module comes as an entry of its own.
    const QByteArray signatures =
        PanelSignatures(QByteArray("CP\x03\x01\x07\x00\x02\x01\x00\x00\x01\x11\x22\x01\x03", 15),
                        {{0x41, QByteArray("GM\x21\x03\x01\x00\x00\x00\x00\x00\x00\x07\x00\x08\x50", 15)}});
    EXPECT_EQ(names.mid(512, 360).toHex(' ').toStdString(), signatures.toHex(' ').toStdString());
    const QByteArray text = NameFields({"English", "French", "German"}) + "|" + NameFields({"Standard", "UK", "US"});
    QByteArray table(1, '\0');
    table += char(text.size()) + QByteArray(1, '\0') + text + "\x03" + QByteArray("\x00\x02\x01", 3) + "\x03" +
             QByteArray("\x00\x01\x07", 3);
    EXPECT_EQ(names.mid(992, table.size()).toHex(' ').toStdString(), table.toHex(' ').toStdString());
    EXPECT_EQ(names.mid(5, 3).toHex(' '), QByteArray("fe 02 01"));

    DownloadOfAMissingLanguageIsAsked([this] { return !blockPanel->Writes().isEmpty(); });
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// An event group and a user set on the screen of a type-10 panel on the block protocol: Download
// Changes writes only the blocks that hold what changed, and a new Upload reads the same values
// back.
TEST_F(WirelessRoad, BlockProtocolPanelTakesADeviceAnEventGroupAndAUserAndGivesThemBack)
{
    const QByteArray panelImage = ConnectBlockPanel();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(Upload());
    const QByteArray uploaded = Data1->ParData->Buffer();

    // Burglary gets another report option, picked from its list as the installer does.
    auto* report = main_->findChild<TParEdit*>(QStringLiteral("EvGO1"));
    ASSERT_NE(report, nullptr);
    auto* panes = main_->findChild<QTabWidget*>(QStringLiteral("Panes"));
    ASSERT_NE(panes, nullptr);
    for (int i = 0; i < panes->count(); ++i) {
        if (panes->widget(i)->isAncestorOf(report))
            panes->setCurrentIndex(i);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return report->isEnabled(); }, 30000));
    const QString option = report->text() == QLatin1String("Enabled TWA") ? QStringLiteral("Disabled")
                                                                           : QStringLiteral("Enabled TWA");
    QApplication::setActiveWindow(main_);
    report->setFocus();
    report->ViewCombo();
    ASSERT_NE(report->ComboList(), nullptr);
    const auto found = report->ComboList()->findItems(option, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    report->ComboList()->setCurrentItem(found[0]);
    report->ComboClick();
    QApplication::setActiveWindow(main_);
    EXPECT_FALSE(report->ErrorCheck());
    ASSERT_EQ(report->text(), option);
    // User 2 gets a name.
    EnterCell(Grid("Users"), 1, 2, QStringLiteral("MARY"));
    // Keyfob 2 is registered by its number.
    TParamGrid* keyfobs = Grid("KFobRN");
    ASSERT_NE(keyfobs, nullptr);
    EnterCell(keyfobs, 1, 2, QStringLiteral("01112345"));
    TParameter* keyfob = keyfobs->Parameter();
    ASSERT_NE(keyfob, nullptr);
    const int keyfobAt = keyfob->Address() + keyfob->ItemOffset();
    const QByteArray edited = Data1->ParData->Buffer();
    EXPECT_NE(edited.mid(keyfobAt, 4), uploaded.mid(keyfobAt, 4)) << "the keyfob's number went into the image";
    const std::set<int> changed = Differing(uploaded, edited);
    ASSERT_FALSE(changed.empty());
    EXPECT_TRUE(changed.count(788) || changed.count(790)) << "the report bytes of the GPRS layout";

    ASSERT_TRUE(DownloadBlockChanges());
    const auto blocks = blockPanel->Blocks();
    std::set<int> written;
    for (const auto& w : blockPanel->Writes()) {
        written.insert(w.position);
        const auto& b = blocks[w.position];
        bool holdsAChange = false;
        for (int i : changed)
            holdsAChange = holdsAChange || (i >= b.start && i < b.start + b.length);
        EXPECT_TRUE(holdsAChange) << "block " << w.position << " holds nothing that changed";
    }
    EXPECT_GE(written.size(), 1u);
    // The registered devices go by their page's own Download.
    auto* devicesDownload = main_->findChild<QPushButton*>(QStringLiteral("DNloadRN"));
    ASSERT_NE(devicesDownload, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return devicesDownload->isEnabled(); }, 30000));
    devicesDownload->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !NotifyNotCancelled() && Sim().ReadMemory(keyfobAt, 4) == edited.mid(keyfobAt, 4); }, 30000));
    // The mark of the changed device is the program's own: the panel is not sent it.
    auto* screen = DynFormAs<TpanWLess_10>(QStringLiteral("panWLess_10"));
    ASSERT_NE(screen, nullptr);
    int bit = 0;
    int byteIndex = 0;
    ASSERT_TRUE(screen->DeviceSlotOf(keyfob, 2, bit, byteIndex));
    const int markAt = 997 + byteIndex;
    std::set<int> sentToPanel = changed;
    sentToPanel.erase(markAt);
    const QByteArray memory = Sim().ReadMemory(0, 4096);
    EXPECT_EQ(Differing(panelImage, memory), sentToPanel);

    // Read back: the panel holds what the screen set.
    EXPECT_TRUE(Trigger("FileSave"));
    ASSERT_TRUE(Upload());
    const std::set<int> after = Differing(edited, Data1->ParData->Buffer());
    EXPECT_TRUE(after.empty() || after == std::set<int>{markAt});
    report = main_->findChild<TParEdit*>(QStringLiteral("EvGO1"));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->text(), option);
    EXPECT_EQ(Grid("Users")->GetEditText(1, 2).trimmed(), QStringLiteral("MARY"));
    EXPECT_EQ(Grid("KFobRN")->GetEditText(1, 2), QStringLiteral("01112345"));

    ASSERT_TRUE(Trigger("CommDisc"));
    ASSERT_TRUE(WaitOffLine());
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// Download Changes of a block-protocol panel that asks for the block again (its empty answer to
// the block's segments), over TCP/IP and over the USB cable on a pseudo-terminal: the block goes
// again at once and the Download ends in its first round, long before a write that waited for
// another answer would give up its round.
class BlockDownloadRoad : public WirelessRoad, public ::testing::WithParamInterface<Line> {
protected:
    static constexpr int kRoundMs = 60000;
    static LinkTiming Timing()
    {
        LinkTiming t = PatientTiming();
        t.GprsReplyTimeoutMs = kRoundMs;
        t.GprsReplyTimeoutTcpMs = kRoundMs;
        return t;
    }

    // A "Halvex" file connected over the USB cable to its panel; the panel's image then.
    QByteArray ConnectOverTheUsbCable()
    {
        QByteArray panelImage = DefaultImage("Halvex");
        panelImage.replace(4080, 10, "0123456789");  // the production serial number
        StartBlockCablePanel(panelImage, 10, 3, 1, 7);
        StartProgram(33);
        NewLibrary();
        EXPECT_GT(NewFileFromDefault("Smith", "Halvex", "Corner Shop"), 0);
        EXPECT_TRUE(main_->PanelUsesUsbLink());
        EXPECT_TRUE(ConnectAndIdentify());
        EXPECT_EQ(Link().LinkVariant.load(), 5);
        EXPECT_TRUE(QTest::qWaitFor([] { return Link().GprsSessionStarted.load() && !NotifyNotCancelled(); }, 30000));
        return Sim().ReadMemory(0, 4096);
    }

    ScopedLinkTiming longAnswers{Timing()};
};

TEST_P(BlockDownloadRoad, ABlockThePanelAsksForAgainIsSentAgainAtOnce)
{
    const QByteArray panelImage = GetParam() == Line::Tcp ? ConnectBlockPanel() : ConnectOverTheUsbCable();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(Upload());
    EXPECT_EQ(Data1->ParData->Buffer(), panelImage);
    const QByteArray uploaded = Data1->ParData->Buffer();
    TParameter* zoneName = NameZoneOne(QStringLiteral("FRONT DOOR"));
    ASSERT_NE(zoneName, nullptr);
    const std::set<int> changed = Differing(uploaded, Data1->ParData->Buffer());
    ASSERT_FALSE(changed.empty());

    const auto blocks = blockPanel->Blocks();
    int k = 0;
    while (k < blocks.size() && !(zoneName->Address() >= blocks[k].start && zoneName->Address() < blocks[k].start + blocks[k].length))
        ++k;
    ASSERT_LT(k, blocks.size());
    const int segments = (blocks[k].length + 223) / 224;
    ASSERT_GT(segments, 1) << "the block's last segment carries the panel's answer";
    blockPanel->LoseWriteSegment(k, 0, 1, true);

    QElapsedTimer download;
    download.start();
    ASSERT_TRUE(DownloadBlockChanges());
    EXPECT_LT(download.elapsed(), kRoundMs) << "the Download waited a round for an answer that was not to come";
    int sent = 0;
    for (const auto& f : blockPanel->Frames())
        sent += f.command == 0xC0 + k;
    EXPECT_GE(sent, 2 * segments) << "the block's segments, and all of them again";
    const QByteArray memory = Sim().ReadMemory(0, 4096);
    EXPECT_EQ(Differing(panelImage, memory), changed);
    for (int i : changed)
        EXPECT_EQ(memory.at(i), Data1->ParData->Buffer().at(i)) << "byte " << i << " of the name";

    ASSERT_TRUE(Trigger("CommDisc"));
    ASSERT_TRUE(WaitOffLine());
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

INSTANTIATE_TEST_SUITE_P(Lines, BlockDownloadRoad, ::testing::Values(Line::Tcp, Line::Cable),
                         [](const ::testing::TestParamInfo<Line>& info) {
                             return std::string(info.param == Line::Tcp ? "Tcp" : "UsbCable");
                         });

}  // namespace
}  // namespace pravel::test
