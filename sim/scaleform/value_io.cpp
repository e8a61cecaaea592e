/*
 * Converts between the movie's values and the records a plugin sees. WriteRecord settles the
 * record's old value, fills in the new one and enters it in the accounts when it is managed.
 * ReadRecord checks a managed record against those accounts and the movie's own strings and nodes
 * before it uses the data word. Strings and object kinds are written managed, except strings
 * marked as plain.
 */
#include "scaleform/value_io.h"

#include <cstring>

#include "engine/report.h"
#include "engine/text.h"
#include "scaleform/movie.h"

namespace sim {
namespace {

constexpr std::uint32_t kKnownTypeBits = kKindMask | kManagedFlag;

bool IsObjectKind(Kind kind) {
  return kind == Kind::kObject || kind == Kind::kArray || kind == Kind::kDisplayObject;
}

// Accepts the run of codes up to kString plus the object kinds, which are named one by one, so a
// further object kind has to be added to IsObjectKind.
bool KnownKind(std::uint32_t kind) {
  return kind <= static_cast<std::uint32_t>(Kind::kString) || IsObjectKind(static_cast<Kind>(kind));
}

const void* DataPointer(const GFxValueRecord* record) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(record->data));
}

}  // namespace

// Stops at the first check that fails and sets `out` only at the end, so on failure the caller's
// value keeps what it held.
bool ReadRecord(Movie& movie, const GFxValueRecord* record, Value* out, const std::string& where) {
  if (!record) {
    ReportFault(where + ": no value");
    return false;
  }
  if (record->type & ~kKnownTypeBits) {
    ReportFault(where + ": a value of type " + std::to_string(record->type) +
                ", which has bits outside the kind and the managed flag");
    return false;
  }
  std::uint32_t kindCode = record->type & kKindMask;
  bool managed = (record->type & kManagedFlag) != 0;
  if (!KnownKind(kindCode)) {
    ReportFault(where + ": a value of unknown kind " + std::to_string(kindCode));
    return false;
  }
  Kind kind = static_cast<Kind>(kindCode);
  Value value;
  value.kind = kind;

  if (managed) {
    if (record->objectInterface != movie.Interface()) {
      ReportFault(where + ": a managed value that does not carry " + movie.Name() +
                  "'s object interface");
      return false;
    }
    // Handouts are keyed by the record's address, so a byte-for-byte copy at an address without a
    // handout fails here even though its data word is right.
    const Handout* handout = Values().At(record);
    if (!handout || handout->data != DataPointer(record)) {
      ReportFault(where +
                  ": a managed value that the movie did not hand out at that address "
                  "(copied, or already released?)");
      return false;
    }
    if (kind == Kind::kString) {
      const std::string* text = movie.StringAt(DataPointer(record));
      if (!text) {
        ReportFault(where + ": a managed String whose data is no string of the movie");
        return false;
      }
      value.text = *text;
    } else if (IsObjectKind(kind)) {
      Node* node = movie.NodeAt(DataPointer(record));
      if (!node || node->ValueKind() != kind) {
        ReportFault(where + ": a managed value whose data is no " +
                    std::string(kind == Kind::kArray ? "array" : "object") + " of the movie");
        return false;
      }
      value.node = node;
    } else {
      ReportFault(where + ": a managed value of kind " + std::to_string(kindCode) +
                  ", which the movie never manages");
      return false;
    }
    *out = value;
    return true;
  }

  if (record->fourth != 0) {
    ReportFault(where + ": a plain value whose fourth word is not zero");
    return false;
  }
  switch (kind) {
    case Kind::kUndefined:
    case Kind::kNull:
      break;
    case Kind::kBool:
      // Only the low byte counts: a data word of 0x100 reads as false, 0x101 as true.
      value.boolean = (record->data & 0xFF) != 0;
      break;
    case Kind::kInt: {
      // The low 32 bits are taken as they are, so 0xFFFFFFFF reads as -1.
      auto bits = static_cast<std::uint32_t>(record->data);
      std::memcpy(&value.integer, &bits, sizeof bits);
      break;
    }
    case Kind::kUInt:
      value.unsignedInteger = static_cast<std::uint32_t>(record->data);
      break;
    case Kind::kNumber:
      std::memcpy(&value.number, &record->data, sizeof value.number);
      break;
    case Kind::kString:
      if (!ReadGameText(static_cast<const char*>(DataPointer(record)), &value.text, where.c_str()))
        return false;
      break;
    default:
      ReportFault(where + ": an object value without the managed flag");
      return false;
  }
  *out = value;
  return true;
}

void WriteRecord(Movie& movie, GFxValueRecord* record, const Value& value, Owner owner,
                 const std::string& what) {
  // This must come before the record is replaced, as Overwrite compares its old type and data word
  // with the account.
  Values().Overwrite(record, what.c_str());
  GFxValueRecord fresh{};
  fresh.type = static_cast<std::uint32_t>(value.kind);
  switch (value.kind) {
    case Kind::kUndefined:
    case Kind::kNull:
      break;
    case Kind::kBool:
      fresh.data = value.boolean ? 1 : 0;
      break;
    case Kind::kInt:
      // The unsigned step keeps the upper half zero: -1 is stored as 0xFFFFFFFF, not sign-extended
      // to 64 bits.
      fresh.data = static_cast<std::uint32_t>(value.integer);
      break;
    case Kind::kUInt:
      fresh.data = value.unsignedInteger;
      break;
    case Kind::kNumber:
      std::memcpy(&fresh.data, &value.number, sizeof value.number);
      break;
    case Kind::kString: {
      // A managed String's data word is the address of this slot, which in turn holds the text
      // pointer; a plain String carries the text pointer itself. ReadRecord follows the same
      // split.
      const void* slot = movie.NewStringSlot(value.text);
      if (value.plainString) {
        // The movie owns the text; the value only points at it.
        fresh.data = reinterpret_cast<std::uintptr_t>(*static_cast<const char* const*>(slot));
      } else {
        fresh.objectInterface = movie.Interface();
        fresh.type |= kManagedFlag;
        fresh.data = reinterpret_cast<std::uintptr_t>(slot);
      }
      break;
    }
    default:
      fresh.objectInterface = movie.Interface();
      fresh.type |= kManagedFlag;
      fresh.data = reinterpret_cast<std::uintptr_t>(value.node);
      break;
  }
  *record = fresh;
  // The entry is made under the caller's record, not `fresh`, because releases and reads look it
  // up by that address. The record must stay in place while its managed value is held.
  if (fresh.type & kManagedFlag)
    Values().HandOut(record,
                     Handout{reinterpret_cast<const void*>(static_cast<std::uintptr_t>(fresh.data)),
                             &movie, owner, what});
}

}  // namespace sim
