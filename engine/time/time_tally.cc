/*
 * Counts dated messages as they come and joins a later tally to an earlier one. A message first
 * widens the span of time, which may let the kept days go, then enters the hour and day counts,
 * its poster's day bits, and a row in each kept period. Posters' blocks share one growing vector
 * and rows sit in growing vectors, so places are remembered as indexes, and a pointer or reference
 * holds only until the next growth. Remembered latest places shorten the work, and a miss falls
 * back to a search. Joining checks everything first, then adds the spans, days, posters and
 * periods in that order.
 */
#include "engine/time/time_tally.h"

#include <algorithm>

#include "engine/base/digit_and_sum.h"

namespace {

// One bit of DayBlock's 32-bit word for each day, so the two widths must change together.
constexpr int32_t kDaysPerBlock = 32;
// A power of two, as Reindex only doubles it and the searches wrap round with size - 1 as a mask.
constexpr size_t kFirstIndexSize = 8;

// The bits set, by halves, quarters and bytes: the processor's own count
// is not in every x86-64 the program runs on.
int CountBits(uint32_t x) {
  // Each pair of bits becomes its own count: 11 turns into 11 - 01 = 10, which is two.
  x = x - ((x >> 1) & 0x55555555u);
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  // The product gathers the four byte counts in the top byte; their sum is at most 32, so it
  // cannot overflow there.
  return static_cast<int>((x * 0x01010101u) >> 24);
}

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
    // All seven days of a week share their Monday, so they share one key, also where the week
    // crosses a month or a year.
    case kPeriodWeek: return MondayOf(day);
    case kPeriodMonth: {
      const CivilDate d = CivilFromDays(day);
      return MonthKey(d.year, d.month);
    }
  }
  // Reached only for a value that is no single kind, such as two flags together.
  return day;
}

void WritePeriodName(PeriodKind kind, int64_t key, char* out) {
  switch (kind) {
    case kPeriodDay: WriteIsoDate(key, out); return;
    case kPeriodWeek: WriteIsoWeek(IsoWeekOf(key), out); return;
    case kPeriodMonth: WriteIsoMonth(MonthKeyYear(key), MonthKeyMonth(key), out); return;
  }
}

TimeTally::TimeTally(unsigned periodKinds, bool shortDays)
    : periodKinds_(periodKinds), shortDays_(shortDays && (periodKinds & kPeriodDay) != 0) {
  // The sets always stand in the order day, week, month, so AppendLater can compare two tallies
  // place by place.
  for (PeriodKind kind : {kPeriodDay, kPeriodWeek, kPeriodMonth}) {
    if ((periodKinds & kind) == 0) continue;
    periodSets_.emplace_back();
    periodSets_.back().kind = kind;
  }
}

