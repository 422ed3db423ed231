/*
 * Turns the edges inside a rectangular area of a locator's input picture into features held as
 * offsets from an origin, then thins them into coarser levels. The area, origin and detection
 * settings go into m_data first, because Build reads them when it runs detection and fills level
 * 0, the coarser levels and the edge paths. Level-0 features refer to edge paths by index, so
 * removing a path also renumbers the features. m_outline holds its own copy of the paths and is
 * refreshed after each change to them. An inert model ignores changes, and its Build returns
 * false.
 */
#include "vision/hexsight/HSModel.h"

#include "vision/hexsight/HSEdgeDetector.h"
#include "vision/hexsight/HSLocator.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr int kCropMargin = 4;
constexpr double kLevelMinimumSide = 12;
constexpr size_t kLevelMinimumFeatures = 12;

} // namespace

HSModel::HSModel(HSLocator *owner, const QString &name, bool inert)
    : m_owner(owner), m_inert(inert), m_image(inert), m_outline(inert)
{
    m_data.name = name;
}

// The four sides are stored as given, with no ordering or clipping. Build and Crop sort each pair
// and limit it to the picture when they use it.
void HSModel::SetBoundingAreaTop(int v)
{
    if (!m_inert)
        m_data.top = v;
}

void HSModel::SetBoundingAreaLeft(int v)
{
    if (!m_inert)
        m_data.left = v;
}

void HSModel::SetBoundingAreaRight(int v)
{
    if (!m_inert)
        m_data.right = v;
}

void HSModel::SetBoundingAreaBottom(int v)
{
    if (!m_inert)
        m_data.bottom = v;
}

// A non-finite value is ignored and the old one stays, since NaN here would spread into each
// feature offset. Existing features are not moved, so the origin has to be set before Build.
void HSModel::SetOriginPositionX(float x)
{
    if (!m_inert && std::isfinite(x))
        m_data.originX = x;
}

void HSModel::SetOriginPositionY(float y)
{
    if (!m_inert && std::isfinite(y))
        m_data.originY = y;
}

void HSModel::SetOriginRotation(float degrees)
{
    if (!m_inert && std::isfinite(degrees))
        m_data.originRotation = degrees;
}

void HSModel::SetAutomaticLevels(bool on)
{
    if (!m_inert)
        m_data.automaticLevels = on;
}

void HSModel::SetFeatureSelection(int selection)
{
    // Out-of-range values are dropped, not clamped. The range 1 to 4 keeps the step 5 - selection
    // in Build between 4 and 1, so its modulo never divides by zero.
    if (!m_inert && selection >= 1 && selection <= 4)
        m_data.featureSelection = selection;
}

void HSModel::SetContrastThresholdMode(int mode)
{
    if (!m_inert && mode >= 0 && mode <= 3)
        m_data.contrastThresholdMode = mode;
}

void HSModel::AddReferencePoint(double dx, double dy)
{
    if (!m_inert && std::isfinite(dx) && std::isfinite(dy))
        m_data.referencePoints.push_back({dx, dy});
}

double HSModel::GetReferencePointX(int index) const
{
    // A bad index gives 0, which a caller can't tell from a real offset of 0 without checking the
    // count.
    return index >= 0 && index < GetReferencePointCount() ? m_data.referencePoints[size_t(index)].dx : 0;
}

double HSModel::GetReferencePointY(int index) const
{
    return index >= 0 && index < GetReferencePointCount() ? m_data.referencePoints[size_t(index)].dy : 0;
}

int HSModel::GetFeatureCount(int level) const
{
    return level >= 0 && level < GetLevelCount() ? int(m_data.levels[size_t(level)].size()) : 0;
}

void HSModel::clearEdges()
{
    m_data.levels.clear();
    m_data.paths.clear();
    m_outline.clear();
}

// Features at (0, 0) and (100, 40) give 40. A horizontal or vertical row of features gives 0,
// which keeps buildLevels from adding coarser levels.
double HSModel::smallerSide(const std::vector<Feature> &features)
{
    if (features.empty())
        return 0;
    float minX = features[0].x, maxX = minX, minY = features[0].y, maxY = minY;
    for (const Feature &f : features) {
        minX = std::min(minX, f.x);
        maxX = std::max(maxX, f.x);
        minY = std::min(minY, f.y);
        maxY = std::max(maxY, f.y);
    }
    return std::min(maxX - minX, maxY - minY);
}

