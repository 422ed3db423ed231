#pragma once

#include <QMessageBox>
#include <QString>

// Message boxes of the GUI thread (QML "messageBox"), shown through KNotice:
// the non-modal ones leave at most one box on screen, each new one replacing
// (and deleting) the previous; the timed ones accept themselves after their
// time. The instance itself is never shown.
class KMessageBox : public QMessageBox
{
    Q_OBJECT

public:
    explicit KMessageBox(QWidget *parent = nullptr);
    ~KMessageBox() override;
    // Built on first use and never deleted: a widget must not outlive the application object.
    static KMessageBox *instance();

    // Non-modal boxes with the one button "确定"; the timed ones accept themselves after ms.
    void information(const QString &text, int ms);
    void timedWarning(const QString &text, int ms);
    // The title is not shown.
    void titledWarning(const QString &title, const QString &text);
    void warning(const QString &text);

    // The current non-modal box, or null.
    QMessageBox *currentBox() const;
    // Deletes the current box. The program's exit calls it while the
    // application object still exists: a shown box deleted after it crashes.
    void releaseCurrentBox();

public slots:
    // Modal warning with the one button "确定"; returns when it is closed.
    void qmlWarning(const QString &text);
    // Non-modal warning that closes itself after timer ms (timedWarning).
    void qmlWarning(const QString &text, int timer);
    // Modal question with "是" and "否" under the given title; true for "是".
    bool qmlWarning(const QString &title, const QString &text);
};
