#pragma once

#include <QString>

namespace pravel {

// Opens a web address or a mail link with the desktop's handler. Only http, https and mailto
// are opened; anything else (a file, a program) is refused and false returned.
bool OpenUrl(const QString& address);
bool IsAllowedUrl(const QString& address);

}  // namespace pravel
