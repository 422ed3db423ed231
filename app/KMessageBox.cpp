/*
 * Passes each request for a message box on to KNotice and keeps no state of its own. The current
 * box therefore belongs to KNotice, and boxes opened there directly are seen and released here
 * too.
 */
#include "app/KMessageBox.h"

#include "common/KNotice.h"

KMessageBox::KMessageBox(QWidget *parent)
    : QMessageBox(parent)
{
}

KMessageBox::~KMessageBox() = default;

KMessageBox *KMessageBox::instance()
{
    static KMessageBox *box = new KMessageBox;
    return box;
}

QMessageBox *KMessageBox::currentBox() const
{
    return KNotice::currentBox();
}

void KMessageBox::releaseCurrentBox()
{
    KNotice::releaseCurrentBox();
}

void KMessageBox::information(const QString &text, int ms)
{
    KNotice::information(text, ms);
}

void KMessageBox::timedWarning(const QString &text, int ms)
{
    KNotice::warning(text, ms);
}

void KMessageBox::titledWarning(const QString &title, const QString &text)
{
    Q_UNUSED(title);
    KNotice::warning(text);
}

void KMessageBox::warning(const QString &text)
{
    KNotice::warning(text);
}

void KMessageBox::qmlWarning(const QString &text)
{
    KNotice::modalWarning(text);
}

void KMessageBox::qmlWarning(const QString &text, int timer)
{
    KNotice::warning(text, timer);
}

// The type of the second argument picks the overload: a string asks this question, a number shows
// the timed warning.
bool KMessageBox::qmlWarning(const QString &title, const QString &text)
{
    return KNotice::askYesNo(title, text);
}
