// The slots of the object list, the property panel and the selection-box
// handles of the marking back-end.

#include "process/KMarkAction.h"

#include "common/CLocaleFormat.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityBarcode.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityImage.h"
#include "entities/KEntityRectangle.h"
#include "entities/text/KEntityText.h"
#include "machineparams/CGlobalParameter.h"

#include <QJsonObject>
#include <QtDebug>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Panel pages by entity type, for types 0 to 12.
constexpr int kPageOfType[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
// Bounds the lookups by type, and is also the index of the extra "unknown" label that follows the
// labels of the known types.
constexpr int kTypeCount = int(sizeof(kPageOfType) / sizeof(kPageOfType[0]));

// Each value equals the entity type plus one, matching kPageOfType; 0 is left to mean no page.
enum Page { ArcPage = 5, CirclePage = 6, EllipsePage = 7, TextPage = 10, CodePage = 11, HatchPage = 12,
            RectanglePage = 13 };

// Format codes as the barcode parameters store them. The panel shows them as choice 0 for QR and 1
// for Data Matrix, so both directions need translating.
constexpr qint32 kQrCodeFormat = 8192;
constexpr qint32 kDataMatrixFormat = 128;

// Labels of the types 0 to 12, then the one of any other type.
std::array<QString, kTypeCount + 1> typeLabels()
{
    // The position in the list is the entity type, so the order must follow the type numbers. The
    // texts are looked up on each call and follow the translation installed at that time.
    return {KMarkAction::tr("点"),   KMarkAction::tr("直线"),   KMarkAction::tr("多段线"), KMarkAction::tr("样条曲线"),
            KMarkAction::tr("圆弧"), KMarkAction::tr("圆"),     KMarkAction::tr("椭圆"),   KMarkAction::tr("群组"),
            KMarkAction::tr("位图"), KMarkAction::tr("文字"),   KMarkAction::tr("条码"),   KMarkAction::tr("填充"),
            KMarkAction::tr("圆角矩形"), KMarkAction::tr("未知")};
}

// A shown length: printed with three decimals and read back.
double shownLength(double value)
{
    // For example 12.34567 is shown as 12.346.
    return parseDoubleC(formatC("%.3f", value).c_str());
}

// A shown angle: radians to degrees, three decimals.
double shownAngle(double radians)
{
    // One radian gives 57.296.
    return std::round(radians / M_PI * 180 * 1000) / 1000;
}

double toRadians(double degrees)
{
    return degrees / 180 * M_PI;
}

QString directionLabel(const KEntity &entity)
{
    return entity.isClockwise() ? KMarkAction::tr("顺时针") : KMarkAction::tr("逆时针");
}

} // namespace

// The row numbers that the order slots receive are 1-based positions in this list, not the
// entities' stored order numbers. Entities on the block layer are left out, so the two can differ.
QList<KEntityHandle> KMarkAction::listedEntities()
{
    const int frameLayer = CGlobalParameter::instance()->blockLayer;
    QList<KEntityHandle> listed = KDocumentManager::instance()->sortedEntities();
    listed.erase(std::remove_if(listed.begin(), listed.end(),
                                [frameLayer](const KEntityHandle &e) { return e->layer() == frameLayer; }),
                 listed.end());
    return listed;
}

void KMarkAction::getSortedProperty()
{
    // The canvas asks on every repaint request: a drawing unchanged since the
    // last walk gives its stored rows again, with the same signals.
    const KDocumentStamp stamp = KDocumentStamp::now();
    if (stamp != m_sortedStamp)
        refreshSortedList();
    setSelectModel(0);
    setSortedSelected(0);
    if (m_sortedEmpty) {
        // An empty drawing returns early and does not emit updateList.
        setModelEntities(0);
        return;
    }
    if (m_sortedSingle) {
        const int type = m_sortedSingle->type();
        // A type outside the table falls back to page 0, and fillPage() then has no case for it
        // either.
        setSelectModel(type >= 0 && type < kTypeCount ? kPageOfType[type] : 0);
        fillPage(*m_sortedSingle);
    }
    setSortedSelected(m_sortedSelectedCount);
    setModelEntities(m_sortedRows);
    emit updateList();
}

