#!/usr/bin/env python3
"""The command line of vrn21 run as a script runs it: no display, data on standard output,
one line per message on standard error, the exit codes of the README. CSV files are read
back with Python's csv module, as another program reads them.

    VRN21=... DATAGEN=... python3 test_commands.py
"""

import csv
import io
import json
import os
import sqlite3
import subprocess
import tempfile
import unittest

VRN21 = os.environ["VRN21"]
DATAGEN = os.environ["DATAGEN"]

BOM = b"\xef\xbb\xbf"


def environment(extra=None):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "VARNEL_MODULE_DIR")}
    env["VARNEL_BUSY_WAIT_MS"] = "200"
    env.update(extra or {})
    return env


class Run:
    def __init__(self, done):
        self.code = done.returncode
        self.out = done.stdout
        self.err = done.stderr.decode("utf-8")
        self.lines = self.err.splitlines()


def vrn21(*args, cwd, stdin=None, env=None):
    done = subprocess.run([VRN21, *args], cwd=cwd, input=stdin, capture_output=True,
                          env=environment(env), timeout=120)
    return Run(done)


def rows_of(data):
    """The rows of CSV bytes, as Python's csv module reads them (the mark taken off)."""
    text = data.decode("utf-8-sig")
    return list(csv.reader(io.StringIO(text, newline="")))


PAYMENTS = [
    {"PMT-Date": "01-05-2026", "PMT-PayeeName": "Zoë Adams", "PMT-SupportFor": "Liam Adams",
     "PMT-TransAmt": 125.5, "PMT-PmtAmt": 125.5, "PMT-PmtArrChkBox": 1, "PMT-SortDate": 20260105,
     "PMT-Doc": "by check, \"#12\"\nsecond line"},
    {"PMT-Date": "02-05-2026", "PMT-PayeeName": "Zoë Adams", "PMT-SupportFor": "Liam Adams",
     "PMT-TransAmt": 40, "PMT-PmtArrChkBox": 2, "PMT-SortDate": 20260205},
    {"PMT-Date": "03-  -2026", "PMT-PayeeName": "Part Dated", "PMT-TransAmt": 0.1,
     "PMT-PmtArrChkBox": 0, "PMT-SortDate": 20260300},
    {"PMT-PayeeName": "No Date", "PMT-TransAmt": 1234567.89, "PMT-PmtArrChkBox": 1},
]

CASES = [
    {"CPR Child Name": "Liam Adams", "CPR Payee Name": "Zoë Adams", "CPR Case Number": "CV-1, A",
     "CPR Payment Amount": 125.5, "CPR Order Date": "01-05-2026", "CPR Pmt Freq": 1,
     "CPR Child SSN": "900-12-3456", "CPR Health Insurance": 2},
]


