/*
 * Holds the current style as the tops of six parallel stacks. pushBase() lays the first level,
 * pushGroup() copies it so that the setters touch the innermost group alone, and popGroup()
 * uncovers the outer values again. The stacks must stay equally long, so a new property needs its
 * place in both push methods, in popGroup() and in operator==.
 */
#include "entities/dxftext/KMTextStyleState.h"

void KMTextStyleState::pushBase(const QTextCharFormat &format, double height, const QString &family, bool bold,
                                bool italic)
{
    m_formats.append(format);
    m_heights.append(height);
    m_families.append(family);
    m_bolds.append(bold);
    m_italics.append(italic);
    // Underline has no parameter and starts off.
    m_underlines.append(false);
}

void KMTextStyleState::pushGroup()
{
    m_formats.append(format());
    m_families.append(family());
    m_bolds.append(bold());
    m_italics.append(italic());
    m_underlines.append(underline());
    m_heights.append(height());
}

bool KMTextStyleState::popGroup()
{
    // The size of m_formats stands for all six stacks. An empty state is refused as well.
    if (m_formats.size() <= 1)
        return false;
    m_formats.removeLast();
    m_families.removeLast();
    m_bolds.removeLast();
    m_italics.removeLast();
    m_underlines.removeLast();
    m_heights.removeLast();
    return true;
}

void KMTextStyleState::clear()
{
    *this = KMTextStyleState();
}

QTextCharFormat KMTextStyleState::format() const
{
    return m_formats.isEmpty() ? QTextCharFormat() : m_formats.last();
}

QString KMTextStyleState::family() const { return m_families.isEmpty() ? QString() : m_families.last(); }
bool KMTextStyleState::bold() const { return !m_bolds.isEmpty() && m_bolds.last(); }
bool KMTextStyleState::italic() const { return !m_italics.isEmpty() && m_italics.last(); }
bool KMTextStyleState::underline() const { return !m_underlines.isEmpty() && m_underlines.last(); }
double KMTextStyleState::height() const { return m_heights.isEmpty() ? 1.0 : m_heights.last(); }

// The setters change their own stack only; the character format on m_formats does not follow.
void KMTextStyleState::setFamily(const QString &family)
{
    if (!m_families.isEmpty())
        m_families.last() = family;
}

void KMTextStyleState::setBold(bool on)
{
    if (!m_bolds.isEmpty())
        m_bolds.last() = on;
}

void KMTextStyleState::setItalic(bool on)
{
    if (!m_italics.isEmpty())
        m_italics.last() = on;
}

void KMTextStyleState::setUnderline(bool on)
{
    if (!m_underlines.isEmpty())
        m_underlines.last() = on;
}

void KMTextStyleState::setHeight(double height)
{
    if (!m_heights.isEmpty())
        m_heights.last() = height;
}

// Compares whole stacks, so states with equal tops but different depth are unequal.
bool KMTextStyleState::operator==(const KMTextStyleState &o) const
{
    return m_formats == o.m_formats && m_families == o.m_families && m_bolds == o.m_bolds
        && m_italics == o.m_italics && m_underlines == o.m_underlines && m_heights == o.m_heights;
}
