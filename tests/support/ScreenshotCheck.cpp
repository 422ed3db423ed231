/*
 * Compares regions cut from window grabs with stored PNGs, and separately walks an item tree for
 * texts and fields that do not fit. On the picture side, check() either writes the reference or
 * hands over to compareOnly(), which returns an empty text on a match and otherwise saves two
 * pictures for inspection. On the layout side, overflowingCaptions() starts walkCaptions(), which
 * carries the limits that apply to an item down to its children and collects one line per finding.
 * Positions are compared in scene coordinates, with half a pixel of slack for rounding.
 */
#include "ScreenshotCheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetricsF>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

ScreenshotCheck::ScreenshotCheck(const QString &referenceDir, const QString &outputDir)
    : m_referenceDir(referenceDir), m_outputDir(outputDir)
{
}

QImage ScreenshotCheck::grab(QQuickWindow *window)
{
    // One fixed format lets two grabs be compared with == and their pixels be read as QRgb.
    return window->grabWindow().convertToFormat(QImage::Format_ARGB32);
}

QImage ScreenshotCheck::settledGrab(QQuickWindow *window)
{
    // qWait() keeps the event loop running, so paints already queued can happen before the first
    // grab.
    QTest::qWait(50);
    QImage last = grab(window);
    QElapsedTimer clock;
    clock.start();
    // Two equal grabs in a row, 80 ms apart, count as settled. The limit is tested only between
    // rounds, so the last round may end a little after 4000 ms.
    while (clock.elapsed() < 4000) {
        QTest::qWait(80);
        QImage next = grab(window);
        if (next == last)
            return next;
        last = std::move(next);
    }
    return last;
}

namespace {

QString describe(QQuickItem *text)
{
    QString path = text->property("text").toString().left(40);
    // The search begins at the item itself, so its own object name wins over that of an ancestor.
    for (QQuickItem *up = text; up; up = up->parentItem())
        if (!up->objectName().isEmpty())
            return QStringLiteral("\"%1\" in %2").arg(path, up->objectName());
    return QStringLiteral("\"%1\"").arg(path);
}

// A scroll view's bar across the orientation that always shows: only then
// can the operator tell that more lies beyond the view (a bar that shows
// while the mouse is over it hides a cut, and a mouse cannot drag the
// content of a scroll view).
bool showsBar(QQuickItem *view, Qt::Orientation orientation)
{
    const QList<QQuickItem *> children = view->childItems();
    // The first bar of the wanted orientation decides; a view without one counts as not showing
    // it.
    for (QQuickItem *child : children)
        if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == orientation)
            return child->isVisible() && child->property("policy").toInt() == Qt::ScrollBarAlwaysOn;
    return false;
}

// Whether content of the given extent beyond the item's own one is reached
// by scrolling: a list or plain flickable by dragging and the wheel, a scroll
// view only with its bar shown.
bool scrollsAcross(QQuickItem *flickable, Qt::Orientation orientation)
{
    const bool horizontal = orientation == Qt::Horizontal;
    const qreal content = flickable->property(horizontal ? "contentWidth" : "contentHeight").toReal();
    // Content that fits does not scroll, so its texts are still held to the view. With a width of
    // 300, content of 300.4 fits and 301 scrolls.
    if (content <= (horizontal ? flickable->width() : flickable->height()) + 0.5)
        return false;
    // A scroll view is the parent of its flickable, which is how it is told from a list or a plain
    // flickable.
    QQuickItem *view = flickable->parentItem();
    if (view && view->inherits("QQuickScrollView"))
        return showsBar(view, orientation);
    return true;
}

// The widest entry of a list choice wider than the room its field gives the
// shown text, or an empty text. Entries are the texts of a list model.
QString cutEntry(QQuickItem *combo)
{
    auto *field = combo->property("contentItem").value<QQuickItem *>();
    if (!field)
        return QString();
    // A padding property the field does not have reads as 0 and takes nothing off the room.
    const qreal room = field->width() - field->property("leftPadding").toReal()
                       - field->property("rightPadding").toReal();
    const QFontMetricsF metrics(combo->property("font").value<QFont>());
    QString widest;
    qreal widestWidth = 0;
    // A model that does not convert to a list yields no entries here, and so no finding.
    for (const QVariant &entry : combo->property("model").toList()) {
        const qreal width = metrics.horizontalAdvance(entry.toString());
        if (width > widestWidth) {
            widestWidth = width;
            widest = entry.toString();
        }
    }
    // In a room of 80, an entry 80.4 wide passes and one 81 wide is returned.
    return widestWidth > room + 0.5 ? widest : QString();
}

// Texts below such an item are measured against it, and not only against their own box.
bool isControl(QQuickItem *item)
{
    const QString name = item->objectName();
    return item->inherits("QQuickAbstractButton") || name.startsWith(QLatin1String("button_")) ||
           name.startsWith(QLatin1String("group_"));
}

