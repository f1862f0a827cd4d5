// The older wireless screen's own transfers against a simulated type-6 panel on the framed link:
// the registered devices read again from the panel (as many records as the panel's own layout
// has), a number removed and written slot by slot through the wireless monitor, and the factory
// area moved alone in both directions; a read that fails or is cancelled leaves the file as it
// was.

#include "foundation/DynForm.h"
#include "foundation/Notify.h"
#include "link/LinkState.h"
#include "monitor/MonWLess.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "screens/WLess.h"
#include "tests/monitor/MonitorFixture.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace pravel {
namespace {

using namespace test;

constexpr int kWait = 30000;
constexpr int kImageEnd = 4096;
constexpr int kTable = 320;  // the first zone's registration number

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

struct Layout {
    const char* name;
    const char* version;  // the panel's and the file's
    int records;
    int smartKeys;  // address of the first smart key
};

const Layout kFirst{"First", "2.05", 60, 1024};
const Layout kRepeaters{"Repeaters", "2.07", 65, 1024};
const Layout kKeyfobs{"Keyfobs", "2.13", 76, 1200};

class WLess6Link : public MonitorSession {
protected:
    // A panel of the layout whose table holds a smart-key number in every record (kind 0x51, which
    // every grid shows) and whose factory area
    // differs from the file's; the file's table is empty.
    void ConnectPanel(const Layout& layout)
    {
        QString version;
        fileImage = ModelImage("Ondrel", &version);
        ASSERT_EQ(fileImage.size(), kImageEnd);
        version = QStringLiteral("S") + QLatin1String(layout.version);
        panelImage = fileImage;
        for (int r = 0; r < 78; ++r)
            panelImage.replace(kTable + 16 * r, 4, le32(0x05100000u + quint32(r)));
        for (int i = 4077; i < kImageEnd; ++i)
            panelImage[i] = char(quint8(fileImage[i]) ^ 0x5A);
        StartWirelessPanel(false, Line::Modem, panelImage, 6);
        panel->SetIdentAnswer(sim::FramedPanel::IdentAnswer(6, 2, QByteArray(layout.version)));
        StartProgram();
        OpenFile(fileImage, version, QStringLiteral("5551234"), 6);
        ASSERT_TRUE(ConnectAndIdentify());
        ASSERT_TRUE(WaitIdle());
        screen = dynamic_cast<TpanWLess_6*>(DynFormInstance(QStringLiteral("panWLess_6")));
        ASSERT_NE(screen, nullptr);
        monitor = WaitMonitor<TmonWLess_6>("monWLess_6");
        ASSERT_NE(monitor, nullptr);
        ASSERT_TRUE(WaitIdle());
        fileImage = Data1->ParData->Buffer();
        Data1->ParData->SetModified(false);
        screen->Panes()->setCurrentWidget(screen->Get<QWidget>(QStringLiteral("TabSheet4")));
    }

    static bool WaitIdle() { return WaitTransfersEnded(kWait); }

    TParamGrid* Grid(const char* name) { return screen->Get<TParamGrid>(QLatin1String(name)); }

    bool Click(const char* name) { return ClickWhenEnabled(screen->Get<QPushButton>(QLatin1String(name)), kWait); }

    // Types a key on the grid's row as the installer does.
    void Key(TParamGrid* g, int row, char key, const QString& entry = QString())
    {
        QApplication::setActiveWindow(main_);
        g->setFocus();
        g->SetRow(row);
        g->SetCol(1);
        QWidget* target = g;
        if (!entry.isEmpty()) {
            TParEdit* e = g->PEditor();
            ASSERT_TRUE(g->SelectCell(1, row));
            e->setText(entry);
            e->SetModified(true);
            target = e;
        }
        QTest::keyClick(target, key);
        ASSERT_TRUE(WaitIdle());
    }

    QByteArray PanelSlot(int address) { return Sim().ReadMemory(address, 4); }
    QByteArray ImageSlot(int address) const { return Data1->ParData->Buffer().mid(address, 4); }

    void ExpectFileUnchanged()
    {
        for (int i : Differing(Data1->ParData->Buffer(), fileImage))
            ADD_FAILURE() << "byte " << i << " changed";
        EXPECT_FALSE(Data1->ParData->Modified());
    }

