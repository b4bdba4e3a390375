// Writing the rows of a table in order, formatted side by side: a table
// of many rows is cut into shares, each formatted by the next thread free
// into a text of its own, and the texts are written in order as they are
// done. The rows are the same either way; a short table is formatted on
// the calling thread. The text report and every export write their rows
// through here.
#ifndef DOVI_ENGINE_REPORT_ROW_SHARES_H
#define DOVI_ENGINE_REPORT_ROW_SHARES_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/report/text_output.h"

// Formats rows for one thread: each thread that formats has one of its
// own, made before it starts, so that state kept between calls (a
// converter, prepared formats) is never shared.
class RowFormatter {
 public:
  virtual ~RowFormatter() = default;
  // Appends the lines of the rows `begin` to `end` - 1, each ending in an
  // LF, to `text`.
  virtual void Format(int begin, int end, std::string* text) = 0;
};

// Makes the formatter of one thread; called on the thread that writes.
using MakeRowFormatter = std::function<std::unique_ptr<RowFormatter>()>;

// Writes the lines of the rows 0 to `rows` - 1 to `out`, in order.
// `rowBytes` is about the length of a line, for the room each share gets.
void WriteRowsInShares(TextOutputStream& out, int rows, size_t rowBytes,
                       const MakeRowFormatter& make);

#endif  // DOVI_ENGINE_REPORT_ROW_SHARES_H
