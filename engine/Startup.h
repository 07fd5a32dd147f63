#pragma once
// Start-up hooks registered by each subsystem from its own .cpp, run once by the host before the
// first frame, in ascending order (then by name). Keeps the host free of a list of every service.
//
//   CURBSIDE_STARTUP(PhysicsCommands, 100) { engine::Console::Register(...); }
#include <functional>
#include <string>

namespace engine {

class Startup {
 public:
  static void Add(const char* name, int order, std::function<void()> fn);
  // Runs every hook not run yet.
  static void RunAll();
};

struct StartupRegistrar {
  StartupRegistrar(const char* name, int order, void (*fn)()) { Startup::Add(name, order, fn); }
};

}  // namespace engine

#define CURBSIDE_STARTUP(Name, Order)                                                            \
  static void curbsideStartup_##Name();                                                          \
  static const ::engine::StartupRegistrar curbsideStartupReg_##Name(#Name, Order, &curbsideStartup_##Name); \
  static void curbsideStartup_##Name()
