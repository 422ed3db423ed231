// The text and code fields of the marking screens and the slots that add and
// edit texts, codes and groups on the current document.

#include "process/KMarkAction.h"

#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityBarcode.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntitySpline.h"
#include "entities/text/KEntityText.h"

#include <QDebug>
#include <QMutexLocker>

#include <cmath>

namespace {

// zxing-cpp's format bits of the two codes the dialog offers.
constexpr qint32 kQrCodeFormat = 8192;
constexpr qint32 kDataMatrixFormat = 128;

// Index 0 gives 8192; every other index, 1 or a negative one alike, gives 128, so the result is
// one of the two formats whatever the field holds.
qint32 barcodeFormat(int codeFormat)
{
    return codeFormat == 0 ? kQrCodeFormat : kDataMatrixFormat;
}

} // namespace

// --- fields ---

template <typename T>
void KMarkAction::assign(T &member, T value, void (KMarkAction::*changed)())
{
    // Decided at compile time: the int fields skip the test, as only a floating value can be NaN
    // or infinite.
    if constexpr (std::is_floating_point<T>::value) {
        // A field that does not parse reaches here as NaN: keep the old value.
        if (!std::isfinite(value))
            return;
    }
    // An equal value ends here without a signal, which also stops a bound field that writes back
    // what it was just told from going round in a loop.
    if (member == value)
        return;
    member = value;
    // The member is stored first, so a slot that reads the field during the signal gets the new
    // value.
    emit(this->*changed)();
}

// The string counterpart of assign. Compare and store happen under one lock, so no other thread
// can change the string between the two.
void KMarkAction::assignText(QMutex &mutex, QString &member, const QString &value, void (KMarkAction::*changed)())
{
    {
        QMutexLocker lock(&mutex);
        if (member == value)
            return;
        member = value;
    }
    // Sent after the inner block has released the mutex: a directly connected slot may call the
    // getter, which locks the same mutex and would wait for ever if it were still held here.
    emit(this->*changed)();
}

QString KMarkAction::fontStr() const
{
    // The copy to return is made while the lock is held, so the caller can go on using it after
    // another thread sets a new text.
    QMutexLocker lock(&m_fontStrMutex);
    return m_fontStr;
}

void KMarkAction::setFontStr(const QString &value)
{
    assignText(m_fontStrMutex, m_fontStr, value, &KMarkAction::fontStrChanged);
}

QString KMarkAction::fontFamily() const
{
    QMutexLocker lock(&m_fontFamilyMutex);
    return m_fontFamily;
}

void KMarkAction::setFontFamily(const QString &value)
{
    assignText(m_fontFamilyMutex, m_fontFamily, value, &KMarkAction::fontFamilyChanged);
}

QString KMarkAction::codeStr() const
{
    QMutexLocker lock(&m_codeStrMutex);
    return m_codeStr;
}

void KMarkAction::setCodeStr(const QString &value)
{
    assignText(m_codeStrMutex, m_codeStr, value, &KMarkAction::codeStrChanged);
}

// The numeric fields go through assign and take no mutex, unlike the three strings above. For the
// double ones a NaN or infinite input changes nothing and sends no signal.
void KMarkAction::setFontSpacing(double value) { assign(m_fontSpacing, value, &KMarkAction::fontSpacingChanged); }
void KMarkAction::setFontHeight(double value) { assign(m_fontHeight, value, &KMarkAction::fontHeightChanged); }
void KMarkAction::setFontWidth(double value) { assign(m_fontWidth, value, &KMarkAction::fontWidthChanged); }
void KMarkAction::setFontX(double value) { assign(m_fontX, value, &KMarkAction::fontXChanged); }
void KMarkAction::setFontY(double value) { assign(m_fontY, value, &KMarkAction::fontYChanged); }
void KMarkAction::setFontAlign(int value) { assign(m_fontAlign, value, &KMarkAction::fontAlignChanged); }
void KMarkAction::setCodeFormat(int value) { assign(m_codeFormat, value, &KMarkAction::codeFormatChanged); }
void KMarkAction::setCodeMode(int value) { assign(m_codeMode, value, &KMarkAction::codeModeChanged); }
void KMarkAction::setCodeWidth(double value) { assign(m_codeWidth, value, &KMarkAction::codeWidthChanged); }
void KMarkAction::setCodeCenterX(double value) { assign(m_codeCenterX, value, &KMarkAction::codeCenterXChanged); }
void KMarkAction::setCodeCenterY(double value) { assign(m_codeCenterY, value, &KMarkAction::codeCenterYChanged); }