    ScopedLinkTiming patient{WirelessMonitorTiming()};
    TpanWLess_6* screen = nullptr;
    TmonWLess_6* monitor = nullptr;
    QByteArray fileImage;
    QByteArray panelImage;
};

class WLess6LayoutLink : public WLess6Link, public ::testing::WithParamInterface<Layout> {};

// The table of the panel's own layout comes into the image, the page and the monitor's copy;
// nothing past it and nothing else of the image changes.
TEST_P(WLess6LayoutLink, UploadReadsThePanelsTableIntoTheImageAndTheMonitor)
{
    const Layout layout = GetParam();
    ConnectPanel(layout);
    ASSERT_FALSE(HasFatalFailure());
    const int length = 16 * layout.records;
    ASSERT_TRUE(Click("UploadRN"));
    const QByteArray image = Data1->ParData->Buffer();
    EXPECT_EQ(image.mid(kTable, length), panelImage.mid(kTable, length));
    EXPECT_EQ(image.left(kTable), fileImage.left(kTable));
    EXPECT_EQ(image.mid(kTable + length), fileImage.mid(kTable + length)) << "the panel's layout ends the table";
    EXPECT_TRUE(Data1->ParData->Modified());
    EXPECT_EQ(Grid("ZoneNum")->GetEditText(1, 2), QStringLiteral("05100001"));
    EXPECT_EQ(Grid("SKeyRN")->GetEditText(1, 1), QStringLiteral("051%1").arg((layout.smartKeys - kTable) / 16, 5, 16, QLatin1Char('0')).toUpper());
    EXPECT_TRUE(monitor->RegisteredDevicesRead()) << "the monitor does not ask for the table again";
    EXPECT_EQ(monitor->RegisteredDeviceTable().left(length), panelImage.mid(kTable, length));
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Layouts, WLess6LayoutLink, ::testing::Values(kFirst, kRepeaters, kKeyfobs),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// A panel that falls silent during the read: the page and the file keep what they had, and the
// installer hears why.
TEST_F(WLess6Link, ALostLineDuringTheReadKeepsWhatThePageShowed)
{
    ConnectPanel(kKeyfobs);
    ASSERT_FALSE(HasFatalFailure());
    const QString shown = Grid("ZoneNum")->GetEditText(1, 1);
    for (int i = 0; i < 3; ++i)
        prompter.AnswerMessage(mrOk);
    gate->silentFrom = gate->requests.load() + 1;
    ScopedLinkTiming silent{SilentLineTiming()};
    ASSERT_TRUE(Click("UploadRN"));
    ExpectFileUnchanged();
    EXPECT_EQ(Grid("ZoneNum")->GetEditText(1, 1), shown);
    EXPECT_FALSE(monitor->RegisteredDevicesRead());
    EXPECT_TRUE(prompter.MessageTexts().join('\n').contains(QStringLiteral("show what they showed before")))
        << prompter.MessageTexts().join('\n').toStdString();
}

// "R" clears the panel's slot and the image's; "W" writes a new smart key (marked while the panel
// shows the time) after the panel's slot was found empty; a number the panel holds elsewhere, or a
// slot the panel holds, is refused, and the status poll goes on afterwards.
TEST_F(WLess6Link, RemoveAndWriteSlotsThroughTheMonitor)
{
    ConnectPanel(kKeyfobs);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Click("UploadRN"));
    Data1->ParData->SetModified(false);

    const int zone2 = kTable + 16;
    prompter.AnswerMessage(mrYes);  // "Remove reg. number. Are you sure?"
    Key(Grid("ZoneNum"), 2, 'r');
    EXPECT_EQ(PanelSlot(zone2), QByteArray(4, '\0'));
    EXPECT_EQ(ImageSlot(zone2), QByteArray(4, '\0'));
    EXPECT_TRUE(Data1->ParData->Modified());
    EXPECT_EQ(Grid("ZoneNum")->GetEditText(1, 2), QStringLiteral("Not Registered"));
    EXPECT_EQ(monitor->RegisteredDeviceTable().mid(16, 4), QByteArray(4, '\0'));

    // The panel's smart key 3 was removed at the panel; the file still has it from the read.
    const int key3 = kKeyfobs.smartKeys + 32;
    Sim().WriteMemory(key3, QByteArray(4, '\0'));
    Data1->ParData->Bytes()[key3] = 0;
    Data1->ParData->Bytes()[key3 + 1] = 0;
    Data1->ParData->Bytes()[key3 + 2] = 0;
    Data1->ParData->Bytes()[key3 + 3] = 0;
    prompter.AnswerMessage(mrYes);  // "Write reg. number. Are you sure?"
    Key(Grid("SKeyRN"), 3, 'w', QStringLiteral("05154321"));
    EXPECT_EQ(PanelSlot(key3), le32(0xF5154321u)) << "written with the mark of a panel showing the time";
    EXPECT_EQ(ImageSlot(key3), le32(0xF5154321u));
    EXPECT_EQ(Grid("SKeyRN")->GetEditText(1, 3), QStringLiteral("05154321"));

    // A device the panel has in another slot.
    Sim().WriteMemory(key3 + 16, QByteArray(4, '\0'));
    const QByteArray before = Sim().ReadMemory(0, kImageEnd);
    prompter.AnswerMessage(mrYes);
    prompter.AnswerMessage(mrOk);
    Key(Grid("SKeyRN"), 4, 'w', QStringLiteral("05100003"));
    EXPECT_TRUE(prompter.MessageTexts().last().contains(QStringLiteral("already exists"))) << prompter.MessageTexts().last().toStdString();
    // A slot the panel holds is not overwritten.
    prompter.AnswerMessage(mrYes);
    prompter.AnswerMessage(mrOk);
    Key(Grid("SKeyRN"), 5, 'w', QStringLiteral("05154322"));
    EXPECT_TRUE(prompter.MessageTexts().last().contains(QStringLiteral("Remove it first"))) << prompter.MessageTexts().last().toStdString();
    EXPECT_EQ(Sim().ReadMemory(0, kImageEnd), before) << "nothing was written";
    EXPECT_FALSE(Link().TransferActive.load());
    // The status poll goes on.
    const int polls = gate->FramesWith("CPG");
    EXPECT_TRUE(QTest::qWaitFor([&] { return gate->FramesWith("CPG") > polls; }, kWait));
}

// The factory area alone comes from the panel and goes back to it.
TEST_F(WLess6Link, TheFactoryAreaMovesAloneBetweenFileAndPanel)
{
    ConnectPanel(kKeyfobs);
    ASSERT_FALSE(HasFatalFailure());
    const int start = screen->FactoryStart();
    ASSERT_EQ(start, 4077) << "the battery type's byte begins the area";
    ASSERT_TRUE(Click("UplProd"));
    QByteArray image = Data1->ParData->Buffer();
    EXPECT_EQ(image.mid(start), Sim().ReadMemory(start, kImageEnd - start));
    for (int i : Differing(image.left(start), fileImage.left(start)))
        ADD_FAILURE() << "byte " << i << " changed";
    EXPECT_TRUE(Data1->ParData->Modified());
    EXPECT_EQ(Grid("ProdGrd")->GetEditText(1, 1), QString::number(quint8(image[4081])));

    Data1->ParData->Bytes()[4083] = 0xC8;
    Data1->ParData->Bytes()[100] = 0x77;  // outside the area: stays in the file
    const QByteArray panelBefore = Sim().ReadMemory(0, kImageEnd);
    panel->ClearWrites();
    ASSERT_TRUE(Click("DnlProd"));
    const QByteArray memory = Sim().ReadMemory(0, kImageEnd);
    EXPECT_EQ(memory.mid(start), Data1->ParData->Buffer().mid(start));
    EXPECT_EQ(memory.left(start), panelBefore.left(start));
    ASSERT_FALSE(panel->Writes().isEmpty());
    for (const auto& w : panel->Writes())
        EXPECT_GE(w.address, start);
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join('\n').toStdString();
}

// Cancelled while the panel is slow to answer: nothing is told beyond the cancel.
TEST_F(WLess6Link, ACancelledFactoryUploadLeavesTheImageAsItWas)
{
    ConnectPanel(kKeyfobs);
    ASSERT_FALSE(HasFatalFailure());
    sim::ReplyFault slow;
    slow.kind = sim::ReplyFault::Kind::Delay;
    slow.reply = Sim().RepliesSent() + 1;
    slow.delayMs = 400;
    slow.persistent = true;
    Sim().AddFault(slow);
    CancelWhenUnderWay cancel;
    ASSERT_TRUE(Click("UplProd"));
    Sim().ClearFaults();
    EXPECT_TRUE(cancel.cancelled);
    ExpectFileUnchanged();
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join('\n').toStdString();
}

// A panel that falls silent: the image stays as it was and the installer is told.
TEST_F(WLess6Link, AFailedFactoryUploadLeavesTheImageAsItWas)
{
    ConnectPanel(kKeyfobs);
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; i < 3; ++i)
        prompter.AnswerMessage(mrOk);
    gate->silentFrom = gate->requests.load() + 1;
    ScopedLinkTiming silent{SilentLineTiming()};
    ASSERT_TRUE(Click("UplProd"));
    ExpectFileUnchanged();
    EXPECT_TRUE(prompter.MessageTexts().join('\n').contains(QStringLiteral("could not be read")))
        << prompter.MessageTexts().join('\n').toStdString();
}

}  // namespace
}  // namespace pravel
