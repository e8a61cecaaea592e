#!/usr/bin/env python3
"""Adds the widget's own labels to the English translation file.

The game reads Lanternwick_<language>.txt as UCS-2 little-endian with a byte
order mark, one "key<TAB>text" line each, lines ending in CR LF. Keys already
in the file keep their text; new keys are appended in the order given here.
"""
import sys

LABELS = [
    ("$LW_WEAPON", "Weapon"),
    ("$LW_ARMOR", "Armor"),
    ("$LW_AID", "Aid"),
    ("$LW_MISC", "Misc"),
    ("$LW_AMMO", "Ammo"),
    ("$LW_BOOK", "Book"),
    ("$LW_KEY", "Key"),
    ("$LW_NOTE", "Note"),
    ("$LW_DMG_PHYSICAL", "Ballistic Damage"),
    ("$LW_DMG_ENERGY", "Energy Damage"),
    ("$LW_DMG_RADIATION", "Radiation Damage"),
    ("$LW_DMG_POISON", "Poison Damage"),
    ("$LW_DMG_FIRE", "Fire Damage"),
    ("$LW_DMG_CRYO", "Cryo Damage"),
    ("$LW_DMG_OTHER", "Damage"),
    ("$LW_RES_PHYSICAL", "Ballistic Resistance"),
    ("$LW_RES_ENERGY", "Energy Resistance"),
    ("$LW_RES_RADIATION", "Radiation Resistance"),
    ("$LW_RES_POISON", "Poison Resistance"),
    ("$LW_RES_FIRE", "Fire Resistance"),
    ("$LW_RES_CRYO", "Cryo Resistance"),
    ("$LW_RES_OTHER", "Resistance"),
    ("$LW_SECONDS", "s"),
    ("$LW_QUEST_ITEM", "Quest Item"),
    ("$LW_SKILL_BOOK_NEW", "Unread Magazine"),
    ("$LW_SKILL_BOOK_READ", "Read Magazine"),
    ("$LW_BOOK_READ", "Read"),
]


def main(path):
    data = open(path, "rb").read()
    if not data.startswith(b"\xff\xfe"):
        sys.exit(path + ": no UTF-16 LE byte order mark")
    text = data[2:].decode("utf-16-le")
    if text and not text.endswith("\r\n"):
        text += "\r\n"
    keys = {line.split("\t", 1)[0] for line in text.split("\r\n") if line}
    for key, label in LABELS:
        if key not in keys:
            text += key + "\t" + label + "\r\n"
    open(path, "wb").write(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "dist/Interface/Translations/Lanternwick_en.txt")
