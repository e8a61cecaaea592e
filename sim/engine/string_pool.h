#pragma once
// The game's pooled strings (BSFixedString): one pointer to a pool entry, the
// same entry for equal texts, so equal strings compare by pointer. The empty
// text has no entry (the pointer is null), as in the game.
//
// References are counted per owner: the plugin's (made with
// BSFixedString::ctor, given back with BSFixedString::Release) and the game's
// own (menu table keys, control names), so a string the plugin forgot to
// release shows up after the event.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ms_abi.h"

namespace sim {

class StringPool {
 public:
  // The game's own reference; null for "".
  const void* Intern(const std::string& text);
  void GameRelease(const void* entry);

  // What BSFixedString::ctor and BSFixedString::Release do for the plugin.
  void PluginMake(void** string, const char* text);
  void PluginRelease(void** string);
  // BSFixedString::ctor_w: the pool's wide entries, apart from the narrow ones
  // (equal wide texts share one entry). BSFixedString::Release takes both.
  void PluginMakeWide(void** string, const char16_t* text);
  // The wide entry of the text, or null; takes no reference.
  const void* FindWide(const std::u16string& text) const;
  // A plugin reference that a game object takes over (a table that keeps it);
  // false when the plugin holds none.
  bool GameAdopts(const void* entry);
  // The game object gives its reference back.
  void GameDrops(const void* entry) { GameRelease(entry); }

  bool Known(const void* entry) const { return entries_.count(entry) != 0; }
  std::string TextOf(const void* entry) const;
  // One text per plugin reference still held, sorted.
  std::vector<std::string> PluginHeld() const;
  // Forgets the plugin's references to every text but `keep` (after a leak
  // has been reported, so it is reported once).
  void ForgivePluginExcept(const std::string& keep);

  void Reset();

 private:
  struct Entry;
  Entry* Find(const void* entry) const;
  Entry* EntryFor(const std::string& text);

  std::map<std::string, Entry*> byText_;
  std::map<std::u16string, Entry*> byWide_;
  std::map<const void*, std::unique_ptr<Entry>> entries_;
};

StringPool& Strings();

void* SIM_GAMECALL FakeBSFixedStringCtor(void** string, const char* text) noexcept;
void* SIM_GAMECALL FakeBSFixedStringCtorW(void** string, const char16_t* text) noexcept;
void SIM_GAMECALL FakeBSFixedStringRelease(void** string) noexcept;

}  // namespace sim
