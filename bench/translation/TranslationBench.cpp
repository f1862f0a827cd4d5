// The translation in the whole program (real database, forms and maps): the utility listing the
// texts of every window, at its first opening (every window of the form registry created and
// collected) and at later ones; and the switch between the default and the alternative texts of
// every window there is, the main window and a docked newest-wireless screen included, with a
// language file that translates every text.

#include "bench/FixtureProgram.h"
#include "bench/OfflineProgram.h"
#include "customers/Schema.h"
#include "translation/Lang.h"
#include "translation/LangGrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QTabWidget>

#include <cstdio>

using namespace pravel;

namespace {

class Program : public bench::OfflineProgram {
public:
    bool Start()
    {
        if (!StartOffline() || !speLang)
            return false;
        for (const DefaultFileSeed& seed : DefaultFileSeeds()) {
            // The largest screen: the newest wireless family in its latest firmware line.
            if (seed.type == 10 && QByteArray(seed.version).startsWith("S5."))
                return Open(AddFile(10, "Brimlo", DefaultFileImage(seed), QString::fromLatin1(seed.version))) &&
                       main_->DockedPanes() != nullptr;
        }
        return false;
    }

    // Every text of every window translated, saved in the language file as the utility saves it.
    bool TranslateEverything()
    {
        LangStore& store = speLang->Store();
        store.EditDefTexts = store.AllTexts;
        store.EditAltTexts.clear();
        for (const QString& text : std::as_const(store.AllTexts))
            store.EditAltTexts.append(QStringLiteral("Ü ") + text);
        speLang->TextsModified = true;
        return speLang->SaveTranslations();
    }

    // As the menu switches it; true when the language is then the one asked for.
    bool Switch(bool other)
    {
        Trigger(other ? "LngOther" : "LngEng");
        const QString file = main_->Item(QStringLiteral("File1"))->text();
        const QString page = main_->DockedPanes()->tabText(0);
        return main_->OtherLanguageChecked() == other && file.startsWith(QStringLiteral("Ü ")) == other &&
               page.startsWith(QStringLiteral("Ü ")) == other;
    }

    void ShowAllWindowsTexts()
    {
        speLang->Forms->setCurrentIndex(int(speLang->WinNames.indexOf(QString())));
        speLang->FormShow();
    }
};

Program& program()
{
    return bench::StartedProgram<Program>();
}

// Runs first: the first opening happens once a run.
void BM_UtilityFirstOpening(benchmark::State& state)
{
    Program& p = program();
    for (auto _ : state) {
        if (!speLang->BuildWindowList())
            state.SkipWithError("the window list was not built");
        p.ShowAllWindowsTexts();
    }
    state.counters["windows"] = speLang->FormNodeCount();
    state.counters["rows"] = speLang->SGrid->rowCount();
    if (!p.TranslateEverything())
        std::fprintf(stderr, "the language file was not written\n");
}
BENCHMARK(BM_UtilityFirstOpening)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_UtilityListsAllWindowsTexts(benchmark::State& state)
{
    Program& p = program();
    for (auto _ : state)
        p.ShowAllWindowsTexts();
    state.counters["rows"] = speLang->SGrid->rowCount();
}
BENCHMARK(BM_UtilityListsAllWindowsTexts)->Unit(benchmark::kMillisecond)->Iterations(20);

// One switch an iteration, to the other language and back in turn, from the menu.
void BM_SwitchLanguageOfEveryWindow(benchmark::State& state)
{
    Program& p = program();
    bool other = false;
    for (auto _ : state) {
        other = !other;
        if (!p.Switch(other))
            state.SkipWithError("the windows did not switch their language");
    }
    state.counters["windows"] = speLang->FormNodeCount();
}
BENCHMARK(BM_SwitchLanguageOfEveryWindow)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv)
{
    return pravel::bench::RunProgramBenchmarks(argc, argv);
}
