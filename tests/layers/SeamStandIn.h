#pragma once

// Stand-ins of a test for the higher services behind the seams of the code
// under test. A test case runs in a process of its own: a stand-in stays
// plugged in until the case ends.

// Plugs standIn into the seam of Service, where the program plugs in the
// higher service; standIn must live as long as it is plugged in.
template <class Service>
void plugStandIn(Service &standIn)
{
    static Service *plugged = nullptr;
    plugged = &standIn;
    Service::setProvider([]() -> Service * { return plugged; });
}

// The one StandIn of the test case, plugged into the seams of Services.
template <class StandIn, class... Services>
StandIn &pluggedStandIn()
{
    static StandIn standIn;
    (plugStandIn<Services>(standIn), ...);
    return standIn;
}
