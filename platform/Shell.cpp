/*
 * Hands an address to the desktop only after its scheme has been checked. IsAllowedUrl reads it as
 * loosely as OpenUrl does, so the address tested is the address opened.
 */
#include "platform/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace pravel {

bool IsAllowedUrl(const QString& address)
{
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    const QString scheme = url.scheme().toLower();
    return url.isValid() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
}

// Strict parsing completes nothing: a bare host name passes IsAllowedUrl, which takes it as http,
// but fails here for want of a scheme.
bool IsWebUrl(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool OpenUrl(const QString& address)
{
    if (!IsAllowedUrl(address))
        return false;
    return QDesktopServices::openUrl(QUrl::fromUserInput(address.trimmed()));
}

}  // namespace pravel
