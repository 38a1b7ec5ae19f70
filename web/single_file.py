#!/usr/bin/env python3
"""Writes whirl.html: the page with both programs inside it, so that the one
file runs from anywhere, a disk included, with nothing else to fetch.

    single_file.py PAGE SITE_DIR OUTPUT PROGRAM...

Each PROGRAM's SITE_DIR/PROGRAM.js and SITE_DIR/PROGRAM.wasm go into
base64 blocks at the end of the page, each tagged with its length in bytes so
that the page can tell a copy that is cut short.
"""
import base64
import os
import sys


def block(block_id, data):
    text = base64.b64encode(data).decode("ascii")
    lines = "\n".join(text[i:i + 120] for i in range(0, len(text), 120))
    return (f'<script type="application/octet-stream" id="{block_id}" data-bytes="{len(data)}">\n'
            f"{lines}\n</script>\n")


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    page_path, site_dir, output, programs = argv[0], argv[1], argv[2], argv[3:]
    with open(page_path, encoding="utf-8") as f:
        page = f.read()

    html_tag = '<html lang="en">'
    marker = "<!-- the programs' code, in whirl.html -->\n"
    if page.count(html_tag) != 1 or page.count(marker) != 1:
        sys.exit(f"{page_path}: the <html> tag or the programs' marker is not there exactly once")

    blocks = []
    for name in programs:
        for suffix in ("js", "wasm"):
            with open(os.path.join(site_dir, f"{name}.{suffix}"), "rb") as f:
                blocks.append(block(f"{name}-{suffix}", f.read()))

    page = page.replace(html_tag, f'<html lang="en" data-embedded="{" ".join(programs)}">')
    page = page.replace(marker, "".join(blocks))
    temporary = output + ".part"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(temporary, output)


if __name__ == "__main__":
    main(sys.argv[1:])