class Folder(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="varnel-cli-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def make(self, name, card, records):
        source = self.path(name + ".json")
        with open(source, "w", encoding="utf-8") as f:
            json.dump(records, f)
        subprocess.run([DATAGEN, "json", card, source, self.path(name)], check=True,
                       capture_output=True)
        return name

    def write(self, name, text):
        with open(self.path(name), "w", encoding="utf-8", newline="") as f:
            f.write(text)
        return name

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_vrn21(self, *args, **kw):
        return vrn21(*args, cwd=self.dir, **kw)

    def assertOwnLines(self, run, count=None):
        """Standard error holds the program's own lines only, one message each."""
        for line in run.lines:
            self.assertTrue(line.startswith("vrn21: "), run.err)
        if count is not None:
            self.assertEqual(len(run.lines), count, run.err)


class HelpAndVersion(Folder):
    def test_help_names_every_command_and_exit_code(self):
        run = self.run_vrn21("--help")
        self.assertEqual(run.code, 0)
        self.assertEqual(run.err, "")
        text = run.out.decode()
        for command in ("report", "export", "import"):
            self.assertIn("\n  " + command + " ", text)
        for code in (0, 64, 65, 66, 73, 75):
            self.assertRegex(text, r"\n  %d +\w" % code)
        self.assertEqual(self.run_vrn21("-h").out, run.out)

    def test_each_command_has_its_help_and_the_version_is_told(self):
        for command in ("report", "export", "import"):
            run = self.run_vrn21(command, "--help")
            self.assertEqual(run.code, 0, command)
            self.assertTrue(run.out.decode().startswith("Usage: vrn21 " + command), command)
            self.assertEqual(run.err, "")
        run = self.run_vrn21("--version")
        self.assertEqual((run.code, run.out, run.err), (0, b"vrn21 2.0\n", ""))

    def test_the_windows_without_a_display_say_so_in_one_line(self):
        run = self.run_vrn21()
        self.assertEqual(run.code, 69)
        self.assertOwnLines(run, 1)
        self.assertIn("no display", run.err)
        # A script needs nobody to see the windows: it runs on the offscreen platform.
        self.write("s.txt", "menu Exit\n")
        run = self.run_vrn21("--script", "s.txt", "--transcript", "t.jsonl",
                             env={"VARNEL_SOUND": "silent", "HOME": self.dir})
        self.assertEqual((run.code, run.err), (0, ""))
        self.assertIn(b'"ev":"exit"', self.read("t.jsonl"))


class Usage(Folder):
    def test_wrong_usage_is_64_with_one_line(self):
        self.make("p.PMT", "PMT", PAYMENTS)
        for args in (["export", "p.PMT"], ["export", "p.PMT", "--csv", "-", "--cvs", "x"],
                     ["export", "p.PMT", "p.PMT", "--csv", "-"], ["export", "--csv"],
                     ["import", "p.PMT"], ["import", "p.PMT", "a.csv", "--dry-run=yes"],
                     ["export", "p.PMT", "--csv", "a", "--csv", "b"]):
            run = self.run_vrn21(*args)
            self.assertEqual(run.code, 64, args)
            self.assertOwnLines(run, 1)
            self.assertIn("--help", run.err)
            self.assertEqual(run.out, b"")


class Export(Folder):
    def test_a_payment_file_as_a_csv_reader_reads_it(self):
        self.make("p.PMT", "PMT", PAYMENTS)
        run = self.run_vrn21("export", "p.PMT", "--csv", "-")
        self.assertEqual(run.code, 0, run.err)
        self.assertEqual(run.err, "")
        self.assertFalse(run.out.startswith(BOM), "standard output carries no mark")
        rows = [r[1:] for r in rows_of(run.out)]
        self.assertEqual([r[0] for r in rows_of(run.out)], ["Kind"] + ["entry"] * 4,
                         "the program's CSV rules: every record an entry")
        self.assertEqual(rows[0], ["PMT-Date", "PMT-PmtAmt", "PMT-TransAmt", "PMT-Doc",
                                   "PMT-PmtArrChkBox", "PMT-PayeeName", "PMT-SupportFor",
                                   "PMT-SortDate", "PMT-MM", "PMT-DD", "PMT-YYYY"])
        self.assertEqual(rows[1][:7], ["2026-01-05", "125.50", "125.50",
                                       "by check, \"#12\"\nsecond line", "Payment", "Zoë Adams",
                                       "Liam Adams"])
        self.assertEqual(rows[2][:5], ["2026-02-05", "0.00", "40.00", "", "Arrears"])
        self.assertEqual(rows[3][0], "03-  -2026", "a date typed in part stays as typed")
        self.assertEqual(rows[3][2], "0.10")
        self.assertEqual(rows[3][4], "", "a record of neither kind")
        self.assertEqual(rows[4][0], "", "a date never typed is empty")
        self.assertEqual(rows[4][2], "1234567.89")
        self.assertEqual(len(rows), 5)
        self.assertTrue(all(len(r) == 11 for r in rows))
        self.assertIn(b"\r\n", run.out)

    def test_a_file_starts_with_the_mark_and_holds_what_standard_output_gets(self):
        self.make("p.PMT", "PMT", PAYMENTS)
        to_stdout = self.run_vrn21("export", "p.PMT", "--csv", "-").out
        run = self.run_vrn21("export", "p.PMT", "--csv", "out.csv")
        self.assertEqual((run.code, run.out, run.err), (0, b"", ""))
        self.assertEqual(self.read("out.csv"), BOM + to_stdout)

    def test_a_case_file_with_its_choices_and_masks(self):
        self.make("c.CPR", "CPR", CASES)
        rows = rows_of(self.run_vrn21("export", "c.CPR", "--csv", "-").out)
        header, row = rows
        self.assertEqual(header[:2], ["Kind", "CPR Child Name"])
        cell = dict(zip(header, row))
        self.assertEqual(cell["CPR Case Number"], "CV-1, A")
        self.assertEqual(cell["CPR Order Date"], "2026-01-05")
        self.assertEqual(cell["CPR Payment Amount"], "125.50")
        self.assertEqual(cell["CPR Pmt Freq"], "Monthly")
        self.assertEqual(cell["CPR Health Insurance"], "NOT Provided")
        self.assertEqual(cell["CPR Child SSN"], "900-12-3456")
        self.assertEqual(cell["CPR Payee SSN"], "", "a mask never typed in is empty")


class Outputs(Folder):
    def test_never_through_a_link_and_never_over_a_varnel_file(self):
        self.make("p.PMT", "PMT", PAYMENTS)
        self.write("victim.txt", "keep me")
        os.symlink("victim.txt", self.path("out.csv"))
        run = self.run_vrn21("export", "p.PMT", "--csv", "out.csv")
        self.assertEqual(run.code, 0, run.err)
        self.assertEqual(self.read("victim.txt"), b"keep me")
        self.assertFalse(os.path.islink(self.path("out.csv")))
        self.make("other.PMT", "PMT", PAYMENTS[:1])
        before = self.read("other.PMT")
        for target in ("other.PMT", "p.PMT"):
            run = self.run_vrn21("export", "p.PMT", "--csv", target)
            self.assertEqual(run.code, 73, target)
            self.assertOwnLines(run, 1)
        self.assertEqual(self.read("other.PMT"), before)

    def test_an_output_that_cannot_be_written_is_73_and_leaves_nothing(self):
        self.make("p.PMT", "PMT", PAYMENTS)
        run = self.run_vrn21("export", "p.PMT", "--csv", "no/such/folder/out.csv")
        self.assertEqual(run.code, 73)
        self.assertOwnLines(run, 1)
        os.mkdir(self.path("folder"))
        self.assertEqual(self.run_vrn21("export", "p.PMT", "--csv", "folder").code, 73)

    def test_a_file_busy_elsewhere_is_75_and_the_old_output_stays(self):
        self.make("p.PMT", "PMT", PAYMENTS)
        self.write("out.csv", "old")
        db = sqlite3.connect(self.path("p.PMT"), isolation_level=None)
        db.execute("BEGIN EXCLUSIVE")
        try:
            run = self.run_vrn21("export", "p.PMT", "--csv", "out.csv")
        finally:
            db.execute("ROLLBACK")
            db.close()
        self.assertEqual(run.code, 75, run.err)
        self.assertOwnLines(run, 1)
        self.assertEqual(self.read("out.csv"), b"old")
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ["out.csv", "p.PMT", "p.PMT.json"], "no temporary file is left")


