#pragma once
// The plugin's settings: the record the rest of the plugin reads, filled from
// MCM's settings file, and the one value the plugin writes back.
#include <atomic>
#include <cstdint>

namespace lw::settings {

inline constexpr const char* kSettingsPath = ".\\Data\\MCM\\Settings\\Lanternwick.ini";
inline constexpr const char* kSettingsFolder = "Data\\MCM\\Settings";
inline constexpr const char* kSettingsSection = "Settings";

// One field of the shared record. The record is read and written from several
// game threads without a lock, so each field is its own relaxed atomic: every
// load and store is whole (a plain move on x86) and no access is a data race.
// Reads and writes look like those of the plain value.
template <class T>
class SharedField {
 public:
  constexpr SharedField(T value) noexcept : value_(value) {}
  SharedField(const SharedField& other) noexcept : value_(other.Load()) {}
  SharedField& operator=(const SharedField& other) noexcept {
    Store(other.Load());
    return *this;
  }
  SharedField& operator=(T value) noexcept {
    Store(value);
    return *this;
  }
  operator T() const noexcept { return Load(); }
  T Load() const noexcept { return value_.load(std::memory_order_relaxed); }
  void Store(T value) noexcept { value_.store(value, std::memory_order_relaxed); }

 private:
  std::atomic<T> value_;
};

// The fourteen settings, named after their keys, holding the defaults until
// the first read.
struct SettingsRecord {
  SharedField<bool> bShowCrosshair = true;
  SharedField<bool> bSpecialItemIconVisible = true;
  SharedField<bool> bCrosshairItemCardVisible = true;
  SharedField<bool> bQuickContainerItemCardVisible = true;
  SharedField<bool> bBriefItemInfoWidgetVisible = true;
  SharedField<std::int32_t> iQuickUseHotkey = 0;
  SharedField<std::int32_t> iCrosshairItemCardCoordX = 640;
  SharedField<std::int32_t> iCrosshairItemCardCoordY = 320;
  SharedField<std::int32_t> iQuickContainerItemCardCoordX = 640;
  SharedField<std::int32_t> iBriefItemInfoWidgetCoordX = 640;
  SharedField<std::int32_t> iBriefItemInfoWidgetCoordY = 320;
  SharedField<float> fCrosshairItemCardScale = 0.7f;
  SharedField<float> fQuickContainerItemCardScale = 0.7f;
  SharedField<float> fBriefItemInfoWidgetScale = 1.0f;
};

extern SettingsRecord g_settings;
inline SettingsRecord& Settings() noexcept { return g_settings; }

// Reads the fourteen keys in order. A scale that does not convert ends the
// read there, with one log line: the keys before it have their new values,
// the ones after keep theirs. True when every key was read.
bool LoadSettings() noexcept;

// Mirrors the hotkey into the settings file, only when MCM's settings folder
// exists; no other key is touched.
void WriteQuickUseHotkey(std::int32_t hotkey) noexcept;

}  // namespace lw::settings
