// The program's version, as the opening screen, the main menu and --version show it.
#pragma once

namespace orb {
const char* program_version();
}  // namespace orb
