"""The web page of the sample board's colour report, opened in headless
Chromium: a screenshot must show the text written under "@X0E" in the
palette's yellow and the text under "@X0B" in light cyan, each where its row
and columns stand and nowhere else, in a block 80 columns wide. Below it
stands the chart of the run's ledger, as wide: a bar with ink for each day
with calls, a legend whose swatches differ from each other in black and
white too; the block above it is, pixel for pixel, the page's without a
ledger.

Usage: html_page_test.py TIERLOG SOURCE_DIR [--save-screenshot PNG]
                         [--save-chart-screenshot PNG]

--save-screenshot also writes the page's block, with a margin, to PNG (the
picture in docs/), and --save-chart-screenshot the chart. Exits with 77
(skipped) when Chromium is not installed, unless TIERLOG_REQUIRE_TOOLS is set
(to anything but "" or "0").
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageDraw

SKIPPED = 77
COLUMNS = 80
YELLOW, LIGHT_CYAN, LIGHT_BLUE = 14, 11, 9
# The text-mode palette as the page must show it.
RGB = {YELLOW: (0xFF, 0xFF, 0x55), LIGHT_CYAN: (0x55, 0xFF, 0xFF), LIGHT_BLUE: (0x55, 0x55, 0xFF)}
RULE_GREY = (0x55, 0x55, 0x55)
TOLERANCE = 40  # per channel: glyph stems are drawn in the colour itself
RULE = "rule"
CODE = re.compile(rb"@X([0-9A-Fa-f])([0-9A-Fa-f])")


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def page_rows(report):
    """The rows of the page, worked out from the report: each a list of
    (character, foreground) or RULE. Colour codes set the colours of what
    follows; "@WAIT@" is a page rule row that the line end after it ends;
    "@CLS@", "@PON@" and "@POFF@" leave no trace; empty rows at the end go."""
    rows, row, foreground, after_rule, i = [], [], 7, False, 0
    while i < len(report):
        rest = report[i:]
        code = CODE.match(rest)
        if code:
            foreground = int(code.group(2), 16)
            i += 4
        elif rest.startswith(b"@CLS@"):
            after_rule = False
            i += 5
        elif rest.startswith(b"@PON@"):
            i += 5
        elif rest.startswith(b"@POFF@"):
            i += 6
        elif rest.startswith(b"@WAIT@"):
            if row:
                fail("the report has @WAIT@ after text on a line")
            rows.append(RULE)
            after_rule = True
            i += 6
        elif rest.startswith(b"\r\n"):
            if not after_rule:
                rows.append(row)
                row = []
            after_rule = False
            i += 2
        else:
            byte = report[i]
            if not 32 <= byte < 127:
                fail("the report holds byte %d, which this check does not model" % byte)
            row.append((chr(byte), foreground))
            after_rule = False
            i += 1
    if row:
        rows.append(row)
    while rows and rows[-1] == []:
        rows.pop()
    if any(row != RULE and len(row) > COLUMNS for row in rows):
        fail("the report has a row wider than %d columns" % COLUMNS)
    return rows


def runs(rows, foreground):
    """(row, first column, last column, glyphs) of each run of text in
    `foreground`, blanks at its ends left out."""
    found = []
    for r, row in enumerate(rows):
        if row == RULE:
            continue
        c = 0
        while c < len(row):
            if row[c][1] != foreground or row[c][0] == " ":
                c += 1
                continue
            end = c
            while end + 1 < len(row) and row[end + 1][1] == foreground:
                end += 1
            while row[end][0] == " ":
                end -= 1
            glyphs = sum(1 for k in range(c, end + 1) if row[k][0] != " ")
            found.append((r, c, end, glyphs))
            c = end + 1
    return found


def mask(image, rgb):
    """A mask of the pixels within TOLERANCE of `rgb`: 255 there, else 0."""
    channels = [channel.point(lambda v, want=want: 255 if abs(v - want) <= TOLERANCE else 0)
                for channel, want in zip(image.split(), rgb)]
    return ImageChops.multiply(ImageChops.multiply(channels[0], channels[1]), channels[2])


def count(pixels, box):
    return pixels.crop(box).histogram()[255]


def ink_blocks(image, background):
    """The boxes of what differs from `background`, one per run of rows that
    hold some of it, from the top down."""
    ink = ImageChops.difference(image, Image.new("RGB", image.size, background)).convert("L")
    ink = ink.point(lambda v: 255 if v else 0)
    width, height = image.size
    boxes, start = [], None
    for y in range(height + 1):
        row = y < height and ink.crop((0, y, width, y + 1)).getbbox() is not None
        if row and start is None:
            start = y
        elif not row and start is not None:
            found = ink.crop((0, start, width, y)).getbbox()
            boxes.append((found[0], start, found[2], y))
            start = None
    return boxes


def run_tierlog(tierlog, directory, args, stdout):
    env = dict(os.environ, TERM="dumb")
    done = subprocess.run([tierlog] + args, cwd=directory, stdin=subprocess.DEVNULL,
                          stdout=stdout, stderr=subprocess.PIPE, env=env)
    if done.returncode != 0:
        fail("tierlog %s exited with %d: %s" % (" ".join(args), done.returncode,
                                                  done.stderr.decode(errors="replace")))


def screenshot(chromium, page, png, profile, width, height):
    args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile, "--hide-scrollbars", "--force-device-scale-factor=1",
            "--window-size=%d,%d" % (width, height), "--screenshot=" + png, "file://" + page]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    try:
        done = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:
        fail("chromium took more than 120 seconds")
    if done.returncode != 0 or not os.path.exists(png):
        fail("chromium exited with %d:\n%s" % (done.returncode,
                                               done.stderr.decode(errors="replace")))


# The chart's geometry in pixels from its top left corner (display/day_chart.cc).
CHART_WIDTH, PLOT_LEFT, PLOT_RIGHT, PLOT_TOP, PLOT_BOTTOM = 770, 56, 754, 48, 278
LEGEND_TOP, LEGEND_ROW, SWATCH = 340, 22, (28, 14)
CHART_DAYS = 30


def ledger_days(ledger):
    """The calls of each day of the ledger, by "MM-DD-YY"."""
    days = {}
    for line in ledger.decode("ascii").split("\r\n")[1:]:
        fields = line.split(",")
        if len(fields) == 9 and fields[0] and fields[1]:
            days[fields[0]] = days.get(fields[0], 0) + int(fields[2])
    return days


def check_chart(image, plain, background, blocks, days, save):
    """The chart below the block: the block above it as on the page without
    it, its width, a bar with ink where a day has calls and none where it has
    none, and legend swatches that differ in black and white."""
    plain_blocks = ink_blocks(plain, background)
    if len(plain_blocks) != 1 or plain_blocks[0] != blocks[0]:
        fail("the page without a ledger is not the report block alone: %s" % plain_blocks)
    if ImageChops.difference(image.crop(blocks[0]), plain.crop(blocks[0])).getbbox():
        fail("the report block differs where the page has its chart")
    if len(blocks) != 2:
        fail("%d blocks below the report, one chart expected" % (len(blocks) - 1))
    left, top, right, bottom = blocks[1]
    if abs((right - left) - CHART_WIDTH) > 1 or top < blocks[0][3] + 16:
        fail("the chart %s is not %d px wide below the block %s" % (blocks[1], CHART_WIDTH,
                                                                    blocks[0]))
    chart = image.crop(blocks[1])
    grey = chart.convert("L")
    ink = grey.point(lambda v: 255 if v > 60 else 0)
    # The last 30 days of the ledger, the last of them the ledger's last.
    dated = sorted(days, key=lambda d: (d[6:8], d[0:2], d[3:5]))
    last = dated[-1]
    month, day = int(last[0:2]), int(last[3:5])
    shown = ["%02d-%02d-%s" % (month, d, last[6:8]) for d in range(day - CHART_DAYS + 1, day + 1)]
    if any(int(d[3:5]) < 1 for d in shown):
        fail("this check models a chart of days within one month, not %s" % shown)
    slot = (PLOT_RIGHT - PLOT_LEFT) / CHART_DAYS
    for k, date in enumerate(shown):
        x0, x1 = int(PLOT_LEFT + k * slot + slot * 0.25), int(PLOT_LEFT + k * slot + slot * 0.75)
        # Above the axis, below the top of the plot.
        bar = ink.crop((x0, PLOT_TOP, x1, PLOT_BOTTOM - 2)).histogram()[255]
        if days.get(date, 0) > 0 and bar < (x1 - x0) * 2:
            fail("no bar for %s, which has %d calls" % (date, days[date]))
    # The legend's swatches, told apart by their black-and-white patterns.
    patterns = []
    for s in range(5):
        x = PLOT_LEFT + (s % 3) * ((PLOT_RIGHT - PLOT_LEFT) / 3.0)
        y = LEGEND_TOP - 14 + (s // 3) * LEGEND_ROW
        swatch = ink.crop((int(x) + 2, int(y) + 2, int(x) + SWATCH[0] - 2, int(y) + SWATCH[1] - 2))
        patterns.append(swatch.tobytes())
    if len(set(patterns)) != len(patterns):
        fail("two subcategories' swatches look the same in black and white")
    print("chart %dx%d px below the block: a bar for each day with calls, %d swatches apart in "
          "black and white" % (right - left, bottom - top, len(patterns)))
    if save:
        margin = 16
        width, height = image.size
        image.crop((max(left - margin, 0), max(top - margin, 0), min(right + margin, width),
                    min(bottom + margin, height))).quantize(colors=256).save(save, optimize=True)
        print("saved " + save)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tierlog")
    parser.add_argument("source_dir")
    parser.add_argument("--save-screenshot")
    parser.add_argument("--save-chart-screenshot")
    options = parser.parse_args()
    options.tierlog = os.path.abspath(options.tierlog)

    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if chromium is None:
        if os.environ.get("TIERLOG_REQUIRE_TOOLS", "") not in ("", "0"):
            fail("chromium is not installed (required: TIERLOG_REQUIRE_TOOLS is set)")
        print("SKIP: chromium is not installed")
        return SKIPPED

    with tempfile.TemporaryDirectory(prefix="tierlog-html-") as scratch:
        board = os.path.join(scratch, "board")
        shutil.copytree(os.path.join(options.source_dir, "examples", "bbs"), board)
        run_tierlog(options.tierlog, board, ["/G"], subprocess.DEVNULL)
        with open(os.path.join(board, "SECURITY.RPT"), "rb") as report:
            rows = page_rows(report.read())
        if not os.path.exists(os.path.join(board, "SECURITY.LDG")):
            fail("the run wrote no ledger SECURITY.LDG beside its history")
        with open(os.path.join(board, "SECURITY.LDG"), "rb") as ledger:
            days = ledger_days(ledger.read())
        images = []
        for name in ("page", "plain"):
            page = os.path.join(scratch, name + ".html")
            with open(page, "wb") as out:
                run_tierlog(options.tierlog, board, ["--html", "SECURITY.RPT"], out)
            png = os.path.join(scratch, name + ".png")
            screenshot(chromium, page, png, os.path.join(scratch, "profile"), 1000,
                       600 + 40 * len(rows))
            images.append(Image.open(png).convert("RGB"))
            if name == "page":
                # The page without its ledger: the report alone.
                os.remove(os.path.join(board, "SECURITY.LDG"))
        image, plain = images
    width, height = image.size

    # The block: what differs from the page's background, down to the first
    # row of background below it (the chart stands further down).
    background = image.getpixel((0, 0))
    blocks = ink_blocks(image, background)
    if not blocks:
        fail("the screenshot is empty")
    box = blocks[0]
    left, top, right, bottom = box
    if bottom >= height:
        fail("the block does not end within the screenshot")

    # Row geometry from the page rules, each across the middle of its row.
    rule_rows = [r for r, row in enumerate(rows) if row == RULE]
    grey = mask(image, RULE_GREY)
    rule_ys = []
    for y in range(top, bottom):
        if count(grey, (left, y, right, y + 1)) >= 0.9 * (right - left):
            if rule_ys and y == rule_ys[-1][-1] + 1:
                rule_ys[-1].append(y)
            else:
                rule_ys.append([y])
    if len(rule_ys) != len(rule_rows) or len(rule_rows) < 2:
        fail("%d page rules drawn, %d expected" % (len(rule_ys), len(rule_rows)))
    first, last = rule_ys[0][0], rule_ys[-1][0]
    pitch = (last - first) / (rule_rows[-1] - rule_rows[0])
    row_top = first - (rule_rows[0] + 0.5) * pitch

    def band(r):
        return int(round(row_top + r * pitch)), int(round(row_top + (r + 1) * pitch))

    # The first row and the last hold text: all that the block shows lies
    # between the top of the first row and the foot of the last.
    ink = ImageChops.difference(image.crop(box), Image.new("RGB", (right - left, bottom - top)))
    ink_top, ink_bottom = top + ink.getbbox()[1], top + ink.getbbox()[3]
    if not band(0)[0] <= ink_top < band(0)[1]:
        fail("the first row does not stand at the top of the block (text from y=%d)" % ink_top)
    if not band(len(rows) - 1)[0] < ink_bottom <= band(len(rows) - 1)[1]:
        fail("the last row does not stand at the foot of the block (text to y=%d)" % ink_bottom)

    # The rows fill the block but for equal room above and below them.
    above, below = row_top - top, bottom - (row_top + len(rows) * pitch)
    if abs(above - below) > 1:
        fail("%.1f px above the rows and %.1f px below them: a row too many or too few"
             % (above, below))

    masks = {foreground: mask(image, rgb) for foreground, rgb in RGB.items()}

    def leftmost(r, foreground):
        y0, y1 = band(r)
        found = masks[foreground].crop((left, y0, right, y1)).getbbox()
        return None if found is None else left + found[0]

    # The column width from the section titles: yellow from column 1, the
    # period in light blue from column 44.
    widths = []
    for r, c0, _, _ in runs(rows, YELLOW):
        blue = [run for run in runs(rows, LIGHT_BLUE) if run[0] == r]
        if c0 == 0 and blue:
            x_yellow, x_blue = leftmost(r, YELLOW), leftmost(r, LIGHT_BLUE)
            if x_yellow is None or x_blue is None:
                fail("row %d shows no yellow or no light blue" % (r + 1))
            widths.append((x_blue - x_yellow) / (blue[0][1] - c0))
    if not widths:
        fail("the report has no section title with its period")
    column = sum(widths) / len(widths)
    columns = (right - left) / column
    print("block %dx%d px at (%d,%d), row %.2f px, column %.3f px: %.2f columns"
          % (right - left, bottom - top, left, top, pitch, column, columns))
    if abs(columns - COLUMNS) > 0.5:
        fail("the block is %.2f columns wide, not %d" % (columns, COLUMNS))

    for name, foreground in (("yellow", YELLOW), ("light cyan", LIGHT_CYAN)):
        strays = masks[foreground].copy()
        draw = ImageDraw.Draw(strays)
        found = runs(rows, foreground)
        for r, c0, c1, glyphs in found:
            y0, y1 = band(r)
            x0, x1 = int(left + c0 * column) - 1, int(left + (c1 + 1) * column) + 1
            shown = count(masks[foreground], (x0, y0, x1, y1))
            text = "".join(ch for ch, _ in rows[r][c0:c1 + 1])
            if shown < glyphs:
                fail("row %d, columns %d-%d (%r): %d %s pixels, at least %d expected"
                     % (r + 1, c0 + 1, c1 + 1, text, shown, name, glyphs))
            draw.rectangle((x0, y0, x1 - 1, y1 - 1), fill=0)
        if len(found) < 3:
            fail("the report has only %d runs of %s text" % (len(found), name))
        stray = strays.getbbox()
        if stray is not None:
            fail("%d %s pixels outside the %s text, within %s"
                 % (count(strays, (0, 0, width, height)), name, name, stray))
        print("%s: %d runs where they belong, no stray pixel" % (name, len(found)))

    check_chart(image, plain, background, blocks, days, options.save_chart_screenshot)

    if options.save_screenshot:
        margin = 16
        image.crop((max(left - margin, 0), max(top - margin, 0), min(right + margin, width),
                    min(bottom + margin, height))).quantize(colors=256).save(
                        options.save_screenshot, optimize=True)
        print("saved " + options.save_screenshot)
    print("html page test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
