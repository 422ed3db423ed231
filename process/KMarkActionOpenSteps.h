#pragma once

#include "entities/KEntity.h"

#include <QList>
#include <QPointF>
#include <QString>

class KDocument;
class KReadMonitor;

// The marking action's open after the read: the vertex thinning, the zero
// move and the drawing clean-ups, made on the drawing while it is still the
// open's own scratch document on the read's worker (nothing paints it, and a
// cancel leaves the drawing that is open and its undo stack as they were).
// The GUI thread then takes the drawing in and announces what was made: the
// clean-ups' undo steps (already done) and what its own steps need.
//
// The steps are those the GUI thread would run in the open's order, on the
// same selection bits: what the undo steps hold comes back as it would. The
// zero move of the fresh drawing is no undo step: it is made once on the
// entities before the index is packed.
class KMarkActionOpenSteps
{
public:
    // What the steps read, taken from the settings on the GUI thread.
    struct Settings
    {
        bool jobFile = false;   // ".vkc" or ".vks": no clean-ups
        bool thinVertices = false;
        double pointEqualTol = 0;
        int dataZero = 3;
        QPointF relativeZero;
        bool autoSplitBlock = false;
        bool splineToPolyline = false;
        double splineToPolylineTol = 0;
        bool dropOverlap = false;
        double overlapTol = 0;
        bool join = false;
        double joinTol = 0;
        bool acrossLayers = false;
        int blockLayer = 13;
        QList<bool> frozen;
        QString operation; // the dispatcher's, which decides what its resets clear
    };
    // The settings an open of the file uses now (after its clean-up switches are set).
    static Settings current(const QString &fileName);

    // One edit made here, for its undo step.
    struct Edit
    {
        QString text;
        QList<KEntityHandle> taken;
        QList<KEntityHandle> made;
        int count = 0;
    };

    explicit KMarkActionOpenSteps(const Settings &settings);

    // On the read's worker with the drawing read; false when the monitor is
    // cancelled between two steps.
    bool run(KDocument &scratch, KReadMonitor &monitor);

    const Settings &settings() const { return m_settings; }
    // The thinning's edit, when it ran.
    bool thinned() const { return m_thinned; }
    const Edit &thinning() const { return m_thinning; }
    // Some entity lies on the block layer (after the thinning).
    bool blockMode() const { return m_blockMode; }
    // The zero move was made, by offset.
    bool moved() const { return m_moved; }
    QPointF offset() const { return m_offset; }
    // The clean-ups were made here (not after an automatic split, which the
    // GUI thread runs first): their edits in order, none for a job file.
    bool cleaned() const { return m_cleaned; }
    const QList<Edit> &cleanUps() const { return m_cleanUps; }

private:
    bool selectable(const KEntity &entity) const;
    // The steps' own select-all, selection, reset and "MarkAdd" (= 0 in the
    // user data of every entity on layer 0), on the working list.
    QList<KEntityHandle> selection() const;
    void selectAll();
    // The dispatcher's reset as it would run here: it clears the selection
    // only in "select", and any other step but a polyline's ends in "select".
    void reset();
    void markLayerZero();
    // The working list less one entry per taken handle, then the made ones.
    void replaceWork(const QList<KEntityHandle> &taken, const QList<KEntityHandle> &made);
    bool moveToZero(const KDocument &scratch, KReadMonitor &monitor);
    // True when any clean-up ran.
    bool cleanUp(KReadMonitor &monitor);

    Settings m_settings;
    bool m_thinned = false;
    Edit m_thinning;
    bool m_blockMode = false;
    bool m_moved = false;
    QPointF m_offset;
    bool m_cleaned = false;
    QList<Edit> m_cleanUps;
    // The drawing's entities while the steps change them.
    QList<KEntityHandle> m_work;
    // CutDone is clear on every leaf of m_work.
    bool m_doneCleared = false;
};
