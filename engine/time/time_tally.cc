#include "engine/time/time_tally.h"

#include <algorithm>

#include "engine/base/digit_and_sum.h"

namespace {

constexpr int32_t kDaysPerBlock = 32;
constexpr size_t kFirstIndexSize = 8;

int CountBits(uint32_t bits) { return __builtin_popcount(bits); }

// Where the search for `slot` begins in an index of `size` places, a
// power of two.
size_t HomeOf(int32_t slot, size_t size) {
  return static_cast<size_t>((static_cast<uint32_t>(slot) * 0x9E3779B1u) >> 7) & (size - 1);
}

}  // namespace

int64_t PeriodKeyOf(PeriodKind kind, LocalTime t) {
  const int64_t day = t.Day();
  switch (kind) {
    case kPeriodDay: return day;
    case kPeriodWeek: return MondayOf(day);
    case kPeriodMonth: {
      const CivilDate d = CivilFromDays(day);
      return MonthKey(d.year, d.month);
    }
  }
  return day;
}

void WritePeriodName(PeriodKind kind, int64_t key, char* out) {
  switch (kind) {
    case kPeriodDay: WriteIsoDate(key, out); return;
    case kPeriodWeek: WriteIsoWeek(IsoWeekOf(key), out); return;
    case kPeriodMonth: WriteIsoMonth(MonthKeyYear(key), MonthKeyMonth(key), out); return;
  }
}

TimeTally::TimeTally(unsigned periodKinds) {
  for (PeriodKind kind : {kPeriodDay, kPeriodWeek, kPeriodMonth}) {
    if ((periodKinds & kind) == 0) continue;
    periodSets_.emplace_back();
    periodSets_.back().kind = kind;
  }
}

void TimeTally::AddDated(int slot, LocalTime when, int32_t bytes, int32_t lines) {
  if (dated_ == 0 || when < first_) first_ = when;
  if (dated_ == 0 || last_ < when) last_ = when;
  ++dated_;
  const int64_t day = when.Day();
  ++byHour_[when.Hour()];
  ++byWeekday_[WeekdayOf(day)];
  CountDay(day, 1);

  PosterDays& p = PosterAt(slot);
  CountPoster(p, when, when);
  const int64_t block = FloorDiv(day, kDaysPerBlock);
  p.activeDays +=
      OrBlock(p, static_cast<int32_t>(block), uint32_t{1} << (day - block * kDaysPerBlock));

  for (PeriodSet& set : periodSets_) {
    int64_t key;
    if (set.latest >= 0 && set.latestDay == day) {
      key = set.periods[static_cast<size_t>(set.latest)].key;
    } else {
      key = PeriodKeyOf(set.kind, when);
      set.latestDay = day;
    }
    PeriodRow& row = RowFor(set, PeriodFor(set, key), slot);
    row.messages = AddCount(row.messages, 1);
    row.bytes = AddCount(row.bytes, bytes);
    row.lines = AddCount(row.lines, lines);
  }
}

void TimeTally::CountDay(int64_t day, int64_t messages) {
  if (byDay_.empty() || latestDay_->first != day) latestDay_ = byDay_.try_emplace(day, 0).first;
  latestDay_->second += messages;
}

void TimeTally::CountPoster(PosterDays& p, LocalTime first, LocalTime last) {
  if (p.activeDays == 0 || first < p.first) p.first = first;
  if (p.activeDays == 0 || p.last < last) p.last = last;
}

TimeTally::PosterDays& TimeTally::PosterAt(int slot) {
  const size_t s = static_cast<size_t>(slot);
  if (s >= posters_.size()) posters_.resize(s + 1);
  return posters_[s];
}

int TimeTally::OrBlock(PosterDays& p, int32_t block, uint32_t bits) {
  if (p.latestBits == 0) {
    p.latestBlock = block;
    p.latestBits = bits;
    return CountBits(bits);
  }
  if (block == p.latestBlock) {
    const int added = CountBits(bits & ~p.latestBits);
    p.latestBits |= bits;
    return added;
  }
  auto byBlock = [](const DayBlock& b, int32_t k) { return b.block < k; };
  auto at = std::lower_bound(p.others.begin(), p.others.end(), block, byBlock);
  if (at != p.others.end() && at->block == block) {
    const int added = CountBits(bits & ~at->bits);
    at->bits |= bits;
    return added;
  }
  // A block new to the poster becomes the latest, and the latest goes
  // among the others: at their end while the log is in time order.
  auto place = p.others.empty() || p.others.back().block < p.latestBlock
                   ? p.others.end()
                   : std::lower_bound(p.others.begin(), p.others.end(), p.latestBlock, byBlock);
  p.others.insert(place, DayBlock{p.latestBlock, p.latestBits});
  p.latestBlock = block;
  p.latestBits = bits;
  return CountBits(bits);
}

int32_t TimeTally::PeriodFor(PeriodSet& set, int64_t key) {
  if (set.latest >= 0 && set.periods[static_cast<size_t>(set.latest)].key == key) return set.latest;
  auto found = set.byKey.try_emplace(key, static_cast<int32_t>(set.periods.size()));
  if (found.second) {
    set.periods.push_back(Period{key, {}});
    set.indexes.emplace_back();
  }
  set.latest = found.first->second;
  return set.latest;
}