// Caches the rows, the selected count and the single selected entity for getSortedProperty(). Both
// ways out must store the stamp, or every later request would walk the drawing again.
void KMarkAction::refreshSortedList()
{
    KDocument *document = KDocumentManager::instance()->currentDocument();
    m_sortedSingle.reset();
    m_sortedSelectedCount = 0;
    m_sortedRows = 0;
    m_sortedEmpty = !document || document->topLevelCount() == 0;
    if (m_sortedEmpty) {
        // An emptied document leaves no rows and no page behind.
        setOrderLayerIndex({});
        setOrderType({});
        setOrderSelect({});
        m_sortedStamp = KDocumentStamp::now();
        return;
    }
    const int frameLayer = CGlobalParameter::instance()->blockLayer;
    const std::array<QString, kTypeCount + 1> labels = typeLabels();
    QList<int> layers;
    QStringList types;
    QList<bool> selects;
    types.reserve(document->topLevelCount());
    selects.reserve(document->topLevelCount());
    int selected = 0;
    KEntityHandle firstListed;
    // One walk in processing order over the index's own handles: the count of
    // selected entities, the rows and the one selected entity for the page.
    document->visitSorted([&](const KEntityHandle &e) {
        // The count is taken before the block layer is skipped, so it can exceed the listed rows.
        // If the only selected entity lies on the block layer, the count is 1 but firstListed
        // stays empty, and no page is shown.
        const bool selectable = isEntitySelectable(*e);
        selected += selectable ? 1 : 0;
        if (e->layer() == frameLayer)
            return;
        // Layers are collected for selected rows only, while types and selects get one entry per
        // row. With a selected row on layer 2 and an unselected one on layer 5, layers is {2} and
        // selects is {true, false}, so layers must not be indexed by row.
        if (selectable) {
            layers.append(e->layer());
            if (!firstListed)
                firstListed = e;
        }
        const int type = e->type();
        types.append(labels[std::size_t(type >= 0 && type < kTypeCount ? type : kTypeCount)]);
        selects.append(selectable);
    });
    m_sortedSelectedCount = selected;
    // Block-layer entities have already been skipped, so this is the number of rows, not of
    // top-level entities.
    m_sortedRows = types.size();
    if (selected == 1)
        m_sortedSingle = firstListed;
    setOrderLayerIndex(layers);
    setOrderType(types);
    setOrderSelect(selects);
    // The walk's renumbering is part of what it read.
    m_sortedStamp = KDocumentStamp::now();
}

// Writes only the display values of the entity's own type; those of the other pages keep what they
// last held.
void KMarkAction::fillPage(const KEntity &entity)
{
    switch (entity.type()) {
    case KEntity::Arc: {
        // value() yields 0 for a missing index, so a short parameter list shows zeros instead of
        // failing. The indexes are those rebuiltForPage() uses when it builds the entity again.
        const QList<double> p = entity.params();
        setArcRadiusDisplay(shownLength(p.value(2)));
        setArcStartAngleDisplay(shownAngle(p.value(3)));
        setArcEndAngleDisplay(shownAngle(p.value(4)));
        setArcClockwise(directionLabel(entity));
        break;
    }
    case KEntity::Circle:
        setCircleClockwise(directionLabel(entity));
        break;
    case KEntity::Ellipse: {
        const QList<double> p = entity.params();
        setEllipseStartAngleDisplay(shownAngle(p.value(5)));
        setEllipseEndAngleDisplay(shownAngle(p.value(6)));
        setEllipseClockwise(directionLabel(entity));
        break;
    }
    case KEntity::Text: {
        const QJsonObject json = entity.toJson();
        setFontStrDisplay(json.value(QStringLiteral("text")).toString());
        // The text field re-reads the shown text even when it is unchanged.
        emit fontStrDisplayChanged();
        setFontFamilyDisplay(json.value(QStringLiteral("fontName")).toString());
        setFontSpacingDisplay(shownLength(json.value(QStringLiteral("charSpace")).toDouble()));
        setFontAlignDisplay(json.value(QStringLiteral("alignment")).toInt());
        break;
    }
    case KEntity::Barcode: {
        const KBarcodeParams &p = static_cast<const KEntityBarcode &>(entity).barcodeParams();
        setCodeStrDisplay(p.text);
        setCodeWidthDisplay(shownLength(p.width));
        setCodeModeDisplay(p.cellMode);
        // A code in any other format leaves the shown format choice as it was.
        if (p.format == kQrCodeFormat)
            setCodeFormatDisplay(0);
        else if (p.format == kDataMatrixFormat)
            setCodeFormatDisplay(1);
        break;
    }
    case KEntity::Rectangle: {
        // Index 4 is the corner radius, 5 the start corner and 7 the rotation in radians. Index 6
        // is not shown here but is carried over when the rectangle is rebuilt.
        const QList<double> p = entity.params();
        setRectRotateAngleDisplay(shownAngle(p.value(7)));
        setRectAngleRadiusDisplay(shownLength(p.value(4)));
        setRectStartCornerIndexDisplay(int(p.value(5)));
        setRectClockwise(directionLabel(entity));
        break;
    }
    default:
        break;
    }
}