// --- adding ---

void KMarkAction::placeNewEntity(const KEntityHandle &entity)
{
    // The shared last step of drawText, drawQrcode and composeGroupEntity. Flag, layer and order
    // are set before the push, so the command already holds the finished entity.
    KActionDispatch *dispatch = KActionDispatch::instance();
    entity->setFlag(KEntity::Selected, true);
    const QList<bool> visible = dispatch->layerVisible();
    // The first visible layer from 1 up is taken; layer 0 is passed over even if it is visible.
    // With layers 0 and 2 visible and 1 hidden the entity goes to 2. If none qualifies it keeps
    // the layer it was built with.
    for (int i = 1; i < visible.size() && i <= int(KEntity::LayerMask); ++i) {
        if (visible.at(i)) {
            entity->setLayer(i);
            break;
        }
    }
    // Counted before the push, so the entity itself is not in the count: with 4 top-level entities
    // it becomes number 5, after all the others.
    entity->setOrder(KDocumentManager::instance()->topLevelCount() + 1);
    // The list of old entities is empty, which makes this command a pure addition.
    dispatch->push(new KModifyEntityCommand({}, {entity}, QString()));
    emit KDrawingView::instance()->notifyDrawInfo(tr("完成"));
}

void KMarkAction::drawText()
{
    KTextFields f;
    // Read once under the lock and then tested, so the text that was found not empty is the text
    // that gets built. An empty field adds nothing.
    f.text = fontStr();
    if (f.text.isEmpty())
        return;
    f.fontName = fontFamily();
    f.alignment = m_fontAlign;
    f.x = m_fontX;
    f.y = m_fontY;
    f.charHeightScale = m_fontHeight;
    f.charWidthScale = m_fontWidth;
    f.charSpace = m_fontSpacing;
    // From here on the values are constants and not fields: every text added here starts straight,
    // unrotated and unmirrored, and is not laid along a path or circle.
    f.polygon = QPolygonF();
    f.path.txtDirection = 0;
    f.path.firstTxtLength = 0;
    f.path.txtUpOrDown = true;
    f.path.isReverse = false;
    f.path.baselineType = 1;
    f.path.baseLineOffset = 0;
    f.fontType = 0;
    f.fontArrangeWay = 0;
    f.arcTextRadius = 5.0;
    f.arcRadian = 5.0;
    f.arcStartRadian = 0;
    f.fontLineSpace = 1.0;
    f.isTextPath = false;
    f.isCirPath = false;
    f.rotateAngle = 0;
    f.backward = false;
    f.upsideDown = false;
    placeNewEntity(KEntityHandle(new KEntityText(f)));
}

