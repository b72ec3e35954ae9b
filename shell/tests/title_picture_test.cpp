/*
 * Renders the title picture once and checks its size against the layout rectangle, then samples
 * its pixels for opacity and variety.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <set>

#include <shell/qt/title_picture.h>
#include <shell/startup.h>

namespace varnel::shell {
namespace {

TEST(TitlePicture, FillsItsPlaceInTheMainWindow) {
    const QImage picture = title_picture();
    EXPECT_EQ(picture.width(), title_picture_rect.width());
    EXPECT_EQ(picture.height(), title_picture_rect.height());
    // Fixed numbers, so changing picture and rectangle together still fails.
    EXPECT_EQ(picture.size(), QSize(481, 150));
    // Painted all over: opaque everywhere, and more than a plain fill.
    std::set<QRgb> colours;
    // Every third pixel each way: 161 columns by 50 rows, 8050 samples.
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3) {
            const QRgb c = picture.pixel(x, y);
            EXPECT_EQ(qAlpha(c), 255) << x << "," << y;
            colours.insert(c);
        }
    EXPECT_GT(colours.size(), 50u);
}

}  // namespace
}  // namespace varnel::shell
