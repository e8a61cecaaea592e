#pragma once
// The game's Scaleform translator as the plugin reaches it: g_scaleformManager
// holds the manager, whose state holder (at 0x10) answers the translator
// through its virtual entry 3 (asked with 1). The translator's table, 0x20
// into it, has the game's hash-table layout; the simulator looks keys up in
// it itself, checks its shape after every event, and takes over the game
// strings and the entry array the plugin put into it, as the game's table
// owns them.
#include <cstdint>
#include <string>

#include "transcript/transcript.h"

namespace sim {

// A new game process: the manager and an empty translator (no entry array).
void ResetTranslator();

// {"manager": bool, "translator": bool, "capacity": N}: whether
// g_scaleformManager is set, whether entry 3 answers a translator, and the
// capacity of an empty entry array of the game's own (0: none).
void ConfigureTranslator(const Json& event);

// {"translate": key, "text": ...} or {"translate": key, "found": false}.
Json TranslateRecord(const std::string& key);

// The key's translation by the game's own lookup: its wide entry (null for
// an empty text); false when the table has no such key.
bool LookupTranslation(const std::u16string& key, const void** text);

// {"translations": {"capacity", "free", "entries": [[key, text], ...]}}, the
// entries sorted by key.
Json TranslationsRecord();

// After every event: the table's shape, and what the game now owns.
void CheckTranslatorAfterEvent();

// g_scaleformManager as this start has it.
void** ScaleformManagerVariable();

// The game's CRC of a pooled string's entry address, as the table hashes keys.
std::uint32_t TranslatorHash(const void* key);

}  // namespace sim
