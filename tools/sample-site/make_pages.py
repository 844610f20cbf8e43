#!/usr/bin/env python3
"""make_pages.py [PAGE...]: makes the pictures of the sample item pages of other kinds
(samples/mobile, samples/offer, samples/market, samples/trial; all of them when none is named)
and their statements for the tests (tests/data/PAGE-page.txt) from the tables below.

Run once after a table changes, and commit what it writes: the tests compare saved files with
these bytes. Each picture names its page, its role and its number in words, so that every one of
them has bytes of its own, and has the size of its role: gallery 800x800, colour 400x400, video
poster 800x450, description 750 wide, other items' cards 300x300, logos, QR codes, icons and
spacers the sizes that pages give them (a beacon is a pixel). The pages' data (in each page's folder) names these
files; the tables here say which of them a seller wants in the item's folder, and where.
Needs what make_shop.py needs (ImageMagick's `convert`, WenQuanYi Micro Hei)."""

import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from make_shop import font, picture  # noqa: E402  (the shop's pictures are drawn the same way)

ROOT = pathlib.Path(__file__).parents[2]

# Per page: the address the tests open (below the site's origin), the site's options, the
# item's id and title as its data gives them, then the pictures by role. "files" lists what the
# item's folder holds, in order: (path in the folder, picture). "furniture" and "others" are
# pictures that the page shows and a seller does not want: the shop's, the page's own, and
# other items'. Optional: "images", the pictures' folder in the page's folder ("img" unless
# named); "beacon", a pixel (path in the page's folder, colour) that the page requests and never
# shows; "stream", the folder of an HLS rendition whose playlists the page's folder holds and
# whose segments are made here.
PAGES = {
    "mobile": {
        "name": "溪木童装",
        "address": "/awp/core/detail.html?id=720345678901&spm=a2141.7631564.1999077549.3"
                   "&scm=1007.40986.275655.0_28&pvid=8e5c2b8a-1f3d-4b7e-9a0c-6d2f1e3b4a5c"
                   "&utparam=%7B%22x_object_id%22%3A720345678901%7D&ttid=201200%40taobao_h5_10.9.0",
        "site": "--referer-only /img/",
        "id": "720345678901",
        "title": "溪木童装 儿童加绒卫衣 秋冬圆领套头上衣",
        "gallery": 5,
        "colours": [("sku_blue", ["雾霾蓝【现货】"]),
                    ("sku_oat", ["燕麦色(常规款)", "燕麦色(加绒款)"]),
                    ("sku_white", ["奶白色"]),
                    ("sku_navy", ["藏青色"])],
        "description": [620, 900, 480, 760, 1000, 540],
        "others": 24,
        "logos": [("shop_logo.png", 120, 120, "店标"), ("app_logo.png", 64, 64, "App")],
        "qr": ["app_qr.png"],
        "icons": ["icon_shop.png 店铺", "icon_service.png 客服", "icon_fav.png 收藏"],
        "spacer": (1, 1, "#fdfdfd"),
        "hotlink": True,
    },
    "offer": {
        "name": "晨沐服饰厂",
        "address": "/offer/612345678901.html?spm=a26352.13672862.offerlist.3.4e5a1234"
                   "&tracelog=p4p&clickid=7c3f0a1e9b2d4c6e8f1a3b5c7d9e0f12"
                   "&sessionid=1a2b3c4d5e6f7a8b9c0d1e2f3a4b5c6d&__from__=1700000000123456789",
        "site": "",
        "id": "612345678901",
        "title": "2024秋冬新款加绒连帽卫衣女宽松外套",
        "gallery": 6,
        "colours": [("sku_01", ["01#自然黑"]),
                    ("sku_02", ["02#燕麦色"]),
                    ("sku_03", ["03#雾霾蓝【现货】"]),
                    ("sku_04", ["04#米白色"]),
                    ("sku_05", ["05#焦糖色"])],
        "description": [700, 520, 980, 640, 860],
        "extra": [("size_chart.jpg", 600, 360, "尺码表")],
        "others": 8,
        "logos": [("company_logo.png", 200, 60, "晨沐服饰")],
        "qr": ["order_qr.png"],
        "icons": ["icon_ww.png 旺旺"],
        "spacer": (10, 10, "#fcfcfc"),
        "hotlink": False,
    },
    "market": {
        "name": "栖岸优选",
        "address": "/100045678901.html?extension_id=eyJhZCI6IjEyMzQ1Njc4OTAxMjM0NTYifQ"
                   "&spm=a1z10.1234567.0.0.6f2e3d4c&scm=1007.12144.81309.9011_9011"
                   "&utm_source=kong&utm_campaign=t_1001234567_&abt=3&sid=1700000000123456789",
        "site": "--referer-only /img/",
        "id": "100045678901",
        "title": "栖岸 女士加绒保暖卫裤 宽松束脚运动裤",
        "gallery": 5,
        "colours": [("sku_black", ["01#自然黑"]),
                    ("sku_oat", ["02#燕麦色(常规款)", "03#燕麦色(加绒款)"]),
                    ("sku_blue", ["04#雾霾蓝【现货】"])],
        "description": [560, 820, 700, 900, 480],
        "others": 30,
        "logos": [("shop_logo.png", 180, 60, "栖岸优选")],
        "qr": ["mobile_qr.png"],
        "icons": ["icon_cart.png 购物车", "icon_service.png 客服", "icon_top.png 顶部"],
        "spacer": (1, 1, "#fefefe"),
        "hotlink": False,
    },
    "trial": {
        "name": "汀屿",
        "address": "/item/760123456789?utm_source=wechat&utm_medium=social"
                   "&utm_campaign=dec_double12&utm_content=poster_b&spm=home.floor2.card3.1"
                   "&from=share&share_token=Zt8fQ2xK&_gl=1*1x2y3z4*_ga*MTIzNDU2Nzg5MC4xNzAwMDAwMDAw"
                   "&fbclid=IwAR0aB1cD2eF3gH4iJ5kL6mN7oP8qR9sT0uV",
        "site": "--second-origin",
        "id": "760123456789",
        "title": "汀屿 美利奴羊毛圆领毛衣 男女同款 秋冬保暖针织衫",
        "images": "media",
        "gallery": 6,
        "colours": [("sku_black", ["01#曜石黑"]),
                    ("sku_oat", ["02#燕麦色（常规款）", "03#燕麦色（加绒款）"]),
                    ("sku_blue", ["04#雾霾蓝【现货】"]),
                    ("sku_mix", ["05#奶白&燕麦拼色"])],
        "description": [640, 980, 520, 860, 720],
        "extra": [("size_chart.jpg", 640, 420, "尺码指南")],
        "others": 18,
        "logos": [("logo.png", 240, 64, "汀屿"), ("banner_top.jpg", 1200, 60, "双十二 全场满299减30")],
        "qr": ["footer_qr.png"],
        "icons": ["icon_search.png 搜索", "icon_cart.png 购物车", "icon_user.png 我的",
                  "icon_history.png 足迹", "icon_cookie.png Cookie"],
        "spacer": (1, 1, "#fbfbfb"),
        "beacon": ("_t/collect.gif", "#fafafa"),
        "stream": "hls/760123456789/720p",
        "hotlink": False,
    },
}


