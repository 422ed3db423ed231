/*
 * Turns one drawing entity into the G-code text that traces it. entityListToGCode picks a helper
 * by the entity's type; lines, polylines, arcs and circles give one command per list entry, while
 * splines, ellipses and images go through ChunkWriter, which packs whole commands into longer
 * texts. A helper that lacks the parameters or the concrete type it needs returns an empty list.
 * For lines, polylines, arcs and circles the start point is not written, so whoever runs the
 * commands must already stand there.
 */
#include "process/EntityGCode.h"

#include "common/CLocaleFormat.h"
#include "entities/EntityGeometry.h"
#include "entities/KEntityImage.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntitySpline.h"
#include "settings/KUserSetting.h"

#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QPainterPath>
#include <QPolygonF>
#include <QCoreApplication>
#include <cmath>
#include <string>

namespace {

// Larger than both limits, because a chunk is closed after the command that takes it past its
// limit, so its text ends up somewhat longer than the limit.
constexpr int kChunkReserve = 1460;
constexpr int kChunkLimit = 1400;
constexpr int kRasterChunkLimit = 1360;

// Bounds of the raster: the card takes it pixel by pixel, and resolutions
// come from job files.
constexpr double kMinResolution = 1;
constexpr double kMaxResolution = 10000;
constexpr double kMaxRasterSide = 32767;
// Checked besides the side limit: 8192 by 8192 pixels is just allowed, while 32767 by 32767 passes
// the side check and fails this one.
constexpr double kMaxRasterPixels = 67108864;
constexpr double kDefaultResolution = 72;

QString command(const std::string &text)
{
    return QString::fromLatin1(text.data(), int(text.size()));
}

// Commands written one after the other; a chunk goes out once it has grown
// past the limit, so no command is ever split.
class ChunkWriter
{
public:
    explicit ChunkWriter(int limit) : m_limit(std::size_t(limit)) { m_buffer.reserve(kChunkReserve); }

    void append(const std::string &text) { m_buffer += text; }
    // To be called when a command is complete. The comparison is strict: with a limit of 1400 a
    // buffer of 1400 characters stays open and one of 1401 goes out.
    void closeIfFull()
    {
        if (m_buffer.size() > m_limit)
            flush();
    }
    QStringList finish()
    {
        flush();
        return m_chunks;
    }

private:
    void flush()
    {
        // Keeps empty texts out of the list, so input without a single command gives an empty list
        // and not one blank entry.
        if (m_buffer.empty())
            return;
        m_chunks.append(command(m_buffer));
        m_buffer.clear();
    }

