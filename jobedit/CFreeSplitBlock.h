#pragma once

#include <QObject>

// The free split (QML "freeSplitBlock"): one block of the chosen size centred
// on every hole of the job (every entity off layer 0), so each hole is cut in
// the middle of the scanner field. The blocks form group 1, are sorted into
// rows by their centres and ordered by the configured cut order when the
// operator's rows and columns account for all of them.
class CFreeSplitBlock : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double freeSplitlockWidth READ freeSplitlockWidth WRITE setFreeSplitlockWidth NOTIFY
                   freeSplitlockWidthChanged)
    Q_PROPERTY(double freeSplitBlockHeight READ freeSplitBlockHeight WRITE setFreeSplitBlockHeight NOTIFY
                   freeSplitBlockHeightChanged)
    Q_PROPERTY(int col READ col WRITE setCol NOTIFY colChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)

public:
    // The overlap of neighbouring free blocks.
    static constexpr double blockOverlap = 0.02;

    explicit CFreeSplitBlock(QObject *parent = nullptr);
    static CFreeSplitBlock *instance();

    double freeSplitlockWidth() const { return m_width; }
    void setFreeSplitlockWidth(double value);
    double freeSplitBlockHeight() const { return m_height; }
    void setFreeSplitBlockHeight(double value);
    int col() const { return m_col; }
    void setCol(int value);
    int row() const { return m_row; }
    void setRow(int value);

    // The block size against the galvo limits (a size outside is shown and
    // set to the limit), then every hole against the block size. True when
    // the split may go on.
    bool checkFreeSplitSize();
    // Sorts group 1's blocks by centre, rows from the bottom, each row from
    // the left, renumbering them in place; then orders them by the cut order
    // when there are row x col of them.
    void sortFreeSplitBlocks();

public slots:
    void executeSplitBlock();

signals:
    void freeSplitlockWidthChanged();
    void freeSplitBlockHeightChanged();
    void colChanged();
    void rowChanged();

private:
    double m_width;
    double m_height;
    int m_col = 1;
    int m_row = 1;
};
