/*
 * Turns text into a barcode outline that fills a target rectangle. The format name picks the
 * route: a few formats are encoded by zint alone, the rest go through encodeMatrix, which uses
 * ZXing unless a QR version, QR mask or Data Matrix size is forced. Both routes yield a matrix of
 * modules, which cellPath draws in module units and fitToTarget then scales and places. Failure
 * travels as a non-empty error text, so that text has to be checked before the matrix is used.
 */
#include "entities/VarnokZxing.h"

#include "entities/KZintSymbology.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <zint.h>

#include <QDebug>
#include <QtMath>

#include <cmath>
#include <exception>
#include <functional>
#include <memory>

namespace {

// Data Matrix ECC 200 sizes (rows x columns) in the order of the size index 1 to 30.
const int dmSizes[30][2] = {
    {10, 10}, {12, 12}, {8, 18},   {14, 14},   {8, 32},    {16, 16},   {12, 26},   {18, 18},
    {20, 20}, {12, 36}, {22, 22},  {16, 36},   {24, 24},   {26, 26},   {16, 48},   {32, 32},
    {36, 36}, {40, 40}, {44, 44},  {48, 48},   {52, 52},   {64, 64},   {72, 72},   {80, 80},
    {88, 88}, {96, 96}, {104, 104}, {120, 120}, {132, 132}, {144, 144}};
// zint's option_2 order: the squares first, then the rectangles.
const int zintDmSizes[30][2] = {
    {10, 10}, {12, 12}, {14, 14}, {16, 16}, {18, 18}, {20, 20}, {22, 22}, {24, 24},
    {26, 26}, {32, 32}, {36, 36}, {40, 40}, {44, 44}, {48, 48}, {52, 52}, {64, 64},
    {72, 72}, {80, 80}, {88, 88}, {96, 96}, {104, 104}, {120, 120}, {132, 132}, {144, 144},
    {8, 18},  {8, 32},  {12, 26}, {12, 36}, {16, 36}, {16, 48}};

// Translates a 1-based index into dmSizes to zint's 1-based number for the same size: version 3 is
// 8 x 18, which stands 25th in zint's table. The version must already be known to lie in 1 to 30,
// as it is used as an array index.
int zintDataMatrixSize(int version)
{
    for (int i = 0; i < 30; ++i) {
        if (zintDmSizes[i][0] == dmSizes[version - 1][0] && zintDmSizes[i][1] == dmSizes[version - 1][1])
            return i + 1;
    }
    return 0;
}

// Lets the unique_ptr in runZint release the symbol through zint's own function on each return
// path.
struct ZintSymbolDeleter
{
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

// UTF-8 bytes of text, cut to at most maxBytes on a character boundary.
QByteArray utf8Prefix(const QString &text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    // bytes[n] is the first byte to be dropped. With 255 ASCII letters, a two-byte character and a
    // limit of 256, bytes[256] is a continuation byte, so n steps back to 255 and the whole
    // character goes.
    int n = maxBytes;
    while (n > 0 && (quint8(bytes[n]) & 0xC0) == 0x80)
        --n; // bytes[n] continues a character: cut before that character
    return bytes.left(n);
}

// Encodes bytes with a symbol set up by setup and returns its pixel buffer,
// one pixel per module; empty with errorText set on failure.
KBarcodeMatrix runZint(const std::function<void(zint_symbol *)> &setup, const QByteArray &bytes,
                       QString &errorText)
{
    std::unique_ptr<zint_symbol, ZintSymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        errorText = QStringLiteral("zint: out of memory");
        return {};
    }
    zint_symbol *s = symbol.get();
    s->input_mode = UNICODE_MODE;
    s->option_1 = -1;
    s->option_2 = 0;
    s->option_3 = 0;
    s->height = 0;
    s->scale = 0.5f;
    s->show_hrt = 0;
    // Runs after the defaults above, so that a caller's settings override them.
    setup(s);
    int result = ZBarcode_Encode(s, reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
    // Results below ZINT_ERROR are success or mere warnings, so the symbol is still drawn.
    if (result < ZINT_ERROR) {
        // Makes zint write one character per pixel instead of RGB triples; the index y * w + x
        // below depends on it.
        s->output_options |= OUT_BUFFER_INTERMEDIATE;
        result = ZBarcode_Buffer(s, 0);
    }
    if (result >= ZINT_ERROR) {
        errorText = QString::fromUtf8(s->errtxt);
        if (errorText.isEmpty())
            errorText = QStringLiteral("zint error %1").arg(result);
        return {};
    }
    const int w = s->bitmap_width;
    const int h = s->bitmap_height;
    if (!s->bitmap || w <= 0 || h <= 0 || qint64(w) * h > VarnokZxing::maxPixels) {
        errorText = QStringLiteral("zint produced no usable bitmap");
        return {};
    }
    // The bitmap belongs to the symbol and goes away with it on return, hence the copy.
    KBarcodeMatrix m(w, h);
    const unsigned char *px = s->bitmap;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char c = px[y * w + x];
            // Characters other than '0' and '1' keep their own value, raised to at least 2 so that
            // it cannot be mistaken for a light or dark module.
            m.set(x, y, c == '1' ? 1 : c == '0' ? 0 : quint8(c < 2 ? 2 : c));
        }
    }
    return m;
}

