#!/usr/bin/env python3
"""Prints the benchmark table: what was measured, its median, its budget, pass or miss.

    report.py RESULTS.json [--extra NAME=VALUE ...]

RESULTS.json is Google Benchmark's JSON output run with repetitions (its median aggregates are
read). --extra adds measurements made outside Google Benchmark, each a median already:
cold_build_ms, startup_ms, peak_rss_mb, state_to_list_ms, download_ms, idle_pct_WxH, drag_fps_WxH,
drag_cpu_pct_WxH, drag_present_fps_WxH. A budget whose measurement is absent shows as
"not measured" and counts as neither pass nor miss. Exits 1 when any budget is missed.
"""

import argparse
import json
import os
import sys

UNIT_TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def medians(results):
    out = {}
    for b in results.get("benchmarks", []):
        if b.get("aggregate_name") != "median" or b.get("error_occurred"):
            continue
        name = b["run_name"]
        ms = b["real_time"] * UNIT_TO_MS[b.get("time_unit", "ns")]
        out[name] = {"ms": ms, "bytes_per_second": b.get("bytes_per_second")}
    return out


def fmt_ms(ms):
    if ms < 0.1:
        return f"{ms * 1000:.1f} µs"
    if ms < 10:
        return f"{ms:.2f} ms"
    return f"{ms:.0f} ms"


