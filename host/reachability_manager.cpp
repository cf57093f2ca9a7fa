/*
 * Forwards the network check through the host table, ignoring whether the call succeeded.
 */
#include "host/reachability_manager.h"

#include "host/host_methods.h"

void ReachabilityManager::checkNetwork() {
    HostMethods::call<HostMethods::Id::checkNetwork>();
}
