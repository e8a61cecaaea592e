/*
 * Describes the records that the loader and the plugin hand each other by pointer. Both sides read
 * them by offset, so the order and width of the fields are a binary contract, which the assertions
 * check in part. The function pointers carry SIM_GAMECALL because calls cross between the two
 * sides.
 */
#pragma once
// F4SE's records as the loader builds them (the simulator's own view).
#include <cstddef>
#include <cstdint>

#include "engine/ms_abi.h"

namespace sim {

struct LoaderInterface {
  std::uint32_t f4seVersion;
  std::uint32_t runtimeVersion;
  std::uint32_t editorVersion;
  std::uint32_t isEditor;
  void*(SIM_GAMECALL* queryInterface)(std::uint32_t id);
  std::uint32_t(SIM_GAMECALL* getPluginHandle)();
  // F4SE has more members here; the plugin does not read them.
  void* reserved[4];
};
// Four 32-bit fields fill the first 16 bytes, and an 8-byte pointer then puts the next member at
// 24.
static_assert(offsetof(LoaderInterface, queryInterface) == 16);
static_assert(offsetof(LoaderInterface, getPluginHandle) == 24);

struct PluginInfoRecord {
  std::uint32_t infoVersion;
  const char* name;
  std::uint32_t version;
};
// 4 bytes plus 4 of padding, the 8-byte pointer, then 4 plus 4 of tail padding.
static_assert(sizeof(PluginInfoRecord) == 24);

using ScaleformCallback = bool(SIM_GAMECALL*)(void* movieView, void* pluginObject);

struct ScaleformInterfaceRecord {
  std::uint32_t interfaceVersion;
  bool(SIM_GAMECALL* registerCallback)(const char* name, ScaleformCallback callback);
};

struct MessageRecord {
  const char* sender;
  std::uint32_t type;
  std::uint32_t dataLen;
  void* data;
};
// An 8-byte pointer and two 32-bit fields come before it.
static_assert(offsetof(MessageRecord, data) == 16);

using MessageListener = void(SIM_GAMECALL*)(MessageRecord* message);

struct MessagingInterfaceRecord {
  std::uint32_t interfaceVersion;
  bool(SIM_GAMECALL* registerListener)(std::uint32_t handle, const char* sender,
                                       MessageListener listener);
};

using QueryExport = bool(SIM_GAMECALL*)(const LoaderInterface* f4se, PluginInfoRecord* info);
using LoadExport = bool(SIM_GAMECALL*)(const LoaderInterface* f4se);

}  // namespace sim
