/*
 * Checks the drawn pictures by their pixels, with no stored reference images. The status table
 * ties codes and animation steps to picture ids, and the colour test then draws each id from 158
 * to 169. The direction test goes further: findArrow locates the green rows, and the place of the
 * widest row tells which way the arrow points. The icon test checks sizes only.
 */
#include "ui/BulbPictures.h"
#include "ui/Icons.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {
const QRgb kCyan = qRgb(128, 255, 255);
const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kGreen = qRgb(0, 128, 0);
const QRgb kBlack = qRgb(0, 0, 0);

int count(const QImage& image, QRgb colour) {
    int n = 0;
    // Setting the alpha bits makes the pixel comparable with the qRgb constants, which are opaque,
    // whatever alpha the image format reports.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) | 0xFF000000u) == colour;
    return n;
}

// Rows of green pixels: the arrow's extent and the row where it is widest
// (the base of its head).
struct Arrow {
    int top = -1, bottom = -1, widestRow = -1;
};
// Without green pixels the three rows stay -1, so callers check top first. Among equally wide rows
// the topmost wins, because the comparison is strict.
Arrow findArrow(const QImage& image) {
    Arrow a;
    int widest = 0;
    for (int y = 0; y < image.height(); ++y) {
        int n = 0;
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) | 0xFF000000u) == kGreen;
        if (n == 0)
            continue;
        if (a.top < 0)
            a.top = y;
        a.bottom = y;
        if (n > widest) {
            widest = n;
            a.widestRow = y;
        }
    }
    return a;
}

TEST(Bulbs, PictureFollowsTheStatusAndTheStep) {
    // Codes 1, 2 and 4 give 164 plus the step, so code 2 at step 3 is 167. Codes 5 to 7 count from
    // 159. The other codes listed give 158 at whatever step.
    struct Case {
        int code, frame, picture;
    } cases[] = {
        {0, 0, 158}, {1, 0, 164}, {4, 4, 168}, {2, 3, 167}, {5, 0, 159},
        {7, 4, 163}, {6, 2, 161}, {8, 1, 158}, {9, 3, 158}, {15, 4, 158},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureForStatus(c.code, c.frame), c.picture) << c.code << "/" << c.frame;
}

TEST(Bulbs, TwelvePicturesInTheirColours) {
    // The ids just outside the range give a null pixmap.
    EXPECT_TRUE(bulbPicture(157).isNull());
    EXPECT_TRUE(bulbPicture(170).isNull());
    for (int id = 158; id <= 169; ++id) {
        SCOPED_TRACE(id);
        const QImage image = bulbPicture(id).toImage();
        ASSERT_EQ(image.size(), QSize(70, 70));
        const QRgb back = id == 169 ? kGrey : kCyan;
        EXPECT_EQ(image.pixel(0, 0) | 0xFF000000u, back);
        EXPECT_EQ(image.pixel(69, 69) | 0xFF000000u, back);
        EXPECT_GT(count(image, kBlack), 100) << "the bulb outline";
        const bool arrow = id >= 159 && id <= 168;
        EXPECT_EQ(count(image, kGreen) > 0, arrow);
    }
}

TEST(Bulbs, ArrowsPointTheirWayAndTheStepsMove) {
    for (int first : {159, 164}) {
        const bool down = first == 159;
        for (int step = 0; step < 5; ++step) {
            SCOPED_TRACE(first + step);
            const QImage image = bulbPicture(first + step).toImage();
            const Arrow a = findArrow(image);
            ASSERT_GE(a.top, 0);
            const int middle = (a.top + a.bottom) / 2;
            if (down)
                EXPECT_GT(a.widestRow, middle);
            else
                EXPECT_LT(a.widestRow, middle);
            // Each step differs from the one before, so the arrow animates.
            const QImage next = bulbPicture(first + (step + 1) % 5).toImage();
            EXPECT_NE(image, next);
        }
    }
}

TEST(Icons, BothIconsHaveTheirSizes) {
    for (const QIcon& icon : {appIcon(), unitIcon()}) {
        EXPECT_FALSE(icon.isNull());
        EXPECT_EQ(icon.pixmap(32, 32).size(), QSize(32, 32));
        EXPECT_EQ(icon.pixmap(16, 16).size(), QSize(16, 16));
    }
}
} // namespace
