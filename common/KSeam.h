#pragma once

#include <atomic>

// The seam through which a lower layer reaches a higher service. The lower
// layer's interface derives from KSeam<Interface> and gives its safe answer,
// Interface::safeAnswer(), which serves while nothing is plugged in. The
// higher service plugs in a provider at start-up; the provider is asked on
// each use, so a service built on first use is still built then.
template <class Service>
class KSeam
{
public:
    using Provider = Service *(*)();

    // The plugged service, or the safe answer. Never null.
    static Service *current()
    {
        const Provider provider = slot().load(std::memory_order_acquire);
        Service *service = provider ? provider() : nullptr;
        return service ? service : &Service::safeAnswer();
    }
    static void setProvider(Provider provider) { slot().store(provider, std::memory_order_release); }
    // Plugs in one Implementation, built when the seam is first used.
    template <class Implementation>
    static void plug()
    {
        setProvider([]() -> Service * {
            static Implementation service;
            return &service;
        });
    }

protected:
    ~KSeam() = default;

private:
    static std::atomic<Provider> &slot()
    {
        static std::atomic<Provider> provider{nullptr};
        return provider;
    }
};