PeriodRow& TimeTally::RowFor(PeriodSet& set, int32_t period, int32_t slot) {
  std::vector<PeriodRow>& rows = set.periods[static_cast<size_t>(period)].rows;
  RowIndex& index = set.indexes[static_cast<size_t>(period)];
  if (index.rowOf.empty()) index.rowOf.assign(kFirstIndexSize, -1);
  size_t mask = index.rowOf.size() - 1;
  for (size_t i = HomeOf(slot, index.rowOf.size());; i = (i + 1) & mask) {
    const int32_t r = index.rowOf[i];
    if (r < 0) break;
    if (rows[static_cast<size_t>(r)].slot == slot) return rows[static_cast<size_t>(r)];
  }
  rows.push_back(PeriodRow{slot, 0, 0, 0});
  if (2 * (index.used + 1) > index.rowOf.size()) {
    // Twice the places, and every row placed again.
    index.rowOf.assign(2 * index.rowOf.size(), -1);
    mask = index.rowOf.size() - 1;
    index.used = 0;
    for (size_t r = 0; r + 1 < rows.size(); ++r) {
      size_t i = HomeOf(rows[r].slot, index.rowOf.size());
      while (index.rowOf[i] >= 0) i = (i + 1) & mask;
      index.rowOf[i] = static_cast<int32_t>(r);
      ++index.used;
    }
  }
  size_t i = HomeOf(slot, index.rowOf.size());
  while (index.rowOf[i] >= 0) i = (i + 1) & mask;
  index.rowOf[i] = static_cast<int32_t>(rows.size() - 1);
  ++index.used;
  return rows.back();
}

bool TimeTally::AppendLater(const TimeTally& later, const int32_t* runSlotOf) {
  auto slotOf = [runSlotOf](size_t s) {
    return runSlotOf != nullptr ? runSlotOf[s] : static_cast<int32_t>(s);
  };
  for (size_t s = 0; s < later.posters_.size(); ++s) {
    if (later.posters_[s].activeDays > 0 && slotOf(s) < 0) return false;
  }
  if (later.periodSets_.size() != periodSets_.size()) return false;
  for (size_t k = 0; k < periodSets_.size(); ++k) {
    if (later.periodSets_[k].kind != periodSets_[k].kind) return false;
  }
  if (later.dated_ > 0) {
    if (dated_ == 0 || later.first_ < first_) first_ = later.first_;
    if (dated_ == 0 || last_ < later.last_) last_ = later.last_;
  }
  dated_ += later.dated_;
  undated_ += later.undated_;
  for (int h = 0; h < 24; ++h) byHour_[h] += later.byHour_[h];
  for (int d = 0; d < 7; ++d) byWeekday_[d] += later.byWeekday_[d];
  for (const auto& day : later.byDay_) CountDay(day.first, day.second);

  for (size_t s = 0; s < later.posters_.size(); ++s) {
    const PosterDays& from = later.posters_[s];
    if (from.activeDays == 0) continue;
    PosterDays& to = PosterAt(slotOf(s));
    CountPoster(to, from.first, from.last);
    to.activeDays += OrBlock(to, from.latestBlock, from.latestBits);
    for (const DayBlock& b : from.others) to.activeDays += OrBlock(to, b.block, b.bits);
  }

  for (size_t k = 0; k < periodSets_.size(); ++k) {
    PeriodSet& set = periodSets_[k];
    for (const Period& period : later.periodSets_[k].periods) {
      const int32_t at = PeriodFor(set, period.key);
      for (const PeriodRow& from : period.rows) {
        PeriodRow& row = RowFor(set, at, slotOf(static_cast<size_t>(from.slot)));
        row.messages = AddCount(row.messages, from.messages);
        row.bytes = AddCount(row.bytes, from.bytes);
        row.lines = AddCount(row.lines, from.lines);
      }
    }
    // The cached day belongs to the later tally's order of messages.
    set.latestDay = INT64_MIN;
  }
  return true;
}

std::map<int64_t, int64_t> TimeTally::ByMonth() const {
  std::map<int64_t, int64_t> months;
  for (const auto& day : byDay_) {
    const CivilDate d = CivilFromDays(day.first);
    months[MonthKey(d.year, d.month)] += day.second;
  }
  return months;
}

PosterTimes TimeTally::Poster(int slot) const {
  const size_t s = static_cast<size_t>(slot);
  if (slot < 0 || s >= posters_.size()) return PosterTimes{{0}, {0}, 0};
  const PosterDays& p = posters_[s];
  return PosterTimes{p.first, p.last, p.activeDays};
}

std::vector<const Period*> TimeTally::Periods(PeriodKind kind) const {
  std::vector<const Period*> inOrder;
  for (const PeriodSet& set : periodSets_) {
    if (set.kind != kind) continue;
    for (const auto& k : set.byKey) inOrder.push_back(&set.periods[static_cast<size_t>(k.second)]);
  }
  return inOrder;
}
