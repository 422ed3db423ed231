#pragma once

#include <QMessageBox>
#include <QString>

// A message box at least as wide as its title bar needs: Qt sizes a box to
// its text and buttons, and a short text ("保存成功") leaves the window
// manager's frame too narrow for the title beside its icon and buttons, which
// it then cuts ("Va…ok"). A box without a title shows the program's name there.
class KTitledMessageBox : public QMessageBox
{
    Q_OBJECT

public:
    KTitledMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                      QMessageBox::StandardButtons buttons = QMessageBox::NoButton, QWidget *parent = nullptr);

    // The title the frame shows, and the width that leaves it whole.
    QString shownTitle() const;
    int titleRoomWidth() const;
};
