/*
 * Joins the typed rows of the method table to the Director's host channel in both directions. A
 * game call goes through callRow, which looks up the row's class, name and signature for the
 * channel. A call arriving at a registered C++ host runs the closure from registerAll, then
 * Handlers::handle, which picks the handler by id and unpacks the arguments to its types.
 */
#include "host/host_methods.h"

#include "engine/core/director.h"

namespace HostMethods {

namespace {

engine::HostChannel& channel() {
    return engine::Director::getInstance().getHostChannel();
}

// Runs a typed handler with args when they fit its parameters.
template <class R, class... P, size_t... I>
engine::HostValue handleTypedAt(Handlers& handlers, R (Handlers::*handler)(P...), const std::vector<engine::HostArg>& args,
                             std::index_sequence<I...>) {
    // The count is tested first, so args[I] stays in range, and the types before std::get, which
    // throws on a mismatch. Types must match exactly: a "(I)V" row takes one int and nothing else.
    if (args.size() != sizeof...(P) || !(std::holds_alternative<std::decay_t<P>>(args[I]) && ...)) {
        return engine::HostValue();
    }
    if constexpr (std::is_void_v<R>) {
        (handlers.*handler)(std::get<std::decay_t<P>>(args[I])...);
        return engine::HostValue();
    } else {
        return engine::HostValue((handlers.*handler)(std::get<std::decay_t<P>>(args[I])...));
    }
}

template <class R, class... P>
engine::HostValue handleTyped(Handlers& handlers, R (Handlers::*handler)(P...), const std::vector<engine::HostArg>& args) {
    return handleTypedAt(handlers, handler, args, std::index_sequence_for<P...>());
}

}  // namespace

namespace detail {

std::optional<engine::HostValue> callRow(Id id, const std::vector<engine::HostArg>& args) {
    const Method& row = method(id);
    return channel().call(row.className, row.name, row.signature, args);
}

}  // namespace detail

engine::HostValue Handlers::handle(Id id, const std::vector<engine::HostArg>& args) {
    switch (id) {
#define ENAZO_HOST_METHOD_CASE(name, hostClass, signature, comment) \
    case Id::name:                                                  \
        return handleTyped(*this, &Handlers::name, args);
        ENAZO_HOST_METHODS(ENAZO_HOST_METHOD_CASE)
#undef ENAZO_HOST_METHOD_CASE
    }
    // Every row's case returns, so only an id outside the table gets here.
    return engine::HostValue();
}

void registerAll(Handlers& handlers) {
    for (const Method& row : kMethods) {
        // The closure keeps its own copy of the id but only a reference to the handlers.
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
