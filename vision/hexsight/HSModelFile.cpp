/*
 * Writes models, an outline and a grey picture to a byte array and reads them back with checks on
 * structure, sizes and ranges. encode puts a five-byte header before a CBOR map, with edgels and
 * features packed as little-endian words and the picture as PNG. read loads the file and passes
 * its bytes to decode, which checks the header, the map, the picture, the outline and then each
 * model. The encoding and decoding helpers must agree on key names and record sizes: 8 bytes for
 * an edgel and 24 for a feature. decode builds its result in a local object, so a failure leaves
 * the caller's contents unchanged.
 */
#include "vision/hexsight/HSModelFile.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cmath>
#include <cstring>

namespace {

const char kMagic[] = "VKHS";
constexpr char kVersion = 1;
constexpr qint64 kMaximumFileSize = qint64(1) << 30;
// Applies to one path list as a whole, not to each path, so many small paths can't get around it.
constexpr int kMaximumEdgels = 16 * 1000 * 1000;
constexpr int kMaximumReferencePoints = 100000;

// Little-endian float and int words.
void putFloat(QByteArray &out, float v)
{
    quint32 u;
    // Copies the bit pattern without breaking aliasing rules, and the shifts fix the byte order on
    // any host. 1.0f is 0x3f800000 and is written as 00 00 80 3f.
    std::memcpy(&u, &v, 4);
    const char b[4] = {char(u & 0xff), char((u >> 8) & 0xff), char((u >> 16) & 0xff), char((u >> 24) & 0xff)};
    out.append(b, 4);
}

quint32 word(const char *p)
{
    // Bytes are read as unsigned because plain char may be signed, and a byte such as 0x80 would
    // then fill the upper bits with ones.
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

// For the sizes in a PNG header, which are stored high byte first: 00 00 02 80 gives 640.
quint32 bigEndian(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return quint32(b[3]) | quint32(b[2]) << 8 | quint32(b[1]) << 16 | quint32(b[0]) << 24;
}

float getFloat(const char *p)
{
    const quint32 u = word(p);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

// Edgels go into one byte string per path instead of an array of numbers, so three edgels take 24
// bytes of data.
QCborArray encodePaths(const std::vector<HSScene::EdgePath> &paths)
{
    QCborArray out;
    for (const HSScene::EdgePath &p : paths) {
        QByteArray edgels;
        edgels.reserve(int(p.edgels.size() * 8));
        for (const HSScene::Edgel &e : p.edgels) {
            putFloat(edgels, e.x);
            putFloat(edgels, e.y);
        }
        QCborMap m;
        m[QLatin1String("closed")] = p.closed;
        m[QLatin1String("perimeter")] = p.perimeter;
        m[QLatin1String("edgels")] = edgels;
        out.append(m);
    }
    return out;
}

bool isNumber(const QCborValue &v)
{
    // Integers pass as well as doubles, while NaN and infinity are refused here for all callers.
    return (v.isDouble() || v.isInteger()) && std::isfinite(v.toDouble());
}

bool number(const QCborMap &m, const char *key, double &out)
{
    const QCborValue v = m.value(QLatin1String(key));
    if (!isNumber(v))
        return false;
    out = v.toDouble();
    return true;
}

// The limit lies well below the largest float, about 3.4e38, so narrowing can't produce infinity.
// On failure out keeps its value.
bool number(const QCborMap &m, const char *key, float &out)
{
    double d;
    if (!number(m, key, d) || std::abs(d) > 1e30)
        return false;
    out = float(d);
    return true;
}

bool integer(const QCborMap &m, const char *key, int &out, int low, int high)
{
    const QCborValue v = m.value(QLatin1String(key));
    // The range is tested on the 64-bit value before narrowing; otherwise 4294967301 could turn
    // into 5 and pass.
    if (!v.isInteger() || v.toInteger() < low || v.toInteger() > high)
        return false;
    out = int(v.toInteger());
    return true;
}

// Appends to paths and may leave some there on failure, so the caller has to discard the result
// when this returns false.
bool decodePaths(const QCborValue &value, std::vector<HSScene::EdgePath> &paths)
{
    if (!value.isArray())
        return false;
    qint64 total = 0;
    for (const QCborValue &item : value.toArray()) {
        if (!item.isMap())
            return false;
        const QCborMap m = item.toMap();
        const QCborValue closed = m.value(QLatin1String("closed"));
        const QCborValue edgels = m.value(QLatin1String("edgels"));
        HSScene::EdgePath p;
        if (!closed.isBool() || !edgels.isByteArray() || !number(m, "perimeter", p.perimeter))
            return false;
        const QByteArray bytes = edgels.toByteArray();
        total += bytes.size() / 8;
        // A length that is a multiple of 8 ensures that both reads in the loop below stay inside
        // the byte string. The total is tested before this path's edgels are stored.
        if (bytes.size() % 8 != 0 || total > kMaximumEdgels)
            return false;
        p.closed = closed.toBool();
        for (int i = 0; i < bytes.size(); i += 8) {
            const float x = getFloat(bytes.constData() + i), y = getFloat(bytes.constData() + i + 4);
            if (!std::isfinite(x) || !std::isfinite(y))
                return false;
            p.edgels.push_back({x, y});
        }
        paths.push_back(std::move(p));
    }
    return true;
}

QCborMap encodeModel(const HSModel::Data &d)
{
    QCborMap m;
    m[QLatin1String("name")] = d.name;
    m[QLatin1String("originX")] = double(d.originX);
    m[QLatin1String("originY")] = double(d.originY);
    m[QLatin1String("originRotation")] = double(d.originRotation);
    m[QLatin1String("top")] = d.top;
    m[QLatin1String("left")] = d.left;
    m[QLatin1String("right")] = d.right;
    m[QLatin1String("bottom")] = d.bottom;
    m[QLatin1String("automaticLevels")] = d.automaticLevels;
    m[QLatin1String("featureSelection")] = d.featureSelection;
    m[QLatin1String("contrastThresholdMode")] = d.contrastThresholdMode;
    m[QLatin1String("edgeThreshold")] = d.edgeThreshold;
    m[QLatin1String("minimumRotation")] = d.minimumRotation;
    m[QLatin1String("maximumRotation")] = d.maximumRotation;
    m[QLatin1String("minimumScale")] = d.minimumScale;
    m[QLatin1String("maximumScale")] = d.maximumScale;
    QCborArray levels;
    for (const auto &level : d.levels) {
        QByteArray bytes;
        bytes.reserve(int(level.size() * 24));
        for (const HSModel::Feature &f : level) {
            putFloat(bytes, f.x);
            putFloat(bytes, f.y);
            putFloat(bytes, f.dx);
            putFloat(bytes, f.dy);
            putFloat(bytes, f.strength);
            // Path -1 becomes ff ff ff ff, and decodeModel turns it back into -1 through qint32.
            const quint32 u = quint32(f.path);
            const char b[4] = {char(u & 0xff), char((u >> 8) & 0xff), char((u >> 16) & 0xff), char((u >> 24) & 0xff)};
            bytes.append(b, 4);
        }
        levels.append(bytes);
    }
    m[QLatin1String("levels")] = levels;
    m[QLatin1String("paths")] = encodePaths(d.paths);
    QCborArray refs;
    for (const HSModel::ReferencePoint &r : d.referencePoints)
        refs.append(QCborArray{r.dx, r.dy});
    m[QLatin1String("referencePoints")] = refs;
    return m;
}

// Expects an empty d, because the checks on levels and paths depend on what it already holds. It
// may be partly filled when this returns false.
bool decodeModel(const QCborValue &value, HSModel::Data &d)
{
    if (!value.isMap())
        return false;
    const QCborMap m = value.toMap();
    const QCborValue name = m.value(QLatin1String("name"));
    const QCborValue automatic = m.value(QLatin1String("automaticLevels"));
    if (!name.isString() || !automatic.isBool())
        return false;
    d.name = name.toString();
    d.automaticLevels = automatic.toBool();
    // This is 65536. Corners may be negative or beyond the picture, as Build and Crop clip them,
    // but the bound keeps sums and differences of them far from int overflow.
    constexpr int side = HSModelFile::kMaximumSide * 4;
    if (!number(m, "originX", d.originX) || !number(m, "originY", d.originY)
        || !number(m, "originRotation", d.originRotation) || !integer(m, "top", d.top, -side, side)
        || !integer(m, "left", d.left, -side, side) || !integer(m, "right", d.right, -side, side)
        || !integer(m, "bottom", d.bottom, -side, side) || !integer(m, "featureSelection", d.featureSelection, 1, 4)
        || !integer(m, "contrastThresholdMode", d.contrastThresholdMode, 0, 3)
        || !number(m, "edgeThreshold", d.edgeThreshold) || !number(m, "minimumRotation", d.minimumRotation)
        || !number(m, "maximumRotation", d.maximumRotation) || !number(m, "minimumScale", d.minimumScale)
        || !number(m, "maximumScale", d.maximumScale))
        return false;
    const QCborValue levels = m.value(QLatin1String("levels"));
    // Level 0 plus the coarser ones, so six at most.
    if (!levels.isArray() || levels.toArray().size() > HSModel::kMaximumLevel + 1)
        return false;
    // Paths must come before levels, because level-0 features are checked against the number of
    // paths.
    if (!decodePaths(m.value(QLatin1String("paths")), d.paths))
        return false;
    for (const QCborValue &level : levels.toArray()) {
        if (!level.isByteArray())
            return false;
        const QByteArray bytes = level.toByteArray();
        if (bytes.size() % 24 != 0 || bytes.size() / 24 > HSModelFile::kMaximumFeatures)
            return false;
        std::vector<HSModel::Feature> features;
        features.reserve(size_t(bytes.size() / 24));
        // True just for the first level, as each decoded level is appended at the end of its pass.
        const bool base = d.levels.empty();
        for (int i = 0; i < bytes.size(); i += 24) {
            const char *p = bytes.constData() + i;
            HSModel::Feature f{getFloat(p), getFloat(p + 4), getFloat(p + 8), getFloat(p + 12), getFloat(p + 16),
                               int(qint32(word(p + 20)))};
            // The direction must have length 1 within 0.001: (0.6, 0.8) passes, while (1, 0.1) has
            // length 1.005 and fails.
            if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.dx) || !std::isfinite(f.dy)
                || !std::isfinite(f.strength) || std::abs(std::hypot(f.dx, f.dy) - 1) > 1e-3)
                return false;
            // Level-0 features must name an existing path, and coarser ones must have -1.
            // RemoveModelEdgePath relies on these indices when it drops and renumbers features.
            if (base ? (f.path < 0 || f.path >= int(d.paths.size())) : f.path != -1)
                return false;
            features.push_back(f);
        }
        d.levels.push_back(std::move(features));
    }
    const QCborValue refs = m.value(QLatin1String("referencePoints"));
    if (!refs.isArray() || refs.toArray().size() > kMaximumReferencePoints)
        return false;
    for (const QCborValue &r : refs.toArray()) {
        const QCborArray pair = r.toArray();
        // The size is tested before the elements, so both exist when they are read.
        if (!r.isArray() || pair.size() != 2 || !isNumber(pair[0]) || !isNumber(pair[1]))
            return false;
        d.referencePoints.push_back({pair[0].toDouble(), pair[1].toDouble()});
    }
    return true;
}

} // namespace

