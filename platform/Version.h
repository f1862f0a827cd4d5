#pragma once

#include <QString>

namespace pravel {

// The product version compiled into the program ("major.minor.patch.build").
inline QString ProductVersion()
{
    return QStringLiteral(PRAVEL_PRODUCT_VERSION);
}

}  // namespace pravel
