/*
 * Carries calls in both directions between the method table and the engine's host channel.
 * Outgoing, call turns an id into its row's class, name and signature. Incoming, the closures set
 * by registerAll lead to Handlers::handle, which picks the virtual function. Both sides take their
 * strings from the same row, so a call and its registration match.
 */
#include "host/host_methods.h"

#include "engine/core/director.h"

namespace HostMethods {

namespace {

engine::HostChannel& channel() {
    return engine::Director::getInstance().getHostChannel();
}

}  // namespace

std::optional<engine::HostValue> call(Id id, const std::vector<engine::HostArg>& args) {
    // The id doubles as the index into kMethods, since both expand from one table in one order.
    const Method& row = method(id);
    return channel().call(row.className, row.name, row.signature, args);
}

engine::HostValue Handlers::handle(Id id, const Args& args) {
    switch (id) {
#define ENAZO_HOST_METHOD_CASE(name, hostClass, signature, comment) \
    case Id::name:                                                  \
        return name(args);
        // Expands to one case per row: Id::openURL returns openURL(args).
        ENAZO_HOST_METHODS(ENAZO_HOST_METHOD_CASE)
#undef ENAZO_HOST_METHOD_CASE
    }
    return engine::HostValue();
}

void registerAll(Handlers& handlers) {
    for (const Method& row : kMethods) {
        const Id id = row.id;
        channel().registerMethod(row.className, row.name, row.signature,
                                 [&handlers, id](const std::vector<engine::HostArg>& args) {
                                     return handlers.handle(id, args);
                                 });
    }
}

void unregister(Id id) {
    const Method& row = method(id);
    channel().unregisterMethod(row.className, row.name, row.signature);
}

void unregisterAll() {
    for (const Method& row : kMethods) {
        unregister(row.id);
    }
}

}  // namespace HostMethods