class Inputs(Folder):
    def test_missing_wrong_kind_and_no_varnel_file(self):
        self.make("c.CPR", "CPR", CASES)
        self.write("text.PMT", "not a database")
        cases = [(["export", "missing.PMT", "--csv", "-"], 66, "does not exist"),
                 (["export", "text.PMT", "--csv", "-"], 65, "not a Varnel file"),
                 (["import", "c.CPR", "in.csv"], 66, "in.csv does not exist"),
                 ]
        self.write("in.csv", "date,payee,child,kind,amount\n")
        cases.append((["import", "c.CPR", "in.csv"], 65, "case file, not a payment file"))
        for args, code, words in cases:
            if args[-1] == "in.csv" and code == 66:
                os.rename(self.path("in.csv"), self.path("in.csv.away"))
            run = self.run_vrn21(*args)
            if args[-1] == "in.csv" and code == 66:
                os.rename(self.path("in.csv.away"), self.path("in.csv"))
            self.assertEqual(run.code, code, (args, run.err))
            self.assertOwnLines(run, 1)
            self.assertIn(words, run.err)
            self.assertEqual(run.out, b"")


IMPORT_HEADER = "amount,kind,date,payee,child,note\r\n"  # any order
GOOD = [
    "125.50,Payment,12/15/2025,Zoë Adams,Liam Adams,\"by check, #12\"\r\n",
    "40,arrears,2025-12-01,Zoë Adams,Liam Adams,\r\n",
    "125.50,Payment,12/15/2025,Zoë Adams,Liam Adams,\"by check, #12\"\r\n",  # the same again
    "0.5,Payment,01-02-2026,Ann Brown,Ava Brown,\"two\r\nlines\"\r\n",
]
BAD = [
    ("125.5,Payment,02-30-2025,X,Y,\r\n", "no date of the calendar"),
    ("12.345,Payment,01-01-2025,X,Y,\r\n", "2 after it"),
    ("-5,Payment,01-01-2025,X,Y,\r\n", "negative"),
    ("5,Pay,01-01-2025,X,Y,\r\n", "neither Payment nor Arrears"),
    ("5,Payment,01-01-2025,%s,Y,\r\n" % ("N" * 31), "31 characters"),
    ("5,Payment,,X,Y\r\n", "5 fields"),
]


