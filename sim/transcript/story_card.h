#pragma once
// An item card as a small table: each row's key, its English text when the
// translator has texts, its value and other members, and the brief item
// information. The crosshair's card and the quick container's card have the
// same shape.
#include <map>
#include <string>

#include "transcript/story_words.h"

namespace sim::story {

// lead: what the heading says first, such as "The widget gets an item card
// (onCrosshairRefEnter)"; the item's kind and form follow it. texts: the
// translator's texts by key; when empty the column is left out.
void ItemCard(Out& out, const std::string& lead, const Json& rows, const Json& info,
              const std::map<std::string, std::string>& texts);

}  // namespace sim::story