def run(*command):
    subprocess.run(list(command), check=True)


def qr(path, seed):
    """A QR code's look: a random 25x25 grid with the three finder squares, scaled up."""
    run("convert", "-seed", str(seed), "-size", "25x25", "xc:gray50", "+noise", "Random",
        "-colorspace", "gray", "-threshold", "50%",
        "-fill", "black", "-draw", "rectangle 0,0 6,6", "-draw", "rectangle 18,0 24,6",
        "-draw", "rectangle 0,18 6,24",
        "-fill", "white", "-draw", "rectangle 1,1 5,5", "-draw", "rectangle 19,1 23,5",
        "-draw", "rectangle 1,19 5,23",
        "-fill", "black", "-draw", "rectangle 2,2 4,4", "-draw", "rectangle 20,2 22,4",
        "-draw", "rectangle 2,20 4,22",
        "-bordercolor", "white", "-border", "2", "-scale", "160x160", "-strip",
        "-define", "png:exclude-chunks=date,time", "PNG8:%s" % path)


def video(path, words):
    """An MP4's first box and a free box with the words: bytes of ISO media, no frame."""
    free = words.encode("utf-8")
    path.write_bytes(b"\x00\x00\x00\x1cftypisom\x00\x00\x02\x00isomiso2mp41" +
                     (8 + len(free)).to_bytes(4, "big") + b"free" + free)


def segments(folder, words):
    """An HLS rendition's segments: MPEG-TS packets (sync byte, a PID of the stream's own, the
    words as payload, stuffed to 188 bytes), enough to be what the playlist names."""
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.glob("seg_*.ts"):
        old.unlink()
    for n in range(3):
        payload = ("%s %d" % (words, n)).encode("utf-8")
        packet = b"\x47\x41\x00\x10" + payload
        folder.joinpath("seg_%03d.ts" % n).write_bytes(packet + b"\xff" * (188 - len(packet)))


