/*
 * Writes one analysed log as CSV, TSV, JSON and an HTML page and holds the forms against one
 * another. The JSON is the hinge: it is parsed strictly and its texts are compared with the
 * engine's poster table, then the UTF-8 CSV and TSV and the page's ID and handle cells are
 * compared with the JSON. The CP932 forms are held to their UTF-8 counterparts. The order matters,
 * since later comparisons dereference JSON members that earlier steps have found present. A check
 * stops at its first fault, returns false and leaves a description in `why`.
 */
#include "tests/support/export_checks.h"

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/base/printable.h"

namespace export_checks {
namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
// CP932 has no code for U+FFFD, so the CP932 forms are expected to hold this mark instead.
const char kGetaUtf8[] = "\xE3\x80\x93";     // 〓

// Returns false whatever it is given, so that a failing check can set its message and return in
// one statement. `what` may be built from the old *why, because that temporary is complete before
// the assignment.
bool Fault(std::string* why, const std::string& what) {
  *why = what;
  return false;
}

std::string At(size_t offset) { return " at byte " + std::to_string(offset); }

// Takes the byte unsigned: as a signed char, a UTF-8 lead byte such as 0xE3 would be negative and
// pass for a control byte.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Binary mode keeps CR LF pairs as they are in the file, which the CSV and TSV readers insist on.
// A file that cannot be opened reads as an empty string.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement is not itself replaced again.
  // `from` must not be empty, or find would match at the same place for ever.
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size())
    s.replace(p, from.size(), to);
  return s;
}

