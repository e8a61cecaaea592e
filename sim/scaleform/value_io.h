#pragma once
// Moving values across the boundary: reading a record the plugin passes in
// (with every check the movie can make) and writing one out, where a managed
// value becomes a handout of the account.
#include <string>

#include "scaleform/object_model.h"
#include "scaleform/value_accounts.h"

namespace sim {

// Reads what the plugin passes to `movie`. False (reported, naming `where`)
// for a record the movie would not accept.
bool ReadRecord(Movie& movie, const GFxValueRecord* record, Value* out, const std::string& where);

// Writes a value for the plugin; the old content of a record it passed is
// released first. Managed values are handed out to `owner`.
void WriteRecord(Movie& movie, GFxValueRecord* record, const Value& value, Owner owner,
                 const std::string& what);

}  // namespace sim
