#pragma once

// Real message boxes in the app tests: the test main's answering handler is
// taken away for one test, and a driver presses the boxes that show up.

#include "common/KInteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

class RealBoxes
{
public:
    RealBoxes() : m_old(KInteraction::setMessageHandler({})) {}
    ~RealBoxes()
    {
        // Nothing may stay open for the next test.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(w))
                w->hide();
        KInteraction::setMessageHandler(m_old);
    }

private:
    KInteraction::MessageHandler m_old;
};

inline QList<QMessageBox *> visibleBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes << box;
    return boxes;
}

inline QStringList buttonTexts(const QMessageBox *box)
{
    // In the order the box lays them out.
    QList<QAbstractButton *> buttons = box->buttons();
    std::sort(buttons.begin(), buttons.end(),
              [](QAbstractButton *a, QAbstractButton *b) { return a->x() < b->x(); });
    QStringList texts;
    for (QAbstractButton *b : buttons)
        texts << b->text();
    return texts;
}

// What a box looked like when the driver first saw it.
struct SeenBox
{
    QStringList buttons;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
    QString defaultButton;
    int width = 0;
};

// Presses, on the GUI thread's timer (it runs inside the boxes' own loops),
// the named button of each visible box with a registered text, once the box
// has been on screen for the given time.
class BoxPresser
{
public:
    BoxPresser()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    void press(const QString &boxText, const QString &buttonText, int afterMs = 0)
    {
        m_pending.insert(boxText, {buttonText, afterMs});
    }
    bool seen(const QString &boxText) const { return m_seen.contains(boxText); }
    SeenBox box(const QString &boxText) const { return m_seen.value(boxText); }
    int pending() const { return m_pending.size(); }

private:
    struct Press
    {
        QString button;
        int afterMs = 0;
    };

    void poll()
    {
        for (QMessageBox *box : visibleBoxes()) {
            const QString text = box->text();
            if (!m_pending.contains(text))
                continue;
            if (!m_seen.contains(text)) {
                SeenBox seen{buttonTexts(box), box->windowTitle(), box->icon(), box->isModal(),
                             box->defaultButton() ? box->defaultButton()->text() : QString(), box->width()};
                m_seen.insert(text, seen);
                m_clock[text].start();
            }
            const Press press = m_pending.value(text);
            if (m_clock[text].elapsed() < press.afterMs)
                continue;
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == press.button) {
                    m_pending.remove(text);
                    b->click();
                    return; // the click may have changed the list of boxes
                }
            }
        }
    }

    QTimer m_timer;
    QHash<QString, Press> m_pending;
    QHash<QString, SeenBox> m_seen;
    QHash<QString, QElapsedTimer> m_clock;
};
