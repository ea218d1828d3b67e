"""The velkra.exe cases of the Windows end-to-end tests: each runs the same
velkra commands with the Windows build under Wine and with the Linux build
on the host, in folders of its own, and compares what they print (line
ends made LF; the log records on standard error reduced to their level and
text, without time and thread). The SQLite cases reach a database file
through the library's native provider, named in connparams.txt relative
to the folder the commands run in. Single-threaded.
"""

import os
import shutil
import subprocess

from wine_harness import RECORD, CaseFailure, expect, expect_eq

HOST_CALL_TIMEOUT = 120


def windows_path(path):
    """The Wine path of a host path: Z: and backslashes."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def normalised(text):
    """Text with CR LF made LF and each log record reduced to "[LEVEL] text"."""
    lines = []
    for line in text.replace("\r\n", "\n").split("\n"):
        m = RECORD.match(line)
        lines.append(m.group(1) if m else line)
    return "\n".join(lines)


class VelkraCases:
    """velkra.exe under Wine against the Linux velkra."""

    def __init__(self, prefix, velkra_exe, linux_velkra, source_root, work, dsn_probe):
        self.prefix = prefix
        self.dsn_probe = os.path.abspath(dsn_probe)
        self.velkra_exe = os.path.abspath(velkra_exe)
        self.linux_velkra = os.path.abspath(linux_velkra)
        self.source = os.path.abspath(source_root)
        self.work = os.path.join(os.path.abspath(work), "velkra")

    # ---- running ----------------------------------------------------------

    def folder(self, name):
        path = os.path.join(self.work, name)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        return path

    def run_wine(self, cwd, args):
        status, out, err = self.prefix.call([self.velkra_exe] + args, cwd=cwd)
        return status, normalised(out), normalised(err)

    def run_linux(self, cwd, args):
        try:
            done = subprocess.run([self.linux_velkra] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=HOST_CALL_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise CaseFailure("velkra %s did not end within %d s on Linux" % (" ".join(args), HOST_CALL_TIMEOUT))
        return (done.returncode, normalised(done.stdout.decode("utf-8", "replace")),
                normalised(done.stderr.decode("utf-8", "replace")))

    def same_as_linux(self, wine_cwd, linux_cwd, args, wine_args=None):
        """Runs args in both folders (wine_args instead under Wine when
        given); expects the same status, output and messages; gives them."""
        wine = self.run_wine(wine_cwd, wine_args if wine_args is not None else args)
        linux = self.run_linux(linux_cwd, args)
        what = "velkra " + " ".join(args)
        expect_eq(wine[0], linux[0], what + ": exit status (Wine, Linux; stderr under Wine %r)" % wine[2])
        expect_eq(wine[1], linux[1], what + ": standard output (Wine, Linux)")
        expect_eq(wine[2], linux[2], what + ": standard error (Wine, Linux)")
        return wine

    def sqlite_root(self, name, folder_name, data_files):
        """A folder folder_name holding root/data with data_files (name ->
        text) and connparams.txt naming name.db in it through SQLITE."""
        folder = self.folder(folder_name)
        data = os.path.join(folder, "root", "data")
        os.makedirs(data)
        files = {"connparams.txt": "%s 0 %s.db NULL NULL x %s SQLITE SQLITE no\n" % (name, name, name)}
        files.update(data_files)
        for file_name, text in files.items():
            with open(os.path.join(data, file_name), "w", encoding="utf-8") as f:
                f.write(text)
        return folder

    # ---- cases ------------------------------------------------------------

    def case_tables_on_the_examples(self):
        status, out, _ = self.same_as_linux(self.source, self.source, ["tables", "--root", "examples"],
                                            ["tables", "--root", windows_path(os.path.join(self.source, "examples"))])
        expect_eq(status, 0, "exit status")
        expect("Table Name : Customer" in out, "no Customer table in %r" % out[:200])

    def case_ddl_on_the_examples(self):
        status, out, _ = self.same_as_linux(self.source, self.source, ["ddl", "--root", "examples"])
        expect_eq(status, 0, "exit status")
        expect("CREATE TABLE" in out.upper(), "no create-table statement in %r" % out[:200])

    def case_library_cycle_on_a_sqlite_file(self):
        demo = os.path.join(self.source, "examples", "library-demo", "data")
        wine_dir = self.folder("cycle-wine")
        linux_dir = self.folder("cycle-linux")
        for folder in (wine_dir, linux_dir):
            shutil.copytree(demo, os.path.join(folder, "root", "data"))
        rows = os.path.join(demo, "new-customers.xml")
        wine_root = windows_path(os.path.join(wine_dir, "root"))
        steps = [
            (["init", "--root", "root"], ["init", "--root", wine_root]),
            (["select", "--root", "root", "Orders", "Qty >= 3"], None),
            (["import", "--root", "root", rows], ["import", "--root", wine_root, windows_path(rows)]),
            (["select", "--root", "root", "Customer"], ["select", "--root", wine_root, "Customer"]),
            (["init", "--root", "root"], None),
        ]
        outputs = []
        for args, wine_args in steps:
            status, out, _ = self.same_as_linux(wine_dir, linux_dir, args, wine_args)
            expect_eq(status, 0, "velkra %s: exit status" % " ".join(args))
            outputs.append(out)
        expect(os.path.isfile(os.path.join(wine_dir, "shop.db")), "no shop.db in the Wine run's folder")
        expect("Initech" in outputs[3], "the imported customer is not selected: %r" % outputs[3])

    def case_sql_reads_back_64_bit_integers_and_doubles_exactly(self):
        values = [("9223372036854775807", "1.7976931348623157e+308"),
                  ("-9223372036854775808", "5e-324"),
                  ("12345678901234567", "0.1"),
                  ("-1", "0.14285714285714285")]
        wine_dir = self.sqlite_root("numbers", "numbers-wine", {})
        linux_dir = self.sqlite_root("numbers", "numbers-linux", {})
        statements = ["CREATE TABLE N (K INTEGER PRIMARY KEY, I BIGINT, D DOUBLE)"]
        for k, (i, d) in enumerate(values):
            statements.append("INSERT INTO N VALUES (%d, %s, %s)" % (k, i, d))
        for statement in statements:
            status, _, _ = self.same_as_linux(wine_dir, linux_dir, ["sql", "--root", "root", statement])
            expect_eq(status, 0, statement + ": exit status")
        status, out, _ = self.same_as_linux(wine_dir, linux_dir,
                                            ["sql", "--root", "root", "SELECT I, D FROM N ORDER BY K"])
        expect_eq(status, 0, "select: exit status")
        expected = "I\tD\t\n" + "".join("%s\t%s\t\n" % pair for pair in values)
        expect_eq(out, expected, "the values read back")

    def case_bad_document_exits_1(self):
        folder = self.folder("bad-document")
        with open(os.path.join(folder, "bad.xml"), "w", encoding="utf-8") as f:
            f.write("<Rows><Device DeviceID=\"1\" SiteID=\"10\"></Rows>\n")
        shutil.copytree(os.path.join(self.source, "examples", "data"), os.path.join(folder, "examples", "data"))
        status, _, err = self.same_as_linux(folder, folder,
                                            ["select", "--root", "examples", "--xml", "bad.xml", "Device"])
        expect_eq(status, 1, "exit status")
        expect("velkra select:" in err, "no message of velkra select in %r" % err)

    def case_criteria_that_do_not_parse_exit_1(self):
        folder = self.folder("criteria")
        shutil.copytree(os.path.join(self.source, "examples", "data"), os.path.join(folder, "examples", "data"))
        for criteria in ("SiteID = 10 and", "Kind @@ 1", "Nowhere = 1"):
            status, _, err = self.same_as_linux(folder, folder,
                                                ["select", "--root", "examples", "--xml", "examples/data/rows.xml",
                                                 "Device", criteria])
            expect_eq(status, 1, criteria + ": exit status")
            expect("velkra select: criteria" in err, "no criteria message in %r" % err)

    def case_firebird_without_its_client_is_refused(self):
        folder = self.sqlite_root("unused", "firebird", {
            "connparams.txt": "fb 0 C:\\velkra\\shop.fdb SYSDBA NULL x fb FIREBIRD FIREBIRD no\n"})
        status, out, err = self.run_wine(folder, ["sql", "--root", "root", "SELECT 1 FROM RDB$DATABASE"])
        expect_eq(status, 1, "exit status (stderr %r)" % err)
        expect_eq(out, "", "standard output")
        expect("[ERROR] Firebird client library not found (fbclient.dll on Windows" in err,
               "no record of the missing client in %r" % err)
        expect("[ERROR] Connecting to Firebird database C:\\velkra\\shop.fdb refused: no Firebird client library"
               in err, "no refused connection in %r" % err)

    def create_dsn(self, folder, dsn, driver):
        """Runs the data source probe; gives (its answer, the log's records)."""
        status, out, err = self.prefix.call([self.dsn_probe, windows_path(folder), dsn, driver])
        with open(os.path.join(folder, "probe.log"), encoding="utf-8", errors="replace") as f:
            log = [m.group(1) for m in map(RECORD.match, f.read().splitlines()) if m]
        expect(out.strip() in ("created", "refused"), "probe answered %r (status %d, %r)" % (out, status, err))
        return out.strip(), log

    def case_create_dsn_through_wines_installer(self):
        folder = self.folder("create-dsn")
        answer, log = self.create_dsn(folder, "probe_dsn", "No Such ODBC Driver")
        expect_eq(answer, "refused", "a data source of a driver that is not installed")
        expect("[ERROR] SQLConfigDataSource returned FALSE " in log, "log: %r" % log)
        expect(not any("ODBC Installer Error" in line for line in log), "the installer did not load: %r" % log)
        answer, log = self.create_dsn(folder, "-", "No Such ODBC Driver")
        expect_eq(answer, "refused", "a data source without a name")
        expect_eq(log, ["[ERROR] DriverName or DSN name is NULL "], "log without a name")
        with open(os.path.join(folder, "probe.log"), encoding="utf-8", errors="replace") as f:
            expect("secret-word" not in f.read(), "the password reached the log")

    def cases(self):
        yield "Velkra.TablesOnTheExamples", self.case_tables_on_the_examples
        yield "Velkra.DdlOnTheExamples", self.case_ddl_on_the_examples
        yield "Velkra.LibraryCycleOnASqliteFileAsOnLinux", self.case_library_cycle_on_a_sqlite_file
        yield "Velkra.SqlReadsBack64BitIntegersAndDoublesExactly", \
            self.case_sql_reads_back_64_bit_integers_and_doubles_exactly
        yield "Velkra.BadDocumentExits1", self.case_bad_document_exits_1
        yield "Velkra.CriteriaThatDoNotParseExit1", self.case_criteria_that_do_not_parse_exit_1
        yield "Velkra.FirebirdWithoutItsClientIsRefused", self.case_firebird_without_its_client_is_refused
        yield "Velkra.CreateDsnThroughWinesInstaller", self.case_create_dsn_through_wines_installer
