// The registered devices of the newest wireless screen against a simulated panel, on the framed
// link (variant 2) and the block protocol (variant 5): the page's Upload reads the panel's table
// and a line lost during it keeps what the page showed; keyfob numbers written into and removed
// from the panel through the monitor, never over a number the panel holds; the page's Download
// of the changed devices writes only the registered-device area; and the monitor's device list
// leaves out the devices the screen changed.

#include "foundation/DynForm.h"
#include "foundation/Notify.h"
#include "link/GprsProt.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "monitor/MonWLess.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "platform/Prompter.h"
#include "screens/WLess10.h"
#include "screens/WLessRegistered.h"
#include "tests/common/Shots.h"
#include "tests/monitor/MonitorFixture.h"
#include "tools/panelsim/BlockPanel.h"
#include "tools/panelsim/PanelProtocol.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace pravel {
namespace {

using namespace test;

constexpr int kWait = 30000;

QByteArray le(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

struct RegCase {
    const char* name;
    bool block;
    Line line;
    const char* model;
    int major, minor, build;
};

// Type 10 of the older numbering: 16-byte records from 560 on the framed link; the GPRS layout
// (4-byte records from 2816) on the block protocol.
const RegCase kFramed{"Framed", false, Line::Tcp, "Halvex", 1, 0, 0};
const RegCase kBlock{"Block", true, Line::Tcp, "Halvex", 3, 1, 7};
// The Zyb line with feature 72: the newer numbering and the changed-device map.
const RegCase kZyb72{"Zyb72", true, Line::Tcp, "Halvex", 5, 2, 0};

class WLess10Registration : public MonitorSession {
protected:
    void Connect(const RegCase& c, const QString& versionOverride = QString())
    {
        QString version;
        QByteArray image = ModelImage(c.model, &version);
        ASSERT_EQ(image.size(), 4096);
        if (!versionOverride.isEmpty())
            version = versionOverride;
        // No device registered in the file or the panel.
        image.replace(560, 76 * 16, QByteArray(76 * 16, '\0'));
        image.replace(2816, 320, QByteArray(320, '\0'));
        image.replace(998, 10, QByteArray(10, '\0'));
        StartWirelessPanel(c.block, c.line, image, 10, c.major, c.minor, c.build);
        if (!c.block) {
            QByteArray ident = sim::FramedPanel::IdentAnswer(10, 2);
            ident[3] = char(c.major), ident[4] = char(c.minor), ident[5] = char(c.build);
            panel->SetIdentAnswer(ident);
        }
        StartProgram(10);
        OpenFile(image, version, QStringLiteral("5551234"), 10);
        ASSERT_TRUE(ConnectAndIdentify());
        monitor = WaitMonitor<TmonWLess_6>("monWLess_6");
        ASSERT_NE(monitor, nullptr);
        screen = dynamic_cast<TpanWLess_10*>(DynFormInstance(QStringLiteral("panWLess_10")));
        ASSERT_NE(screen, nullptr);
        screen->UpdateRegisteredState();
        // The connection's own reads are over.
        ASSERT_TRUE(QTest::qWaitFor([] { return !NotifyNotCancelled() && !Link().TransferActive.load(); }, kWait));
    }

    TParameter* Map(const char* name)
    {
        return qobject_cast<TParameter*>(ResolveParamReference(QStringLiteral("ParamWLe10.") + QLatin1String(name), nullptr));
    }
    TDataInfo* Image() { return qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("Data1.ParData"), nullptr)); }
    int At(const char* param, int item) { return Map(param)->Address() + (item - 1) * Map(param)->ItemOffset(); }
    QByteArray ImageAt(int address, int count) { return Image()->Buffer().mid(address, count); }
    void PutImage(int address, const QByteArray& bytes)
    {
        QByteArray b = Image()->Buffer();
        b.replace(address, bytes.size(), bytes);
        Image()->SetBuffer(b);
    }
    TParamGrid* Grid(const char* name) { return screen->Get<TParamGrid>(QLatin1String(name)); }
    void PressKey(TParamGrid* g, int row, char key)
    {
        g->SetRow(row);
        g->SetCol(1);
        QChar k = QLatin1Char(key);
        screen->SKeyRNKeyPress(g, k);
    }

