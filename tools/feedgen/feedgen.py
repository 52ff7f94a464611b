#!/usr/bin/env python3
"""Turns the maker's clinic table (CSV, one row a clinic) into one clinic feed per state.

    feedgen.py CLINICS.csv --out DIR [--pages DIR] [--site URL] [--states IL,KY,TX] [--check]

Each state's clinics become DIR/FindChiroList_<STATE>.xml, an RSS 2.0 document in the
exact shape the app reads:
  - the channel is the root's first child; every clinic is one <item>;
  - every value sits tight against its tags (white space inside a value is the value's own);
  - &, < and > are escaped (and " in attributes), which the app's decoding undoes exactly;
  - the clinic's web page is the text of <enclosure>, not an attribute;
  - an empty cell leaves its element out, so the field reads as absent.

With --pages, each clinic that has an id also gets its two pages on the maker's site:
PAGES/clinics/<id>.html (the clinic's web page) and PAGES/book/<id>.html (its booking page).

Columns: state, id, title, description, link, guid, enclosure, googlemap, pubDate, descriptionB,
comments, dc_creator, content_encoded, thumbnail_url, thumbnail_width, thumbnail_height.
Only state, title, description and link are required. A guid or enclosure cell that starts
with "/" is a page of the maker's site and is prefixed with --site.

--check writes nothing: it compares what would be written with DIR and exits 1 when a file
differs or is missing (used to keep the committed demo feeds in step with the table).
"""

import argparse
import csv
import os
import sys

TEXT_FIELDS = [
    # (CSV column, element name)
    ("title", "title"),
    ("description", "description"),
    ("link", "link"),
    ("guid", "guid"),
    ("enclosure", "enclosure"),
    ("googlemap", "googlemap"),
    ("pubDate", "pubDate"),
    ("descriptionB", "descriptionB"),
    ("comments", "comments"),
    ("dc_creator", "dc:creator"),
    ("content_encoded", "content:encoded"),
]
THUMBNAIL_ATTRIBUTES = [("thumbnail_url", "url"), ("thumbnail_width", "width"), ("thumbnail_height", "height")]
REQUIRED = ["state", "title", "description", "link"]
SITE_RELATIVE = {"guid", "enclosure"}
STATE_NAMES = {"IL": "Illinois", "KY": "Kentucky", "TX": "Texas"}
XML_WHITE_SPACE = " \t\r\n"


class TableError(Exception):
    pass


def escape_text(value):
    return value.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def escape_attribute(value):
    return escape_text(value).replace('"', "&quot;")


def check_value(value, where):
    for ch in value:
        if (ord(ch) < 0x20 and ch not in "\t\r\n") or ord(ch) == 0x7F:
            raise TableError(f"{where}: control character U+{ord(ch):04X} cannot be carried in XML")
    if value.strip(XML_WHITE_SPACE) == "":
        raise TableError(f"{where}: only white space, which the app reads as no value; leave the cell empty")


def read_table(path, site):
    with open(path, newline="", encoding="utf-8") as f:
        reader = csv.DictReader(f)
        missing = [c for c in REQUIRED if c not in (reader.fieldnames or [])]
        if missing:
            raise TableError(f"{path}: missing columns {', '.join(missing)}")
        clinics = []
        for number, row in enumerate(reader, start=2):
            where = f"{path} line {number}"
            if None in row:
                raise TableError(f"{where}: more cells than columns")
            state = (row.get("state") or "").strip()
            if not state.isalpha() or not state.isupper():
                raise TableError(f"{where}: state must be a code such as IL")
            clinic_id = (row.get("id") or "").strip()
            if clinic_id and not all(c.isascii() and (c.isalnum() or c == "-") for c in clinic_id):
                raise TableError(f"{where}: id may hold only letters, digits and '-'")
            clinic = {"state": state, "id": clinic_id, "row": row, "fields": [], "thumbnail": []}
            for column, element in TEXT_FIELDS:
                value = row.get(column) or ""
                if value == "":
                    if column in REQUIRED:
                        raise TableError(f"{where}: {column} is required")
                    continue
                if column in SITE_RELATIVE and value.startswith("/"):
                    value = site.rstrip("/") + value
                check_value(value, f"{where} {column}")
                clinic["fields"].append((element, value))
            for column, attribute in THUMBNAIL_ATTRIBUTES:
                value = row.get(column) or ""
                if value:
                    check_value(value, f"{where} {column}")
                    clinic["thumbnail"].append((attribute, value))
            clinics.append(clinic)
        return clinics


def render_feed(state, clinics, site):
    name = STATE_NAMES.get(state, state)
    out = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<rss version="2.0" xmlns:dc="http://purl.org/dc/elements/1.1/"'
        ' xmlns:content="http://purl.org/rss/1.0/modules/content/"'
        ' xmlns:media="http://search.yahoo.com/mrss/">',
        "<channel>",
        f"<title>{escape_text('Meridell Wellness Centers in ' + name)}</title>",
        f"<link>{escape_text(site.rstrip('/') + '/')}</link>",
        f"<description>{escape_text('Meridell Wellness Center locations in ' + name + '.')}</description>",
    ]
    for clinic in clinics:
        out.append("<item>")
        for element, value in clinic["fields"]:
            out.append(f"<{element}>{escape_text(value)}</{element}>")
        if clinic["thumbnail"]:
            attributes = " ".join(f'{a}="{escape_attribute(v)}"' for a, v in clinic["thumbnail"])
            out.append(f"<media:thumbnail {attributes}/>")
        out.append("</item>")
    out += ["</channel>", "</rss>", ""]
    return "\n".join(out).encode("utf-8")