std::string TrimRight(std::string s) {
  // A string of nothing but spaces gives npos here and is erased from 0, so it becomes empty; for
  // "ab  " the last other character is at 1 and erasing starts at 2.
  const size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

// Two upper-case digits for each byte with nothing between them: the bytes 83 41 give "8341". The
// byte is made unsigned first, because a negative one would index before the start of kDigits.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// ---- JSON -------------------------------------------------------------

class JsonReader {
 public:
  // A recursive descent over the whole text: Read takes one value, and Value calls itself for
  // members and items. After a fault the root may be left partly filled.
  JsonReader(const std::string& s, std::string* why) : s_(s), why_(why) {}

  // A document is one value with optional space around it, so anything that remains is a fault:
  // `{} x` fails at byte 3.
  bool Read(Json* root) {
    if (!Value(root, 0)) return false;
    Space();
    if (p_ != s_.size()) return Fault(why_, "text after the value" + At(p_));
    return true;
  }

 private:
  bool Fail(const std::string& what) { return Fault(why_, what + At(p_)); }
  bool More() const { return p_ < s_.size(); }
  char Peek() const { return s_[p_]; }
  void Space() {
    while (More() && (Peek() == ' ' || Peek() == '\n' || Peek() == '\r' || Peek() == '\t')) ++p_;
  }
  // Reads exactly four hex digits as one UTF-16 unit and leaves the cursor behind them. The length
  // is tested once in advance, so the loop can index without asking More().
  bool Hex4(unsigned* v) {
    if (p_ + 4 > s_.size()) return Fail("a \\u escape cut short");
    *v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[p_++];
      unsigned d;
      if (c >= '0' && c <= '9')
        d = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        d = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        d = static_cast<unsigned>(c - 'A' + 10);
      else
        return Fail("no hex digit in a \\u escape");
      *v = *v << 4 | d;
    }
    return true;
  }
  // Packs a code point into one to four bytes, with six bits in each trailing byte: U+3042 becomes
  // E3 81 82. Surrogates are not looked for here, because String has joined or refused them before
  // the call.
  static void AppendUtf8(unsigned c, std::string* out) {
    if (c < 0x80) {
      *out += static_cast<char>(c);
    } else if (c < 0x800) {
      *out += static_cast<char>(0xC0 | c >> 6);
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out += static_cast<char>(0xE0 | c >> 12);
      *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | c >> 18);
      *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // Called with the cursor on the opening quote, and on success ends just behind the closing one.
  // The decoded text is appended, so `out` has to start empty if it is to hold this string alone.
  bool String(std::string* out) {
    ++p_;  // the opening quote
    for (;;) {
      if (!More()) return Fail("a string not closed");
      const unsigned char c = static_cast<unsigned char>(Peek());
      if (c == '"') {
        ++p_;
        return true;
      }
      // JSON admits these characters in a string only as escapes, so a raw LF or TAB in a text is
      // a fault of the writer.
      if (c < 0x20) return Fail("a raw control character in a string");
      if (c != '\\') {
        // A character is copied whole, by the length of its UTF-8 sequence; a length of 0 means
        // that no valid sequence begins here.
        const size_t len = Utf8SequenceLength(
            reinterpret_cast<const unsigned char*>(s_.data()) + p_, s_.size() - p_);
        if (len == 0) return Fail("no UTF-8");
        out->append(s_, p_, len);
        p_ += len;
        continue;
      }
      ++p_;
      if (!More()) return Fail("an escape cut short");
      const char e = s_[p_++];
      switch (e) {
        case '"': *out += '"'; break;
        case '\\': *out += '\\'; break;
        case '/': *out += '/'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          unsigned v;
          if (!Hex4(&v)) return false;
          // A character beyond U+FFFF is escaped as two units, the high one first, so a low one
          // met here has no partner.
          if (v >= 0xDC00 && v <= 0xDFFF) return Fail("a low surrogate alone");
          if (v >= 0xD800 && v <= 0xDBFF) {
            unsigned low;
            // The cursor is at most at the end of the text, a position compare() accepts; there it
            // sees an empty piece and reports a difference.
            if (s_.compare(p_, 2, "\\u") != 0) return Fail("a high surrogate alone");
            p_ += 2;
            if (!Hex4(&low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("a high surrogate alone");
            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(v, out);
          break;
        }
        default: return Fail("an escape the grammar does not have");
      }
    }
  }
  // False when no digit stands at the cursor, which is how Number notices an empty integer part,
  // fraction or exponent.
  bool Digits() {
    const size_t start = p_;
    while (More() && Peek() >= '0' && Peek() <= '9') ++p_;
    return p_ > start;
  }
  // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
  bool Number(Json* v) {
    const size_t start = p_;
    if (Peek() == '-') ++p_;
    if (!More()) return Fail("a number cut short");
    // A leading zero ends the integer part. Of 012 only the 0 is taken, and the caller then fails
    // on the 1, where it expects a comma, a bracket or the end.
    if (Peek() == '0') {
      ++p_;
    } else if (!Digits()) {
      // Value comes here with whatever began no other kind, so a broken word such as `nul` is
      // reported as no value.
      return Fail("no value");
    }
    if (More() && Peek() == '.') {
      ++p_;
      if (!Digits()) return Fail("no digit after a decimal point");
    }
    if (More() && (Peek() == 'e' || Peek() == 'E')) {
      ++p_;
      if (More() && (Peek() == '+' || Peek() == '-')) ++p_;
      if (!Digits()) return Fail("no digit in an exponent");
    }
    v->type = Json::kNumber;
    // The number stays as its source text and is not converted, so that the cells of CSV and TSV
    // can be compared with it digit for digit.
    v->text = s_.substr(start, p_ - start);
    return true;
  }
  // Moves the cursor only on a match and sets no message, so that Value can try one word after
  // another and fall through to Number. Letters that follow a match, as in `nullx`, are left for
  // the caller to refuse.
  bool Word(const char* word) {
    const size_t n = std::strlen(word);
    if (s_.compare(p_, n, word) != 0) return false;
    p_ += n;
    return true;
  }
  // Reads one value of whatever kind stands at the cursor, after skipping space. `v` has to be
  // newly made: only the fields of the kind found are filled, `false` sets just the type and
  // `null` sets nothing.
  bool Value(Json* v, int depth) {
    // The root has depth 0, so 65 levels may nest before this stops. The bound keeps a malformed
    // text from using up the stack.
    if (depth > 64) return Fail("nested too deep");
    Space();
    if (!More()) return Fail("no value");
    const char c = Peek();
    if (c == '{') {
      v->type = Json::kObject;
      ++p_;
      Space();
      // An empty object is settled before the loop, because the loop demands a member after each
      // comma and so refuses a trailing one, as in {"a":1,}.
      if (More() && Peek() == '}') return ++p_, true;
      for (;;) {
        Space();
        if (!More() || Peek() != '"') return Fail("no member name");
        std::string key;
        if (!String(&key)) return false;
        Space();
        if (!More() || Peek() != ':') return Fail("no colon after a member name");
        ++p_;
        Json member;
        if (!Value(&member, depth + 1)) return false;
        // Get returns the first match, so the second value of a repeated name would stay hidden
        // from the later checks; the repetition is refused instead.
        if (v->Get(key) != nullptr) return Fail("the member '" + key + "' twice");
        v->members.emplace_back(key, std::move(member));
        Space();
        if (More() && Peek() == ',') {
          ++p_;
          continue;
        }
        if (More() && Peek() == '}') return ++p_, true;
        return Fail("no comma or brace after a member");
      }
    }
    if (c == '[') {
      v->type = Json::kArray;
      ++p_;
      Space();
      // As with objects, the empty array is taken here so that the loop can insist on an item
      // after each comma.
      if (More() && Peek() == ']') return ++p_, true;
      for (;;) {
        Json item;
        if (!Value(&item, depth + 1)) return false;
        v->items.push_back(std::move(item));
        Space();
        if (More() && Peek() == ',') {
          ++p_;
          continue;
        }
        if (More() && Peek() == ']') return ++p_, true;
        return Fail("no comma or bracket after an item");
      }
    }
    if (c == '"') {
      v->type = Json::kString;
      return String(&v->text);
    }
    if (Word("true")) {
      v->type = Json::kBool;
      v->boolean = true;
      return true;
    }
    if (Word("false")) {
      v->type = Json::kBool;
      return true;
    }
    if (Word("null")) return true;
    return Number(v);
  }

  // A reference and not a copy: the text must outlive the reader, as it does in ReadJson, where
  // the reader lasts for one statement.
  const std::string& s_;
  std::string* why_;
  // The cursor shared by all the methods, a byte offset that never passes the end of the text.
  // Fault messages give it as the place where reading stopped.
  size_t p_ = 0;
};

// ---- The page's table ---------------------------------------------------

// The cells of one row, <td ...>...</td> and <th ...>...</th>, but the
// bar's.
// The cells of a row, but the bar's; those of the poster's times (its
// first and last message and its small chart), which follow the columns
// where the messages are dated, go to `times` as the HTML they hold.
bool HtmlCells(const std::string& row, std::vector<std::string>* cells, std::string* why,
               std::vector<std::string>* times = nullptr) {
  cells->clear();
  if (times != nullptr) times->clear();
  for (size_t p = 0;;) {
    const size_t td = row.find("<td", p), th = row.find("<th", p);
    // npos is the largest size_t, so the minimum is whichever kind of cell comes first, and it is
    // npos only when neither is left.
    const size_t open = std::min(td, th);
    if (open == std::string::npos) return true;
    const char* close = open == td ? "</td>" : "</th>";
    const size_t tagEnd = row.find('>', open);
    // The first closing tag behind the opening one ends the cell, so cells are taken not to nest.
    const size_t end = row.find(close, tagEnd);
    if (end == std::string::npos) return Fault(why, std::string("HTML: a cell without ") + close);
    const std::string tag = row.substr(open, tagEnd - open);
    const std::string inner = row.substr(tagEnd + 1, end - tagEnd - 1);
    // The class is looked for in the opening tag and not in the contents, so a handle that reads
    // c-first does not change the kind of its cell.
    const bool timeCell = tag.find("c-first") != std::string::npos ||
                          tag.find("c-last") != std::string::npos ||
                          tag.find("c-spark") != std::string::npos;
    if (timeCell) {
      // Without `times` the cell is dropped, which is what happens to the labels of these columns
      // in the header row.
      if (times != nullptr) times->push_back(inner);
    } else if (tag.find("c-bar") == std::string::npos) {
      // Reduced to plain text, so that tags inside the cell do not count and entities are back to
      // the characters they stand for.
      cells->push_back(HtmlText(inner));
    }
    p = end + std::strlen(close);
  }
}

// The rows, <tr>...</tr>, of the section `name` (thead, tbody, tfoot).
bool HtmlRows(const std::string& html, const char* name, std::vector<std::string>* rows,
              std::string* why) {
  rows->clear();
  // The tags are searched for literally, so a section that carried attributes would count as
  // missing.
  const std::string open = std::string("<") + name + ">", close = std::string("</") + name + ">";
  // Without the opening tag `start` is npos, and a search from there finds nothing either, so one
  // test after both covers each case.
  const size_t start = html.find(open), end = html.find(close, start);
  if (start == std::string::npos || end == std::string::npos)
    return Fault(why, std::string("HTML: no ") + name + " or not closed");
  const std::string part = html.substr(start, end - start);
  for (size_t p = 0; (p = part.find("<tr>", p)) != std::string::npos;) {
    const size_t e = part.find("</tr>", p);
    if (e == std::string::npos) return Fault(why, std::string("HTML: a row not closed in ") + name);
    // The piece begins with the <tr> itself and leaves out its closing tag, from which the next
    // search goes on.
    rows->push_back(part.substr(p, e - p));
    p = e;
  }
  return true;
}

// ---- The forms of one table ---------------------------------------------

// A text cell of CSV or TSV as the forms' rules make it from the text
// that JSON holds. The output stream writes every LF as CR LF, in a quoted
// field too (no log gives a text an LF).
std::string DelimitedText(const std::string& text, bool tsv) {
  std::string out;
  // A spreadsheet may take a text that begins with =, +, - or @ for a formula, and the apostrophe
  // marks it as text. Only the first character counts: "=A1" is expected as "'=A1", while "A=1"
  // stays as it is.
  if (!text.empty() && std::strchr("=+-@\t\r", text[0]) != nullptr) out += '\'';
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // An LF outlives only CSV, as CR LF. TSV has no quoting that could hold a separator, so there
    // a TAB, CR or LF becomes one space each; in CSV a TAB and a CR stay.
    if (c == '\n' && !tsv)
      out += "\r\n";
    else if (c == '\t' || c == '\r' || c == '\n')
      out += tsv ? ' ' : ch;
    else if (IsControl(c))
      out += kReplacement;
    else
      out += ch;
  }
  return out;
}

// A text cell of the page.
std::string HtmlCellText(const std::string& text) {
  std::string out;
  for (char ch : text) {
    // CR and LF count as control bytes here, unlike in DelimitedText; of these bytes only the TAB
    // stays. Entities play no part, because the cells are passed through HtmlText before the
    // comparison.
    if (IsControl(static_cast<unsigned char>(ch)) && ch != '\t')
      out += kReplacement;
    else
      out += ch;
  }
  return out;
}

// A JSON value as CSV and TSV write it: a number's digits, nothing for
// null.
bool DelimitedNumber(const Json* v, std::string* out) {
  // False for a missing member or one that is neither a number nor null, and `out` is then left
  // alone. An empty `out` with true is the proper result for null and no failure.
  if (v == nullptr) return false;
  if (v->type == Json::kNull) {
    out->clear();
    return true;
  }
  if (v->type != Json::kNumber) return false;
  *out = v->text;
  return true;
}

// The bytes of each form as read back from its file. csvBare is CSV written with byteOrderMark
// off, and the two Cp932 fields come from runs with cp932 on.
struct Written {
  std::string csv, csvBare, csvCp932, tsv, tsvCp932, json, html;
};

// withPrev is handed on to WriteExport and also decides whether an earlier log is named; zero
// passes a null name.
bool WriteForm(CLogAnalyzer& e, ExportFormat format, const ExportOptions& options, int withPrev,
               const std::string& path, std::string* bytes, std::string* why) {
  // The options have to be on the engine before WriteExport runs. Nothing here puts the former
  // ones back, so the engine is left with those of the last form.
  e.SetExportOptions(options);
  if (!e.m_outFile.Open(path.c_str())) return Fault(why, "cannot create " + path);
  e.WriteExport(format, "in.log", withPrev ? "prev.txt" : nullptr, withPrev);
  // Closed before the file is read back, so that the bytes are all there; a failed close counts as
  // a failed write.
  if (!e.m_outFile.Close()) return Fault(why, "cannot write " + path);
  *bytes = ReadWhole(path);
  return true;
}

bool WriteAll(CLogAnalyzer& e, int withPrev, const ScratchFiles& files, Written* w,
              std::string* why) {
  // Each of the three sets differs from the defaults in one field at most. The chain below stops
  // at the first form that cannot be written, and the fields of `w` behind it stay empty.
  ExportOptions plain, bare, cp932;
  bare.byteOrderMark = false;
  cp932.cp932 = true;
  // JSON and the page are asked for in CP932 too, which they must not be.
  return WriteForm(e, ExportFormat::kCsv, plain, withPrev, files("export.csv"), &w->csv, why) &&
         WriteForm(e, ExportFormat::kCsv, bare, withPrev, files("export-bare.csv"), &w->csvBare,
                   why) &&
         WriteForm(e, ExportFormat::kCsv, cp932, withPrev, files("export-sjis.csv"), &w->csvCp932,
                   why) &&
         WriteForm(e, ExportFormat::kTsv, plain, withPrev, files("export.tsv"), &w->tsv, why) &&
         WriteForm(e, ExportFormat::kTsv, cp932, withPrev, files("export-sjis.tsv"), &w->tsvCp932,
                   why) &&
         WriteForm(e, ExportFormat::kJson, cp932, withPrev, files("export.json"), &w->json, why) &&
         WriteForm(e, ExportFormat::kHtml, cp932, withPrev, files("export.html"), &w->html, why);
}

// Every text of the JSON's posters against the table's bytes.
bool CheckJsonTexts(const CLogAnalyzer& e, const Json& root, std::string* why) {
  // This check settles the shape that the later ones rely on: an array of posters with one item
  // for each record of the engine, and an id and a handle in each item.
  const Json* posters = root.Get("posters");
  if (posters == nullptr || posters->type != Json::kArray) return Fault(why, "JSON: no posters");
  if (posters->items.size() != static_cast<size_t>(e.m_posterCount))
    return Fault(why, "JSON: " + std::to_string(posters->items.size()) + " posters for " +
                          std::to_string(e.m_posterCount));
  const Json* input = root.Get("input");
  if (input == nullptr || input->type != Json::kArray || input->items.size() != 1 ||
      input->items[0].text != "in.log")
    return Fault(why, "JSON: the input is not the array of the log's path");
  for (size_t i = 0; i < posters->items.size(); ++i) {
    const Json& p = posters->items[i];
    // Items and records are paired by position, so the JSON has to list the posters in the order
    // of m_posters.
    const PosterRecord& r = e.m_posters[i];
    const Json* id = p.Get("id");
    const Json* handle = p.Get("handle");
    const Json* hex = p.Get("handle_hex");
    const std::string row = "JSON, row " + std::to_string(i + 1) + ": ";
    if (id == nullptr || handle == nullptr || hex == nullptr)
      return Fault(why, row + "no id, handle or handle_hex");
    // The expected text is worked out from the record's own bytes through iconv, with U+FFFD for
    // bytes that are no character.
    if (id->text != Cp932ToUtf8(r.id))
      return Fault(why, row + "the ID " + PrintableText(id->text) + " is no conversion of " +
                            PrintableText(r.id));
    // The JSON is expected to drop the spaces at the handle's end, while handle_hex below is made
    // from the uncut handle.
    if (handle->text != TrimRight(Cp932ToUtf8(r.handle)))
      return Fault(why, row + "the handle " + PrintableText(handle->text) +
                            " is no conversion of " + PrintableText(r.handle));
    if (hex->text != Hex(r.handle))
      return Fault(why, row + "handle_hex " + hex->text + " for the bytes " + Hex(r.handle));
  }
  return true;
}

// One of CSV and TSV, in UTF-8 with its mark, against the JSON.
bool CheckDelimited(const std::string& bytes, bool tsv, const Json& root, std::string* why) {
  const std::string form = tsv ? "TSV: " : "CSV: ";
  std::string text = bytes;
  // The mark must go before the records are read, or it would become part of the first column's
  // name.
  if (!TakeByteOrderMark(&text)) return Fault(why, form + "no byte-order mark");
  if (!CheckUtf8Text(text, tsv ? "\t\r\n" : "\t\r\n", why)) return Fault(why, form + *why);
  // The readers hold each record to the length of the first, so once the header's length is tested
  // below, record[j] is in range for every column.
  Records records;
  if (!(tsv ? ReadTsv(text, &records, why) : ReadCsv(text, &records, why)))
    return Fault(why, form + *why);
  const Json* columns = root.Get("columns");
  const Json* posters = root.Get("posters");
  const Json* totals = root.Get("totals");
  // A header, one row for each poster and the totals: 3 posters need 5 records. This also makes
  // sure that records[0] exists.
  if (records.size() != posters->items.size() + 2)
    return Fault(why, form + std::to_string(records.size()) + " records for " +
                          std::to_string(posters->items.size()) + " posters");
  // A run that compares has the column "new" last.
  const size_t count = columns->items.size();
  // The JSON's columns do not count the extra one, so it is known by its place and name: with 12
  // columns, a header of 13 fields that ends in "new".
  const bool comparing = records[0].size() == count + 1 && records[0].back() == "new";
  if (records[0].size() != count + (comparing ? 1 : 0))
    return Fault(why, form + "the header row does not name the JSON's columns");
  for (size_t j = 0; j < count; ++j) {
    if (records[0][j] != columns->items[j].text)
      return Fault(why, form + "the header row does not name the JSON's columns");
  }
  for (size_t i = 0; i <= posters->items.size(); ++i) {
    // The loop makes one pass more than there are posters, and the last one sets the totals object
    // against the last record. Records are read at i + 1 to step over the header.
    const bool isTotals = i == posters->items.size();
    const Json& p = isTotals ? *totals : posters->items[i];
    const std::vector<std::string>& record = records[i + 1];
    const std::string row = form + (isTotals ? "totals" : "row " + std::to_string(i + 1)) + ": ";
    for (size_t j = 0; j < columns->items.size(); ++j) {
      const std::string& key = columns->items[j].text;
      std::string want;
      if (key == "id" || key == "handle") {
        // The totals have no ID and the handle "total"; JSON gives neither.
        want = isTotals ? (key == "id" ? "" : "total") : DelimitedText(p.Get(key)->text, tsv);
      } else if (!DelimitedNumber(p.Get(key), &want)) {
        return Fault(why, row + key + " is no number in JSON");
      }
      // Strings are compared, for numbers too: a cell that holds 1.0 where JSON has 1 is a fault.
      if (record[j] != want)
        return Fault(
            why, row + key + " is " + PrintableText(record[j]) + ", not " + PrintableText(want));
    }
    if (comparing) {
      const Json* isNew = p.Get("new");
      // A poster without the member counts as not new, and the totals leave this cell empty.
      const std::string want = isTotals ? "" : isNew != nullptr && isNew->boolean ? "1" : "0";
      if (record[count] != want)
        return Fault(why, row + "new is " + PrintableText(record[count]) + ", not " + want);
    }
  }
  return true;
}

// The CP932 form against the UTF-8 one: the same text, the geta mark in
// place of U+FFFD, no mark before it, and nothing that does not convert.
bool CheckCp932Form(const std::string& cp932, const std::string& utf8, const char* form,
                    std::string* why) {
  std::string want = utf8;
  // The result is ignored on purpose, since the text is wanted without a mark whether or not it
  // had one.
  TakeByteOrderMark(&want);
  want = ReplaceAll(want, kReplacement, kGetaUtf8);
  const std::string got = Cp932ToUtf8(cp932);
  // Cp932ToUtf8 puts U+FFFD only where bytes do not convert, so finding one tells of a broken
  // character and gets a message of its own.
  if (got.find(kReplacement) != std::string::npos)
    return Fault(why, std::string(form) + " in CP932 holds bytes that are no character" +
                          At(got.find(kReplacement)));
  if (got != want) {
    // Finds the first byte that differs, so that the message can show up to 20 bytes of both texts
    // from there. If one text is the beginning of the other, k stops at the end of the shorter one
    // and its excerpt is empty.
    size_t k = 0;
    while (k < got.size() && k < want.size() && got[k] == want[k]) ++k;
    return Fault(why, std::string(form) + " in CP932 is not the UTF-8 form's text: " +
                          PrintableText(got.substr(k, 20)) + " for " +
                          PrintableText(want.substr(k, 20)));
  }
  return true;
}

// The page's ID and handle cells against the JSON.
bool CheckHtmlCells(const std::string& html, const Json& root, std::string* why) {
  // Needs the posters array and the id and handle of each item, which CheckJsonTexts has to have
  // confirmed before.
  const Json* posters = root.Get("posters");
  const size_t body = html.find("<tbody>");
  const size_t end = html.find("</tbody>");
  if (body == std::string::npos || end == std::string::npos) return Fault(why, "HTML: no tbody");
  for (const char* key : {"id", "handle"}) {
    // The cell's tag, which may name its column for a narrow screen.
    const std::string open = std::string("<td class=\"c-") + key + "\"";
    // Each column is walked in a pass of its own from the start of tbody. `p` only moves forward,
    // so the i-th cell found belongs to the i-th poster.
    size_t p = body;
    for (size_t i = 0; i < posters->items.size(); ++i) {
      // The test against `end` keeps a cell of the tfoot from being taken for one that a body row
      // lacks.
      p = html.find(open, p);
      if (p == std::string::npos || p > end)
        return Fault(why, std::string("HTML: no ") + key + " cell in row " + std::to_string(i + 1));
      // The tag may go on behind its class, so the contents start after its '>'. The first one
      // found does end the tag, because CheckHtml has refused a '>' inside an attribute value.
      p = html.find('>', p) + 1;
      const size_t close = html.find("</td>", p);
      const std::string got = HtmlText(html.substr(p, close - p));
      const std::string want = HtmlCellText(posters->items[i].Get(key)->text);
      if (got != want)
        return Fault(why, "HTML, row " + std::to_string(i + 1) + ": " + key + " is " +
                              PrintableText(got) + ", not " + PrintableText(want));
    }
  }
  return true;
}

}  // namespace

// Searches in order and returns the first match, or null. The pointer reaches into `members`, so
// it is good only while this value lives and its members are not changed.
const Json* Json::Get(const std::string& key) const {
  for (const auto& m : members)
    if (m.first == key) return &m.second;
  return nullptr;
}

bool TakeByteOrderMark(std::string* text) {
  // A text of fewer than three bytes compares as different, so short or empty input is left as it
  // is.
  if (text->compare(0, 3, "\xEF\xBB\xBF") != 0) return false;
  text->erase(0, 3);
  return true;
}

// Walks by whole sequences, so only the first byte of a character is tested for a control byte;
// the trailing bytes are 0x80 or above and cannot be one. `i` in a message is the offset of the
// character's first byte.
bool CheckUtf8Text(const std::string& text, const char* allowed, std::string* why) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const size_t len = Utf8SequenceLength(p + i, text.size() - i);
    if (len == 0) return Fault(why, "no UTF-8" + At(i));
    if (IsControl(p[i]) && std::strchr(allowed, text[i]) == nullptr)
      return Fault(why, "the control byte " + PrintableText(text.substr(i, 1)) + At(i));
    i += len;
  }
  return true;
}