// An item is checked against the limits of its ancestors first; only then are control, bounds and
// the scroll flags updated. They are passed by value, so a change reaches the item's children but
// not its siblings.
void walkCaptions(QQuickItem *item, QRectF bounds, bool scrollsX, bool scrollsY, QQuickItem *control,
                  QStringList &found)
{
    // Hiding an item or making it fully transparent does the same to its children, so the whole
    // branch is skipped.
    if (!item->isVisible() || item->opacity() == 0)
        return;
    if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
        const qreal width = item->property("contentWidth").toReal();
        const int align = item->property("horizontalAlignment").toInt();
        // Text wider than its box sticks out according to its alignment: 140 in a box of 100
        // starts at -20 when centred, at -40 when right-aligned and at 0 otherwise.
        const qreal left = (align & Qt::AlignHCenter)  ? (item->width() - width) / 2
                           : (align & Qt::AlignRight) ? item->width() - width
                                                      : 0;
        const qreal height = std::min(item->height(), item->property("contentHeight").toReal());
        const QRectF painted = item->mapRectToScene(QRectF(left, 0, width, height));
        // Each axis is tested only when asked for, so a direction that scrolls can be left out.
        auto outside = [&painted](const QRectF &r, bool acrossX, bool acrossY) {
            return (acrossX && (painted.left() < r.left() - 0.5 || painted.right() > r.right() + 0.5)) ||
                   (acrossY && (painted.top() < r.top() - 0.5 || painted.bottom() > r.bottom() + 0.5));
        };
        // The tests form one chain, so a text gives at most one finding, the first that applies.
        // An unwrapped text wider than its box is accepted inside a control as long as it stays
        // within the control's sides. A wrapMode of 0 means no wrapping.
        if (item->property("truncated").toBool())
            found << describe(item) + QStringLiteral(" is elided");
        else if (width > item->width() + 0.5 && !item->clip() && item->property("wrapMode").toInt() != 0)
            found << describe(item) + QStringLiteral(" does not fit its wrapped width");
        else if (width > item->width() + 0.5 && !control)
            found << describe(item) + QStringLiteral(" runs past its box into its neighbours");
        else if (control && outside(control->mapRectToScene(QRectF(0, 0, control->width(), control->height())),
                                    true, false))
            found << describe(item) + QStringLiteral(" runs past its control ") + control->objectName();
        else if (outside(bounds, !scrollsX, !scrollsY))
            found << describe(item) + QStringLiteral(" runs outside its window or view");
    }
    // An entry field reaches no further than its group box and its window.
    if ((item->inherits("QQuickTextInput") || item->inherits("QQuickComboBox")) && item->width() > 0) {
        // The frame of the field is measured and not its text, so an empty field is checked too.
        const QRectF field = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if ((!scrollsX && (field.left() < bounds.left() - 0.5 || field.right() > bounds.right() + 0.5))
            || (!scrollsY && (field.top() < bounds.top() - 0.5 || field.bottom() > bounds.bottom() + 0.5)))
            found << describe(item) + QStringLiteral(" is a field running outside its group or window");
    }
    // A list choice shows each of its entries whole.
    if (item->inherits("QQuickComboBox") && item->width() > 0) {
        const QString entry = cutEntry(item);
        if (!entry.isEmpty())
            found << QStringLiteral("the entry \"%1\" of the list %2 is cut")
                         .arg(entry, item->objectName().isEmpty() ? describe(item) : item->objectName());
    }
    // From here down the nearest control counts, replacing one set further up.
    if (isControl(item))
        control = item;
    // Intersecting can only shrink the bounds, so a nested box never loosens the limit of an outer
    // one.
    if (item->inherits("QQuickGroupBox"))
        bounds = bounds.intersected(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
    if (item->inherits("QQuickFlickable")) {
        const QRectF view = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // A flag set by an outer view stays set for everything below it, even inside an inner view
        // that does not scroll.
        scrollsX = scrollsX || scrollsAcross(item, Qt::Horizontal);
        scrollsY = scrollsY || scrollsAcross(item, Qt::Vertical);
        bounds = bounds.intersected(view);
    }
    for (QQuickItem *child : item->childItems())
        walkCaptions(child, bounds, scrollsX, scrollsY, control, found);
}

} // namespace

QStringList ScreenshotCheck::overflowingCaptions(QQuickItem *root, const QRectF &bounds)
{
    QStringList found;
    // The walk starts with no scrolling direction and no control, so the given bounds apply on
    // both axes until a view lifts one. Findings come parent first.
    walkCaptions(root, bounds, false, false, nullptr, found);
    return found;
}

