/*
 * Finds the regions of a 320x200 outline picture that the border colour encloses, using a flood
 * fill, and checks a finished picture against seeds. labelRegions labels each non-border region
 * and records whether it touches the screen's edge. checkFills then gives each region at most one
 * seed, rejecting seeds on an outline, in the sky or sharing a region, and makes one pass over all
 * pixels. That pass counts seeded pixels outside their box or left unpainted, and paint anywhere
 * else. The faults come back as text, one a line, empty when there are none.
 */
#include "tests/screens/fill_regions.h"

#include <sstream>

namespace screens_test {

namespace {

// Snapshots are read as this fixed size.
constexpr int W = 320, H = 200;

// Row-major index: (3, 2) is 2 * 320 + 3 = 643.
std::size_t at(int x, int y) { return static_cast<std::size_t>(y * W + x); }

// Labels the 4-connected regions of pixels that are not `border`: 0 for
// border pixels, labels from 1 on otherwise.
struct Regions {
    std::vector<int> label = std::vector<int>(W * H, 0);
    // Starts with one entry for label 0, the border, so the first region gets label 1.
    std::vector<bool> reachesEdge{false};  // indexed by label
};

Regions labelRegions(const media::DisplaySnapshot& outlines, int border) {
    Regions r;
    // An explicit stack, because the sky region can cover most of the 64000 pixels.
    std::vector<std::pair<int, int>> stack;
    for (int sy = 0; sy < H; ++sy) {
        for (int sx = 0; sx < W; ++sx) {
            if (outlines.pixels[at(sx, sy)] == border || r.label[at(sx, sy)] != 0) continue;
            const int id = static_cast<int>(r.reachesEdge.size());
            r.reachesEdge.push_back(false);
            stack.push_back({sx, sy});
            // A pixel is labelled as it is pushed, so it never enters the stack twice.
            r.label[at(sx, sy)] = id;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                // A region touching any edge of the screen is the open sky.
                if (x == 0 || y == 0 || x == W - 1 || y == H - 1) r.reachesEdge[static_cast<std::size_t>(id)] = true;
                // Only 4-connected neighbours: two outline pixels that touch only at a corner
                // still close the gap between them.
                const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
                for (const auto& n : next) {
                    if (n[0] < 0 || n[1] < 0 || n[0] >= W || n[1] >= H) continue;
                    const std::size_t i = at(n[0], n[1]);
                    if (outlines.pixels[i] == border || r.label[i] != 0) continue;
                    r.label[i] = id;
                    stack.push_back({n[0], n[1]});
                }
            }
        }
    }
    return r;
}

}  // namespace

std::string checkFills(const media::DisplaySnapshot& outlines, const media::DisplaySnapshot& picture,
                       int border, int paint, const std::vector<SeededRegion>& seeds) {
    std::ostringstream faults;
    const Regions regions = labelRegions(outlines, border);
    // Maps a region label to the index of its seed, or -1. Label 0 stays -1, so paint on a border
    // pixel counts as stray.
    std::vector<int> seedOf(regions.reachesEdge.size(), -1);
    for (std::size_t s = 0; s < seeds.size(); ++s) {
        const SeededRegion& seed = seeds[s];
        const int id = regions.label[at(seed.x, seed.y)];
        if (id == 0) {
            faults << "seed (" << seed.x << ", " << seed.y << ") lies on an outline\n";
            continue;
        }
        if (regions.reachesEdge[static_cast<std::size_t>(id)]) {
            faults << "seed (" << seed.x << ", " << seed.y << ") lies in the open sky\n";
            continue;
        }
        // A second seed in the same region is reported and ignored, and the first keeps the
        // region.
        if (seedOf[static_cast<std::size_t>(id)] >= 0) {
            const SeededRegion& other = seeds[static_cast<std::size_t>(seedOf[static_cast<std::size_t>(id)])];
            faults << "seeds (" << other.x << ", " << other.y << ") and (" << seed.x << ", " << seed.y
                   << ") fill the same region\n";
            continue;
        }
        seedOf[static_cast<std::size_t>(id)] = static_cast<int>(s);
    }
    int outsideBox = 0, unpainted = 0, strayPaint = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const int id = regions.label[at(x, y)];
            const int s = seedOf[static_cast<std::size_t>(id)];
            const bool painted = picture.pixels[at(x, y)] == paint;
            if (id != 0 && s >= 0) {
                if (!seeds[static_cast<std::size_t>(s)].box.contains(x, y)) ++outsideBox;
                if (!painted) ++unpainted;
            } else if (painted) {
                ++strayPaint;
            }
        }
    }
    // Each kind of fault is reported once, as a count, not pixel by pixel.
    if (outsideBox > 0) faults << outsideBox << " pixels of seeded regions lie outside their letters' boxes\n";
    if (unpainted > 0) faults << unpainted << " pixels of seeded regions are not painted\n";
    if (strayPaint > 0) faults << strayPaint << " painted pixels lie outside every seeded region\n";
    return faults.str();
}

}  // namespace screens_test
