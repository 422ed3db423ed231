/*
 * Stores a text item and caches the outlines made from it. The constructor and setText both bring
 * line feeds into the inline code form and mark the cache stale; toPainterPaths then calls the
 * hook, renders through KDxfTextRender and keeps the result together with its flag. The hook is
 * shared by all items and guarded by a mutex, while the items themselves carry no lock.
 */
#include "entities/dxftext/KTextBaseData.h"

#include "entities/dxftext/KDxfTextRender.h"

#include <QMutex>

namespace {
QMutex s_hookMutex;
std::function<void(const KTextBaseData &)> s_hook;
} // namespace

KTextBaseData::KTextBaseData() = default;

KTextBaseData::KTextBaseData(const QPointF &insertionPoint, const QPointF &alignmentPoint, double height,
                             double referenceWidth, int verticalAlignment, int horizontalAlignment,
                             int drawingDirection, int lineSpacingStyle, double lineSpacingFactor,
                             const QString &text, const QString &fontName, bool bold, bool italic,
                             double rotation, bool singleLine)
    : m_insertionPoint(insertionPoint),
      m_alignmentPoint(alignmentPoint),
      m_height(height),
      m_referenceWidth(referenceWidth),
      m_verticalAlignment(verticalAlignment),
      m_horizontalAlignment(horizontalAlignment),
      m_drawingDirection(drawingDirection),
      m_lineSpacingStyle(lineSpacingStyle),
      m_lineSpacingFactor(lineSpacingFactor),
      m_fontName(fontName),
      m_rotation(rotation),
      m_flags((bold ? Bold : 0u) | (italic ? Italic : 0u) | (singleLine ? SingleLine : 0u))
{
    setText(text);
}

// A copy takes the cached outlines and their state along, so copying a rendered text causes no new
// render.
KTextBaseData::KTextBaseData(const KTextBaseData &other) = default;
KTextBaseData &KTextBaseData::operator=(const KTextBaseData &other) = default;
KTextBaseData::~KTextBaseData() = default;

bool KTextBaseData::isValid() const
{
    // An empty string that is not null still counts as valid.
    return !m_text.isNull();
}

QList<KPainterPath> KTextBaseData::reserved1() const { return {}; }
QList<KPainterPath> KTextBaseData::reserved2() const { return {}; }
QList<KPainterPath> KTextBaseData::reserved3() const { return {}; }
QList<KPainterPath> KTextBaseData::reserved4() const { return {}; }

QString KTextBaseData::text() const
{
    return m_text;
}

QString KTextBaseData::escapedText(bool escapeNonAscii) const
{
    if (!escapeNonAscii)
        return m_text;
    QString out;
    out.reserve(m_text.size());
    // Works per UTF-16 unit: U+00E9 becomes \U+00e9, and a character above U+FFFF becomes two
    // escapes.
    for (const QChar c : m_text) {
        if (c.unicode() < 128)
            out.append(c);
        else
            out.append(QStringLiteral("\\U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
    }
    return out;
}

void KTextBaseData::setText(const QString &text)
{
    if (text.contains(QLatin1Char('\n'))) {
        QString t = text;
        t.replace(QLatin1Char('\n'), QStringLiteral("\\P"));
        m_text = t;
    } else {
        m_text = text;
    }
    m_dirty = true;
}

QList<KPainterPath> KTextBaseData::toPainterPaths(bool flag, double)
{
    // Only the last result is kept: calls with false, true, false render three times, while false,
    // false renders once.
    if (m_dirty || flag != m_renderedFlag) {
        {
            // The hook runs with the mutex held, so it must not call setRenderHook or render
            // another text.
            QMutexLocker lock(&s_hookMutex);
            if (s_hook)
                s_hook(*this);
        }
        KDxfTextRender render(*this, flag);
        m_paths = render.paths();
        m_dirty = false;
        m_renderedFlag = flag;
    }
    return m_paths;
}

void KTextBaseData::setRenderHook(std::function<void(const KTextBaseData &)> hook)
{
    QMutexLocker lock(&s_hookMutex);
    s_hook = std::move(hook);
}
