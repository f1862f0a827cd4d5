#pragma once

// Shared test fixtures: a temporary program folder, a scripted prompter and a fixed clock.

#include "platform/Clock.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <deque>
#include <functional>

namespace pravel::test {

// A file or folder the build made, named by its path from the folder of the test programs.
QString BuildFile(const QString& fromTests);
// The program folder the build staged (the program, its library and the shipped files).
QString StagedProgramFolder();

// A fresh folder that stands for the program folder while the object lives.
class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();
    QString Path() const { return dir_.path(); }
    QString File(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    // Writes a text file into the folder (creating subfolders); returns its path.
    QString Write(const QString& name, const QByteArray& contents) const;
    QByteArray Read(const QString& name) const;
    // Copies the built program and the library it needs into the folder; false when it cannot.
    bool StageProgram() const;
    // Copies a folder the build stages beside the program (a shipped conversion folder) into the
    // folder; false when it cannot.
    bool StageFolder(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// Answers message boxes, choosers and dialogs as the test queued them, and records what was
// asked. An unexpected question fails the test.
class ScriptedPrompter : public Prompter {
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    void AnswerMessage(int result) { messageAnswers_.push_back(result); }
    void AnswerFile(const QString& path) { fileAnswers_.push_back(path); }
    // The handler may fill in the dialog; its return value is the dialog's result.
    void AnswerDialog(std::function<int(QDialog&)> handler) { dialogAnswers_.push_back(std::move(handler)); }

    const QList<MessageRequest>& Messages() const { return messages_; }
    // The file choosers asked, in order (with the path each proposed).
    const QList<FileRequest>& FileRequests() const { return fileRequests_; }
    QStringList MessageTexts() const;
    int DialogsShown() const { return dialogs_; }
    bool AllAnswersUsed() const
    {
        return messageAnswers_.empty() && fileAnswers_.empty() && dialogAnswers_.empty();
    }

    int ShowMessage(const MessageRequest& request) override;
    QString ChooseOpenFile(const FileRequest& request) override;
    QString ChooseSaveFile(const FileRequest& request) override;
    QString ChooseFolder(const FileRequest& request) override;
    int ExecDialog(QDialog& dialog) override;

private:
    QString nextFile(const FileRequest& request);

    std::deque<int> messageAnswers_;
    std::deque<QString> fileAnswers_;
    std::deque<std::function<int(QDialog&)>> dialogAnswers_;
    QList<MessageRequest> messages_;
    QList<FileRequest> fileRequests_;
    int dialogs_ = 0;
};

// While it lives, no file of this process can be written at or beyond the given size: every
// such write fails as on a full disk, root's included (the process's file-size limit, with
// SIGXFSZ ignored so that the write reports the error instead of ending the process).
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    qint64 savedLimit_ = -1;
    struct sigaction savedAction_ {};
};

// A clock that moves only when the test moves it.
class FixedClock : public Clock {
public:
    explicit FixedClock(const QDateTime& now = QDateTime(QDate(2026, 12, 16), QTime(14, 3, 7, 45)));
    ~FixedClock() override;
    qint64 SteadyMs() override { return steady_; }
    QDateTime LocalNow() override { return now_.addMSecs(steady_ - start_); }
    void Advance(qint64 ms) { steady_ += ms; }

private:
    QDateTime now_;
    qint64 start_ = 1000000;
    qint64 steady_ = 1000000;
};

}  // namespace pravel::test
