#pragma once
// Reading a translation file from the game's data into the translator.
#include <cstddef>

namespace lw::translation {

// Reads Interface\Translations\<name>_<language>.txt (UCS-2 LE with its
// byte-order mark) and adds each "$key<TAB>text" line to the translator's
// table; keys already there keep their translation. When the game cannot
// open the file of its language, <name>_en.txt is read instead (an empty
// language setting means en too).
void LoadTranslationFile(void* translator, const char* name) noexcept;

// A language code that keeps the path inside the translations folder: at most
// 16 characters, no control character, path separator, drive colon or "..".
bool IsPlainLanguageCode(const char* language) noexcept;

inline constexpr std::size_t kLanguageLimit = 16;

}  // namespace lw::translation