void HSModel::buildLevels(Data &data)
{
    if (data.levels.empty())
        return;
    // Drops coarser levels from an earlier call, so the function can be repeated after level 0
    // changes without stacking levels.
    data.levels.resize(1);
    const std::vector<Feature> base = data.levels[0]; // a copy: the levels grow below
    if (!data.automaticLevels || base.empty())
        return;
    const double side = smallerSide(base);
    for (int level = 1; level <= kMaximumLevel; ++level) {
        const double cell = double(1 << level);
        // With a side of 100, cells of 2, 4 and 8 pixels leave 50, 25 and 12.5 cells. A cell of 16
        // leaves 6.25, below 12, so level 3 is the last one possible.
        if (side / cell < kLevelMinimumSide)
            break;
        struct Sum
        {
            double x = 0, y = 0, dx = 0, dy = 0, strength = 0;
            int n = 0;
        };
        std::map<std::pair<int, int>, Sum> cells;
        for (const Feature &f : base) {
            // Offsets can be negative, so floor is needed: a plain cast would put -0.5 and 0.5 in
            // the same cell and make the cells around the origin twice as wide.
            Sum &s = cells[{int(std::floor(f.x / cell)), int(std::floor(f.y / cell))}];
            s.x += f.x;
            s.y += f.y;
            s.dx += f.dx;
            s.dy += f.dy;
            s.strength += f.strength;
            ++s.n;
        }
        std::vector<Feature> merged;
        for (const auto &c : cells) {
            const Sum &s = c.second;
            // The length of the summed unit vectors shows how well the directions agree. Two at
            // right angles give 1.41, above the limit of 1, and are kept; two opposite ones give 0
            // and are skipped. As n is at least 1, a kept length is at least 0.5 and the divisions
            // below are sound.
            const double length = std::hypot(s.dx, s.dy);
            if (length < 0.5 * s.n)
                continue; // opposite directions cancel: no edge of one sense here
            merged.push_back({float(s.x / s.n), float(s.y / s.n), float(s.dx / length), float(s.dy / length),
                              float(s.strength / s.n), -1});
        }
        // Each level is merged from level 0, not from the level before. The first one with too few
        // features ends the loop and is not stored.
        if (merged.size() < kLevelMinimumFeatures)
            break;
        data.levels.push_back(std::move(merged));
    }
}

bool HSModel::Build()
{
    if (m_inert || !m_owner)
        return false;
    // Old edges go before the input is checked, so a failed build leaves no levels or paths
    // behind, not those of the previous build.
    clearEdges();
    HSImage *input = m_owner->inputImage();
    if (!input || !input->GetRawImagePointer() || input->GetWidth() <= 0 || input->GetHeight() <= 0)
        return false;
    const int width = input->GetWidth(), height = input->GetHeight();
    m_image.AdoptPixels(width, height, input->packedPixels());
    // The search ranges are copied at build time, so later changes in the locator don't reach this
    // model until it is built again.
    m_data.minimumRotation = m_owner->GetModelBasedMinimumRotation();
    m_data.maximumRotation = m_owner->GetModelBasedMaximumRotation();
    m_data.minimumScale = m_owner->GetModelBasedMinimumScaleFactor();
    m_data.maximumScale = m_owner->GetModelBasedMaximumScaleFactor();

    // Areas may be given with top below bottom or right left of left.
    const int x0 = std::max(0, std::min(m_data.left, m_data.right));
    const int x1 = std::min(width, std::max(m_data.left, m_data.right));
    const int y0 = std::max(0, std::min(m_data.top, m_data.bottom));
    const int y1 = std::min(height, std::max(m_data.top, m_data.bottom));
    // An area wholly outside the picture makes a difference zero or negative and ends here too.
    if (x1 - x0 < 3 || y1 - y0 < 3)
        return false;
    // The matrix is a view of m_image's pixels, not a copy, so m_image must not get new pixels
    // while grey is in use. The cast is there because cv::Mat takes a non-const pointer; the
    // pixels are meant to be read only.
    const cv::Mat grey(height, width, CV_8U, const_cast<unsigned char *>(m_image.GetRawImagePointer()),
                       size_t(m_image.GetBytesPerLine()));
    double threshold = 0;
    const std::vector<HSEdgeDetector::Chain> chains =
        HSEdgeDetector::detect(grey, cv::Rect(x0, y0, x1 - x0, y1 - y0), m_data.contrastThresholdMode, &threshold);
    m_data.edgeThreshold = threshold;

    const int step = 5 - m_data.featureSelection;
    std::vector<Feature> base;
    std::vector<HSScene::EdgePath> paths;
    for (const HSEdgeDetector::Chain &chain : chains) {
        HSScene::EdgePath path;
        path.closed = chain.closed;
        path.perimeter = chain.perimeter;
        // Each chain yields one path, even when few of its edgels become features, so the current
        // count is the index this path will get.
        const int index = int(paths.size());
        for (size_t i = 0; i < chain.edgels.size(); ++i) {
            const HSEdgeDetector::Edgel &e = chain.edgels[i];
            path.edgels.push_back({e.x, e.y});
            // Counting restarts with each chain, so a chain that has edgels gives at least one
            // feature. With the default selection 2 the step is 3, and 10 edgels give features
            // from 0, 3, 6 and 9.
            if (i % size_t(step) == 0)
                base.push_back({e.x - m_data.originX, e.y - m_data.originY, e.dx, e.dy, e.strength, index});
        }
        paths.push_back(std::move(path));
    }
    if (base.empty() || int(base.size()) < m_owner->GetMinimumRequiredFeatures())
        return false;
    m_data.levels = {std::move(base)};
    buildLevels(m_data);
    m_data.paths = std::move(paths);
    m_outline.setEdgePaths(m_data.paths);
    return true;
}

