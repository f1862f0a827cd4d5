/*
 * Checks the program's start on two levels. The Startup tests run a StartupSequence inside the
 * test process, first with plain objects to pin down order and failure, then with the program's
 * real ones. The Program tests start the built executable as a child process and judge it by its
 * exit code, its error output and the log it leaves. Both levels take their settings from a
 * PravelCS.ini written into a temporary folder before the start.
 */
#include "app/CommLog.h"
#include "app/Startup.h"
#include "app/program/ProgramObjects.h"
#include "customers/Data1.h"
#include "foundation/Notify.h"
#include "foundation/Services.h"
#include "link/LinkServices.h"
#include "mainwindow/Main.h"

#include <gtest/gtest.h>

#include "tests/common/Fixtures.h"

#include <QApplication>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <stdexcept>

using namespace pravel;

namespace {

TEST(Startup, CreatesTheProvidedObjectsInTheFixedOrderAndDestroysThemBackwards)
{
    // Creation and destruction write to the same list, so one comparison covers both orders. The
    // destroyed signal comes from the QObject destructor, so it records the actual deletion.
    QStringList log;
    StartupSequence s;
    const auto make = [&](const char* name) {
        return [&log, name] {
            log.append(QString("create %1").arg(name));
            auto* o = new QObject;
            QObject::connect(o, &QObject::destroyed, [&log, name] { log.append(QString("destroy %1").arg(name)); });
            return o;
        };
    };
    // Provided in another order than the documented one.
    s.Provide(Permanent::speNotify, make("speNotify"));
    s.Provide(Permanent::MainForm, make("MainForm"));
    s.Provide(Permanent::ParamWLe10Zyb, make("ParamWLe10Zyb"));
    s.Provide(Permanent::Data1, make("Data1"));
    s.Run();
    EXPECT_EQ(s.Created(), QList<Permanent>({Permanent::Data1, Permanent::MainForm, Permanent::speNotify,
                                              Permanent::ParamWLe10Zyb}));
    // The factories set no object name; the sequence names each instance after its place.
    EXPECT_EQ(s.Instance(Permanent::MainForm)->objectName(), "MainForm");
    s.Destroy();
    EXPECT_EQ(log, QStringList({"create Data1", "create MainForm", "create speNotify", "create ParamWLe10Zyb",
                                "destroy ParamWLe10Zyb", "destroy speNotify", "destroy MainForm", "destroy Data1"}));
}

TEST(Startup, AFailingConstructorStopsTheRest)
{
    StartupSequence s;
    s.Provide(Permanent::Data1, [] { return new QObject; });
    s.Provide(Permanent::MainForm, []() -> QObject* { throw std::runtime_error("ThrTimer could not be Created properly."); });
    s.Provide(Permanent::speNotify, [] { return new QObject; });
    // The exception leaves Run with its type intact. Created then lists Data1 alone: MainForm's
    // factory never returned, and speNotify's was not reached.
    EXPECT_THROW(s.Run(), std::runtime_error);
    EXPECT_EQ(s.Created(), QList<Permanent>({Permanent::Data1}));
}

TEST(Startup, TheProgramsObjectsComeUpAndTheMainWindowIsTheMainForm)
{
    test::TempProgramFolder folder;
    folder.Write("PravelCS.ini", "[General]\nCaption=Pravel Test\nCompanyInCaption=ACME\n[Debug]\nCommDebugLog=1\n");
    {
        StartupSequence s;
        ProvideProgramObjects(s);
        s.Run();
        // Data1 is created before the main window, yet the main window is the main form.
        EXPECT_EQ(s.Created().first(), Permanent::Data1);
        EXPECT_EQ(MainFormWidget(), s.Instance(Permanent::MainForm));
        // The company goes before the caption in the window title, while the application's display
        // name is the caption alone.
        EXPECT_EQ(MainFormWidget()->windowTitle(), "ACME Pravel Test");
        EXPECT_EQ(QApplication::applicationDisplayName(), "Pravel Test");
        EXPECT_NE(speNotify(), nullptr);
        EXPECT_TRUE(LinkExtension().ReadDeviceSignatures && LinkExtension().ReadPanelDescriptors)
            << "the wireless panels' reads are the link's";
        EXPECT_TRUE(CommLogIsOpen());
        CommLogEnd();
        s.Destroy();
    }
    // The logging switch is global and would otherwise stay on for later tests in this process.
    CommDebugLog = false;
    EXPECT_EQ(MainFormWidget(), nullptr);
    const QByteArray log = folder.Read(kCommLogName);
    EXPECT_TRUE(log.contains(" Pravel version 0.1.0.0 started\r\n")) << log.constData();
    EXPECT_TRUE(log.endsWith(" Pravel ended\r\n"));
}

TEST(Startup, AStartThatFailsEndsWithAnErrorCode)
{
    test::TempProgramFolder folder;
    test::ScriptedPrompter prompter;
    // The data folder's place is taken by a file: the database cannot be set up.
    folder.Write("PravelCS.ini", "[General]\nCaption=Pravel Broken\n");
    folder.Write("Data", "not a folder");
    // The answer must be queued before Run, which shows the one message box that reports the
    // failure.
    prompter.AnswerMessage(mrOk);
    StartupSequence s;
    ProvideProgramObjects(s);
    // -1 stays in place if Run returns without throwing StartupEnded, so it cannot be mistaken for
    // the expected 1.
    int code = -1;
    try {
        s.Run();
    } catch (const StartupEnded& e) {
        code = e.ExitCode();
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(prompter.Messages().size(), 1);
    EXPECT_EQ(MainFormWidget(), nullptr);
    // Destroy also has to cope with a sequence that stopped partway.
    s.Destroy();
}

// The real program, started as the installer starts it and ended as a desktop session ends it.
TEST(Program, StartsOffscreenAndLeavesTheStartAndEndLines)
{
    test::TempProgramFolder folder;
    ASSERT_TRUE(folder.StageProgram());
    folder.Write("PravelCS.ini", "[Debug]\nCommDebugLog=1\n");

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(folder.File("Pravel"), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Wait until the start line is there, then close it.
    for (int i = 0; i < 200 && !folder.Read(kCommLogName).contains("started"); ++i)
        QThread::msleep(50);
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(20000)) << p.readAllStandardError().constData();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QList<QByteArray> lines = folder.Read(kCommLogName).split('\n');
    // The least possible is four pieces: the empty first line, the start line, the end line and
    // the empty piece after the last line feed. That is why the end line is at size - 2.
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[1].endsWith(" Pravel version 0.1.0.0 started\r"));
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(" Pravel ended\r"));
}

