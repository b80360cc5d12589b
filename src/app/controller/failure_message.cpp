/*
 * Turns a stored failure into the palette's one-line message by rethrowing it and catching it by
 * type.
 */
#include "app/controller/failure_message.h"

#include "app/bridge/method_call_error.h"
#include "app/controller/palette_controller.h"

namespace sorvane::app {

std::string failureMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const MethodCallError& e) {
        return e.message().empty() ? PaletteController::tryAgainMessage : e.message();
    } catch (...) {
        return PaletteController::reopenMessage;
    }
}

} // namespace sorvane::app
