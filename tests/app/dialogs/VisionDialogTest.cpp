// "相机" over the program's published objects and the simulated machine: the
// card simulator in process with its camera scene, the vision view on the
// camera stand-in, the real mark locator and its table model.

#include "tests/jobedit/BlockTestSupport.h"
#include "tests/machineparams/DialogTestSupport.h"
#include "tests/machineparams/ParamTestSupport.h"
#include "tests/vision/SceneFixture.h"
#include "tests/vision/SceneView.h"

#include "ScreenshotCheck.h"

#include "app/AutoLocationModel.h"
#include "app/QmlPublication.h"
#include "documents/KDocumentManager.h"
#include "editor/KImageView.h"
#include "jobedit/CutPreView.h"
#include "machineparams/CCameraParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "vision/BuildModel.h"
#include "vision/FreeRectangle.h"
#include "vision/KCreateModel.h"
#include "vision/VisionToolKits.h"
#include "vision/CGalvoCalib.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/KContourView.h"
#include "vision/KVisionView.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

// Outside any namespace, as the resource's initialiser must be.
static void initTranslations()
{
    Q_INIT_RESOURCE(varnok_translations);
}

class VisionDialog : public SceneFixture
{
protected:
    void SetUp() override
    {
        // Before the status poll starts: its card client reads the environment.
        qputenv("VARNOK_MVS_LIBRARY", CAMSIM_MVS_LIBRARY_PATH);
        SceneFixture::SetUp();
        ParamTest::createStore();
        CamSimEngine::instance()->setTimeScale(0);
        KDocumentManager::instance()->clearEntities();
        locator()->resetData();
        // A 0.5 mm disc under the camera at the stage reference.
        ASSERT_TRUE(addMark(CardSimSceneMark::circle(0, 0, 0.5)));
        prepareSceneView(view);
        ASSERT_FALSE(view->cameraName().isEmpty());
        view->grabFrame(0);
        for (const char *axis : {"X", "Y"})
            MotorSettingParameter::instance()->setProperty((QByteArray("motorSpeed") + axis).constData(),
                                                           QStringLiteral("10000000"));
        static const bool tableConnected = [] {
            AutoLocationModel::instance()->connectSignals();
            return true;
        }();
        Q_UNUSED(tableConnected);
    }
    void TearDown() override
    {
        window.reset();
        view->setParentItem(nullptr);
        view->stopLive();
        KDocumentManager::instance()->clearEntities();
        SceneFixture::TearDown();
        // Once the status poll has stopped.
        qunsetenv("VARNOK_MVS_LIBRARY");
    }

