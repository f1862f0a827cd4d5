/*
 * Lets the user choose a folder by walking a folder list, switching volumes or making a new
 * folder. The folder list leads: each change of folder in it moves the volume box, and a choice in
 * the volume box is passed to the folder list. rebuilding_ marks changes the code itself makes to
 * the volume box, so that they do not come back as user choices. Cancelled is set at each showing
 * and by the two buttons, and decides the result at closing.
 */
#include "customers/ExpTFile.h"

#include "customers/CreFldr.h"
#include "customers/Data1.h"
#include "customers/FolderList.h"
#include "foundation/Messages.h"
#include "params/Parameter.h"
#include "params/ParamModule.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace pravel {

TfrmExpTFile::TfrmExpTFile(QWidget* parent) : TCustDialog(parent)
{
    // The form names component classes that these two calls register, so they come before
    // LoadForm.
    RegisterParamComponents();
    RegisterFolderComponents();
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("DrvCBoxPosChange"), &TfrmExpTFile::DrvCBoxPosChange);
    Handle(handlers, QStringLiteral("NewFldClick"), &TfrmExpTFile::NewFldClick);
    Handle(handlers, QStringLiteral("stdOKBtnClick"), &TfrmExpTFile::stdOKBtnClick);
    Handle(handlers, QStringLiteral("stdCancelBtnClick"), &TfrmExpTFile::stdCancelBtnClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmExpTFile.form"), handlers);
    Source = form.Get<QLabel>(QStringLiteral("Source"));
    CurDirLabel = form.Get<QLabel>(QStringLiteral("CurDirLabel"));
    DirListBox = form.Get<TDirListBox>(QStringLiteral("DirListBox"));
    DrvCBoxPos = form.Get<TDriveComboBox>(QStringLiteral("DrvCBoxPos"));
    stdOKBtn = form.Get<QPushButton>(QStringLiteral("stdOKBtn"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
    NewFld = form.Get<QPushButton>(QStringLiteral("NewFld"));
    Mess = form.Get<TParameter>(QStringLiteral("Mess"));
    // The volume list follows the folder list wherever the user goes.
    connect(DirListBox, &TDirListBox::DirectoryChanged, this, [this](const QString& dir) {
        rebuilding_ = true;
        const QSignalBlocker quiet(DrvCBoxPos);
        // A volume missing from the box gives index -1, which leaves it with no selection.
        DrvCBoxPos->setCurrentIndex(DrvCBoxPos->findText(TDriveComboBox::VolumeOf(dir, TDriveComboBox::VolumeRoots()())));
        rebuilding_ = false;
    });
}

void TfrmExpTFile::FormShow()
{
    // Closing by any way other than OK counts as cancelled.
    Cancelled = true;
    QString start = Data1 ? Data1->ChosenFolder : QString();
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    // The start folder falls back in steps: the folder chosen last, the home folder if that one is
    // gone, and the root if the folder cannot be entered. The volume list is built afterwards,
    // because it needs the folder actually reached.
    if (!DirListBox->SetDirectory(start))
        DirListBox->SetDirectory(QDir::rootPath());
    RebuildDriveList(TDriveComboBox::VolumeOf(DirListBox->Directory(), TDriveComboBox::VolumeRoots()()));
    // The installer goes through the folders by keyboard; OK is reached by Enter on the folder
    // the list stands in.
    DirListBox->setFocus();
}

void TfrmExpTFile::RebuildDriveList(const QString& root)
{
    rebuilding_ = true;
    DrvCBoxPos->Rebuild(root);
    rebuilding_ = false;
}

void TfrmExpTFile::DrvCBoxPosChange(QObject*)
{
    if (rebuilding_)
        return;
    const QString drive = DrvCBoxPos->Drive();
    // On success nothing more is needed here: the DirectoryChanged connection sets the box.
    if (DirListBox->SetDirectory(drive))
        return;
    Msg(8, MB_ICONINFORMATION, drive);
    // Back to the volume the folder list is on.
    rebuilding_ = true;
    DrvCBoxPos->setCurrentIndex(
        DrvCBoxPos->findText(TDriveComboBox::VolumeOf(DirListBox->Directory(), TDriveComboBox::VolumeRoots()())));
    rebuilding_ = false;
}

void TfrmExpTFile::NewFldClick(QObject*)
{
    // Owns a dialog made just for this call when there is no shared one. It lives to the end of
    // the method, as the name is read from it after it closes.
    std::unique_ptr<TfrmCreFldr> own;
    TfrmCreFldr* ask = frmCreFldr;
    if (!ask) {
        own = std::make_unique<TfrmCreFldr>();
        ask = own.get();
    }
    ask->curFolder->setText(CurDirLabel->text());
    if (CurrentPrompter().ExecDialog(*ask) != mrOk)
        return;
    const QString name = ask->Name->text();
    QString parent = DirListBox->Directory();
    // The root already ends in a slash: "/" and "new" give "/new", as "/srv" and "new" give
    // "/srv/new".
    if (parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    const QString path = parent + QLatin1Char('/') + name;
    // Only a folder of that name is there already; a file in the way means it cannot be made.
    if (QFileInfo(path).isDir()) {
        // An empty name ends here too, since the path is then the open folder itself.
        Msg(89, MB_ICONWARNING, QDir::toNativeSeparators(path));
        return;
    }
    // One level only: a name that would reach into other folders is no folder name.
    const bool plainName = !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
                           name != QLatin1String(".") && name != QLatin1String("..");
    // The new folder is also entered. If it was made but cannot be entered, message 88 appears as
    // well.
    if (plainName && QDir(DirListBox->Directory()).mkdir(name) && DirListBox->SetDirectory(path))
        return;
    Msg(88, MB_ICONWARNING, QDir::toNativeSeparators(path));
}

void TfrmExpTFile::stdOKBtnClick(QObject*)
{
    Cancelled = false;
    done(mrOk);
}

void TfrmExpTFile::stdCancelBtnClick(QObject*)
{
    Cancelled = true;
    done(mrCancel);
}

int TfrmExpTFile::FormClose(int)
{
    // The folder is remembered after a cancel too, and the next showing starts there.
    if (Data1)
        Data1->ChosenFolder = DirListBox->Directory();
    return Cancelled ? mrNo : mrOk;
}

}  // namespace pravel
