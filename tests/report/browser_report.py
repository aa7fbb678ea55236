#!/usr/bin/env python3
"""The report page used as a user uses it, in Chromium driven by Selenium.

Runs korvaten on a job with a REPORT line, opens the page and:
  - reads every figure of the summary and compares it with the console's;
  - clicks a cell of the map and lands on its line; follows a "; <-" link;
  - finds $hhhh, 0xhhhh (an address inside an instruction) and a name, and
    reads "not found" for a name the page lacks;
  - renames a routine and reads the new name in the listing, the references
    and the call graph; comments a line; marks ranges as code, data, text and
    a jump table; reads the panel's control-file lines;
  - reopens the page: the decisions are kept;
  - writes the panel's lines into a file, INCLUDEs it at the top of the
    control file, runs korvaten again, and opens the new page: in the same
    browser its panel keeps only the lines the page does not show yet; in a
    new browser, whose storage is empty, it shows the same names, the
    comment, and each marked range as the kind it was marked.

  browser_report.py --korvaten BIN --work DIR --control NAME --file PATH...
                    [--line TEXT...] --rename OLD NEW [--code ADDR]
                    [--data RANGE] [--text RANGE] [--table RANGE]

Chromium and chromedriver are found on PATH.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_report  # noqa: E402

from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402


class Browser:
    """A headless Chromium of its own profile: nothing kept from another run."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="korvaten-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or shutil.which("chromium-browser")
        for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--window-size=1200,900",
                     "--user-data-dir=" + self.profile):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        self.driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)


class Check:
    def __init__(self):
        self.failures = []

    def equal(self, what, got, want):
        if got != want:
            self.failures.append(f"{what}: {got!r}, expected {want!r}")


def run_korvaten(args, control):
    run = subprocess.run([os.path.abspath(args.korvaten), control], cwd=args.work, capture_output=True, text=True,
                         timeout=60)
    if run.returncode != 0:
        raise SystemExit(f"FAIL: korvaten exited {run.returncode}\n{run.stdout}")
    return run.stdout


def report_name(path):
    for line in open(path, errors="replace"):
        words = line.split(";")[0].split()
        if len(words) == 2 and words[0].upper() == "REPORT":
            return words[1]
    raise SystemExit("FAIL: no REPORT line")


def hash_of(d):
    return d.execute_script("return location.hash")


def check_figures(d, console, check):
    page = check_report.Page()
    page.figures = d.execute_script(
        "var f={};document.querySelectorAll('[data-f]').forEach(function(e){f[e.dataset.f]=e.textContent;});"
        "return f;")
    page.legend_text = {int(k): v for k, v in d.execute_script(
        "var l={};document.querySelectorAll('li[data-kind]').forEach(function(e){l[e.dataset.kind]=e.textContent;});"
        "return l;").items()}
    check_report.compare_figures(page, console, check.failures)


