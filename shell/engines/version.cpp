// The program's version, as the opening screen and --version show it.
namespace orb {
const char* program_version() { return ORB_VERSION; }
}  // namespace orb
