// The channel methods the bridge answers, declared once: name and handler.

#include "core/bridge/bridge.h"

#include "channel/bridge_protocol.h"

namespace sorvane {

// The table is a function-local static constexpr array, built once, so the returned span stays
// valid for the whole program; each entry pairs a protocol method name with a member-function
// pointer.
std::span<const Bridge::Method> Bridge::methods()
{
    using namespace channel::bridge;
    static constexpr Method table[] = {
        {method::presentation, &Bridge::presentation},
        {method::ready, &Bridge::readyCall},
        {method::hide, &Bridge::hide},
        {method::requestFileAnchoring, &Bridge::requestFileAnchoring},
        {method::chooseFiles, &Bridge::chooseFiles},
        {method::chooseFolder, &Bridge::chooseFolder},
        {method::settings, &Bridge::settingsCall},
        {method::setShortcut, &Bridge::setShortcut},
        {method::setGesture, &Bridge::setGesture},
        {method::setLogin, &Bridge::setLogin},
        {method::openPermission, &Bridge::openPermission},
        {method::reveal, &Bridge::reveal},
        {method::open, &Bridge::openPaths},
        {method::copyPath, &Bridge::copyPath},
        {method::thumbnail, &Bridge::thumbnail},
        {method::startJob, &Bridge::startJob},
        {method::cancelJob, &Bridge::cancelJob},
        {method::trashResults, &Bridge::trashResults},
        {method::jobsFinished, &Bridge::jobsFinished},
    };
    return table;
}

void Bridge::handle(const channel::MethodCall& call, const channel::MethodReply& reply)
{
    // A non-map argument reads as an empty map: every typed lookup on it finds nothing.
    for (const Method& method : methods()) {
        // Lookup is a linear scan in table order, so if two entries shared a name only the first
        // would ever be called.
        if (method.name == call.method) {
            (this->*method.handler)(call.arguments, reply);
            return;
        }
    }
    // A name matching no entry still gets a reply, a not-implemented one, rather than none at all.
    reply.notImplemented();
}

} // namespace sorvane
