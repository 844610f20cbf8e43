#!/usr/bin/env python3
"""make_shop.py [ROOT]: makes the pictures of the sample shop (samples/today/shop/img) and its
statement for the tests (tests/data/sample-shop.txt) from the shop's table, shop/items.js.

Run once after the table changes, and commit what it writes: the tests compare saved files with
these bytes, and another ImageMagick may encode them otherwise. Each picture shows its item's id
and its role in words, so that every one of them has bytes of its own. Needs ImageMagick's
`convert` and a font with Chinese (WenQuanYi Micro Hei)."""

import colorsys
import json
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2])
SHOP = ROOT / "samples/today/shop"
STATEMENT = ROOT / "tests/data/sample-shop.txt"
QUALITY = "60"


def font():
    found = subprocess.run(["fc-match", "-f", "%{file}", "WenQuanYi Micro Hei:lang=zh"],
                           capture_output=True, text=True, check=True).stdout
    if "wqy" not in found.lower():
        sys.exit("make_shop.py: no WenQuanYi font (fonts-wqy-microhei)")
    return found


def table():
    text = (SHOP / "items.js").read_bytes().decode("gbk")
    return json.loads(text[text.index("{"):text.rindex("}") + 1])


def colour(seed, light):
    red, green, blue = colorsys.hls_to_rgb((seed * 0.137) % 1.0, light, 0.45)
    return "#%02x%02x%02x" % (round(red * 255), round(green * 255), round(blue * 255))


def picture(path, width, height, seed, lines, face):
    """A gradient of the seed's hue with the lines written across its middle."""
    command = ["convert", "-size", "%dx%d" % (width, height),
               "gradient:%s-%s" % (colour(seed, 0.88), colour(seed, 0.66)),
               "-font", face, "-fill", "#30241c", "-gravity", "center"]
    step = height // (len(lines) + 2)
    for i, (size, words) in enumerate(lines):
        offset = (i - (len(lines) - 1) / 2) * step
        command += ["-pointsize", str(size), "-annotate", "+0%+d" % offset, words]
    command += ["-strip"]
    if path.suffix == ".png":
        command += ["-colors", "32", "-define", "png:exclude-chunks=date,time", "PNG8:%s" % path]
    else:
        command += ["-quality", QUALITY, "-sampling-factor", "4:2:0", str(path)]
    subprocess.run(command, check=True)


def main():
    face = font()
    data = table()
    images = SHOP / "img"
    images.mkdir(parents=True, exist_ok=True)
    for old in images.iterdir():
        old.unlink()
    picture(images / "logo.png", 120, 40, 3, [(22, data["shop"]["name"])], face)

    statement = [
        "# The sample shop (samples/today/shop, served under /shop/ by shibei-sample-site), made by",
        "# tools/sample-site/make_shop.py: one line per item id, ID<TAB>kind<TAB>folder, then for",
        "# an item that saves, one field per file of its folder, PATH=SAMPLE: the path in the item's",
        "# folder and the file below samples/today that it holds byte for byte. The folder holds",
        "# those files and item.json, nothing else. Kinds: saved; walled (a members' item: the tests",
        "# wall /shop/item.html?id=ID with --cookie-wall, and it saves so only with the cookie",
        "# session=ok); failing (its page shows no item: \"no image found\"; folder -); other-shop",
        "# (another shop's item that the shop's pages link to; the folder it would get).",
        "# Its item list: list.html (page 1, a next link), list.html?page=2 (a next button that",
        "# draws page 3 in place), list.html?page=3 (three more once scrolled to its end).",
    ]
    for seed, (item_id, item) in enumerate(data["items"].items()):
        if item.get("removed"):
            # Its page is gone; the list still shows its picture.
            picture(images / (item_id + "_main_1.jpg"), 400, 400, seed,
                    [(44, item_id), (30, "主图 1"), (22, item["title"])], face)
            statement.append("%s\tfailing\t-" % item_id)
            continue
        files = []
        for n in (1, 2, 3):
            name = "%s_main_%d.jpg" % (item_id, n)
            picture(images / name, 400, 400, seed,
                    [(44, item_id), (30, "主图 %d" % n), (22, item["title"])], face)
            files.append(("主图/%02d.jpg" % n, name))
        for n, choice in enumerate(item["colours"], 1):
            name = "%s_sku_%d.jpg" % (item_id, n)
            picture(images / name, 240, 240, seed + 7 * n, [(30, item_id), (28, choice)], face)
            files.append(("颜色/%02d %s.jpg" % (n, choice), name))
        for n in (1, 2):
            name = "%s_desc_%d.jpg" % (item_id, n)
            picture(images / name, 750, 300, seed + 3 * n,
                    [(36, "%s 详情 %d" % (item_id, n)), (24, item["title"] + " 实拍细节")], face)
            files.append(("详情/%02d.jpg" % n, name))
        kind = "walled" if item.get("members") else "saved"
        fields = [item_id, kind, item_id + " " + item["title"]]
        fields += ["%s=shop/img/%s" % (path, name) for path, name in files]
        statement.append("\t".join(fields))
    for seed, (item_id, item) in enumerate(data["otherShop"]["items"].items(), 40):
        picture(images / (item_id + ".jpg"), 300, 300, seed,
                [(36, item_id), (22, item["title"])], face)
        statement.append("%s\tother-shop\t%s %s" % (item_id, item_id, item["title"]))
    STATEMENT.write_text("\n".join(statement) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