class Import(Folder):
    def export_rows(self, name="p.PMT"):
        """The exported records, without the Kind column."""
        run = self.run_vrn21("export", name, "--csv", "-")
        self.assertEqual(run.code, 0, run.err)
        return [r[1:] for r in rows_of(run.out)]

    def setUp(self):
        super().setUp()
        self.make("p.PMT", "PMT", PAYMENTS[:2])

    def test_bad_lines_are_each_told_and_nothing_is_written(self):
        lines = [GOOD[0], BAD[0][0], GOOD[1], *(b for b, _ in BAD[1:])]
        self.write("in.csv", IMPORT_HEADER + "".join(lines))
        before = self.read("p.PMT")
        for dry in ([], ["--dry-run"]):
            run = self.run_vrn21("import", "p.PMT", "in.csv", *dry)
            self.assertEqual(run.code, 65, run.err)
            self.assertOwnLines(run, len(BAD) + 1)
            numbers = [3, 5, 6, 7, 8, 9]
            for (_, words), line, number in zip(BAD, run.lines, numbers):
                self.assertIn("in.csv line %d: " % number, line)
                self.assertIn(words, line)
            self.assertIn("nothing was written", run.lines[-1])
            self.assertEqual(self.read("p.PMT"), before)

    def test_skip_bad_writes_exactly_the_good_lines_in_date_order(self):
        self.write("in.csv", IMPORT_HEADER + BAD[0][0] + "".join(GOOD) + BAD[3][0])
        before = self.export_rows()
        run = self.run_vrn21("import", "p.PMT", "in.csv", "--skip-bad", "--dry-run")
        self.assertEqual(run.code, 0, run.err)
        self.assertEqual(self.export_rows(), before, "a dry run writes nothing")
        run = self.run_vrn21("import", "p.PMT", "in.csv", "--skip-bad")
        self.assertEqual(run.code, 0, run.err)
        self.assertEqual(len(run.lines), 3, run.err)
        self.assertIn("4 payments imported into p.PMT; 2 lines left out", run.lines[-1])
        rows = self.export_rows()
        self.assertEqual(len(rows), len(before) + 4)
        dates = [r[0] for r in rows[1:]]
        self.assertEqual(dates, ["2025-12-01", "2025-12-15", "2025-12-15", "2026-01-02",
                                 "2026-01-05", "2026-02-05"], "the file is kept in date order")
        by_date = {r[0]: r for r in rows[1:]}
        self.assertEqual(by_date["2025-12-15"][1:8], ["125.50", "125.50", "by check, #12",
                                                      "Payment", "Zoë Adams", "Liam Adams",
                                                      "20251215"])
        self.assertEqual(by_date["2025-12-01"][4], "Arrears")
        self.assertEqual(by_date["2026-01-02"][3], "two\nlines")
        self.assertEqual(by_date["2026-01-02"][8:], ["1", "2", "2026"])

    def test_a_second_import_is_told_and_adds_nothing(self):
        self.write("in.csv", IMPORT_HEADER + "".join(GOOD))
        self.assertEqual(self.run_vrn21("import", "p.PMT", "in.csv").code, 0)
        after_first = self.read("p.PMT")
        run = self.run_vrn21("import", "p.PMT", "in.csv")
        self.assertEqual(run.code, 65)
        self.assertOwnLines(run, 1)
        self.assertIn("every line of in.csv is in p.PMT already", run.err)
        self.assertIn("imported from in.csv, line 2, on ", run.err)
        self.assertEqual(self.read("p.PMT"), after_first)
        # The same lines and one more, from standard input: the new one alone goes in.
        more = "7.00,Payment,03-03-2026,New Payee,New Child,\r\n"
        run = self.run_vrn21("import", "p.PMT", "-", "--skip-bad",
                             stdin=(IMPORT_HEADER + "".join(GOOD) + more).encode())
        self.assertEqual(run.code, 0, run.err)
        self.assertIn("1 payment imported", run.lines[-1])
        self.assertEqual(len(run.lines), len(GOOD) + 1)
        for line in run.lines[:-1]:
            self.assertIn("already in p.PMT (imported from in.csv", line)
        self.assertEqual(len(self.export_rows()), 1 + 2 + len(GOOD) + 1)

    def test_a_header_that_cannot_be_used_is_65(self):
        for header, words in (("date,payee,child,kind\r\n", "amount is missing"),
                              ("date,payee,child,kind,amount,ammount\r\n", "\"ammount\" is not known"),
                              ("", "no header row")):
            self.write("in.csv", header)
            run = self.run_vrn21("import", "p.PMT", "in.csv")
            self.assertEqual(run.code, 65, header)
            self.assertOwnLines(run, 1)
            self.assertIn(words, run.err)
        self.write("in.csv", IMPORT_HEADER)
        run = self.run_vrn21("import", "p.PMT", "in.csv")
        self.assertEqual(run.code, 0)
        self.assertIn("holds no payments", run.err)


