#!/usr/bin/env python3
"""Reads an ESC/POS byte stream the way a receipt printer would and prints
what ends up on the paper, one line per printed line.

It is a checker written apart from the application's own command code: it
knows the commands from the printer's command reference, not from how the
application writes them. Any byte it does not understand is an error.

Output lines:
  LEFT   -  1x1 | text          justification, emphasis (B or -), size
  (feed)                        an empty line feed
  IMAGE 240x120                 raster image, dots wide x dots high
  BARCODE CODE128 set=B "QV-T1-00025" hri=below height=72
  CUT full
"""

import math
import sys

JUSTIFY = {0: "LEFT", 1: "CENTER", 2: "RIGHT", 48: "LEFT", 49: "CENTER", 50: "RIGHT"}
HRI = {0: "none", 1: "above", 2: "below", 3: "both", 48: "none", 49: "above", 50: "below", 51: "both"}
DOTS_PER_CHAR = 12  # font A, 12 x 24 dots


class DecodeError(Exception):
    pass


class Printer:
    def __init__(self):
        self.out = []
        self.initialize()

    def initialize(self):
        self.justify = "LEFT"
        self.emphasis = False
        self.width = 1
        self.height = 1
        self.hri = "none"
        self.barcode_height = 162
        self.x = 0
        self.cells = {}  # character column -> character
        self.line_style = None

    def line_empty(self):
        return not self.cells

    def put_text(self, data):
        if self.line_style is None:
            self.line_style = (self.justify, self.emphasis, self.width, self.height)
        for byte in data:
            column = math.floor(self.x / DOTS_PER_CHAR + 0.5)
            self.cells[column] = chr(byte)  # Latin-1
            self.x += DOTS_PER_CHAR * self.width

    def print_line(self):
        if self.line_style is None:
            self.out.append("(feed)")
        else:
            justify, bold, w, h = self.line_style
            last = max(self.cells)
            text = "".join(self.cells.get(i, " ") for i in range(last + 1))
            self.out.append(f"{justify:<6} {'B' if bold else '-'} {w}x{h} | {text}")
        self.cells = {}
        self.line_style = None
        self.x = 0


def decode(data):
    p = Printer()
    i = 0

    def take(n):
        nonlocal i
        if i + n > len(data):
            raise DecodeError(f"command at byte {i} runs past the end")
        part = data[i:i + n]
        i += n
        return part

    while i < len(data):
        b = take(1)[0]
        if b == 0x0A:
            p.print_line()
        elif b == 0x1B:
            op = take(1)[0]
            if op == 0x40:  # ESC @
                if not p.line_empty():
                    raise DecodeError("initialize in the middle of a line")
                p.initialize()
            elif op == 0x24:  # ESC $ nL nH: absolute position in dots
                lo, hi = take(2)
                p.x = lo + 256 * hi
            elif op == 0x61:  # ESC a n: only honoured at the start of a line
                n = take(1)[0]
                if n not in JUSTIFY:
                    raise DecodeError(f"bad justification {n}")
                if p.line_empty():
                    p.justify = JUSTIFY[n]
            elif op == 0x45:  # ESC E n
                p.emphasis = bool(take(1)[0] & 1)
            else:
                raise DecodeError(f"unknown ESC 0x{op:02x} at byte {i - 1}")
        elif b == 0x1D:
            op = take(1)[0]
            if op == 0x21:  # GS ! n
                n = take(1)[0]
                p.width = (n >> 4) + 1
                p.height = (n & 0x0F) + 1
                if p.width > 8 or p.height > 8:
                    raise DecodeError(f"bad character size 0x{n:02x}")
            elif op == 0x48:  # GS H n
                n = take(1)[0]
                if n not in HRI:
                    raise DecodeError(f"bad HRI position {n}")
                p.hri = HRI[n]
            elif op == 0x68:  # GS h n
                p.barcode_height = take(1)[0]
                if p.barcode_height == 0:
                    raise DecodeError("barcode height 0")
            elif op == 0x6B:  # GS k m ...
                m = take(1)[0]
                if m != 73:
                    raise DecodeError(f"unexpected barcode system {m}")
                n = take(1)[0]
                payload = take(n)
                if n < 2 or payload[0] != 0x7B or payload[1] not in b"ABC":
                    raise DecodeError("CODE128 data must start with a code set selector")
                if any(c > 0x7F for c in payload):
                    raise DecodeError("CODE128 data outside 0..127")
                if not p.line_empty():
                    raise DecodeError("barcode in the middle of a line")
                text = payload[2:].decode("ascii")
                p.out.append(f'BARCODE CODE128 set={chr(payload[1])} "{text}" '
                             f"hri={p.hri} height={p.barcode_height} align={p.justify}")
            elif op == 0x76:  # GS v 0 m xL xH yL yH d1...dk
                if take(1)[0] != 0x30:
                    raise DecodeError("only GS v 0 raster is known")
                mode = take(1)[0]
                if mode not in (0, 48):
                    raise DecodeError(f"unexpected raster mode {mode}")
                xl, xh, yl, yh = take(4)
                width_bytes = xl + 256 * xh
                height = yl + 256 * yh
                take(width_bytes * height)
                if not p.line_empty():
                    raise DecodeError("raster image in the middle of a line")
                p.out.append(f"IMAGE {width_bytes * 8}x{height} align={p.justify}")
            elif op == 0x56:  # GS V m
                m = take(1)[0]
                if m in (0, 48):
                    p.out.append("CUT full")
                elif m in (1, 49):
                    p.out.append("CUT partial")
                else:
                    raise DecodeError(f"unexpected cut mode {m}")
            else:
                raise DecodeError(f"unknown GS 0x{op:02x} at byte {i - 1}")
        elif b == 0x1C:
            op = take(1)[0]
            if op != 0x2E:  # FS . cancels Kanji mode
                raise DecodeError(f"unknown FS 0x{op:02x}")
        elif b >= 0x20:
            start = i - 1
            while i < len(data) and data[i] >= 0x20:
                i += 1
            p.put_text(data[start:i])
        else:
            raise DecodeError(f"unknown control byte 0x{b:02x} at byte {i - 1}")

    if not p.line_empty():
        raise DecodeError("stream ends with text that was never printed")
    return p.out


def main():
    if len(sys.argv) != 2:
        print("usage: escpos_decode.py FILE", file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        lines = decode(data)
    except DecodeError as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    sys.stdout.write("".join(line.rstrip() + "\n" for line in lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
