#include "host/reachability_manager.h"

#include "engine/core/director.h"
#include "engine/platform/host_channel.h"

const char* const ReachabilityManager::kReachabilityClass = "jp/quorvane/enazo/Reachability";

void ReachabilityManager::checkNetwork() {
    engine::Director::getInstance().getHostChannel().call(kReachabilityClass, "checkNetwork", "()V");
}
