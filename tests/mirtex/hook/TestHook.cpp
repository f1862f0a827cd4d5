// A hook library for the tests: it appends one line per call to the file named by
// MIRTEX_TEST_HOOK_LOG ("<step name> <length> <first bytes before> <first bytes after> <last
// byte after>", bytes in hex), and with MIRTEX_TEST_HOOK_MARK set it writes 0xA5 into byte 1 of
// the new image.

#include "mirtex/Mirtex.h"

#include <cstdio>
#include <cstdlib>

namespace {

void hex(std::FILE* f, const unsigned char* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        std::fprintf(f, "%02X", bytes[i]);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t _Mirtex_External(const unsigned char* previous,
                                                                           int32_t length, unsigned char* next,
                                                                           const char* stepName)
{
    const char* logName = std::getenv("MIRTEX_TEST_HOOK_LOG");
    if (logName) {
        if (std::FILE* f = std::fopen(logName, "a")) {
            const int head = length < 4 ? length : 4;
            std::fprintf(f, "%s %d ", stepName, int(length));
            hex(f, previous, head);
            std::fputc(' ', f);
            hex(f, next, head);
            std::fputc(' ', f);
            hex(f, next + length - 1, length > 0 ? 1 : 0);
            std::fputc('\n', f);
            std::fclose(f);
        }
    }
    if (std::getenv("MIRTEX_TEST_HOOK_MARK") && length > 1)
        next[1] = 0xA5;
    return 0;
}