void TimeTally::AddDated(int slot, LocalTime when, int32_t bytes, int32_t lines) {
  // Only a message that moves either end can make the span too long, so the span is checked for
  // those alone.
  bool wider = dated_ == 0;
  if (dated_ == 0 || when < first_) {
    first_ = when;
    wider = true;
  }
  if (dated_ == 0 || last_ < when) {
    last_ = when;
    wider = true;
  }
  ++dated_;
  // Done before the period loop below, so the message that makes the span too long adds no row to
  // the days just let go.
  if (wider && shortDays_ && !daysDropped_) DropLongDays();
  const int64_t day = when.Day();
  // Seconds since the day began, in whole hours: 08:30 is 30600 seconds, and 30600 / 3600 gives
  // hour 8.
  ++byHour_[(when.seconds - day * kSecondsPerDay) / 3600];
  CountDay(day, 1);

  PosterDays& p = PosterAt(slot);
  // Must come before activeDays grows: CountPoster takes 0 there to mean that the poster has no
  // times yet.
  CountPoster(p, when, when);
  // Rounding down keeps the bit in 0 to 31 for negative days too: day 70 is block 2, bit 6, and
  // day -1 is block -1, bit 31.
  const int64_t block = FloorDiv(day, kDaysPerBlock);
  const uint32_t bit = uint32_t{1} << (day - block * kDaysPerBlock);
  DayBlock* latest = p.size != 0 ? &blocks_[p.begin + p.latest] : nullptr;
  if (latest != nullptr && latest->block == block) {
    // A day of the block the poster wrote in last, most often the same day.
    p.activeDays += (latest->bits & bit) == 0 ? 1 : 0;
    latest->bits |= bit;
  } else {
    // OrBlock may move blocks_, so `latest` must not be used after this call.
    p.activeDays += OrBlock(p, static_cast<int32_t>(block), bit);
  }

  for (PeriodSet& set : periodSets_) {
    if (daysDropped_ && set.kind == kPeriodDay) continue;
    // The period of the message before, most often, and the poster's row
    // in it, when it wrote the message before it in that period too.
    int32_t period = set.latest;
    // The same day means the same week and month, so the key need not be worked out again. A
    // latest of -1 rules the remembered day out, whatever it holds.
    if (period < 0 || set.latestDay != day) {
      period = PeriodFor(set, PeriodKeyOf(set.kind, when));
      set.latestDay = day;
    }
    const size_t s = static_cast<size_t>(slot);
    PeriodRow& row = s < set.lastRowOf.size() && set.lastRowOf[s].period == period
                         ? set.periods[static_cast<size_t>(period)]
                               .rows[static_cast<size_t>(set.lastRowOf[s].row)]
                         : RowFor(set, period, slot);
    row.messages = AddCount(row.messages, 1);
    row.bytes = AddCount(row.bytes, bytes);
    row.lines = AddCount(row.lines, lines);
  }
}

void TimeTally::CountPoster(PosterDays& p, LocalTime first, LocalTime last) {
  if (p.activeDays == 0 || first < p.first) p.first = first;
  if (p.activeDays == 0 || p.last < last) p.last = last;
}

void TimeTally::GrowPosters(size_t n) { posters_.resize(n); }

// The difference leaves out one end: days 0 and 99 span 100 days and are kept, days 0 and 100 span
// 101 and are let go.
void TimeTally::DropLongDays() {
  if (dated_ > 0 && last_.Day() - first_.Day() >= kTimelineDays) LetDaysGo();
}

// Does not look at shortDays_ itself; the callers here do. The flag keeps later messages from
// filling the set again, while byDay_ and the posters' day bits stay.
void TimeTally::LetDaysGo() {
  daysDropped_ = true;
  for (PeriodSet& set : periodSets_) {
    if (set.kind == kPeriodDay) Empty(set);
  }
}

// The remembered places are indexes into `periods`, so they have to go together with it.
void TimeTally::Empty(PeriodSet& set) {
  set.periods.clear();
  set.indexes.clear();
  set.lastRowOf.clear();
  set.byKey.clear();
  set.latest = -1;
  set.latestDay = 0;
}

void TimeTally::Room(PosterDays& p, uint32_t need) {
  if (need <= p.room) return;
  uint32_t room = p.room < 2 ? 2 : 2 * p.room;
  if (room < need) room = need;
  // The run is the last one in blocks_, so it can grow where it stands with nothing copied.
  if (p.room > 0 && p.begin + p.room == blocks_.size()) {
    blocks_.resize(p.begin + room);
  } else {
    // Another poster's run follows, so this one is copied to the end and its old place stays
    // unused until Clear. The iterators are taken after the resize, which may move the whole
    // vector.
    const size_t begin = blocks_.size();
    blocks_.resize(begin + room);
    std::copy(blocks_.begin() + p.begin, blocks_.begin() + p.begin + p.size,
              blocks_.begin() + static_cast<std::ptrdiff_t>(begin));
    p.begin = static_cast<uint32_t>(begin);
  }
  p.room = room;
}

