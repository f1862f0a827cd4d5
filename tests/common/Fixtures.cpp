/*
 * Most of these fixtures install themselves as a process-wide service or setting in the
 * constructor and take it away in the destructor. The program folder, prompter and clock are reset
 * to nothing instead of to what was set before, so two objects of one kind must not overlap.
 * FileSizeLimit differs: it saves the limit and signal action it finds and puts them back.
 * ScriptedPrompter takes its answers from queues, so they must be queued before the code under
 * test asks.
 */
#include "tests/common/Fixtures.h"

#include "foundation/Program.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

namespace pravel::test {

QString BuildFile(const QString& fromTests)
{
    // Resolved against the folder of the test executable, so the working folder of the test run
    // does not matter.
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(fromTests));
}

QString StagedProgramFolder()
{
    return BuildFile(QStringLiteral(PRAVEL_STAGE_FROM_TESTS));
}

TempProgramFolder::TempProgramFolder()
{
    SetProgramFolder(dir_.path());
}

TempProgramFolder::~TempProgramFolder()
{
    SetProgramFolder(QString());
}

QString TempProgramFolder::Write(const QString& name, const QByteArray& contents) const
{
    const QString path = File(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(contents);
    return path;
}

bool TempProgramFolder::StageProgram() const
{
    for (const char* name : {"Pravel", "libMirtex.so"}) {
        const QString target = File(QLatin1String(name));
        // QFile::copy refuses to overwrite, so a second call on the same folder returns false.
        if (!QFile::copy(QDir(StagedProgramFolder()).filePath(QLatin1String(name)), target))
            return false;
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return true;
}

bool TempProgramFolder::StageFolder(const QString& name) const
{
    const QDir from(QDir(StagedProgramFolder()).filePath(name));
    if (!from.exists() || !QDir(Path()).mkpath(name))
        return false;
    const QDir to(File(name));
    // Takes the files directly in the folder; subfolders are not copied.
    for (const QString& file : from.entryList(QDir::Files)) {
        QFile::remove(to.filePath(file));
        if (!QFile::copy(from.filePath(file), to.filePath(file)))
            return false;
    }
    return true;
}

QByteArray TempProgramFolder::Read(const QString& name) const
{
    QFile f(File(name));
    // A missing file and an empty one both read as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &savedAction_);
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // An unlimited RLIM_INFINITY becomes -1 here on 64-bit Linux and turns back into the same
    // value when the destructor casts it.
    savedLimit_ = qint64(limit.rlim_cur);
    // Just the soft limit is lowered; with the hard limit untouched, the destructor may raise it
    // again without privileges.
    limit.rlim_cur = rlim_t(bytes);
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // The limit goes back before the signal action, so SIGXFSZ stays ignored as long as the small
    // limit holds.
    limit.rlim_cur = rlim_t(savedLimit_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::sigaction(SIGXFSZ, &savedAction_, nullptr);
}

ScriptedPrompter::ScriptedPrompter()
{
    SetPrompter(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    SetPrompter(nullptr);
}

QStringList ScriptedPrompter::MessageTexts() const
{
    QStringList out;
    for (const MessageRequest& m : messages_)
        out.append(m.text);
    return out;
}

int ScriptedPrompter::ShowMessage(const MessageRequest& request)
{
    messages_.append(request);
    if (messageAnswers_.empty()) {
        ADD_FAILURE() << "unexpected message: " << request.text.toStdString();
        return mrNone;
    }
    const int answer = messageAnswers_.front();
    messageAnswers_.pop_front();
    return answer;
}

QString ScriptedPrompter::nextFile(const FileRequest& request)
{
    // Open, save and folder choosers draw on one queue, so answers are used up in the order of the
    // calls, whatever their kind.
    fileRequests_.append(request);
    if (fileAnswers_.empty()) {
        ADD_FAILURE() << "unexpected file chooser: " << request.caption.toStdString();
        return QString();
    }
    const QString answer = fileAnswers_.front();
    fileAnswers_.pop_front();
    return answer;
}

QString ScriptedPrompter::ChooseOpenFile(const FileRequest& request) { return nextFile(request); }
QString ScriptedPrompter::ChooseSaveFile(const FileRequest& request) { return nextFile(request); }
QString ScriptedPrompter::ChooseFolder(const FileRequest& request) { return nextFile(request); }

int ScriptedPrompter::ExecDialog(QDialog& dialog)
{
    ++dialogs_;
    if (dialogAnswers_.empty()) {
        ADD_FAILURE() << "unexpected dialog";
        return mrCancel;
    }
    // Taken off the queue before it runs, so a handler that leads to another dialog finds the next
    // answer in front.
    auto handler = std::move(dialogAnswers_.front());
    dialogAnswers_.pop_front();
    return handler(dialog);
}

FixedClock::FixedClock(const QDateTime& now) : now_(now)
{
    SetClock(this);
}

FixedClock::~FixedClock()
{
    SetClock(nullptr);
}

}  // namespace pravel::test
