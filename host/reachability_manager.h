// reachability_manager.h — asks the host's reachability class to check the network. Nothing
// comes back to the game. Depends on the host table (host_methods.h).
#pragma once

class ReachabilityManager {
public:
    // Asks the host to check reachability ("checkNetwork"); skipped when it lacks it.
    static void checkNetwork();
};
