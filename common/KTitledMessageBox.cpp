#include "common/KTitledMessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>

namespace {

// Room of a frame's window icon, its buttons and margins beside the title.
constexpr int frameRoom = 130;

} // namespace

KTitledMessageBox::KTitledMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons, QWidget *parent)
    : QMessageBox(icon, title, text, buttons, parent)
{
    // Qt fixes the box to its layout's least width (on every layout request),
    // so the title's room goes into the layout: a row of its own, empty.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addItem(new QSpacerItem(titleRoomWidth(), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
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
