#pragma once

#include "app/controller/palette_controller.h"
#include "app/panel/palette_view.h"
#include "app/registry/action_registry.h"
#include "app/root/app_root.h"
#include "app/sorvane_app.h"
#include "channel/in_process_messenger.h"
#include "fixtures.h"
#include "qt_test_loop.h"
#include "scripted_host.h"
#include "support/temp_folder.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace sorvane::test {

// The whole app, built by its entry point on a real channel whose host end is scripted, shown in
// an offscreen window of the size the host gives the wheel.
class ViewTest : public ::testing::Test {
protected:
    // Each test remembers options in a settings file of its own.
    ViewTest() { qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string())); }

    // Starts the app with the host's current selection and waits for the handshake to land.
    void open(channel::List files = {}, channel::List tools = {})
    {
        host.selection["files"] = std::move(files);
        host.selection["tools"] = std::move(tools);
        host.selection["message"] = "";
        view.reset(sorvaneCreateAppView(messenger.app(), nullptr));
        ASSERT_NE(view, nullptr);
        view->resize(460, 460);
        view->show();
        ASSERT_TRUE(runUntil([&] { return !host.callsOf("presentation").empty(); }));
        settle();
    }

    app::PaletteController& controller() { return qobject_cast<app::AppRoot*>(view.get())->controller(); }
    app::PaletteView& paletteView() { return *view->findChild<app::PaletteView*>(); }

    template <class T = QWidget>
    T* find(const QString& name)
    {
        return view->findChild<T*>(name);
    }

    void choose(const char* id)
    {
        controller().chooseAction(*app::registry::findNativeAction(id));
        settle();
    }

    TempFolder config;
    channel::InProcessMessenger messenger{qtPoster()};
    ScriptedHost host{messenger.host()};
    std::unique_ptr<QWidget> view;
};

} // namespace sorvane::test
