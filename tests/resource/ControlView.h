// A QML document of the controls under a window of its own, with the
// engine's warnings collected (the log handler drops texts holding "qrc").
#pragma once

#include "VarnokTest.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to live in QString's own
// namespace. The macros open that namespace when Qt is built with one and expand to nothing
// otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

struct ControlView
{
    // Declared as the first member so that its constructor runs before the window's. The scene
    // graph backend has to be chosen before the first QQuickWindow is made.
    struct SoftwareBackend
    {
        SoftwareBackend()
        {
            // A function-local static runs its initialiser once per process, however many views
            // the tests build. The comma expression makes the void call yield a value to store.
            static const bool once = (QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software), true);
            Q_UNUSED(once);
        }
    } backend;
    // Members are destroyed in reverse order: root goes before the window that shows it, and the
    // window before the engine that made the objects. Keep this order when adding members.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;
    QStringList warnings;

    ControlView()
    {
        engine.setOutputWarningsToStandardError(false);
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
            for (const QQmlError &e : list)
                warnings << e.toString();
        });
    }

    // Loads a document written beside the controls (its url decides which set
    // the unqualified names mean) and shows it.
    QQuickItem *load(const QByteArray &qml, const QString &url = QStringLiteral("qrc:/ControlTest.qml"),
                     QSize size = QSize(400, 300))
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(url));
        // create() hands the object to the caller, so root owns it and it outlives the local
        // component. A second load() destroys the earlier document.
        root.reset(component.create());
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        // A root that is no QQuickItem, such as a Window, is kept in root without a failure, but
        // load() returns null and leaves this window hidden. Tests of such documents check root
        // instead of the result.
        auto *item = qobject_cast<QQuickItem *>(root.get());
        if (item) {
            // This sets the visual parent only; ownership stays with root.
            item->setParentItem(window.contentItem());
            window.resize(size);
            window.show();
            window.requestActivate();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        return item;
    }

    QQuickItem *item(const char *name) const
    {
        if (!root)
            return nullptr;
        // findChild() searches descendants and not the object itself, so the root's own name is
        // compared first.
        if (root->objectName() == QLatin1String(name))
            return qobject_cast<QQuickItem *>(root.get());
        return root->findChild<QQuickItem *>(name);
    }

    QPoint centreOf(QQuickItem *it) const
    {
        return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
    }

    void click(QQuickItem *it) { QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(it)); }
};