def pdf_text(path):
    return subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, check=True,
                          text=True).stdout


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, check=True, text=True).stdout
    return int(next(l for l in info.splitlines() if l.startswith("Pages:")).split()[1])


def money(text):
    """A printed amount ("13,111.96") as a number."""
    return float(text.replace(",", ""))


STATEMENT_CASES = [
    {"CPR Child Name": "Adams, Ava", "CPR Payee Name": "Adams, John", "CPR Case Number": "CV-7",
     "CPR Payment Amount": 100, "CPR Order Date": "01-15-2024", "CPR Pmt Freq": 1,
     "CPR Recipient Name": "Adams, Mary"},
    {"CPR Child Name": "Brown, Ben", "CPR Payee Name": "Brown, Bob", "CPR Case Number": "CV-8",
     "CPR Payment Amount": 50, "CPR Order Date": "02-01-2024", "CPR Pmt Freq": 2},
]
STATEMENT_PAYMENTS = (
    "date,payee,child,kind,amount,note\r\n"
    "2024-01-20,\"Adams, John\",\"Adams, Ava\",Payment,100,\r\n"
    "2024-03-01,\"Adams, John\",\"Adams, Ava\",Payment,150.50,\r\n"
    "2024-03-10,\"Adams, John\",\"Adams, Ava\",Arrears,40,\r\n"
    "2024-02-10,\"Brown, Bob\",\"Brown, Ben\",Payment,50,\r\n")


