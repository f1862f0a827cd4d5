// The Factory page's direct transfers against a simulated newest wireless panel, on the framed
// link (variant 2) and on the block protocol over TCP (variant 5): the Upload reads the factory
// block into the image and nothing else, the Download writes it and nothing else, and an upload
// that fails or is cancelled leaves the image and the names block as they were.

#include "foundation/DynForm.h"
#include "foundation/Notify.h"
#include "link/GprsProt.h"
#include "link/LinkState.h"
#include "params/DataInfo.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "screens/WLess10.h"
#include "tests/common/Shots.h"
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

struct LinkCase {
    const char* name;
    bool block;
    Line line;
    int major, minor, build;
    const char* model = "Halvex";
};

// The panel runs the firmware of the file (their levels agree, or no Download is allowed); the
// framed link is that of the firmware before the block protocol.
const LinkCase kFramed{"Framed", false, Line::Modem, 1, 6, 0};
const LinkCase kBlock{"Block", true, Line::Tcp, 3, 1, 7};
// The feature-63 line, whose RF sync word lies outside the factory block.
const LinkCase kZyb{"Zyb", true, Line::Tcp, 5, 1, 0, "Brimlo"};

class WLess10FactoryLink : public MonitorSession, public ::testing::WithParamInterface<LinkCase> {
protected:
    // The panel's image differs from the file's in every byte; the block panel keeps the factory
    // block in a block of its own from 4032.
    // maxErrors: the errors in a row after which the link gives up.
    void ConnectCase(int maxErrors = 10)
    {
        const LinkCase c = GetParam();
        QString version;
        fileImage = ModelImage(c.model, &version);
        ASSERT_EQ(fileImage.size(), kImageEnd);
        // The production serial number names the panel over TCP.
        fileImage.replace(4080, 10, "0123456789");
        QByteArray panelImage = fileImage;
        for (int i = 0; i < kImageEnd; ++i)
            panelImage[i] = char(quint8(fileImage[i]) ^ 0x5A);
        // The panel type byte stays what both say.
        panelImage[sim::PanelSim::kTypeByteAddress] = fileImage[sim::PanelSim::kTypeByteAddress];
        StartWirelessPanel(c.block, c.line, panelImage, 10, c.major, c.minor, c.build);
        if (c.block) {
            QList<sim::BlockPanel::Block> blocks = sim::BlockPanel::DefaultBlocks();
            blocks.removeLast();
            blocks.last().length = 4032 - blocks.last().start;
            blocks.append({int(blocks.size()), 4032, 64});
            blockPanel->SetBlocks(blocks);
        } else {
            QByteArray ident = sim::FramedPanel::IdentAnswer(10, 2);
            ident[3] = char(c.major), ident[4] = char(c.minor), ident[5] = char(c.build);
            panel->SetIdentAnswer(ident);
        }
        this->panelImage = panelImage;
        StartProgram(maxErrors);
        if (!c.block)
            version = QStringLiteral("S%1.%2.%3").arg(c.major).arg(c.minor, 2, 10, QLatin1Char('0')).arg(c.build, 2, 10, QLatin1Char('0'));
        OpenFile(fileImage, version, QStringLiteral("5551234"), 10);
        ASSERT_TRUE(ConnectAndIdentify());
        ASSERT_EQ(Link().LinkVariant.load(), c.block ? 5 : 2);
        ASSERT_TRUE(QTest::qWaitFor([] { return !NotifyNotCancelled() && !Link().TransferActive.load(); }, kWait));
        screen = dynamic_cast<TpanWLess_10*>(DynFormInstance(QStringLiteral("panWLess_10")));
        ASSERT_NE(screen, nullptr);
        fileImage = Data1->ParData->Buffer();
        Data1->ParData->SetModified(false);
        names = Data1->Names->Buffer();
    }

    QPushButton* Button(const char* name) { return screen->Get<QPushButton>(QLatin1String(name)); }

    // Clicks the button once the main window has enabled it; true when the transfer has ended.
    bool Click(const char* name)
    {
        QPushButton* b = Button(name);
        if (!b || !QTest::qWaitFor([b] { return b->isEnabled(); }, kWait))
            return false;
        b->click();
        return QTest::qWaitFor([] { return !NotifyNotCancelled() && !Link().TransferActive.load(); }, kWait);
    }

    // The file's image and names as they were before the transfer.
    void ExpectFileUnchanged()
    {
        EXPECT_EQ(Data1->ParData->Buffer(), fileImage);
        EXPECT_FALSE(Data1->ParData->Modified());
        EXPECT_EQ(Data1->Names->Buffer(), names);
    }

    ScopedLinkTiming patient{WirelessMonitorTiming()};
    TpanWLess_10* screen = nullptr;
    QByteArray fileImage;
    QByteArray panelImage;
    QByteArray names;
};

TEST_P(WLess10FactoryLink, UploadReadsTheFactoryBlockAloneIntoTheImage)
{
    ConnectCase();
    ASSERT_FALSE(HasFatalFailure());
    const int start = screen->FactoryBlockStart();
    if (GetParam().block)
        EXPECT_EQ(start, 4032) << "the block that holds the clear-log flag";
    else
        EXPECT_EQ(start, screen->mapParam("FaBatType")->Address());
    QWidget* settings = screen->widget("FaGrpSettings");
    ASSERT_NE(settings, nullptr);

    ASSERT_TRUE(Click("UplProd"));
    const QByteArray image = Data1->ParData->Buffer();
    // Below the block only the entry and ID tones may follow the CP01 setting read.
    const int tones = screen->mapParam("SyBpEnID")->Address();
    for (int i = 0; i < start; ++i) {
        if (i != tones)
            EXPECT_EQ(image[i], fileImage[i]) << "nothing below the factory block changes, byte " << i;
    }
    EXPECT_EQ(image.mid(start).toHex(' ').toStdString(), panelImage.mid(start).toHex(' ').toStdString());
    EXPECT_TRUE(Data1->ParData->Modified());
    EXPECT_TRUE(settings->isEnabled());
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join('\n').toStdString();

    // The pages as the installer sees them after the upload.
    main_->resize(1280, 900);
    main_->show();
    for (const char* page : {"Produc", "CommTab", "OtherPho", "Internet"}) {
        screen->Panes()->setCurrentWidget(screen->widget(page));
        ShootWindow(*main_, QStringLiteral("%1-%2").arg(QLatin1String(GetParam().name), QLatin1String(page)));
    }
}

