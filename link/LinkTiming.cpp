/*
 * Keeps the one shared LinkTiming behind a mutex, so readers get a whole copy, never a
 * half-replaced one.
 */
#include "link/LinkTiming.h"

#include <mutex>

namespace pravel {

namespace {
std::mutex g_lock;
LinkTiming g_timing;
}  // namespace

LinkTiming CurrentLinkTiming()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_timing;
}

void SetLinkTiming(const LinkTiming& timing)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_timing = timing;
}

}  // namespace pravel
