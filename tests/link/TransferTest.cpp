// Identification, Upload and Download against the simulated panel, over a pseudo-terminal and
// over loopback TCP.

#include "link/Transfer.h"

#include "tests/link/ProtocolSupport.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace pravel {
namespace {

using namespace test;

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link().Reset();
        SetPrompter(&prompter);
    }
    void TearDown() override
    {
        if (NotifyNotCancelled())
            CloseNotify();
        SetPrompter(nullptr);
        Link().Reset();
    }

    ScopedLinkTiming timing{FastTiming()};
    ScriptedPrompter prompter;
    ProgressWindow progress;
    TestData1 data;
    TestWindow window;
};

struct Case {
    int type;
    int variant;
    Transport transport;
    const char* version;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return "Type" + std::to_string(info.param.type) + "Variant" + std::to_string(info.param.variant) +
           (info.param.transport == Transport::Pty ? "Pty" : "Tcp");
}

class TransferRoad : public TransferTest, public ::testing::WithParamInterface<Case> {};

// Identifies the panel, uploads its image, changes the program's copy and downloads it whole:
// afterwards program image and panel memory are equal outside the holes, and the holes of the
// panel keep what the panel had.
TEST_P(TransferRoad, IdentifiesUploadsAndDownloadsTheImage)
{
    const Case c = GetParam();
    const int size = TestImageSize(c.type);
    window.cellular = c.variant == 1;
    PanelLink link(c.type, c.variant, c.transport);
    const QByteArray panelImage = Pattern(size, c.type);
    link.sim->LoadImage(panelImage);
    ASSERT_TRUE(link.Identify());
    EXPECT_TRUE(Link().PanelIdentified);
    EXPECT_EQ(Link().LinkPanelType.load(), c.type);
    EXPECT_EQ(QString::fromLatin1(Link().FirmwareVersionText.Get()), c.version);

    data.SetImage(c.type, QByteArray(size, '\x55'));
    const QByteArray before = data.ParData->Buffer();
    TransferOptions upload;
    upload.skipRanges = {"10-19"};
    ASSERT_TRUE(UploadDataInfo(*data.ParData, true, 123, upload));
    QByteArray expected = panelImage;
    // The variant-1 readers take the block whole.
    if (c.variant != 1)
        expected.replace(10, 10, QByteArray(10, '\0'));
    EXPECT_EQ(data.ParData->Buffer(), expected) << "the holes are not read";
    EXPECT_TRUE(data.ParData->Modified());

    QByteArray changed = data.ParData->Buffer();
    for (int i = 0; i < size; i += 3)
        changed[i] = char(~changed[i]);
    data.ParData->SetBuffer(changed);
    TransferOptions download;
    download.skipRanges = {"10-19", QString("%1-%2").arg(size - 5).arg(size - 1)};
    ASSERT_TRUE(DownloadDataInfo(*data.ParData, true, 29, download));
    const int address = sim::PanelSim::ImageAddress(c.type);
    const QByteArray panelNow = link.sim->ReadMemory(address, size);
    if (c.variant == 2 || c.variant == 3) {
        EXPECT_EQ(panelNow.mid(0, 10), changed.mid(0, 10));
        EXPECT_EQ(panelNow.mid(10, 10), panelImage.mid(10, 10)) << "a hole is not written";
        EXPECT_EQ(panelNow.mid(20, size - 25), changed.mid(20, size - 25));
        EXPECT_EQ(panelNow.right(5), panelImage.right(5));
    } else {
        // The variant-0 and variant-1 writers write the whole block.
        ASSERT_EQ(panelNow.size(), changed.size());
        EXPECT_EQ(panelNow, changed);
    }
    EXPECT_FALSE(Link().TransferActive);
    EXPECT_NE(before, data.ParData->Buffer());
}

INSTANTIATE_TEST_SUITE_P(Panels, TransferRoad,
                         ::testing::Values(Case{1, 0, Transport::Pty, "S125"}, Case{4, 0, Transport::Pty, "S207"},
                                           Case{2, 0, Transport::Pty, "H60 S205"},
                                           Case{14, 3, Transport::Pty, "FH020501"},
                                           Case{6, 2, Transport::Pty, "S2.13"},
                                           Case{14, 1, Transport::Pty, "FH020501"},
                                           Case{3, 1, Transport::Pty, "HN001E01"},
                                           Case{1, 0, Transport::Tcp, "S125"},
                                           Case{2, 0, Transport::Tcp, "H60 S205"},
                                           Case{14, 3, Transport::Tcp, "FH020501"},
                                           Case{6, 2, Transport::Tcp, "S2.13"}),
                         caseName);

}  // namespace
}  // namespace pravel
