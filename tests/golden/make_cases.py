#!/usr/bin/env python3
"""Writes the golden cases under tests/golden/: for each case a directory
with the log, an optional previous report, the options (`args`, one
argument per line) and the expected files that dovi-cli gives for them.

    python3 tests/golden/make_cases.py --cli /path/to/dovi-cli [CASE...]

Logs are built here byte by byte (Shift-JIS, CP932), so each case says in
a line or two what it holds. Previous reports are written by the given
dovi-cli from logs of an earlier state; two of them come from logs of more
than 10 MB that exist only while this script runs.

The expected files record what a build does today. Write them with the
build whose behaviour is the reference (not with a build under change) and
read the diff before committing: a changed expected file is a changed
report.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = os.path.join(HERE, "..", "..", "samples")


def sj(text):
    """Text as Shift-JIS bytes; bytes pass unchanged."""
    return text if isinstance(text, bytes) else text.encode("cp932")


# --- Lines of a log -------------------------------------------------------

def numbered(number, reply, id8, handle, flag=b" ", date=b"96/03/01 08:00"):
    """A numbered header line without its line end: two five-digit numbers,
    the 8-byte ID at 12, `flag` at 20 and the 16-byte handle field at 22
    (the handle cut or padded with blanks to exactly 16 bytes)."""
    id8 = sj(id8)
    assert len(id8) == 8
    field = (sj(handle) + b" " * 16)[:16]
    return b"%05d/%05d " % (number, reply) + id8 + flag + b" " + field + b" " + date


def hp(number, id8, text, stamp=b"96/03/12 11:39", count=b"(  2) "):
    """An HP header line without its line end: a three-digit number, the
    14-byte bracketed stamp, the ID at 23 and the free text from 37."""
    id8 = sj(id8)
    assert len(id8) == 8 and len(stamp) == 14 and len(count) == 6
    return b"%03d  [" % number + stamp + b"]  " + id8 + count + sj(text)


class Log:
    """Lines joined with one line end (LF by default)."""

    def __init__(self, eol=b"\n"):
        self.eol = eol
        self.data = bytearray()

    def line(self, text=b""):
        self.data += sj(text) + self.eol
        return self

    def raw(self, data):
        self.data += sj(data)
        return self

    def message_numbered(self, number, id8, handle, body, flag=b" ", subject="件名  話題"):
        self.line(numbered(number, 0, id8, handle, flag))
        self.line("  " + subject if isinstance(subject, str) else subject)
        self.line()
        for b in body:
            self.line(b)
        self.line()
        return self

    def message_hp(self, number, id8, text, body):
        self.line(hp(number, id8, text))
        for b in body:
            self.line(b)
        self.line()
        return self

    def bytes(self):
        return bytes(self.data)


SENTENCES = [
    "昨日は久しぶりに駅前の本屋へ行きました。",
    "雨が続いて洗濯物が乾きません。",
    "なるほど、そういう考え方もありますね。",
    "まずは説明書をよく読むのが近道だと思います。",
    "RAMを4MB増やしたら動きが軽くなりました。",
    "ok",
    "> 引用です",
]


def body(n, start=0):
    return [SENTENCES[(start + i) % len(SENTENCES)] for i in range(n)]


# --- The logs -------------------------------------------------------------

def numbered_log(eol):
    """Numbered headers and the bytes around them that decide."""
    log = Log(eol)
    log.line("＊＊＊ 受信ログ ＊＊＊").line("ヘッダより前の行は数えない").line()
    log.message_numbered(121, "HSG31415", "tanu_k", body(3))
    # The board operator's mark at 20; any byte may stand there.
    log.message_numbered(122, "YMD27182", "山田工房", body(2, 1), flag=b"*")
    # A handle of exactly 16 bytes, and one cut in the middle of a kanji.
    log.message_numbered(123, "KTA04512", "はなこはなこはなこはな", body(1))
    log.message_numbered(124, "SIR44444", "aしろくましろくまし", body(4, 2))
    # IDs that differ only in a blank.
    log.message_numbered(125, "GUEST07 ", "ゲスト", body(2))
    log.message_numbered(126, "GUEST07X", "ゲストX", body(1, 3))
    # A handle field all blanks.
    log.message_numbered(127, "BLANK001", "", body(2))
    # The two chunks after a header are its own even when they look like
    # headers, and never count.
    log.line(numbered(128, 0, "WQX55021", "Dr.Mori"))
    log.line(numbered(129, 0, "NOTME001", "skipped"))
    log.line(hp(1, "NOTME002", "skipped/too"))
    log.line(body(1)[0]).line()
    # Near misses, each one byte off: body lines of Dr.Mori's message.
    log.line(numbered(130, 0, "MISS0001", "x")[:38])          # 39 bytes with LF
    log.line(numbered(131, 0, "MISS0002", "x")[:39])          # 40 bytes: a header
    log.line("  件名  四十バイトちょうど").line()
    miss = bytearray(numbered(132, 0, "MISS0003", "hyphen"))
    miss[5:6] = b"-"
    log.line(bytes(miss))
    miss = bytearray(numbered(133, 0, "MISS0004", "no blank 11"))
    miss[11:12] = b"_"
    log.line(bytes(miss))
    miss = bytearray(numbered(134, 0, "MISS0005", "no blank 21"))
    miss[21:22] = b"_"
    log.line(bytes(miss))
    miss = bytearray(numbered(135, 0, "MISS0006", "letter O"))
    miss[3:4] = b"O"
    log.line(bytes(miss))
    log.line("１２３４５/00000 全角数字は数字でない")
    log.line()
    log.message_numbered(136, "HSG31415", "tanu_k2", body(5, 4))
    # The last header: the log ends while its two chunks are skipped.
    log.line(numbered(137, 0, "LAST0001", "最後"))
    return log.bytes()


# Texts from position 37 of HP headers, one poster each, so that every
# handle shows in the report.
HP_TEXTS = [
    "Tanuki：sample",                     # full-width colon
    "Tanuki:sample",                      # colon
    "RE:はなこ：質問です",                 # prefix, then colon
    "タイトル／はなこ",                    # full-width slash
    "title/Kitsune",                      # slash
    "RE^2:Kitsune/hello",                 # RE^n and one byte
    "RE^12xKitsune/hello",                # RE^ with two digits
    "#12 Kitsune/hello",                  # #n and one byte
    "#1234 abc",                          # four digits: the fourth is skipped
    "#123Kitsune/hello",                  # three digits, then one byte skipped
    "#1Tanuki:x",                         # one digit, then one byte skipped
    "RE^123Kit/x",                        # RE^ takes every digit
    "re^:Kit/x",                          # RE^ with no digit skips one byte
    "# 12 not a prefix/x",                # "#" without a digit stays
    "Re:Kitsune/hello",                   # mixed case is text: colon at 2
    "RE Tanuki/x",                        # RE and a blank: no prefix
    "RE:RE:#2 chain/of prefixes",         # a chain of prefixes
    "#3 Kitsune",                         # fallback from 37, prefix kept
    "RE:Tanuki sample",                   # fallback
    "x/ABCDEFGHIJKLMNOPQRS",              # 15 bytes after the slash
    "a/",                                 # only the line feed follows
    "0123456789abcdefg:x",                # colon at 17: ignored
    "0123456789abcdef:x",                 # colon at 16: taken
    "/leading slash",                     # slash at 0 never counts
    b"\x83\x81^x\x83\x81/y",              # a kanji's trail byte 81, then 5E
    "題名が長い場合の例です。題名が長い場合の例です／長いハンドル名です",
    "ハンドル：題名／別の人",              # colon first, whatever the order
    "",                                   # position 37 holds the line feed
    " blank at 37",                       # empty handle by the fallback
]


def hp_log():
    log = Log(b"\r\n")
    for i, text in enumerate(HP_TEXTS):
        log.message_hp(i + 1, "HP%06d" % (i + 1), text, body(1 + i % 3, i))
    # A header wider than one chunk: its second chunk is a body line.
    log.message_hp(90, "HPLONG01", "ハンドル：" + "長い題名" * 10, body(1))
    # Near misses: body lines of the message before.
    for i, (pos, byte) in enumerate([(3, b"_"), (5, b"("), (20, b")"), (22, b"_"), (2, b"x")]):
        miss = bytearray(hp(100 + i, "HPMISS%02d" % i, "miss/near"))
        miss[pos:pos + 1] = byte
        log.line(bytes(miss))
    log.line(hp(110, "HPSHORT1", "")[:36])  # 37 bytes with LF: too short
    log.line()
    # A poster that writes under both layouts.
    log.message_numbered(200, "HP000001", "Tanuki 番号", body(2))
    return log.bytes()


def sort_log():
    """Posters whose order differs by messages, bytes and lines, with ties."""
    log = Log()
    n = 0

    def msg(id8, handle, lines):
        nonlocal n
        n += 1
        log.message_hp(n % 1000, id8, handle + "：題名", lines)

    for _ in range(5):
        msg("MANYMSGS", "多数", ["ok"])
    for _ in range(2):
        msg("BIGBYTES", "長文", ["あ" * 39 + "x"] * 3)   # 80-byte lines: two chunks each
    for _ in range(3):
        msg("MANYLINE", "改行", [""] * 10)
    for _ in range(5):
        msg("TIEMSGS1", "同数1", ["ok!"])
    for who in ("TIEALL01", "TIEALL02"):                    # equal in everything
        for _ in range(2):
            msg(who, who.lower(), ["same", "same"])
    msg("ONELONG1", "一行", ["い" * 120])                   # one line of 241 bytes
    return log.bytes()


def text_mode_log():
    """Line ends and control bytes as the text-mode reader sees them."""
    log = Log(b"\r\n")
    log.line(numbered(1, 0, "TXT00001", "crlf"))
    log.line("  件名  改行").line()
    log.raw(b"lone\rCR inside\r\n")
    log.raw(b"CR CR LF\r\r\n")
    log.raw(b"only LF\n")
    log.raw(b"nul\x00inside the line, counted to the NUL\r\n")
    log.raw(b"\x00\r\n")
    log.line()
    log.line(hp(2, "TXT00002", "lone CR/after"))
    log.raw(b"\r\r\r\n")
    log.raw(b"tab\there\r\n")
    log.line(hp(3, "TXT00003", "zz：ends"))
    log.raw(b"a line cut by the byte 1A\x1a")
    # Nothing after the 1A counts.
    log.line(" rest of that line")
    log.line(hp(4, "TXT00004", "hidden：after 1A"))
    log.line("body")
    return log.bytes()


def line_lengths_log(eol):
    """Body lines of 79, 80, 81, 160 and 161 bytes with their line end read
    as one byte, a line of 1000 bytes, and a chunk that is a header only
    because a long line was cut before it."""
    log = Log(eol)
    for i, n in enumerate([79, 80, 81, 159, 160, 161, 240, 1000]):
        # n bytes with the line feed: n - 1 characters.
        log.message_hp(i + 1, "LEN%05d" % n, "len%d：x" % n, [b"x" * (n - 1)])
    log.line(hp(20, "LENCUT01", "cut：here"))
    log.line(b"y" * 80 + hp(21, "LENCUT02", "inside：a long line"))
    log.line("tail")
    # No line end at the very end.
    log.line(hp(22, "LENLAST1", "last：line"))
    log.raw(b"z" * 85)
    return log.bytes()


def cr_only_log():
    """Carriage returns and no line feed: chunks of 80 bytes."""
    text = (hp(1, "CRONLY01", "cr：only") + b"\r" + b"body\r" * 30 + hp(2, "CRONLY02", "x：y")
            + b"\r" + b"more\r" * 3)
    # The first chunk is the header with 80 bytes of what follows it.
    return text


def compare_logs():
    """A log and its earlier state; the second adds posters and messages."""
    def build(upto):
        log = Log(b"\r\n")
        posters = [("KTA04512", "はなこ"), ("QZB10077", "Kitsune"), ("GUEST07 ", "ゲスト"),
                   ("MRN22310", "ぽんた"), ("HSG31415", "tanu_k"), ("WQX55021", "Dr.Mori"),
                   ("LATE0001", "遅れて来た"), ("LATE0002", "新人")]
        n = 0
        for round_ in range(upto):
            for i, (id8, handle) in enumerate(posters):
                if id8.startswith("LATE") and round_ < 3:
                    continue
                if (round_ + i) % 3 == 2:
                    continue
                n += 1
                if i % 2:
                    log.message_numbered(n, id8, handle, body(1 + (i + round_) % 4, n))
                else:
                    log.message_hp(n, id8, handle + "：題名%d" % round_, body(1 + (i * round_) % 5, n))
        return log.bytes()
    return build(3), build(6)


def many_posters_logs():
    """More than 1025 IDs: the table fills, later IDs find no room, known
    posters are still counted. The earlier log ranks 1030 posters, so its
    report has ranks of four digits."""
    def build(ids, extra):
        log = Log()
        n = 0
        for i in ids:
            for _ in range(1 + (i * 7) % extra):
                n += 1
                log.line(hp(n % 1000, "P%07d" % i, "p%d：t" % i))
        # Known posters after the table is full.
        for i in (1, 2, 3):
            for _ in range(3):
                log.line(hp(999, "P%07d" % i, "again%d：t" % i))
        return log.bytes()
    return build(range(1, 1031), 3), build(range(1030, 0, -1), 2) + build(range(1031, 1101), 1)


def wide_counts_log(stamp):
    """Counts wider than their columns: over 9999 messages, over 9,999,999
    bytes and 999,999 lines for one poster (about 11 MB)."""
    parts = [Log().message_hp(1, "SMALL001", "少し：x", body(3)).bytes()]
    head = hp(1, "WIDEMSGS", "多い：x") + b"\n"
    parts.append(head * (10000 + stamp))
    parts.append(hp(2, "WIDEBYTE", "長い：x") + b"\n" + b"abcdefg\n" * (1250000 + stamp))
    parts.append(Log().message_numbered(3, "SMALL002", "少し2", body(2)).bytes())
    return b"".join(parts)


def wide_counts_current():
    log = Log()
    for id8, handle, n in [("WIDEMSGS", "多い", 3), ("WIDEBYTE", "長い", 1), ("SMALL001", "少し", 4),
                           ("SMALL002", "少し2", 2), ("NEWONE01", "新", 1)]:
        for k in range(n):
            log.message_hp(k, id8, handle + "：x", body(2, k))
    return log.bytes()


# --- Previous reports edited by hand ---------------------------------------

def prev_rows_edited(report):
    """A report of the program, edited: odd ranks, a duplicate, rows that
    do not parse, signs and tabs, a line longer than the reader's buffer."""
    lines = report.split(b"\r\n")
    header, dashes, rows = lines[:2], lines[2], lines[3:]
    end = rows.index(dashes)
    body_rows, tail = rows[:end], rows[end:]
    first = body_rows[0]
    edited = [
        first,
        b"  0" + first[3:],                      # rank 0: ignored
        b" -1" + first[3:],                      # negative: ignored
        b"" ,                                    # blank line
        b"a line of other text",
        body_rows[1],
        b"  2" + body_rows[2][3:],               # rank 2 again: this row wins
        b"  5" + body_rows[3][3:].replace(b" ", b"\t", 2),
        b"  6" + body_rows[4][3:14],             # ends before the counts
        b" +7" + body_rows[4][3:],               # a sign
        b"1023" + body_rows[5][3:],              # the last rank read
        b"1024" + body_rows[5][3:],              # past it
        b"  9" + body_rows[5][3:] + b" " * 230,  # longer than 199 bytes
    ]
    return b"\r\n".join(header + [dashes] + edited + tail)