void KMarkAction::drawQrcode()
{
    KBarcodeParams p;
    p.text = codeStr();
    p.format = barcodeFormat(m_codeFormat);
    p.charset = QStringLiteral("UTF-8");
    p.cx = m_codeCenterX;
    p.cy = m_codeCenterY;
    // The one width field gives both sides, so the code's box is square; editQrcode does the same.
    p.width = m_codeWidth;
    p.height = m_codeWidth;
    p.eccLevel = -1;
    p.margin = 0;
    p.inverted = false;
    p.version = 0;
    p.mask = -1;
    p.cellMode = m_codeMode;
    p.cellGeomSize = 0.1;
    p.cellGeomNumber = 10;
    p.deleteCenter = false;
    p.deleteCenterX = 0;
    p.deleteCenterY = 0;
    p.transform = QTransform();
    auto *code = new KEntityBarcode(p);
    // The handle takes the new code over before the check, so the early return below needs no
    // delete. The plain pointer stays for the barcode's own methods.
    const KEntityHandle handle(code);
    // The builder's stand-in for a code it could not encode is a crossed box:
    // never let that reach the part.
    if (code->isEncodingFailed()) {
        qWarning().noquote() << tr("条码生成失败：") + p.text;
        // Leaves before placeNewEntity, so a failed code touches neither the document nor the undo
        // stack.
        return;
    }
    placeNewEntity(handle);
}

// Cuts the path at each move-to, makes a spline of every piece and adds them all as one group. A
// path of move, line, move, curve gives a group of two splines.
void KMarkAction::composeGroupEntity(const QPainterPath &path)
{
    QList<KEntityHandle> pieces;
    QPainterPath piece;
    auto closePiece = [&]() {
        // A move-to on its own draws nothing.
        if (piece.elementCount() > 1)
            pieces.append(KEntityHandle(new KEntitySpline(piece)));
        // Reset even when the piece was too short to keep, or a lone move-to would be carried into
        // the next piece.
        piece = QPainterPath();
    };
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            closePiece();
            piece.moveTo(e);
            break;
        case QPainterPath::LineToElement:
            piece.lineTo(e);
            break;
        case QPainterPath::CurveToElement:
            // A cubic takes three elements: the curve-to with the first control point, then two
            // data elements. With the curve at i = 1, elements 2 and 3 are read, i becomes 3 and
            // the loop goes on at 4. The test keeps a path that ends too early from being read
            // past its end.
            if (i + 2 < n) {
                piece.cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break; // consumed with its curve-to
        }
    }
    // The last piece has no move-to after it to close it, so it is closed here.
    closePiece();
    if (pieces.isEmpty())
        return;
    placeNewEntity(KEntityHandle(new KEntityGroup(pieces)));
}

// --- editing the selection ---

void KMarkAction::editText()
{
    const QList<KEntityHandle> selection = KDocumentManager::instance()->selectedEntities();
    const QString text = fontStr();
    QList<KEntityHandle> edited;
    // One entry is appended for each selected entity, so the edited list has the same length and
    // order as the selection.
    edited.reserve(selection.size());
    for (const KEntityHandle &e : selection) {
        if (e->type() != KEntity::Text) {
            edited.append(e);
            continue;
        }
        // Starting from the entity's own record keeps every setting that is not overwritten below.
        QJsonObject json = e->toJson();
        // An empty text field leaves each entity its own string, so several different texts can be
        // restyled in one go. The other fields have no such exception: x and y, for instance, are
        // set on every selected text.
        if (!text.isEmpty())
            json.insert(QStringLiteral("text"), text);
        json.insert(QStringLiteral("fontName"), fontFamily());
        json.insert(QStringLiteral("charSpace"), m_fontSpacing);
        json.insert(QStringLiteral("alignment"), m_fontAlign);
        json.insert(QStringLiteral("charHeightScale"), m_fontHeight);
        json.insert(QStringLiteral("charWidthScale"), m_fontWidth);
        json.insert(QStringLiteral("x"), m_fontX);
        json.insert(QStringLiteral("y"), m_fontY);
        // The edit is made on a clone, since the entity in the selection goes into the command as
        // the old state and must stay as it was.
        const KEntityHandle copy = e->clone();
        static_cast<KEntityText *>(copy.data())->setTextParams(json);
        // setTextParams keeps the old outlines; a clone lays the text out anew.
        edited.append(copy->clone());
    }
    KActionDispatch::instance()->push(new KModifyEntityCommand(selection, edited, tr("编辑")));
    emit KDrawingView::instance()->notifyUpdate();
}

