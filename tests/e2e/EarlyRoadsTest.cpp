// The installer's road with a panel of the earlier families: a new customer file from the
// model's default file, connect, upload, change the entry delay on the screen, download, and
// print the described parameter list.

#include "params/ImageLayout.h"
#include "params/ParEdit.h"
#include "params/Parameter.h"
#include "tests/common/PdfPrinting.h"
#include "tests/e2e/SessionFixture.h"

#include <QApplication>

namespace pravel::test {
namespace {

struct EarlyPanel {
    int type;
    const char* model;  // the model New Customer File offers
};

class EarlyRoad : public SessionTest, public ::testing::WithParamInterface<EarlyPanel> {
protected:
    ScopedLinkTiming patient{PatientTiming()};

    // An image of the panel type whose bytes are decimal digits in both halves.
    static QByteArray PanelImage(int type)
    {
        QByteArray b(CPBlockSize(type, 4), '\0');
        for (int i = 0; i < b.size(); ++i)
            b[i] = char(((i * 3 + 1) % 10) | (((i * 7 + 2) % 10) << 4));
        return b;
    }

    // New Customer File in the installer's library, from the model's default file.
    bool NewFromDefault(const QString& model, const QString& name)
    {
        db::DataSet* libraries = Data1->Librarys;
        libraries->Append();
        libraries->FieldByName("name_lib").SetAsString("Smith");
        libraries->Post();
        return NewFileFromDefault("Smith", model, name) > 0;
    }

    // The entry delay gets another value, typed and left as a user does; the index of the byte
    // that changed, -1 when none did.
    int ChangeEntryDelay()
    {
        auto* delay = main_->findChild<TParEdit*>(QStringLiteral("EntrDel"));
        EXPECT_NE(delay, nullptr);
        if (!delay)
            return -1;
        const QByteArray before = Data1->ParData->Buffer();
        const QString next = delay->text() == QLatin1String("45") ? QStringLiteral("30") : QStringLiteral("45");
        QApplication::setActiveWindow(main_);
        delay->setFocus();
        delay->selectAll();
        QTest::keyClicks(delay, next);
        QTest::keyClick(delay, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(delay->text(), next);
        const QByteArray after = Data1->ParData->Buffer();
        int changed = -1;
        for (int i = 0; i < after.size(); ++i) {
            if (after[i] != before[i]) {
                EXPECT_EQ(changed, -1) << "more than one byte changed";
                changed = i;
            }
        }
        return changed;
    }

    PdfPrinting printing;
};

TEST_P(EarlyRoad, NewFileConnectUploadEditDownloadPrint)
{
    const EarlyPanel p = GetParam();
    const QByteArray panelImage = PanelImage(p.type);
    StartPanel(Line::LineInterface, panelImage, p.type, 0);
    StartProgram();

    ASSERT_TRUE(NewFromDefault(QString::fromLatin1(p.model), QStringLiteral("Corner Shop")));
    ASSERT_EQ(Data1->CPType, p.type);
    ASSERT_NE(main_->DockedScreen(), nullptr) << "the file opens on its own screen";

    ASSERT_TRUE(ConnectAndIdentify());
    EXPECT_EQ(Link().LinkPanelType.load(), p.type);
    ASSERT_TRUE(Trigger("CommUpl"));
    ASSERT_EQ(Data1->ParData->Buffer(), panelImage);

    const int changedAt = ChangeEntryDelay();
    ASSERT_GE(changedAt, 0);
    // These families have no "Download Changes": the whole image goes, and the panel then
    // holds exactly the file's image with the new entry delay.
    EXPECT_FALSE(main_->Item(QStringLiteral("DnLoadChgs"))->isVisible());
    panel->ClearWrites();
    ASSERT_TRUE(Trigger("CommDnl"));
    EXPECT_FALSE(panel->Writes().isEmpty());
    EXPECT_EQ(Sim().ReadMemory(sim::PanelSim::ImageAddress(p.type), panelImage.size()), Data1->ParData->Buffer());
    EXPECT_NE(Data1->ParData->Buffer().at(changedAt), panelImage.at(changedAt));

    // The described list: every numbered location of the built list is on paper, with its value.
    ASSERT_TRUE(Trigger("FilePrint"));
    const QString printed = PdfText(printing.dialog.last);
    ASSERT_FALSE(printed.isEmpty());
    const QString flat = printed.simplified();
    const StringList& lines = Data1->Report->RangeRef();
    int numbered = 0;
    for (int i = 0; i < std::min<int>(lines.Count(), Data1->Report->ItemCount()); ++i) {
        const QString line = lines[i].simplified();
        if (!line.startsWith(QLatin1Char('(')))
            continue;
        ++numbered;
        EXPECT_TRUE(flat.contains(line)) << "missing: " << line.toStdString();
        EXPECT_FALSE(line.startsWith(QLatin1String("()"))) << "a location without a value";
    }
    EXPECT_GT(numbered, 20);
    EXPECT_TRUE(printed.contains(QStringLiteral("Entry Delay")));
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

INSTANTIATE_TEST_SUITE_P(Families, EarlyRoad,
                         ::testing::Values(EarlyPanel{1, "Quimbo"}, EarlyPanel{4, "Vesko 6"},
                                           EarlyPanel{8, "Vesko XL/XT 16"}),
                         [](const ::testing::TestParamInfo<EarlyPanel>& info) {
                             return "Type" + std::to_string(info.param.type);
                         });

}  // namespace
}  // namespace pravel::test
