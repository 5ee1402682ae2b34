"""What the player sees, recognised by features of the screen rather than whole images.

test_screens.py reads each check over a tour's screenshots, labelled with the screen that the
game named, and holds it to exactly its claim. The intro, the news and the credits have no check
here, for no check can read all their frames right: the intro and the news end in the same
closing effect, and the credits begin on the intro's bare starfield. They are known by the name
the game gives them (navigate.wait_for_named)."""

CAPTION_ROW_TOP = 153
CAPTION_ROW_HEIGHT = 38
CAPTION_LEFT, CAPTION_RIGHT = 131, 600
# Where the pointer rests to hover each caption, and a place outside the caption zone.
CAPTION_POINTS = [(320, 175), (320, 212), (320, 250), (320, 288)]
OUTSIDE_CAPTIONS = (40, 420)


def is_green(p):
    return p[1] > 150 and p[1] > p[0] + 40


def is_pale(p):
    return min(p) > 150


def caption_band(i):
    top = CAPTION_ROW_TOP + CAPTION_ROW_HEIGHT * i
    return CAPTION_LEFT, top, CAPTION_RIGHT, top + CAPTION_ROW_HEIGHT


def is_menu(shot):
    """The menu: its green title artwork above the captions, and pale captions; not a game
    whose big UFOs' green lights and pale hulls fill the same places."""
    title = shot.count(0, 0, 640, 150, is_green)
    captions = sum(shot.count(*caption_band(i), is_pale) for i in range(4))
    return title > 5000 and captions > 800 and not has_console(shot)


def has_console(shot):
    """The game's console at the bottom: the yellow of its hazard stripes in both corners."""
    def hazard_yellow(p):
        return p[0] > 170 and p[1] > 130 and p[2] < 90
    stripes = shot.count(0, 462, 110, 480, hazard_yellow) + shot.count(530, 462, 640, 480,
                                                                        hazard_yellow)
    return stripes > 300


def has_menu_title(shot):
    """The menu's green title artwork: on the screen as long as the menu is, and for its last
    frame while the chosen screen loads; not a game's big UFOs' green lights."""
    return shot.count(0, 0, 640, 150, is_green) > 5000 and not has_console(shot)


def highlighted_caption(shot):
    """The menu's caption drawn in the bright highlight face, or None: none lit, or no menu
    (a game's UFOs' green lights fill the same places)."""
    if not has_menu_title(shot):
        return None
    counts = [shot.count(*caption_band(i), is_green) for i in range(4)]
    best = max(range(4), key=lambda i: counts[i])
    others = sorted(counts)[-2]
    return best if counts[best] > 300 and others < counts[best] / 3 else None


def credits_text_rows(shot):
    """Rows with pale text in the credits' text column (x 40 to 400)."""
    return [y for y in range(480) if sum(1 for x in range(40, 400, 2) if is_pale(shot.pixel(x, y))) > 6]


def pale_with_shadow(shot, x0, y0, x1, y1):
    """Pixels of pale text whose one-pixel black shadow lies below-right: drawn text."""
    found = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            p = shot.pixel(x, y)
            if min(p) > 200 and max(shot.pixel(x + 1, y + 1)) < 16:
                found += 1
    return found


def has_final_score(shot):
    """The "Final Score" title with its shadow, drawn over the last frame of a game."""
    return pale_with_shadow(shot, 200, 198, 440, 236) > 100


def is_game(shot):
    """A game under way: the status line's pale text at the top, the console at the bottom,
    and no final score over them."""
    status = shot.count(0, 8, 640, 34, lambda p: min(p) > 190)
    return status > 150 and has_console(shot) and not has_final_score(shot)


# The console's energy bar, full: pale from x 270 to 370 on rows 447 to 455.
ENERGY_BAR = (260, 445, 380, 458)


def countdown_digits(shot):
    """The status line's countdown digits (x 590 to 640, y 10 to 32) as a comparable pattern:
    it changes once a second while a game runs."""
    return bytes(1 if min(shot.pixel(x, y)) > 190 else 0 for y in range(10, 32)
                 for x in range(590, 640))


SKY_TOP, SKY_BOTTOM = 40, 360  # below the status line, above the console


def changed_cells(shot, scene, cell=8, threshold=60, min_pixels=4,
                  top=SKY_TOP, bottom=SKY_BOTTOM):
    """Cells of the sky where the frame differs from the bare scene (UFOs, bolts, bursts),
    sampled on every other pixel and row."""
    a, b = shot.rgb, scene.rgb
    width = shot.width
    cells = []
    for cy in range(top, bottom - cell + 1, cell):
        for cx in range(0, 640 - cell + 1, cell):
            differing = 0
            for y in range(cy, cy + cell, 2):
                row = y * width * 3
                for x in range(cx, cx + cell, 2):
                    i = row + x * 3
                    if abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2]) > threshold:
                        differing += 1
            if differing >= min_pixels:
                cells.append((cx, cy))
    return cells


def blobs(cells, cell=8):
    """Groups neighbouring cells; returns (centre x, centre y, cell count), largest first."""
    remaining = set(cells)
    found = []
    while remaining:
        stack = [remaining.pop()]
        members = []
        while stack:
            cx, cy = stack.pop()
            members.append((cx, cy))
            for dx in (-cell, 0, cell):
                for dy in (-cell, 0, cell):
                    neighbour = (cx + dx, cy + dy)
                    if neighbour in remaining:
                        remaining.remove(neighbour)
                        stack.append(neighbour)
        x = sum(m[0] for m in members) // len(members) + cell // 2
        y = sum(m[1] for m in members) // len(members) + cell // 2
        found.append((x, y, len(members)))
    return sorted(found, key=lambda b: -b[2])


def is_bolt_colour(p):
    """The beam's pale grey with a touch of blue: (v, v, v + 10), v from 130 to 219."""
    return 120 <= p[0] <= 225 and abs(p[0] - p[1]) <= 8 and 4 <= p[2] - p[0] <= 18


def bolt_pixels(shot, scene, start, end):
    """Beam-coloured pixels that are not the scene's, near the line from start to end."""
    found = 0
    steps = 40
    for i in range(steps):
        x = start[0] + (end[0] - start[0]) * i // steps
        y = start[1] + (end[1] - start[1]) * i // steps
        for dx in range(-30, 31, 2):
            for dy in range(-30, 31, 2):
                px, py = x + dx, y + dy
                if 0 <= px < 640 and 0 <= py < 480:
                    p = shot.pixel(px, py)
                    if is_bolt_colour(p) and p != scene.pixel(px, py):
                        found += 1
    return found
