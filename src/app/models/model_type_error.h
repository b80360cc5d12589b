#pragma once

#include <stdexcept>

namespace sorvane::app {

// A value from the host does not have the kind the palette expects (a missing or non-text file
// field, a non-integer progress count, ...). It abandons the update that read the value.
class ModelTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace sorvane::app
