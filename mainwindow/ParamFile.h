#pragma once

// The parameter file (".zqe"): one customer file outside the database. The writer writes the
// newer layout: the layout word -10, the panel type, ten length fields, the header text (the
// six-character export passcode and ten pieces) scrambled as a whole, then the raw image.

#include <QByteArray>
#include <QString>

namespace pravel {

struct ParamFileContents {
    QByteArray passcode;  // exactly six characters
    int panelType = 0;
    QByteArray fileName;
    QByteArray telephone;
    QByteArray version;
    QByteArray comment;
    QByteArray dialDelay;
    QByteArray names;
    QByteArray cellular;  // "TRUE", "FALSE" or empty
    QByteArray log;
    QByteArray logTime;
    QByteArray city;
    QByteArray address;
    QByteArray email;
    QByteArray image;
};

// The bytes of the file.
QByteArray ParamFileBytes(const ParamFileContents& contents);
// Writes the file in one step: a file that could not be written whole is not left behind (an
// existing one stays as it was). False, with the reason in *error, when writing failed.
bool WriteParamFile(const QString& path, const ParamFileContents& contents, QString* error = nullptr);

}  // namespace pravel
