#include "documents/KAiImport.h"

#include "documents/ByteReader.h"
#include "documents/ImportText.h"
#include "documents/ImportTarget.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntitySpline.h"
#include "settings/KLayerDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

bool startsWithNoCase(const QByteArray &line, const char *prefix)
{
    const int n = int(std::strlen(prefix));
    return line.size() >= n && qstrnicmp(line.constData(), prefix, uint(n)) == 0;
}

// A colour channel from a fraction 0..1, truncated toward zero. PostScript
// clamps colour operands to their range, so out-of-range values do too.
int channel(double fraction)
{
    const double v = fraction * 255;
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : int(v);
}

} // namespace

KAiImport::KAiImport(KDocument *document)
    : m_document(document)
{
    reset();
}

void KAiImport::reset()
{
    m_points.clear();
    m_current = QPointF();
    m_pathMode = Nothing;
    m_currentLayer = 1;
    m_nextColorLayer = 1;
    m_colorLayers.clear();
    // A colour twice in the table keeps its later layer.
    for (int i = 0; i < defaultLayerColors.size(); ++i)
        m_colorLayers.insert(int(defaultLayerColors.at(i).rgb() & 0xffffff), i);
}

bool KAiImport::importFile(const QString &path)
{
    // Only regular files: a device or pipe could be read forever.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Illustrator 9 and later write PDF documents, whose paths sit in
    // compressed streams this scanner cannot see: refuse instead of reporting
    // an empty drawing as success.
    if (file.peek(5) == "%PDF-") {
        std::printf("unsupported AI file (PDF-based): %s\n", qPrintable(path));
        std::fflush(stdout);
        return false;
    }

    reset();
    ByteReader in(&file);
    QByteArray line;
    bool nonPrinting = false;
    for (;;) {
        const int c = in.get();
        if (c >= 0 && c != '\r' && c != '\n') {
            line.append(char(c));
            continue;
        }
        const QByteArray trimmed = line.trimmed();
        line.clear();
        if (!trimmed.isEmpty()) {
            if (startsWithNoCase(trimmed, "%AI5_Begin_NonPrinting")) {
                nonPrinting = true;
            } else {
                if (startsWithNoCase(trimmed, "%AI5_End_NonPrinting"))
                    nonPrinting = false;
                if (!nonPrinting)
                    processLine(trimmed.constData(), trimmed.size());
            }
        }
        if (c < 0)
            break;
    }
    flushPath();
    return true;
}

double KAiImport::number(int token) const
{
    const std::pair<int, int> &t = m_tokens[size_t(token)];
    return finiteDecimal(m_line + t.first, t.second);
}

QPointF KAiImport::pointAt(int token) const
{
    return QPointF(number(token) * PointToMm, number(token + 1) * PointToMm);
}

void KAiImport::processLine(const char *line, int length)
{
    m_line = line;
    m_tokens.clear();
    for (int i = 0; i < length;) {
        const char *blank = static_cast<const char *>(std::memchr(line + i, ' ', size_t(length - i)));
        const int end = blank ? int(blank - line) : length;
        if (end > i)
            m_tokens.emplace_back(i, end - i);
        i = end + 1;
    }
    if (m_tokens.empty())
        return;
    const int n = int(m_tokens.size());
    const QByteArray op = QByteArray::fromRawData(line + m_tokens.back().first, m_tokens.back().second);

    if (op == "m") {
        moveTo(n);
    } else if (op == "l" || op == "L") {
        lineTo(n);
    } else if (op == "c" || op == "C") {
        if (n >= 7)
            curveTo(pointAt(n - 7), pointAt(n - 5), pointAt(n - 3));
    } else if (op == "v" || op == "V") {
        if (n >= 5)
            curveTo(m_current, pointAt(n - 5), pointAt(n - 3));
    } else if (op == "y" || op == "Y") {
        if (n >= 5) {
            const QPointF end = pointAt(n - 3);
            curveTo(pointAt(n - 5), end, end);
        }
    } else if (op.size() == 1 && std::memchr("BbFfNnSs", op.at(0), 8)) {
        flushPath();
    } else if (op == "k" || op == "K") {
        double cyan = 0, magenta = 0, yellow = 0, black = 1;
        if (n >= 5) {
            cyan = number(0);
            magenta = number(1);
            yellow = number(2);
            black = number(3);
        }
        setColor(channel(1 - std::min(1.0, cyan + black)), channel(1 - std::min(1.0, magenta + black)),
                 channel(1 - std::min(1.0, yellow + black)));
    } else if (op == "XA") {
        if (n >= 4)
            setColor(channel(number(0)), channel(number(1)), channel(number(2)));
        else
            setColor(0, 0, 0);
    }
}