def make(name, page, face):
    folder = ROOT / "samples" / name
    where = page.get("images", "img")
    images = folder / where
    images.mkdir(parents=True, exist_ok=True)
    for old in images.iterdir():
        old.unlink()
    seed = {"mobile": 11, "offer": 23, "market": 37, "trial": 53}[name]
    files = []
    for n in range(1, page["gallery"] + 1):
        picture(images / ("main_%d.jpg" % n), 800, 800, seed + n,
                [(60, "%s 主图 %d" % (page["name"], n)), (30, page["title"])], face)
        files.append(("主图/%02d.jpg" % n, "main_%d.jpg" % n))
    for n, (stem, names) in enumerate(page["colours"], 1):
        picture(images / (stem + ".jpg"), 400, 400, seed + 5 * n,
                [(36, "%s 颜色" % page["name"]), (28, " / ".join(names))], face)
        files.append(("颜色/%02d %s.jpg" % (n, "、".join(names)), stem + ".jpg"))
    for n, height in enumerate(page["description"], 1):
        picture(images / ("desc_%d.jpg" % n), 750, height, seed + 3 * n,
                [(44, "%s 详情 %d" % (page["name"], n)), (26, page["title"] + " 实拍细节")], face)
        files.append(("详情/%02d.jpg" % n, "desc_%d.jpg" % n))
    picture(images / "video_cover.jpg", 800, 450, seed + 2,
            [(48, "%s 主图视频 封面" % page["name"]), (26, page["title"])], face)
    video(images / "main_video.mp4", "shibei %s sample video %s" % (name, page["id"]))
    files += [("视频/主图视频.mp4", "main_video.mp4"), ("视频/封面.jpg", "video_cover.jpg")]
    for n, (file, width, height, words) in enumerate(page.get("extra", []), 1):
        picture(images / file, width, height, seed + 9, [(40, "%s %s" % (page["name"], words))],
                face)
        files.append(("其他/%02d.jpg" % n, file))

    unwanted = []
    for n in range(1, page["others"] + 1):
        file = "rec_%02d.jpg" % n
        picture(images / file, 300, 300, seed + 40 + n,
                [(34, "别家商品 %d" % n), (22, "%s 推荐位" % page["name"])], face)
        unwanted.append(("other", file))
    for file, width, height, words in page["logos"]:
        picture(images / file, width, height, seed + 7, [(min(height // 2, 26), words)], face)
        unwanted.append(("furniture", file))
    for n, file in enumerate(page["qr"]):
        qr(images / file, seed + n)
        unwanted.append(("furniture", file))
    for n, icon in enumerate(page["icons"]):
        file, words = icon.split(" ")
        picture(images / file, 48, 48, seed + 60 + n, [(14, words)], face)
        unwanted.append(("furniture", file))
    width, height, colour = page["spacer"]
    run("convert", "-size", "%dx%d" % (width, height), "xc:%s" % colour, "-strip",
        str(images / "spacer.gif"))
    unwanted.append(("furniture", "spacer.gif"))
    left_out = [(kind, "%s/%s" % (where, file)) for kind, file in unwanted]
    if "beacon" in page:
        path, colour = page["beacon"]
        (folder / path).parent.mkdir(parents=True, exist_ok=True)
        run("convert", "-size", "1x1", "xc:%s" % colour, "-strip", str(folder / path))
        left_out.append(("unshown", path))
    if "stream" in page:
        segments(folder / page["stream"], "shibei %s sample stream %s" % (name, page["id"]))
    if page["hotlink"]:
        picture(folder / "hotlink.jpg", 300, 300, 0, [(30, "图片仅限本站使用"), (20, "盗链")], face)

    lines = [
        "# The sample page of samples/%s (tools/sample-site/make_pages.py writes this file)." % name,
        "# address: the page, below the sample site's origin; site: the sample site's options.",
        "# id, title: item.json's, as the page's data gives them; the item's folder is",
        "# \"<id> <title>\". file PATH PICTURE: the folder holds PICTURE (below the page's",
        "# folder) byte for byte at PATH; it holds these files and item.json, nothing else.",
        "# other / furniture PICTURE: shown by the page, saved nowhere.",
    ]
    if "beacon" in page:
        lines.append("# unshown PICTURE: requested by the page, never shown, saved nowhere.")
    lines += [
        "address\t" + page["address"],
        "site\t" + page["site"],
        "id\t" + page["id"],
        "title\t" + page["title"],
    ]
    lines += ["file\t%s\t%s/%s" % (path, where, file) for path, file in files]
    lines += ["%s\t%s" % (kind, path) for kind, path in left_out]
    (ROOT / "tests/data" / (name + "-page.txt")).write_text("\n".join(lines) + "\n",
                                                            encoding="utf-8")


def main():
    face = font()
    for name in sys.argv[1:] or list(PAGES):
        make(name, PAGES[name], face)


if __name__ == "__main__":
    main()
