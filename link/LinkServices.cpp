/*
 * Keeps the link's installed parts process-wide: two atomic pointers to services it does not own,
 * and a table of functions behind a mutex. LinkExtension hands out a copy, so a caller runs an
 * extension without holding the lock.
 */
#include "link/LinkServices.h"

#include "link/UiWake.h"

#include <atomic>
#include <mutex>

namespace pravel {

namespace {
std::atomic<LinkWindowServices*> g_window{nullptr};
std::atomic<LinkDataServices*> g_data{nullptr};
std::mutex g_extensionLock;
LinkExtensions g_extensions;
}  // namespace

LinkWindowServices* LinkWindowService()
{
    return g_window.load();
}

void SetLinkWindowService(LinkWindowServices* service)
{
    // The window is installed on the user-interface thread: the link's threads can reach it
    // from now on.
    LinkUiWake();
    g_window.store(service);
}

void WithLinkWindow(std::function<void(LinkWindowServices&)> fn)
{
    if (!LinkWindowService() || !fn)
        return;
    PostToLinkUi([fn = std::move(fn)] {
        // The pointer is read again when the posted call runs, since the window may have been
        // taken out meanwhile; fn is then dropped.
        if (LinkWindowServices* window = LinkWindowService())
            fn(*window);
    });
}

LinkDataServices* LinkDataService()
{
    return g_data.load();
}

void SetLinkDataService(LinkDataServices* service)
{
    g_data.store(service);
}

LinkExtensions LinkExtension()
{
    std::lock_guard<std::mutex> lock(g_extensionLock);
    return g_extensions;
}

void SetLinkExtensions(const LinkExtensions& extensions)
{
    std::lock_guard<std::mutex> lock(g_extensionLock);
    g_extensions = extensions;
}

}  // namespace pravel
