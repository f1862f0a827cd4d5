/*
 * Names the language and default set found in a given image, using this screen's flags and texts,
 * and brackets a comparison: the interface and protocol lists are filled before it, the language
 * lists and wireless zone texts are put back after it.
 */
#include "screens/WLess10.h"

#include "params/ParamGrid.h"
#include "params/Parameter.h"

namespace pravel {

QString TpanWLess_10::ImageLanguageName(const QByteArray& image, const QByteArray& names) const
{
    return wle10::LanguageNameOf(image, names, Flags(), languageTexts());
}

QString TpanWLess_10::ImageDefaultSetName(const QByteArray& image, const QByteArray& names) const
{
    uchar code = 0;
    return wle10::DefaultSetNameOf(image, names, Flags(), code, languageTexts());
}

QString TpanWLess_10::DefaultWordText() const
{
    return languageTexts().defaultWord;
}

void TpanWLess_10::PrepareCompareLists()
{
    FillInterfaceList(mapParam("CoInterf"));
    FillProtocolList();
}

void TpanWLess_10::RestoreAfterCompare()
{
    BuildLanguageLists(false, false);
    SetLoading(true);
    // The destructor clears the loading flag on every way out, so an early return added here
    // cannot leave the handlers switched off.
    struct LoadingEnd {
        TpanWLess_10* screen;
        ~LoadingEnd() { screen->SetLoading(false); }
    } end{this};
    if (Flags().f63) {
        if (TParamGrid* zones = grid("ZonesWL"))
            zones->SetText();
    }
}

}  // namespace pravel
