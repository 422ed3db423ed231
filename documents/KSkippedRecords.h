#pragma once

#include <QMap>
#include <QString>

#include <string>

// Counts the model-space records of a drawing that the import cannot draw
// (dimensions, hatches, solids ...), from the raw group stream of the file,
// so that an open of a partial drawing says what it left out.
class KSkippedRecords
{
public:
    // One group of the file, in file order; only the watched codes matter.
    void group(int code, const std::string &value);
    static bool watches(int code) { return code == 0 || code == 2 || code == 67; }
    // Ends the last record (after the reading).
    void finish();

    // Adds n records of a kind (by its DXF name), e.g. what a converter lost.
    void add(const std::string &kind, int n);
    void add(const KSkippedRecords &other);

    bool isEmpty() const { return m_counts.isEmpty(); }
    // Counts by DXF record name.
    const QMap<QString, int> &counts() const { return m_counts; }
    // "已忽略：3个尺寸标注、1个图案填充"; empty when nothing was skipped.
    QString message() const;

    // Whether the import draws records of the kind.
    static bool isDrawn(const std::string &kind);

private:
    void endRecord();

    QMap<QString, int> m_counts;
    std::string m_record;
    bool m_sectionStart = false;
    bool m_inEntities = false;
    bool m_paperSpace = false;
};
