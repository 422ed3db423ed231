#pragma once

#include "flyscan/CVirtualFile.h"

#include <cstdio>
#include <string>

namespace NS_ORV_OFS2 {

// CVirtualFile over a C stream, opened in binary mode.
class CStdFile : public CVirtualFile
{
public:
    enum Mode { Read = 0, Write = 1, Append = 2 };

    CStdFile(const std::string &path, int mode);
    ~CStdFile() override;
    CStdFile(const CStdFile &) = delete;
    CStdFile &operator=(const CStdFile &) = delete;

    // "rb" for Read and any unknown mode, "wb" for Write, "ab" for Append.
    bool Open() override;
    // A NUL, a 0xFF byte or the end of the stream ends the line; empty lines
    // are passed over.
    bool ReadLine(std::string &line) override;
    // True when at least one character was written.
    bool WriteText(const char *text) override;
    void Close() override;
    std::string GetPath() const override;

    bool IsOpen() const { return m_file != nullptr; }

private:
    FILE *m_file = nullptr;
    std::string m_path;
    int m_mode = Read;
};

} // namespace NS_ORV_OFS2
