/*
 * Formats a cell as text: {3, -1} gives "x:3 - y:-1".
 */
#include "board/Location.h"

#include <fmt/format.h>

std::string Location::ToString() const { return fmt::format("x:{} - y:{}", x, y); }
