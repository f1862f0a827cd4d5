#pragma once

// The newest wireless screen on its own: the map with its overlays, the customer blocks of the
// test, and the screen built on first use for the panel type of the test. What the screen leaves
// behind for the whole run (the addresses of the packed values, the zone column shift, the map
// bent to the last firmware) is put back when the test ends.

#include "params/Maps.h"
#include "screens/WLe10Temp.h"
#include "screens/WLess10.h"
#include "tests/screens/ScreenDriving.h"

#include <memory>

namespace pravel::test {

class WLess10ScreenTest : public ScreenTestBase {
protected:
    static constexpr int kImageSize = 4096;
    static constexpr int kNamesSize = 9444;

    WLess10ScreenTest() : ScreenTestBase(kImageSize, kNamesSize) {}
    ~WLess10ScreenTest() override
    {
        screen.reset();
        wle10::Addresses() = wle10::BitAddresses();
        TpanWLess_10::ZoneColShift = 0;
        map.MergeParamModule(&orig);
    }
    TDataModule& MapModule() override { return map; }

    TpanWLess_10& Screen()
    {
        if (!screen) {
            screen = std::make_unique<TpanWLess_10>();
            screen->SetPanelType(type);
        }
        return *screen;
    }

    TParamWLe10 map;
    TParamWLe10Orig orig;
    TParamWLeGPRS gprs;
    TParamWLe10Zyb zyb;
    int type = 10;
    std::unique_ptr<TpanWLess_10> screen;
};

}  // namespace pravel::test
