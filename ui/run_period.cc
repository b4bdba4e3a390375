#include "ui/run_period.h"

#include <QString>

#include "engine/time/calendar.h"

namespace {

QString Utf8(const CString& text) { return QString::fromStdString(text.str()); }

// One end: none when its text is empty, else the moment it stands for.
bool ReadBound(const CString& text, BoundEnd end, bool* given, LocalTime* at) {
  *given = !text.IsEmpty();
  if (!*given) return true;
  std::string unused;
  return ParseBound(end == BoundEnd::kStart ? "since" : "until", text, end, at, &unused);
}

}  // namespace

CString NormalizedBound(const CString& text) {
  // NFKC turns the full-width forms (２０２６－１２－０１, Ｔ, ：) and the
  // ideographic blank into their ASCII twins.
  const QString normal = Utf8(text).normalized(QString::NormalizationForm_KC).trimmed();
  return normal.toUtf8().toStdString();
}

PeriodFault SetPeriodRequest(const RunPeriod& period, TimeRequest* request) {
  bool since = false, until = false;
  LocalTime from{0}, to{0};
  if (!ReadBound(period.since, BoundEnd::kStart, &since, &from)) return PeriodFault::kSince;
  if (!ReadBound(period.until, BoundEnd::kEnd, &until, &to)) return PeriodFault::kUntil;
  // The command line's rule: an end before the start is refused, an end
  // on the start's own moment is not.
  if (since && until && to < from) return PeriodFault::kOrder;
  request->since = since;
  request->until = until;
  request->from = from;
  request->to = to;
  return PeriodFault::kNone;
}

std::string PeriodFaultMessage(PeriodFault fault, const RunPeriod& period) {
  QString text;
  switch (fault) {
    case PeriodFault::kNone: return std::string();
    case PeriodFault::kSince:
      text = QStringLiteral(
                 "開始日「%1」は日付として読めません。\n"
                 "次のどれかの形で入力してください（空欄なら始まりを限りません）:\n"
                 "2026-12-01（その日から）\n"
                 "2026-12（その月の初めから）\n"
                 "2026-12-01T08:00（その分から）\n"
                 "2026-12-01T08:00:00（その秒から）")
                 .arg(Utf8(period.since));
      break;
    case PeriodFault::kUntil:
      text = QStringLiteral(
                 "終了日「%1」は日付として読めません。\n"
                 "次のどれかの形で入力してください（空欄なら終わりを限りません）:\n"
                 "2026-12-31（その日の終わりまで）\n"
                 "2026-12（その月の終わりまで）\n"
                 "2026-12-31T08:00（その分の終わりまで）\n"
                 "2026-12-31T08:00:00（その秒まで）")
                 .arg(Utf8(period.until));
      break;
    case PeriodFault::kOrder:
      text = QStringLiteral(
                 "開始日 %1 が終了日 %2 より後になっています。\n"
                 "開始日は終了日と同じか、それより前にしてください。")
                 .arg(Utf8(period.since), Utf8(period.until));
      break;
  }
  return text.toUtf8().toStdString();
}
