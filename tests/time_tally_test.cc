// What the time views count: the same messages in time order, in any
// order and read in parts give the counts a plain model of them gives.
#include "engine/time/time_tally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Message {
  int slot;
  bool dated;
  int year, month, day, hour, minute;
  int32_t bytes, lines;

  LocalTime When() const { return MakeLocalTime(year, month, day, hour, minute, 0); }
  int64_t Day() const { return DaysFromCivil(year, month, day); }
};

void Feed(TimeTally& tally, const std::vector<Message>& messages, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    const Message& m = messages[i];
    if (m.dated) {
      tally.AddDated(m.slot, m.When(), m.bytes, m.lines);
    } else {
      tally.AddUndated();
    }
  }
}

// The counts kept plainly: every set and map in full.
struct Model {
  int64_t dated = 0, undated = 0;
  std::set<int64_t> times;
  int64_t byHour[24] = {}, byWeekday[7] = {};
  std::map<int64_t, int64_t> byDay, byMonth;
  std::map<int, std::set<int64_t>> posterDays;
  std::map<int, std::set<int64_t>> posterTimes;
  // For each kind, each period's posters in order of their first message.
  std::map<PeriodKind, std::map<int64_t, std::vector<PeriodRow>>> periods;

  explicit Model(const std::vector<Message>& messages) {
    for (const Message& m : messages) {
      if (!m.dated) {
        ++undated;
        continue;
      }
      ++dated;
      const int64_t seconds = m.When().seconds;
      times.insert(seconds);
      ++byHour[m.hour];
      // 1970-01-01 was a Thursday, weekday 3 counted from Monday.
      ++byWeekday[((m.Day() % 7) + 7 + 3) % 7];
      ++byDay[m.Day()];
      ++byMonth[int64_t{m.year} * 12 + m.month - 1];
      posterDays[m.slot].insert(m.Day());
      posterTimes[m.slot].insert(seconds);
      const int64_t keys[3] = {m.Day(), m.Day() - (((m.Day() % 7) + 7 + 3) % 7),
                               int64_t{m.year} * 12 + m.month - 1};
      const PeriodKind kinds[3] = {kPeriodDay, kPeriodWeek, kPeriodMonth};
      for (int k = 0; k < 3; ++k) {
        std::vector<PeriodRow>& rows = periods[kinds[k]][keys[k]];
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const PeriodRow& r) { return r.slot == m.slot; });
        if (row == rows.end()) row = rows.insert(rows.end(), PeriodRow{m.slot, 0, 0, 0});
        row->messages += 1;
        row->bytes += m.bytes;
        row->lines += m.lines;
      }
    }
  }
};

std::string Rows(const std::vector<PeriodRow>& rows) {
  std::string s;
  for (const PeriodRow& r : rows) {
    s += std::to_string(r.slot) + ":" + std::to_string(r.messages) + "/" + std::to_string(r.bytes) +
         "/" + std::to_string(r.lines) + " ";
  }
  return s;
}

const unsigned kAllPeriods = kPeriodDay | kPeriodWeek | kPeriodMonth;

// Every figure of `tally`, which keeps the periods `kinds`, against the
// model of `messages`; the period rows in the order of `messages`.
void ExpectCounts(const TimeTally& tally, const std::vector<Message>& messages,
                  const std::string& what, unsigned kinds = kAllPeriods) {
  SCOPED_TRACE(what);
  Model model(messages);
  EXPECT_EQ(model.dated, tally.dated());
  EXPECT_EQ(model.undated, tally.undated());
  if (model.dated > 0) {
    EXPECT_EQ(*model.times.begin(), tally.first().seconds);
    EXPECT_EQ(*model.times.rbegin(), tally.last().seconds);
    EXPECT_EQ(model.byDay.rbegin()->first - model.byDay.begin()->first + 1, tally.DaysCovered());
  } else {
    EXPECT_EQ(0, tally.DaysCovered());
  }
  for (int h = 0; h < 24; ++h) EXPECT_EQ(model.byHour[h], tally.byHour()[h]) << "hour " << h;
  for (int d = 0; d < 7; ++d)
    EXPECT_EQ(model.byWeekday[d], tally.ByWeekday()[static_cast<size_t>(d)]) << "day " << d;
  EXPECT_EQ(model.byDay, tally.byDay());
  EXPECT_EQ(static_cast<int64_t>(model.byDay.size()), tally.DaysWithMessages());
  EXPECT_EQ(model.byMonth, tally.ByMonth());
  int maxSlot = 0;
  for (const Message& m : messages) maxSlot = std::max(maxSlot, m.slot);
  for (int slot = 0; slot <= maxSlot + 1; ++slot) {
    const PosterTimes p = tally.Poster(slot);
    auto days = model.posterDays.find(slot);
    if (days == model.posterDays.end()) {
      EXPECT_EQ(0, p.activeDays) << "slot " << slot;
      continue;
    }
    EXPECT_EQ(static_cast<int32_t>(days->second.size()), p.activeDays) << "slot " << slot;
    const std::set<int64_t>& times = model.posterTimes.at(slot);
    EXPECT_EQ(*times.begin(), p.first.seconds) << "slot " << slot;
    EXPECT_EQ(*times.rbegin(), p.last.seconds) << "slot " << slot;
  }
  for (PeriodKind kind : {kPeriodDay, kPeriodWeek, kPeriodMonth}) {
    const std::vector<const Period*> periods = tally.Periods(kind);
    if ((kinds & kind) == 0) {
      EXPECT_TRUE(periods.empty()) << "kind " << kind;
      continue;
    }
    const auto& expected = model.periods[kind];
    ASSERT_EQ(expected.size(), periods.size()) << "kind " << kind;
    auto e = expected.begin();
    for (const Period* p : periods) {
      EXPECT_EQ(e->first, p->key);
      EXPECT_EQ(Rows(e->second), Rows(p->rows)) << "kind " << kind << " period " << p->key;
      ++e;
    }
  }
}

