// FitJobToBox on jobs that span the plot origin: thou are truncated toward
// zero by Scale, so the pens from -(Scale - 1) to Scale - 1 all map to one
// column (or row), and such a job fits in a pixel fewer than its span
// suggests: the smallest Scale is then as low as the search may start.
#include <gtest/gtest.h>

#include <cstdint>

#include "render/view_fit.h"

namespace {

struct OriginCase {
    const char* Name;
    bool AnyMove;
    int64_t MinX, MaxX, MinY, MaxY;
    bool AnyHole;
    int64_t HoleMinX, HoleMaxX, HoleMinY, HoleMaxY, FirstHoleX, FirstHoleY;
    PixelBox Box;
    int Scale, XOffset, YOffset;
};

constexpr PixelBox Small{10, 100, 110, 150};  // 100 x 50 pixels
constexpr PixelBox Client{10, 100, 1190, 890};  // a client area of 1200 x 900

TEST(ViewFitAcrossTheOrigin, TheSmallestScaleAndTheCentringPan) {
    const OriginCase cases[] = {
        // -3 to 399 thou at Scale 4: columns 0 to 99, the box's 100 exactly,
        // though 402 thou would need 101 columns where none is saved.
        {"a path across the origin in x, Scale 4", true, -3, 399, 0, 0, false, 0, 0, 0, 0, 0, 0, Small, 4, -10,
         -676},
        // -4 to 249 thou up at Scale 5: rows -49 to 0; at x = -1000 thou,
        // column -200.
        {"a path across the origin in y at negative x, Scale 5", true, -1000, -1000, -4, 249, false, 0, 0, 0, 0,
         0, 0, Small, 5, 239, -651},
        // -7 to 7 thou both ways at Scale 8: one column, and one row of the 50.
        {"a path across the origin both ways, Scale 8", true, -7, 7, -7, 399, false, 0, 0, 0, 0, 0, 0, Small, 8,
         39, -651},
        // Paths across the origin with holes on them (boxes of max(Scale, 8)
        // thou each way and the first hole's cross).
        {"path and holes, Scale 6", true, -5, 598, -1, 3, true, 357, 520, -1, 24, 357, -1, Small, 6, -10, -676},
        {"path and holes, Scale 7", true, -4, 696, -6, 63, true, 152, 597, -6, 26, 152, -6, Small, 7, -10, -673},
        {"path and holes, Scale 8", true, -4, 797, -1, 46, true, 773, 793, -1, 10, 773, -1, Small, 8, -10, -675},
        {"path and holes, Scale 9", true, -6, 898, -12, 32, true, 551, 714, -12, -5, 551, -12, Small, 9, -10, -676},
        {"path and holes, Scale 16", true, -41, 1562, -9, 83, true, 155, 1174, -9, 52, 155, -9, Small, 16, -8,
         -674},
        {"path and holes, Scale 17", true, -7, 1693, -10, 115, true, 1347, 1617, -10, 24, 1347, -10, Small, 17,
         -10, -673},
        {"path and holes, Scale 40", true, -75, 3958, -40, 181, true, 1415, 2173, -40, 40, 1415, -40, Small, 40,
         -9, -674},
        // Holes alone: their boxes and the cross take room beyond the centres.
        {"holes alone around the origin", false, 0, 0, 0, 0, true, -500, 700, -300, 200, -500, 200, Small, 13,
         33, -679},
        {"a few holes at the origin", false, 0, 0, 0, 0, true, -7, 7, -7, 7, -7, 7, Small, 2, 42, -673},
        // A board of 121000 thou below and across the origin in a client area
        // of 1200 x 900.
        {"a large board below the origin", true, -5000, 115999, -40000, -2, true, -4000, 3000, -39000, -39000,
         -4000, -39000, Client, 103, 40, -500},
    };
    for (const OriginCase& c : cases) {
        SCOPED_TRACE(c.Name);
        JobBounds job;
        job.AnyMove = c.AnyMove;
        job.MinX = c.MinX;
        job.MaxX = c.MaxX;
        job.MinY = c.MinY;
        job.MaxY = c.MaxY;
        job.AnyHole = c.AnyHole;
        job.HoleMinX = c.HoleMinX;
        job.HoleMaxX = c.HoleMaxX;
        job.HoleMinY = c.HoleMinY;
        job.HoleMaxY = c.HoleMaxY;
        job.FirstHoleX = c.FirstHoleX;
        job.FirstHoleY = c.FirstHoleY;
        const ViewFit fit = FitJobToBox(job, c.Box);
        ASSERT_TRUE(fit.Found);
        EXPECT_EQ(fit.Scale, c.Scale);
        EXPECT_EQ(fit.XOffset, c.XOffset);
        EXPECT_EQ(fit.YOffset, c.YOffset);
    }
}

}  // namespace
