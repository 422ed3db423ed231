#pragma once

// Helpers of the settings dialog tests: a QML file of the resources in a
// window with its back-ends as context properties, items found by objectName.

#include <QObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace ParamTest {

class DialogView
{
public:
    // Loads qrc:/<file> with the named context properties and shows it.
    DialogView(const QString &file, const std::vector<std::pair<const char *, QObject *>> &context)
        : m_view(std::make_unique<QQuickView>())
    {
        for (const auto &entry : context)
            m_view->rootContext()->setContextProperty(QLatin1String(entry.first), entry.second);
        m_view->setResizeMode(QQuickView::SizeViewToRootObject);
        m_view->setSource(QUrl(QStringLiteral("qrc:/") + file));
        m_view->show();
    }

    bool ready() const { return m_view->status() == QQuickView::Ready && QTest::qWaitForWindowExposed(m_view.get()); }

    QString errors() const
    {
        QString text;
        for (const QQmlError &e : m_view->errors())
            text += e.toString() + QLatin1Char('\n');
        return text;
    }

    QQuickView *view() const { return m_view.get(); }
    QQuickItem *root() const { return m_view->rootObject(); }

    // Repeater rows are visual children only: walk the item tree.
    static QQuickItem *find(QQuickItem *from, const QString &name)
    {
        if (!from)
            return nullptr;
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *found = find(child, name))
                return found;
        return nullptr;
    }

    QQuickItem *item(const QString &name) const { return expectItem(root(), name); }

    void click(const QString &name) { clickItem(m_view.get(), item(name), name); }

    // The item of that object name below from; a failure when there is none.
    static QQuickItem *expectItem(QQuickItem *from, const QString &name)
    {
        QQuickItem *found = find(from, name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // A left click in the middle of a visible item of the window.
    static void clickItem(QWindow *window, QQuickItem *target, const QString &name)
    {
        ASSERT_NE(target, nullptr) << name.toStdString();
        ASSERT_TRUE(target->isVisible()) << name.toStdString();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // An operator's edit of a field: its text changes and textEdited follows
    // (key events would need the window to be the active one, which parallel
    // tests on one X server cannot promise).
    void type(const QString &field, const QString &text)
    {
        QQuickItem *target = item(field);
        ASSERT_NE(target, nullptr);
        target->setProperty("text", text);
        ASSERT_TRUE(QMetaObject::invokeMethod(target, "textEdited"));
    }

    // Opens the dialog's password window ("passwordButton"), types the text
    // and confirms it; the window lives in the overlay beside the dialog.
    void enterPassword(const QString &text)
    {
        click(QStringLiteral("passwordButton"));
        QQuickItem *overlay = m_view->contentItem();
        ASSERT_TRUE(QTest::qWaitFor(
            [overlay] {
                QQuickItem *field = find(overlay, QStringLiteral("passwordField"));
                return field && field->isVisible();
            },
            2000));
        find(overlay, QStringLiteral("passwordField"))->setProperty("text", text);
        clickItem(m_view.get(), find(overlay, QStringLiteral("passwordOkButton")), QStringLiteral("passwordOkButton"));
    }

    // An operator's choice in a combo box: the entry becomes current and
    // activated follows, as a click on the entry does.
    void choose(const QString &combo, int index)
    {
        QQuickItem *target = item(combo);
        ASSERT_NE(target, nullptr);
        target->setProperty("currentIndex", index);
        ASSERT_TRUE(QMetaObject::invokeMethod(target, "activated", Q_ARG(int, index)));
    }

private:
    std::unique_ptr<QQuickView> m_view;
};

// Creates the dialog qrc:/<file> whose root is a window, with the named
// context properties, sends it openWindow and waits until it is shown; null
// (and a failure) when it cannot be built.
inline std::unique_ptr<QQuickWindow> openWindowDialog(QQmlEngine &engine, const QString &file,
                                                      const std::vector<std::pair<const char *, QObject *>> &context)
{
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    for (const auto &entry : context)
        engine.rootContext()->setContextProperty(QLatin1String(entry.first), entry.second);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/") + file));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    EXPECT_TRUE(window) << component.errorString().toStdString();
    if (!window)
        return nullptr;
    EXPECT_TRUE(QMetaObject::invokeMethod(window.get(), "openWindow"));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

} // namespace ParamTest
