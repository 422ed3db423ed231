#pragma once
// The style stacks of MTEXT inline codes: character format, font family, bold,
// italic, underline and height, always pushed and popped together. An empty
// stack reads as the default format, "", false, false, false and 1.0.
#include <QString>
#include <QTextCharFormat>
#include <QVector>

class KMTextStyleState
{
public:
    // The base level of a layout.
    void pushBase(const QTextCharFormat &format, double height, const QString &family, bool bold, bool italic);
    // Group open: a copy of every top is pushed.
    void pushGroup();
    // Group close: pops one level; the base level is never popped. True when popped.
    bool popGroup();
    void clear();

    int depth() const { return m_formats.size(); }
    QTextCharFormat format() const;
    QString family() const;
    bool bold() const;
    bool italic() const;
    bool underline() const;
    double height() const;

    // Setters change the top of their stack; they do nothing on an empty stack.
    void setFamily(const QString &family);
    void setBold(bool on);
    void setItalic(bool on);
    void setUnderline(bool on);
    void setHeight(double height);

    bool operator==(const KMTextStyleState &o) const;

private:
    QVector<QTextCharFormat> m_formats;
    QVector<QString> m_families;
    QVector<bool> m_bolds;
    QVector<bool> m_italics;
    QVector<bool> m_underlines;
    QVector<double> m_heights;
};
