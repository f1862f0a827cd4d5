#include "mainwindow/ParamFile.h"

#include "foundation/scramble/ScrambleText.h"

#include <QSaveFile>

#include <cstring>

namespace pravel {

namespace {

void appendInt32(QByteArray& out, qint32 value)
{
    const quint32 v = quint32(value);
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

QByteArray ParamFileBytes(const ParamFileContents& c)
{
    QByteArray cityAddressEmail = c.city + '\0' + c.address + '\0' + c.email + '\0';
    // The log time belongs to a log: without records neither is written.
    const bool hasLog = !c.log.isEmpty();
    const QByteArray pieces[] = {
        c.fileName, c.telephone, c.version, c.comment, c.dialDelay, c.names, c.cellular,
        hasLog ? c.log : QByteArray(), hasLog ? c.logTime : QByteArray(), cityAddressEmail,
    };
    constexpr qint32 kPieces = qint32(std::size(pieces));

    QByteArray out;
    appendInt32(out, -kPieces);
    appendInt32(out, c.panelType);
    QByteArray header = c.passcode.left(6).leftJustified(6, ' ');
    for (const QByteArray& piece : pieces) {
        appendInt32(out, qint32(piece.size()));
        header += piece;
    }
    ScrambleText(reinterpret_cast<std::uint8_t*>(header.data()), size_t(header.size()), true);
    out += header;
    out += c.image;
    return out;
}

bool WriteParamFile(const QString& path, const ParamFileContents& contents, QString* error)
{
    QSaveFile file(path);
    const QByteArray bytes = ParamFileBytes(contents);
    // A disk that fills up shows only when the buffered bytes are flushed; a file cut short
    // never takes the place of the target.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    const QString why = file.errorString();
    if (!written) {
        file.cancelWriting();
        file.commit();
    } else if (file.commit()) {
        return true;
    }
    if (error)
        *error = written ? file.errorString() : why;
    return false;
}

}  // namespace pravel