def trimmed_lf(report):
    """A report as an editor saves it: LF line ends, trailing blanks gone."""
    return b"\n".join(line.rstrip(b" ") for line in report.split(b"\r\n"))


# --- Writing ---------------------------------------------------------------

class Writer:
    def __init__(self, cli, only):
        self.cli = cli
        self.only = set(only)
        self.tmp = tempfile.mkdtemp(prefix="dovi-golden-")
        self.written = []

    def report(self, log, args=(), name="older.log"):
        """The report that the program writes of `log`, as bytes."""
        path = os.path.join(self.tmp, name)
        with open(path, "wb") as f:
            f.write(log)
        out = os.path.join(self.tmp, "report.txt")
        subprocess.run([self.cli, *args, name, out], cwd=self.tmp, check=True,
                       stderr=subprocess.DEVNULL)
        with open(out, "rb") as f:
            return f.read()

    def keep(self, name, data):
        """A file beside the logs, for a later run to compare with."""
        with open(os.path.join(self.tmp, name), "wb") as f:
            f.write(data)

    def case(self, name, log, args=(), prev=None, link_log=None, link_prev=None):
        if self.only and name not in self.only:
            return
        d = os.path.join(HERE, name)
        if os.path.isdir(d):
            shutil.rmtree(d)
        os.makedirs(d)
        if link_log:
            os.symlink(link_log, os.path.join(d, "log"))
        else:
            with open(os.path.join(d, "log"), "wb") as f:
                f.write(log)
        if link_prev:
            os.symlink(link_prev, os.path.join(d, "prev"))
        elif prev is not None:
            with open(os.path.join(d, "prev"), "wb") as f:
                f.write(prev)
        with open(os.path.join(d, "args"), "w") as f:
            f.writelines(a + "\n" for a in args)
        # Run as the test does: in the case's directory, input "log".
        out = os.path.join(self.tmp, "out")
        if os.path.exists(out):
            os.remove(out)
        r = subprocess.run([self.cli, *args, "log", out], cwd=d, capture_output=True)
        with open(os.path.join(d, "expected-stderr"), "wb") as f:
            f.write(r.stderr)
        if r.returncode != 0:
            with open(os.path.join(d, "expected-status"), "w") as f:
                f.write("%d\n" % r.returncode)
        if os.path.exists(out):
            shutil.copyfile(out, os.path.join(d, "expected-report"))
        self.written.append(name)

    def close(self):
        shutil.rmtree(self.tmp)


