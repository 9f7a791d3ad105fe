#!/usr/bin/python3
"""Reads an .xls workbook back with independent readers and prints what they saw as JSON.

  xls_readback.py xlrd   FILE           Debian's xlrd: cells, formats, merges, widths, heights, and
                                        the page setup and structure checks from the raw records.
  xls_readback.py office FILE WORKDIR   LibreOffice, headless: converts FILE to CSV and to xlsx
                                        (profile and output under WORKDIR) and reads both.
  xls_readback.py stream FILE           Size and SHA-256 of the "Workbook" stream as xlrd's
                                        compound-file reader extracts it.

Run with /usr/bin/python3 (Debian's modules). Both readers report cells by their A1 reference and
formats in the same words, so a test can hold one against the other.
"""
import csv
import hashlib
import json
import os
import struct
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

import xlrd
from xlrd import compdoc

H_ALIGN = {0: "general", 1: "left", 2: "centre", 3: "right", 4: "fill", 5: "justify", 6: "centre-across",
           7: "distributed"}
V_ALIGN = {0: "top", 1: "centre", 2: "bottom", 3: "justify", 4: "distributed"}
LINES = {0: "none", 1: "thin", 2: "medium", 3: "dashed", 4: "dotted", 5: "thick", 6: "double", 7: "hair"}


def a1(row, col):
    letters = ""
    col += 1
    while col:
        col, rem = divmod(col - 1, 26)
        letters = chr(65 + rem) + letters
    return "%s%d" % (letters, row + 1)


def a1_range(rlo, rhi, clo, chi):
    """Inclusive corners."""
    return "%s:%s" % (a1(rlo, clo), a1(rhi, chi))


# ---------------------------------------------------------------- xlrd

def workbook_stream(path):
    with open(path, "rb") as f:
        doc = compdoc.CompDoc(f.read(), logfile=open(os.devnull, "w"))
    return bytes(doc.get_named_stream("Workbook"))


def records(stream, pos=0):
    while pos + 4 <= len(stream):
        rc, size = struct.unpack_from("<HH", stream, pos)
        yield pos, rc, stream[pos + 4:pos + 4 + size]
        pos += 4 + size


