"""An 80 x 25 pyte screen that keeps the 16 console colours apart, and its
contents in dweller-replay's form: 25 lines of text, then 25 lines of
attributes, 80 four-digit hex numbers each."""
import pyte

NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]


class Screen16(pyte.Screen):
    """pyte folds the bright colours (SGR 90-97, 100-107) into its bold flag;
    this screen keeps all 16 colours apart, and refuses any other SGR code."""

    def __init__(self):
        super().__init__(80, 25)

    def select_graphic_rendition(self, *attrs):
        fg, bg = self.cursor.attrs.fg, self.cursor.attrs.bg
        for a in attrs or (0,):
            if a == 0:
                fg, bg = "default", "default"
            elif 30 <= a <= 37:
                fg = NAMES[a - 30]
            elif 90 <= a <= 97:
                fg = "bright" + NAMES[a - 90]
            elif 40 <= a <= 47:
                bg = NAMES[a - 40]
            elif 100 <= a <= 107:
                bg = "bright" + NAMES[a - 100]
            else:
                raise ValueError("unexpected SGR code %d" % a)
        self.cursor.attrs = self.cursor.attrs._replace(fg=fg, bg=bg, bold=False)


def console_colour(name):
    """The console colour (bit 0 blue, 1 green, 2 red, 3 intensity) of a
    colour name; the terminal orders the bits red, green, blue."""
    bright = name.startswith("bright")
    t = NAMES.index(name[6:] if bright else name)
    return (t & 2) | ((t & 1) << 2) | ((t & 4) >> 2) | (8 if bright else 0)


def replay_form(screen):
    """(text lines, attribute lines) as dweller-replay prints them; a cell in
    the terminal's default colours is an error, as dweller never uses them."""
    attrs = []
    for y in range(25):
        row = []
        for x in range(80):
            c = screen.buffer[y][x]
            if c.fg == "default" or c.bg == "default":
                raise ValueError("cell (%d, %d) is in the default colours" % (x, y))
            row.append("%04x" % (console_colour(c.bg) * 16 + console_colour(c.fg)))
        attrs.append("".join(row))
    return list(screen.display), attrs