// Reads byte by byte and accepts one strict form: quotes only around a whole field, CR LF after
// each record, and as many fields in each as in the first. `field` and `record` collect until a
// comma or CR LF passes them on. Empty text gives no records and is no fault.
bool ReadCsv(const std::string& text, Records* records, std::string* why) {
  records->clear();
  std::vector<std::string> record;
  std::string field;
  size_t i = 0;
  // True before the first character of a field. It tells an opening quote from a stray one and, at
  // the end of the text, gives away an unfinished record whose only field is an empty quoted one.
  bool atFieldStart = true;
  // Adds the pending field, then files the record; the first record sets the number of fields for
  // those after it.
  auto endRecord = [&]() -> bool {
    record.push_back(field);
    field.clear();
    if (!records->empty() && record.size() != records->front().size())
      return Fault(why, std::to_string(record.size()) + " fields in record " +
                            std::to_string(records->size() + 1) + ", " +
                            std::to_string(records->front().size()) + " in the first");
    records->push_back(record);
    record.clear();
    return true;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (atFieldStart && c == '"') {
      ++i;
      for (;;) {
        if (i >= text.size()) return Fault(why, "a quoted field not closed");
        if (text[i] == '"') {
          // A doubled quote stands for one character, so "a""b" reads as a"b; a single quote ends
          // the field.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
      atFieldStart = false;
      // The end of the text is let through here and refused after the loop, where the missing CR
      // LF is noticed.
      if (i < text.size() && text[i] != ',' && text[i] != '\r')
        return Fault(why, "text after a closing quote" + At(i));
      // `i` stays on the comma or CR, so that quoted and unquoted fields are ended by the same
      // code below.
      continue;
    }
    atFieldStart = false;
    if (c == '"') return Fault(why, "a quote in an unquoted field" + At(i));
    if (c == ',') {
      record.push_back(field);
      field.clear();
      atFieldStart = true;
      ++i;
    } else if (c == '\r') {
      // This concerns a CR outside quotes; inside them the loop above has taken CR and LF as plain
      // text.
      if (i + 1 >= text.size() || text[i + 1] != '\n')
        return Fault(why, "a CR without its LF" + At(i));
      if (!endRecord()) return false;
      atFieldStart = true;
      i += 2;
    } else if (c == '\n') {
      return Fault(why, "an LF without a CR before it" + At(i));
    } else {
      field += c;
      ++i;
    }
  }
  // After a CR LF nothing is pending. With `a,b` and no line end, `a` is still in the record and
  // `b` in the field.
  if (!record.empty() || !field.empty() || !atFieldStart)
    return Fault(why, "the last record does not end in CR LF");
  return true;
}

// With no quoting to mind, the text is cut at CR LF and then at tabs, so a field cannot hold
// either. Empty text gives no records.
bool ReadTsv(const std::string& text, Records* records, std::string* why) {
  records->clear();
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) return Fault(why, "a line without CR LF" + At(start));
    const std::string line = text.substr(start, end - start);
    // The line was cut at the first CR LF, so a CR or LF still in it stands alone.
    const size_t stray = line.find_first_of("\r\n");
    if (stray != std::string::npos) return Fault(why, "a CR or LF in a line" + At(start + stray));
    std::vector<std::string> fields;
    // A line with n tabs gives n + 1 fields: a tab at its end adds an empty one, and an empty line
    // is one empty field.
    for (size_t f = 0;;) {
      const size_t tab = line.find('\t', f);
      fields.push_back(line.substr(f, tab == std::string::npos ? std::string::npos : tab - f));
      if (tab == std::string::npos) break;
      f = tab + 1;
    }
    if (!records->empty() && fields.size() != records->front().size())
      return Fault(why, std::to_string(fields.size()) + " fields in line " +
                            std::to_string(records->size() + 1) + ", " +
                            std::to_string(records->front().size()) + " in the first");
    records->push_back(fields);
    start = end + 2;
  }
  return true;
}