class Reports(Folder):
    """Each report printed from the windows (the automation driver, offscreen) and by the
    command line without a display: the same pages, the same text on them."""

    def setUp(self):
        super().setUp()
        subprocess.run([DATAGEN, "payments", "300", self.path("p.PMT")], check=True,
                       capture_output=True)
        subprocess.run([DATAGEN, "cases", "70", self.path("c.CPR")], check=True,
                       capture_output=True)

    def windows_print(self, script):
        self.write("script.txt", script + "menu Exit\n")
        env = environment({"QT_QPA_PLATFORM": "offscreen", "VARNEL_SOUND": "silent",
                           "HOME": self.dir})
        done = subprocess.run([VRN21, "--script", "script.txt", "--transcript", "t.jsonl"],
                              cwd=self.dir, env=env, capture_output=True, timeout=300)
        self.assertEqual(done.returncode, 0, self.read("t.jsonl").decode()[-2000:])
        self.assertEqual(done.stderr, b"", "Qt's own lines stay off standard error")

    def assertSamePages(self, script, args):
        self.windows_print(script)
        run = self.run_vrn21("report", *args, "--pdf", "cli.pdf")
        self.assertEqual((run.code, run.err), (0, ""), args)
        self.assertGreater(pdf_pages(self.path("win.pdf")), 0)
        self.assertEqual(pdf_pages(self.path("cli.pdf")), pdf_pages(self.path("win.pdf")), args)
        self.assertEqual(pdf_text(self.path("cli.pdf")), pdf_text(self.path("win.pdf")), args)
        return pdf_text(self.path("cli.pdf"))

    def test_payment_report_grand_totals(self):
        text = self.assertSamePages(
            "menu \"Payment Reports\"\nfile p.PMT\nchoose R-Opt-DRCF 2\nclick R-Opt-ContBtn\n"
            "click R-PMTV-PrtGTRptBtn\nprint win.pdf\nclick R-PMTV-ExitBtn\n"
            "click R-Opt-ExitBtn\n", ["payments", "p.PMT"])
        self.assertGreater(pdf_pages(self.path("cli.pdf")), 5)
        # The CSV's rows are the printed lines; its totals those printed.
        run = self.run_vrn21("report", "payments", "p.PMT", "--csv", "-")
        rows = rows_of(run.out)
        self.assertEqual(rows[0], ["Kind", "Trans. Date", "Payee Name", "Arrears", "Payments"])
        entries = [r for r in rows[1:] if r[0] == "entry"]
        total = [r for r in rows[1:] if r[0] == "total"]
        self.assertEqual(len(entries), 300)
        self.assertEqual(len(total), 1)
        self.assertRegex(entries[0][1], r"^\d{4}-\d\d-\d\d$")
        for column in (3, 4):
            self.assertAlmostEqual(sum(float(r[column]) for r in entries), float(total[0][column]),
                                   places=2)
        printed = [l for l in text.splitlines() if "GRAND TOTALS:" in l][0].split()
        self.assertEqual([money(printed[-2]), money(printed[-1])],
                         [float(total[0][3]), float(total[0][4])])

    def test_payment_report_of_a_range_with_subtotals(self):
        self.assertSamePages(
            "menu \"Payment Reports\"\nfile p.PMT\nchoose R-Opt-DRCF 1\n"
            "type R-Opt-FromDt 01011995\ntype R-Opt-ToDt 12311996\nclick R-Opt-ContBtn\n"
            "click R-PMTDRV-PSTGTRptBtn\nprint win.pdf\nclick R-PMTDRV-ExitBtn\n"
            "click R-Opt-ExitBtn\n",
            ["payments", "--from", "1995-01-01", "--to", "12/31/1996", "--subtotals", "p.PMT"])
        rows = rows_of(self.run_vrn21("report", "payments", "--from", "01-01-1995", "--to",
                                      "12-31-1996", "--subtotals", "p.PMT", "--csv", "-").out)
        years = [r[5] for r in rows[1:] if r[0] == "subtotal"]
        self.assertEqual(years, ["1995", "1996"])
        self.assertTrue(all("1995" <= r[1][:4] <= "1996" for r in rows[1:] if r[0] == "entry"))

    def test_arrears_report(self):
        self.assertSamePages(
            "menu \"Arrears Reports\"\nfile p.PMT\nchoose R-Opt-DRCF 2\nclick R-Opt-ContBtn\n"
            "click R-CF-PMTVPrtSGTRptBtn\nprint win.pdf\nclick R-CF-ARRVExitBtn\n"
            "click R-Opt-ExitBtn\n", ["arrears", "--subtotals", "p.PMT"])

    def test_child_information_report(self):
        self.assertSamePages(
            "menu \"Child Information Report\"\nfile c.CPR\nclick R-CI-PrtEntireFile\n"
            "print win.pdf\nclick R-CI-ExitBtn\n", ["child", "c.CPR"])
        rows = rows_of(self.run_vrn21("report", "child", "c.CPR", "--csv", "-").out)
        self.assertEqual(rows[0], ["Kind", "Name", "SSN", "Case #", "Support Amt.", "Frequency"])
        self.assertEqual(len(rows), 71)
        cases = {r["CPR Case Number"] for r in csv.DictReader(io.StringIO(
            self.run_vrn21("export", "c.CPR", "--csv", "-").out.decode(), newline=""))}
        self.assertEqual({r[3] for r in rows[1:]}, cases)

    def test_payee_labels_of_a_custom_list(self):
        # Three records' names put on the list in the windows; the same names for --names.
        self.windows_print(
            "menu \"Payee Mailing Labels\"\nfile c.CPR\nchoose R-MLO-Options 1\n"
            "click R-MLO-ContBtn\nclick R-PCML-BOFBtn\nclick R-PCML-Add2PrtLstBtn\n"
            "click R-PCML-NextBtn\nclick R-PCML-Add2PrtLstBtn\nclick R-PCML-NextBtn\n"
            "click R-PCML-Add2PrtLstBtn\ndump R-CustomMailLbl\nclick R-PCML-PrintLabelsBtn\n"
            "print win.pdf\nclick R-PCML-ExitBtn\nclick R-MLO-ExitBtn\n")
        events = [json.loads(l) for l in self.read("t.jsonl").decode().splitlines()]
        names = [e for e in events if e.get("ev") == "dump"][-1]["values"]["R-PCML-PrtList"]
        names = [n for n in names if n]
        self.assertEqual(len(names), 3)
        self.write("names.txt", "\n".join(reversed(names)) + "\n")
        run = self.run_vrn21("report", "payee-labels", "--names", "names.txt", "c.CPR",
                             "--pdf", "cli.pdf")
        self.assertEqual((run.code, run.err), (0, ""))
        self.assertEqual(pdf_text(self.path("cli.pdf")), pdf_text(self.path("win.pdf")))
        self.assertEqual(pdf_pages(self.path("cli.pdf")), 1)
        rows = rows_of(self.run_vrn21("report", "payee-labels", "--names", "names.txt", "c.CPR",
                                      "--csv", "-").out)
        self.assertEqual([r[1] for r in rows[1:]], names, "labels in the list's order")
        self.assertEqual(rows[0], ["Kind", "Line 1", "Line 2", "Line 3"])

    def test_statement_of_account(self):
        self.make("s.CPR", "CPR", STATEMENT_CASES)
        subprocess.run([DATAGEN, "payments", "0", self.path("s.PMT")], check=True,
                       capture_output=True)
        self.write("s.csv", STATEMENT_PAYMENTS)
        self.assertEqual(self.run_vrn21("import", "s.PMT", "s.csv").code, 0)
        self.assertSamePages(
            "menu \"Statement of Account\"\nfile s.CPR\ntype STC-Find \"adams\"\n"
            "click STC-FindBtn\nclick STC-ContBtn\nfile s.PMT\ntype STT-Date 03312024\n"
            "click STT-ContBtn\nclick STV-PrintBtn\nprint win.pdf\nclick STV-ExitBtn\n",
            ["statement", "--payments", "s.PMT", "--case", "cv-7", "--through", "2024-03-31",
             "s.CPR"])
        run = self.run_vrn21("report", "statement", "--payments", "s.PMT", "--case", "CV-7",
                             "--through", "03-31-2024", "s.CPR", "--csv", "out.csv")
        self.assertEqual((run.code, run.err), (0, ""))
        rows = rows_of(self.read("out.csv"))
        self.assertTrue(self.read("out.csv").startswith(BOM))
        header, last = rows[0], rows[-1]
        self.assertEqual(header[:3], ["Kind", "Case Number", "Date"])
        total = dict(zip(header, last))
        self.assertEqual((total["Kind"], total["Date"]), ("total", "2024-03-31"))
        self.assertEqual((total["Due"], total["Paid"]), ("300.00", "250.50"))


    def test_statement_with_interest_leaves_the_case_file_as_it_is(self):
        self.make("s.CPR", "CPR", STATEMENT_CASES)
        subprocess.run([DATAGEN, "payments", "0", self.path("s.PMT")], check=True,
                       capture_output=True)
        self.write("s.csv", STATEMENT_PAYMENTS)
        self.assertEqual(self.run_vrn21("import", "s.PMT", "s.csv").code, 0)
        before = self.read("s.CPR")
        args = ["report", "statement", "--payments", "s.PMT", "--case", "CV-7", "--through",
                "2025-12-31", "s.CPR", "--csv", "-"]
        plain = self.run_vrn21(*args)
        self.assertEqual(self.run_vrn21(*args, "--interest", "none").out, plain.out)
        run = self.run_vrn21(*args, "--interest", "California")
        self.assertEqual((run.code, run.err), (0, ""))
        self.assertNotEqual(run.out, plain.out)
        self.assertIn("Interest", rows_of(run.out)[0])
        self.assertEqual(self.read("s.CPR"), before, "the case keeps its own terms")
        self.write("bad.json", "{not json")
        for rules, code in (("bogus", 64), ("bad.json", 65), ("missing.json", 66)):
            run = self.run_vrn21(*args, "--interest", rules)
            self.assertEqual(run.code, code, (rules, run.err))
            self.assertOwnLines(run, 1)


