#!/usr/bin/env python3
"""Writes the seed inputs of the configuration fuzzers: small site files and older named-section files."""
import os
import struct
import sys

BLOCKS = [  # (first word, second word, version, length)
    ("ConF", "MaiN", 1, 256), ("dInF", "bOaR", 1, 60), ("Em+I", "SYst", 3, 176), ("ocFG", "AuDI", 1, 64),
    ("VIce", "E+de", 2, 176), ("VenT", "eAsE", 1, 1536), ("TiEs", "CoUn", 1, 1536), ("acTS", "ppLE", 1, 4100),
    ("TeXt", "EaN ", 1, 516), ("COnf", "TRVL", 2, 436), ("s168", "SaDv", 1, 8584), ("OnCg", "ViSi", 1, 13832),
    ("e-18", "iSCt", 2, 100616), ("ConF", "sNMp", 1, 112), ("OdEv", "IpGp", 1, 8808),
]


def word(s):
    return struct.pack("<I", int.from_bytes(s.encode("latin-1"), "big"))


def site_file(blocks, fill=0):
    banner = b"VeskEncDecConfiguration"
    out = bytes([len(banner)]) + banner + struct.pack("<ii", 0x00060060, 17)
    for first, second, version, length in blocks:
        out += word(first) + word(second) + struct.pack("<ii", version, length) + bytes([fill]) * length
    return out


def legacy_file(major, minor, sections):
    banner = b"Salvect MANAGEMENT SOFTWARE CONFIG"
    out = (bytes([len(banner)]) + banner).ljust(40, b"\0") + struct.pack("<HHi", major, minor, len(sections))
    for name, data in sections:
        out += struct.pack("<iii", len(data), 1, len(name)) + name.encode() + data
    return out


def main(root):
    site = os.path.join(root, "site_file_fuzz")
    legacy = os.path.join(root, "legacy_file_fuzz")
    os.makedirs(site, exist_ok=True)
    os.makedirs(legacy, exist_ok=True)
    small = [b for b in BLOCKS if b[3] <= 4100]
    seeds = {
        "small_blocks": site_file(small),
        "small_blocks_ff": site_file(small, 0xFF),
        "main_only": site_file(BLOCKS[:1]),
        "header_only": site_file([]),
    }
    for name, data in seeds.items():
        with open(os.path.join(site, name), "wb") as f:
            f.write(data)
    main_info = struct.pack("<HH", 6, 90).ljust(269, b"\0")
    sections_690 = [("MAININFO", main_info), ("SYSTEMRC", bytes(57)), ("EAS CNFG", bytes(33)), ("AUDIODAT", bytes(18)),
                    ("CHARGENR", bytes(5)), ("COUNTIES", bytes(6272)), ("TELUSERS", bytes(1728)),
                    ("TRVLMAIN", bytes(436)), ("VISN DSP", bytes(268))]
    older_main = struct.pack("<HH", 6, 89).ljust(269, b"\0")
    device = bytearray(1024)
    struct.pack_into("<iI", device, 0, 0, 1)
    device[992] = 1
    struct.pack_into("<Q", device, 668, 1)
    server = bytearray(256)
    struct.pack_into("<I", server, 0, 1)
    sections_689 = [("MAININFO", older_main), ("TRVLMAIN", bytes(252)), ("MESSGDVS", bytes(device) + bytes(7 * 1024)),
                    ("DVS DEVS", bytes(server) + bytes(63 * 256))]
    for name, data in {"v690": legacy_file(6, 90, sections_690), "v689": legacy_file(6, 89, sections_689),
                       "v5": legacy_file(5, 0, sections_690[:2])}.items():
        with open(os.path.join(legacy, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "fuzz", "corpus"))
