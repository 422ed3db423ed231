// G-code text of a 2000 x 2000-pixel grey-gradient image and of a spline of
// 100 000 elements, beside a plain loop that writes the same commands with
// snprintf into a fixed buffer. Both must give the same chunks.

#include "process/EntityGCode.h"

#include "entities/KEntityImage.h"
#include "entities/KEntitySpline.h"
#include "process/ProcessSeams.h"
#include "settings/KUserSetting.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainterPath>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Compares entityListToGCode with hand-written loops for two inputs, a raster image and a long
// path. The fixture makes both entities once; the reference functions walk the same pixels or path
// elements and collect text in Buffer, which cuts it into chunks. Each reference must reproduce
// the chunk borders as well as the commands, since main compares the lists exactly before it
// starts the timing.
constexpr int kSide = 2000;
constexpr int kSplineElements = 100000;

struct Fixture
{
    QTemporaryDir dir;
    KEntityHandle image;
    KEntityHandle spline;
};

Fixture &fixture()
{
    static Fixture *f = [] {
        auto *f = new Fixture;
        // Columns darken from white to black: one dwell or jump per row.
        QImage picture(kSide, kSide, QImage::Format_RGB32);
        for (int y = 0; y < kSide; ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < kSide; ++x) {
                // Integer steps from 255 at x = 0 to 0 at x = 1999; x = 1000 gives 255 - 127 =
                // 128. Just the last column is fully black.
                const int v = 255 - x * 255 / (kSide - 1);
                line[x] = qRgb(v, v, v);
            }
        }
        picture.setDotsPerMeterX(2835); // 72 dpi: the natural size rasters to every pixel
        picture.setDotsPerMeterY(2835);
        const QString path = f->dir.filePath(QStringLiteral("gradient.png"));
        // The file has to exist before the entity is made from its path.
        picture.save(path);
        KEntityImage::Record r;
        r.fileName = path;
        f->image = KEntityHandle(new KEntityImage(r));

        QPainterPath p(QPointF(0, 0));
        for (int i = 1; p.elementCount() < kSplineElements; ++i) {
            const double x = i * 0.013, y = 50 * std::sin(i * 0.001);
            // A cubic adds three elements, a line one. The second condition keeps the last cubic
            // from overshooting: at 99 998 elements it would lead to 100 001, so lines fill up to
            // exactly 100 000.
            if (i % 4 == 0 && p.elementCount() + 3 <= kSplineElements)
                p.cubicTo(QPointF(x - 0.004, y + 0.2), QPointF(x - 0.002, y - 0.2), QPointF(x, y));
            else
                p.lineTo(x, y);
        }
        f->spline = KEntityHandle(new KEntitySpline(p));
        return f;
    }();
    return *f;
}

// The commands written straight into one buffer, cut after the command that
// passes the limit.
class Buffer
{
public:
    explicit Buffer(int limit) : m_limit(limit) {}
    template <typename... Args>
    void write(const char *format, Args... args)
    {
        // snprintf returns the length the text needs, not what fitted, so m_length is right as
        // long as the buffer is large enough. The limits of 1360 and 1400 leave ample room in 4096
        // for the few commands written between two checks.
        m_length += std::snprintf(m_text + m_length, sizeof m_text - std::size_t(m_length), format, args...);
    }
    // Kept apart from write so that the commands of one pixel stay in the same chunk. A length
    // equal to the limit does not close it.
    void closeIfFull()
    {
        if (m_length > m_limit)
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
        // An empty buffer adds no chunk, so finish right after a cut leaves no empty string at the
        // end.
        if (m_length > 0)
            m_chunks.append(QString::fromLatin1(m_text, m_length));
        m_length = 0;
    }

    char m_text[4096];
    int m_length = 0;
    int m_limit;
    QStringList m_chunks;
};

