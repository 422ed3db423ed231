#pragma once

#include "entities/KEntity.h"

#include <QList>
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

    // Sorted copies in the nine processing orders (per-layer sort codes 1
    // to 9), with the user's sortByLayer and sortNoReverse. No document, no
    // selection and no undo stack is touched; only the nesting step's order
    // numbers are written onto the entities. An empty list gives an empty list.
    static QList<KEntityHandle> sortedNearest(const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> sortedLeftToRight(const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> sortedRightToLeft(const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> sortedTopToBottom(const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> sortedBottomToTop(const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> sortedInToOut(const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> sortedOutToIn(const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> sortedSmallToBig(const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> sortedBigToSmall(const QList<KEntityHandle> &entities);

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
