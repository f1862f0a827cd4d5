// The installer's road with the registered devices and the factory area of an older wireless
// panel behind a modem: a new type-6 file from the model's default file, connect, read the
// panel's registered devices on the screen, remove one (the panel's table loses that device and
// nothing else of it changes, and Download Changes has nothing more to send); then the factory
// page's own Upload and Download, which move the factory area alone.

#include "foundation/DynForm.h"
#include "foundation/Notify.h"
#include "link/LinkState.h"
#include "monitor/MonWLess.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "platform/Prompter.h"
#include "screens/WLess.h"
#include "tests/common/Shots.h"
#include "tests/monitor/MonitorFixture.h"

#include <QPushButton>
#include <QTabWidget>

#include <set>

namespace pravel::test {
namespace {

constexpr int kWait = 30000;
constexpr int kTable = 320;
constexpr int kTableEnd = kTable + 76 * 16;  // the 19-keyfob layout of firmware 2.13
constexpr int kFactory = 4077;

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

class WLess6DevicesRoad : public MonitorSession {
protected:
    // The model's factory settings with three zone detectors, a keyfob, a smart key and a keypad
    // registered, and a factory area of the panel's own.
    static QByteArray PanelImage()
    {
        QByteArray b = ModelImage("Ondrel");
        b.replace(kTable, 4, le32(0x0C112345));
        b.replace(kTable + 16, 4, le32(0x08154321));
        b.replace(kTable + 32, 4, le32(0x0D100007));
        b.replace(832, 4, le32(0x02100001));
        b.replace(1200, 4, le32(0x05100002));
        b.replace(1136, 4, le32(0x04100003));
        for (int i = kFactory; i < 4096; ++i)
            b[i] = char(0x30 + i % 7);
        return b;
    }

    void NewLibrary()
    {
        db::DataSet* libraries = Data1->Librarys;
        libraries->Append();
        libraries->FieldByName("name_lib").SetAsString("Smith");
        libraries->Post();
    }

    static bool WaitIdle() { return WaitTransfersEnded(kWait); }

    void ShowPage(const char* name)
    {
        auto* panes = screen->Panes();
        panes->setCurrentWidget(screen->Get<QWidget>(QLatin1String(name)));
        QCoreApplication::processEvents();
    }

    bool Click(const char* name) { return ClickWhenEnabled(screen->Get<QPushButton>(QLatin1String(name)), kWait); }

    ScopedLinkTiming patient{WirelessMonitorTiming()};
    TpanWLess_6* screen = nullptr;
};

TEST_F(WLess6DevicesRoad, ReadTheDevicesRemoveOneDownloadChangesThenMoveTheFactoryArea)
{
    QByteArray panelImage = PanelImage();
    StartWirelessPanel(false, Line::Modem, panelImage, 6);
    StartProgram();
    NewLibrary();
    ASSERT_GT(NewFileFromDefault("Smith", "Ondrel", "Corner Shop"), 0);
    ASSERT_EQ(Data1->CPType, 6);
    ASSERT_TRUE(ConnectAndIdentify());
    ASSERT_TRUE(WaitIdle());
    screen = dynamic_cast<TpanWLess_6*>(DynFormInstance(QStringLiteral("panWLess_6")));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(WaitMonitor<TmonWLess_6>("monWLess_6"), nullptr);
    ASSERT_TRUE(WaitIdle());
    const QByteArray fileImage = Data1->ParData->Buffer();

    // The Registered Devices page reads the panel's table.
    ShowPage("TabSheet4");
    auto* zones = screen->Get<TParamGrid>(QStringLiteral("ZoneNum"));
    ASSERT_EQ(zones->GetEditText(1, 1), QStringLiteral("Not Registered")) << "the default file has none";
    ASSERT_TRUE(Click("UploadRN"));
    EXPECT_EQ(Data1->ParData->Buffer().mid(kTable, kTableEnd - kTable), panelImage.mid(kTable, kTableEnd - kTable));
    EXPECT_EQ(zones->GetEditText(1, 2), QStringLiteral("08154321"));
    EXPECT_EQ(zones->GetEditText(2, 2), QStringLiteral("PIR"));
    ShootWindow(*main_, QStringLiteral("registered-devices"));

    // Zone 2's detector is removed: the panel forgets it at once.
    QApplication::setActiveWindow(main_);
    zones->setFocus();
    zones->SetRow(2);
    prompter.AnswerMessage(mrYes);  // "Remove reg. number. Are you sure?"
    QTest::keyClick(zones, 'r');
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(zones->GetEditText(1, 2), QStringLiteral("Not Registered"));
    QByteArray expected = panelImage;
    expected.replace(kTable + 16, 4, QByteArray(4, '\0'));
    EXPECT_EQ(Sim().ReadMemory(kTable + 16, 4), QByteArray(4, '\0'));

    // The registered devices lie outside what a Download writes, and the panel holds the file's
    // table already: Download Changes has nothing to send, and the panel lost the one device and
    // nothing else.
    panel->ClearWrites();
    prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (prompter.MessageTexts().isEmpty() || !prompter.MessageTexts().last().startsWith(QLatin1String("No Changes")))
                Trigger("DnLoadChgs");
            return !prompter.MessageTexts().isEmpty() && prompter.MessageTexts().last() == QLatin1String("No Changes to Download.");
        },
        kWait));
    EXPECT_TRUE(panel->Writes().isEmpty());
    EXPECT_EQ(Differing(expected, Sim().ReadMemory(0, 4096)), std::set<int>()) << "the table lost one device, nothing else changed";

    // The factory page: the panel's factory area alone comes in, a register is changed, and the
    // area alone goes back.
    ShowPage("Produc");
    ASSERT_TRUE(Click("UplProd"));
    const QByteArray afterUpload = Data1->ParData->Buffer();
    EXPECT_EQ(afterUpload.mid(kFactory), panelImage.mid(kFactory));
    EXPECT_EQ(afterUpload.left(kTable), fileImage.left(kTable));
    auto* registers = screen->Get<TParamGrid>(QStringLiteral("ProdGrd"));
    EXPECT_EQ(registers->GetEditText(1, 1), QString::number(quint8(panelImage[4081])));
    ShootWindow(*main_, QStringLiteral("factory"));
    registers->setFocus();
    ASSERT_TRUE(registers->SelectCell(1, 3));
    registers->SetRow(3);
    registers->PEditor()->setText(QStringLiteral("200"));
    registers->PEditor()->SetModified(true);
    ASSERT_FALSE(registers->PEditor()->ErrorCheck());
    ASSERT_EQ(quint8(Data1->ParData->Buffer()[4083]), 0xC8);
    panel->ClearWrites();
    ASSERT_TRUE(Click("DnlProd"));
    expected[4083] = char(0xC8);
    EXPECT_EQ(Differing(expected, Sim().ReadMemory(0, 4096)), std::set<int>()) << "the panel took the register alone";
    ASSERT_FALSE(panel->Writes().isEmpty());
    for (const auto& w : panel->Writes())
        EXPECT_GE(w.address, kFactory);
    EXPECT_TRUE(prompter.AllAnswersUsed());

    // The devices page of this firmware, for a person to judge.
    ShowPage("TabDevices207");
    ShootWindow(*main_, QStringLiteral("devices"));
}

}  // namespace
}  // namespace pravel::test
