// The main window's default user codes and service items against a simulated older wireless
// panel on the framed link: the codes of "DefUserCodes.txt" written into the panel slot by slot,
// every fault of the file refused before anything is sent, and the parameter dump.

#include "customers/Data1.h"
#include "foundation/StartupValues.h"
#include "link/LinkState.h"
#include "mainwindow/MainServiceCommands.h"
#include "params/DataInfo.h"
#include "params/ParamGrid.h"
#include "foundation/DynForm.h"
#include "tests/monitor/MonitorFixture.h"
#include "tools/panelsim/PanelProtocol.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <QTest>

namespace pravel {
namespace {

using namespace test;

constexpr int kCodeBytes = 64;  // 32 codes of two bytes

// Two bytes of a code as the image holds it: the digits in hexadecimal, low byte first.
QByteArray codeBytes(const QByteArray& digits)
{
    QByteArray b = QByteArray::fromHex(digits);
    std::reverse(b.begin(), b.end());
    return b;
}

// A file of codes: slot n has the code 1000 + n, the two reserved slots none.
QByteArray goodFile()
{
    QByteArray text;
    for (int slot = 1; slot <= 32; ++slot) {
        if (slot != 26 && slot != 27)
            text += "UserCode" + QByteArray::number(slot).rightJustified(2, '0') + " = " + QByteArray::number(1000 + slot) + "\r\n";
    }
    return text;
}

class ServiceCommands : public MonitorSession {
protected:
    void SetUp() override
    {
        MonitorSession::SetUp();
        image = ModelImage("Ondrel", &version);
        ASSERT_EQ(image.size(), 4096);
        StartWirelessPanel(false, Line::Modem, image, 6);
        StartProgram(10);
        OpenFile(image, version, QStringLiteral("5551234"), 6);
        // Where the file's firmware keeps the codes.
        codes = qobject_cast<TParameter*>(ResolveParamReference(QStringLiteral("ParamWLess.UserCode"), nullptr));
        ASSERT_NE(codes, nullptr);
        kCodes = codes->Address();
        ASSERT_TRUE(ConnectAndIdentify());
        Data1->ParData->SetModified(false);
        // The default codes are a command of the US edition (the start reads the edition).
        USEdition = true;
    }

    void TearDown() override
    {
        MonitorSession::TearDown();
        USEdition = false;
    }

    QByteArray PanelCodes() const { return Sim().ReadMemory(kCodes, kCodeBytes); }
    QByteArray FileCodes() const { return Data1->ParData->Buffer().mid(kCodes, kCodeBytes); }

    sim::PanelSim& Sim() const { return const_cast<ServiceCommands*>(this)->MonitorSession::Sim(); }

