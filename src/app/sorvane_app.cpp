/*
 * Builds the bridge, controller and root view on the host's messenger, hands ownership of the
 * first two to the root, and then starts the controller.
 */
#include "app/sorvane_app.h"

#include "app/bridge/mac_bridge.h"
#include "app/controller/palette_controller.h"
#include "app/root/app_root.h"

#include <QApplication>

#include <memory>

QWidget* sorvaneCreateAppView(sorvane::channel::BinaryMessenger& messenger, QWidget* parent)
{
    using namespace sorvane::app;
    // Widgets need a QApplication; the host creates it before loading the app.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    auto bridge = std::make_unique<MacBridge>(messenger);
    auto controller = std::make_unique<PaletteController>(*bridge);
    controller->setOptionMemory(OptionMemory::forUser());
    // Taken before the move, since controller is empty afterwards; initialize runs only once the
    // root owns everything.
    PaletteController& started = *controller;
    auto* root = new AppRoot(std::move(bridge), std::move(controller), parent);
    started.initialize();
    return root;
}
