/*
 * These structs mirror memory shared with F4SE, so member order, widths and padding are a binary
 * contract, and the assertions stop the build if a compiler places a checked member elsewhere.
 * F4SEInterface is the starting point: QueryInterface takes one of the kInterface ids and answers
 * the matching record, through which the plugin registers its callbacks.
 */
#pragma once
// The records F4SE hands to a plugin, with the members this plugin touches at
// the positions F4SE gives them.
#include <cstddef>
#include <cstdint>

#include "game/abi.h"

namespace lw::game {

// Declared without members: the callbacks pass these on by pointer, and nothing here depends on
// their layout.
struct GFxMovieView;
struct GFxValue;

struct F4SEInterface {
  std::uint32_t f4seVersion;                             // 0
  std::uint32_t runtimeVersion;                          // 4
  std::uint32_t editorVersion;                           // 8
  std::uint32_t isEditor;                                // 12
  void*(LW_GAMECALL* QueryInterface)(std::uint32_t id);  // 16
  std::uint32_t(LW_GAMECALL* GetPluginHandle)();         // 24
};
static_assert(offsetof(F4SEInterface, runtimeVersion) == 4);
static_assert(offsetof(F4SEInterface, isEditor) == 12);
static_assert(offsetof(F4SEInterface, QueryInterface) == 16);
static_assert(offsetof(F4SEInterface, GetPluginHandle) == 24);

// The plugin fills this one in for F4SE. Four bytes of padding follow infoVersion, and the 20
// bytes used round up to 24 for the pointer's alignment.
struct PluginInfo {
  std::uint32_t infoVersion;  // 0
  const char* name;           // 8
  std::uint32_t version;      // 16
};
static_assert(offsetof(PluginInfo, name) == 8);
static_assert(offsetof(PluginInfo, version) == 16);
static_assert(sizeof(PluginInfo) == 24);

// QueryInterface answers an untyped pointer, so the id has to match the record it is cast to: this
// one F4SEMessagingInterface, the next F4SEScaleformInterface.
inline constexpr std::uint32_t kInterfaceMessaging = 1;
inline constexpr std::uint32_t kInterfaceScaleform = 2;

using ScaleformRegisterCallback = bool(LW_GAMECALL*)(GFxMovieView* view, GFxValue* pluginObject);

struct F4SEScaleformInterface {
  std::uint32_t interfaceVersion;                                            // 0
  bool(LW_GAMECALL* Register)(const char* name, ScaleformRegisterCallback);  // 8
};
static_assert(offsetof(F4SEScaleformInterface, Register) == 8);

struct F4SEMessage {
  const char* sender;     // 0
  std::uint32_t type;     // 8
  std::uint32_t dataLen;  // 12
  void* data;             // 16
};
static_assert(offsetof(F4SEMessage, type) == 8);
static_assert(offsetof(F4SEMessage, dataLen) == 12);
static_assert(offsetof(F4SEMessage, data) == 16);

// Compared with F4SEMessage::type.
inline constexpr std::uint32_t kMessageGameDataReady = 10;

using MessageCallback = void(LW_GAMECALL*)(F4SEMessage* message);

// The handle is the one GetPluginHandle answers.
struct F4SEMessagingInterface {
  std::uint32_t interfaceVersion;  // 0
  bool(LW_GAMECALL* RegisterListener)(std::uint32_t handle, const char* sender,
                                      MessageCallback callback);  // 8
};
static_assert(offsetof(F4SEMessagingInterface, RegisterListener) == 8);

}  // namespace lw::game
