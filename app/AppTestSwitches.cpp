/*
 * Lets a script run the whole program without an operator. install() reads the environment into
 * one shared Switches record and, if the box switch is set, puts in a message handler that prints
 * each request's text and lets answer() pick the button. armExit() takes its delay from the same
 * record, so it has an effect only after install() has run.
 */
#include "app/AppTestSwitches.h"

#include <QMetaEnum>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

struct Switches
{
    bool boxAnswers = false;
    QString boxValue;
    // -1 stands for unset, which leaves 0 usable as a real delay.
    int exitAfterMs = -1;
    int holdMs = 0;
};

Switches &switches()
{
    static Switches s;
    return s;
}

// The first button of a box: its first text button, else the first of its
// standard buttons in Qt's order (Ok before Yes before No before Cancel).
QMessageBox::StandardButton firstButton(const KInteraction::MessageRequest &request)
{
    if (!request.textButtons.isEmpty())
        return request.textButtons.first().button;
    // Standard buttons are single bits, so the shift tries them from the lowest up: with Yes and
    // No offered, Yes (0x4000) is met before No (0x10000).
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
        if (request.buttons & bit)
            return QMessageBox::StandardButton(bit);
    return QMessageBox::Ok;
}

QMessageBox::StandardButton namedButton(const QString &name, const KInteraction::MessageRequest &request)
{
    // Captions are compared first, so a box's own button text wins over a standard button of the
    // same name.
    for (const KInteraction::MessageButton &button : request.textButtons)
        if (button.text == name)
            return button.button;
    bool ok = false;
    const QMetaObject &meta = QMessageBox::staticMetaObject;
    const QMetaEnum buttons = meta.enumerator(meta.indexOfEnumerator("StandardButtons"));
    const int value = buttons.keyToValue(name.toLatin1().constData(), &ok);
    return ok ? QMessageBox::StandardButton(value) : QMessageBox::NoButton;
}

// The whole text, or with a trailing '*' its beginning (texts that name a
// file or a time).
bool textMatches(const QString &pattern, const QString &text)
{
    if (pattern.endsWith(QLatin1Char('*')))
        return text.startsWith(pattern.left(pattern.size() - 1));
    return pattern == text;
}

} // namespace

QMessageBox::StandardButton AppTestSwitches::answer(const QString &switchValue,
                                                    const KInteraction::MessageRequest &request)
{
    const QStringList entries = switchValue.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        // Splitting at the last '=' lets the box text hold one itself: "a=b=No" answers the text
        // "a=b" with No.
        const int split = entry.lastIndexOf(QLatin1Char('='));
        if (split <= 0 || !textMatches(entry.left(split), request.text))
            continue;
        const QMessageBox::StandardButton named = namedButton(entry.mid(split + 1).trimmed(), request);
        // An unknown button name does not end the search; later entries still get their turn, then
        // the first button.
        if (named != QMessageBox::NoButton)
            return named;
    }
    return firstButton(request);
}

void AppTestSwitches::install()
{
    Switches &s = switches();
    s.boxAnswers = qEnvironmentVariableIsSet("VARNOK_TEST_BOX_ANSWERS");
    s.boxValue = qEnvironmentVariable("VARNOK_TEST_BOX_ANSWERS");
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VARNOK_TEST_EXIT_AFTER_MS", &ok);
    s.exitAfterMs = ok && ms >= 0 ? ms : -1;
    const int hold = qEnvironmentVariableIntValue("VARNOK_TEST_BOX_HOLD_MS", &ok);
    s.holdMs = ok && hold > 0 ? hold : 0;

    if (!s.boxAnswers)
        return;
    const QString value = s.boxValue;
    const int holdMs = s.holdMs;
    // The value and the delay are captured by copy because the handler outlives this call.
    KInteraction::setMessageHandler([value, holdMs](const KInteraction::MessageRequest &request) {
        std::fprintf(stderr, "BOX: %s\n", request.text.toLocal8Bit().constData());
        std::fflush(stderr);
        if (holdMs > 0)
            QThread::msleep(holdMs);
        return answer(value, request);
    });
}

void AppTestSwitches::armExit(QWindow *window)
{
    const int ms = switches().exitAfterMs;
    if (ms < 0 || !window)
        return;
    QPointer<QWindow> target(window);
    // With the window as context the timer call is dropped if the window is destroyed first.
    QTimer::singleShot(ms, window, [target] {
        if (target)
            target->close();
    });
}
