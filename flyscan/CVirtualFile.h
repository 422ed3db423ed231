#pragma once

#include <string>

namespace NS_ORV_OFS2 {

// A text file the library reads line by line or writes as it goes.
class CVirtualFile
{
public:
    virtual ~CVirtualFile() = default;
    virtual bool Open() = 0;
    // Appends the next non-empty line (without its line end) to line.
    virtual bool ReadLine(std::string &line) = 0;
    virtual bool WriteText(const char *text) = 0;
    virtual void Close() = 0;
    virtual std::string GetPath() const = 0;

protected:
    CVirtualFile() = default;
    CVirtualFile(const CVirtualFile &) = default;
    CVirtualFile &operator=(const CVirtualFile &) = default;
};

} // namespace NS_ORV_OFS2