// Combines the moved copy with the values typed on the current page. Page and type must both
// match, because the page reflects the last refresh of the panel while the entity comes from the
// present selection; the type check is also what makes the downcasts below valid. With no match,
// or when a rebuild yields nothing, the moved copy is returned unchanged.
KEntityHandle KMarkAction::rebuiltForPage(const KEntityHandle &moved, const KEntityHandle &old, double dx, double dy)
{
    const int page = selectModel();
    const int type = moved->type();
    KEntityHandle fresh;
    if (page == ArcPage && type == KEntity::Arc) {
        const QList<double> p = moved->params();
        // Only the centre comes from the moved copy. The radius is the one from the panel, so
        // scaling shifts the centre without changing the size.
        fresh = KEntityHandle(new KEntityArc(p.value(0), p.value(1), arcRadius(), toRadians(arcStartAngle()),
                                             toRadians(arcEndAngle())));
        moved->copyAttributesTo(fresh);
        // The constructor is given no direction, so the new arc is compared with the moved one and
        // turned round when they differ; otherwise an edit could flip the marking direction.
        if (fresh->isClockwise() != moved->isClockwise())
            fresh = fresh->reversed();
    } else if (page == EllipsePage && type == KEntity::Ellipse) {
        const QList<double> p = moved->params();
        // The centre and the next three parameters keep the effect of the scaling; just the two
        // angles come from the panel.
        fresh = KEntityHandle(new KEntityEllipse(p.value(0), p.value(1), p.value(2), p.value(3), p.value(4),
                                                 toRadians(ellipseStartAngle()), toRadians(ellipseEndAngle())));
        moved->copyAttributesTo(fresh);
    } else if (page == TextPage && type == KEntity::Text) {
        QJsonObject json = moved->toJson();
        const QString text = fontStr();
        // An empty text field keeps the present text instead of blanking the entity.
        if (!text.isEmpty())
            json.insert(QStringLiteral("text"), text);
        json.insert(QStringLiteral("fontName"), fontFamily());
        json.insert(QStringLiteral("charSpace"), fontSpacing());
        json.insert(QStringLiteral("alignment"), fontAlign());
        // The parameters are set on the moved copy, not on the entity in the drawing, so the old
        // one stays intact for the undo step.
        auto *textEntity = static_cast<KEntityText *>(moved.data());
        textEntity->setTextParams(json);
        fresh = textEntity->clone();
    } else if (page == CodePage && type == KEntity::Barcode && old->type() == KEntity::Barcode) {
        // The code keeps its own centre: only the move applies, not the scale.
        const auto &oldCode = static_cast<const KEntityBarcode &>(*old);
        // Starts from the old entity, not the scaled copy. For a code centred at (10, 10), a scale
        // of 2 about the origin with dx 5 gives the centre (15, 10).
        KBarcodeParams p = oldCode.barcodeParams();
        const QString text = codeStr();
        if (!text.isEmpty())
            p.text = text;
        // Width and height share the single panel value, so the result is square.
        p.width = p.height = codeWidth();
        p.cellMode = codeMode();
        // Any choice other than 0 is stored as Data Matrix.
        p.format = codeFormat() == 0 ? kQrCodeFormat : kDataMatrixFormat;
        p.cx += dx;
        p.cy += dy;
        fresh = rebuiltCode(old, p);
        // Refused: the code stays as it was, unmoved.
        if (!fresh)
            return old;
    } else if (page == HatchPage && type == KEntity::Hatch) {
        fresh = rehatched(moved);
    } else if (page == RectanglePage && type == KEntity::Rectangle) {
        const QList<double> p = moved->params();
        // The first four parameters and the flag at index 6 come from the moved copy; the corner
        // radius, start corner and rotation are the panel's.
        fresh = KEntityHandle(new KEntityRectangle(p.value(0), p.value(1), p.value(2), p.value(3), rectAngleRadius(),
                                                   rectStartCornerIndex(), p.value(6) != 0,
                                                   toRadians(rectRotateAngle())));
        moved->copyAttributesTo(fresh);
    }
    return fresh ? fresh : moved;
}