int TimeTally::OrBlock(PosterDays& p, int32_t block, uint32_t bits) {
  DayBlock* b = blocks_.data() + p.begin;
  // At the end while the log is in time order.
  if (p.size == 0 || b[p.size - 1].block < block) {
    Room(p, p.size + 1);
    // Goes through blocks_ again, as Room may have left `b` pointing at the old memory.
    blocks_[p.begin + p.size] = DayBlock{block, bits};
    p.latest = p.size++;
    return CountBits(bits);
  }
  // Always finds a place within the run, since the last block is not below `block` here; b[at] can
  // be read unchecked.
  const uint32_t at = static_cast<uint32_t>(
      std::lower_bound(b, b + p.size, block,
                       [](const DayBlock& d, int32_t k) { return d.block < k; }) -
      b);
  p.latest = at;
  if (b[at].block == block) {
    // Counts only the new days: bits 0110 onto 0010 add one.
    const int added = CountBits(bits & ~b[at].bits);
    b[at].bits |= bits;
    return added;
  }
  Room(p, p.size + 1);
  b = blocks_.data() + p.begin;
  // The two ranges overlap by all but one block, so the copy runs from the back.
  std::copy_backward(b + at, b + p.size, b + p.size + 1);
  b[at] = DayBlock{block, bits};
  ++p.size;
  return CountBits(bits);
}

// The later poster's blocks most often all come after this one's, or
// share its last: they are then added at the end; else the two are merged.
void TimeTally::MergeDays(PosterDays& to, const TimeTally& later, const PosterDays& from) {
  // `from` must have at least one block, which AppendLater sees to by skipping posters without
  // active days. `later` must be another tally, or Room could move the blocks `y` points at.
  const DayBlock* y = later.blocks_.data() + from.begin;
  const int32_t latestBlock = y[from.latest].block;
  auto latestIn = [this, latestBlock](const PosterDays& p) {
    const DayBlock* b = blocks_.data() + p.begin;
    return static_cast<uint32_t>(
        std::lower_bound(b, b + p.size, latestBlock,
                         [](const DayBlock& d, int32_t k) { return d.block < k; }) -
        b);
  };
  uint32_t next = 0;
  // Starts from all of the later poster's days and takes off those both have: with 0111 here and
  // 1100 there, 2 - 1 = 1 day is added.
  int added = from.activeDays;
  if (to.size == 0 || y[0].block >= blocks_[to.begin + to.size - 1].block) {
    if (to.size != 0 && y[0].block == blocks_[to.begin + to.size - 1].block) {
      DayBlock& shared = blocks_[to.begin + to.size - 1];
      added -= CountBits(y[0].bits & shared.bits);
      shared.bits |= y[0].bits;
      next = 1;
    }
    Room(to, to.size + from.size - next);
    std::copy(y + next, y + from.size, blocks_.begin() + to.begin + to.size);
    to.size += from.size - next;
    to.activeDays += added;
    // The later tally's messages come last, so its latest block becomes the latest here; it is
    // surely found, as its blocks have all been taken in.
    to.latest = latestIn(to);
    return;
  }
  merged_.clear();
  added = 0;
  const DayBlock* x = blocks_.data() + to.begin;
  uint32_t a = 0, b = 0;
  // Both runs are in block order, so taking the lower head each time keeps the result in order,
  // and equal heads become one block.
  while (a < to.size || b < from.size) {
    if (b == from.size || (a < to.size && x[a].block < y[b].block)) {
      merged_.push_back(x[a++]);
    } else if (a == to.size || y[b].block < x[a].block) {
      added += CountBits(y[b].bits);
      merged_.push_back(y[b++]);
    } else {
      added += CountBits(y[b].bits & ~x[a].bits);
      merged_.push_back(DayBlock{x[a].block, x[a].bits | y[b].bits});
      ++a;
      ++b;
    }
  }
  // Only now may the run move, as `x` pointed into it during the merge.
  Room(to, static_cast<uint32_t>(merged_.size()));
  std::copy(merged_.begin(), merged_.end(), blocks_.begin() + to.begin);
  to.size = static_cast<uint32_t>(merged_.size());
  to.activeDays += added;
  to.latest = latestIn(to);
}