QString HSModelFile::writePath(const QString &path)
{
    // "part.HDB" stays as it is, while "part.bin" becomes "part.bin.hdb": other extensions are
    // kept, not replaced.
    return path.endsWith(QLatin1String(".hdb"), Qt::CaseInsensitive) ? path : path + QLatin1String(".hdb");
}

QString HSModelFile::readPath(const QString &path)
{
    const QFileInfo given(path);
    // A directory with the given name doesn't count as the file, so the name with ".hdb" is tried
    // then too.
    return given.exists() && given.isFile() ? path : path + QLatin1String(".hdb");
}

QByteArray HSModelFile::encode(const Contents &c)
{
    QByteArray png;
    // Pixels that don't match the size are left out, and the picture is then written as 0 by 0
    // with empty data, a form decode accepts.
    if (c.width > 0 && c.height > 0 && c.pixels.size() == size_t(c.width) * size_t(c.height)) {
        // The image uses the pixels in place, so they must outlive it. The explicit row length is
        // needed because these rows are packed, while QImage would otherwise expect rows padded to
        // 4 bytes.
        const QImage image(c.pixels.data(), c.width, c.height, c.width, QImage::Format_Grayscale8);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    QCborMap image;
    image[QLatin1String("width")] = png.isEmpty() ? 0 : c.width;
    image[QLatin1String("height")] = png.isEmpty() ? 0 : c.height;
    image[QLatin1String("png")] = png;
    QCborMap view;
    view[QLatin1String("name")] = c.viewName;
    view[QLatin1String("Image")] = image;
    view[QLatin1String("Outline")] = encodePaths(c.outline);
    QCborArray models;
    for (const HSModel::Data &d : c.models)
        models.append(encodeModel(d));
    QCborMap root;
    root[QLatin1String("database")] = c.databaseName;
    // An array holding one view; decode refuses any other number.
    root[QLatin1String("views")] = QCborArray{view};
    root[QLatin1String("models")] = models;
    // The length 4 leaves out the terminating zero, so the version byte sits at index 4 and the
    // map starts at index 5.
    QByteArray out(kMagic, 4);
    out.append(kVersion);
    out.append(QCborValue(root).toCbor());
    return out;
}

bool HSModelFile::decode(const QByteArray &bytes, Contents &out)
{
    if (bytes.size() < 5 || !bytes.startsWith(kMagic) || bytes.at(4) != kVersion)
        return false;
    QCborParserError error;
    const QCborValue rootValue = QCborValue::fromCbor(bytes.mid(5), &error);
    // The parser stops after one complete value, so the offset is compared with the remaining
    // length to refuse extra bytes at the end.
    if (error.error != QCborError::NoError || error.offset != bytes.size() - 5 || !rootValue.isMap())
        return false;
    const QCborMap root = rootValue.toMap();
    const QCborValue database = root.value(QLatin1String("database"));
    const QCborValue views = root.value(QLatin1String("views"));
    const QCborValue models = root.value(QLatin1String("models"));
    if (!database.isString() || !views.isArray() || views.toArray().size() != 1 || !models.isArray()
        || models.toArray().size() > kMaximumModels)
        return false;
    Contents c;
    c.databaseName = database.toString();
    const QCborValue viewValue = views.toArray().at(0);
    if (!viewValue.isMap())
        return false;
    const QCborMap view = viewValue.toMap();
    const QCborValue viewName = view.value(QLatin1String("name"));
    const QCborValue imageValue = view.value(QLatin1String("Image"));
    if (!viewName.isString() || !imageValue.isMap())
        return false;
    c.viewName = viewName.toString();
    const QCborMap image = imageValue.toMap();
    const QCborValue png = image.value(QLatin1String("png"));
    if (!integer(image, "width", c.width, 0, kMaximumSide) || !integer(image, "height", c.height, 0, kMaximumSide)
        || !png.isByteArray())
        return false;
    if (c.width > 0 || c.height > 0) {
        // The header's size first: a hostile size is never allocated.
        const QByteArray data = png.toByteArray();
        // The width is at byte 16 and the height at byte 20 of a PNG, so 24 bytes are needed
        // before either can be read. One zero side with one positive side also comes here and must
        // match the header.
        if (data.size() < 24 || data.mid(12, 4) != "IHDR" || int(bigEndian(data.constData() + 16)) != c.width
            || int(bigEndian(data.constData() + 20)) != c.height)
            return false;
        QImage picture;
        if (!picture.loadFromData(data, "PNG") || picture.width() != c.width
            || picture.height() != c.height)
            return false;
        // The PNG may decode to another pixel format; the copy below needs one byte per pixel.
        picture = picture.convertToFormat(QImage::Format_Grayscale8);
        c.pixels.resize(size_t(c.width) * size_t(c.height));
        // QImage pads its rows to 4 bytes, so a width of 5 takes 8 bytes per row. Copying row by
        // row leaves the padding out.
        for (int y = 0; y < c.height; ++y)
            std::memcpy(c.pixels.data() + size_t(y) * size_t(c.width), picture.constScanLine(y), size_t(c.width));
    } else if (!png.toByteArray().isEmpty()) {
        // A picture of size 0 by 0 must not carry data.
        return false;
    }
    if (!decodePaths(view.value(QLatin1String("Outline")), c.outline))
        return false;
    for (const QCborValue &m : models.toArray()) {
        HSModel::Data d;
        if (!decodeModel(m, d))
            return false;
        c.models.push_back(std::move(d));
    }
    out = std::move(c);
    return true;
}

bool HSModelFile::read(const QString &path, Contents &contents)
{
    QFile file(readPath(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumFileSize)
        return false;
    const QByteArray bytes = file.read(kMaximumFileSize);
    // A read that returns fewer bytes than the file's size is refused before decoding.
    return bytes.size() == file.size() && decode(bytes, contents);
}
