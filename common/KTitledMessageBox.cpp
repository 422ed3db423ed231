#include "common/KTitledMessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

// Room of a frame's window icon, its buttons and margins beside the title.
constexpr int frameRoom = 130;

} // namespace

KTitledMessageBox::KTitledMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons, QWidget *parent)
    : QMessageBox(icon, title, text, buttons, parent)
{
}

QString KTitledMessageBox::shownTitle() const
{
    // An empty title becomes the program's name, as Qt hands it to the frame.
    return windowTitle().isEmpty() ? QGuiApplication::applicationDisplayName() : windowTitle();
}

int KTitledMessageBox::titleRoomWidth() const
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    int width = QFontMetrics(font).horizontalAdvance(shownTitle()) + frameRoom;
    if (const QScreen *s = screen())
        width = std::min(width, s->availableGeometry().width());
    return width;
}

void KTitledMessageBox::showEvent(QShowEvent *event)
{
    // Qt fixes the box's size here, before the window is mapped.
    QMessageBox::showEvent(event);
    const int room = titleRoomWidth();
    if (width() < room)
        setFixedWidth(room);
}
