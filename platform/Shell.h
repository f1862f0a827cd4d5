#pragma once

#include <QString>

namespace pravel {

// Opens a web address or a mail link with the desktop's handler. Only http, https and mailto
// are opened; anything else (a file, a program) is refused and false returned.
bool OpenUrl(const QString& address);
bool IsAllowedUrl(const QString& address);
// A web address: http or https alone. Pages that build an address from the installer's entries
// open only these.
bool IsWebUrl(const QString& address);

}  // namespace pravel
