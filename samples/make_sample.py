#!/usr/bin/env python3
"""Writes the sample message log forum.log (CP932, CR LF line ends).

With --cli it also writes previous.txt: the report that dovi-cli makes of an
earlier, shorter state of the same log (its first messages only), so that a
comparison run has something to compare with.

Everything is invented: IDs, handles, titles and texts. The output depends
only on this script (fixed seed, standard library only).
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

SEED = 19960314

# Share of the messages that the earlier log holds.
EARLIER_SHARE = 0.6

# (ID, handle, messages, handle from the later part on or None, flags).
# Flags: "late" posts only after the earlier log ends; "sysop" marks byte 20
# of numbered headers.
POSTERS = [
    ("KTA04512", "はなこ", 13, None, ""),
    ("QZB10077", "Kitsune", 10, None, ""),
    ("MRN22310", "ぽんた", 9, "ぽんた＠旅行中", ""),
    ("TKY00981", "さくら餅", 9, None, ""),
    ("HSG31415", "tanu_k", 8, None, ""),
    ("YMD27182", "山田工房", 7, None, "sysop"),
    ("WQX55021", "Dr.Mori", 7, None, ""),
    ("RPT80808", "ねこまんま", 6, None, ""),
    ("BUN12121", "文鳥好き", 5, None, ""),
    ("GUEST07 ", "ゲスト", 4, None, ""),
    ("OKM60606", "おかめ", 4, None, ""),
    ("LUX31337", "Lux", 3, None, "late"),
    ("SIR44444", "しろくま", 3, None, ""),
    ("FJT90210", "ふじ", 2, None, "late"),
    ("AOI11235", "あおい", 1, None, "late"),
    ("MCH77777", "Mochi", 1, None, "late"),
]

# Two newcomers with bodies of equal size: a full tie in the ranking.
FIXED_BODIES = {
    "AOI11235": ["はじめまして、ずっと読むだけでした。", "よろしくお願いします。", ""],
    "MCH77777": ["初めて書き込みます。春から参加です。", "どうぞよろしくです。。", ""],
}

PREAMBLE = [
    "＊＊＊ 受信ログ ＊＊＊",
    "会議室「よもやま談話室」と「趣味の広場」の書き込みを保存したものです。",
    "",
]

TITLES = [
    "今日の夕飯", "週末の予定", "おすすめの本", "自転車通勤", "猫の写真",
    "雨の日の過ごし方", "機械の調子", "旅行の計画", "漢字の読み方",
    "料理のコツ", "新しい会議室", "集まりの相談", "星空観察", "庭の手入れ",
    "将棋の話", "古い地図", "朝の散歩",
]

SENTENCES = [
    "昨日は久しぶりに駅前の本屋へ行きました。",
    "雨が続いて洗濯物が乾きません。",
    "うちの猫は今日も窓辺で昼寝をしています。",
    "週末は川沿いを自転車で走ってきました。",
    "なるほど、そういう考え方もありますね。",
    "私も同じところでつまずいた覚えがあります。",
    "煮物は一晩おくと味がしみておいしくなります。",
    "夜空がきれいで、星がたくさん見えました。",
    "まずは説明書をよく読むのが近道だと思います。",
    "今度の集まりには参加できそうです。",
    "どなたか詳しい方がいたら教えてください。",
    "朝早く起きると一日が長く感じられます。",
    "近所の公園で梅の花が咲き始めました。",
    "最近は電車の中で短い小説を読んでいます。",
    "それは初耳でした、ありがとうございます。",
    "電源を入れ直したら直ったという話もあります。",
    "来月は少し遠くまで出かける予定です。",
    "庭のトマトがようやく赤くなってきました。",
    "字が読めなかったので辞書で調べました。",
    "皆さんの書き込みを毎晩楽しみにしています。",
    "駒の動かし方から覚え直しているところです。",
    "古い地図を広げると町の移り変わりがわかります。",
    "返事が遅くなってしまってすみません。",
    "会議室の新しい使い方について相談させてください。",
    "ちょっと話がそれますが、少しだけ。",
    "先週の話の続きを書きます。",
    "ではまた、おやすみなさい。",
    "それではまた来週。",
    "今日は3時頃から雨になりました。",
    "RAMを4MB増やしたら動きが軽くなりました。",
    "PCを買い替えるかどうか迷っています。",
    "了解です。",
    "賛成です！",
    "ふむふむ。",
]

# A message wider than one chunk must not look like a header in any of its
# continuation chunks, or the sample would not mean what it says.
HEADER_START = re.compile(rb"[0-9]{5}/[0-9]{5} |[0-9]{3}  \[")
CHUNK = 80


def enc(text):
    return text.encode("cp932")


def check_free_text(text):
    """Titles and handles must hold no separator, not even by accident."""
    raw = enc(text)
    for sep in (b":", b"/", b"\x81\x46", b"\x81\x5e"):
        if sep in raw:
            sys.exit("separator bytes in %r" % text)


def body_lines(rng, quote):
    lines = []
    if quote is not None:
        lines.append("> " + quote)
    for _ in range(rng.randint(1, 5)):
        count = rng.choice([1, 1, 1, 2, 2])
        # Now and then one long paragraph without line breaks.
        if rng.random() < 0.1:
            count = rng.randint(3, 5)
        lines.append("".join(rng.choice(SENTENCES) for _ in range(count)))
        if rng.random() < 0.15:
            lines.append("")
    if lines[-1] != "":
        lines.append("")
    return lines


def schedule(rng):
    """The posters' messages in log order: an early part, then a late one."""
    early, late = [], []
    for poster in POSTERS:
        pid, _, count, _, flags = poster
        if "late" in flags:
            late += [pid] * count
            continue
        first = max(1, round(count * 0.55))
        early += [pid] * first
        late += [pid] * (count - first)
    rng.shuffle(early)
    rng.shuffle(late)
    return early, late


