// reachability_manager.h — asks the host's reachability class to check the network. Nothing
// comes back to the game. Depends on the engine's host channel.
#pragma once

class ReachabilityManager {
public:
    // The host class whose static "checkNetwork" is called.
    static const char* const kReachabilityClass;

    // Asks the host to check reachability ("checkNetwork", "()V"); skipped when it lacks it.
    static void checkNetwork();
};