    std::size_t m_limit;
    std::string m_buffer;
    QStringList m_chunks;
};

void appendMove(ChunkWriter &out, double x, double y)
{
    out.append(formatC("G01X%.4fY%.4f", x, y));
    out.closeIfFull();
}

QStringList polylineLines(const KEntity &entity)
{
    const auto *polyline = dynamic_cast<const KEntityPolyline *>(&entity);
    if (!polyline)
        return {};
    const QList<KPolylineVertex> &v = polyline->vertexList();
    QStringList lines;
    lines.reserve(std::max(0, v.size() - 1));
    for (int i = 1; i < v.size(); ++i) {
        const KPolylineVertex &a = v[i - 1], &b = v[i];
        // The bulge of the segment's first vertex decides its shape; the last vertex's own bulge
        // is not read, so a closing segment needs its own end vertex.
        if (a.bulge == 0) {
            lines.append(command(formatC("G01X%.4fY%.4f", b.x, b.y)));
            continue;
        }
        const KArcGeometry arc = bulgeToArc(a.x, a.y, b.x, b.y, a.bulge);
        const double i0 = arc.cx - a.x, j0 = arc.cy - a.y;
        // The two directions differ in their decimals; the card reads both.
        lines.append(command(a.bulge < 0 ? formatC("G02X%.4fY%.4fI%.4fJ%.4f", b.x, b.y, i0, j0)
                                         : formatC("G03X%.4fY%fI%.4fJ%.4f", b.x, b.y, i0, j0)));
    }
    return lines;
}

// x and y are the end point, i and j the centre relative to the start. The clockwise form writes J
// with six decimals, the other with four.
QString arcLine(bool clockwise, double x, double y, double i, double j)
{
    return command(clockwise ? formatC("G02X%.4fY%.4fI%.4fJ%f", x, y, i, j)
                             : formatC("G03X%.4fY%.4fI%.4fJ%.4f", x, y, i, j));
}

QStringList arcLines(const KEntity &entity)
{
    const QList<double> p = entity.params();
    if (p.size() < 5)
        return {};
    const double r = p[2];
    return {arcLine(entity.isClockwise(), p[0] + r * std::cos(p[4]), p[1] + r * std::sin(p[4]),
                    -r * std::cos(p[3]), -r * std::sin(p[3]))};
}

QStringList circleLines(const KEntity &entity)
{
    const QList<double> p = entity.params();
    // The start of the processed path (leads included), built without
    // touching the entity's cached path, which belongs to the GUI thread.
    const KCutPath path = entity.buildCutPath(0.001);
    if (p.size() < 2 || path.isEmpty())
        return {};
    // The end point of the command is the start point itself, which makes the arc a full turn
    // around the centre.
    const QPointF s = path.segments.front().startPoint();
    return {arcLine(entity.isClockwise(), s.x(), s.y(), p[0] - s.x(), p[1] - s.y())};
}

QStringList splineLines(const KEntity &entity)
{
    ChunkWriter out(kChunkLimit);
    if (const auto *spline = dynamic_cast<const KEntitySpline *>(&entity)) {
        const QPainterPath &path = spline->path();
        // The element's type is not looked at: each one becomes a straight move to its point, the
        // opening one included.
        for (int i = 0, n = path.elementCount(); i < n; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            appendMove(out, e.x, e.y);
        }
    } else {
        const QList<double> p = entity.params();
        // The parameters come in threes of which the last two are x and y. The bound drops an
        // incomplete group: seven values give two moves.
        for (int i = 0; i + 2 < p.size(); i += 3)
            appendMove(out, p[i + 1], p[i + 2]);
    }
    return out.finish();
}

QStringList ellipseLines(const KEntity &entity)
{
    const QList<double> p = entity.params();
    if (p.size() < 7)
        return {};
    ChunkWriter out(kChunkLimit);
    const QPolygonF points = ellipseToPolygon(p[0], p[1], p[2], p[3], p[4], p[5], p[6], 0.05);
    for (const QPointF &q : points)
        appendMove(out, q.x(), q.y());
    return out.finish();
}

// A resolution of the image parameters: 72 when absent, refused unless a
// number within the bounds.
bool readResolution(const QJsonObject &params, const QString &key, double *dpi)
{
    const QJsonValue v = params.value(key);
    if (v.isUndefined()) {
        *dpi = kDefaultResolution;
        return true;
    }
    *dpi = v.toDouble();
    // A text such as "300" is refused and not converted, since isDouble holds for JSON numbers
    // alone.
    return v.isDouble() && *dpi >= kMinResolution && *dpi <= kMaxResolution;
}

// The scaled picture in a form whose raw words are what QImage::pixel answers.
QImage pixelWords(QImage image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
        return image.convertToFormat(QImage::Format_ARGB32);
    default:
        // In premultiplied form a fully transparent pixel has colour zero, so imageLines takes it
        // for black and leaves it unmarked.
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
}

// Dwell before the first mark of a run, by the distance from the last mark:
// 200 to 2000, a multiple of 10.
int dwellTime(double distance)
{
    // Distance 0 gives 200, distance 10 gives 2000, and 0.1 gives 18 + 200 = 218, which the next
    // line rounds up to 220.
    const int t = distance > 10 ? 2000 : int(std::trunc(distance / 10 * 1800 + 0.5)) + 200;
    return (t + 9) / 10 * 10;
}

QStringList imageLines(const KEntity &entity)
{
    const auto *image = dynamic_cast<const KEntityImage *>(&entity);
    if (!image)
        return {};
    const auto refuse = [] {
        qWarning().noquote() << QCoreApplication::translate("EntityGCode", "位图分辨率或尺寸超出范围，不生成G代码");
        return QStringList();
    };

    double horiRes = kDefaultResolution, vertRes = kDefaultResolution;
    const QJsonObject params = QJsonObject::fromVariantMap(image->imageParams());
    // Without "fixed" the stored resolutions are not even read, and the raster is made at 72 in
    // both directions.
    if (params.value(QStringLiteral("fixed")).toBool()
        && !(readResolution(params, QStringLiteral("horiRes"), &horiRes)
             && readResolution(params, QStringLiteral("vertRes"), &vertRes)))
        return refuse();

    const double x0 = entity.minX(), y0 = entity.minY();
    const double width = entity.maxX() - x0, height = entity.maxY() - y0;
    // Millimetres to inches to pixels, rounded to the nearest: 10 mm at 72 is 28.35 and gives 28
    // columns.
    const double columnCount = std::trunc(width / 25.4 * horiRes + 0.5);
    const double rowCount = std::trunc(height / 25.4 * vertRes + 0.5);
    // Checked before anything is allocated (NaN fails every comparison).
    if (!(columnCount <= kMaxRasterSide && rowCount <= kMaxRasterSide && columnCount * rowCount <= kMaxRasterPixels))
        return refuse();
    if (!(columnCount >= 1 && rowCount >= 1))
        return {};
    // The conversion to int comes after the bounds, since a double beyond the range of int has no
    // defined result.
    const int columns = int(columnCount), rows = int(rowCount);

    const QImage processed = image->processedImage();
    if (processed.isNull())
        return {};
    const QImage raster =
        pixelWords(processed.scaled(columns, rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    qInfo("testBitmap");
    if (raster.isNull())
        return {};

    const double top = y0 + height;
    // Taken from the rounded counts, so the pixels fill the drawn size exactly: 10 mm in 28
    // columns makes each 0.3571 mm wide.
    const double pixelWidth = width / columns, pixelHeight = height / rows;
    const double jumpSpeed = KUserSetting::instance()->jumpSpeed();
    ChunkWriter out(kRasterChunkLimit);
    // The first dwell is measured from the lower left corner of the picture, as if the last mark
    // had been there.
    double lastX = x0, lastY = y0;
    for (int i = 0; i < rows; ++i) {
        const auto *line = reinterpret_cast<const QRgb *>(raster.constScanLine(i));
        // Image rows run downwards while y grows upwards, so row 0 lies on the top edge.
        const double y = top - i * pixelHeight;
        // Odd rows run from right to left, so the way from the end of one row to the start of the
        // next stays short.
        const bool backwards = i % 2 == 1;
        bool marking = false;
        for (int k = 0; k < columns; ++k) {
            const int c = backwards ? columns - 1 - k : k;
            const QRgb p = line[c];
            // 100 times the grey 0.3 R + 0.59 G + 0.11 B, exact: white is 255,
            // never 254.99..., and no 8-bit pixel lies above 255.
            const int grey100 = 30 * qRed(p) + 59 * qGreen(p) + 11 * qBlue(p);
            // Pure black alone falls below 10, as one step of blue already gives 11; such a pixel
            // is marked with M6D0.
            if (grey100 < 10) { // below 0.1: black
                if (marking) {
                    // Ends the run by setting the jump speed for the way across the gap. The chunk
                    // is not closed here, so this command stays with the mark that follows it.
                    out.append(formatC("G06D%.4f", jumpSpeed));
                    marking = false;
                }
                continue;
            }
            const double x = c * pixelWidth + x0;
            if (marking) {
                out.append(formatC("G01X%.4fY%.4fM6D%d", x, y, grey100 / 100));
            } else {
                const int dwell = dwellTime(std::hypot(x - lastX, y - lastY));
                out.append(formatC("G01X%.4fY%.4fG04D%dM13D%.4fM6D%d", x, y, dwell, 0.000045, grey100 / 100));
                marking = true;
            }
            // Updated at marked pixels alone, so the next dwell covers the whole gap that was
            // skipped.
            lastX = x;
            lastY = y;
            out.closeIfFull();
        }
    }
    return out.finish();
}

} // namespace

QStringList entityListToGCode(const KEntityHandle &entity)
{
    if (!entity)
        return {};
    switch (entity->type()) {
    case KEntity::Line: {
        const QList<double> p = entity->params();
        if (p.size() < 4)
            return {};
        // p[2] and p[3] are the end point; the start in p[0] and p[1] is not written.
        return {command(formatC("G01X%.4fY%.4f", p[2], p[3]))};
    }
    case KEntity::Polyline:
        return polylineLines(*entity);
    case KEntity::Spline:
        return splineLines(*entity);
    case KEntity::Arc:
        return arcLines(*entity);
    case KEntity::Circle:
        return circleLines(*entity);
    case KEntity::Ellipse:
        return ellipseLines(*entity);
    case KEntity::Image:
        return imageLines(*entity);
    default:
        return {}; // point, group, text, barcode, hatch, rectangle, custom
    }
}
