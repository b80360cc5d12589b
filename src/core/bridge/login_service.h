#pragma once

namespace sorvane {

// The launch-at-login item.
class LoginService {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound, unknown };

    virtual ~LoginService() = default;
    // Registers or unregisters the item; throws std::system_error (or another std::exception)
    // when that fails.
    virtual void setEnabled(bool enabled) = 0;
    virtual Status status() const = 0;
};

} // namespace sorvane
