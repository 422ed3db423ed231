#pragma once

#include "entities/KEntity.h"

#include <QList>
#include <QObject>

// Moves, copies and rotates the selection of the current document by typed
// values (QML "dataOffset"). In block mode a move or copy that would carry a
// block's cut entity out of its frame, widened by the user's margins, is
// refused. GUI thread only.
class CDataOffset : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double offsetX READ offsetX WRITE setOffsetX NOTIFY offsetXChanged)
    Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY offsetYChanged)
    Q_PROPERTY(bool update READ update WRITE setUpdate NOTIFY updateChanged)
    Q_PROPERTY(bool useNewLayerType READ useNewLayerType WRITE setUseNewLayerType NOTIFY useNewLayerTypeChanged)
    Q_PROPERTY(int newLayerType READ newLayerType WRITE setNewLayerType NOTIFY newLayerTypeChanged)
    Q_PROPERTY(double rotationValue READ rotationValue WRITE setRotationValue NOTIFY rotationValueChanged)

public:
    // Outcome of the block check: X is tested before Y.
    enum BlockFit { Fits, LeavesInX, LeavesInY };

    explicit CDataOffset(QObject *parent = nullptr);
    static CDataOffset *instance();

    double offsetX() const { return m_offsetX; }
    void setOffsetX(double value);
    double offsetY() const { return m_offsetY; }
    void setOffsetY(double value);
    // End the editor's current operation after a move, copy or rotation.
    bool update() const { return m_update; }
    void setUpdate(bool value);
    bool useNewLayerType() const { return m_useNewLayerType; }
    void setUseNewLayerType(bool value);
    // 0 the mark layer, 1 to 12 the process layers, 13 the block frames' layer.
    int newLayerType() const { return m_newLayerType; }
    void setNewLayerType(int value);
    // Degrees.
    double rotationValue() const { return m_rotationValue; }
    void setRotationValue(double value);

    // Whether every entity of the list, moved by (dx, dy), stays inside its
    // block's frame grown by the margins. Only cut entities of the process
    // layers are tested, against the frame their block keys name (group 1,
    // or the group of their layer when mixed cutting splits by layer); an
    // entity whose keys name no block is not tested. The first failure ends
    // the check. Outside block mode everything fits.
    static BlockFit fitsBlock(double dx, double dy, const QList<KEntityHandle> &entities);

    // Moves the selection by (dx, dy) unless the silent block check fails;
    // then ends the editor's operation when update is set.
    void offsetSelection(double dx, double dy);

signals:
    void offsetXChanged();
    void offsetYChanged();
    void updateChanged();
    void useNewLayerTypeChanged();
    void newLayerTypeChanged();
    void rotationValueChanged();

public slots:
    // 0 X+, 1 X-, 2 Y+, 3 Y-, 4 both by offsetX and offsetY; any other value moves by (0, 0).
    void dataOffset(int offsetType);
    // Moves by the arguments; a refused move is logged and shown.
    void dataOffset(double offsetX, double offsetY);
    // Adds copies of the selection moved by (offsetX, offsetY), on
    // newLayerType when useNewLayerType is set, as one undo step.
    void dataOffsetCopy();
    // Turns the selection by rotationValue about the centre of its box.
    void rotate();

private:
    void resetIfAsked();

    double m_offsetX = 0;
    double m_offsetY = 0;
    bool m_update = false;
    bool m_useNewLayerType = false;
    int m_newLayerType = 0;
    double m_rotationValue = 0;
};
