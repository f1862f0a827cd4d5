#include "tests/screens/ScreenFixture.h"

using namespace pravel;
using namespace pravel::test;

namespace {

class TarselLoad : public TarselScreenTest {};

TEST_F(TarselLoad, BuildsItsPages)
{
    TpanTarsel_2& s = Screen();
    ASSERT_NE(s.Panes(), nullptr);
    EXPECT_EQ(s.Panes()->count(), 7);
    EXPECT_EQ(s.Panes()->widget(0)->objectName(), "General");
    Load(QStringLiteral("V1 S030"));
}

}  // namespace
