// The channel methods the bridge answers, declared once: name and handler.

#include "core/bridge/bridge.h"

namespace sorvane {

std::span<const Bridge::Method> Bridge::methods()
{
    static constexpr Method table[] = {
        {"presentation", &Bridge::presentation},
        {"ready", &Bridge::readyCall},
        {"hide", &Bridge::hide},
        {"requestFileAnchoring", &Bridge::requestFileAnchoring},
        {"chooseFiles", &Bridge::chooseFiles},
        {"chooseFolder", &Bridge::chooseFolder},
        {"settings", &Bridge::settingsCall},
        {"setShortcut", &Bridge::setShortcut},
        {"setGesture", &Bridge::setGesture},
        {"setLogin", &Bridge::setLogin},
        {"openPermission", &Bridge::openPermission},
        {"reveal", &Bridge::reveal},
        {"open", &Bridge::openPaths},
        {"copyPath", &Bridge::copyPath},
        {"thumbnail", &Bridge::thumbnail},
        {"startJob", &Bridge::startJob},
        {"cancelJob", &Bridge::cancelJob},
    };
    return table;
}

void Bridge::handle(const channel::MethodCall& call, const channel::MethodReply& reply)
{
    // A non-map argument reads as an empty map: every typed lookup on it finds nothing.
    for (const Method& method : methods()) {
        if (method.name == call.method) {
            (this->*method.handler)(call.arguments, reply);
            return;
        }
    }
    reply.notImplemented();
}

} // namespace sorvane