void HSModel::RemoveModelEdgePath(int, int index)
{
    if (m_inert || index < 0 || index >= GetModelEdgePathCount())
        return;
    m_data.paths.erase(m_data.paths.begin() + index);
    std::vector<Feature> &base = m_data.levels[0];
    base.erase(std::remove_if(base.begin(), base.end(), [index](const Feature &f) { return f.path == index; }),
               base.end());
    // Keeps the indices in line with the shortened path list: after path 2 is removed, features of
    // path 3 refer to path 2.
    for (Feature &f : base) {
        if (f.path > index)
            --f.path;
    }
    // Coarser features carry path -1 and may mix several paths, so they can't be edited singly and
    // are merged again.
    buildLevels(m_data);
    m_outline.setEdgePaths(m_data.paths);
}

void HSModel::Crop()
{
    const int width = m_image.GetWidth(), height = m_image.GetHeight();
    if (m_inert || !m_image.GetRawImagePointer() || width <= 0 || height <= 0)
        return;
    // With left 10, right 50 and width 52, columns 6 up to but not including 52 are kept, and left
    // becomes 4 and right 44. Cropping again then changes nothing in this direction.
    const int x0 = std::clamp(std::min(m_data.left, m_data.right) - kCropMargin, 0, width);
    const int x1 = std::clamp(std::max(m_data.left, m_data.right) + kCropMargin, 0, width);
    const int y0 = std::clamp(std::min(m_data.top, m_data.bottom) - kCropMargin, 0, height);
    const int y1 = std::clamp(std::max(m_data.top, m_data.bottom) + kCropMargin, 0, height);
    if (x1 <= x0 || y1 <= y0)
        return;
    const std::vector<unsigned char> all = m_image.packedPixels();
    std::vector<unsigned char> cut(size_t(x1 - x0) * size_t(y1 - y0));
    for (int y = y0; y < y1; ++y)
        std::copy_n(all.data() + size_t(y) * size_t(width) + size_t(x0), x1 - x0,
                    cut.data() + size_t(y - y0) * size_t(x1 - x0));
    m_image.AdoptPixels(x1 - x0, y1 - y0, std::move(cut));
    // Area, origin and paths are in picture coordinates and move with the new corner. Features are
    // offsets from the origin, so they stay as they are.
    m_data.left -= x0;
    m_data.right -= x0;
    m_data.top -= y0;
    m_data.bottom -= y0;
    m_data.originX -= float(x0);
    m_data.originY -= float(y0);
    for (HSScene::EdgePath &p : m_data.paths) {
        for (HSScene::Edgel &e : p.edgels) {
            e.x -= float(x0);
            e.y -= float(y0);
        }
    }
    m_outline.setEdgePaths(m_data.paths);
}

void HSModel::setData(Data data, int width, int height, std::vector<unsigned char> pixels)
{
    if (m_inert)
        return;
    m_data = std::move(data);
    m_outline.setEdgePaths(m_data.paths);
    // Without pixels the model keeps the picture it already has.
    if (!pixels.empty())
        m_image.AdoptPixels(width, height, std::move(pixels));
}