// Builds a new code from the parameters and moves the old one's attributes, layer and fill
// settings over to it. The old entity is only read. A null handle means the parameters could not
// be encoded; the caller must check for it. The old entity must be a barcode, as it is cast
// without a test.
KEntityHandle KMarkAction::rebuiltCode(const KEntityHandle &old, const KBarcodeParams &params)
{
    auto *code = new KEntityBarcode(params);
    const KEntityHandle handle(code);
    if (code->isEncodingFailed()) {
        qWarning().noquote() << tr("条码生成失败：") + params.text;
        return KEntityHandle();
    }
    old->copyAttributesTo(handle);
    code->setLayer(old->layer());
    // The fill passes belong to the code as much as its record does.
    const auto &oldCode = static_cast<const KEntityBarcode &>(*old);
    code->hatchEnableContour = oldCode.hatchEnableContour;
    code->hatchContourFirst = oldCode.hatchContourFirst;
    const QList<KHatchParam> sets = oldCode.hatchParams();
    for (int i = 0; i < sets.size(); ++i)
        code->setHatchParam(i, sets.at(i));
    // Comes last: the contour switches and all the sets must be in place before the fill is worked
    // out from them.
    code->updateHatch();
    return handle;
}

void KMarkAction::editQrcode()
{
    const QList<KEntityHandle> selection = KDocumentManager::instance()->selectedEntities();
    const QString text = codeStr();
    QList<KEntityHandle> edited;
    edited.reserve(selection.size());
    for (const KEntityHandle &e : selection) {
        if (e->type() != KEntity::Barcode) {
            edited.append(e);
            continue;
        }
        const auto *old = static_cast<const KEntityBarcode *>(e.data());
        // Taken from the old code, so what is not overwritten below, such as the charset, error
        // correction level and margin, survives the edit. drawQrcode sets these to constants
        // instead.
        KBarcodeParams p = old->barcodeParams();
        p.text = text;
        p.cx = m_codeCenterX;
        p.cy = m_codeCenterY;
        p.width = m_codeWidth;
        p.height = m_codeWidth;
        p.cellMode = m_codeMode;
        p.format = barcodeFormat(m_codeFormat);
        const KEntityHandle code = rebuiltCode(e, p);
        // If the new code could not be encoded, the old entity takes its own place in the list and
        // so stays in the drawing unchanged.
        edited.append(code ? code : e);
    }
    KActionDispatch::instance()->push(new KModifyEntityCommand(selection, edited, tr("编辑")));
    emit KDrawingView::instance()->notifyUpdate();
}

void KMarkAction::vertexReversed()
{
    const QList<KEntityHandle> selection = KDocumentManager::instance()->selectedEntities();
    QList<KEntityHandle> reversed;
    reversed.reserve(selection.size());
    for (const KEntityHandle &e : selection)
        reversed.append(e->reversed());
    KActionDispatch *dispatch = KActionDispatch::instance();
    // One command covers the whole selection, so a single undo step turns every entity back.
    dispatch->push(new KModifyEntityCommand(selection, reversed, tr("编辑")));
    qInfo().noquote() << tr("顶点反序");
    dispatch->reset();
}

void KMarkAction::getVerts()
{
    qint64 count = 0;
    for (const KEntityHandle &e : KDocumentManager::instance()->selectedEntities()) {
        // Entities of other types add nothing to the sum, and neither do polylines inside a
        // selected group, as groups are not opened here.
        if (e->type() != KEntity::Polyline)
            continue;
        count += static_cast<const KEntityPolyline *>(e.data())->vertices().size();
        // A closed polyline repeats its first vertex at the end.
        if (e->isClosed())
            --count;
    }
    qInfo().noquote() << tr("顶点数:") + QLatin1Char(' ') + QString::number(count);
}
