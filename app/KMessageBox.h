#pragma once

#include <QMessageBox>
#include <QSharedPointer>
#include <QString>

// Message boxes of the GUI thread (QML "messageBox"). The non-modal ones leave
// at most one box on screen: each new one replaces (and deletes) the previous;
// the timed ones accept themselves after their time. The instance itself is
// never shown. With a KInteraction message handler installed (tests) every box
// goes to the handler instead.
class KMessageBox : public QMessageBox
{
    Q_OBJECT

public:
    explicit KMessageBox(QWidget *parent = nullptr);
    ~KMessageBox() override;
    // Built on first use and never deleted: a widget must not outlive the application object.
    static KMessageBox *instance();

    // Non-modal information box with the one button "确定", accepted after ms.
    void information(const QString &text, int ms);
    // Non-modal warning box with the one button "确定", accepted after ms.
    void timedWarning(const QString &text, int ms);
    // Non-modal warning box with the one button "确定"; the title is not shown.
    void titledWarning(const QString &title, const QString &text);

    // The current non-modal box, or null.
    QMessageBox *currentBox() const { return m_current.data(); }

public slots:
    // Modal warning with the one button "确定"; returns when it is closed.
    void qmlWarning(const QString &text);

private:
    void showNonModal(QMessageBox::Icon icon, const QString &text, int ms);

    QSharedPointer<QMessageBox> m_current;
};
