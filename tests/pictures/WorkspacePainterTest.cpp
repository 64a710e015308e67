#include "ui/WorkspacePainter.h"

#include <QImage>
#include <QMdiArea>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
const QRgb kBackground = qRgb(132, 132, 132);

bool isTextGrey(QRgb p) {
    // Glyph edges blend into the background; the inside of a stroke is the
    // text colour itself.
    return qRed(p) == 200 && qGreen(p) == 200 && qBlue(p) == 200;
}

TEST(FrameClient, LayoutTruncatesTowardZero) {
    struct Case {
        int W, H, w1, h1, w2, h2;
        WorkspaceLayout at;
    } cases[] = {
        {800, 650, 600, 60, 240, 30, {100, 98, 280, 188}},
        {801, 651, 600, 60, 241, 30, {100, 98, 280, 188}},
        // Narrower than the lines: negative, rounded toward zero, not down.
        {100, 650, 301, 60, 103, 30, {-100, 98, -1, 188}},
        // Lower than line 1.
        {800, 50, 600, 60, 240, 30, {100, -1, 280, 89}},
        // Line 2's lower edge reaches the unit windows at 250 from H = 846 on.
        {800, 845, 600, 60, 240, 30, {100, 130, 280, 220}},
        {800, 846, 600, 60, 240, 30, {100, 131, 280, 221}},
        // The gap follows line 2's own height.
        {800, 650, 600, 60, 240, 44, {100, 98, 280, 202}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(workspaceLayout(c.W, c.H, c.w1, c.h1, c.w2, c.h2), c.at) << c.W << "x" << c.H;
    }
}

TEST(FrameClient, PaintsGreyWithTwoCentredLinesInTheUpperPart) {
    const int W = 900;
    const int H = 650;
    const QImage image = WorkspacePainter::composeBackground(QSize(W, H)).toImage();
    ASSERT_EQ(image.size(), QSize(W, H));
    EXPECT_EQ(image.pixel(0, 0) | 0xFF000000u, kBackground);
    EXPECT_EQ(image.pixel(W - 1, H - 1) | 0xFF000000u, kBackground);

    // Bands of rows with text pixels (a gap of a few rows inside a line is
    // still the same line), with their horizontal extent.
    struct Band {
        int top, bottom, left, right;
    };
    std::vector<Band> bands;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (!isTextGrey(image.pixel(x, y)))
                continue;
            if (bands.empty() || y - bands.back().bottom > 8)
                bands.push_back({y, y, x, x});
            Band& b = bands.back();
            b.bottom = y;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
        }
    }
    ASSERT_EQ(bands.size(), 2u);
    // Line 1 starts below a sixth of what its height leaves free; both lines
    // stay above the unit windows, which begin 250 pixels down.
    EXPECT_GE(bands[0].top, (H - 60) / 6);
    EXPECT_LT(bands[0].top, (H - 60) / 6 + 60);
    EXPECT_LT(bands[1].bottom, 250);
    EXPECT_GT(bands[1].top, bands[0].bottom);
    // The large line is wider than the small one; both are centred.
    EXPECT_GT(bands[0].right - bands[0].left, bands[1].right - bands[1].left);
    for (const Band& b : bands)
        EXPECT_NEAR((b.left + b.right) / 2.0, W / 2.0, 10.0);
}

TEST(FrameClient, AttachedWorkspacePaintsItsBackground) {
    QMdiArea area;
    area.resize(400, 300);
    const QRgb plain = area.grab().toImage().pixel(5, 5) | 0xFF000000u;

    auto client = std::make_unique<WorkspacePainter>();
    client->attach(&area);
    EXPECT_EQ(area.grab().toImage().pixel(5, 5) | 0xFF000000u, kBackground);
    // Released with its owner, the workspace paints as before.
    client.reset();
    EXPECT_EQ(area.grab().toImage().pixel(5, 5) | 0xFF000000u, plain);

    // A workspace torn down first leaves nothing dangling behind.
    WorkspacePainter outliving;
    auto gone = std::make_unique<QMdiArea>();
    outliving.attach(gone.get());
    gone.reset();
}
} // namespace
