# Reads the PNG frames that vortuxe-sim dumps for the end-to-end scripts,
# decoded by ImageMagick (through libpng, the library that wrote them).
import struct, subprocess

def read_png(path):
    with open(path, 'rb') as f:
        head = f.read(24)
    assert head[:8] == b'\x89PNG\r\n\x1a\n', path
    w, h = struct.unpack('>II', head[16:24])
    raw = subprocess.run(['convert', path, '-depth', '8', 'rgb:-'],
                         check=True, stdout=subprocess.PIPE).stdout
    stride = w * 3
    assert len(raw) == stride * h, (path, len(raw))
    return w, h, [raw[y * stride:(y + 1) * stride] for y in range(h)]
