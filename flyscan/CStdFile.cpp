/*
 * Reads and writes text over one C stream, which Open acquires and Close or the destructor
 * releases; without it reads and writes return false.
 */
#include "flyscan/CStdFile.h"

#include <cstring>

namespace NS_ORV_OFS2 {

CStdFile::CStdFile(const std::string &path, int mode) : m_path(path), m_mode(mode) {}

CStdFile::~CStdFile()
{
    Close();
}

bool CStdFile::Open()
{
    // Releases a stream left from an earlier Open, which would leak once m_file is overwritten.
    Close();
    const char *how = m_mode == Write ? "wb" : m_mode == Append ? "ab" : "rb";
    m_file = std::fopen(m_path.c_str(), how);
    return m_file != nullptr;
}

bool CStdFile::ReadLine(std::string &line)
{
    if (!m_file)
        return false;
    // Tracks this call's own characters, since line may hold text already.
    bool added = false;
    for (;;) {
        const int c = std::fgetc(m_file);
        // The NUL or 0xFF byte is consumed, so a further call reads on behind it.
        if (c == EOF || c == 0 || c == 0xFF)
            return added;
        if (c == '\r' || c == '\n') {
            if (added)
                return true;
            continue;
        }
        line.push_back(char(c));
        added = true;
    }
}

bool CStdFile::WriteText(const char *text)
{
    if (!m_file || !text)
        return false;
    return std::fwrite(text, 1, std::strlen(text), m_file) > 0;
}

void CStdFile::Close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

std::string CStdFile::GetPath() const
{
    return m_path;
}

} // namespace NS_ORV_OFS2
