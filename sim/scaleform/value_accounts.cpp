/*
 * Keeps the account of managed values by record address. An entry starts in live_ at HandOut and
 * leaves it by a release, an overwrite or the TakePluginHeld sweep, which moves it to leaked_ so
 * that a late release passes quietly. released_ only decides how a bad release is worded.
 */
#include "scaleform/value_accounts.h"

#include "engine/report.h"
#include "scaleform/movie.h"

namespace sim {

ValueAccounts& Values() {
  static ValueAccounts accounts;
  return accounts;
}

std::string DescribeHandout(const Handout& handout) {
  std::string text = handout.what;
  if (handout.movie) text += " in " + handout.movie->Name();
  return text;
}

// An address has at most one entry: a new handout replaces the old one and drops a leak noted
// there, so a record is never in live_ and leaked_ together.
void ValueAccounts::HandOut(const GFxValueRecord* record, Handout handout) {
  leaked_.erase(record);
  live_[record] = std::move(handout);
}

const Handout* ValueAccounts::At(const GFxValueRecord* record) const {
  auto it = live_.find(record);
  return it == live_.end() ? nullptr : &it->second;
}

void ValueAccounts::SetOwner(const GFxValueRecord* record, Owner owner) {
  auto it = live_.find(record);
  if (it != live_.end()) it->second.owner = owner;
}

void ValueAccounts::PluginRelease(const GFxValueRecord* record, const void* data, Movie* movie) {
  auto it = live_.find(record);
  if (it == live_.end()) {
    // A late release is accepted once, and only with the data word noted by the sweep; otherwise
    // it goes on to the reports below.
    auto leaked = leaked_.find(record);
    if (leaked != leaked_.end() && leaked->second == data) {
      leaked_.erase(leaked);
      return;
    }
  }
  if (it == live_.end() || it->second.data != data) {
    bool twice = released_.count({record, data}) != 0;
    std::string what = twice ? "a managed value released twice"
                             : "a managed value released that the movie did not hand out there";
    if (!twice && it != live_.end())
      what += " (the record holds " + DescribeHandout(it->second) + " with another data word)";
    else if (!twice)
      what += " (copied, or never made by the movie?)";
    ReportFault("ReleaseManaged_Internal: " + what);
    return;
  }
  // A wrong movie or owner is reported, but the entry is still dropped, so a later MovieRelease of
  // this record finds nothing to do.
  if (it->second.movie != movie)
    ReportFault("ReleaseManaged_Internal: " + DescribeHandout(it->second) +
                " released through another movie's object interface");
  if (it->second.owner == Owner::kMovie)
    ReportFault("ReleaseManaged_Internal: the plugin released " + DescribeHandout(it->second) +
                ", which the movie owns");
  released_.insert({record, data});
  live_.erase(it);
}

void ValueAccounts::MovieRelease(GFxValueRecord* record) {
  auto it = live_.find(record);
  if (it != live_.end()) {
    // The plugin may have replaced what the movie put there; only the
    // movie's own value is the movie's to release.
    if ((record->type & kManagedFlag) &&
        record->data == reinterpret_cast<std::uintptr_t>(it->second.data)) {
      // Turning the record Undefined keeps a later Overwrite from taking it for a managed value
      // still held.
      record->objectInterface = nullptr;
      record->type = static_cast<std::uint32_t>(Kind::kUndefined);
    }
    live_.erase(it);
  }
}

// Looks at the record's present type, so the record must be initialised. A mismatch is reported
// and leaves the account as it was; a movie-owned value is reported too, but its entry goes.
void ValueAccounts::Overwrite(GFxValueRecord* record, const char* where) {
  if (!(record->type & kManagedFlag)) return;
  auto it = live_.find(record);
  auto leaked = leaked_.find(record);
  if (it == live_.end() && leaked != leaked_.end() &&
      reinterpret_cast<std::uintptr_t>(leaked->second) == record->data) {
    leaked_.erase(leaked);  // reported already
    return;
  }
  if (it == live_.end() || reinterpret_cast<std::uintptr_t>(it->second.data) != record->data) {
    ReportFault(std::string(where) +
                ": the out value holds a managed value that the movie did not hand out there "
                "(not Undefined at the start, or copied)");
    return;
  }
  if (it->second.owner == Owner::kMovie) {
    ReportFault(std::string(where) + ": the out value is " + DescribeHandout(it->second) +
                ", which the movie owns");
  }
  live_.erase(it);
}

std::vector<std::string> ValueAccounts::TakePluginHeld() {
  std::vector<std::string> held;
  for (auto it = live_.begin(); it != live_.end();) {
    if (it->second.owner == Owner::kPlugin) {
      held.push_back(DescribeHandout(it->second));
      leaked_[it->first] = it->second.data;
      // erase answers the next entry, so the loop steps on by itself only when nothing was
      // removed.
      it = live_.erase(it);
    } else {
      ++it;
    }
  }
  return held;
}

void ValueAccounts::Reset() {
  live_.clear();
  leaked_.clear();
  released_.clear();
}

}  // namespace sim
