// The hook table: the build-time extension interface through which board and platform code joins the engine.
// Each hook point has a number; the firmware build lists, for each number, the handlers that run there in order.
// A number absent from the table runs the caller's default instead; a number present without handlers runs nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace engine {

class Engine;

enum class Hook : uint32_t {
  kBootLogo = 0xFFFF0001,
  kPostPassword = 0xFFFF0002,
  kSetupPassword = 0xFFFF0003,
  kBeforeBoot = 0xFFFF0004,
  kEngineEntry = 0xFFFF0005,
  kMainStartBegins = 0xFFFF0006,
  kKeyAction = 0xFFFF0007,
  kPostHotKeys = 0xFFFF0008,
  kBeforeLegacyBoot = 0xFFFF0009,
  kLegacyBootReturned = 0xFFFF000A,
  kBeforeEfiBoot = 0xFFFF000B,
  kEfiBootReturned = 0xFFFF000C,
  kVariablesSaved = 0xFFFF000D,
  kDefaultsLoaded = 0xFFFF000E,
  kPostWaitRound = 0xFFFF000F,
  kResult10 = 0xFFFF0010,
  kResult11 = 0xFFFF0011,
  kResult12 = 0xFFFF0012,
  kResult13 = 0xFFFF0013,
  kPasswordEncoding = 0xFFFF0014,
  kColorScheme = 0xFFFF0015,
  kEditFieldKey = 0xFFFF0016,
  kUserDefaultsApplied = 0xFFFF0017,
  kDefaultsCachesBuilt = 0xFFFF0018,
  kSavedValuesReloaded = 0xFFFF0019,
  kCachedValueWritten = 0xFFFF001A,
  kTextBootMenu = 0xFFFF001B,
  kBootPopupChosen = 0xFFFF001C,
  kLoadDefaults = 0xFFFF001D,
  kBeforeSetupReset = 0xFFFF001E,
  kMouseAction = 0xFFFF001F,
  kBeforeBootMenuBoot = 0xFFFF0020,
  kPostScreenComplete = 0xFFFF0021,
  kSetupPagesStart = 0xFFFF0022,
  kPostScreenRedrawn = 0xFFFF0023,
  kTwoArguments = 0xFFFF0024,
  kLogoLeftForText = 0xFFFF0025,
  kSetupPagesReady = 0xFFFF0026,
  kUnused = 0xFFFF0027,
};

// Every handler and every default has this form: hooks pass up to two word-sized arguments (pointers travel as
// addresses) and a result that only the result-returning calls read.
using HookHandler = uint64_t (*)(Engine& engine, uint64_t a, uint64_t b);

struct HookGroup {
  Hook hook;
  std::span<const HookHandler> handlers;
};

// A handler that does nothing and returns 0, for the places that the build fills with an empty routine.
uint64_t EmptyHookRoutine(Engine& engine, uint64_t a, uint64_t b);

class HookTable {
 public:
  constexpr explicit HookTable(std::span<const HookGroup> groups) : groups_(groups) {}

  // The handlers of a hook, or nothing when its number is absent from the table.
  std::optional<std::span<const HookHandler>> Find(Hook hook) const;

  void Call(Engine& engine, Hook hook, HookHandler fallback) const { CallWithArgs(engine, hook, fallback, 0, 0); }
  void CallWithArgs(Engine& engine, Hook hook, HookHandler fallback, uint64_t a, uint64_t b) const;
  // The last handler's result (0 for a group without handlers); absent: the default's.
  uint64_t CallWithResult(Engine& engine, Hook hook, HookHandler fallback, uint64_t a) const;
  // Hook 0xFFFF0002: the last handler's result with its low byte replaced by the OR of all handlers' low bytes.
  uint64_t CallPasswordHook(Engine& engine, HookHandler fallback) const;

 private:
  std::span<const HookGroup> groups_;
};

}  // namespace engine