// Messages of `posters` posters over about two years from 2023-11, so
// that they cross year ends, ISO weeks 53 and many blocks of days, in
// time order; some undated.
std::vector<Message> LogInTimeOrder(int count, int posters, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<Message> messages;
  int64_t minutes = DaysFromCivil(2023, 11, 1) * 1440;
  for (int i = 0; i < count; ++i) {
    minutes += static_cast<int64_t>(random() % 1500);
    const CivilTime t = CivilTimeOf(LocalTime{minutes * 60});
    Message m;
    // A few posters write most, as in a forum.
    m.slot = static_cast<int>(random() % 4 == 0 ? random() % static_cast<uint32_t>(posters)
                                                : random() % 5);
    m.dated = random() % 10 != 0;
    m.year = t.date.year;
    m.month = t.date.month;
    m.day = t.date.day;
    m.hour = t.hour;
    m.minute = t.minute;
    m.bytes = static_cast<int32_t>(random() % 4000);
    m.lines = static_cast<int32_t>(random() % 60);
    messages.push_back(m);
  }
  return messages;
}

TEST(TimeTally, InAnyOrder) {
  const std::vector<Message> inOrder = LogInTimeOrder(3000, 40, 7);
  std::vector<Message> shuffled = inOrder;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
  // One poster after another, each in time order: every period is left
  // and entered again many times.
  std::vector<Message> byPoster = inOrder;
  std::stable_sort(byPoster.begin(), byPoster.end(),
                   [](const Message& a, const Message& b) { return a.slot < b.slot; });
  std::vector<Message> reversed(inOrder.rbegin(), inOrder.rend());
  const std::pair<const char*, const std::vector<Message>*> orders[] = {{"in time order", &inOrder},
                                                                        {"shuffled", &shuffled},
                                                                        {"by poster", &byPoster},
                                                                        {"reversed", &reversed}};
  for (const auto& order : orders) {
    // Half of the messages, then the tally moved, as a run's list of
    // tallies may, and the rest.
    TimeTally before(kAllPeriods);
    const size_t half = order.second->size() / 2;
    Feed(before, *order.second, 0, half);
    TimeTally tally = std::move(before);
    Feed(tally, *order.second, half, order.second->size());
    ExpectCounts(tally, *order.second, order.first);
  }
}

// A poster's days in one block and across blocks, met in and out of
// order, each counted once.
TEST(TimeTally, ActiveDays) {
  struct Case {
    std::vector<std::vector<int>> dates;  // year, month, day, in the order met
    int32_t activeDays;
  };
  const Case cases[] = {
      {{{1996, 3, 1}}, 1},
      {{{1996, 3, 1}, {1996, 3, 1}, {1996, 3, 2}}, 2},
      {{{1996, 3, 2}, {1996, 3, 1}, {1996, 3, 2}, {1996, 3, 1}}, 2},
      {{{1996, 3, 1}, {1996, 5, 1}, {1996, 2, 28}, {1996, 3, 1}, {1996, 5, 1}, {1996, 2, 28}}, 3},
      {{{1996, 12, 31}, {1997, 1, 1}, {1969, 12, 31}, {1970, 1, 1}, {1997, 1, 1}}, 4},
      {{{2000, 1, 1}, {1999, 1, 1}, {1998, 1, 1}, {1999, 1, 1}, {2000, 1, 1}, {1998, 1, 2}}, 4},
  };
  for (const Case& c : cases) {
    TimeTally tally;
    std::vector<Message> messages;
    for (const std::vector<int>& d : c.dates) {
      messages.push_back(Message{3, true, d[0], d[1], d[2], 12, 0, 10, 1});
    }
    Feed(tally, messages, 0, messages.size());
    EXPECT_EQ(c.activeDays, tally.Poster(3).activeDays) << messages.size() << " messages";
    EXPECT_EQ(0, tally.Poster(2).activeDays);
    EXPECT_EQ(0, tally.Poster(4).activeDays);
  }
}

