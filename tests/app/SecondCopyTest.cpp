// The program started twice by the same user under the same title: the second start brings the
// first forward and ends with code 0, the first goes on.

#include "tests/common/Fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

TEST(Program, ASecondCopyEndsWithCodeZeroAndTheFirstGoesOn)
{
    pravel::test::TempProgramFolder folder;
    QTemporaryDir runtime;
    ASSERT_TRUE(folder.StageProgram());
    folder.Write("PravelCS.ini", "[General]\nCaption=Pravel Twice\n");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(folder.File("Pravel"), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // Ready once it listens for later copies.
    for (int i = 0; i < 400 && QDir(runtime.path()).entryList({"pravel-*"}, QDir::System).isEmpty(); ++i)
        QThread::msleep(50);
    ASSERT_FALSE(QDir(runtime.path()).entryList({"pravel-*"}, QDir::System).isEmpty());

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(folder.File("Pravel"), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
}

}  // namespace
