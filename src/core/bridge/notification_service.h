#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sorvane {

// The desktop's notifications: a short message outside the palette, with buttons.
class NotificationService {
public:
    struct Notification {
        std::string summary;
        std::string body;
        // Key and label of each button, in order.
        std::vector<std::pair<std::string, std::string>> actions;
    };
    // Called on the main thread with the key of the button the user chose.
    using ActionHandler = std::function<void(const std::string& key)>;

    virtual ~NotificationService() = default;
    // Shows the notification where the desktop has a notification server; without one nothing
    // happens. The handler lives until the notification is closed or one of its buttons is chosen.
    virtual void notify(Notification notification, ActionHandler onAction) = 0;
};

} // namespace sorvane
