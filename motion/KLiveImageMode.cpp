/*
 * Passes mode reads and switches on through two atomic function pointers; each call loads its
 * pointer once, so unplugging between the null test and the call cannot make it call null.
 */
#include "motion/KLiveImageMode.h"

#include <atomic>

namespace {

std::atomic<KLiveImageMode::Reader> reader{nullptr};
std::atomic<KLiveImageMode::Writer> writer{nullptr};

} // namespace

int KLiveImageMode::refreshIndex()
{
    const Reader read = reader.load(std::memory_order_acquire);
    return read ? read() : 0;
}

void KLiveImageMode::setRefreshIndex(int value)
{
    if (const Writer write = writer.load(std::memory_order_acquire))
        write(value);
}

void KLiveImageMode::plug(Reader read, Writer write)
{
    reader.store(read, std::memory_order_release);
    writer.store(write, std::memory_order_release);
}
