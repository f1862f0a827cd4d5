#pragma once

// The folder list and the volume list of the Choose Folder dialog. The folder list shows the
// path of the current folder from the root down and the folders inside it; choosing one of
// them moves there. The volume list offers the mounted volumes (on this platform the program
// connects no network drives itself: a mounted network share is one of the volumes).

#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QStringList>

#include <functional>

class QLabel;

namespace pravel {

class TDirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TDirListBox(QWidget* parent = nullptr);

    QString Directory() const { return directory_; }
    // Moves to the folder; false (nothing changes) when it cannot be read.
    bool SetDirectory(const QString& path);
    // The label that shows the current folder.
    void SetDirLabel(QLabel* label);

    // Typing a folder's name goes to it in the list (the indentation is not part of the name).
    void keyboardSearch(const QString& search) override;

signals:
    void DirectoryChanged(const QString& path);

protected:
    // Enter opens the folder the list stands on; on the current folder itself it is the
    // dialog's (its OK).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();

    QString directory_;
    QPointer<QLabel> label_;
    QString search_;
    qint64 searchAt_ = 0;
};

class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDriveComboBox(QWidget* parent = nullptr);

    // The root folders of the mounted volumes (the tests put their own in its place).
    static std::function<QStringList()>& VolumeRoots();
    // The volume whose root holds the path (the longest root that is a prefix of it).
    static QString VolumeOf(const QString& path, const QStringList& roots);

    // Lists the volumes mounted now and selects root (added when it is not mounted).
    void Rebuild(const QString& root);
    QString Drive() const { return currentText(); }
};

// The form classes of the two lists (TDirectoryListBox, TDriveComboBox).
void RegisterFolderComponents();

}  // namespace pravel
