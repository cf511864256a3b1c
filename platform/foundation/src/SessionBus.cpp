/*
 * Reports whether a session message bus looks reachable: a set address counts unless it starts
 * with disabled:, and otherwise a socket named bus must exist in the runtime directory.
 */
#include "foundation/SessionBus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace foundation {

bool sessionBusNamed() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
    return std::string_view(address).rfind("disabled:", 0) != 0;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat info {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace foundation
