/*
 * Provides a folder list and a volume box for forms, and registers both with the form loader.
 * Every change of folder goes through SetDirectory, which checks the folder, rebuilds the rows,
 * updates the label and then signals the change. Each row carries its full path and bare name
 * beside the indented text, and navigation and typed search work from those. The volume box takes
 * its entries from a replaceable function and does not know the folder list; a form has to connect
 * the two.
 */
#include "customers/FolderList.h"

#include "foundation/FormLoader.h"

#include <QApplication>
#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QStorageInfo>

#include <algorithm>
#include <mutex>

namespace pravel {

namespace {

// The row text is indented, so path and name are kept apart from it.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;

// Gives one spelling per folder, so paths can be compared as strings: "/srv/a/../b/" becomes
// "/srv/b".
QString cleanDir(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

}  // namespace

TDirListBox::TDirListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The path is taken out as a string of its own, because SetDirectory deletes the item it came
    // from.
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { SetDirectory(item->data(kPathRole).toString()); });
}

bool TDirListBox::SetDirectory(const QString& path)
{
    const QString dir = cleanDir(path);
    const QFileInfo info(dir);
    // Listing a folder needs the read right and entering it the execute right. A refusal changes
    // nothing: folder, rows and label stay, and no signal is sent.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return false;
    directory_ = dir;
    search_.clear();
    fill();
    if (label_)
        label_->setText(QDir::toNativeSeparators(directory_));
    // Sent last, so that receivers find the new folder, rows and label in place.
    emit DirectoryChanged(directory_);
    return true;
}

void TDirListBox::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the keypad carries a modifier of its own, which is masked out so that both keys
    // work alike.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const QListWidgetItem* item = currentItem();
        const QString path = item ? item->data(kPathRole).toString() : QString();
        // The open folder's own row has nowhere to go, so the key is passed on and can reach the
        // dialog's default button. On another row Enter moves there and is used up.
        if (path.isEmpty() || path == directory_) {
            event->ignore();
            return;
        }
        SetDirectory(path);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TDirListBox::keyboardSearch(const QString& search)
{
    if (search.isEmpty() || count() == 0)
        return;
    // Keys typed in quick succession make one name, as in the toolkit's own lists.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - searchAt_ > QApplication::keyboardInputInterval())
        search_.clear();
    searchAt_ = now;
    search_ += search;
    // A new name is looked for after the current folder, a longer one from it on.
    const int start = search_.size() == 1 ? currentRow() + 1 : std::max(currentRow(), 0);
    // Goes round the list once. With the last of 5 rows current, a new name starts at 5 % 5 = 0. A
    // longer name may stay on the row already found, and with no match the current row is kept.
    for (int i = 0; i < count(); ++i) {
        const int row = (start + i) % count();
        if (item(row)->data(kNameRole).toString().startsWith(search_, Qt::CaseInsensitive)) {
            setCurrentRow(row);
            scrollToItem(item(row));
            return;
        }
    }
}

void TDirListBox::SetDirLabel(QLabel* label)
{
    label_ = label;
    if (label_)
        label_->setText(QDir::toNativeSeparators(directory_));
}

// Needs directory_ set. For "/srv/data" the rows are "/", "srv" indented by 2 spaces and "data" by
// 4, followed by the subfolders of data indented by 6.
void TDirListBox::fill()
{
    clear();
    // The way down from the root, each folder one step further in.
    QStringList parts = directory_.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = QStringLiteral("/");
    const auto add = [this](const QString& text, const QString& full, int level) {
        auto* item = new QListWidgetItem(QString(level * 2, QLatin1Char(' ')) + text, this);
        item->setData(kPathRole, full);
        item->setData(kNameRole, text);
        return item;
    };
    QListWidgetItem* current = add(QStringLiteral("/"), path, 0);
    int level = 1;
    for (const QString& part : parts) {
        // The root ends in a slash and the deeper paths do not, so "/" leads to "/srv" and that to
        // "/srv/data".
        path = path.endsWith(QLatin1Char('/')) ? path + part : path + QLatin1Char('/') + part;
        current = add(part, path, level++);
    }
    // The open folder becomes the current row, so pressing Enter straight after a move accepts it
    // instead of moving again.
    setCurrentItem(current);
    QStringList children = QDir(directory_).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(children.begin(), children.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    for (const QString& child : children)
        add(child, QDir(directory_).filePath(child), level);
}

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
}