// A log read in parts, the first by the run's own tally and the others
// each with table slots of its own in order of its posters' first
// messages, as a part's table has them: the parts appended in order give
// what the one tally gives, and so does the run going on after them.
TEST(TimeTally, PartsAppendedInOrder) {
  const std::vector<Message> messages = LogInTimeOrder(2500, 30, 3);
  std::vector<Message> shuffling = messages;
  std::shuffle(shuffling.begin(), shuffling.end(), std::mt19937(5));
  const std::vector<Message>& shuffled = shuffling;
  for (const std::vector<Message>* log : {&messages, &shuffled}) {
    for (size_t parts : {2u, 3u, 7u}) {
      TimeTally run(kAllPeriods);
      const size_t firstEnd = log->size() / parts;
      Feed(run, *log, 0, firstEnd);
      for (size_t k = 1; k < parts; ++k) {
        const size_t from = log->size() * k / parts, to = log->size() * (k + 1) / parts;
        std::vector<Message> part(log->begin() + static_cast<std::ptrdiff_t>(from),
                                  log->begin() + static_cast<std::ptrdiff_t>(to));
        std::vector<int32_t> runSlotOf;
        std::map<int, int> partSlot;
        for (Message& m : part) {
          auto found = partSlot.try_emplace(m.slot, static_cast<int>(runSlotOf.size()));
          if (found.second) runSlotOf.push_back(m.slot);
          m.slot = found.first->second;
        }
        TimeTally tally(kAllPeriods);
        Feed(tally, part, 0, part.size());
        ASSERT_TRUE(run.AppendLater(tally, runSlotOf.data()));
      }
      ExpectCounts(run, *log, std::to_string(parts) + " parts");
      // More messages, the first of them on the last day the run's own
      // tally saw before the parts.
      std::vector<Message> more(log->rend() - static_cast<std::ptrdiff_t>(firstEnd), log->rend());
      Feed(run, more, 0, more.size());
      std::vector<Message> all = *log;
      all.insert(all.end(), more.begin(), more.end());
      ExpectCounts(run, all, std::to_string(parts) + " parts and more");
    }
  }
}

TEST(TimeTally, AppendRefused) {
  const std::vector<Message> messages = LogInTimeOrder(100, 5, 1);
  TimeTally run(kPeriodMonth);
  Feed(run, messages, 0, 50);
  TimeTally later(kPeriodMonth);
  Feed(later, messages, 50, 100);
  // The slots are the run's own; the first dated poster of the later
  // messages is given none.
  std::vector<int32_t> runSlotOf = {0, 1, 2, 3, 4};
  auto dated =
      std::find_if(messages.begin() + 50, messages.end(), [](const Message& m) { return m.dated; });
  ASSERT_NE(messages.end(), dated);
  runSlotOf[static_cast<size_t>(dated->slot)] = -1;
  EXPECT_FALSE(run.AppendLater(later, runSlotOf.data()));
  TimeTally otherPeriods(kPeriodWeek);
  Feed(otherPeriods, messages, 50, 100);
  runSlotOf[static_cast<size_t>(dated->slot)] = dated->slot;
  EXPECT_FALSE(run.AppendLater(otherPeriods, runSlotOf.data()));
  // Nothing was changed by the refusals.
  const std::vector<Message> half(messages.begin(), messages.begin() + 50);
  ExpectCounts(run, half, "after refusals", kPeriodMonth);
  EXPECT_TRUE(run.AppendLater(later, runSlotOf.data()));
  ExpectCounts(run, messages, "appended", kPeriodMonth);
}