class ReportRefusals(Folder):
    def setUp(self):
        super().setUp()
        self.make("p.PMT", "PMT", PAYMENTS)
        self.make("c.CPR", "CPR", CASES)

    def test_each_refusal_with_its_code_and_its_line(self):
        cases = [
            (["report", "payments", "--from", "02-01-2026", "--to", "01-01-2026", "p.PMT",
              "--csv", "-"], 64, "To date is greater than From date."),
            (["report", "payments", "--from", "02-01-2026", "p.PMT", "--csv", "-"], 64,
             "Please enter a valid To date."),
            (["report", "payments", "--from", "02-30-2026", "--to", "03-01-2026", "p.PMT",
              "--csv", "-"], 64, "is no date of the calendar"),
            (["report", "ledger", "p.PMT", "--csv", "-"], 64, "there is no report ledger"),
            (["report", "child", "--subtotals", "c.CPR", "--csv", "-"], 64,
             "--subtotals is for the payments and arrears reports"),
            (["report", "payments", "p.PMT"], 64, "--pdf PATH or --csv PATH|- is missing"),
            (["report", "payments", "p.PMT", "--pdf", "r", "--csv", "./r"], 64, "the same file"),
            (["report", "payments", "c.CPR", "--csv", "-"], 65,
             "This is a case file, not a payment file."),
            (["report", "child", "p.PMT", "--csv", "-"], 65,
             "This is a payment file, not a case file."),
            (["report", "statement", "--payments", "p.PMT", "--case", "NONE", "c.CPR", "--csv",
              "-"], 65, "c.CPR holds no case numbered NONE."),
            (["report", "payments", "missing.PMT", "--csv", "-"], 66, "does not exist"),
            (["report", "payments", "p.PMT", "--pdf", "no/folder/r.pdf"], 73, "cannot be written"),
        ]
        for args, code, words in cases:
            run = self.run_vrn21(*args)
            self.assertEqual(run.code, code, (args, run.err))
            self.assertOwnLines(run, 1)
            self.assertIn(words, run.err)
            self.assertEqual(run.out, b"", args)
        self.assertFalse(os.path.exists(self.path("no")))

    def test_a_busy_file_is_75(self):
        db = sqlite3.connect(self.path("p.PMT"), isolation_level=None)
        db.execute("BEGIN EXCLUSIVE")
        try:
            run = self.run_vrn21("report", "payments", "p.PMT", "--pdf", "r.pdf")
        finally:
            db.execute("ROLLBACK")
            db.close()
        self.assertEqual(run.code, 75, run.err)
        self.assertOwnLines(run, 1)
        self.assertFalse(os.path.exists(self.path("r.pdf")))