bool ReadJson(const std::string& text, Json* root, std::string* why) {
  *root = Json();
  // The root has been emptied first, because the reader adds to its lists and fills only the
  // fields it meets.
  return JsonReader(text, why).Read(root);
}

// A scan for one narrow form and not a parser: five entities, attribute values in double quotes,
// and '<' and '>' escaped wherever they are text. Whether tags match or nest is not looked at.
bool CheckHtml(const std::string& text, std::string* why) {
  if (!CheckUtf8Text(text, "\t\r\n", why)) return false;
  static const char* const kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"};
  // The length of the entity that begins at `i`, or 0 if none of the five does.
  auto entityAt = [&text](size_t i) -> size_t {
    for (const char* e : kEntities) {
      if (text.compare(i, std::strlen(e), e) == 0) return std::strlen(e);
    }
    return 0;
  };
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '&') {
      const size_t n = entityAt(i);
      if (n == 0) return Fault(why, "an '&' that begins no entity" + At(i));
      i += n;
    } else if (c == '>') {
      // The branch for '<' consumes a tag up to and with its '>', so one met here belongs to no
      // tag.
      return Fault(why, "a '>' in text" + At(i));
    } else if (c == '<') {
      const size_t open = i;
      const bool closing = i + 1 < text.size() && text[i + 1] == '/';
      const size_t nameAt = closing ? i + 2 : i + 1;
      // A name begins with a letter, or with '!' as in the doctype, which has no closing form.
      if (nameAt >= text.size() || !(letter(text[nameAt]) || (!closing && text[nameAt] == '!')))
        return Fault(why, "a '<' that opens no tag" + At(i));
      size_t nameEnd = nameAt;
      while (nameEnd < text.size() && (letter(text[nameEnd]) || text[nameEnd] == '!' ||
                                       (text[nameEnd] >= '0' && text[nameEnd] <= '9')))
        ++nameEnd;
      const std::string name = text.substr(nameAt, nameEnd - nameAt);
      i = nameEnd;
      for (;;) {
        if (i >= text.size()) return Fault(why, "a tag not closed" + At(open));
        const char t = text[i];
        if (t == '>') break;
        if (t == '<') return Fault(why, "a '<' inside a tag" + At(i));
        if (t == '"') {
          for (++i; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '<' || text[i] == '>')
              return Fault(why, "a '<' or '>' in an attribute value" + At(i));
            if (text[i] == '&') {
              const size_t n = entityAt(i);
              if (n == 0) return Fault(why, "an '&' that begins no entity" + At(i));
              // The loop's own ++i takes the entity's last character: for the five characters of
              // &amp; this adds 4 and the loop 1.
              i += n - 1;
            }
          }
          if (i >= text.size()) return Fault(why, "an attribute value not closed" + At(open));
          ++i;
          continue;
        }
        if (t == '\'' || t == '&' || t == '`')
          return Fault(why, "an attribute value not in double quotes" + At(i));
        ++i;
      }
      ++i;  // the '>'
      // CSS may use '>' and '&' as they are, so the contents of a style element are skipped
      // unread. `i` stops on the closing tag, which the next round takes like any other.
      if (!closing && name == "style") {
        const size_t end = text.find("</style>", i);
        if (end == std::string::npos) return Fault(why, "the style element not closed" + At(i));
        i = end;
      }
    } else {
      ++i;
    }
  }
  return true;
}