// Days kept for a timeline alone go once the messages span more days
// than a timeline by day shows, in one tally and where two are appended;
// days that are ranked stay, and so do the months.
TEST(TimeTally, ShortDaysGoPastTheTimeline) {
  const unsigned kinds = kPeriodDay | kPeriodMonth;
  const int64_t start = DaysFromCivil(2025, 11, 23);
  auto on = [](TimeTally& t, int64_t day) {
    t.AddDated(static_cast<int>(day % 3), LocalTime{day * kSecondsPerDay + 3600}, 5, 1);
  };
  auto feed = [&on, start](TimeTally& t, int64_t from, int64_t to) {
    for (int64_t d = from; d < to; ++d) on(t, start + d);
  };
  TimeTally shortDays(kinds, true), ranked(kinds, false);
  feed(shortDays, 0, kTimelineDays);
  feed(ranked, 0, kTimelineDays);
  EXPECT_EQ(static_cast<size_t>(kTimelineDays), shortDays.Periods(kPeriodDay).size());
  on(shortDays, start + kTimelineDays);
  on(ranked, start + kTimelineDays);
  EXPECT_TRUE(shortDays.Periods(kPeriodDay).empty());
  EXPECT_EQ(static_cast<size_t>(kTimelineDays + 1), ranked.Periods(kPeriodDay).size());
  on(shortDays, start + 3);
  EXPECT_TRUE(shortDays.Periods(kPeriodDay).empty());
  int64_t months = 0;
  for (const Period* p : shortDays.Periods(kPeriodMonth))
    for (const PeriodRow& r : p->rows) months += r.messages;
  EXPECT_EQ(kTimelineDays + 2, months);

  struct Case {
    int64_t runFrom, runTo, laterFrom, laterTo;
    size_t days;  // kept after the append, 0 for none
  };
  const Case cases[] = {
      {0, 50, 60, kTimelineDays, 90},  // 100 days in all
      {0, 50, 60, kTimelineDays + 1, 0},
      {0, 50, 0, kTimelineDays + 20, 0},  // the later one let its days go
      {60, 70, 0, 10, 20},                // earlier messages later in the log
      {60, 70, -50, -40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.laterFrom) + " to " + std::to_string(c.laterTo));
    TimeTally run(kinds, true), later(kinds, true);
    feed(run, c.runFrom, c.runTo);
    feed(later, c.laterFrom, c.laterTo);
    ASSERT_TRUE(run.AppendLater(later, nullptr));
    EXPECT_EQ(c.days, run.Periods(kPeriodDay).size());
  }
  TimeTally kept(kinds, false);
  EXPECT_FALSE(kept.AppendLater(TimeTally(kinds, true), nullptr)) << "days kept otherwise";
}

// A tally keeps only the periods asked for; names as the exports write
// them; and counts stay at the 32-bit limit.
TEST(TimeTally, PeriodsKeptNamedAndSaturated) {
  TimeTally tally(kPeriodWeek);
  tally.AddDated(0, MakeLocalTime(2021, 1, 3, 23, 59, 0), INT32_MAX - 5, 1);
  tally.AddDated(0, MakeLocalTime(2020, 12, 28, 0, 0, 0), 10, INT32_MAX);
  tally.AddDated(1, MakeLocalTime(2021, 1, 4, 0, 0, 0), 1, 1);
  EXPECT_TRUE(tally.Periods(kPeriodDay).empty());
  EXPECT_TRUE(tally.Periods(kPeriodMonth).empty());
  const std::vector<const Period*> weeks = tally.Periods(kPeriodWeek);
  ASSERT_EQ(2u, weeks.size());
  EXPECT_EQ("0:2/2147483647/2147483647 ", Rows(weeks[0]->rows));
  EXPECT_EQ("1:1/1/1 ", Rows(weeks[1]->rows));
  struct Case {
    PeriodKind kind;
    LocalTime at;
    const char* name;
  };
  const Case cases[] = {
      {kPeriodDay, MakeLocalTime(1996, 3, 1, 8, 0, 0), "1996-03-01"},
      {kPeriodWeek, MakeLocalTime(2021, 1, 3, 23, 59, 59), "2020-W53"},
      {kPeriodWeek, MakeLocalTime(2024, 12, 30, 0, 0, 0), "2025-W01"},
      {kPeriodMonth, MakeLocalTime(1996, 3, 31, 23, 59, 59), "1996-03"},
      {kPeriodMonth, MakeLocalTime(1969, 12, 31, 23, 59, 59), "1969-12"},
  };
  for (const Case& c : cases) {
    char name[kIsoDateSize];
    WritePeriodName(c.kind, PeriodKeyOf(c.kind, c.at), name);
    EXPECT_STREQ(c.name, name);
  }
}

}  // namespace
