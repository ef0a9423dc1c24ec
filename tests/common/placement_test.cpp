// The rule that keeps a window within the screen's available area, frame included.
#include "common/desktop.h"

#include <gtest/gtest.h>

using namespace quvo;

TEST(PlacedWithin, MovesAndShrinksTheWindowSoThatItsFrameFits)
{
    // A desktop whose panel takes the top 30 pixels, beside a screen on its left.
    const QRect area(1280, 30, 1024, 738);
    const QMargins frame(4, 24, 4, 4);
    const struct {
        const char *what;
        QRect client;
        QSize minimum;
        QRect placed;
    } cases[] = {
        {"inside stays", {1400, 100, 600, 400}, {0, 0}, {1400, 100, 600, 400}},
        {"below the bottom moves up", {1400, 500, 600, 400}, {0, 0}, {1400, 364, 600, 400}},
        {"under the panel moves down", {1400, 10, 600, 400}, {0, 0}, {1400, 54, 600, 400}},
        {"past the right edge moves left", {2000, 100, 600, 400}, {0, 0}, {1700, 100, 600, 400}},
        {"on the other screen comes over", {100, 100, 600, 400}, {0, 0}, {1284, 100, 600, 400}},
        {"wider than the area shrinks", {1300, 100, 1100, 400}, {0, 0}, {1284, 100, 1016, 400}},
        {"taller than the area shrinks", {1400, 100, 600, 900}, {0, 0}, {1400, 54, 600, 710}},
        {"a minimum larger than the area keeps to its edge", {1500, 100, 1100, 400}, {1050, 0},
         {1284, 100, 1050, 400}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(placedWithin(c.client, frame, area, c.minimum), c.placed) << c.what;
}
