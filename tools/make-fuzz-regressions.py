#!/usr/bin/env python3
"""Writes the regression inputs that are generated rather than written by hand.

Each stays under 200 KB; the unit tests build the larger forms of the same inputs. Run from
anywhere: the files land in fuzz/regressions/TARGET/.
"""
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "fuzz", "regressions")


def write(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def bomb(inflated_size):
    """A zlib stream of zeros, deflated in pieces so that the zeros are never held at once."""
    deflater = zlib.compressobj(9)
    piece = bytes(1 << 20)
    stream = b"".join(deflater.compress(piece) for _ in range(inflated_size >> 20))
    return stream + deflater.flush()


def gob2(entries):
    """A version 2 archive of (name, stored bytes, compressed) entries."""
    out = bytearray(b"2GOB" + struct.pack("<I", len(entries)))
    for name, stored, compressed in entries:
        name_offset = len(out) + 16
        data_offset = name_offset + len(name) + 1
        out += struct.pack("<IIII", name_offset, data_offset, len(stored), 1 if compressed else 0)
        out += name + b"\0" + stored
    return bytes(out)


# Elements nested 35,000 deep overflowed the reader's stack; 20,000 already do so under the
# sanitizers, and 1,001 are refused now.
write("xml", "deep-nesting.xml", b"<A>" * 25000 + b"</A>" * 25000)

# 96 MiB of zeros in some 95 KB, beyond the 64 MiB any file may inflate to.
packed = bomb(96 << 20)
write("xml", "decompression-bomb.xml", packed)
write("gob", "decompression-bomb-entry.gob",
      gob2([(b"input.xml", packed, True), (b"fine.xml", zlib.compress(b"<FINE/>"), True)]))

# An include path of 150,000 separators (the unit test uses 800,000): normalising it erased
# them one at a time, quadratic in their number.
write("xml", "long-include-path.xml",
      b'<A><XML_INCLUDE FILE="' + b"\\" * 150000 + b'input.xml"/></A>')

# Include elements removed from the front of the children one at a time: quadratic in their
# number (40,000 took 27 s; the unit test uses more than here).
write("xml", "many-includes.xml",
      b"<A>" + b'<XML_INCLUDE FILE="missing.xml"/><B/>' * 4000 + b"</A>")

# Variables that each use the next twice, each read after the one it uses: 2^41 characters
# unbounded (the program went from 266 MB to gigabytes during start-up), and two that use each
# other, which grew on every refresh pass.
texts = '<TEXTE><TEXT NAME="$(V40)">"|xy|"</TEXT>'
for i in range(39, -1, -1):
    texts += '<TEXT NAME="$(V%d)">"|$(V%d)$(V%d)|"</TEXT>' % (i, i + 1, i + 1)
texts += ('<TEXT NAME="$(PING)">"|p$(PONG)$(PONG)|"</TEXT><TEXT NAME="$(PONG)">"|q$(PING)$(PING)|"</TEXT>'
          '<TEXT NAME="SHOWN" LANG="GER">"|#(SHOWN)#(SHOWN) $(V0)|"</TEXT></TEXTE>')
write("texts", "doubling-variables.lng", texts.encode("ascii"))

# A style pass of 2^32 - 1 rings and samples: "ring <= rings" never ended.
write("formattedtext", "endless-rings.bin", struct.pack("<i", 0) + b"ab\0" +
      b'<FONTSTYLE><STYLE RING="4294967295" SAMPLES="4294967295" RADIUS="1"/></FONTSTYLE>')

# One word of 50,000 letters: each letter's record copied the whole word (10 GB).
write("formattedtext", "long-word.bin", struct.pack("<i", 0) + b"w" * 50000)
