#pragma once

#include "core/files/option_field.h"

#include <string>

namespace sorvane {

// A number as people write it: 0.9, 16384, 0.25.
std::string decimalText(double value);

} // namespace sorvane
