/*
 * Turns a run's figures into Japanese text for the user: RunDetails sums up a run from the
 * analyzer's summary, and ProgressText words how far the reading has come. RunDetails puts the
 * plain facts first and gathers the warnings in a list of their own, which it appends at the end.
 */
#include "ui/run_details.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include "engine/run/log_analyzer.h"
#include "engine/table/run_summary.h"
#include "engine/time/run_times.h"

namespace {

QString Count(int64_t n) { return QLocale().toString(static_cast<qlonglong>(n)); }

// A null path gives empty quotes, so a run without a previous report can pass null.
QString Quoted(const char* path) {
  return QStringLiteral("「%1」").arg(QString::fromUtf8(path ? path : ""));
}

// Why a comparison was dropped, as ComparisonDropReason gives it in
// English.
QString DropReason(Comparison c) {
  switch (c) {
    case Comparison::kNoRows: return QStringLiteral("レポートの行が一つも読めません");
    case Comparison::kNoTotals: return QStringLiteral("行の後の区切り線でファイルが終わっています");
    default: return QString();
  }
}

QString IsoTime(LocalTime t) {
  char text[kIsoTimeSize];
  WriteIsoTime(t, text);
  return QString::fromLatin1(text);
}

// The moments the period runs from and to, its end included, as the
// exports write times.
QString PeriodText(const TimeRequest& r) {
  // Needs at least one end set, as the last return takes `until` for granted; RunDetails asks
  // periodGiven before calling.
  if (r.since && r.until)
    return QStringLiteral("%1 から %2 まで").arg(IsoTime(r.from), IsoTime(r.to));
  if (r.since) return QStringLiteral("%1 から").arg(IsoTime(r.from));
  return QStringLiteral("%1 まで").arg(IsoTime(r.to));
}

}  // namespace

std::string RunDetails(const CLogAnalyzer& engine, const char* inputPath, const char* outputPath,
                       const char* prevPath) {
  const RunSummary& s = engine.m_summary;
  QStringList lines;
  lines << QStringLiteral("出力ファイル: %1")
               .arg(QFileInfo(QString::fromUtf8(outputPath)).absoluteFilePath());
  lines << QStringLiteral("発言者: %1 人").arg(Count(s.posters));
  lines << QStringLiteral("発言: %1 件").arg(Count(s.Messages()));
  const RunTimes* times = engine.Times();
  if (s.periodGiven && times) {
    lines << QStringLiteral("期間: ") + PeriodText(times->request);
    lines << QStringLiteral("期間で除いた発言: 期間外 %1 件、日付なし %2 件")
                 .arg(Count(s.messagesOutsidePeriod), Count(s.messagesUndatedPassedOver));
  }

  // The warnings of the command line, in its order.
  QStringList warnings;
  if (s.Messages() == 0) {
    warnings << QStringLiteral(
                    "%1 に発言の見出し行が一つも見つかりませんでした。"
                    "レポートに発言者はいません。")
                    .arg(Quoted(inputPath));
  }
  // With 1000 posters in the table and 250 dropped, the suggested room is 1250. The cast comes
  // before the addition so that the sum is made in 64 bits.
  if (s.postersDropped > 0) {
    // The table is full, so it holds s.posters: room for every poster
    // takes as many more as were dropped.
    const QString room = Count(static_cast<int64_t>(s.posters) + s.postersDropped);
    // While the dropped count is a lower bound, %1 and %4 say so in words. Otherwise they are
    // empty strings, which still use up their markers so that the later values land in place.
    warnings << QStringLiteral(
                    "発言者の表がいっぱいになり、%1%2 人の発言 %3 件が数えられていません。"
                    "dovi-cli の --max-posters %4%5 で全員を数えられます。")
                    .arg(s.postersDroppedExact ? QString() : QStringLiteral("少なくとも "))
                    .arg(Count(s.postersDropped))
                    .arg(Count(s.messagesDropped))
                    .arg(s.postersDroppedExact ? QString() : QStringLiteral("より大きな数 "))
                    .arg(room);
  }
  // Those outside the period are what it is for; those without a date
  // may belong to it, and nothing tells.
  if (s.periodGiven && s.messagesUndatedPassedOver > 0) {
    warnings << QStringLiteral(
                    "見出しに日付のない発言 %1 件を数えていません。"
                    "集計期間を決めると、日付のある発言だけを数えます。")
                    .arg(Count(s.messagesUndatedPassedOver));
  }
  const QString reason = DropReason(s.comparison);
  if (!reason.isEmpty()) {
    // One arg call with both values fills the markers in a single pass; chained calls would take a
    // %2 inside the file name for the marker.
    warnings << QStringLiteral(
                    "%1 に比較できる行がありませんでした（%2）。"
                    "レポートに前回との比較はありません。")
                    .arg(Quoted(prevPath), reason);
  }
  const ReplacementCount& marks = engine.LogReplacements();
  if (marks.count > 0) {
    warnings << QStringLiteral(
                    "ログの %1 文字を〓に置き換えました（CP932 にない文字か、"
                    "不正なバイト列）。最初はバイト位置 %2 です。数には〓も含まれます。")
                    .arg(Count(marks.count))
                    .arg(Count(static_cast<int64_t>(marks.first)));
  }
  for (const QString& w : warnings) lines << QStringLiteral("警告: ") + w;
  return lines.join(QLatin1Char('\n')).toUtf8().toStdString();
}

QString ProgressText(uint64_t read, int64_t total) {
  const QLocale locale;
  QString text =
      QStringLiteral("読み込み中: ") + locale.formattedDataSize(static_cast<qint64>(read), 1);
  // A negative total means the size is not known. It must be caught before the conversion to
  // unsigned, which would make it a huge number.
  if (total < 0) return text;
  const uint64_t whole = static_cast<uint64_t>(total);
  // Reading 1500 of 4000 bytes gives 37.5, cut to 37. The first branch also covers a total of 0,
  // which would otherwise be divided by, and a read count past the total.
  const uint64_t percent =
      read >= whole
          ? 100
          : static_cast<uint64_t>(static_cast<double>(read) * 100.0 / static_cast<double>(whole));
  return text + QStringLiteral(" / %1 (%2%)")
                    .arg(locale.formattedDataSize(total, 1))
                    .arg(static_cast<qulonglong>(percent));
}
