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
        self.assertEqual((run.code, run.out, run.err), (0, b"vrn21 (Varnel) 2.0\n", ""))

    def test_the_windows_without_a_display_say_so_in_one_line(self):
        run = self.run_vrn21()
        self.assertEqual(run.code, 69)
        self.assertOwnLines(run, 1)
        self.assertIn("no display", run.err)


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
        rows = rows_of(run.out)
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
        self.assertEqual(header[0], "CPR Child Name")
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
        run = self.run_vrn21("export", name, "--csv", "-")
        self.assertEqual(run.code, 0, run.err)
        return rows_of(run.out)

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


if __name__ == "__main__":
    unittest.main(verbosity=2)