def fmt_speed(bps):
    return f"{bps / 1e6:.0f} MB/s"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("results")
    ap.add_argument("--extra", action="append", default=[])
    ap.add_argument("--repetitions", default="several")
    args = ap.parse_args()
    with open(args.results) as f:
        results = json.load(f)
    m = medians(results)
    extra = {}
    for e in args.extra:
        k, _, v = e.partition("=")
        if v:
            extra[k] = float(v)

    rows = []  # (what, measured, budget, verdict)

    def time_row(what, name, budget_ms):
        r = m.get(name)
        if r is None:
            rows.append((what, "not measured", f"< {fmt_ms(budget_ms)}", "-"))
        else:
            rows.append((what, fmt_ms(r["ms"]), f"< {fmt_ms(budget_ms)}", "pass" if r["ms"] < budget_ms else "MISS"))

    def extra_row(what, key, budget, unit):
        v = extra.get(key)
        shown = lambda x: f"{x:.0f} {unit}"
        if v is None:
            rows.append((what, "not measured", f"< {shown(budget)}", "-"))
        else:
            rows.append((what, shown(v), f"< {shown(budget)}", "pass" if v < budget else "MISS"))

    time_row("spine chart scene build, warm (second build)", "BM_SpineSceneBuild", 2.0)
    extra_row("spine chart scene build, cold (first build in a fresh process)", "cold_build_ms", 50, "ms")
    # The window's own frames (drawn and presented as its loop does) beside the screenshots'.
    for size, window_budget, shot_budget in (("960x640", 4.0, 4.0), ("2048x1536", 8.0, 16.0)):
        for pose in ("overview", "zoomed", "panel", "menu"):
            time_row(f"frame {size}, {pose} (window's path, software, one core)", f"BM_SpineFrameInWindow/{size}/{pose}",
                     window_budget)
            time_row(f"frame {size}, {pose} (screenshot path, one core)", f"BM_SpineFrame/{size}/{pose}", shot_budget)
            r = m.get(f"BM_SpineFrameBlendedBySdl/{size}/{pose}")
            rows.append((f"  reference: frame {size}, {pose}, every pixel blended by SDL's renderer",
                         fmt_ms(r["ms"]) if r else "not measured", "reference", ""))
    time_row("tap on the spine, spine chart scene (hit test + dispatch)", "BM_TapOnSpineScene", 0.020)
    time_row("tap on the spine, chart-shaped tree (platform core)", "BM_TapOnSpineChartTree", 0.020)
    extra_row("start-up to the first splash frame (Xvfb, whole process)", "startup_ms", 150, "ms")
    extra_row("peak RSS, scripted run through every scene at 2048x1536", "peak_rss_mb", 150, "MB")
    for size in ("960x640", "2400x1080"):
        v = extra.get(f"idle_pct_{size}")
        what = f"idle on the chart, {size} window (Xvfb), share of one core"
        if v is None:
            rows.append((what, "not measured", "< 1 %", "-"))
        else:
            rows.append((what, f"{v:.2f} %", "< 1 %", "pass" if v < 1 else "MISS"))
        v = extra.get(f"drag_fps_{size}")
        what = f"drag on the zoomed chart, {size} window, presents per second"
        if v is None:
            rows.append((what, "not measured", ">= 55 /s", "-"))
        else:
            rows.append((what, f"{v:.1f} /s", ">= 55 /s", "pass" if v >= 55 else "MISS"))

    # A drag on the zoomed chart in a 2400x1080 window, the app pinned to one core
    # (scripts/measure-drag): its share of that core, at the display's rate.
    v = extra.get("drag_cpu_pct_2400x1080")
    fps = extra.get("drag_present_fps_2400x1080")
    what = "drag on the zoomed chart, 2400x1080 window, share of one core"
    if v is None:
        rows.append((what, "not measured", "< 40 %", "-"))
    else:
        shown = f"{v:.1f} %" + (f" at {fps:.1f} presents/s" if fps is not None else "")
        rows.append((what, shown, "< 40 %", "pass" if v < 40 and (fps is None or fps >= 55) else "MISS"))

    # The feed reader has no budget of its own: it is shown beside two parsers as references,
    # and what a user waits for is the last row, a state tapped to its list drawn.
    for clinics in (20, 1000):
        label = f"{clinics:,}"
        for what, name in ((f"feed reader (element tree, records decoded), {label} clinics", "BM_FeedReader"),
                           (f"  reference: pugixml parse, {label} clinics", "BM_PugixmlParse"),
                           (f"  reference: pugixml structure-only parse, {label} clinics", "BM_PugixmlMinimalParse"),
                           (f"  reference: expat parse, {label} clinics", "BM_ExpatParse")):
            r = m.get(f"{name}/{clinics}")
            shown = f"{fmt_speed(r['bytes_per_second'])} ({fmt_ms(r['ms'])})" if r else "not measured"
            rows.append((what, shown, "reference" if "reference" in what else "figure", ""))
    # The app decodes PNGs itself because it is faster than SDL_image (libpng): both are shown,
    # with the ratio, so the reason stays a measured one.
    for scale in (1, 2, 4):
        own, sdl = m.get(f"BM_PngDecodeOwn/{scale}"), m.get(f"BM_PngDecodeSdlImage/{scale}")
        what = f"PNG decode, 50 artwork files at {scale}x: own decoder (SDL_image/libpng)"
        if own is None or sdl is None:
            rows.append((what, "not measured", "faster than libpng", "-"))
        else:
            ratio = sdl["ms"] / own["ms"]
            rows.append((what, f"{fmt_ms(own['ms'])} ({fmt_ms(sdl['ms'])}, {ratio:.1f}x)", "faster than libpng",
                         "pass" if ratio > 1 else "MISS"))
    tap = extra.get("state_to_list_ms")
    download = extra.get("download_ms")
    what = "state tapped to its list drawn, 20-clinic feed from loopback"
    if tap is None:
        rows.append((what, "not measured", "figure", ""))
    else:
        shown = f"{fmt_ms(tap)}" + (f" (download alone {fmt_ms(download)})" if download is not None else "")
        rows.append((what, shown, "figure", ""))

    ctx = results.get("context", {})
    cores = os.cpu_count()
    print(f"Machine: {cores} cores ({ctx.get('num_cpus', '?')} seen by the benchmark library, "
          f"{ctx.get('mhz_per_cpu', '?')} MHz); medians of {args.repetitions} runs; "
          f"Google Benchmark library as packaged: {ctx.get('library_build_type', '?')} build (the code measured is Release)")
    print()
    widths = [max(len(r[i]) for r in rows + [("what", "measured (median)", "budget", "result")]) for i in range(4)]
    def line(r):
        return "| " + " | ".join(r[i].ljust(widths[i]) for i in range(4)) + " |"
    print(line(("what", "measured (median)", "budget", "result")))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    missed = [r for r in rows if r[3] == "MISS"]
    print()
    print(f"{sum(r[3] == 'pass' for r in rows)} budgets met, {len(missed)} missed, "
          f"{sum(r[3] == '-' for r in rows)} not measured")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
