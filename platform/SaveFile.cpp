#include "platform/SaveFile.h"

namespace pravel {

bool CommitSaveFile(QSaveFile& f)
{
    if (!f.flush()) {
        f.cancelWriting();
        f.commit();
        return false;
    }
    return f.commit();
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A disk that fills up cuts a write short without an error of its own.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        f.commit();
        return false;
    }
    return CommitSaveFile(f);
}

}  // namespace pravel