    // The dialog loaded over the published objects and opened.
    void open()
    {
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        QmlPublication::publish(engine, cameraView);
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
            for (const QQmlError &e : list)
                warnings << e.toString();
        });
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/VisionDialog.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        sim->clearLog();
        ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "openWindow"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    static CMarkLocatorAction *locator() { return CMarkLocatorAction::instance(); }
    QQuickItem *item(const QString &name) const
    {
        return ParamTest::DialogView::expectItem(window->contentItem(), name);
    }
    QObject *object(const QString &name) const
    {
        QObject *found = window->findChild<QObject *>(name);
        if (!found)
            found = ParamTest::DialogView::find(window->contentItem(), name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    void click(const QString &name) { ParamTest::DialogView::clickItem(window.get(), item(name), name); }
    // A table row's mouse area, once the list has laid the row out.
    QQuickItem *row(int index)
    {
        const QString name = QStringLiteral("markRowMouse%1").arg(index);
        QQuickItem *found = nullptr;
        EXPECT_TRUE(waitFor([&] { return (found = ParamTest::DialogView::find(window->contentItem(), name)); }))
            << name.toStdString();
        return found;
    }
    // A click on a table row with a button; double with a double click.
    void clickRow(int index, Qt::MouseButton button, bool twice = false)
    {
        QQuickItem *target = row(index);
        ASSERT_NE(target, nullptr);
        const QPoint at = target->mapToScene(QPointF(10, target->height() / 2)).toPoint();
        if (twice)
            QTest::mouseDClick(window.get(), button, Qt::NoModifier, at);
        else
            QTest::mouseClick(window.get(), button, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }
    void showTab(const char *tab)
    {
        click(QString::fromLatin1(tab));
        QCoreApplication::processEvents();
    }
    // A press and release at a point of the view given in view coordinates
    // (image pixels, y up), placed exactly: the window gets the fraction too.
    void clickView(QPointF world, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF local = view->worldToScreen(world);
        const QPointF scene = item(QStringLiteral("viewArea"))->mapToScene(local);
        const QPointF global = window->mapToGlobal(scene.toPoint()) + (scene - scene.toPoint());
        QMouseEvent press(QEvent::MouseButtonPress, scene, scene, global, button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, scene, scene, global, button, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &release);
        QCoreApplication::processEvents();
    }
    QStringList rowCells(int row) const
    {
        QStringList cells;
        for (int role = 257; role <= 261; ++role)
            cells << AutoLocationModel::instance()->cell(row, role);
        return cells;
    }
    bool requested(const QByteArray &line) const { return requests().contains(line); }
    // The motor moves sent ("#<motor>j=<counts>"), in order.
    QList<QByteArray> moves() const
    {
        QList<QByteArray> found;
        for (const QByteArray &r : requests())
            if (r.startsWith('#') && r.contains("j="))
                found << r;
        return found;
    }
    static KEntityHandle selectedCircle(double x, double y)
    {
        KEntityHandle e = BlockTest::circle(x, y, 0.25, 0);
        e->setFlag(KEntity::Selected, true);
        KDocumentManager::instance()->addEntity(e);
        return e;
    }

    KVisionView *view = KVisionView::instance();
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    std::optional<KImageView> cameraView;
    QQmlApplicationEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QStringList warnings;
    VarnokTest::ScriptedDialogs dialogs;
};

// Opening loads the set-up, switches the lights on, fits the image into its
// area and shows the settings on the sliders.
TEST_F(VisionDialog, OpeningLoadsTheSetUpAndSwitchesTheLightsOn)
{
    QFile file(QStringLiteral("VarnokVision.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"exposure", 0.35}, {"gamma", 1.5}, {"rangeW", 0.5}, {"rangeH", 0.25}})
                   .toJson());
    file.close();
    open();
    EXPECT_EQ(window->title(), QStringLiteral("相机"));
    // 1025 wide, and as tall as the view with its buttons: no blank band.
    EXPECT_EQ(window->width(), 1025);
    const QQuickItem *lowest = item(QStringLiteral("button_cameraToScanner"));
    const double below = window->height() - lowest->mapToScene(QPointF(0, lowest->height())).y();
    EXPECT_GE(below, 0);
    EXPECT_LE(below, 8);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_DOUBLE_EQ(view->exposure(), 0.35);
    EXPECT_TRUE(requested("EPWM OPEN"));
    EXPECT_TRUE(requested("EPWM2 OPEN"));
    for (const auto &[slider, position] : {std::pair{"slider_exposure", 35.0}, std::pair{"slider_gamma", 15.0},
                                          std::pair{"slider_rangeW", 50.0}, std::pair{"slider_rangeH", 25.0}}) {
        EXPECT_NEAR(item(QString::fromLatin1(slider))->property("value").toDouble(), position, 1e-9) << slider;
    }
    EXPECT_EQ(item(QStringLiteral("field_exposure"))->property("text").toString(), QStringLiteral("35"));

    // The view in its 692 x 519 area, the 1280 x 960 image filling it.
    EXPECT_EQ(view->parentItem(), item(QStringLiteral("viewArea")));
    EXPECT_EQ(view->size(), QSizeF(692, 519));
    EXPECT_EQ(view->fillColor(), QColor("grey"));
    const QPointF corner = view->worldToScreen(QPointF(1280, -960));
    EXPECT_NEAR(corner.x(), 692, 1e-9);
    EXPECT_NEAR(corner.y(), 519, 1e-9);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The recogniser buttons: the three-point type switches its circle on and
// click-to-move off; three clicks on the image make the circle.
TEST_F(VisionDialog, ThreePointsTakeTheClicksAndSwitchClickToMoveOff)
{
    open();
    QObject *clickMove = object(QStringLiteral("menu_clickMove"));
    clickMove->setProperty("checked", true);
    click(QStringLiteral("type_threePoints"));
    EXPECT_EQ(view->typeIndex(), 5);
    EXPECT_TRUE(view->enableThreePoinToCircle());
    EXPECT_FALSE(clickMove->property("checked").toBool());

    view->drawBackAll();
    QList<int> states;
    QObject::connect(view, &KVisionView::listenStateChanged, window.get(), [&] { states << view->listenState(); });
    const qint64 before = sim->motorPosition(1);
    for (const QPointF &p : {QPointF(540, -480), QPointF(640, -380), QPointF(740, -480)})
        clickView(p);
    // 1, 2 and 3 went to detectStatus; the third makes the circle and starts over.
    EXPECT_EQ(states, (QList<int>{2, 3, 0, 1}));
    EXPECT_NEAR(view->genCirRadius(), 100, 1e-3);
    EXPECT_NEAR(view->cirCenter().x(), 640, 1e-3);
    EXPECT_NEAR(view->cirCenter().y(), -480, 1e-3);
    EXPECT_EQ(sim->motorPosition(1), before) << "no click moved the stage";

    click(QStringLiteral("type_circle"));
    EXPECT_EQ(view->typeIndex(), 0);
    EXPECT_FALSE(view->enableThreePoinToCircle());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// A click with the item checked moves the stage by the point's offset from
// the image centre; not while a galvo calibration runs.
TEST_F(VisionDialog, ClickToMoveMovesTheStageByTheOffsetFromTheCentre)
{
    open();
    object(QStringLiteral("menu_clickMove"))->setProperty("checked", true);
    const qint64 x = sim->motorPosition(1);
    const qint64 y = sim->motorPosition(2);
    VarnokTest::MessageCapture log;
    clickView(QPointF(740, -380));
    EXPECT_TRUE(waitFor([&] { return sim->motorPosition(1) == x + 500 && sim->motorPosition(2) == y + 500; }))
        << sim->motorPosition(1) - x << ", " << sim->motorPosition(2) - y;
    EXPECT_EQ(log.count(QStringLiteral("左击移动")), 1);

    CGalvoCalib::instance()->setIsExecute(true);
    sim->clearLog();
    clickView(QPointF(740, -380));
    EXPECT_TRUE(moves().isEmpty()) << "nothing moves during a galvo calibration";
    EXPECT_EQ(log.count(QStringLiteral("左击移动")), 1);
    CGalvoCalib::instance()->setIsExecute(false);

    // Unchecked, a click only clicks.
    object(QStringLiteral("menu_clickMove"))->setProperty("checked", false);
    clickView(QPointF(740, -380));
    EXPECT_EQ(log.count(QStringLiteral("左击移动")), 1);
}

// The light levels go to the settings and their manager and to the card.
TEST_F(VisionDialog, TheLightSlidersSendTheLevels)
{
    open();
    for (const auto &[key, line] : {std::pair{"powerLight", QByteArray("EPWM 50000,39")},
                                   std::pair{"powerLight2", QByteArray("EPWM2 50000,39")}}) {
        SCOPED_TRACE(key);
        sim->clearLog();
        QQuickItem *slider = item(QStringLiteral("slider_") + key);
        slider->setProperty("value", 100);
        ASSERT_TRUE(QMetaObject::invokeMethod(slider, "moved"));
        EXPECT_TRUE(requested(line)) << requests().join(' ').toStdString();
        EXPECT_EQ(camera->property(key).toInt(), 100);
        EXPECT_EQ(CCameraParaManager::instance()->property(key).toInt(), 100);
        EXPECT_EQ(item(QStringLiteral("field_") + key)->property("text").toString(), QStringLiteral("100"));
    }

    // The exposure slider hands its value to the camera object as well.
    QQuickItem *exposure = item(QStringLiteral("slider_exposure"));
    exposure->setProperty("value", 20);
    ASSERT_TRUE(QMetaObject::invokeMethod(exposure, "moved"));
    EXPECT_DOUBLE_EQ(view->exposure(), 0.2);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// "保存" checks the locator fields first; a wrong one is reset and nothing
// is saved. Valid fields save the set-up and the camera settings.
TEST_F(VisionDialog, SaveChecksTheLocatorFieldsBeforeItWrites)
{
    open();
    QFile::remove(QStringLiteral("VarnokVision.json"));
    struct Case
    {
        const char *property;
        double wrong;
        double reset;
        const char *warning;
    };
    const Case cases[] = {
        {"hsMinscaleRatio", 0.05, 0.8, "最小缩放比例输入错误，请输入一个0.1到10.0的数！"},
        {"hsMaxscaleRatio", 11, 1.2, "最大缩放比例输入错误，请输入一个0.1到10.0的数！"},
        {"recognizeLevel", 11, 5, "识别等级输入错误，请输入一个0到10的数！"},
        {"locatorLevel", -1, 5, "定位级别输入错误，请输入一个0到10的数！"},
        {"hsMinAngle", -181, -10, "最小角度输入错误，请输入一个-180到180的数！"},
        {"hsMaxAngle", 190, 10, "最大角度输入错误，请输入一个-180到180的数！"},
    };
    GalvoSettingParameter::instance()->setIsSave(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.property);
        view->setProperty(c.property, c.wrong);
        const int boxes = dialogs.messages().size();
        click(QStringLiteral("button_saveVision"));
        ASSERT_EQ(dialogs.messages().size(), boxes + 1);
        EXPECT_EQ(dialogs.messages().last().text, QString::fromUtf8(c.warning));
        EXPECT_DOUBLE_EQ(view->property(c.property).toDouble(), c.reset);
        EXPECT_FALSE(QFile::exists(QStringLiteral("VarnokVision.json")));
        EXPECT_TRUE(GalvoSettingParameter::instance()->isSave());
    }

    QSignalSpy saved(camera, &CameraSettingParameter::save);
    click(QStringLiteral("button_saveVision"));
    ASSERT_TRUE(QFile::exists(QStringLiteral("VarnokVision.json")));
    EXPECT_FALSE(GalvoSettingParameter::instance()->isSave());
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("保存成功"));

    // The camera settings' own save also saves the view.
    QFile::remove(QStringLiteral("VarnokVision.json"));
    emit camera->save();
    EXPECT_TRUE(QFile::exists(QStringLiteral("VarnokVision.json")));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(VisionDialog, TheCutPreviewOpensIt)
{
    open();
    window->close();
    ASSERT_FALSE(window->isVisible());
    emit CutPreView::instance()->showCamera();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

// The first opening puts the dialog beside the main window's machine panel,
// its bottom on the status bar (the window's besidePanelArea). A later
// opening puts it back where the operator moved it, pulled back onto the
// screen when that place lies off it; an opening while it is shown leaves it.
TEST_F(VisionDialog, ItOpensBesideThePanelAndKeepsTheOperatorsPlace)
{
    QQmlComponent mainComponent(&engine);
    mainComponent.setData("import QtQuick.Window 2.15\n"
                          "Window { property rect besidePanelArea: Qt.rect(32, 0, 1500, 960) }",
                          QUrl(QStringLiteral("qrc:/MainStandIn.qml")));
    std::unique_ptr<QQuickWindow> main(qobject_cast<QQuickWindow *>(mainComponent.create()));
    ASSERT_TRUE(main) << mainComponent.errorString().toStdString();
    main->setGeometry(40, 30, 1860, 1000);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QmlPublication::publish(engine, cameraView);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/VisionDialog.qml")));
    window.reset(qobject_cast<QQuickWindow *>(component.create()));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    window->setTransientParent(main.get());
    auto reopen = [this] {
        ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "closeWindow"));
        ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "openWindow"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    };
    ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "openWindow"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->x(), 40 + 32 + 1500 - window->width());
    EXPECT_EQ(window->y(), 30 + 960 - window->height());

    window->setPosition(200, 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->position() == QPoint(200, 100); }));
    reopen();
    EXPECT_EQ(window->position(), QPoint(200, 100));
    // Asked for again while shown (the cut preview does): it stays.
    window->setPosition(260, 120);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->position() == QPoint(260, 120); }));
    ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "openWindow"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->position(), QPoint(260, 120));

    // Left partly beyond the screen's right and bottom edges: back on it.
    const QRect screen = window->screen()->availableVirtualGeometry();
    window->setPosition(screen.right() - 100, screen.bottom() - 50);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->x() == screen.right() - 100; }));
    reopen();
    EXPECT_TRUE(screen.contains(window->geometry())) << window->x() << "," << window->y();
    window.reset();
}

