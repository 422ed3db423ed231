#pragma once

// The boxes the library shows while this test binary runs: the binary defines
// the function the library looks for, and records every box in it.

#include <ostream>
#include <string>
#include <vector>

namespace FlyMessageBoxes {

struct Box
{
    std::string text;
    std::string title;
    int icon = -1;
    bool operator==(const Box &o) const { return text == o.text && title == o.title && icon == o.icon; }
};

inline void PrintTo(const Box &box, std::ostream *os)
{
    *os << "[" << box.title << "] " << box.text << " icon " << box.icon;
}

std::vector<Box> shown();
void clear();

} // namespace FlyMessageBoxes