ALL_COLUMNS = ["--set", "OutBytes2=1", "--set", "OutLines1=1", "--set", "OutLines2=1",
               "--set", "OutLines3=1"]
NO_COLUMNS = [a for k in ["OutLast1", "OutLast2", "OutTimes1", "OutTimes2", "OutBytes1",
                          "OutBytes2", "OutBytes3", "OutLines1", "OutLines2", "OutLines3",
                          "OutPer"] for a in ("--set", k + "=0")]
LINES = ["--set", "OutLines1=1", "--set", "OutLines3=1"]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cli", required=True, help="the dovi-cli whose reports are the reference")
    ap.add_argument("cases", nargs="*", help="only these cases (default: all)")
    a = ap.parse_args()
    w = Writer(os.path.abspath(a.cli), a.cases)
    try:
        # Header layouts and line ends.
        w.case("numbered-lf", numbered_log(b"\n"))
        w.case("numbered-crlf", numbered_log(b"\r\n"))
        w.case("hp-title-handle", hp_log())
        w.case("hp-handle-title", hp_log(), ["--hp-order", "handle-title"])
        # HP_colon changes nothing; any non-zero HP_T_H is title-handle.
        w.case("hp-colon-setting", hp_log(), ["--set", "HP_colon=0", "--set", "HP_T_H=-7"])
        # Ranking keys; Sorttype values other than 0 and 1 rank by lines.
        w.case("sort-messages", sort_log(), ["--sort", "messages"] + LINES)
        w.case("sort-bytes", sort_log(), ["--sort", "bytes"] + LINES)
        w.case("sort-lines", sort_log(), ["--sort", "lines"] + LINES)
        w.case("sort-other-value", sort_log(), LINES + ["--set", "Sorttype=-2147483648"])
        w.case("sort-later-option-wins", sort_log(),
               ["--sort", "lines", "--set", "Sorttype=1", "--set", "OutPer=0", "--set", "OutPer=7"])
        # Column selections.
        w.case("columns-all", sort_log(), ALL_COLUMNS)
        w.case("columns-none", sort_log(), NO_COLUMNS)
        # Text mode and chunking.
        w.case("text-mode", text_mode_log(), ALL_COLUMNS)
        w.case("line-lengths-lf", line_lengths_log(b"\n"), LINES)
        w.case("line-lengths-crlf", line_lengths_log(b"\r\n"), LINES)
        w.case("cr-only", cr_only_log(), LINES)
        w.case("empty-log", b"", ALL_COLUMNS)
        w.case("body-only", b"no header at all\r\n" * 5 + b"\x1a")

        # Comparison with reports that the program wrote.
        older, newer = compare_logs()
        prev = w.report(older)
        w.case("compare-basic", newer, ["--compare", "prev"], prev)
        w.case("compare-none", newer, [], None)
        prev_all = w.report(older, ALL_COLUMNS)
        w.case("compare-all-columns", newer, ALL_COLUMNS + ["--compare", "prev"], prev_all)
        # A previous report that itself compared.
        w.keep("first.txt", prev_all)
        prev_cmp = w.report(newer[: len(newer) * 3 // 4], ALL_COLUMNS + ["--compare", "first.txt"],
                            name="middle.log")
        w.case("compare-prev-compared", newer, ["--compare", "prev"], prev_cmp)
        # Without the messages and lines columns: their change columns go.
        prev_few = w.report(older, ["--set", "OutTimes1=0", "--set", "OutPer=0"])
        w.case("compare-prev-few-columns", newer, ALL_COLUMNS + ["--compare", "prev"], prev_few)
        # A change column on while its count column is off.
        w.case("compare-change-without-count", newer,
               ["--set", "OutTimes1=0", "--set", "OutBytes1=0", "--set", "OutBytes2=1",
                "--compare", "prev"], prev_all)
        w.case("compare-trimmed-lf", newer, ALL_COLUMNS + ["--compare", "prev"], trimmed_lf(prev_all))
        w.case("compare-edited-rows", newer, ALL_COLUMNS + ["--compare", "prev"],
               prev_rows_edited(prev_all))
        # Previous reports that give no comparison.
        w.case("compare-no-header-line", newer, ["--compare", "prev"],
               b"Dovi ver 1.30 (x)\r\nno. ID\r\n---\r\n  1 KTA04512\r\n")
        w.case("compare-no-id-column", newer, ["--compare", "prev"],
               prev.replace(b" ID ", b" Id ", 1))
        w.case("compare-dashes-then-end", newer, ["--compare", "prev"],
               prev[: prev.rindex(b"\r\n-") + 2] + b"-" * 56 + b"\r\n")
        w.case("compare-no-dashes", newer, ["--compare", "prev"],
               prev[: prev.rindex(b"\r\n-") + 2])
        w.case("compare-empty-prev", newer, ["--compare", "prev"], b"")

        # Wide numbers: ranks of four digits, counts wider than columns.
        older_many, newer_many = many_posters_logs()
        w.case("many-posters-compare", newer_many, ["--compare", "prev"], w.report(older_many))
        first_wide = w.report(wide_counts_log(0), ALL_COLUMNS, name="wide0.log")
        w.keep("first.txt", first_wide)
        prev_wide = w.report(wide_counts_log(123), ALL_COLUMNS + ["--compare", "first.txt"],
                             name="wide1.log")
        w.case("wide-counts-compare", wide_counts_current(), ALL_COLUMNS + ["--compare", "prev"],
               prev_wide)

        # The bundled sample, linked rather than copied.
        w.case("sample", None, [], link_log="../../../samples/forum.log")
        w.case("sample-compare", None, ["--compare", "prev"],
               link_log="../../../samples/forum.log", link_prev="../../../samples/previous.txt")
        w.case("sample-handle-title-lines", None,
               ["--hp-order", "handle-title", "--sort", "lines"] + ALL_COLUMNS + ["--compare", "prev"],
               link_log="../../../samples/forum.log", link_prev="../../../samples/previous.txt")

        # Runs that stop: no report.
        w.case("stop-prev-missing", newer, ["--compare", "no-such-file"])
        w.case("stop-usage-error", newer, ["--sort", "size"])
    finally:
        w.close()
    print("wrote %d cases" % len(w.written))


if __name__ == "__main__":
    sys.exit(main())