    TmonWLess_6* monitor = nullptr;
    TpanWLess_10* screen = nullptr;
    static bool Shows(const std::function<bool()>& shown) { return QTest::qWaitFor(shown, kWait); }
};

class WLess10RegistrationOnLink : public WLess10Registration, public ::testing::WithParamInterface<RegCase> {};

// The page's Upload takes the panel's table into the file and the monitor's copy; a line that
// goes silent during a second Upload leaves the image and the grids as they were.
TEST_P(WLess10RegistrationOnLink, UploadReadsThePanelsTableAndALostLineKeepsThePage)
{
    const RegCase c = GetParam();
    Connect(c, QStringLiteral("S%1.%2.%3").arg(c.major).arg(c.minor, 2, 10, QLatin1Char('0')).arg(c.build, 2, 10, QLatin1Char('0')));
    if (HasFatalFailure())
        return;
    const int zone2 = At("RNZone", 2);
    const int keyfob1 = At("RNKFob", 1);
    EXPECT_EQ(zone2, c.block ? 2820 : 576);
    Sim().WriteMemory(zone2, le(0x0810ABCD));
    Sim().WriteMemory(keyfob1, le(0x01123456));
    auto* upload = screen->Get<QPushButton>(QStringLiteral("UploadRN"));
    ASSERT_TRUE(upload && !upload->isHidden());
    upload->click();
    EXPECT_EQ(ImageAt(zone2, 4), le(0x0810ABCD));
    EXPECT_EQ(ImageAt(keyfob1, 4), le(0x01123456));
    EXPECT_TRUE(Image()->Modified());
    EXPECT_EQ(Grid("ZoneNum")->GetEditText(1, 2), QStringLiteral("0810ABCD"));
    EXPECT_EQ(Grid("ZoneNum")->GetEditText(2, 2), QStringLiteral("PIR"));
    EXPECT_EQ(Grid("KFobRN")->GetEditText(1, 1), QStringLiteral("01123456"));
    EXPECT_TRUE(monitor->RegisteredDevicesRead());
    EXPECT_EQ(monitor->RegisteredDeviceTable().mid(zone2 - At("RNZone", 1), 4), le(0x0810ABCD));

    // The panel changes, then falls silent in the middle of the read.
    Sim().WriteMemory(zone2, le(0x0C10ABCD));
    const QByteArray before = Image()->Buffer();
    gate->silentFrom = gate->requests.load() + 1;
    for (int i = 0; i < 4; ++i)
        prompter.AnswerMessage(mrOk);
    {
        ScopedLinkTiming silent{SilentLineTiming()};
        upload->click();
    }
    EXPECT_EQ(Image()->Buffer(), before);
    EXPECT_EQ(Grid("ZoneNum")->GetEditText(1, 2), QStringLiteral("0810ABCD"));
    EXPECT_FALSE(NotifyNotCancelled()) << "the progress window is closed";
}

// "W" writes the keyfob number of the image into the empty slot of the panel; a second "W" finds
// the slot taken and writes nothing; "R" removes the number from the panel and the image.
TEST_P(WLess10RegistrationOnLink, KeyfobNumbersAreWrittenAndRemovedThroughTheMonitor)
{
    const RegCase c = GetParam();
    Connect(c, QStringLiteral("S%1.%2.%3").arg(c.major).arg(c.minor, 2, 10, QLatin1Char('0')).arg(c.build, 2, 10, QLatin1Char('0')));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(KeyfobWriteAllowed);
    const int slot = At("RNKFob", 2);
    PutImage(slot, le(0x01123456));
    TParamGrid* keyfobs = Grid("KFobRN");
    keyfobs->SetText();
    WithMonitorShown([&](QDialog&) {
        ASSERT_TRUE(Shows([&] { return monitor->Cmd(8)->isEnabled(); }));
        prompter.AnswerMessage(mrYes);  // read the registered devices
        prompter.AnswerMessage(mrYes);  // write
        PressKey(keyfobs, 2, 'w');
        EXPECT_EQ(Sim().ReadMemory(slot, 4), le(0x01123456));
        EXPECT_EQ(ImageAt(slot, 4), le(0x01123456));
        EXPECT_EQ(monitor->RegisteredDeviceTable().mid(slot - At("RNZone", 1), 4), le(0x01123456));

        // Over a number the panel holds: refused with that number, the image as it was.
        Sim().WriteMemory(slot, le(0x01199999));
        prompter.AnswerMessage(mrYes);
        prompter.AnswerMessage(mrOk);
        const int asked = int(prompter.Messages().size());
        PressKey(keyfobs, 2, 'w');
        ASSERT_GE(int(prompter.Messages().size()), asked + 2);
        EXPECT_EQ(prompter.Messages().last().text, QStringLiteral("Overwrite Reg. Number '01199999' is not acceptable. Remove it first."));
        EXPECT_EQ(ImageAt(slot, 4), le(0x01123456));
        EXPECT_EQ(Sim().ReadMemory(slot, 4), le(0x01199999));
        EXPECT_FALSE(Link().TransferActive.load()) << "the link is free again";

        prompter.AnswerMessage(mrYes);
        PressKey(keyfobs, 2, 'r');
        EXPECT_EQ(prompter.Messages().last().text, QStringLiteral("Remove reg. number. Are you sure?"));
        EXPECT_EQ(Sim().ReadMemory(slot, 4), le(0));
        EXPECT_EQ(ImageAt(slot, 4), le(0));
        EXPECT_EQ(keyfobs->GetEditText(1, 2), QStringLiteral("Not Registered"));
    });
}

