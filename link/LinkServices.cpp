#include "link/LinkServices.h"

#include "platform/Threading.h"

#include <QCoreApplication>
#include <QMetaObject>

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
    g_window.store(service);
}

void WithLinkWindow(std::function<void(LinkWindowServices&)> fn)
{
    if (!LinkWindowService() || !fn)
        return;
    const auto run = [fn = std::move(fn)] {
        if (LinkWindowServices* window = LinkWindowService())
            fn(*window);
    };
    if (IsUiThread()) {
        run();
        return;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, run, Qt::QueuedConnection);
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
