/*
 * Holds a grey picture either as a view of the caller's memory or as pixels of its own, and can
 * paint simple test shapes. m_pixels is what readers use in both cases; it points into m_own after
 * AdoptPixels, through which Render also delivers its result. A change of size drops the pixels,
 * so the size has to be set before the raw pointer. An inert image ignores size, pixels and
 * shapes, which lets callers write to a placeholder without effect.
 */
#include "vision/hexsight/HSImage.h"

#include <QFile>
#include <QImage>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaximumRenderSide = 16384;

int grey(int value)
{
    return std::clamp(value, 0, 255);
}

} // namespace

HSImage::HSImage(bool inert) : m_inert(inert) {}

void HSImage::resize(int width, int height)
{
    if (m_inert)
        return;
    width = std::clamp(width, 0, 65535);
    height = std::clamp(height, 0, 65535);
    // Setting the same size again keeps the current pixels.
    if (width == m_width && height == m_height)
        return;
    // Pixels handed for another size are never read at this one.
    m_width = width;
    m_height = height;
    m_pixels = nullptr;
    m_bytesPerLine = 0;
    m_own.clear();
}

void HSImage::SetWidth(int width)
{
    resize(width, m_height);
}

void HSImage::SetHeight(int height)
{
    resize(m_width, height);
}

void HSImage::SetSize(int width, int height)
{
    resize(width, height);
}

void HSImage::SetRawImagePointer(const void *pixels, int bytesPerLine)
{
    if (m_inert)
        return;
    // The image's own pixels are given up, since m_pixels will no longer refer to them.
    m_own.clear();
    m_pixels = static_cast<const unsigned char *>(pixels);
    // For a width of 100, a stride of 0 becomes 100 and 128 stays 128, while 60 leaves the image
    // without pixels.
    m_bytesPerLine = bytesPerLine >= m_width ? bytesPerLine : m_width;
    if (bytesPerLine > 0 && bytesPerLine < m_width)
        m_pixels = nullptr; // rows shorter than the picture: unreadable
}

// Shapes outlive Render, so without this call the next Render paints them again together with new
// ones. Pixels already drawn stay.
void HSImage::ResetShapes()
{
    m_shapes.clear();
}

void HSImage::SetBackgroundColor(int value)
{
    if (!m_inert)
        m_background = grey(value);
}

void HSImage::AddCircleShape(double cx, double cy, double radius, int value)
{
    // For a circle a and b hold the centre and c the radius; d is unused.
    if (!m_inert)
        m_shapes.push_back({true, cx, cy, radius, 0, grey(value)});
}

void HSImage::AddRectangleShape(double x1, double y1, double x2, double y2, int value)
{
    if (!m_inert)
        m_shapes.push_back({false, x1, y1, x2, y2, grey(value)});
}