TEST(Program, DoesNotStartWithoutTheConversionLibraryBesideIt)
{
    test::TempProgramFolder folder;
    // Only the executable is copied, not the whole staged folder, so the library is missing beside
    // it.
    ASSERT_TRUE(QFile::copy(pravel::test::StagedProgramFolder() + QStringLiteral("/Pravel"), folder.File("Pravel")));
    QFile::setPermissions(folder.File("Pravel"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    folder.Write("PravelCS.ini", "[Debug]\nCommDebugLog=1\n");

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Otherwise the loader could find the library through a path inherited from the test's
    // environment.
    env.remove("LD_LIBRARY_PATH");
    p.setProcessEnvironment(env);
    p.start(folder.File("Pravel"), {});
    p.waitForStarted(10000);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardError().contains("libMirtex.so"));
    // Logging is switched on in the ini file, so the absent log shows that the program failed
    // before it got as far as opening one.
    EXPECT_FALSE(QFile::exists(folder.File(kCommLogName)));
}

TEST(Program, WithoutADisplayItSaysHowToGetOne)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited "offscreen" would let the program start without a display, so the platform
    // choice goes along with both display variables.
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    p.setProcessEnvironment(env);
    p.start(pravel::test::StagedProgramFolder() + QStringLiteral("/Pravel"), {});
    ASSERT_TRUE(p.waitForFinished(10000));
    // Qt by itself aborts when it finds no usable display; code 1 with a hint in the error output
    // means the program ended on its own terms.
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("xvfb-run"));
}

}  // namespace
