/*
 * Both calls write straight to standard error and flush, so a note is out before the caller goes
 * on.
 */
#include "mirtex/Log.h"

#include <cstdio>

namespace mirtex {

void LogNote(const std::string& text) noexcept
{
    std::fprintf(stderr, "Mirtex: %s\n", text.c_str());
    std::fflush(stderr);
}

void LogFailure(const char* call, const char* what) noexcept
{
    std::fprintf(stderr, "Mirtex: %s: %s\n", call, what);
    std::fflush(stderr);
}

}  // namespace mirtex
