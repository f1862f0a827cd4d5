#pragma once

// The parameter file (".zqe"): one customer file outside the database. The writer writes the
// newer layout: the layout word -10, the panel type, ten length fields, the header text (the
// six-character export passcode and ten pieces) scrambled as a whole, then the raw image. The
// reader takes that layout with any number of pieces from five to fifty, and the older one
// whose header is stored with every byte lowered by a constant.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace pravel {

// What a customer file carries outside the database: every import fills these texts (8-bit,
// as written) and one routine stores them; the export writes them.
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
using ImportFields = ParamFileContents;

// The customer details a parameter file carries as 8-bit text in the installation's code page,
// with the captions the customer header shows them under.
struct DetailText {
    const char* caption;
    QByteArray ParamFileContents::*field;
};
const QList<DetailText>& DetailTexts();
QString DetailCaption(QByteArray ParamFileContents::*field);
// The captions of the details whose bytes are no text of the code page.
QStringList UnreadableDetails(const ParamFileContents& contents, int codePage);

// The bytes of the file.
QByteArray ParamFileBytes(const ParamFileContents& contents);
// Writes the file in one step: a file that could not be written whole is not left behind (an
// existing one stays as it was). False, with the reason in *error, when writing failed.
bool WriteParamFile(const QString& path, const ParamFileContents& contents, QString* error = nullptr);

// Why a parameter file cannot be read; the user is told only "Wrong file format.", the export
// tells which of its own files it refuses to write.
enum class ParamFileFault {
    None,
    Layout,       // too few or too many length fields
    Lengths,      // a negative length, or lengths beyond the end of the file
    Truncated,    // the file ends inside its header
    UnknownType,  // a panel type the program does not list
    NoImage,      // a panel type that carries no image
    NoVersion,    // no firmware version text
    ImageSize,    // the bytes after the header are not one image of the type
};

// Answers whether the panel-type table lists the type.
using PanelTypeKnownCheck = std::function<bool(int panelType)>;

// Reads a whole parameter file into contents (cleared first); the fault, or None.
ParamFileFault ReadParamFile(const QByteArray& bytes, ParamFileContents& contents, const PanelTypeKnownCheck& typeKnown);

// The image size a file of the type must carry: for type 1 by the level of the version text,
// otherwise by the type and the bytes the file has left. 0: the type carries no image.
int ParamFileImageSize(int panelType, const QByteArray& version, qint64 bytesLeft);

// The log time as a parameter file carries it, and back: the same text on every machine, so
// that files travel between workstations of any locale. A text in the user's locale (older
// files) is understood too; 0 when the text is no time.
QByteArray LogTimeText(qint32 dosDateTime);
qint32 LogTimeFromText(const QByteArray& text);

}  // namespace pravel