// "创建模型" opens the model builder on the frame shown at that moment; the
// next one releases it.
TEST_F(VisionDialog, CreateModelOpensTheModelBuilderOnTheShownFrame)
{
    open();
    const bool byHexsight = view->byHexsight();
    view->setByHexsight(true);
    showTab("tab_image");
    click(QStringLiteral("button_createModel"));
    QPointer<BuildModel> first = view->modelBuilder();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("创建模型"));
    EXPECT_EQ(first->cameraImage(), view->cameraImage(view->cameraIndex()));
    // The window is application modal: the dialog takes no click meanwhile.
    view->createModel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, int(kHangBoundMs)));
    ASSERT_TRUE(view->modelBuilder());
    delete view->modelBuilder();
    view->setByHexsight(byHexsight);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// "创建模型" opens the window that "byHexsight" in the settings file names (the
// dialog loads them on opening): without the pattern locator the contour model
// window on the frame shown at that moment, with it the model builder. The
// contour window's "重置" replaces the very window whose button it is, on the
// camera's latest picture.
TEST_F(VisionDialog, CreateModelOpensTheWindowTheSettingsFileNames)
{
    const bool kept = view->byHexsight();
    for (const bool byHexsight : {false, true}) {
        SCOPED_TRACE(byHexsight ? "byHexsight" : "contour window");
        // The file decides, not what the view held before.
        view->setByHexsight(!byHexsight);
        QFile file(QStringLiteral("VarnokVision.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"byHexsight", byHexsight}}).toJson());
        file.close();
        if (!window)
            open();
        else
            ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "openWindow"));
        ASSERT_EQ(view->byHexsight(), byHexsight);
        showTab("tab_image");
        QPointer<BuildModel> builder = view->modelBuilder();
        QPointer<KCreateModel> contour = view->contourModelWindow();
        click(QStringLiteral("button_createModel"));

        if (byHexsight) {
            ASSERT_TRUE(view->modelBuilder());
            EXPECT_NE(view->modelBuilder(), builder.data());
            EXPECT_TRUE(view->modelBuilder()->isVisible());
            EXPECT_EQ(view->contourModelWindow(), contour.data()) << "the contour window is left alone";
            delete view->modelBuilder();
            continue;
        }
        QPointer<KCreateModel> first = view->contourModelWindow();
        ASSERT_TRUE(first);
        EXPECT_NE(first.data(), contour.data());
        EXPECT_EQ(view->modelBuilder(), builder.data()) << "the model builder is left alone";
        EXPECT_TRUE(QTest::qWaitForWindowExposed(first.data()));
        EXPECT_EQ(first->windowTitle(), QStringLiteral("创建模型"));
        EXPECT_EQ(first->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(first->parent(), nullptr);
        EXPECT_EQ(first->image(), view->cameraImage(view->cameraIndex()));
        EXPECT_FALSE(first->image().isNull());

        // The stage moves on; "重置" is clicked as the operator does, so the
        // button's own release handling runs on after its window was replaced.
        ASSERT_TRUE(standAt(0.5, 0.25));
        view->grabFrame(0);
        const QImage latest = view->cameraImage(view->cameraIndex());
        ASSERT_NE(latest, first->image());
        QPushButton *reset = first->resetButton();
        QTest::mouseClick(reset, Qt::LeftButton, Qt::NoModifier, reset->rect().center());
        QPointer<KCreateModel> second = view->contourModelWindow();
        ASSERT_TRUE(second);
        EXPECT_NE(second.data(), first.data());
        EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, int(kHangBoundMs))) << "the old one released";
        EXPECT_TRUE(QTest::qWaitForWindowExposed(second.data()));
        EXPECT_EQ(second->image(), latest);
        EXPECT_EQ(view->contourModelWindow(), second.data());
        delete second.data();
    }
    view->setByHexsight(kept);
    QFile::remove(QStringLiteral("VarnokVision.json"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The model row of "模型" on the simulated machine, with the locator kit: an L
// corner taught in the model builder ("创建模型", 构建, 保存 under its name)
// becomes the selected model, drawn by the contour view in the row's black
// 150 x 150 box, and is found where the scene holds it, wherever the stage
// stands; a model saved with line search on is found as its edge (typeIndex
// 6, as the settings file sets it). Nothing here raises the model's update
// flag by hand. "删除" removes the selected model's rows and file.
TEST_F(VisionDialog, TheModelRowTeachesShowsFindsAndRemovesAModel)
{
    // The corner's outer point 1.2 mm right and 0.4 mm down of the centre:
    // pixel (880, 560), its arms 200 px along +x and up, 40 px wide.
    ASSERT_TRUE(addMark(CardSimSceneMark::corner(1.2, -0.4, 1.0, 0.2)));
    view->grabFrame(0);
    const bool byHexsight = view->byHexsight();
    open();
    view->setByHexsight(true);
    showTab("tab_image");
    const QString vision = QDir::cleanPath(QDir::currentPath() + QStringLiteral("/../vision"));
    KContourView *contours = KContourView::instance();

    // Teaches the corner through the builder; with line search on, the frame
    // becomes the tool over the horizontal arm's lower edge.
    auto teach = [&](const QString &name, bool lineSearch) {
        ASSERT_TRUE(standAt(0, 0));
        view->grabFrame(0);
        click(QStringLiteral("button_createModel"));
        BuildModel *builder = view->modelBuilder();
        ASSERT_NE(builder, nullptr);
        builder->frame()->rect = QRectF(0, 0, 260, 260);
        builder->frame()->setPos(850, 330);
        builder->frame()->updateItems();
        builder->startBuild();
        ASSERT_TRUE(builder->hasContours());
        if (lineSearch) {
            builder->startFinder(true);
            builder->frame()->rect = QRectF(0, 0, 140, 30);
            builder->frame()->setPos(930, 545);
            builder->frame()->updateItems();
        }
        dialogs.answerNextText(name);
        builder->saveModel();
        EXPECT_EQ(contours->currentName(), name);
        EXPECT_TRUE(contours->contourNames().contains(name));
        EXPECT_TRUE(QFileInfo(vision + QLatin1Char('/') + name + QStringLiteral(".hdb")).isFile());
    };
    // Found twice, the stage moved between: the offsets differ by the move.
    auto foundWhereTheSceneHoldsIt = [&](int typeIndex) {
        view->setTypeIndex(typeIndex);
        ASSERT_TRUE(standAt(0, 0));
        QPointF before;
        double angle = 0;
        ASSERT_TRUE(view->getResult(before, angle));
        ASSERT_TRUE(standAt(0.3, -0.2));
        QPointF after;
        ASSERT_TRUE(view->getResult(after, angle));
        EXPECT_NEAR(after.x() - before.x(), -0.3, 0.01);
        EXPECT_NEAR(after.y() - before.y(), 0.2, 0.01);
        EXPECT_GT(view->resultSize(), 150) << "the model's extent";
    };

    teach(QStringLiteral("cornerA"), false);
    click(QStringLiteral("type_model"));
    ASSERT_EQ(view->typeIndex(), 2);
    QQuickItem *box = item(QStringLiteral("modelPreview"));
    EXPECT_EQ(QSizeF(box->width(), box->height()), QSizeF(150, 150));
    EXPECT_EQ(contours->parentItem(), box);
    EXPECT_EQ(QSizeF(contours->width(), contours->height()), QSizeF(150, 150));
    EXPECT_EQ(contours->fillColor(), QColor(Qt::black));
    EXPECT_EQ(object(QStringLiteral("combo_model"))->property("currentText").toString(), QStringLiteral("cornerA"));
    // The preview shows the corner's outline in green on black.
    const QRect shown = box->mapRectToScene(QRectF(0, 0, 150, 150)).toRect();
    const QImage preview = ScreenshotCheck::settledGrab(window.get()).copy(shown);
    int green = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x)
            green += preview.pixelColor(x, y).green() > 150 && preview.pixelColor(x, y).red() < 100;
    EXPECT_GT(green, 50);
    const ScreenshotCheck screenshots(QStringLiteral(VARNOK_SCREENSHOT_REF_DIR),
                                      QStringLiteral(VARNOK_SCREENSHOT_OUT_DIR));
    EXPECT_EQ(screenshots.check(ScreenshotCheck::settledGrab(window.get()), QStringLiteral("vision-dialog-model"),
                                QRect(QPoint(0, 0), window->size())),
              QString());
    foundWhereTheSceneHoldsIt(2);

    teach(QStringLiteral("cornerEdge"), true);
    foundWhereTheSceneHoldsIt(6);
    // The arm's lower edge, horizontal, 40 px up with the stage 0.2 mm down.
    const QLineF line = view->resultLine();
    const double turn = std::fmod(line.angle(), 180.0);
    EXPECT_LT(std::min(turn, 180 - turn), 1.0);
    EXPECT_NEAR(line.center().y(), 520, 1.5);

    // "删除": the selected model goes, with its rows and its file.
    view->setTypeIndex(2);
    ScreenshotCheck::settledGrab(window.get()); // the row laid out again
    click(QStringLiteral("button_removeModel"));
    EXPECT_FALSE(contours->contourNames().contains(QStringLiteral("cornerEdge")));
    EXPECT_TRUE(contours->readContour(QStringLiteral("cornerEdge")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(vision + QStringLiteral("/cornerEdge.hdb")));
    EXPECT_EQ(contours->currentName(), contours->contourNames().value(0));
    EXPECT_FALSE(contours->readContour(QStringLiteral("cornerA")).isEmpty()) << "the other model stays";
    EXPECT_TRUE(QFileInfo(vision + QStringLiteral("/cornerA.hdb")).isFile());

    delete view->modelBuilder();
    view->setTypeIndex(0);
    view->setByHexsight(byHexsight);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// "视觉工具集" opens the tool kit window on the frame shown at that moment;
// the next one releases it.
TEST_F(VisionDialog, ToolKitButtonOpensTheToolKitOnTheShownFrame)
{
    open();
    showTab("tab_image");
    click(QStringLiteral("button_openVTK"));
    QPointer<VisionToolKits> first = view->toolKitsWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("视觉工具集"));
    EXPECT_EQ(first->picture(), view->cameraImage(view->cameraIndex()));
    click(QStringLiteral("button_openVTK"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, int(kHangBoundMs)));
    ASSERT_TRUE(view->toolKitsWindow());
    delete view->toolKitsWindow();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The mark tab: adding the selection, the table's menu, the double click and
// the template column.
TEST_F(VisionDialog, TheMarkTabAddsDeletesAimsAndBindsTemplates)
{
    open();
    showTab("tab_locate");
    selectedCircle(10, 20);
    selectedCircle(30, 20);
    click(QStringLiteral("button_markAdd"));
    ASSERT_TRUE(waitFor([&] { return rowCells(1).at(0) == QStringLiteral("2"); })) << rowCells(1).join('|').toStdString();
    EXPECT_EQ(rowCells(0), (QStringList{"1", "(10.00,20.00)", "(0.00,0.00)", "0[N]", "default"}));
    EXPECT_TRUE(rowCells(2).at(0).isEmpty());
    EXPECT_EQ(locator()->getMarkCount(), 2);

    // A double click on row 2 aims the camera at mark 2.
    camera->setOBSC_X(3);
    camera->setOBSC_Y(4);
    sim->clearLog();
    manager->moveTo(27, 16);
    const QList<QByteArray> aim = moves();
    ASSERT_EQ(aim.size(), 2);
    sim->clearLog();
    clickRow(1, Qt::LeftButton, true);
    EXPECT_EQ(locator()->currentIndex(), 1);
    EXPECT_EQ(moves(), aim) << requests().join(' ').toStdString();

    // "删除" only on a row that names a mark.
    QObject *deleteItem = object(QStringLiteral("menu_markDelete"));
    clickRow(3, Qt::RightButton);
    EXPECT_EQ(locator()->selectIndex(), 3);
    EXPECT_FALSE(deleteItem->property("visible").toBool());
    QMetaObject::invokeMethod(object(QStringLiteral("tableMenu")), "close");
    clickRow(0, Qt::RightButton);
    EXPECT_EQ(locator()->selectIndex(), 0);
    ASSERT_TRUE(deleteItem->property("visible").toBool());
    ASSERT_TRUE(QMetaObject::invokeMethod(deleteItem, "triggered"));
    EXPECT_EQ(locator()->getMarkCount(), 1);
    ASSERT_TRUE(waitFor([&] { return rowCells(0).at(1) == QStringLiteral("(30.00,20.00)"); }))
        << rowCells(0).join('|').toStdString();

    // Template mode: the row's list holds the contour models; a choice binds it.
    CGlobalParameter::instance()->setMarkPointBindMode(true);
    KContourView::instance()->setContourNames({"ring", "cross"});
    QQuickItem *combo = item(QStringLiteral("markTemplate0"));
    ASSERT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->property("count").toInt(), 2);
    EXPECT_FALSE(item(QStringLiteral("markTemplate1"))->isVisible()) << "an empty row has no list";
    combo->setProperty("currentIndex", 1);
    ASSERT_TRUE(QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, 1)));
    ASSERT_FALSE(locator()->templateNames.isEmpty());
    EXPECT_EQ(locator()->templateNames.at(0), QStringLiteral("cross"));
    EXPECT_TRUE(waitFor([&] { return rowCells(0).at(4) == QStringLiteral("cross"); }));
    CGlobalParameter::instance()->setMarkPointBindMode(false);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The dialog as the operator sees it: the scene's disc recognised (the green
// circle and cross), on each of the three tabs.
TEST_F(VisionDialog, PicturesOfTheThreeTabs)
{
    open();
    QPointF offset;
    ASSERT_TRUE(view->getResult(offset));
    EXPECT_LT(std::hypot(offset.x(), offset.y()), 0.01);
    const ScreenshotCheck screenshots(QStringLiteral(VARNOK_SCREENSHOT_REF_DIR),
                                      QStringLiteral(VARNOK_SCREENSHOT_OUT_DIR));
    const QRect whole(QPoint(0, 0), window->size());
    for (const char *tab : {"tab_image", "tab_locate", "tab_advanced"}) {
        SCOPED_TRACE(tab);
        showTab(tab);
        for (const QString &caption :
             ScreenshotCheck::overflowingCaptions(window->contentItem(), QRectF(QPointF(0, 0), window->size())))
            ADD_FAILURE() << caption.toStdString();
        EXPECT_EQ(screenshots.check(ScreenshotCheck::settledGrab(window.get()),
                                    QStringLiteral("vision-dialog-") + QLatin1String(tab).mid(4), whole),
                  QString());
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// In English every caption of the three tabs still fits its control.
TEST_F(VisionDialog, CaptionsFitInEnglish)
{
    initTranslations();
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/varnok_en_us.qm")));
    QCoreApplication::installTranslator(&english);
    open();
    engine.retranslate();
    EXPECT_EQ(window->title(), QStringLiteral("Camera"));
    for (const char *tab : {"tab_image", "tab_locate", "tab_advanced"}) {
        SCOPED_TRACE(tab);
        showTab(tab);
        QCoreApplication::processEvents();
        for (const QString &caption :
             ScreenshotCheck::overflowingCaptions(window->contentItem(), QRectF(QPointF(0, 0), window->size())))
            ADD_FAILURE() << caption.toStdString();
    }
    for (int type = 0; type < 6; ++type) {
        view->setTypeIndex(type);
        showTab("tab_image");
        QCoreApplication::processEvents();
        for (const QString &caption :
             ScreenshotCheck::overflowingCaptions(window->contentItem(), QRectF(QPointF(0, 0), window->size())))
            ADD_FAILURE() << type << ": " << caption.toStdString();
    }
    QCoreApplication::removeTranslator(&english);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The buttons under the view: the fit, a test picture in place of the camera
// and back, and the camera rebuilt.
TEST_F(VisionDialog, TheButtonsUnderTheViewFitOpenAndReconnect)
{
    open();
    view->pan(QPointF(40, 30));
    click(QStringLiteral("button_fitAll"));
    EXPECT_NEAR(view->worldToScreen(QPointF(1280, -960)).x(), 692, 1e-9);

    QImage picture(640, 480, QImage::Format_Grayscale8);
    picture.fill(90);
    ASSERT_TRUE(picture.save(QStringLiteral("test.png")));
    dialogs.answerNextFile(QFileInfo(QStringLiteral("test.png")).absoluteFilePath());
    click(QStringLiteral("button_openImage"));
    ASSERT_FALSE(dialogs.fileRequests().isEmpty());
    EXPECT_EQ(dialogs.fileRequests().last().caption, QStringLiteral("打开文件"));
    EXPECT_EQ(view->imgWidth(), 640);
    EXPECT_NEAR(view->worldToScreen(QPointF(640, -480)).x(), 692, 1e-9) << "the picture fitted";

    // Back to the camera, which a rebuild brings back with its exposure.
    view->setTestImage(cv::Mat());
    view->setImgWidth(1280);
    view->setImgHeight(960);
    view->setExposureValue(0.3);
    click(QStringLiteral("button_reconnect"));
    EXPECT_FALSE(view->cameraName().isEmpty());
    QPointF offset;
    EXPECT_TRUE(view->getResult(offset)) << "the scene's disc seen again";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The moves between the scanner and the camera go to the process control.
TEST_F(VisionDialog, TheMovesBetweenScannerAndCamera)
{
    open();
    camera->setOBSC_X(3);
    camera->setOBSC_Y(4);
    ASSERT_TRUE(standAt(0, 0));
    struct Case
    {
        const char *button;
        QPointF target;
    };
    for (const Case &c : {Case{"button_scannerToCamera", QPointF(3, 4)}, Case{"button_cameraToScanner", QPointF(-3, -4)}}) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(standAt(0, 0));
        sim->clearLog();
        manager->moveTo(c.target.x(), c.target.y());
        const QList<QByteArray> expected = moves();
        ASSERT_EQ(expected.size(), 2);
        ASSERT_TRUE(standAt(0, 0));
        sim->clearLog();
        click(QString::fromLatin1(c.button));
        EXPECT_EQ(moves(), expected);
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
