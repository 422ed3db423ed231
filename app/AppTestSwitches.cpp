#include "app/AppTestSwitches.h"

#include <QMetaEnum>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

struct Switches
{
    bool boxAnswers = false;
    QString boxValue;
    int exitAfterMs = -1;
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
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
        if (request.buttons & bit)
            return QMessageBox::StandardButton(bit);
    return QMessageBox::Ok;
}

QMessageBox::StandardButton namedButton(const QString &name, const KInteraction::MessageRequest &request)
{
    for (const KInteraction::MessageButton &button : request.textButtons)
        if (button.text == name)
            return button.button;
    bool ok = false;
    const QMetaObject &meta = QMessageBox::staticMetaObject;
    const QMetaEnum buttons = meta.enumerator(meta.indexOfEnumerator("StandardButtons"));
    const int value = buttons.keyToValue(name.toLatin1().constData(), &ok);
    return ok ? QMessageBox::StandardButton(value) : QMessageBox::NoButton;
}

} // namespace

QMessageBox::StandardButton AppTestSwitches::answer(const QString &switchValue,
                                                    const KInteraction::MessageRequest &request)
{
    const QStringList entries = switchValue.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const int split = entry.lastIndexOf(QLatin1Char('='));
        if (split <= 0 || entry.left(split) != request.text)
            continue;
        const QMessageBox::StandardButton named = namedButton(entry.mid(split + 1).trimmed(), request);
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

    if (!s.boxAnswers)
        return;
    const QString value = s.boxValue;
    KInteraction::setMessageHandler([value](const KInteraction::MessageRequest &request) {
        std::fprintf(stderr, "BOX: %s\n", request.text.toLocal8Bit().constData());
        std::fflush(stderr);
        return answer(value, request);
    });
}

void AppTestSwitches::armExit(QWindow *window)
{
    const int ms = switches().exitAfterMs;
    if (ms < 0 || !window)
        return;
    QPointer<QWindow> target(window);
    QTimer::singleShot(ms, window, [target] {
        if (target)
            target->close();
    });
}