// Returns a reference, so the function can be replaced for the whole program. The default one
// lists each ready volume once, sorted by path.
std::function<QStringList()>& TDriveComboBox::VolumeRoots()
{
    static std::function<QStringList()> roots = [] {
        QStringList out;
        for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
            if (v.isValid() && v.isReady() && !out.contains(v.rootPath()))
                out.append(v.rootPath());
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    return roots;
}

QString TDriveComboBox::VolumeOf(const QString& path, const QStringList& roots)
{
    const QString dir = cleanDir(path);
    QString best;
    for (const QString& root : roots) {
        const QString r = cleanDir(root);
        // The added slash keeps "/media/disk2" from counting as inside "/media/disk".
        const bool inside = r == QLatin1String("/") || dir == r || dir.startsWith(r + QLatin1Char('/'));
        // The longest root wins: "/media/disk/a" lies in both "/" and "/media/disk" and belongs to
        // the latter.
        if (inside && r.size() > best.size())
            best = r;
    }
    return best.isEmpty() ? QStringLiteral("/") : best;
}

void TDriveComboBox::Rebuild(const QString& root)
{
    // Filling and selecting would otherwise call the form's OnChange handler.
    const QSignalBlocker quiet(this);
    clear();
    QStringList roots = VolumeRoots() ? VolumeRoots()() : QStringList();
    // The wanted root is added even when the volume function does not report it, so that it can be
    // selected below.
    if (!root.isEmpty() && !roots.contains(root))
        roots.append(root);
    addItems(roots);
    setCurrentIndex(findText(root));
}

void RegisterFolderComponents()
{
    // Every dialog that uses these classes may call this; the registration runs once.
    static std::once_flag once;
    std::call_once(once, [] {
        ComponentClass dirs;
        dirs.name = QStringLiteral("TDirectoryListBox");
        dirs.base = QStringLiteral("TControl");
        dirs.create = [](QObject* parent, FormBuildContext&) -> QObject* {
            return new TDirListBox(qobject_cast<QWidget*>(parent));
        };
        dirs.properties = {
            {QStringLiteral("DirLabel"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
                 // The label is looked up at this moment, which is why it has to be declared
                 // earlier in the form.
                 auto* label = qobject_cast<QLabel*>(c.Component(c.Text(p)));
                 if (!label)
                     c.Fail(p.line, QStringLiteral("DirLabel must name a label declared before the list"));
                 qobject_cast<TDirListBox*>(o)->SetDirLabel(label);
             }},
        };
        RegisterComponentClass(dirs);

        ComponentClass drives;
        drives.name = QStringLiteral("TDriveComboBox");
        drives.base = QStringLiteral("TControl");
        drives.create = [](QObject* parent, FormBuildContext&) -> QObject* {
            return new TDriveComboBox(qobject_cast<QWidget*>(parent));
        };
        drives.events = {
            {QStringLiteral("OnChange"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
                 auto h = c.Handler<void(QObject*)>(p);
                 // This signal also fires when code changes the index, so such code has to block
                 // signals or mark the change as its own. The handler gets the box itself as the
                 // sender.
                 QObject::connect(qobject_cast<TDriveComboBox*>(o), &QComboBox::currentIndexChanged, o,
                                  [h, o](int) { h(o); });
             }},
        };
        RegisterComponentClass(drives);
    });
}

}  // namespace pravel
