#!/usr/bin/env python3
"""The row-document import against itself: `velkra import` of parents and
their children into a new SQLite file (the native SQLite provider), once
with every identifier taken through a reference (PID="AccParent:PID:7",
the identifiers coming from the sequences) and once with the same rows
given explicit keys. An import that grows linearly takes about as long
either way, and twice the rows take twice the time.

  import_bench.py VELKRA WORKDIR [ROWS...]   (rows: 50000 200000 by default)

Prints, for each row count,
  import, N rows: references X s, explicit keys Y s, ratio references/keys R
and then the growth from the smallest to the largest count with references
and the peak memory of the largest import with references per row.
Each figure is the median of three imports, each into a new database.
"""
import os
import shutil
import statistics
import subprocess
import sys
import time

DICTIONARY = """<?xml version="1.0" encoding="UTF-8"?>
<data-dictionary>
    <description>Parents and their children for the import benchmark.</description>
    <table name="AccParent">
        <columns>
            <column name="PID">
                <data-type>ORV_SQL_INT</data-type>
                <nullable>false</nullable>
                <uniquevalue-generation>
                    <generator-name>AccParentSeq</generator-name>
                </uniquevalue-generation>
            </column>
            <column name="Name">
                <data-type>ORV_SQL_CHAR</data-type>
                <max-size>40</max-size>
            </column>
        </columns>
        <primary-key>
            <primary-key-column>PID</primary-key-column>
        </primary-key>
    </table>
    <table name="AccChild">
        <columns>
            <column name="CID">
                <data-type>ORV_SQL_INT</data-type>
                <nullable>false</nullable>
                <uniquevalue-generation>
                    <generator-name>AccChildSeq</generator-name>
                </uniquevalue-generation>
            </column>
            <column name="PID">
                <data-type>ORV_SQL_INT</data-type>
                <nullable>false</nullable>
            </column>
            <column name="Name">
                <data-type>ORV_SQL_CHAR</data-type>
                <max-size>40</max-size>
            </column>
        </columns>
        <primary-key>
            <primary-key-column>CID</primary-key-column>
        </primary-key>
        <foreign-keys>
            <foreign-key reference-table-name="AccParent">
                <fk-columns>
                    <fk-column>
                        <fk-local-column>PID</fk-local-column>
                        <fk-reference-column>PID</fk-reference-column>
                    </fk-column>
                </fk-columns>
            </foreign-key>
        </foreign-keys>
    </table>
</data-dictionary>
"""

REPEATS = 3


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def document(path, rows, references):
    """rows/2 parents, each followed by its child."""
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<Import>\n')
        for k in range(1, rows // 2 + 1):
            if references:
                f.write(f'<AccParent PID="AccParent:PID:{k}" Name="parent-{k}"/>\n'
                        f'<AccChild CID="AccChild:CID:{k}" PID="AccParent:PID:{k}" Name="child-{k}"/>\n')
            else:
                f.write(f'<AccParent PID="{k}" Name="parent-{k}"/>\n'
                        f'<AccChild CID="{k}" PID="{k}" Name="child-{k}"/>\n')
        f.write("</Import>\n")


def import_once(velkra, work, doc):
    """Seconds and peak resident kilobytes of one import into a new
    database. The working directory has no ../data beside it, so the
    library takes ROOT/data."""
    run = os.path.join(work, "run")
    shutil.rmtree(run, ignore_errors=True)
    os.makedirs(os.path.join(run, "root", "data"))
    data = os.path.join(run, "root", "data")
    write(os.path.join(data, "bench.xml"), DICTIONARY)
    write(os.path.join(data, "datadictionary.txt"), "bench.xml\n")
    write(os.path.join(data, "dsn_table_map.txt"), "AccParent bench\nAccChild bench\n")
    write(os.path.join(data, "connparams.txt"),
          f"bench 0 {os.path.join(run, 'bench.db')} NULL NULL x bench SQLITE SQLITE no\n")
    start = time.perf_counter()
    child = subprocess.Popen([velkra, "import", "--root", "root", doc], cwd=run,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    out = child.stdout.read().decode()
    err = child.stderr.read().decode()
    child.stdout.close()
    child.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0 or "AccChild" not in out:
        sys.exit(f"velkra import {doc} failed:\n{out}{err}")
    return seconds, usage.ru_maxrss


def main():
    velkra, work = sys.argv[1], sys.argv[2]
    counts = [int(n) for n in sys.argv[3:]] or [50000, 200000]
    os.makedirs(work, exist_ok=True)
    timed = {}
    memory = {}
    for rows in counts:
        times = {}
        for references in (True, False):
            doc = os.path.join(work, f"rows-{rows}-{'references' if references else 'keys'}.xml")
            if not os.path.exists(doc):
                document(doc, rows, references)
            runs = [import_once(velkra, work, doc) for _ in range(REPEATS)]
            times[references] = statistics.median(r[0] for r in runs)
            if references:
                memory[rows] = max(r[1] for r in runs)
        timed[rows] = times[True]
        print(f"import, {rows:,} rows: references {times[True]:.2f} s, explicit keys {times[False]:.2f} s, "
              f"ratio references/keys {times[True] / times[False]:.2f}", flush=True)
    low, high = min(counts), max(counts)
    if low != high:
        print(f"import with references, {high:,} against {low:,} rows: {timed[high] / timed[low]:.2f} times "
              f"the time for {high / low:.0f} times the rows")
    print(f"import with references, {high:,} rows: peak memory {memory[high] / 1024:.0f} MB, "
          f"{memory[high] * 1024 / high:.0f} bytes per row")


if __name__ == "__main__":
    main()