void KAiImport::moveTo(int tokenCount)
{
    flushPath();
    if (tokenCount < 3) {
        m_current = QPointF();
        return;
    }
    m_current = pointAt(0);
    AiPathPoint start;
    start.x = m_current.x();
    start.y = m_current.y();
    m_points = {start};
}

void KAiImport::lineTo(int tokenCount)
{
    if (tokenCount < 3) {
        m_current = QPointF();
        return;
    }
    const QPointF p = pointAt(0);
    // QPointF compares fuzzily: relative 1e-12, absolute where a coordinate is 0.
    if (p == m_current)
        return;
    AiPathPoint point;
    point.x = p.x();
    point.y = p.y();
    point.kind = AiPathPoint::Straight;
    m_points.append(point);
    m_current = p;
    if (m_pathMode == Nothing)
        m_pathMode = Straight;
}

void KAiImport::curveTo(const QPointF &c1, const QPointF &c2, const QPointF &end)
{
    AiPathPoint point;
    point.x = end.x();
    point.y = end.y();
    point.c1x = c1.x();
    point.c1y = c1.y();
    point.c2x = c2.x();
    point.c2y = c2.y();
    point.kind = AiPathPoint::Cubic;
    m_points.append(point);
    m_current = end;
    m_pathMode = Curved;
}

void KAiImport::flushPath()
{
    if (m_points.size() > 1) {
        KEntityHandle entity;
        if (m_pathMode == Straight) {
            QList<KPolylineVertex> vertices;
            vertices.reserve(m_points.size());
            for (const AiPathPoint &p : qAsConst(m_points))
                vertices.append(KPolylineVertex{p.x, p.y, 0});
            entity = KEntityHandle(new KEntityPolyline(vertices));
        } else if (m_pathMode == Curved) {
            QPainterPath path(QPointF(m_points.first().x, m_points.first().y));
            for (int i = 1; i < m_points.size(); ++i) {
                const AiPathPoint &p = m_points.at(i);
                if (p.kind == AiPathPoint::Cubic)
                    path.cubicTo(p.c1x, p.c1y, p.c2x, p.c2y, p.x, p.y);
                else
                    path.lineTo(p.x, p.y);
            }
            if (path.elementCount() > 1)
                entity = KEntityHandle(new KEntitySpline(path));
        }
        if (entity) {
            entity->setLayer(m_currentLayer);
            addEntity(entity);
        }
    }
    AiPathPoint start;
    start.x = m_current.x();
    start.y = m_current.y();
    m_points = {start};
    m_pathMode = Nothing;
}

void KAiImport::setColor(int red, int green, int blue)
{
    const int key = qBound(0, red, 255) * 65536 + qBound(0, green, 255) * 256 + qBound(0, blue, 255);
    const auto found = m_colorLayers.constFind(key);
    if (found != m_colorLayers.constEnd()) {
        m_currentLayer = found.value();
        return;
    }
    const int lastLayer = defaultLayerColors.size() - 1;
    int layer = 1;
    if (m_nextColorLayer <= lastLayer)
        layer = m_nextColorLayer++;
    m_colorLayers.insert(key, layer);
    m_currentLayer = layer;
}

void KAiImport::addEntity(const KEntityHandle &entity)
{
    addImportedEntity(m_document, entity);
}
