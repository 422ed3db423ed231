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
    m_finished.clear();
    m_clip = false;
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

bool KAiImport::isOperator(const QByteArray &token)
{
    static const char *const operators[] = {"m", "l", "L", "c", "C", "v", "V", "y", "Y", "B", "b", "F", "f",
                                             "N", "n", "S", "s", "h", "W", "W*", "k", "K", "XA"};
    for (const char *op : operators)
        if (token == op)
            return true;
    return false;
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
    // A comment acts only through its last token, with every other token
    // before it: its words are no operators.
    if (line[0] == '%') {
        apply(0, n - 1);
        return;
    }
    // Several operators may share a line ("h W", "0 0 m 72 0 l"): each takes
    // the tokens since the one before. Text in a string and code in braces
    // hold no operators.
    int first = 0;
    int depth = 0;
    bool inString = false;
    for (int i = 0; i < n; ++i) {
        const QByteArray token = tokenAt(i);
        if (inString) {
            inString = !(token.endsWith(')') && !token.endsWith("\\)"));
            continue;
        }
        if (depth == 0 && token.startsWith('(')) {
            inString = token.size() == 1 || !token.endsWith(')');
            continue;
        }
        depth += int(token.count('{')) - int(token.count('}'));
        if (depth < 0)
            depth = 0;
        if (depth > 0 || token.contains('}') || !isOperator(token))
            continue;
        apply(first, i);
        first = i + 1;
    }
}

QByteArray KAiImport::tokenAt(int token) const
{
    const std::pair<int, int> &t = m_tokens[size_t(token)];
    return QByteArray::fromRawData(m_line + t.first, t.second);
}

// The operator at token last, with the tokens first..last-1 before it; the
// numbers it takes are the ones right before it.
void KAiImport::apply(int first, int last)
{
    const int n = last - first + 1; // tokens, the operator included
    const QByteArray op = tokenAt(last);

    if (op == "m") {
        moveTo(n >= 3 ? last - 2 : -1);
    } else if (op == "l" || op == "L") {
        lineTo(n >= 3 ? last - 2 : -1);
    } else if (op == "c" || op == "C") {
        if (n >= 7)
            curveTo(pointAt(last - 6), pointAt(last - 4), pointAt(last - 2));
    } else if (op == "v" || op == "V") {
        if (n >= 5)
            curveTo(m_current, pointAt(last - 4), pointAt(last - 2));
    } else if (op == "y" || op == "Y") {
        if (n >= 5) {
            const QPointF end = pointAt(last - 2);
            curveTo(pointAt(last - 4), end, end);
        }
    } else if (op == "h") {
        closeSubpath();
    } else if (op == "W" || op == "W*") {
        m_clip = true;
    } else if (op.size() == 1 && std::memchr("BbFfNnSs", op.at(0), 8)) {
        // Everything but a stroke or nothing closes: a fill outlines a
        // closed area, and "s", "b", "n" are closepath and paint.
        if (op != "S" && op != "N")
            closeSubpath();
        paintPath(op != "N" && op != "n");
    } else if (op == "k" || op == "K") {
        double cyan = 0, magenta = 0, yellow = 0, black = 1;
        if (n >= 5) {
            cyan = number(last - 4);
            magenta = number(last - 3);
            yellow = number(last - 2);
            black = number(last - 1);
        }
        setColor(channel(1 - std::min(1.0, cyan + black)), channel(1 - std::min(1.0, magenta + black)),
                 channel(1 - std::min(1.0, yellow + black)));
    } else if (op == "XA") {
        if (n >= 4)
            setColor(channel(number(last - 3)), channel(number(last - 2)), channel(number(last - 1)));
        else
            setColor(0, 0, 0);
    }
}

void KAiImport::moveTo(int token)
{
    finishSubpath();
    if (token < 0) {
        m_current = QPointF();
        return;
    }
    m_current = pointAt(token);
    AiPathPoint start;
    start.x = m_current.x();
    start.y = m_current.y();
    m_points = {start};
}

void KAiImport::lineTo(int token)
{
    if (token < 0) {
        m_current = QPointF();
        return;
    }
    const QPointF p = pointAt(token);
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

void KAiImport::closeSubpath()
{
    if (m_points.isEmpty()) // nothing since the start of the file
        return;
    const QPointF start(m_points.first().x, m_points.first().y);
    // A single segment is not retraced: the laser would mark it twice.
    if (m_points.size() > 2 && QPointF(m_points.last().x, m_points.last().y) != start) {
        AiPathPoint point;
        point.x = start.x();
        point.y = start.y();
        point.kind = AiPathPoint::Straight;
        m_points.append(point);
    }
    if (m_points.size() > 1)
        m_current = start;
    finishSubpath();
}

void KAiImport::finishSubpath()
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
            m_finished.append(entity);
        }
    }
    AiPathPoint start;
    start.x = m_current.x();
    start.y = m_current.y();
    m_points = {start};
    m_pathMode = Nothing;
}

void KAiImport::paintPath(bool painted)
{
    finishSubpath();
    // A clipping path only bounds what is drawn after it; unless it is
    // painted too, it is nothing to mark.
    if (painted || !m_clip)
        for (const KEntityHandle &entity : qAsConst(m_finished))
            addEntity(entity);
    m_finished.clear();
    m_clip = false;
}

void KAiImport::flushPath()
{
    paintPath(false);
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