QStringList referenceRaster(const KEntity &entity)
{
    const auto &image = static_cast<const KEntityImage &>(entity);
    const double x0 = entity.minX(), y0 = entity.minY();
    const double width = entity.maxX() - x0, height = entity.maxY() - y0;
    // Size in millimetres to pixels at 72 per inch, rounded to the nearest. 2000 pixels at 2835
    // per metre are 705.47 mm, which gives 1999.75 and so 2000 columns.
    const int columns = int(std::trunc(width / 25.4 * 72 + 0.5)), rows = int(std::trunc(height / 25.4 * 72 + 0.5));
    // The conversion to RGB32 comes last because the loop below reads each row as QRgb values.
    const QImage raster = image.processedImage()
                              .scaled(columns, rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);
    const double top = y0 + height, pw = width / columns, ph = height / rows;
    const double jump = KUserSetting::instance()->jumpSpeed();
    Buffer out(1360);
    double lastX = x0, lastY = y0;
    for (int i = 0; i < rows; ++i) {
        const auto *line = reinterpret_cast<const QRgb *>(raster.constScanLine(i));
        // Image rows count downwards while y grows upwards, so row 0 lies at the top edge.
        const double y = top - i * ph;
        // Starts anew in each row, so the first marked pixel of a row gets a dwell even if the row
        // before ended while marking.
        bool marking = false;
        for (int k = 0; k < columns; ++k) {
            // Odd rows run backwards, which saves the way back: with 2000 columns, row 1 starts at
            // column 1999.
            const int c = i % 2 ? columns - 1 - k : k;
            // The weights add up to 100, so a grey of value v gives 100 * v. Below, a grey pixel
            // is blank just for v = 0, since v = 1 already gives 100.
            const int g = 30 * qRed(line[c]) + 59 * qGreen(line[c]) + 11 * qBlue(line[c]);
            if (g < 10) {
                // The jump speed is written once, at the first blank pixel after a marked one;
                // further blank pixels write nothing.
                if (marking)
                    out.write("G06D%.4f", jump);
                marking = false;
                continue;
            }
            const double x = c * pw + x0;
            out.write("G01X%.4fY%.4f", x, y);
            if (!marking) {
                // Measured from the last marked pixel, as blank ones do not move lastX and lastY.
                const double d = std::hypot(x - lastX, y - lastY);
                // The dwell grows with the distance from 200 to 2000 and stays there beyond 10 mm:
                // d = 5 gives 900 + 200 = 1100. The write below rounds up to a multiple of 10, so
                // 1101 would become 1110.
                const int t = d > 10 ? 2000 : int(std::trunc(d / 10 * 1800 + 0.5)) + 200;
                out.write("G04D%dM13D%.4f", (t + 9) / 10 * 10, 0.000045);
                marking = true;
            }
            // Dividing by 100 brings the weighted sum back to a level from 0 to 255.
            out.write("M6D%d", g / 100);
            lastX = x;
            lastY = y;
            out.closeIfFull();
        }
    }
    return out.finish();
}

QStringList referenceSpline(const KEntity &entity)
{
    const QPainterPath &path = static_cast<const KEntitySpline &>(entity).path();
    Buffer out(1400);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // Control points of the cubics are elements too and get their own command; the curve is
        // not sampled.
        out.write("G01X%.4fY%.4f", e.x, e.y);
        out.closeIfFull();
    }
    return out.finish();
}

void BM_rasterGCode(benchmark::State &state)
{
    const KEntityHandle &e = fixture().image;
    for (auto _ : state)
        benchmark::DoNotOptimize(entityListToGCode(e));
}

void BM_rasterReference(benchmark::State &state)
{
    const KEntityHandle &e = fixture().image;
    for (auto _ : state)
        benchmark::DoNotOptimize(referenceRaster(*e));
}

void BM_splineGCode(benchmark::State &state)
{
    const KEntityHandle &e = fixture().spline;
    for (auto _ : state)
        benchmark::DoNotOptimize(entityListToGCode(e));
}

void BM_splineReference(benchmark::State &state)
{
    const KEntityHandle &e = fixture().spline;
    for (auto _ : state)
        benchmark::DoNotOptimize(referenceSpline(*e));
}

bool sameChunks(const char *what, const QStringList &ours, const QStringList &reference)
{
    // The test for an empty list keeps two empty results from passing as a match.
    if (ours == reference && !ours.isEmpty()) {
        std::printf("%s: %d identical chunks, %lld characters\n", what, int(ours.size()),
                    static_cast<long long>(ours.join(QString()).size()));
        return true;
    }
    std::printf("%s: the chunks differ from the reference (%d against %d)\n", what, int(ours.size()),
                int(reference.size()));
    return false;
}

} // namespace

// At least two seconds per raster benchmark, as one pass over four million pixels is slow and few
// passes would fit into the default time.
BENCHMARK(BM_rasterGCode)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_rasterReference)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_splineGCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_splineReference)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ProcessSeams::connect(); // the seams below process, as the program connects them
    // Must follow the construction of the application, which on Unix takes the locale from the
    // environment; a decimal comma would make the reference differ.
    std::setlocale(LC_NUMERIC, "C"); // the reference's snprintf follows it
    const Fixture &f = fixture();
    if (!sameChunks("raster", entityListToGCode(f.image), referenceRaster(*f.image))
        || !sameChunks("spline", entityListToGCode(f.spline), referenceSpline(*f.spline)))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