INSTANTIATE_TEST_SUITE_P(Links, WLess10RegistrationOnLink, ::testing::Values(kFramed, kBlock),
                         [](const auto& info) { return std::string(info.param.name); });

// The Zyb line with feature 72 on the block protocol: the page's Download writes only the
// registered-device area and hands the screen's changed-device bits to the link; the monitor's
// list then leaves out a device whose bit is set.
TEST_F(WLess10Registration, TheChangedDevicesAreDownloadedAndLeftOutOfThePanelsList)
{
    Connect(kZyb72, QStringLiteral("S5.02.00"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(screen->IsT10Zyb());
    ASSERT_EQ(At("RNZone", 1), 2816);
    // Zones 1 and 2 registered in the panel; zone 3 typed on the screen.
    Sim().WriteMemory(2816, le(0x30000001) + le(0x30000002));
    PutImage(2816, le(0x30000001) + le(0x30000002) + le(0x31000003));
    TParamGrid* zones = Grid("ZoneNum");
    zones->SetRow(3);
    zones->SetCol(1);
    TParEdit* e = zones->PEditor();
    e->setText(QStringLiteral("31000003"));
    screen->TrackDeviceChange(e, 3);
    EXPECT_EQ(uchar(ImageAt(998, 1)[0]) & 0x04, 0x04) << "zone 3 is slot 2, bit 2 of byte 998";
    blockPanel->ClearRecords();
    screen->DNloadRNClick(nullptr);
    EXPECT_EQ(Sim().ReadMemory(2816 + 8, 4), le(0x31000003));
    for (const auto& w : blockPanel->Writes()) {
        const int last = w.address + int(w.bytes.size()) - 1;
        const bool inside = (w.address >= 2816 && last <= 3135) || (w.address >= 864 && last <= 927) ||
                            (w.address >= 3392 && last <= 3423) || (w.address >= 3440 && last <= 3471);
        EXPECT_TRUE(inside) << w.address << "-" << last;
    }
    EXPECT_EQ(Gprs().PendingRegMask, screen->Bytes998Copy());

    // The link's map names zone 3 (and zone 1): the page lists zone 2 and leaves zone 1 out.
    Sim().WriteMemory(2816 + 8, le(0));
    QByteArray mask(10, '\0');
    mask[0] = 0x01;
    Gprs().PendingRegMask = mask;
    WithMonitorShown([&](QDialog& d) {
        prompter.AnswerMessage(mrYes);
        monitor->PageControl1->setCurrentWidget(monitor->RDev);
        ASSERT_EQ(monitor->PageControl1->currentWidget(), monitor->RDev);
        TParamGrid* g = monitor->RegDev;
        ASSERT_EQ(g->RowCount(), 2) << "zone 2 alone";
        EXPECT_TRUE(g->GetEditText(0, 1).endsWith(QLatin1String(" 2")));
        ShootWindow(d, QStringLiteral("MonitorRegisteredDevices"));
    });
}

}  // namespace
}  // namespace pravel
