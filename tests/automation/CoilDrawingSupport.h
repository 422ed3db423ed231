#pragma once

// Helpers of the coil drawing tests: a rectangle drawing, the extent of the
// job, the marks the locator holds, a job tagged with marks and a drawing the
// reader refuses.

#include "documents/KDocumentManager.h"
#include "entities/KEntityCircle.h"
#include "vision/CMarkLocatorAction.h"

#include "tests/documents/DxfTestSupport.h"
#include "VarnokTest.h"

#include <QFile>
#include <QRectF>

#include <gtest/gtest.h>

namespace CoilDrawingTest {

// A rectangle of w x h mm with its lower-left corner at (20, 30), written by
// ezdxf into the work folder.
inline QString rectangleDrawing(const QString &name, double w, double h)
{
    const QString path = VarnokTest::workDir() + QLatin1Char('/') + name;
    DxfTest::python(QStringLiteral("doc = ezdxf.new('R2000')\n"
                                   "doc.modelspace().add_lwpolyline([(20, 30), (%1, 30), (%1, %2), (20, %2)], "
                                   "close=True)\n"
                                   "doc.saveas('%3')\n")
                        .arg(20 + w)
                        .arg(30 + h)
                        .arg(path)
                        .toUtf8());
    EXPECT_TRUE(QFile::exists(path));
    return path;
}

inline QRectF jobBox()
{
    QRectF box;
    for (const KEntityHandle &e : KDocumentManager::instance()->allEntities())
        box = box.isNull() ? e->boundingRect() : box.united(e->boundingRect());
    return box;
}

inline int markCount()
{
    int count = 0;
    for (const MarkModule &module : CMarkLocatorAction::instance()->modules)
        count += module.markCount;
    return count;
}

// Two circles on layer 0 tagged as marks 0 and 1 at y, 100 mm apart from
// x, added to the job and taken into the locator.
inline QList<KEntityHandle> addTaggedMarks(double x, double y)
{
    QList<KEntityHandle> marks;
    for (int k = 0; k < 2; ++k) {
        const KEntityHandle mark(new KEntityCircle(x + 100 * k, y, 2, 0, false));
        mark->setLayer(0);
        mark->setUsrExt({{QStringLiteral("MarkAdd"), 1}, {QStringLiteral("IndexPos"), k}});
        KDocumentManager::instance()->addEntity(mark);
        marks << mark;
    }
    CMarkLocatorAction::instance()->loadMarkPoint();
    return marks;
}

// A hostile drawing: a few bytes that ask for two million circles through
// an array insert; the reader refuses it.
inline QString brokenDrawing(const QString &name)
{
    const QString path = VarnokTest::workDir() + QLatin1Char('/') + name;
    DxfTest::python(QStringLiteral("doc = ezdxf.new('R2000')\n"
                                   "doc.blocks.new('B').add_circle((0, 0), 1)\n"
                                   "doc.modelspace().add_blockref('B', (0, 0)).grid(size=(2000, 1000), "
                                   "spacing=(3, 3))\n"
                                   "doc.saveas('%1')\n")
                        .arg(path)
                        .toUtf8());
    EXPECT_TRUE(QFile::exists(path));
    return path;
}

} // namespace CoilDrawingTest