def build_messages():
    rng = random.Random(SEED)
    early, late = schedule(rng)
    order = early + late
    by_id = {p[0]: p for p in POSTERS}
    total = len(order)
    # Layout by stretch of the log: numbered board, HP board, and again.
    bounds = [(0, "numbered"), (total * 3 // 10, "hp"), (total * 5 // 10, "numbered"),
              (total * 7 // 10, "hp")]
    hp_forms = ["after_fw", "after_fw", "after_ascii", "colon_fw", "colon_ascii", "fallback"]
    messages = []
    threads = {"numbered": [], "hp": []}  # (title, number, depth) per board
    board_no = {"numbered": 120, "hp": 0}
    for index, pid in enumerate(order):
        _, handle, _, later_handle, flags = by_id[pid]
        if later_handle is not None and index >= len(early):
            handle = later_handle
        layout = [name for start, name in bounds if index >= start][-1]
        board_no[layout] += 1
        reply = None
        if threads[layout] and rng.random() < 0.55:
            reply = rng.choice(threads[layout][-6:])
        title = reply[0] if reply else rng.choice(TITLES)
        depth = reply[2] + 1 if reply else 0
        quote = rng.choice(SENTENCES) if reply and rng.random() < 0.4 else None
        body = FIXED_BODIES.get(pid) or body_lines(rng, quote)
        # About seven hours between messages, from 1 March 8:00 on.
        minutes = 8 * 60 + index * 27 * 24 * 60 // total
        date = "96/03/%02d %02d:%02d" % (1 + minutes // 1440, minutes // 60 % 24, minutes % 60)
        messages.append({
            "id": pid, "handle": handle, "layout": layout, "no": board_no[layout],
            "reply": reply, "title": title, "depth": depth, "date": date,
            "sysop": "sysop" in flags, "form": rng.choice(hp_forms), "body": body,
            "lines_note": len(body),
        })
        threads[layout].append((title, board_no[layout], depth))
    return messages, len(early)


def numbered_header(m):
    handle = enc(m["handle"])
    if len(handle) > 16:
        sys.exit("handle too long: %r" % m["handle"])
    parent = m["reply"][1] if m["reply"] else 0
    line = b"%05d/%05d " % (m["no"], parent) + enc(m["id"])
    line += b"*" if m["sysop"] else b" "
    line += b" " + handle.ljust(16) + b" " + enc(m["date"])
    subject = "  件名  " + ("RE:" if m["reply"] else "") + m["title"]
    return [line, enc(subject), b""]


def hp_prefix(m):
    if not m["reply"]:
        return ""
    if m["depth"] >= 3:
        return "RE:RE:"
    if m["depth"] == 2:
        return "RE^2:"
    # Replies on the HP board often cite the message number instead.
    style = m["no"] % 4
    if style == 1:
        return "#%d " % m["reply"][1]
    return "re:" if style == 2 else "RE:"


def hp_header(m):
    handle, title, form = m["handle"], m["title"], m["form"]
    check_free_text(handle)
    check_free_text(title)
    prefix = hp_prefix(m)
    if form == "fallback" and not prefix:
        text = handle + " " + title
    elif form in ("colon_fw", "colon_ascii"):
        # The colon form puts the handle first, prefixes included.
        text = prefix + handle + ("：" if form == "colon_fw" else ":") + title
    elif form == "after_ascii":
        text = prefix + title + "/" + handle
    else:
        text = prefix + title + "／" + handle
    marks = "(%3d)" % m["lines_note"]
    line = b"%03d  [" % (m["no"] % 1000) + enc(m["date"]) + b"]  " + enc(m["id"])
    line += enc(marks).ljust(6) + enc(text)
    if len(line) + 1 > CHUNK:
        sys.exit("HP header wider than one chunk: %r" % text)
    return [line]


def render(messages):
    out = [enc(s) for s in PREAMBLE]
    for m in messages:
        out += numbered_header(m) if m["layout"] == "numbered" else hp_header(m)
        for text in m["body"]:
            raw = enc(text)
            for start in range(CHUNK, len(raw) + 1, CHUNK):
                if HEADER_START.match(raw, start):
                    sys.exit("continuation chunk looks like a header: %r" % text)
            out.append(raw)
    # Saved on the old platform: CR LF line ends and a closing 1A.
    return b"\r\n".join(out) + b"\r\n\x1a"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out-dir", default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--cli", help="dovi-cli binary; also writes previous.txt")
    args = parser.parse_args()

    messages, earlier = build_messages()
    log = render(messages)
    if not any(len(enc(t)) + 1 > CHUNK for m in messages for t in m["body"]):
        sys.exit("no body line is longer than one chunk")
    with open(os.path.join(args.out_dir, "forum.log"), "wb") as f:
        f.write(log)
    print("forum.log: %d messages, %d lines, %d bytes"
          % (len(messages), log.count(b"\n"), len(log)))

    if args.cli:
        cli = os.path.abspath(args.cli)
        with tempfile.TemporaryDirectory() as tmp:
            # The earlier run read the same file name, so the version line of
            # the previous report names forum.log too.
            with open(os.path.join(tmp, "forum.log"), "wb") as f:
                f.write(render(messages[:earlier]))
            subprocess.run([cli, "forum.log", "previous.txt"], cwd=tmp, check=True)
            shutil.copyfile(os.path.join(tmp, "previous.txt"),
                            os.path.join(args.out_dir, "previous.txt"))
        print("previous.txt: report of the first %d messages" % earlier)


if __name__ == "__main__":
    main()