// Drops tags and undoes entities in a single pass, so that what one entity yields is not decoded
// again: &amp;lt; comes out as &lt; and not as a '<'. Space and line ends are kept.
std::string HtmlText(const std::string& piece) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  bool inTag = false;
  for (size_t i = 0; i < piece.size();) {
    const char c = piece[i];
    if (inTag) {
      inTag = c != '>';
      ++i;
      continue;
    }
    if (c == '<') {
      inTag = true;
      ++i;
      continue;
    }
    bool entity = false;
    if (c == '&') {
      for (const auto& e : kEntities) {
        const size_t n = std::strlen(e.first);
        if (piece.compare(i, n, e.first) == 0) {
          out += e.second;
          i += n;
          entity = true;
          break;
        }
      }
    }
    // An '&' that begins none of the five entities is kept as it stands.
    if (!entity) out += piece[i++];
  }
  return out;
}

bool ReadHtmlTable(const std::string& html, HtmlTable* table, std::string* why) {
  *table = HtmlTable();
  // Comes first because the literal searches of HtmlRows and HtmlCells depend on it: outside the
  // style element, a '<' or '>' that is left belongs to a tag.
  if (!CheckHtml(html, why)) return Fault(why, "HTML: " + *why);
  std::vector<std::string> rows;
  if (!HtmlRows(html, "thead", &rows, why)) return false;
  if (rows.size() != 1) return Fault(why, "HTML: not one row in thead");
  if (!HtmlCells(rows[0], &table->labels, why)) return false;
  if (!HtmlRows(html, "tbody", &rows, why)) return false;
  for (const std::string& row : rows) {
    // Both lists grow together, so the same index names the same row in each, even for a row
    // without time cells.
    table->body.emplace_back();
    table->bodyTimes.emplace_back();
    if (!HtmlCells(row, &table->body.back(), why, &table->bodyTimes.back())) return false;
  }
  if (!HtmlRows(html, "tfoot", &rows, why)) return false;
  if (rows.size() != 1) return Fault(why, "HTML: not one row in tfoot");
  return HtmlCells(rows[0], &table->foot, why, &table->footTimes);
}