bool ScreenshotCheck::updating()
{
    // Only the value 1 turns updating on; an unset variable or one that is not a number reads as
    // 0.
    return qEnvironmentVariableIntValue("VARNOK_UPDATE_SCREENSHOTS") == 1;
}

QString ScreenshotCheck::check(const QImage &shot, const QString &name, const QRect &region,
                               const Tolerance &tolerance) const
{
    if (!updating())
        return compareOnly(shot, name, region, tolerance);
    const QImage actual = shot.copy(region).convertToFormat(QImage::Format_ARGB32);
    // Saving does not create folders, so the reference folder is made first.
    QDir().mkpath(m_referenceDir);
    const QString path = QDir(m_referenceDir).filePath(name + QStringLiteral(".png"));
    if (!actual.save(path, "PNG"))
        return QStringLiteral("cannot write the reference %1").arg(path);
    return QString();
}

QString ScreenshotCheck::compareOnly(const QImage &shot, const QString &name, const QRect &region,
                                     const Tolerance &tolerance) const
{
    // Has to come before the copy: QImage::copy() fills the part outside the picture with
    // transparent pixels instead of failing.
    if (!shot.rect().contains(region))
        return QStringLiteral("%1: region %2,%3 %4x%5 lies outside the %6x%7 picture")
            .arg(name).arg(region.x()).arg(region.y()).arg(region.width()).arg(region.height())
            .arg(shot.width()).arg(shot.height());
    const QImage actual = shot.copy(region).convertToFormat(QImage::Format_ARGB32);
    const QString refPath = QDir(m_referenceDir).filePath(name + QStringLiteral(".png"));
    QImage reference;
    if (!reference.load(refPath))
        return QStringLiteral("%1: no reference picture %2 (VARNOK_UPDATE_SCREENSHOTS=1 writes it)")
            .arg(name, refPath);
    // The loaded PNG may have another pixel format, and the loop below reads both pictures as
    // 32-bit QRgb rows.
    reference = reference.convertToFormat(QImage::Format_ARGB32);

    QString verdict;
    QImage diff(actual.size(), QImage::Format_ARGB32);
    diff.fill(Qt::white);
    // The pixel loop relies on equal sizes, since it reads the reference with the coordinates of
    // the shot. On a size mismatch the difference picture stays white.
    if (reference.size() != actual.size()) {
        verdict = QStringLiteral("%1: size %2x%3, reference %4x%5")
                      .arg(name).arg(actual.width()).arg(actual.height())
                      .arg(reference.width()).arg(reference.height());
    } else {
        qint64 differing = 0;
        int worst = 0;
        for (int y = 0; y < actual.height(); ++y) {
            const QRgb *a = reinterpret_cast<const QRgb *>(actual.constScanLine(y));
            const QRgb *r = reinterpret_cast<const QRgb *>(reference.constScanLine(y));
            QRgb *d = reinterpret_cast<QRgb *>(diff.scanLine(y));
            for (int x = 0; x < actual.width(); ++x) {
                // The largest of the four channel differences counts, not their sum: (10, 20, 30)
                // against (10, 50, 32) with equal alpha gives 30.
                const int delta = std::max({std::abs(qRed(a[x]) - qRed(r[x])), std::abs(qGreen(a[x]) - qGreen(r[x])),
                                            std::abs(qBlue(a[x]) - qBlue(r[x])), std::abs(qAlpha(a[x]) - qAlpha(r[x]))});
                worst = std::max(worst, delta);
                if (delta > tolerance.perChannel) {
                    ++differing;
                    d[x] = qRgb(255, 0, 0);
                } else if (delta > 0) {
                    // Light red marks a difference within the tolerance; it is drawn but not
                    // counted.
                    d[x] = qRgb(255, 200, 200);
                }
            }
        }
        const qint64 total = qint64(actual.width()) * actual.height();
        const double share = total ? double(differing) / double(total) : 0.0;
        // A region of 100 x 50 has 5000 pixels, so the default share of 0.002 lets 10 of them
        // differ and fails at 11.
        if (share <= tolerance.maxDifferingShare)
            return QString();
        verdict = QStringLiteral("%1: %2 of %3 pixels differ by more than %4 (largest difference %5)")
                      .arg(name).arg(differing).arg(total).arg(tolerance.perChannel).arg(worst);
    }

    // Reached only after a failed comparison, so a match leaves no files. The names are fixed, so
    // the next failure of the same check overwrites these pictures.
    QDir().mkpath(m_outputDir);
    const QString actualPath = QDir(m_outputDir).filePath(name + QStringLiteral("-actual.png"));
    const QString diffPath = QDir(m_outputDir).filePath(name + QStringLiteral("-diff.png"));
    actual.save(actualPath, "PNG");
    diff.save(diffPath, "PNG");
    return verdict + QStringLiteral("; actual %1, difference %2, reference %3").arg(actualPath, diffPath, refPath);
}