def check_links(d, check):
    # A cell of the map: its line is the target, and shown.
    cells = d.find_elements(By.CSS_SELECTOR, "#mapsvg a[href^='#a'] rect")
    cell = cells[len(cells) // 2]
    href = d.execute_script("return arguments[0].parentNode.getAttribute('href')", cell)[1:]
    d.execute_script("arguments[0].scrollIntoView({block:'center'})", cell)
    ActionChains(d).move_to_element(cell).click().perform()
    check.equal("the map cell's link", hash_of(d), "#" + href)
    check.equal("the line the map cell leads to is the target",
                d.execute_script("return document.querySelector(':target') === document.getElementById(arguments[0])",
                                 href), True)
    refs = d.find_elements(By.CSS_SELECTOR, "#src a.x")
    if not refs:
        check.failures.append("no '; <-' links in the listing")
        return
    ref = refs[len(refs) // 2]
    target = ref.get_attribute("href").split("#")[1]
    place = ref.text.split()[0]
    d.execute_script("arguments[0].scrollIntoView({block:'center'})", ref)
    ref.click()
    check.equal("a '; <-' link", hash_of(d), "#" + target)
    start = int(target[1:], 16)
    check.equal("the '; <-' link lands on the line that holds its place", start <= int(place, 16), True)


def find(d, text):
    box = d.find_element(By.ID, "findtext")
    box.clear()
    box.send_keys(text, Keys.ENTER)
    return hash_of(d), d.find_element(By.ID, "findmsg").text


def check_find(d, check, name):
    starts = d.execute_script("return [].map.call(document.querySelectorAll('#src > span[id]'),"
                              "function(e){return e.id;})")
    first = starts[0][1:]
    check.equal(f"Find ${first}", find(d, "$" + first), ("#a" + first, ""))
    # An address inside an instruction or data line: the line that holds it.
    wide = next(s for s, t in zip(starts, starts[1:]) if int(t[1:], 16) - int(s[1:], 16) >= 2)
    inside = int(wide[1:], 16) + 1
    check.equal(f"Find 0x{inside:04X}", find(d, f"0x{inside:04X}"), ("#" + wide, ""))
    check.equal(f"Find {inside:04x}", find(d, f"{inside:04x}"), ("#" + wide, ""))
    anchor = d.execute_script("var n=arguments[0],d=[].find.call(document.querySelectorAll('#src a.d'),"
                              "function(e){return e.textContent===n;});"
                              "return d&&d.id;", name)
    check.equal(f"Find {name}", find(d, name.lower())[0], "#" + str(anchor))
    check.equal("Find a name the page lacks", find(d, "NOSUCHNAMEHERE")[1], "not found")


def select_line(d, address):
    span = d.find_element(By.ID, "a" + address)
    d.execute_script("arguments[0].scrollIntoView({block:'center'});"
                     "arguments[0].dispatchEvent(new MouseEvent('click',{bubbles:true}))", span)


def shown_names(d, address):
    """The names the page shows for the address: its definition, the links to it, its graph node."""
    return d.execute_script("""var h=arguments[0],o={};var def=document.getElementById('L'+h);o.def=def&&def.textContent;
o.listing=[].map.call(document.querySelectorAll('#src a[href="#L'+h+'"]'),function(a){return a.textContent;});
o.refs=[].map.call(document.querySelectorAll('dl.refs a[href="#L'+h+'"]'),function(a){return a.textContent;});
o.graph=[].map.call(document.querySelectorAll('#graphsvg a[data-a="'+h+'"] text'),function(t){return t.textContent;});
return o;""", address)


def decide(d, args, check):
    """Makes the decisions; returns the panel's lines and the address renamed."""
    old, new = args.rename
    address = d.execute_script("var n=arguments[0],d=[].find.call(document.querySelectorAll('#src a.d'),"
                               "function(e){return e.textContent===n;});"
                               "return d&&d.id.slice(1);", old)
    if not address:
        raise SystemExit(f"FAIL: the page defines no {old}")
    before = shown_names(d, address)
    select_line(d, address)
    d.find_element(By.TAG_NAME, "body").send_keys("n")
    box = d.find_element(By.ID, "newname")
    check.equal("the name field after n", d.switch_to.active_element == box, True)
    box.clear()
    box.send_keys(new, Keys.ENTER)
    after = shown_names(d, address)
    check.equal("the renamed definition", after["def"], new)
    for where in ("listing", "refs", "graph"):
        if not before[where]:
            check.failures.append(f"{old} shows in no {where} to rename")
        check.equal(f"the names in the {where} after the rename", after[where], [new] * len(before[where]))
    d.find_element(By.TAG_NAME, "body").send_keys(";")
    d.find_element(By.ID, "newcomment").send_keys("Chosen in the page.", Keys.ENTER)
    marks = [(args.code, "c"), (args.data, "d"), (args.text, "t"), (args.table, "j")]
    for where, key in marks:
        if not where:
            continue
        field = d.find_element(By.ID, "range")
        field.clear()
        field.send_keys(where)
        d.find_element(By.ID, "mcode" if key == "c" else {"d": "mdata", "t": "mtext", "j": "mtable"}[key]).click()
    lines = d.find_element(By.ID, "ctl").get_attribute("value")
    # Copy selects the lines whole for the clipboard.
    d.find_element(By.ID, "copy").click()
    check.equal("the lines Copy selects", d.execute_script(
        "var t=document.getElementById('ctl');return t.value.substring(t.selectionStart,t.selectionEnd)"), lines)
    check.equal("what Copy says", d.find_element(By.ID, "workmsg").text, "copied")
    return lines, address


def expected_lines(args, address, ascii_on):
    want = [f"LABEL {address} {args.rename[1]}", f"COMMENT {address} Chosen in the page."]
    span = lambda r: [int(x, 16) for x in (r.split("-") + r.split("-"))[:2]]  # noqa: E731
    if args.code:
        want.append(f"CODE {span(args.code)[0]:04X}")
    if args.data:
        a, b = span(args.data)
        want.append(f"DATA {a:04X} {b - a + 1:04X}")
    if args.text:
        a, b = span(args.text)
        want.append(f"DATA {a:04X} {b - a + 1:04X}")
        if not ascii_on:
            want.insert(0, "ASCII")
    if args.table:
        a, b = span(args.table)
        want.append(f"JUMPTABLE {a:04X} {max(1, (b - a + 1) // 2):04X}")
    return "\n".join(want) + "\n"


def kind_of_line(d, address):
    """What the lines that hold the address are: code, data, text or table words."""
    text = d.execute_script("""var a=parseInt(arguments[0],16),best=null;
[].forEach.call(document.querySelectorAll('#src > span[id]'),function(s){var b=parseInt(s.id.slice(1),16);
if(b<=a&&(!best||b>parseInt(best.id.slice(1),16)))best=s;});return best&&best.textContent;""", address)
    if text is None:
        return None
    for line in text.split("\n"):
        words = [w for w in line.split(";")[0].split() if not w.endswith(":")]
        if words:
            return {".byte": "data", ".ascii": "text", ".word": "table"}.get(words[0], "code")
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--korvaten", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--control", required=True)
    ap.add_argument("--file", nargs="+", required=True)
    ap.add_argument("--line", nargs="*", default=[])
    ap.add_argument("--rename", nargs=2, required=True)
    ap.add_argument("--code")
    ap.add_argument("--data")
    ap.add_argument("--text")
    ap.add_argument("--table")
    ap.add_argument("--skip-missing", action="store_true", help="exit 77 when a file is missing")
    args = ap.parse_args()
    control = check_report.prepare_job(args)
    if control is None:
        return 77
    console = run_korvaten(args, args.control)
    page = "file://" + os.path.abspath(os.path.join(args.work, report_name(control)))
    ascii_on = "ASCII" in [w.strip().upper() for w in open(control, errors="replace")] or "ASCII" in args.line
    check = Check()
    browser = Browser()
    try:
        d = browser.driver
        d.get(page)
        check_figures(d, console, check)
        check_links(d, check)
        check_find(d, check, args.rename[0])
        lines, address = decide(d, args, check)
        check.equal("the panel's lines", lines, expected_lines(args, address, ascii_on))
        d.get(page)
        check.equal("the decisions after the page is opened again", shown_names(d, address)["def"], args.rename[1])
        check.equal("the panel's lines after the page is opened again",
                    d.find_element(By.ID, "ctl").get_attribute("value"), lines)
        # The lines in an include file, read before the control file's own.
        with open(os.path.join(args.work, "decided.ctl"), "w") as out:
            out.write(lines)
        original = open(control).read()
        with open(control, "w") as out:
            out.write("INCLUDE decided.ctl\n" + original)
        run_korvaten(args, args.control)
        # The same browser: what the new page shows leaves the panel.
        d.get(page)
        # (ASCII, once the job has it, is no line to add either.)
        left = "".join(line + "\n" for line in lines.splitlines()
                       if not line.startswith(("LABEL ", "COMMENT ")) and line != "ASCII")
        check.equal("the panel once the page shows the names and comment", d.find_element(By.ID, "ctl")
                    .get_attribute("value"), left)
    finally:
        browser.close()

    browser = Browser()
    try:
        d = browser.driver
        d.get(page)
        check.equal("the panel of the new page", d.find_element(By.ID, "ctl").get_attribute("value"), "")
        names = shown_names(d, address)
        check.equal("the new page's definition", names["def"], args.rename[1])
        for where in ("listing", "refs", "graph"):
            if any(n != args.rename[1] for n in names[where]):
                check.failures.append(f"the new page's {where} shows {names[where]}")
        text = d.execute_script("return document.getElementById('a'+arguments[0]).textContent", address)
        check.equal("the comment in the new page", "; Chosen in the page." in text, True)
        for where, kind in ((args.code, "code"), (args.data, "data"), (args.text, "text"), (args.table, "table")):
            if where:
                start = where.split("-")[0].upper().rjust(4, "0")
                check.equal(f"the lines at {start} in the new page", kind_of_line(d, start), kind)
    finally:
        browser.close()
    if check.failures:
        for f in check.failures:
            print("FAIL:", f)
        return 1
    print(f"ok: the page's figures, links and find; {len(lines.splitlines())} lines decided and read back")
    return 0


if __name__ == "__main__":
    sys.exit(main())