TEST_P(WLess10FactoryLink, DownloadWritesTheFactoryBlockAlone)
{
    ConnectCase();
    ASSERT_FALSE(HasFatalFailure());
    const int start = screen->FactoryBlockStart();
    // The settings group is usable once the factory block came from the panel.
    ASSERT_TRUE(Click("UplProd"));
    QByteArray image = Data1->ParData->Buffer();
    for (int i = start; i < kImageEnd; ++i)
        image[i] = char(i & 0xFF);
    Data1->ParData->SetBuffer(image);
    if (blockPanel)
        blockPanel->ClearRecords();

    ASSERT_TRUE(Click("DnlProd"));
    const QByteArray memory = Sim().ReadMemory(0, kImageEnd);
    EXPECT_EQ(memory.mid(start).toHex(' ').toStdString(), image.mid(start).toHex(' ').toStdString());
    EXPECT_EQ(memory.left(start), panelImage.left(start)) << "nothing below the factory block is written";
    if (blockPanel) {
        ASSERT_FALSE(blockPanel->Writes().isEmpty());
        for (const auto& w : blockPanel->Writes())
            EXPECT_GE(w.address, start);
    }
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join('\n').toStdString();
}

// A panel that falls silent during the read: the file keeps its image and names, and the
// installer is told.
TEST_P(WLess10FactoryLink, AFailedUploadLeavesTheFileAsItWas)
{
    ConnectCase(2);
    ASSERT_FALSE(HasFatalFailure());
    // The link gives up soon, on a line that cannot be called again.
    LinkTiming quick = CurrentLinkTiming();
    quick.GprsReplyTimeoutTcpMs = 3000;
    quick.GprsRangePassTcpMs = 100;
    quick.ReplyTimeoutMs = 1000;
    const ScopedLinkTiming soon(quick);
    Gprs().ReplyTimeoutMs = quick.GprsReplyTimeoutTcpMs;
    Link().ReconnectsLeft = 0;
    gate->silentFrom = gate->requests.load() + 1;
    prompter.AnswerMessage(1);
    ASSERT_TRUE(Click("UplProd"));
    ExpectFileUnchanged();
    EXPECT_TRUE(prompter.MessageTexts().join('\n').contains(QStringLiteral("The file keeps the settings it had")))
        << prompter.MessageTexts().join('\n').toStdString();
}

// Cancel while the panel is slow to answer: the file keeps its image and names, and nothing is
// told beyond the cancel itself.
TEST_P(WLess10FactoryLink, ACancelledUploadLeavesTheFileAsItWas)
{
    ConnectCase();
    ASSERT_FALSE(HasFatalFailure());
    sim::ReplyFault slow;
    slow.kind = sim::ReplyFault::Kind::Delay;
    slow.reply = Sim().RepliesSent() + 1;
    slow.delayMs = 400;
    slow.persistent = true;
    Sim().AddFault(slow);
    bool cancelled = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!cancelled && NotifyNotCancelled() && speNotify()->Message->text().startsWith(QLatin1String("Uploading"))) {
            cancelled = true;
            speNotify()->stdCancelBtn->click();
        }
    });
    watch.start(5);
    ASSERT_TRUE(Click("UplProd"));
    watch.stop();
    Sim().ClearFaults();
    EXPECT_TRUE(cancelled);
    ExpectFileUnchanged();
    for (const QString& text : prompter.MessageTexts())
        EXPECT_FALSE(text.contains(QStringLiteral("The file keeps the settings it had"))) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Links, WLess10FactoryLink, ::testing::Values(kFramed, kBlock),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

class WLess10FactoryLinkZyb : public WLess10FactoryLink {};

// On the feature-63 line the Upload reads the RF sync word, two bytes at 747, besides the factory
// block; the image takes the panel's word there and nothing else below the block.
TEST_P(WLess10FactoryLinkZyb, UploadReadsTheRfSyncWordBesideTheFactoryBlock)
{
    ConnectCase();
    ASSERT_FALSE(HasFatalFailure());
    const int start = screen->FactoryBlockStart();
    ASSERT_GT(start, 748);
    ASSERT_NE(panelImage.mid(747, 2), fileImage.mid(747, 2));

    ASSERT_TRUE(Click("UplProd"));
    const QByteArray image = Data1->ParData->Buffer();
    EXPECT_EQ(image.mid(747, 2).toHex().toStdString(), panelImage.mid(747, 2).toHex().toStdString());
    EXPECT_EQ(image.mid(start).toHex(' ').toStdString(), panelImage.mid(start).toHex(' ').toStdString());
    const int tones = screen->mapParam("SyBpEnID")->Address();
    for (int i = 0; i < start; ++i) {
        if (i != tones && i != 747 && i != 748)
            EXPECT_EQ(image[i], fileImage[i]) << "nothing else below the factory block changes, byte " << i;
    }
    EXPECT_TRUE(Data1->ParData->Modified());
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Links, WLess10FactoryLinkZyb, ::testing::Values(kZyb),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravel
