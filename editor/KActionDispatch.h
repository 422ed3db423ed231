#pragma once

#include <QString>
#include <QUndoStack>

// The editor's dispatcher, one process-wide object (QML: "actionDispatch").
// Here: the set-up file that keeps the user settings, the device
// configuration, the process parameters and the direct laser settings
// between runs.
class KActionDispatch : public QUndoStack
{
    Q_OBJECT

public:
    explicit KActionDispatch(QObject *parent = nullptr);
    static KActionDispatch *instance();

    // The application name followed by ".json", in the working folder.
    static QString setupFileName();

public slots:
    // Hands each section present ("userSetting", "deviceConfig",
    // "processParameter", "laserDevice", in that order) to its class; false
    // when the file cannot be opened. A text that is not a JSON object, or a
    // section that is not an object, changes nothing.
    bool loadSetup();
    // Writes the four sections as indented JSON; false when the file could
    // not be written (the old one then stays as it was).
    bool saveSetup();
};
