// The file preview on the published engine: a QML document moves it into a
// 500 x 500 area in front of a black rectangle, as the coil task dialog
// does, fits the job and shows its lines in their layer colours.

#include "app/QmlPublication.h"

#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KImageView.h"
#include "entities/KEntityLine.h"
#include "jobedit/FilePreView.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts exact colour matches only; pixels blended with the background by smoothing are left out.
// An empty image gives 0.
int pixelsOf(const QImage &image, const QColor &color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += QColor(image.pixel(x, y)) == color ? 1 : 0;
    return n;
}

} // namespace

TEST(FilePreviewArea, ShowsTheFittedJobInLayerColours)
{
    // Two horizontal lines, 100 long at y = 0 and y = 50, on different layers. The job's box is
    // thus 100 x 50 with its centre at (50, 25).
    for (const auto &[y, layer] : {std::pair<double, int>{0, 2}, {50, 3}}) {
        KEntityHandle line(new KEntityLine(0, y, 100, y));
        line->setLayer(layer);
        KDocumentManager::instance()->addEntity(line);
    }
    QDir().mkpath(QmlPublication::importPath());
    QQmlApplicationEngine engine;
    std::optional<KImageView> cameraView;
    // Has to run before the component is created, because the QML below uses filePreView as a
    // published name.
    QmlPublication::publish(engine, cameraView);
    QStringList warnings;
    // Connected before the document is created, so that warnings raised while it loads are
    // collected too.
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &list) {
        for (const QQmlError &e : list)
            warnings << e.toString();
    });
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\n"
                      "import QtQuick.Window 2.15\n"
                      "Window {\n"
                      "    width: 600; height: 600; color: \"gray\"\n"
                      "    Item {\n"
                      "        id: area\n"
                      "        x: 50; y: 50; width: 500; height: 500\n"
                      "        Rectangle { anchors.fill: parent; color: \"black\"; z: -2 }\n"
                      "        Component.onCompleted: {\n"
                      "            filePreView.parent = area\n"
                      "            filePreView.anchors.fill = area\n"
                      "            filePreView.anchors.centerIn = area\n"
                      "            filePreView.z = -1\n"
                      "            filePreView.fitAll()\n"
                      "        }\n"
                      "    }\n"
                      "}\n",
                      QUrl(QStringLiteral("file:///file-preview-area.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_TRUE(window);
    FilePreView *preview = FilePreView::instance();
    EXPECT_EQ(preview->size(), QSizeF(500, 500));
    // The width decides the fit: 500 px show 110 units, the job's 100 and a tenth more, so one
    // pixel is 0.22 units. The lower height of 50 would allow a larger factor.
    EXPECT_NEAR(preview->factor(), 1 / 0.22, 1e-9);

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QList<QColor> colors = KActionDispatch::instance()->layerColor();
    // Each line spans 100 mm at 4.5 px per mm inside the area.
    QImage image;
    // Rendering may take several frames, so the window is grabbed again until the first line
    // shows. At 4.545 px per unit a line is about 454 px long, which leaves room above the limit
    // of 400.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Cuts out the area, which starts at (50, 50) in the window.
        image = window->grabWindow().copy(50, 50, 500, 500);
        return pixelsOf(image, colors.at(2)) > 400;
    }));
    EXPECT_GT(pixelsOf(image, colors.at(3)), 400);
    EXPECT_EQ(pixelsOf(image, Qt::gray), 0);
    // The job's centre lies at the area's.
    const QPointF centre = preview->worldToScreen(QPointF(50, 25));
    EXPECT_NEAR(centre.x(), 250, 1e-6);
    EXPECT_NEAR(centre.y(), 250, 1e-6);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    // The preview is a singleton and its visual parent belongs to the window created here, so it
    // is detached before that window is destroyed.
    preview->setParentItem(nullptr);
}
