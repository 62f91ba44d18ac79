#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Small valid pictures of every kind the loader takes (and two it refuses), and a few settings
files. Run it again after changing it; the files are kept in the repository.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(width, height, bits, rows, palette=b"", compression=0, masks=b"", header=40,
        colours=None, offset=None):
    """A BMP file: the file header, an info header of the given size, masks, palette, rows;
    the pixel data's offset right after the palette unless given."""
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        used = len(palette) // 4 if colours is None else colours
        info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression,
                           len(rows), 2835, 2835, used, 0)
        info += masks if header > 40 else b""
        info = info.ljust(header, b"\0")
        if header == 40:
            info += masks
    size = 14 + len(info) + len(palette) + len(rows)
    offset = 14 + len(info) + len(palette) if offset is None else offset
    head = b"BM" + struct.pack("<IHHI", size, 0, 0, offset)
    return head + info + palette + rows


def pad(row):
    return row + b"\0" * (-len(row) % 4)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def pictures():
    t = "fuzz_picture_file"
    grey = b"".join(bytes([i, i, i, 0]) for i in range(256))
    # 24 bits, 3 x 2, bottom-up.
    write(t, "bits24.bmp", bmp(3, 2, 24, pad(b"\x00\x00\xff" * 3) + pad(b"\xff\x00\x00" * 3)))
    # The same picture top-down.
    write(t, "bits24_top_down.bmp",
          bmp(3, -2, 24, pad(b"\xff\x00\x00" * 3) + pad(b"\x00\x00\xff" * 3)))
    # 8 bits with a full grey palette, 5 x 3.
    write(t, "bits8.bmp", bmp(5, 3, 8, b"".join(pad(bytes(range(r, r + 5))) for r in (0, 100, 250)),
                              palette=grey))
    # 4 bits with a 16-colour palette, 7 x 2 (an odd width: a half byte of padding).
    write(t, "bits4.bmp", bmp(7, 2, 4, pad(b"\x01\x23\x45\x60") + pad(b"\xfe\xdc\xba\x90"),
                              palette=grey[:64]))
    # 1 bit, black and white, 9 x 2.
    write(t, "bits1.bmp", bmp(9, 2, 1, pad(b"\xaa\x80") + pad(b"\x55\x00"),
                              palette=b"\x00\x00\x00\x00\xff\xff\xff\x00"))
    # 16 bits, 5-5-5 by default, 2 x 2.
    write(t, "bits16.bmp", bmp(2, 2, 16, pad(b"\x1f\x00\xe0\x03") + pad(b"\x00\x7c\xff\x7f")))
    # 16 bits with 5-6-5 bit-field masks after the 40-byte header.
    write(t, "bits16_565.bmp", bmp(2, 1, 16, pad(b"\x1f\x00\xe0\x07"), compression=3,
                                   masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F)))
    # 32 bits, plain, 2 x 2.
    write(t, "bits32.bmp", bmp(2, 2, 32, b"\x00\x00\xff\x00\x00\xff\x00\x00"
                                         b"\xff\x00\x00\x00\xff\xff\xff\x00"))
    # 32 bits with masks in a 124-byte (V5) header, top-down.
    write(t, "bits32_v5_top_down.bmp",
          bmp(2, -1, 32, b"\x11\x22\x33\x44\x55\x66\x77\x88", compression=3, header=124,
              masks=struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)))
    # 24 bits with the 12-byte OS/2 header.
    write(t, "bits24_core.bmp", bmp(2, 1, 24, pad(b"\x01\x02\x03\x04\x05\x06"), header=12))
    # 8 bits with the 12-byte header: a palette of 3-byte entries.
    write(t, "bits8_core.bmp", bmp(2, 1, 8, pad(b"\x00\x01"), header=12,
                                   palette=b"\x00\x00\x00\xff\xff\xff" + b"\x80" * (3 * 254)))
    # Run-length coded: RLE8 with a run, a literal stretch, a line end and a delta; RLE4 the
    # same in half bytes.
    write(t, "rle8.bmp", bmp(6, 3, 8, b"\x02\x01\x00\x03\x05\x06\x07\x00\x00\x00"
                                      b"\x00\x02\x01\x01\x03\xff\x00\x01", palette=grey,
                             compression=1))
    write(t, "rle4.bmp", bmp(7, 3, 4, b"\x03\x12\x00\x05\x34\x56\x70\x00\x00\x00"
                                      b"\x00\x02\x02\x01\x04\xab\x00\x01", palette=grey[:64],
                             compression=2))
    # 2 bits with four colours, 5 x 2.
    write(t, "bits2.bmp", bmp(5, 2, 2, pad(b"\x1b\xc0") + pad(b"\xe4\x40"), palette=grey[:16]))
    # The 64-byte OS/2 2.x header, 8 bits.
    write(t, "bits8_os2.bmp", bmp(2, 1, 8, pad(b"\x00\x01"), palette=grey, header=64))
    # A short palette with the pixels right after it and no count: the 256 entries read run
    # into the pixels.
    write(t, "bits8_short_palette.bmp", bmp(3, 1, 8, pad(b"\x00\x01\x02"), palette=grey[:8],
                                            colours=0))
    # The pixel data's offset 0: the headers read as pixels.
    write(t, "bits24_offset0.bmp", bmp(4, 2, 24, b"\x80" * 24, offset=0))
    # 32 bits: bit fields of 0 (the default masks), and BI_ALPHABITFIELDS.
    write(t, "bits32_zero_masks.bmp", bmp(2, 1, 32, b"\x11\x22\x33\x44\x55\x66\x77\x88",
                                          compression=3, masks=b"\0" * 12))
    write(t, "bits32_alpha_bit_fields.bmp", bmp(2, 1, 32, b"\x11\x22\x33\x44\x55\x66\x77\x88",
                                                compression=6))
    # 15 bits, stored as 16.
    write(t, "bits15.bmp", bmp(2, 1, 15, b"\x1f\x00\xe0\x03"))
    # Refused: a header that claims far more pixels than the file has; RLE8 without its end.
    write(t, "forged_size.bmp", bmp(16384, 4096, 24, b"\0" * 8))
    write(t, "rle8_cut.bmp", bmp(2, 1, 8, b"\x02\x01\x00", palette=grey, compression=1))


def settings():
    t = "fuzz_settings"
    write(t, "plain.ini", b"[HIGHSCORE]\n0=12345\n")
    write(t, "crlf.ini", b"; high score\r\n[HIGHSCORE]\r\n0= -7 \r\n")
    write(t, "sections.ini",
          b"[other]\n0=1\n\n[ highscore ]\n1=one\n0=2147483647\n[HIGHSCORE]\n0=2\n[last]\nk=v")
    write(t, "not_a_number.ini", b"[HIGHSCORE]\n0=abc\n")
    write(t, "no_section.ini", b"stray=1\n0=5\n")
    write(t, "empty.ini", b"")


def message_layout():
    """Four bytes of width (two), lines that fit and repeats, then the text."""
    t = "fuzz_message_layout"
    write(t, "report.txt", b"\x58\x02\x0a\x00mirdova: The stored high score in the settings file "
          b"\"/home/you/.config/mirdova/settings.ini\" is \"abc\".")
    write(t, "japanese.txt", "\x28\x00\x03\x00ハイスコアを計測しました".encode())
    write(t, "long_word.txt", b"\x40\x00\x05\xffaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")
    write(t, "words_and_breaks.txt", b"\x20\x00\x3f\x80word  \n\nw\x1b[31m \xff\xc3 ")


if __name__ == "__main__":
    pictures()
    settings()
    message_layout()
