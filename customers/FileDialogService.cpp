/*
 * Keeps one program-wide service pointer in an atomic, null until set and never deleted here.
 */
#include "customers/FileDialogService.h"

#include <atomic>

namespace pravel {

namespace {
std::atomic<FileDialogService*> g_service{nullptr};
}  // namespace

FileDialogService* FileDialogs()
{
    return g_service.load();
}

void SetFileDialogs(FileDialogService* service)
{
    g_service.store(service);
}

}  // namespace pravel