// Goes character by character, and a byte that begins no character becomes one U+FFFD, with
// reading resumed at the very next byte: 81 20 gives U+FFFD and a space.
std::string Cp932ToUtf8(const std::string& bytes) {
  // The descriptor and both tables last for the whole process, so each code is put to iconv once
  // over all calls. They are filled without a lock, so calls must not overlap in several threads.
  static iconv_t cd = iconv_open("UTF-8", "CP932");
  // What iconv said of each code, asked once: 0 not asked, 1 converts, 2
  // does not; codes below 256 are single bytes, the rest lead << 8 | trail.
  static std::vector<char> asked(65536 + 256, 0);
  static std::vector<std::string> characters(65536 + 256);
  // True with the character's UTF-8 in `got` when the `n` bytes at `at`
  // convert, all of them, as one character.
  auto converts = [&](size_t at, size_t n, const std::string** got) {
    const unsigned char lead = static_cast<unsigned char>(bytes[at]);
    // The 256 keeps pairs apart from single bytes: 41 has the index 65, and 82 A0 has 256 + 0x82A0
    // = 33696.
    const size_t code =
        n == 1 ? lead
               : 256 + (static_cast<size_t>(lead) << 8 | static_cast<unsigned char>(bytes[at + 1]));
    if (asked[code] == 0) {
      char in[2] = {bytes[at], n > 1 ? bytes[at + 1] : '\0'};
      char buffer[16];
      char* i = in;
      char* o = buffer;
      size_t inLeft = n, outLeft = sizeof buffer;
      const size_t r = iconv(cd, &i, &inLeft, &o, &outLeft);
      // Returns the descriptor to its initial state, so that a failed or incomplete character has
      // no effect on the next question.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      const size_t written = sizeof buffer - outLeft;
      // iconv must take all the input and write exactly one UTF-8 sequence; an output of nothing
      // or of two characters does not count.
      const bool one =
          r != static_cast<size_t>(-1) && inLeft == 0 && written > 0 &&
          Utf8SequenceLength(reinterpret_cast<unsigned char*>(buffer), written) == written;
      asked[code] = one ? 1 : 2;
      if (one) characters[code].assign(buffer, written);
    }
    *got = &characters[code];
    return asked[code] == 1;
  };
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const std::string* c;
    // The single byte is tried first. A CP932 lead byte does not convert alone, so no pair is
    // split, while ASCII and half-width katakana are taken here.
    if (converts(i, 1, &c)) {
      out += *c;
      i += 1;
    } else if (i + 1 < bytes.size() && converts(i, 2, &c)) {
      out += *c;
      i += 2;
    } else {
      out += kReplacement;
      i += 1;
    }
  }
  return out;
}