// Scales the selection about pt first and then shifts it. With pt at the origin, sx 2 and dx 5, a
// point at x = 10 lands on 25; shifting first would give 30. The result is pushed as one command,
// so the whole selection is undone together.
void KMarkAction::settingEntity(QPointF pt, double sx, double sy, double dx, double dy)
{
    KDocumentManager *documents = KDocumentManager::instance();
    const QList<KEntityHandle> selection = documents->selectedEntities();
    if (selection.isEmpty())
        return;
    // A size typed as 0 (or an empty field) would flatten the selection into
    // entities without extent; such an edit is not made.
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(dx) || !std::isfinite(dy) || sx == 0 || sy == 0)
        return;
    const int page = selectModel();
    // Pages not named here, such as the circle's, and page 0 get the plain scale and move, and
    // their command carries an empty text.
    const bool pageEdit = page == ArcPage || page == EllipsePage || page == TextPage || page == CodePage
        || page == HatchPage || page == RectanglePage;
    QList<KEntityHandle> newList;
    newList.reserve(selection.size());
    for (const KEntityHandle &e : selection) {
        KEntityHandle moved = e->scaled(pt, sx, sy)->translated(dx, dy);
        // One entry is added for each selected entity in the same order, so old and new lists
        // match by index. A refused barcode puts the old handle itself in its place.
        newList.append(pageEdit ? rebuiltForPage(moved, e, dx, dy) : moved);
    }
    KActionDispatch::instance()->push(
        new KModifyEntityCommand(documents->selectedEntities(), newList, pageEdit ? tr("编辑") : QString()));
    KDrawingView::instance()->notifyUpdate();
    emit updateList();
}

// Applies the panel's image settings to each selected image through a new entity, leaving the old
// one untouched for undo. Selected entities of other types are skipped and stay out of the
// command.
void KMarkAction::settingImage()
{
    QList<KEntityHandle> oldList;
    QList<KEntityHandle> newList;
    for (const KEntityHandle &e : KDocumentManager::instance()->selectedEntities()) {
        if (e->type() != KEntity::Image)
            continue;
        KEntityImage::Record record = static_cast<const KEntityImage &>(*e).record();
        record.invert = imageInvert();
        record.greyScale = imageGreyScale();
        record.flipHori = imageFlipHori();
        record.flipVert = imageFlipVert();
        // The plain pointer is kept beside the handle because setImageParams is called on the
        // image type, while the handle refers to the base entity.
        auto *image = new KEntityImage(record);
        KEntityHandle fresh(image);
        image->setImageParams(QJsonObject{{QStringLiteral("fixed"), imageFixed()},
                                          {QStringLiteral("horiRes"), imageHoriRes()},
                                          {QStringLiteral("vertRes"), imageVertRes()}});
        e->copyAttributesTo(fresh);
        oldList.append(e);
        newList.append(fresh);
    }
    // Without an image in the selection no empty undo step is pushed, though the view is still
    // told to update.
    if (!oldList.isEmpty())
        KActionDispatch::instance()->push(new KModifyEntityCommand(oldList, newList, QString()));
    KDrawingView::instance()->notifyUpdate();
}

// Hit test for the nine handles of the selection box, in drawing coordinates with y pointing up. A
// hit stores the handle's name, which selectBoxScale() reads later, so this must run first in a
// drag.
bool KMarkAction::drawContains(QPointF p1)
{
    const QRectF box = KActionDispatch::instance()->getSelectedBox();
    const double factor = KDrawingView::instance()->factor();
    // Dividing by the view's factor keeps handle size and gap steady on screen. At factor 2 a
    // handle is 5 units wide and sits 3.5 units off the box; for a box from (0, 0) to (100, 50),
    // "cRight" covers x 103.5 to 108.5 and y 22.5 to 27.5.
    const double s = 10 / factor;
    const double g = 7 / factor;
    const double x = box.x();
    const double y = box.y();
    const double w = box.width();
    const double h = box.height();
    const struct
    {
        const char *name;
        double left;
        double bottom;
    } handles[] = {
        {"center", x + w / 2 - s / 2, y + h / 2 - s / 2}, {"leftBottom", x - s - g, y - s - g},
        {"rightBottom", x + w + g, y - s - g},            {"cBottom", x + w / 2 - s / 2, y - s - g},
        {"cLeft", x - s - g, y + h / 2 - s / 2},          {"cRight", x + w + g, y + h / 2 - s / 2},
        {"leftTop", x - s - g, y + h + g},                {"rightTop", x + w + g, y + h + g},
        {"cTop", x + w / 2 - s / 2, y + h + g},
    };
    // The squares do not overlap even for a box without extent, since the middle ones reach 5 /
    // factor from the centre and the outer ones begin at 7 / factor. The order of the table
    // therefore does not affect the result.
    for (const auto &handle : handles) {
        if (p1.x() >= handle.left && p1.x() <= handle.left + s && p1.y() >= handle.bottom
            && p1.y() <= handle.bottom + s) {
            setCurSelectContains(QString::fromLatin1(handle.name));
            return true;
        }
    }
    // A miss leaves the last stored handle name in place, so callers must go by the return value.
    return false;
}

