#pragma once
// UTF-8 scenario texts as the UTF-16 units the game's wide strings and
// translation files hold.
#include <string>

namespace sim {

// Invalid UTF-8 throws.
std::u16string Utf16Of(const std::string& utf8);

}  // namespace sim
