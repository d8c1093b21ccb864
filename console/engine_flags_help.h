// The engine's flags as Corvex5 --help lists them: meaning, unit and default of each.
#pragma once

#include <string>

namespace console {

std::string engineFlagsHelp();

} // namespace console