// The ECI number to announce in the symbol, 0 for none. The input stays UTF-8 whatever is
// returned; zint converts it to the set the number names. For a character set not listed, the text
// decides: é fits Latin-1 and gives 0, while € (U+20AC) gives 26.
int zintEci(ZXing::CharacterSet cs, const QString &text)
{
    using ZXing::CharacterSet;
    switch (cs) {
    case CharacterSet::UTF8: return 26;
    case CharacterSet::Shift_JIS: return 20;
    case CharacterSet::Big5: return 28;
    case CharacterSet::GB2312: return 29;
    case CharacterSet::GB18030: return 32;
    default: break;
    }
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return 26; // outside Latin-1: carry it as UTF-8
    }
    return 0;
}

// QR Code error correction 1 (L) to 4 (H) from the 0 to 8 scale; L by default.
int qrEccLevel(int eccLevel)
{
    if (eccLevel < 0 || eccLevel > 8)
        return 1;
    // Integer division pairs the levels: 1 and 2 give 1, 3 and 4 give 2, 5 and 6 give 3, 7 and 8
    // give 4. Level 0 also gives 1, since -1 / 2 truncates to 0.
    return (eccLevel - 1) / 2 + 1;
}

} // namespace

VarnokZxing *VarnokZxing::instance()
{
    // Built on the first call and kept until the program ends; callers must not delete it.
    static VarnokZxing object;
    return &object;
}

// Compares without regard to case. A name added here also needs a lower-case key in
// zintSymbologies, or zintMatrix rejects it as unknown.
bool VarnokZxing::isZintFormat(const QString &formatName)
{
    return formatName.compare(QLatin1String("code49"), Qt::CaseInsensitive) == 0
        || formatName.compare(QLatin1String("code16k"), Qt::CaseInsensitive) == 0
        || formatName.compare(QLatin1String("ultra"), Qt::CaseInsensitive) == 0;
}

QPainterPath VarnokZxing::buildBarcodePath(const QString &text, const QString &formatName, const QRectF &target,
                                       const KBarcodeOptions &options, const QString &charset,
                                       QString *errorText) const
{
    QString error;
    QPainterPath path;
    if (isZintFormat(formatName)) {
        path = buildZintBarcodePath(text, formatName, target, options, charset, error);
    } else {
        const KBarcodeMatrix matrix = encodeMatrix(text, formatName, options, charset, error);
        if (!error.isEmpty()) {
            qWarning().noquote() << QStringLiteral("exception: ") + error;
            path = crossedBox(target);
        } else {
            const ZXing::BarcodeFormat format = ZXing::BarcodeFormatFromString(formatName.toStdString());
            // Separate dots, circles or squares suit only the three matrix codes listed; in other
            // formats they would break bars into pieces, so those are drawn as merged outlines.
            KBarcodeOptions drawn = options;
            if (format != ZXing::BarcodeFormat::Aztec && format != ZXing::BarcodeFormat::DataMatrix
                && format != ZXing::BarcodeFormat::QRCode)
                drawn.cellMode = 0;
            path = fitToTarget(cellPath(matrix, drawn, target.width()), target);
        }
    }
    // Written on success too, as an empty string, so a message from an earlier call does not
    // linger.
    if (errorText)
        *errorText = error;
    return path;
}

