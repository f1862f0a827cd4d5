#pragma once

// Customer files brought in from outside the database: the two export formats of the program's
// older generation (".exp", one file of panel type 2; ".lib", a library exported as an index
// file and numbered ".exp" files beside it), and the one routine that stores what any import
// read as a customer file of the open library, with the duplicate-name rules, the passcode and
// the locks.

#include "customers/ParamFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace pravel {

// An ".exp" file, whole: false when it is not one.
bool ReadExpFile(const QByteArray& bytes, ImportFields& fields);

// The head of a ".lib" file (its first 140 bytes are enough): false when it is not one;
// otherwise *passcode receives the library passcode it carries.
bool ReadLibKey(const QByteArray& bytes, QByteArray* passcode);

// The numbered files that belong to a ".lib" file (same folder and base name, an extension of
// decimal digits), in the order of their numbers.
QStringList LibraryMemberFiles(const QString& libPath);

// Whether the panel-type table lists the type.
bool PanelTypeListed(int panelType);

// What storing an import needs of the window: naming an untitled file (true when it was saved).
struct ImportHooks {
    std::function<bool()> saveAs;
};

// While it lives, the customer table lists only the files of the current library, so that
// storing a file re-lists a library and not the whole database. Nothing is listed differently
// while a new file is being entered. The open file is the table's current record again when it
// ends; a file imported meanwhile is current in its place.
class ImportLibraryView {
public:
    ImportLibraryView();
    ~ImportLibraryView();
    ImportLibraryView(const ImportLibraryView&) = delete;
    ImportLibraryView& operator=(const ImportLibraryView&) = delete;
    // Lists every file again now (a file named through Save As may go to any library).
    void Lift();

private:
    bool active_ = false;
    QString filter_;
    bool filtered_ = false;
    int openFile_ = 0;
};

// Stores the fields as a customer file of the current library (replacing a same-named file
// when the user agrees, asking the passcode the fields carry when askPasscode). True when the
// file was stored; then it is the customer table's current record. Whatever went wrong, the
// database holds what it held before.
bool CreateImportedCustomer(const ImportFields& fields, bool askPasscode, const ImportHooks& hooks);

// A ".lib" import, one numbered file after the other. Before each file, progress(done, total,
// path) may answer false to stop there; what was imported stays. failed(path, reason) is told
// about a numbered file that cannot be read (it ends the import). The number of files stored.
struct LibraryImport {
    std::function<bool(int done, int total, const QString& path)> progress;
    std::function<void(const QString& path, const QString& reason)> failed;
    ImportHooks hooks;
};
int ImportLibraryFiles(const QString& libPath, const LibraryImport& import);

// The whole ".lib" import: the head (bytes of the ".lib" file) checked ("Wrong file format."
// when it is no library), the library passcode asked, then the numbered files. True when at
// least one file was stored.
bool ImportLibFile(const QString& libPath, const QByteArray& head, const LibraryImport& import);

}  // namespace pravel
