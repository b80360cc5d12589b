#pragma once

#include "app/controller/option_defaults.h"
#include "channel/value.h"

#include <QString>

#include <map>
#include <string>
#include <vector>

namespace sorvane::app {

// The options each action last ran with, so that they are its defaults next time. Kept in the
// user's settings.ini (group "options", one entry per action holding its values as JSON), or,
// without a file, for the life of this object only. What is read back is checked against the
// action's options: a value of another kind, out of bounds, for an option the action no longer
// has, or an entry that is not JSON at all is passed over without a word.
class OptionMemory {
public:
    // Keeps nothing beyond this object's life.
    OptionMemory() = default;
    // Keeps the options in this ini file.
    explicit OptionMemory(QString file);
    // ~/.config/sorvane/settings.ini, or its place under XDG_CONFIG_HOME.
    static OptionMemory forUser();

    // The remembered values that still fit the rules, by key.
    channel::Map recall(const std::string& name, const std::vector<OptionRule>& rules) const;
    // Remembers the options' values for the rules' keys (those that fit).
    void remember(const std::string& name, const channel::Map& options, const std::vector<OptionRule>& rules);
    void forget(const std::string& name);
    bool holds(const std::string& name) const;

private:
    QByteArray stored(const std::string& name) const;
    void store(const std::string& name, const QByteArray& json);

    QString file_;
    std::map<std::string, QByteArray> kept_;
};

} // namespace sorvane::app