void TimeTally::Clear(size_t posters, size_t blocks) {
  dated_ = undated_ = 0;
  daysDropped_ = false;
  first_ = last_ = LocalTime{0};
  for (int64_t& h : byHour_) h = 0;
  // Leaves latestDay_ dangling, which is harmless because CountDay tests for an empty map before
  // it looks there.
  byDay_.clear();
  posters_.clear();
  posters_.reserve(posters);
  blocks_.clear();
  blocks_.reserve(blocks);
  for (PeriodSet& set : periodSets_) Empty(set);
}

int32_t TimeTally::PeriodFor(PeriodSet& set, int64_t key) {
  if (set.latest >= 0 && set.periods[static_cast<size_t>(set.latest)].key == key) return set.latest;
  // The size before the insertion is the index the new period is about to get; `indexes` grows in
  // step so that one number serves both.
  auto found = set.byKey.try_emplace(key, static_cast<int32_t>(set.periods.size()));
  if (found.second) {
    set.periods.push_back(Period{key, {}});
    set.indexes.emplace_back();
  }
  set.latest = found.first->second;
  return set.latest;
}

PeriodRow& TimeTally::RowFor(PeriodSet& set, int32_t period, int32_t slot) {
  // The poster's row in the period of its message before, most often this
  // one, needs no search.
  const size_t s = static_cast<size_t>(slot);
  // Resized before `last` is bound to an element, as growing would leave the reference dangling.
  if (s >= set.lastRowOf.size()) set.lastRowOf.resize(s + 1, LastRow{-1, 0});
  LastRow& last = set.lastRowOf[s];
  std::vector<PeriodRow>& rows = set.periods[static_cast<size_t>(period)].rows;
  if (last.period == period) return rows[static_cast<size_t>(last.row)];
  RowIndex& index = set.indexes[static_cast<size_t>(period)];
  // Rows taken in whole from a later tally have no index yet.
  if (index.rowOf.empty() || index.used < rows.size()) Reindex(rows, rows.size() + 1, &index);
  size_t mask = index.rowOf.size() - 1;
  for (size_t i = HomeOf(slot, index.rowOf.size());; i = (i + 1) & mask) {
    const int32_t r = index.rowOf[i];
    // A free place ends the search: the slot has no row yet. At least half the places are free, so
    // the loop always stops.
    if (r < 0) break;
    if (rows[static_cast<size_t>(r)].slot == slot) {
      last = {period, r};
      return rows[static_cast<size_t>(r)];
    }
  }
  rows.push_back(PeriodRow{slot, 0, 0, 0});
  const int32_t added = static_cast<int32_t>(rows.size() - 1);
  // The new row is already counted: a fifth row in 8 places gives 10 > 8, and Reindex then takes
  // 16 places and enters all five.
  if (2 * rows.size() > index.rowOf.size()) {
    Reindex(rows, rows.size(), &index);
  } else {
    size_t i = HomeOf(slot, index.rowOf.size());
    while (index.rowOf[i] >= 0) i = (i + 1) & mask;
    index.rowOf[i] = added;
    ++index.used;
  }
  last = {period, added};
  return rows.back();
}

void TimeTally::Reindex(const std::vector<PeriodRow>& rows, size_t room, RowIndex* index) {
  // At most half full, for `room` rows.
  size_t size = kFirstIndexSize;
  while (size < 2 * room) size *= 2;
  index->rowOf.assign(size, -1);
  const size_t mask = size - 1;
  // Slots are not compared, as the rows must hold each slot once; `room` must be no less than
  // their number.
  for (size_t r = 0; r < rows.size(); ++r) {
    size_t i = HomeOf(rows[r].slot, size);
    while (index->rowOf[i] >= 0) i = (i + 1) & mask;
    index->rowOf[i] = static_cast<int32_t>(r);
  }
  index->used = rows.size();
}