SERVER_DIR = os.environ.get("VARNEL_TEST_SERVER_DIR", "")


def psql():
    found = sorted(p for p in (os.path.join("/usr/lib/postgresql", v, "bin", "psql")
                               for v in os.listdir("/usr/lib/postgresql"))
                   if os.path.exists(p)) if os.path.isdir("/usr/lib/postgresql") else []
    return found[-1] if found else None


@unittest.skipUnless(SERVER_DIR and os.path.isdir(SERVER_DIR) and
                     not os.path.exists(os.path.join(SERVER_DIR, "absent")) and psql(),
                     "no test server (VARNEL_TEST_SERVER_DIR)")
class OnTheServer(Folder):
    """The commands with --server: the files are the office server's."""

    def setUp(self):
        super().setUp()
        self.db = "cli_%d" % os.getpid()
        subprocess.run([psql(), "-q", "-X", "-h", SERVER_DIR, "-U", "varnel_test", "-d",
                        "postgres", "-c", "CREATE DATABASE %s OWNER varnel_owner" % self.db],
                       check=True, capture_output=True)
        self.server = "host=%s dbname=%s user=varnel_owner" % (SERVER_DIR, self.db)

    def tearDown(self):
        subprocess.run([psql(), "-q", "-X", "-h", SERVER_DIR, "-U", "varnel_test", "-d",
                        "postgres", "-c", "DROP DATABASE IF EXISTS %s WITH (FORCE)" % self.db],
                       capture_output=True)
        super().tearDown()

    def on_server(self, *args, **kw):
        return self.run_vrn21("--server", self.server, *args, **kw)

    def test_upload_export_import_report_download(self):
        subprocess.run([DATAGEN, "payments", "120", self.path("p.PMT")], check=True,
                       capture_output=True)
        local = self.run_vrn21("export", "p.PMT", "--csv", "-").out
        run = self.on_server("upload", "p.PMT")
        self.assertEqual(run.code, 0, run.err)
        self.assertOwnLines(run, 1)
        self.assertEqual(self.on_server("export", "p.PMT", "--csv", "-").out, local)
        self.write("in.csv", IMPORT_HEADER + "".join(GOOD))
        run = self.on_server("import", "p.PMT", "in.csv")
        self.assertEqual(run.code, 0, run.err)
        run = self.on_server("import", "p.PMT", "in.csv")
        self.assertEqual(run.code, 65, run.err)
        self.assertIn("already", run.err)
        rows = rows_of(self.on_server("export", "p.PMT", "--csv", "-").out)
        self.assertEqual(len(rows), 1 + 120 + len(GOOD))
        dates = [r[1] for r in rows[1:] if r[1]]
        self.assertEqual(dates, sorted(dates), "kept in date order on the server too")
        run = self.on_server("report", "payments", "p.PMT", "--pdf", "server.pdf")
        self.assertEqual((run.code, run.err), (0, ""))
        # The same file downloaded (under its own name, which the pages show) reports the same.
        os.mkdir(self.path("back"))
        run = self.on_server("download", "p.PMT", "back/p.PMT")
        self.assertEqual(run.code, 0, run.err)
        back = vrn21("report", "payments", "p.PMT", "--pdf", "../local.pdf",
                     cwd=self.path("back"))
        self.assertEqual(back.code, 0, back.err)
        self.assertEqual(pdf_text(self.path("server.pdf")), pdf_text(self.path("local.pdf")))
        self.assertEqual(self.on_server("export", "missing.PMT", "--csv", "-").code, 66)


if __name__ == "__main__":
    unittest.main(verbosity=2)