    QByteArray image;
    QString version;
    TParameter* codes = nullptr;
    int kCodes = 0;
    ScopedLinkTiming patient{WirelessMonitorTiming()};
};

TEST_F(ServiceCommands, TheDefaultCodesAreWrittenIntoThePanelAndTheFile)
{
    folder.Write(QStringLiteral("DefUserCodes.txt"), goodFile());
    prompter.AnswerMessage(mrYes);
    ASSERT_TRUE(Trigger("SDefUserCodes"));
    EXPECT_EQ(prompter.Messages().last().text,
              "Are you sure that you want to delete all current codes and restore default codes?");
    QByteArray expected;
    for (int slot = 1; slot <= 32; ++slot)
        expected += slot == 26 || slot == 27 ? QByteArray(2, '\0') : codeBytes(QByteArray::number(1000 + slot));
    EXPECT_EQ(PanelCodes(), expected);
    EXPECT_EQ(FileCodes(), expected);
    EXPECT_TRUE(Data1->ParData->Modified());
    // Only the codes went to the panel.
    QByteArray rest = Sim().ReadMemory(0, 4096);
    rest.replace(kCodes, kCodeBytes, image.mid(kCodes, kCodeBytes));
    EXPECT_EQ(rest, image.left(4096));
    // The panel has them now: the snapshot that Download Changes compares with has them too.
    ASSERT_TRUE(Data1->SnapshotBuf.has_value());
    EXPECT_EQ(Data1->SnapshotBuf->mid(kCodes, kCodeBytes), expected);
}

TEST_F(ServiceCommands, AFaultyFileOrADeclinedQuestionChangesNoCode)
{
    const QByteArray good = goodFile();
    const QString file = QStringLiteral(" in user's default codes file 'DefUserCodes.txt'.");
    const QString notRestored = file + QStringLiteral("\rThe default codes have not been restored.");
    const struct {
        const char* name;
        QByteArray file;  // empty: no file
        QString message;
    } cases[] = {
        {"absent", QByteArray(), "The application cannot find user's default codes file 'DefUserCodes.txt'."},
        {"installer 0000", QByteArray(good).replace("= 1032", "= 0000"), "Master or Installer Code missing" + notRestored},
        {"master empty", QByteArray(good).replace("= 1001", "= "), "Master or Installer Code missing" + notRestored},
        {"bad line", QByteArray(good).replace("= 1007", "= 10x7"), "User Code '07' is wrong" + notRestored},
        {"out of range", QByteArray(good).replace("= 1008", "= 10008"), "User Code '08' is wrong" + notRestored},
        {"duplicate", QByteArray(good).replace("= 1012", "= 1003"), "Duplicated User Code '12'" + notRestored},
        {"missing", QByteArray(good).replace("UserCode09", "UserCodeX9"),
         "Missing or Duplicated User Code Identifier '09'" + notRestored},
        {"declined", good, "Are you sure that you want to delete all current codes and restore default codes?"},
    };
    const QByteArray panelBefore = PanelCodes();
    const QByteArray fileBefore = FileCodes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder.File(QStringLiteral("DefUserCodes.txt")));
        if (!c.file.isEmpty())
            folder.Write(QStringLiteral("DefUserCodes.txt"), c.file);
        prompter.AnswerMessage(QByteArray(c.name) == "declined" ? mrNo : mrOk);
        panel->ClearWrites();
        ASSERT_TRUE(Trigger("SDefUserCodes"));
        EXPECT_EQ(prompter.Messages().last().text, c.message);
        EXPECT_TRUE(panel->Writes().isEmpty());
        EXPECT_EQ(PanelCodes(), panelBefore);
        EXPECT_EQ(FileCodes(), fileBefore);
        EXPECT_FALSE(Data1->ParData->Modified());
        // The code parameter is back on the image.
        EXPECT_EQ(codes->DataInfo(), Data1->ParData);
        EXPECT_EQ(codes->Address(), kCodes);
    }
}

TEST_F(ServiceCommands, TheDumpWritesTheImageIntoTheCurrentFolder)
{
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.Path()));
    QAction* dump = main_->Item(QStringLiteral("debugDumpPars"));
    ASSERT_NE(dump, nullptr);
    EXPECT_FALSE(dump->isVisible());
    dump->trigger();
    QDir::setCurrent(saved);
    const QStringList dumps = QDir(folder.Path()).entryList({QStringLiteral("pars_hex_*.txt")});
    ASSERT_EQ(dumps.size(), 1);
    EXPECT_EQ(folder.Read(dumps[0]), ParamDumpText(Data1->ParData->Buffer()));
}

TEST_F(ServiceCommands, ClearingTheParametersEmptiesTheImage)
{
    QAction* clear = main_->Item(QStringLiteral("debugClearParameters"));
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    EXPECT_EQ(Data1->ParData->Buffer(), QByteArray(4096, '\0'));
    EXPECT_TRUE(Data1->ParData->Modified());
    // The screen shows the empty image.
    auto* users = qobject_cast<TParamGrid*>(DynFormControl(QStringLiteral("panWLess_6"), QStringLiteral("Users")));
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->GetEditText(2, 30), "");
}

}  // namespace
}  // namespace pravel