def raw_checks(stream, book, problems):
    """The structure no reader needs but Excel relies on: record sizes, EXTSST, INDEX, DBCELL.
    Returns the page setup of every sheet, read from its records."""
    sheet_offsets = []
    ext = None
    sst_counts = None
    labels = 0
    for pos, rc, data in records(stream):
        if len(data) > 8224:
            problems.append("record 0x%04X at %d is %d bytes long" % (rc, pos, len(data)))
        if rc == 0x0085:
            sheet_offsets.append(struct.unpack_from("<I", data)[0])
        elif rc == 0x00FF:
            ext = data
        elif rc == 0x00FC:
            sst_counts = struct.unpack_from("<II", data)
        elif rc == 0x000A:
            break
    if ext is not None:
        per_bucket = struct.unpack_from("<H", ext)[0]
        strings = book._sharedstrings
        buckets = (len(ext) - 2) // 8
        if buckets != (len(strings) + per_bucket - 1) // per_bucket:
            problems.append("EXTSST has %d buckets for %d strings" % (buckets, len(strings)))
        for k in range(buckets):
            ib, cb = struct.unpack_from("<IH", ext, 2 + 8 * k)
            rec_start = ib - cb
            rc = struct.unpack_from("<H", stream, rec_start)[0]
            if rc not in (0x00FC, 0x003C):
                problems.append("EXTSST bucket %d: no SST/CONTINUE record at %d" % (k, rec_start))
                continue
            cch, flags = struct.unpack_from("<HB", stream, ib)
            expected = strings[k * per_bucket] if k * per_bucket < len(strings) else None
            units = expected.encode("utf-16-le") if expected is not None else b""
            # The first character's code unit, as the string's flags say it is stored.
            first_ok = stream[ib + 3:ib + 5] == units[:2] if flags & 1 else \
                units[1:2] == b"\0" and stream[ib + 3:ib + 4] == units[:1]
            if expected is None or cch != len(units) // 2 or not first_ok:
                problems.append("EXTSST bucket %d does not point at string %d" % (k, k * per_bucket))

    pages = []
    for offset in sheet_offsets:
        page = {"landscape": False, "scale": 100, "copies": 1, "paperSize": 0, "printerSettings": False,
                "left": None, "right": None, "top": None, "bottom": None, "header": None, "footer": None,
                "headerText": "", "footerText": ""}
        index = None
        dbcells = []
        rows = {}
        defcolwidth = None
        first_cell = {}
        row_positions = []
        for pos, rc, data in records(stream, offset):
            if rc == 0x020B:
                index = data
            elif rc == 0x0055:
                defcolwidth = pos
            elif rc == 0x0208:
                rows[pos] = struct.unpack_from("<H", data)[0]
                row_positions.append(pos)
            elif rc in (0x00FD, 0x0201, 0x0203, 0x027E, 0x00BD, 0x00BE, 0x0006):
                labels += rc == 0x00FD
                row = struct.unpack_from("<H", data)[0]
                first_cell.setdefault(row, pos)
            elif rc == 0x00D7:
                dbcells.append((pos, data))
            elif rc in (0x0026, 0x0027, 0x0028, 0x0029):
                page[{0x26: "left", 0x27: "right", 0x28: "top", 0x29: "bottom"}[rc]] = struct.unpack("<d", data)[0]
            elif rc in (0x0014, 0x0015) and data:
                cch, fl = struct.unpack_from("<HB", data)
                text = data[3:].decode("utf-16-le" if fl & 1 else "latin-1")
                page["headerText" if rc == 0x0014 else "footerText"] = text
            elif rc == 0x00A1:
                paper, scale, _start, _fw, _fh, flags, _res, _vres, hdr, ftr, copies = \
                    struct.unpack("<6H2H2dH", data)
                page["printerSettings"] = not (flags & 0x04)
                if page["printerSettings"]:
                    page.update(paperSize=paper, scale=scale, copies=copies,
                                landscape=not (flags & 0x02) and not (flags & 0x40))
                page.update(header=hdr, footer=ftr)
            elif rc == 0x000A:
                break
        pages.append(page)

        # INDEX points at the DEFCOLWIDTH record and at every DBCELL; each DBCELL points back at its
        # first ROW record and at the first cell of each of its rows.
        if index is None:
            problems.append("sheet at %d has no INDEX record" % offset)
            continue
        ib_xf = struct.unpack_from("<I", index, 12)[0]
        if ib_xf != defcolwidth:
            problems.append("INDEX points at %d for DEFCOLWIDTH, which is at %d" % (ib_xf, defcolwidth))
        listed = list(struct.unpack_from("<%dI" % ((len(index) - 16) // 4), index, 16))
        if listed != [p for p, _ in dbcells]:
            problems.append("INDEX lists DBCELLs %s, the sheet has them at %s" % (listed, [p for p, _ in dbcells]))
        for pos, data in dbcells:
            first_row_pos = pos - struct.unpack_from("<I", data)[0]
            if first_row_pos not in rows:
                problems.append("DBCELL at %d does not point at a ROW record" % pos)
                continue
            offsets = struct.unpack_from("<%dH" % ((len(data) - 4) // 2), data, 4)
            block_rows = [rows[p] for p in row_positions if p >= first_row_pos][:len(offsets)]
            at = first_row_pos + 20
            for row, off in zip(block_rows, offsets):
                if row not in first_cell:
                    continue
                at += off
                if first_cell[row] != at:
                    problems.append("DBCELL at %d: row %d's first cell is at %d, not %d" %
                                    (pos, row, first_cell[row], at))
                    break
    if sst_counts is not None and sst_counts != (labels, len(book._sharedstrings)):
        problems.append("SST counts %s, the sheets have %d string cells of %d strings" %
                        (sst_counts, labels, len(book._sharedstrings)))
    return pages


def xlrd_format(book, xf_index):
    xf = book.xf_list[xf_index]
    font = book.font_list[xf.font_index]
    b = xf.border
    return {
        "fontName": font.name, "fontSize": font.height / 20.0, "bold": bool(font.bold),
        "italic": bool(font.italic), "fontColour": "auto" if font.colour_index in (0x7FFF, 64) else str(font.colour_index),
        "horizontal": H_ALIGN.get(xf.alignment.hor_align, "?"), "vertical": V_ALIGN.get(xf.alignment.vert_align, "?"),
        "wrap": bool(xf.alignment.text_wrapped),
        "left": LINES.get(b.left_line_style, "?"), "right": LINES.get(b.right_line_style, "?"),
        "top": LINES.get(b.top_line_style, "?"), "bottom": LINES.get(b.bottom_line_style, "?"),
        "filled": xf.background.fill_pattern != 0,
    }


def read_xlrd(path):
    problems = []
    # on_demand keeps the shared strings (for the EXTSST check); sheets() loads every sheet.
    book = xlrd.open_workbook(path, formatting_info=True, on_demand=True, logfile=open(os.devnull, "w"))
    pages = raw_checks(workbook_stream(path), book, problems)
    sheets = []
    for i, sh in enumerate(book.sheets()):
        cells = {}
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                kind = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_BLANK: "blank",
                        xlrd.XL_CELL_NUMBER: "number"}.get(cell.ctype, "other")
                cells[a1(r, c)] = {"type": kind, "text": cell.value if kind == "text" else
                                   ("" if kind == "blank" else repr(cell.value)),
                                   "format": xlrd_format(book, cell.xf_index)}
        sheets.append({
            "name": sh.name,
            "cells": cells,
            "merged": sorted(a1_range(rlo, rhi - 1, clo, chi - 1) for rlo, rhi, clo, chi in sh.merged_cells),
            "columnWidths": {str(c): info.width for c, info in sh.colinfo_map.items()},
            "rows": {str(r): {"height": info.height / 20.0, "custom": bool(info.height_mismatch)}
                     for r, info in sh.rowinfo_map.items()},
            "page": pages[i] if i < len(pages) else {},
        })
    return {"reader": "xlrd", "codepage": book.codepage, "sheets": sheets, "problems": problems}


# ---------------------------------------------------------------- LibreOffice

def soffice(path, workdir, target, outdir):
    profile = os.path.join(workdir, "office-profile")
    cmd = ["soffice", "--headless", "--norestore", "--nolockcheck", "--nologo", "--nodefault",
           "-env:UserInstallation=file://" + profile, "--convert-to", target, "--outdir", outdir, path]
    env = dict(os.environ, HOME=workdir)
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, timeout=300, check=False)
    out = os.path.join(outdir, os.path.splitext(os.path.basename(path))[0] + "." + target.split(":")[0])
    if not os.path.exists(out):
        raise RuntimeError("LibreOffice did not convert %s to %s" % (path, target))
    return out


NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}


def truthy(value, default=False):
    if value is None:
        return default
    return value.lower() in ("1", "true")


def xlsx_styles(z):
    root = ET.fromstring(z.read("xl/styles.xml"))

    def val(el, name, default=None):
        child = el.find("m:" + name, NS)
        if child is None:
            return default
        return child.get("val", "true")

    fonts = []
    for f in root.find("m:fonts", NS):
        colour = f.find("m:color", NS)
        fonts.append({"fontName": val(f, "name"), "fontSize": float(val(f, "sz", "0")),
                      "bold": truthy(val(f, "b")), "italic": truthy(val(f, "i")),
                      "fontColour": "auto" if colour is None or colour.get("auto") or
                      colour.get("rgb", "").upper() in ("FF000000",) else colour.get("rgb", "?")})
    borders = []
    for b in root.find("m:borders", NS):
        sides = {}
        for side in ("left", "right", "top", "bottom"):
            el = b.find("m:" + side, NS)
            sides[side] = (el.get("style") if el is not None else None) or "none"
        borders.append(sides)
    fills = [f.find("m:patternFill", NS) for f in root.find("m:fills", NS)]
    xfs = []
    for xf in root.find("m:cellXfs", NS):
        al = xf.find("m:alignment", NS)
        h = al.get("horizontal", "general") if al is not None else "general"
        v = al.get("vertical", "bottom") if al is not None else "bottom"
        fill = fills[int(xf.get("fillId", "0"))]
        fmt = dict(fonts[int(xf.get("fontId", "0"))])
        fmt.update({"horizontal": {"center": "centre"}.get(h, h), "vertical": {"center": "centre"}.get(v, v),
                    "wrap": truthy(al.get("wrapText")) if al is not None else False,
                    "filled": fill is not None and fill.get("patternType", "none") not in ("none",)})
        fmt.update(borders[int(xf.get("borderId", "0"))])
        xfs.append(fmt)
    return xfs


def read_xlsx(path):
    z = zipfile.ZipFile(path)
    shared = []
    if "xl/sharedStrings.xml" in z.namelist():
        for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", NS):
            shared.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
    xfs = xlsx_styles(z)
    book = ET.fromstring(z.read("xl/workbook.xml"))
    rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
    targets = {r.get("Id"): r.get("Target") for r in rels}
    sheets = []
    for s in book.find("m:sheets", NS):
        target = targets[s.get("{%s}id" % NS["r"])]
        root = ET.fromstring(z.read("xl/" + target.lstrip("/").replace("xl/", "", 1)))
        cells = {}
        rows = {}
        for row in root.iter("{%s}row" % NS["m"]):
            if row.get("ht"):
                rows[str(int(row.get("r")) - 1)] = {"height": float(row.get("ht")),
                                                    "custom": truthy(row.get("customHeight"))}
            for c in row.findall("m:c", NS):
                v = c.find("m:v", NS)
                t = c.get("t")
                if t == "s":
                    kind, text = "text", shared[int(v.text)]
                elif t == "inlineStr":
                    kind, text = "text", "".join(x.text or "" for x in c.iter("{%s}t" % NS["m"]))
                elif v is None:
                    kind, text = "blank", ""
                else:
                    kind, text = "number", v.text
                cells[c.get("r")] = {"type": kind, "text": text, "format": xfs[int(c.get("s", "0"))]}
        merged = sorted(m.get("ref") if ":" in m.get("ref") else m.get("ref") + ":" + m.get("ref")
                        for m in root.iter("{%s}mergeCell" % NS["m"]))
        widths = {}
        for col in root.iter("{%s}col" % NS["m"]):
            if truthy(col.get("customWidth")):
                for c in range(int(col.get("min")), int(col.get("max")) + 1):
                    widths[str(c - 1)] = float(col.get("width"))
        page = {}
        margins = root.find("m:pageMargins", NS)
        if margins is not None:
            for k in ("left", "right", "top", "bottom", "header", "footer"):
                page[k] = float(margins.get(k))
        setup = root.find("m:pageSetup", NS)
        if setup is not None:
            page.update(landscape=setup.get("orientation") == "landscape", scale=int(setup.get("scale", "100")),
                        copies=int(setup.get("copies", "1")), paperSize=int(setup.get("paperSize", "0")),
                        printerSettings=True)
        sheets.append({"name": s.get("name"), "cells": cells, "merged": merged, "columnWidths": widths,
                       "rows": rows, "page": page})
    return sheets


def read_office(path, workdir):
    csv_file = soffice(path, workdir, "csv:Text - txt - csv (StarCalc):44,34,76,1", os.path.join(workdir, "csv"))
    with open(csv_file, encoding="utf-8", newline="") as f:
        rows = [row for row in csv.reader(f)]
    xlsx_file = soffice(path, workdir, "xlsx:Calc MS Excel 2007 XML", os.path.join(workdir, "xlsx"))
    return {"reader": "office", "csv": rows, "sheets": read_xlsx(xlsx_file), "problems": []}


def main():
    mode, path = sys.argv[1], sys.argv[2]
    try:
        if mode == "xlrd":
            result = read_xlrd(path)
        elif mode == "office":
            result = read_office(path, sys.argv[3])
        elif mode == "stream":
            stream = workbook_stream(path)
            result = {"size": len(stream), "sha256": hashlib.sha256(stream).hexdigest()}
        else:
            raise ValueError("unknown mode " + mode)
    except Exception as e:  # the test shows what went wrong
        result = {"error": "%s: %s" % (type(e).__name__, e)}
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
