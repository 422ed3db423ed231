/*
 * Records message boxes under one mutex, so a box may arrive from another thread while a test
 * reads its copy of the list; a null text or title is stored as an empty string.
 */
#include "FlyMessageBoxes.h"

#include <mutex>

namespace {

std::mutex g_lock;
std::vector<FlyMessageBoxes::Box> g_boxes;

} // namespace

extern "C" __attribute__((visibility("default"))) int OrvFlyScan2DMessageBox(const char *text, const char *title,
                                                                             int icon)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_boxes.push_back({text ? text : "", title ? title : "", icon});
    return 1;
}

namespace FlyMessageBoxes {

std::vector<Box> shown()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_boxes;
}

void clear()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_boxes.clear();
}

} // namespace FlyMessageBoxes
