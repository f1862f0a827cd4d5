// Every way a Connect can end before a session runs: the installer cancels it, the line never
// raises its carrier, the modem stops answering, or there is no number to dial. Each says why when the installer could not know,
// ends, and leaves the commands as they were before the Connect.

#include "tests/e2e/SessionFixture.h"

#include <QCheckBox>
#include <QPushButton>

#include <functional>
#include <optional>

namespace pravel {
namespace {

using namespace test;

// A modem that answers its set-up and then falls silent.
class SetUpOnlyModem : public sim::Responder {
public:
    void Received(sim::PanelSim& sim, const QByteArray& bytes) override
    {
        pending_ += bytes;
        if (!answered_ && pending_.contains('\r')) {
            answered_ = true;
            sim.SendRaw("\r\nOK\r\n");
        }
    }

private:
    QByteArray pending_;
    bool answered_ = false;
};

class ConnectEnds;

struct EndCase {
    const char* name;
    Line line;
    bool silentModem;  // a modem of its own that answers only its set-up
    int panelType;
    const char* version;
    const char* phone;
    int maxErrors;
    std::function<void(ConnectEnds&)> whileConnecting;
    QString told;  // what the program says; empty: nothing
    // The simulated modem's answer to the dial in place of the connection ("": none yet).
    std::optional<QByteArray> dialAnswer = std::nullopt;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConnectEnds : public SessionTest, public ::testing::WithParamInterface<EndCase> {
public:
    // Only a modem that never answers may count as silent. A modem's answer to the dial must
    // end the attempt itself: the dial would wait far longer, and the link tick find no limit.
    static LinkTiming Timing(const EndCase& c)
    {
        LinkTiming t = PatientTiming();
        if (c.dialAnswer && !c.dialAnswer->isEmpty())
            t.DialAnswerMs = 60000;
        return t;
    }
    ScopedLinkTiming patient{Timing(GetParam())};

    bool Ended() const
    {
        return !main_->ProtocolTimer()->Enabled() && !Link().LinkConnected && !main_->ReconnectPending &&
               Link().ReconnectsLeft == 0 && !NotifyNotCancelled() && !main_->Dialing;
    }
    // The connect has handed the line over to the link tick.
    bool Ticking() const { return main_->ProtocolTimer()->Enabled() && !main_->Dialing; }
    void ModemSays(const QByteArray& line) { Sim().SendRaw("\r\n" + line + "\r\n"); }
    // The commands a Connect touches, as the menus show them.
    QStringList Commands()
    {
        main_->UpdateAllActions();
        QStringList out;
        for (const char* name : {"CommConn", "ModInit", "CommDisc", "Config"})
            out.append(QLatin1String(name) + (main_->Item(QLatin1String(name))->isEnabled() ? "=on" : "=off"));
        return out;
    }
};

TEST_P(ConnectEnds, AndLeavesTheCommandsAsTheyWere)
{
    const EndCase& c = GetParam();
    if (c.silentModem)
        StartModem(std::make_shared<SetUpOnlyModem>());
    else
        StartPanel(c.line, Pattern(1));
    if (c.dialAnswer)
        modem->SetDialAnswer(c.dialAnswer);
    StartProgram(c.maxErrors);
    OpenFile(Pattern(2), QLatin1String(c.version), QLatin1String(c.phone), c.panelType);
    ASSERT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join('|').toStdString();
    main_->DialOnes->setChecked(true);  // one call, no callback
    const QStringList before = Commands();
    ASSERT_TRUE(before.contains("CommConn=on")) << before.join(' ').toStdString();

    if (!c.told.isEmpty())
        prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(Trigger("CommConn"));
    if (c.whileConnecting)
        c.whileConnecting(*this);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Ended(); }, 20000));
    if (c.told.isEmpty())
        EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join('|').toStdString();
    else
        EXPECT_EQ(prompter.MessageTexts(), QStringList({c.told}));
    EXPECT_EQ(Commands(), before);
    EXPECT_EQ(StatusPanel(4), QStringLiteral("Off Line"));

    // Ended means ended: no redial follows.
    QTest::qWait(300);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(prompter.Messages().size(), c.told.isEmpty() ? 0 : 1);
}

const auto cancelWhileWaiting = [](ConnectEnds&) {
    const QString attempting = QStringLiteral("Attempting to connect. Please wait.");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return NotifyNotCancelled() && speNotify()->Message->text() == attempting; }, 5000));
    speNotify()->stdCancelBtn->click();
};

const QString kNoCarrier = QStringLiteral("Connection failed. No carrier on the line: the control panel did not answer.");

// The modem gives up waiting for the carrier once the link tick has taken over.
const auto noCarrierLater = [](ConnectEnds& t) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Ticking(); }, 30000));
    t.ModemSays("NO CARRIER");
};

INSTANTIATE_TEST_SUITE_P(
    Ways, ConnectEnds,
    ::testing::Values(
        EndCase{"CancelWhileTheLineInterfaceWaitsForCarrier", Line::LineInterface, false, 2, " S02E", "5551234", 1000,
                cancelWhileWaiting, {}},
        EndCase{"NoCarrierOnTheLineInterface", Line::LineInterface, false, 2, " S02E", "5551234", 4, nullptr, kNoCarrier},
        EndCase{"ModemFallsSilentWhileDialling", Line::Modem, true, 14, "FH020400", "5551234", 4, nullptr,
                QStringLiteral("The computer is not receiving a response from the modem.")},
        EndCase{"NoTelephoneNumber", Line::LineInterface, false, 2, " S02E", "", 4, nullptr,
                QStringLiteral("You cannot connect CP. The telephone number is empty.")},
        EndCase{"TheLineIsBusy", Line::Modem, false, 14, "FH020400", "5551234", 100000, nullptr,
                QStringLiteral("Connection failed. The modem answered \"BUSY\": the line is busy."), "BUSY"},
        EndCase{"NoDialTone", Line::Modem, false, 14, "FH020400", "5551234", 100000, nullptr,
                QStringLiteral("Connection failed. The modem answered \"NO DIALTONE\": there is no dial tone on the "
                               "telephone line."),
                "NO DIALTONE"},
        EndCase{"TheModemRefusesTheNumber", Line::Modem, false, 14, "FH020400", "5551234", 100000, nullptr,
                QStringLiteral("Connection failed. The modem answered \"ERROR\": the modem refused the number to dial."),
                "ERROR"},
        EndCase{"NoCarrierOnceTheModemGivesUp", Line::Modem, false, 14, "FH020400", "5551234", 100000, noCarrierLater,
                QStringLiteral("Connection failed. The modem answered \"NO CARRIER\": no carrier on the line, the "
                               "control panel did not answer."),
                ""}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravel
