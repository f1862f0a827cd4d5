#pragma once

// The main window's commands for the wireless families and for service use: the default user
// codes written into the connected panel, the 2WRF zone ranges item, and the two hidden items
// that clear the parameter image or dump it into a text file.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace pravel {

class TMainForm;

// Installs "SDefUserCodesClick", "Z2WRFClick" and "debugClearParametersClick".
void InstallServiceCommands(TMainForm& main);

// The dump of an image: one line per 16 bytes, "OOOO  " and the bytes in hexadecimal in two
// groups of eight, then the same bytes as characters (32 to 127 as they are, others "."); a
// last line of a shorter image leaves the missing bytes blank.
QByteArray ParamDumpText(const QByteArray& image);
// "pars_hex_YYYYMMDDhhmmss.txt" of the moment.
QString ParamDumpName(const QDateTime& moment);

}  // namespace pravel
