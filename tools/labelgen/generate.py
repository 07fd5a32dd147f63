#!/usr/bin/env python3
"""Writes the label resources assets/texts/<code>.txt from tools/labelgen/labels.txt.

One file per language, the keys in table order, each line "KEY<tab>text<LF>". A block that lacks a
language, repeats one, or holds an empty text stops the run with its key, so no file is written
half translated.
"""
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
TABLE = pathlib.Path(__file__).resolve().parent / "labels.txt"
OUT = ROOT / "assets" / "texts"

# Resource codes in the game's LANGUAGE order; the English and Chinese files keep their old names.
CODES = ["ko", "en", "ja", "cn", "zh_hant", "de", "it", "es", "fr", "id", "pt-br", "vi", "tr", "th", "ru", "hi"]


def fail(msg):
    sys.exit(f"labelgen: {msg}")


def read_table(path):
    blocks = []  # (key, {code: text})
    for n, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.rstrip("\r")
        if not line.strip() or line.startswith("#"):
            continue
        if line.startswith("[") and line.endswith("]"):
            key = line[1:-1]
            if not key or any(c.isspace() for c in key):
                fail(f"line {n}: bad key {line!r}")
            if any(k == key for k, _ in blocks):
                fail(f"line {n}: key {key} given twice")
            blocks.append((key, {}))
            continue
        if not blocks:
            fail(f"line {n}: text before the first key")
        code, sep, text = line.partition("\t")
        key, texts = blocks[-1]
        if not sep or code not in CODES:
            fail(f"line {n}: {key}: expected '<code><tab><text>' with a code of {' '.join(CODES)}")
        if "\t" in text or not text.strip() or text != text.strip():
            fail(f"line {n}: {key}/{code}: the text is empty, has a tab or edge spaces")
        if code in texts:
            fail(f"line {n}: {key}/{code} given twice")
        texts[code] = text
    for key, texts in blocks:
        missing = [c for c in CODES if c not in texts]
        if missing:
            fail(f"{key} has no text for {' '.join(missing)}")
    return blocks


def main():
    blocks = read_table(TABLE)
    OUT.mkdir(parents=True, exist_ok=True)
    for code in CODES:
        body = "".join(f"{key}\t{texts[code]}\n" for key, texts in blocks)
        (OUT / f"{code}.txt").write_bytes(body.encode("utf-8"))
    print(f"labelgen: {len(blocks)} keys in {len(CODES)} languages written to assets/texts/")


if __name__ == "__main__":
    main()