PAGE_STYLE = (
    "body{font-family:Helvetica,Arial,sans-serif;margin:0;background:#1d2b3a;color:#fff}"
    "header{background:#f7ae29;color:#1d2b3a;padding:12px 20px;font-weight:bold;font-size:20px}"
    "main{padding:16px 20px;line-height:1.4}a{color:#f7ae29}"
    "label{display:block;margin-top:10px}input,select{font-size:16px;padding:4px;width:90%}"
    "button{margin-top:14px;font-size:16px;padding:6px 18px;background:#f7ae29;border:0}"
)


def html_escape(value):
    return escape_attribute(value)


def render_page(title, body):
    return (
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        f"<title>{html_escape(title)}</title>\n<style>{PAGE_STYLE}</style>\n</head>\n<body>\n"
        "<header>Meridell Wellness</header>\n<main>\n" + body + "</main>\n</body>\n</html>\n"
    ).encode("utf-8")


def clinic_pages(clinic):
    row = clinic["row"]
    name = html_escape(row["title"])
    where = "<br>".join(html_escape(line.strip()) for line in row["description"].splitlines() if line.strip())
    phone = html_escape(row["link"])
    info = render_page(row["title"], (
        f"<h1>{name}</h1>\n<p>{where}</p>\n<p>Telephone: {phone}</p>\n"
        "<h2>Hours</h2>\n<p>Monday to Friday, 8 am to 6 pm<br>Saturday, 9 am to noon</p>\n"
        "<p>Our chiropractors offer spinal adjustments, posture checks, massage therapy and "
        "exercise plans for home. New patients are welcome; please bring a list of your "
        "medicines to your first visit.</p>\n"
        f"<p><a href=\"../book/{clinic['id']}.html\">Book an appointment</a></p>\n"))
    book = render_page("Book at " + row["title"], (
        f"<h1>Book an appointment</h1>\n<p>{name}<br>{where}</p>\n"
        "<form action=\"#\" onsubmit=\"document.getElementById('done').hidden=false;return false;\">\n"
        "<label>Your name <input name=\"name\" autocomplete=\"name\"></label>\n"
        "<label>Telephone <input name=\"phone\" type=\"tel\"></label>\n"
        "<label>Preferred day <select name=\"day\"><option>Monday</option><option>Tuesday</option>"
        "<option>Wednesday</option><option>Thursday</option><option>Friday</option>"
        "<option>Saturday</option></select></label>\n"
        "<button type=\"submit\">Request appointment</button>\n</form>\n"
        "<p id=\"done\" hidden>Thank you. This is the demo site: no request was sent.</p>\n"))
    return [(os.path.join("clinics", clinic["id"] + ".html"), info), (os.path.join("book", clinic["id"] + ".html"), book)]


def emit(target, data, check, differing):
    """Writes data to target, or with check set compares it and notes a difference."""
    if check:
        try:
            with open(target, "rb") as f:
                if f.read() != data:
                    differing.append(target)
        except OSError:
            differing.append(target)
        return
    os.makedirs(os.path.dirname(target) or ".", exist_ok=True)
    # Written beside the target and renamed over it, so a reader never sees half a file.
    temporary = target + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.replace(temporary, target)
    print(f"feedgen: wrote {target}")


def main(argv):
    parser = argparse.ArgumentParser(description="Clinic table (CSV) to clinic feeds (RSS 2.0).")
    parser.add_argument("table")
    parser.add_argument("--out", required=True, help="directory of the feeds (the server's /RSS_App)")
    parser.add_argument("--pages", help="root directory of the maker's site, for the clinic pages")
    parser.add_argument("--site", default="http://127.0.0.1:8642", help="base address of the maker's site")
    parser.add_argument("--states", help="comma-separated states to write even when they have no clinic")
    parser.add_argument("--check", action="store_true", help="compare with DIR instead of writing")
    args = parser.parse_args(argv)

    try:
        clinics = read_table(args.table, args.site)
    except (OSError, UnicodeDecodeError, TableError, csv.Error) as e:
        print(f"feedgen: {e}", file=sys.stderr)
        return 2

    states = []
    for c in clinics:
        if c["state"] not in states:
            states.append(c["state"])
    if args.states:
        for s in args.states.split(","):
            if s and s not in states:
                states.append(s)

    differing = []
    for state in states:
        data = render_feed(state, [c for c in clinics if c["state"] == state], args.site)
        emit(os.path.join(args.out, f"FindChiroList_{state}.xml"), data, args.check, differing)
    if args.pages:
        for clinic in clinics:
            if clinic["id"]:
                for relative, data in clinic_pages(clinic):
                    emit(os.path.join(args.pages, relative), data, args.check, differing)

    if differing:
        for d in differing:
            print(f"feedgen: {d} differs from the table; run feedgen to regenerate it", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