bool TimeTally::AppendLater(const TimeTally& later, const int32_t* runSlotOf) {
  auto slotOf = [runSlotOf](size_t s) {
    return runSlotOf != nullptr ? runSlotOf[s] : static_cast<int32_t>(s);
  };
  // All refusals come before the first change, so a false return leaves this tally as it was.
  for (size_t s = 0; s < later.posters_.size(); ++s) {
    if (later.posters_[s].activeDays > 0 && slotOf(s) < 0) return false;
  }
  if (later.periodSets_.size() != periodSets_.size() || later.shortDays_ != shortDays_)
    return false;
  for (size_t k = 0; k < periodSets_.size(); ++k) {
    if (later.periodSets_[k].kind != periodSets_[k].kind) return false;
  }
  // Needs dated_ from before the sum below, as 0 there means that first_ and last_ hold no real
  // times.
  if (later.dated_ > 0) {
    if (dated_ == 0 || later.first_ < first_) first_ = later.first_;
    if (dated_ == 0 || last_ < later.last_) last_ = later.last_;
  }
  dated_ += later.dated_;
  undated_ += later.undated_;
  // The days of either are let go where the two span too many.
  if (shortDays_ && !daysDropped_) {
    // The later tally has no day rows left to give, so days kept here would be incomplete.
    if (later.daysDropped_) {
      LetDaysGo();
    } else {
      DropLongDays();
    }
  }
  for (int h = 0; h < 24; ++h) byHour_[h] += later.byHour_[h];
  for (const auto& day : later.byDay_) CountDay(day.first, day.second);

  for (size_t s = 0; s < later.posters_.size(); ++s) {
    const PosterDays& from = later.posters_[s];
    if (from.activeDays == 0) continue;
    PosterDays& to = PosterAt(slotOf(s));
    // Before MergeDays, for the same reason as in AddDated: activeDays must still tell whether the
    // poster had any times.
    CountPoster(to, from.first, from.last);
    MergeDays(to, later, from);
  }

  for (size_t k = 0; k < periodSets_.size(); ++k) {
    PeriodSet& set = periodSets_[k];
    if (daysDropped_ && set.kind == kPeriodDay) continue;
    for (const Period& period : later.periodSets_[k].periods) {
      // Moves set.latest on to each period taken in, while latestDay still names an older day; the
      // reset after the loop keeps AddDated from pairing the two.
      const int32_t at = PeriodFor(set, period.key);
      std::vector<PeriodRow>& rows = set.periods[static_cast<size_t>(at)].rows;
      if (rows.empty()) {
        // A period new here: its rows as they are, each poster's once, in
        // their order; the index is made when a row is looked for.
        rows.reserve(period.rows.size());
        for (const PeriodRow& from : period.rows) {
          // The rows are not checked against each other, so runSlotOf must give two posters of the
          // later tally two different slots.
          rows.push_back(from);
          rows.back().slot = slotOf(static_cast<size_t>(from.slot));
        }
        continue;
      }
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

std::array<int64_t, 7> TimeTally::ByWeekday() const {
  std::array<int64_t, 7> counts{};
  for (const auto& day : byDay_) counts[static_cast<size_t>(WeekdayOf(day.first))] += day.second;
  return counts;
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
  // A slot never seen gives the same zeros as a poster with no dated message.
  if (slot < 0 || s >= posters_.size()) return PosterTimes{{0}, {0}, 0};
  const PosterDays& p = posters_[s];
  return PosterTimes{p.first, p.last, p.activeDays};
}

std::vector<const Period*> TimeTally::Periods(PeriodKind kind) const {
  std::vector<const Period*> inOrder;
  for (const PeriodSet& set : periodSets_) {
    if (set.kind != kind) continue;
    // byKey gives time order, where `periods` itself is in order of first message. The pointers
    // hold until the tally takes in a new period or is emptied.
    for (const auto& k : set.byKey) inOrder.push_back(&set.periods[static_cast<size_t>(k.second)]);
  }
  return inOrder;
}
