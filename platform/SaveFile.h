#pragma once

// Files replaced whole: the new contents go into a temporary file beside the target, which takes
// the target's place only once every byte is written, so a failed write (a full disk, a lost
// share) leaves the file as it was.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace pravel {

// Ends the writing of f: true only when every byte reached the disk and the file replaced its
// target; otherwise the temporary file is dropped. (QSaveFile's own commit lets a file through
// whose last buffered bytes the disk refused.)
bool CommitSaveFile(QSaveFile& f);

// Writes bytes as the whole new contents of path.
bool WriteWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace pravel