KBarcodeMatrix VarnokZxing::encodeMatrix(const QString &text, const QString &formatName,
                                     const KBarcodeOptions &options, const QString &charset,
                                     QString &errorText)
{
    using ZXing::BarcodeFormat;
    // Callers read a non-empty text as failure, so an old message must not survive into this call.
    errorText.clear();
    const BarcodeFormat format = ZXing::BarcodeFormatFromString(formatName.toStdString());
    const ZXing::CharacterSet cs = ZXing::CharacterSetFromString(charset.toStdString());

    // The side to request, in pixels. QR version 7 has 4 * 7 + 17 = 45 modules; inverted with a
    // margin of 2 that is 49, and a cellGeomNumber of 4 makes it 196. Formats that are not
    // scalable keep 10 and skip the limit.
    qint64 side = 10;
    bool scalable = true;
    switch (format) {
    case BarcodeFormat::Aztec: side = 15; break;
    case BarcodeFormat::DataMatrix: side = 12; break;
    case BarcodeFormat::QRCode: side = options.version == 0 ? 21 : 4 * qint64(options.version) + 17; break;
    default: scalable = false; break;
    }
    if (scalable) {
        if (options.inverted)
            side += 2 * qint64(options.margin);
        // In double: job-file values may overflow any integer product.
        const double requested = double(side) * double(options.cellGeomNumber);
        // The absolute value also stops large negative products, which a plain comparison would
        // let through.
        if (std::fabs(requested) > maxSide) {
            errorText = QStringLiteral("requested bit matrix side %1 exceeds %2")
                            .arg(QString::number(requested, 'f', 0))
                            .arg(maxSide);
            return {};
        }
        side *= options.cellGeomNumber;
    }

    // Forced QR versions and masks and Data Matrix sizes go through zint.
    const bool forcedQr = format == BarcodeFormat::QRCode && (options.version != 0 || options.mask != -1);
    const bool forcedDm = format == BarcodeFormat::DataMatrix && options.version != 0;
    if (forcedQr || forcedDm) {
        if (text.isEmpty()) {
            errorText = QStringLiteral("empty text");
            return {};
        }
        int zintSize = 0;
        if (forcedQr) {
            // Version 0 gets here when only a mask is forced; zint then chooses the version
            // itself.
            if (options.version < 0 || options.version > 40) {
                errorText = QStringLiteral("invalid QR Code version %1").arg(options.version);
                return {};
            }
            if (options.mask < -1 || options.mask > 7) {
                errorText = QStringLiteral("invalid QR Code mask %1").arg(options.mask);
                return {};
            }
        } else {
            // This check has to come before zintDataMatrixSize, which indexes its table with the
            // version.
            if (options.version < 0 || options.version > 30) {
                errorText = QStringLiteral("invalid Data Matrix size %1").arg(options.version);
                return {};
            }
            zintSize = zintDataMatrixSize(options.version);
        }
        const int eci = zintEci(cs, text);
        const KBarcodeMatrix symbol = runZint(
            [&](zint_symbol *s) {
                s->eci = eci;
                if (forcedQr) {
                    s->symbology = BARCODE_QRCODE;
                    s->option_1 = qrEccLevel(options.eccLevel);
                    s->option_2 = options.version;
                    // zint expects the mask plus one in the second byte: mask 0 becomes 256 and
                    // mask 7 becomes 2048, while 0 leaves the choice to zint.
                    s->option_3 = options.mask >= 0 ? (options.mask + 1) << 8 : 0;
                } else {
                    s->symbology = BARCODE_DATAMATRIX;
                    s->option_2 = zintSize;
                }
            },
            text.toUtf8(), errorText);
        if (!errorText.isEmpty())
            return {};
        // zint delivers one pixel per module, so the enlargement to the requested side happens
        // here.
        return symbol.inflated(int(side), int(side));
    }

    // ZXing reports bad input by throwing; the handlers turn that into an error text so that no
    // exception reaches the caller.
    try {
        ZXing::MultiFormatWriter writer(format);
        if (cs != ZXing::CharacterSet::Unknown)
            writer.setEncoding(cs);
        writer.setMargin(0);
        if (options.eccLevel >= 0 && options.eccLevel <= 8)
            writer.setEccLevel(options.eccLevel);
        const ZXing::BitMatrix bits = writer.encode(text.toStdWString(), int(side), int(side));
        const int w = bits.width();
        const int h = bits.height();
        if (w <= 0 || h <= 0) {
            errorText = QStringLiteral("empty bit matrix");
            return {};
        }
        if (qint64(w) * h > maxPixels) {
            errorText = QStringLiteral("bit matrix %1 x %2 is too large").arg(w).arg(h);
            return {};
        }
        // Only dark modules are written, which relies on a new matrix starting out as all 0.
        KBarcodeMatrix m(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (bits.get(x, y))
                    m.set(x, y, 1);
            }
        }
        return m;
    } catch (const std::exception &e) {
        errorText = QString::fromUtf8(e.what());
    } catch (...) {
        errorText = QStringLiteral("unknown encoder error");
    }
    // An exception may carry an empty message, which callers would take for success.
    if (errorText.isEmpty())
        errorText = QStringLiteral("encoder error");
    return {};
}

