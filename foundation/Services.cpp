/*
 * Keeps the three service pointers without owning them, so whoever installs one must set it back
 * to nullptr before destroying it.
 */
#include "foundation/Services.h"

#include <atomic>

namespace pravel {

namespace {
std::atomic<MainWindowServices*> g_main{nullptr};
std::atomic<TranslationServices*> g_translation{nullptr};
std::atomic<MessageServices*> g_messages{nullptr};
}  // namespace

MainWindowServices* MainWindowService() { return g_main.load(); }
void SetMainWindowService(MainWindowServices* service) { g_main.store(service); }
TranslationServices* TranslationService() { return g_translation.load(); }
void SetTranslationService(TranslationServices* service) { g_translation.store(service); }
MessageServices* MessageService() { return g_messages.load(); }
void SetMessageService(MessageServices* service) { g_messages.store(service); }

QString MessageOr(int number, const QString& fallback)
{
    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // thread replaces it meanwhile.
    MessageServices* m = MessageService();
    return m ? m->MessageText(number) : fallback;
}

QWidget* MainFormWidget()
{
    MainWindowServices* m = MainWindowService();
    return m ? m->MainWidget() : nullptr;
}

}  // namespace pravel