// Only computes the shifted box, for instance for a preview; no entity is changed.
QRectF KMarkAction::selectBoxTranslated(double dx, double dy)
{
    return KActionDispatch::instance()->getSelectedBox().translated(dx, dy);
}

// Moves just the edges that the stored handle touches and keeps the opposite ones fixed. Dragging
// "rightTop" by (10, -5) turns a box of 100 by 50 at the origin into 110 by 45 at the origin. Like
// the translated box, this is a result only and edits nothing.
QRectF KMarkAction::selectBoxScale(double dx, double dy)
{
    const QRectF box = KActionDispatch::instance()->getSelectedBox();
    double left = box.x();
    double bottom = box.y();
    double right = box.x() + box.width();
    double top = box.y() + box.height();
    const QString handle = curSelectContains();
    if (handle == QLatin1String("leftBottom")) {
        left += dx;
        bottom += dy;
    } else if (handle == QLatin1String("rightBottom")) {
        right += dx;
        bottom += dy;
    } else if (handle == QLatin1String("cBottom")) {
        bottom += dy;
    } else if (handle == QLatin1String("cLeft")) {
        left += dx;
    } else if (handle == QLatin1String("cRight")) {
        right += dx;
    } else if (handle == QLatin1String("leftTop")) {
        left += dx;
        top += dy;
    } else if (handle == QLatin1String("rightTop")) {
        right += dx;
        top += dy;
    } else if (handle == QLatin1String("cTop")) {
        top += dy;
    } else {
        // The "center" handle, or no stored handle, does not resize.
        return box;
    }
    // The size is not normalised: dragging the left edge of a 100 wide box by 120 gives a width of
    // -20, with x to the right of the fixed edge.
    return QRectF(left, bottom, right - left, top - bottom);
}

// Moves a row, counted from 1, to another place in the list. With entities A, B, C numbered 3, 5,
// 8, moving row 3 to 1 gives C, A, B the numbers 3, 5, 8. Block-layer entities are not in the list
// and keep their numbers. The numbers are set directly, with no undo command pushed.
void KMarkAction::moveListedRow(int row, int target)
{
    QList<KEntityHandle> rows = listedEntities();
    // This check also covers the ends for the callers: moving the first row up asks for target 0,
    // and moving the last one down asks for size + 1; both do nothing.
    if (row < 1 || row > rows.size() || target < 1 || target > rows.size() || target == row)
        return;
    // The listed numbers stay where they are; the entities move among them.
    QList<int> numbers;
    numbers.reserve(rows.size());
    for (const KEntityHandle &e : rows)
        numbers.append(e->order());
    // The numbers must be collected before this move, since afterwards they would travel with
    // their entities and nothing would change.
    rows.move(row - 1, target - 1);
    for (int i = 0; i < rows.size(); ++i)
        rows.at(i)->setOrder(numbers.at(i));
    KActionDispatch::instance()->noteDrawingChanged();
    KDrawingView::instance()->notifyUpdate();
}

// Makes one listed row the selection. The argument is a row position, which is first turned into
// the entity's stored number; every listed entity with another number is deselected. Entities on
// the block layer are not visited and keep their flag.
void KMarkAction::orderSetSelected(int order)
{
    const QList<KEntityHandle> rows = listedEntities();
    if (order < 1 || order > rows.size())
        return;
    const int number = rows.at(order - 1)->order();
    for (const KEntityHandle &e : rows)
        e->setFlag(KEntity::Selected, e->order() == number);
    KDrawingView::instance()->notifyUpdate();
}

void KMarkAction::orderMoveTop(int order)
{
    moveListedRow(order, 1);
}

void KMarkAction::orderMoveUp(int order)
{
    moveListedRow(order, order - 1);
}

void KMarkAction::orderMoveDown(int order)
{
    moveListedRow(order, order + 1);
}

void KMarkAction::orderMoveBottom(int order)
{
    // The list size is the last valid row. For an empty list the target is 0, which
    // moveListedRow() refuses.
    moveListedRow(order, listedEntities().size());
}
