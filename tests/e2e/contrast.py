"""Reads the contrast of a text on its background from a screenshot.

contrast.py [--dark] SHOT ORIGIN_X ORIGIN_Y "NAME X Y W H MINIMUM"...
Each region's background is its most frequent colour, its text the pixel that
stands out most from it; the region fails below MINIMUM (WCAG contrast ratio),
and with --dark also where its background is not dark.
"""
import subprocess
import sys
from collections import Counter


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


def region(shot, x, y, w, h):
    ppm = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "ppm:-"],
                         check=True, capture_output=True).stdout
    # P6\n<w> <h>\n255\n<bytes>
    _, size, _, data = ppm.split(b"\n", 3)
    width, height = map(int, size.split())
    return [tuple(data[i:i + 3]) for i in range(0, width * height * 3, 3)]


def main():
    args = sys.argv[1:]
    dark = args[0] == "--dark"
    if dark:
        args = args[1:]
    shot, ox, oy = args[0], int(args[1]), int(args[2])
    ok = True
    for wanted in args[3:]:
        name, x, y, w, h, minimum = wanted.split()
        pixels = region(shot, ox + int(x), oy + int(y), int(w), int(h))
        background = Counter(pixels).most_common(1)[0][0]
        text = max(pixels, key=lambda p: contrast(p, background))
        ratio = contrast(text, background)
        passed = ratio >= float(minimum) and not (dark and luminance(background) >= 0.2)
        ok &= passed
        print(f"{name}: text {text} on {background}: {ratio:.2f} (at least {minimum}"
              f"{', on a dark background' if dark else ''})"
              f"{'' if passed else '  TOO LOW'}")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