// Encodes at most the first 256 UTF-8 bytes of the text; the rest is dropped without an error.
KBarcodeMatrix VarnokZxing::zintMatrix(const QString &text, const QString &formatName,
                                   const KBarcodeOptions &options, QString &errorText)
{
    errorText.clear();
    if (text.isEmpty() || formatName.isEmpty()) {
        errorText = QStringLiteral("empty text or format name");
        return {};
    }
    const auto &map = zintSymbologies();
    const auto it = map.constFind(formatName.toLower());
    if (it == map.constEnd()) {
        errorText = QStringLiteral("unknown zint symbology %1").arg(formatName);
        return {};
    }
    const int symbology = it->symbology;
    return runZint(
        [&](zint_symbol *s) {
            s->symbology = symbology;
            // Stackable symbologies take option_3 as the height of the separator between rows.
            s->option_3 = (ZBarcode_Cap(symbology, ZINT_CAP_STACKABLE) & ZINT_CAP_STACKABLE) ? 1 : 0;
            if (symbology == BARCODE_CODE16K) {
                s->output_options |= BARCODE_BOX | BARCODE_QUIET_ZONES | COMPLIANT_HEIGHT;
                // Here version means a number of rows: 5 asks for five, while 0 or 20 falls back
                // to 2. Code 49 below works alike, up to 8.
                s->option_1 = options.version >= 2 && options.version <= 16 ? options.version : 2;
            } else if (symbology == BARCODE_CODE49) {
                s->output_options |= BARCODE_BOX | BARCODE_QUIET_ZONES | COMPLIANT_HEIGHT;
                s->option_1 = options.version >= 2 && options.version <= 8 ? options.version : 2;
            } else if (symbology == BARCODE_ULTRA) {
                // Passed on unchanged, unlike the QR level, which qrEccLevel converts first.
                s->option_1 = options.eccLevel;
                s->option_2 = options.version == 2 ? 2 : 1;
            }
        },
        utf8Prefix(text, 256), errorText);
}

QPainterPath VarnokZxing::buildZintBarcodePath(const QString &text, const QString &formatName,
                                           const QRectF &target, const KBarcodeOptions &options,
                                           const QString &charset, QString &errorText)
{
    Q_UNUSED(charset)
    const KBarcodeMatrix matrix = zintMatrix(text, formatName, options, errorText);
    if (!errorText.isEmpty()) {
        qWarning().noquote() << QStringLiteral("exception: ") + errorText;
        // Failure gives an empty path here, not the crossed box of the other route.
        return {};
    }
    // Only the inversion is carried over; the caller's cell mode, cell size and centre hole have
    // no effect on these formats.
    KBarcodeOptions drawn;
    drawn.inverted = options.inverted;
    drawn.cellMode = 0;
    return fitToTarget(cellPath(matrix, drawn, target.width()), target);
}

