#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

// The one seam through which the program asks the operator: message boxes,
// file dialogs and text questions. The default handlers show the real dialogs on the GUI thread;
// tests install handlers that script answers, cancels and file names, so no
// test ever blocks on a modal box.
class KInteraction
{
public:
    // A button with a text of its own; the standard button it stands for is
    // what handlers answer with.
    struct MessageButton
    {
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        QString text;
    };
    struct MessageRequest
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        int timeoutMs = 0; // > 0: the box closes itself after this time
        // When set, the box shows these buttons in this order instead of the
        // standard ones (`buttons` then holds the same buttons, for handlers).
        QList<MessageButton> textButtons;
        // false: the box is shown and the call returns at once (showMessage()).
        bool modal = true;
    };
    using MessageHandler = std::function<QMessageBox::StandardButton(const MessageRequest &)>;

    enum FileMode { OpenFile, OpenFiles, SaveFile, ExistingDirectory };
    struct FileRequest
    {
        FileMode mode = OpenFile;
        QString caption;
        QString directory;
        QString filter;
    };
    // Returns the chosen names; an empty list means the dialog was cancelled.
    using FileHandler = std::function<QStringList(const FileRequest &)>;

    struct TextRequest
    {
        QString title;
        QString label;
        QString text; // the answer the field starts with
    };
    // Returns the answer; a null string means the question was cancelled.
    using TextHandler = std::function<QString(const TextRequest &)>;

    static QMessageBox::StandardButton message(const MessageRequest &request);
    // A modal box with text buttons in the given order, the first one default
    // and none for escape; returns the index of the pressed button, -1 when
    // the box was closed otherwise.
    static int askWithButtons(QMessageBox::Icon icon, const QString &title, const QString &text,
                              const QList<MessageButton> &buttons);
    // The request for askWithButtons(), and the index of an answer to it.
    static MessageRequest buttonRequest(QMessageBox::Icon icon, const QString &title, const QString &text,
                                        const QList<MessageButton> &buttons);
    static int buttonIndex(const MessageRequest &request, QMessageBox::StandardButton answer);
    // Non-modal showing, on the GUI thread: the real box is built without a
    // parent, shown, and handed to the caller, who owns it (a time-out accepts
    // it; the timer goes with the box). With a handler installed the handler
    // gets the request and nothing is returned.
    static QMessageBox *showMessage(const MessageRequest &request);
    static QMessageBox::StandardButton information(const QString &title, const QString &text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    static QMessageBox::StandardButton warning(const QString &title, const QString &text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    static QMessageBox::StandardButton question(const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No);

    static QStringList fileDialog(const FileRequest &request);
    static QString openFileName(const QString &caption, const QString &directory, const QString &filter);
    static QStringList openFileNames(const QString &caption, const QString &directory, const QString &filter);
    static QString saveFileName(const QString &caption, const QString &directory, const QString &filter);
    static QString existingDirectory(const QString &caption, const QString &directory);

    // A one-line text question (normal echo) prefilled with text: the answer,
    // or a null string when it was cancelled.
    static QString textInput(const QString &title, const QString &label, const QString &text);

    // Each setter returns the handler it replaces; an empty function restores the real dialogs.
    static MessageHandler setMessageHandler(MessageHandler handler);
    // True while a handler replaces the real message boxes (tests): classes that
    // present their own boxes (non-modal, own button texts) hand them to message() then.
    static bool hasMessageHandler();
    static FileHandler setFileHandler(FileHandler handler);
    static TextHandler setTextHandler(TextHandler handler);
};
