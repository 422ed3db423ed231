#include "editor/KImageView.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kMagenta = qRgb(0xff, 0, 0xff);

QImage filled(QRgb colour)
{
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

QImage paint(KImageView &view)
{
    QImage out(int(view.width()), int(view.height()), QImage::Format_RGB32);
    out.fill(kBlack);
    QPainter painter(&out);
    view.paint(&painter);
    return out;
}

int count(const QImage &img, const QRect &r, QRgb colour)
{
    int n = 0;
    const QRect c = r & img.rect();
    for (int y = c.top(); y <= c.bottom(); ++y)
        for (int x = c.left(); x <= c.right(); ++x)
            n += img.pixel(x, y) == colour ? 1 : 0;
    return n;
}

} // namespace

TEST(KImageView, DrawsTheImageWithACentreCross)
{
    KImageView view;
    view.setSize(QSizeF(200, 100));
    EXPECT_TRUE(view.image().isNull());
    EXPECT_EQ(count(paint(view), QRect(0, 0, 200, 100), kBlack), 200 * 100) << "nothing before the first image";

    const QRgb red = qRgb(0xff, 0, 0);
    view.drawImage(QRectF(20.6, 10.6, 100, 60), filled(red));
    const QImage out = paint(view);
    // Centre (70.6, 40.6) cut to (70, 40): 21 pixels each way.
    EXPECT_EQ(count(out, QRect(0, 40, 200, 1), kMagenta), 21);
    EXPECT_EQ(out.pixel(60, 40), kMagenta);
    EXPECT_EQ(out.pixel(80, 40), kMagenta);
    EXPECT_EQ(count(out, QRect(70, 0, 1, 100), kMagenta), 21);
    EXPECT_EQ(out.pixel(70, 30), kMagenta);
    EXPECT_EQ(out.pixel(70, 50), kMagenta);
    // The image fills its rectangle and nothing beside it.
    EXPECT_EQ(out.pixel(30, 20), red);
    EXPECT_EQ(out.pixel(115, 65), red);
    EXPECT_EQ(out.pixel(15, 40), kBlack);
    EXPECT_EQ(out.pixel(125, 40), kBlack);
}

TEST(KImageView, CrossCoordinatesAreCutTowardsZero)
{
    // Centre (-0.8, 20): cut towards zero the vertical stroke lies on column
    // 0, where rounding down would have put it off the item.
    KImageView view;
    view.setSize(QSizeF(100, 60));
    view.drawImage(QRectF(-60.8, -20, 120, 80), filled(qRgb(0, 0, 0xff)));
    const QImage out = paint(view);
    EXPECT_EQ(count(out, QRect(0, 0, 1, 60), kMagenta), 21);
    EXPECT_EQ(count(out, QRect(0, 20, 100, 1), kMagenta), 11);
}

TEST(KImageView, RectangleOutsideKeepsThePreviousImageAndPaintsNothing)
{
    KImageView view;
    view.setSize(QSizeF(200, 100));
    const QRgb red = qRgb(0xff, 0, 0);
    const QRgb blue = qRgb(0, 0, 0xff);
    view.drawImage(QRectF(10, 10, 50, 50), filled(red));

    view.drawImage(QRectF(300, 10, 50, 50), filled(blue));
    EXPECT_EQ(view.image().pixel(0, 0), red);
    EXPECT_EQ(view.targetRect(), QRectF(300, 10, 50, 50));
    EXPECT_EQ(count(paint(view), QRect(0, 0, 200, 100), kBlack), 200 * 100);

    // Grown over the rectangle, the item shows the image kept from before.
    view.setSize(QSizeF(400, 100));
    EXPECT_EQ(paint(view).pixel(310, 20), red);

    // The next rectangle inside takes its own image again.
    view.setSize(QSizeF(200, 100));
    const QRgb green = qRgb(0, 0xff, 0);
    view.drawImage(QRectF(100, 20, 40, 40), filled(green));
    const QImage out = paint(view);
    EXPECT_EQ(out.pixel(105, 25), green);
    EXPECT_EQ(out.pixel(120, 40), kMagenta);
    EXPECT_EQ(out.pixel(20, 20), kBlack);
}

// In a window: an empty layer has no node at all, and one that becomes empty
// leaves nothing of its last picture on screen.
TEST(KImageView, InAWindowAnEmptyLayerShowsNothingAndLeavesNothingBehind)
{
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(200, 100);
    KImageView view(window.contentItem());
    view.setSize(QSizeF(200, 100));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect whole(0, 0, 200, 100);
    // The first frames of a new window may not be ready to grab yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.grabWindow().isNull(); }, 5000));
    EXPECT_EQ(count(window.grabWindow(), whole, kBlack), 200 * 100);

    const QRgb red = qRgb(0xff, 0, 0);
    view.drawImage(QRectF(10, 10, 50, 50), filled(red));
    const QImage shown = window.grabWindow();
    EXPECT_EQ(shown.pixel(20, 20), red);
    EXPECT_EQ(shown.pixel(35, 35), kMagenta);

    view.drawImage(QRectF(300, 10, 50, 50), filled(red));
    EXPECT_EQ(count(window.grabWindow(), whole, kBlack), 200 * 100);
    view.drawImage(QRectF(100, 20, 40, 40), filled(red));
    EXPECT_EQ(window.grabWindow().pixel(105, 25), red);
}