QPainterPath VarnokZxing::cellPath(const KBarcodeMatrix &matrix, const KBarcodeOptions &options, double targetWidth)
{
    QPainterPath path;
    if (matrix.isEmpty())
        return path;
    const int W = matrix.width();
    const int H = matrix.height();

    // Start above end makes both ranges empty, so without a hole the test in selected matches no
    // cell.
    int holeX0 = 1, holeX1 = 0, holeY0 = 1, holeY1 = 0; // empty
    if (options.deleteCenter && options.deleteCenterX != 0 && options.deleteCenterY != 0) {
        // Both ends belong to the hole: with W 21 and deleteCenterX 5 it spans columns 8 to 12. A
        // width of 4 gives the same five columns, because of the halving.
        holeX0 = W / 2 - options.deleteCenterX / 2;
        holeX1 = W / 2 + options.deleteCenterX / 2;
        holeY0 = H / 2 - options.deleteCenterY / 2;
        holeY1 = H / 2 + options.deleteCenterY / 2;
    }
    const quint8 wanted = options.inverted ? 0 : 1;
    auto selected = [&](int x, int y) {
        if (x >= holeX0 && x <= holeX1 && y >= holeY0 && y <= holeY1)
            return false;
        return matrix.at(x, y) == wanted;
    };

    if (options.cellMode == 0) {
        // Touching squares merge into outlines; inverted codes keep the dark
        // modules (and the hole) as holes in the light area plus a border.
        QVector<quint8> region(W * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                region[y * W + x] = selected(x, y) != options.inverted;
        path = KBarcodeMatrix::regionOutlines(region, W, H);
        // Under odd-even filling, Qt's default, this surrounding rectangle turns the outlines
        // inside it into holes. It also widens the bounding box by one cell on each side, which
        // fitToTarget then scales along.
        if (options.inverted)
            path.addRect(-1, -1, W + 2, H + 2);
        return path;
    }
    if (options.cellMode < 1 || options.cellMode > 3)
        return path;

    const double pixel = targetWidth / W;
    // Cell size as a fraction of the module pitch, at most 1. A target 42 wide with 21 modules has
    // a pitch of 2, so a size of 0.5 gives 0.25 and a size of 3 gives 1.
    double t = options.cellGeomSize > pixel ? 1.0 : options.cellGeomSize / pixel;
    // A target width and cell size of 0 would divide 0 by 0.
    if (!std::isfinite(t))
        t = 1.0;
    QPolygonF circle;
    if (options.cellMode == 2) {
        for (int k = 0; k < 30; ++k) {
            const double a = qDegreesToRadians(12.0 * k);
            circle << QPointF(t / 2 * std::cos(a), t / 2 * std::sin(a));
        }
        circle << circle.first();
    }
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (!selected(x, y))
                continue;
            switch (options.cellMode) {
            case 1:
                path.moveTo(x, y);
                // A moveTo alone draws nothing, so the dot is a very short line.
                path.lineTo(x + 0.001, y + 0.001);
                break;
            case 2:
                // Circles are centred on the cell's corner, not its middle; the shift is the same
                // for each cell and vanishes when fitToTarget places the path by its bounding box.
                path.addPolygon(circle.translated(x, y));
                path.closeSubpath();
                break;
            default:
                path.addRect(x, y, t, t);
                break;
            }
        }
    }
    return path;
}

QPainterPath VarnokZxing::fitToTarget(const QPainterPath &path, const QRectF &target)
{
    if (path.isEmpty())
        return path;
    const QRectF b = path.boundingRect();
    const double sx = b.width() > 0 ? target.width() / b.width() : 1.0;
    // The negative factor turns the drawing over, as matrix rows count downwards. A 21 x 21
    // outline in a 42 x 42 target at the origin maps to y -42 to 0 and is then moved to 0 to 42,
    // with row 0 at y 42.
    const double sy = b.height() > 0 ? -target.height() / b.height() : -1.0;
    QPainterPath scaled = QTransform::fromScale(sx, sy).map(path);
    // Measured again after scaling, since the flip has moved the box; the offsets below need the
    // new edges.
    const QRectF nb = scaled.boundingRect();
    scaled.translate(target.right() - nb.right(), target.top() - nb.top());
    return scaled;
}

// Drawn directly in target coordinates, so it must not go through fitToTarget, which would flip
// and rescale it.
QPainterPath VarnokZxing::crossedBox(const QRectF &target)
{
    QPainterPath path;
    path.addRect(target);
    path.moveTo(target.topLeft());
    path.lineTo(target.bottomRight());
    path.moveTo(target.topRight());
    path.lineTo(target.bottomLeft());
    return path;
}