bool CheckExportsOf(CLogAnalyzer& engine, int withPrev, const ScratchFiles& files,
                    std::string* why) {
  Written w;
  // All forms are written before the first is looked at, so they come from the same state of the
  // engine's caller-supplied analysis.
  if (!WriteAll(engine, withPrev, files, &w, why)) return false;

  Json root;
  if (!ReadJson(w.json, &root, why)) return Fault(why, "JSON: " + *why);
  if (!CheckJsonTexts(engine, root, why)) return false;
  // CheckDelimited dereferences both of these without asking, so they are looked up before it
  // runs.
  const Json* columns = root.Get("columns");
  if (columns == nullptr || root.Get("totals") == nullptr)
    return Fault(why, "JSON: no columns or totals");

  if (!CheckDelimited(w.csv, false, root, why)) return false;
  if (!CheckDelimited(w.tsv, true, root, why)) return false;
  // The bare form needs no parsing of its own: if its bytes equal the CSV just checked less the
  // mark, the same result holds for it.
  std::string csv = w.csv;
  TakeByteOrderMark(&csv);
  if (w.csvBare != csv) return Fault(why, "CSV without the mark is not CSV less its mark");
  // The UTF-8 forms have passed by now, so a difference found here lies in the CP932 form.
  if (!CheckCp932Form(w.csvCp932, w.csv, "CSV", why)) return false;
  if (!CheckCp932Form(w.tsvCp932, w.tsv, "TSV", why)) return false;

  if (!CheckHtml(w.html, why)) return Fault(why, "HTML: " + *why);
  return CheckHtmlCells(w.html, root, why);
}

}  // namespace export_checks
