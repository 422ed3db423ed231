#pragma once

#include "entities/KEntity.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

// The custom split (QML "splitBlockCustom"): the job is cut into blocks along
// X and Y boundaries the operator collects in the dialog "自定义分块", one at
// a time from a selected vertical or horizontal line, or all at once from the
// pre-split lines on layer 12. The boundary lists live in the dialog; the
// signals ask it for them (it answers before the emit returns) and hand it new
// entries. Boundaries travel as three-decimal texts and compare as the
// numbers read back from them.
class CSplitBlockCustom : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int comboSizeX READ comboSizeX WRITE setComboSizeX NOTIFY comboSizeXChanged)
    Q_PROPERTY(int comboSizeY READ comboSizeY WRITE setComboSizeY NOTIFY comboSizeYChanged)
    Q_PROPERTY(double topAndBottomOffset READ topAndBottomOffset WRITE setTopAndBottomOffset NOTIFY
                   topAndBottomOffsetChanged)
    Q_PROPERTY(double leftAndRightOffset READ leftAndRightOffset WRITE setLeftAndRightOffset NOTIFY
                   leftAndRightOffsetChanged)
    Q_PROPERTY(double blockOverlap READ blockOverlap WRITE setBlockOverlap NOTIFY blockOverlapChanged)
    Q_PROPERTY(QList<double> comboXText READ comboXText WRITE setComboXText NOTIFY comboXTextChanged)
    Q_PROPERTY(QList<double> comboYText READ comboYText WRITE setComboYText NOTIFY comboYTextChanged)

public:
    // The layer the pre-split lines are drawn on.
    static constexpr int preSplitLayer = 12;
    // More pre-split lines than this are refused: a block size typed wrong
    // would otherwise draw millions of lines.
    static constexpr double maxPreSplitLines = 10000;

    explicit CSplitBlockCustom(QObject *parent = nullptr);
    static CSplitBlockCustom *instance();

    int comboSizeX() const { return m_comboSizeX; }
    void setComboSizeX(int value);
    int comboSizeY() const { return m_comboSizeY; }
    void setComboSizeY(int value);
    double topAndBottomOffset() const { return m_topAndBottomOffset; }
    void setTopAndBottomOffset(double value);
    double leftAndRightOffset() const { return m_leftAndRightOffset; }
    void setLeftAndRightOffset(double value);
    double blockOverlap() const { return m_blockOverlap; }
    void setBlockOverlap(double value);
    // Copies taken under the list's lock; a write that changes the list
    // emits its signal after the lock is released.
    QList<double> comboXText() const;
    void setComboXText(const QList<double> &value);
    QList<double> comboYText() const;
    void setComboYText(const QList<double> &value);

    // The document's entities before the last line-drawing edit, and the
    // copies that edit worked on.
    QList<KEntityHandle> entitiesBefore;
    QList<KEntityHandle> entitiesAfter;

signals:
    void comboSizeXChanged();
    void comboSizeYChanged();
    void topAndBottomOffsetChanged();
    void leftAndRightOffsetChanged();
    void blockOverlapChanged();
    void comboXTextChanged();
    void comboYTextChanged();

    void addX(QString boundaryX);
    void addY(QString boundaryY);
    void getComboX();
    void getComboY();
    void resetXY();

public slots:
    void getAddX();
    void getAddY();
    void preSplitBlock();
    void getSplitLine();
    void splitBlock();
    void resetX();
    void resetY();

private:
    // The boundary of the one selected line along the axis, or false when
    // nothing is to be added (a refusal has been shown where one is due).
    static bool selectedBoundary(bool vertical, double &position);
    // Asks the dialog for its list and answers whether text is already in it.
    bool listed(bool vertical, const QString &text);
    // The document's entities become their copies (entitiesBefore, entitiesAfter).
    void workOnCopies();
    // Puts entitiesBefore back and records the document's present entities as one edit.
    void recordEdit();
    // Puts entitiesBefore back without an edit.
    void restoreBefore();
    // Empties group 1's block list under the data model's lock.
    static void clearGroupOne();

    int m_comboSizeX = 0;
    int m_comboSizeY = 0;
    double m_topAndBottomOffset = 0;
    double m_leftAndRightOffset = 0;
    double m_blockOverlap = 0;
    mutable QMutex m_comboXLock;
    QList<double> m_comboXText;
    mutable QMutex m_comboYLock;
    QList<double> m_comboYText;
};
