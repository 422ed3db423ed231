// The canvas view under a window of its own, its services replaced by the
// recording stand-ins of StandIns.qml. factor 10 px/mm with the world origin
// at view (100, 600): world (x, y) lies at view (100 + 10 x, 600 - 10 y).
#pragma once

#include "../ControlView.h"

#include <QFile>
#include <QJSValue>
#include <QPointF>
#include <QQmlProperty>
#include <QVariantList>
#include <QVariantMap>

struct MainViewFixture
{
    ControlView view;
    std::unique_ptr<QObject> standIns;
    QQuickItem *mainView = nullptr;

    explicit MainViewFixture(const QStringList &withheld = {})
    {
        QQmlComponent component(&view.engine, QUrl::fromLocalFile(QStringLiteral(VARNOK_MAINVIEW_DIR "/StandIns.qml")));
        standIns.reset(component.create());
        if (!standIns) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        const QMetaObject *meta = standIns->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QString name = QString::fromLatin1(meta->property(i).name());
            if (!withheld.contains(name))
                view.engine.rootContext()->setContextProperty(name, standIns->property(meta->property(i).name()).value<QObject *>());
        }
        view.load("import QtQuick 2.15\nMainView { objectName: \"mainView\"; width: 800; height: 700 }\n",
                  QStringLiteral("qrc:/MainViewTest.qml"), QSize(800, 700));
        mainView = view.item("mainView");
        QTest::qWait(20);
    }

    ~MainViewFixture() { EXPECT_TRUE(view.warnings.isEmpty()) << view.warnings.join('\n').toStdString(); }

    QObject *service(const char *name) const { return standIns->property(name).value<QObject *>(); }
    // The canvas at a view, announced as the canvas announces one.
    QObject *viewAt(double factor, const QPointF &offset) const
    {
        QObject *canvas = service("drawingView");
        canvas->setProperty("factor", factor);
        canvas->setProperty("offset", offset);
        QMetaObject::invokeMethod(canvas, "notifyUpdate");
        return canvas;
    }

    static QPoint at(double x, double y) { return QPointF(100 + 10 * x, 600 - 10 * y).toPoint(); }

    void press(QPoint p, Qt::KeyboardModifiers mods = {}) { QTest::mousePress(&view.window, Qt::LeftButton, mods, p); }
    void move(QPoint p) { QTest::mouseMove(&view.window, p); }
    void release(QPoint p) { QTest::mouseRelease(&view.window, Qt::LeftButton, {}, p); }
    void click(QPoint p)
    {
        move(p);
        press(p);
        release(p);
    }

    void setOperation(const QString &op) { service("actionDispatch")->setProperty("currentOperation", op); }
    QString operation() const { return service("actionDispatch")->property("currentOperation").toString(); }

    // The calls a stand-in received, each {name, args}.
    QVariantList calls(const char *serviceName) const
    {
        return service(serviceName)->property("calls").value<QJSValue>().toVariant().toList();
    }
    QVariantList callsNamed(const char *serviceName, const QString &name) const
    {
        QVariantList out;
        for (const QVariant &c : calls(serviceName)) {
            if (c.toMap().value("name").toString() == name)
                out << c.toMap().value("args");
        }
        return out;
    }
    QStringList infos() const
    {
        return service("drawingView")->property("infos").value<QJSValue>().toVariant().toStringList();
    }

    // Opens a menu with a right click and triggers one of its entries.
    QObject *menuEntry(const char *name) const { return mainView->findChild<QObject *>(name); }
    void rightClick(QPoint p) { QTest::mouseClick(&view.window, Qt::RightButton, {}, p); }
    void trigger(const char *entry)
    {
        QObject *e = menuEntry(entry);
        ASSERT_TRUE(e) << entry;
        QMetaObject::invokeMethod(e, "triggered");
    }
};

// A point of a script list: a Qt.point or a plain {x, y} object.
inline QPointF pointOf(const QVariant &v)
{
    if (v.type() == QVariant::Map)
        return QPointF(v.toMap().value("x").toDouble(), v.toMap().value("y").toDouble());
    return v.toPointF();
}

inline QList<QPointF> pointList(const QVariant &v)
{
    QList<QPointF> out;
    for (const QVariant &p : v.toList())
        out << pointOf(p);
    return out;
}