void HSImage::Render()
{
    if (m_inert || m_width <= 0 || m_height <= 0 || m_width > kMaximumRenderSide || m_height > kMaximumRenderSide)
        return;
    // Each pixel (centre at whole coordinates) takes the shape by the share
    // it covers: exact for rectangles, within a few thousandths for circles.
    cv::Mat canvas(m_height, m_width, CV_8U, cv::Scalar(m_background));
    // Painted in the order they were added, so later shapes cover earlier ones.
    for (const Shape &s : m_shapes) {
        if (s.circle) {
            // Written as a negation so that a NaN radius is skipped too.
            if (!(s.c > 0))
                continue;
            const int x0 = std::max(0, int(std::floor(s.a - s.c - 1))), x1 = std::min(m_width - 1, int(s.a + s.c + 1));
            const int y0 = std::max(0, int(std::floor(s.b - s.c - 1))), y1 = std::min(m_height - 1, int(s.b + s.c + 1));
            for (int y = y0; y <= y1; ++y) {
                unsigned char *row = canvas.ptr<unsigned char>(y);
                for (int x = x0; x <= x1; ++x) {
                    // Coverage falls from 1 to 0 over one pixel across the rim: for radius 10 it
                    // is 1 at distance 9.5, 0.5 at 10 and 0 at 10.5.
                    const double c = std::clamp(s.c - std::hypot(x - s.a, y - s.b) + 0.5, 0.0, 1.0);
                    if (c > 0)
                        row[x] = cv::saturate_cast<unsigned char>(row[x] * (1 - c) + s.value * c);
                }
            }
        } else {
            const double left = std::min(s.a, s.c), right = std::max(s.a, s.c);
            const double top = std::min(s.b, s.d), bottom = std::max(s.b, s.d);
            const int x0 = std::max(0, int(std::floor(left))), x1 = std::min(m_width - 1, int(std::ceil(right)));
            const int y0 = std::max(0, int(std::floor(top))), y1 = std::min(m_height - 1, int(std::ceil(bottom)));
            // Length of pixel i, which spans i - 0.5 to i + 0.5, inside the interval. From 2 to 5
            // pixels 2 and 5 get 0.5 and pixels 3 and 4 get 1, together the true width of 3.
            auto overlap = [](double lo, double hi, int i) {
                return std::max(0.0, std::min(hi, i + 0.5) - std::max(lo, i - 0.5));
            };
            for (int y = y0; y <= y1; ++y) {
                const double cy = overlap(top, bottom, y);
                unsigned char *row = canvas.ptr<unsigned char>(y);
                for (int x = x0; x <= x1; ++x) {
                    const double c = cy * overlap(left, right, x);
                    if (c > 0)
                        row[x] = cv::saturate_cast<unsigned char>(row[x] * (1 - c) + s.value * c);
                }
            }
        }
    }
    // A newly allocated canvas has no gaps between its rows, so one range copies them all.
    std::vector<unsigned char> pixels(canvas.data, canvas.data + size_t(m_width) * size_t(m_height));
    AdoptPixels(m_width, m_height, std::move(pixels));
}

void HSImage::AdoptPixels(int width, int height, std::vector<unsigned char> pixels)
{
    // A buffer that does not match the size exactly is refused and the image stays as it was.
    if (m_inert || width < 0 || height < 0 || pixels.size() != size_t(width) * size_t(height))
        return;
    m_width = width;
    m_height = height;
    // Rows 4-byte aligned, as a QImage made over the pointer without a stride expects.
    const int stride = (width + 3) & ~3;
    // A width that is a multiple of 4 takes the buffer over as it is; a width of 5 gets a stride
    // of 8, with three zero bytes ending each row.
    if (stride == width) {
        m_own = std::move(pixels);
    } else {
        m_own.assign(size_t(stride) * size_t(height), 0);
        for (int y = 0; y < height; ++y)
            std::copy_n(pixels.data() + size_t(y) * size_t(width), width, m_own.data() + size_t(y) * size_t(stride));
    }
    // Must follow each change of m_own, whose storage may have moved.
    m_pixels = m_own.empty() ? nullptr : m_own.data();
    m_bytesPerLine = stride;
}

bool HSImage::Save(const QString &path) const
{
    if (!m_pixels || m_width <= 0 || m_height <= 0)
        return false;
    // The QImage only wraps the memory, so a caller's buffer must still be alive when saving.
    const QImage view(m_pixels, m_width, m_height, m_bytesPerLine, QImage::Format_Grayscale8);
    return view.save(path, "PNG");
}

bool HSImage::Save(const char *path) const
{
    return path && Save(QFile::decodeName(path));
}

std::vector<unsigned char> HSImage::packedPixels() const
{
    std::vector<unsigned char> out;
    if (!m_pixels || m_width <= 0 || m_height <= 0)
        return out;
    // Drops the row padding, whether the pixels are the caller's or the image's own.
    out.resize(size_t(m_width) * size_t(m_height));
    for (int y = 0; y < m_height; ++y)
        std::copy_n(m_pixels + size_t(y) * size_t(m_bytesPerLine), m_width, out.data() + size_t(y) * size_t(m_width));
    return out;
}
