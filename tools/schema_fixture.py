#!/usr/bin/env python3
"""Turns a database made by a build into a small SQL dump for the schema upgrade test.

    tools/schema_fixture.py DATA_FOLDER/tameio.sqlite tests/host/db/fixtures/YYYY-MM-DD-<commit>.sql
        [--documents-from OTHER.sqlite]

The database is copied, never changed. The copy keeps every settings row, a few documents with their
lines, payments, sums, e-invoicing traces and log rows, the items they name and a handful more, and one
register opening (made here when the build made none). A build without demo documents takes them from
OTHER (a later build's data folder), restricted to the columns its own tables have. The dump is the
sqlite3 program's `.dump` (Debian's sqlite3), or Python's own when that program is missing.
"""
import argparse
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

DOCUMENT_TABLES = ["dt", "pt", "dt_values_analysis", "dt_vat_analysis", "ct", "mydata_document_trace"]
DOCUMENT_LOGS = ["ct_log", "mydata_document_trace_log"]
KEPT_DOCUMENTS = 4
EXTRA_ITEMS = 8
KEPT_LOG_ROWS = 10


def tables(db):
    return [r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")]


def columns(db, table, schema="main"):
    return [r[1] for r in db.execute(f'PRAGMA {schema}.table_info("{table}")')]


def device_code(database):
    """The device code of the data folder's settings.ini, which the database of an early build lacks."""
    settings = os.path.join(os.path.dirname(os.path.abspath(database)), "settings.ini")
    if os.path.exists(settings):
        for line in open(settings, encoding="utf-8"):
            if line.startswith("DeviceCode="):
                return line.split("=", 1)[1].strip()
    return None


def copy_documents(db, other, device):
    """Documents of a later build's database, in the columns this database's tables have, made on this device."""
    db.execute("ATTACH DATABASE ? AS other", (other,))
    maps = [r[0] for r in db.execute(
        "SELECT map FROM other.dt WHERE status = 1 ORDER BY map LIMIT ?", (KEPT_DOCUMENTS,))]
    marks = ",".join("?" * len(maps))
    for table in DOCUMENT_TABLES + DOCUMENT_LOGS:
        if table not in tables(db):
            continue
        common = [c for c in columns(db, table) if c in columns(db, table, "other")]
        names = ",".join(f'"{c}"' for c in common)
        db.execute(f'INSERT INTO main."{table}" ({names}) SELECT {names} FROM other."{table}" '
                   f"WHERE map IN ({marks})", maps)
        if device:
            for column in ("pda", "updpda", "pda_ct", "linked_pda", "from_pda"):
                if column in common:
                    db.execute(f'UPDATE main."{table}" SET "{column}" = ? WHERE "{column}" IN '
                               f'(SELECT pda FROM other.device_identity)', (device,))
    db.commit()
    db.execute("DETACH DATABASE other")


def trim(db):
    have = tables(db)
    maps = [r[0] for r in db.execute("SELECT map FROM dt ORDER BY map LIMIT ?", (KEPT_DOCUMENTS,))]
    if "dt_relative" in have:
        for (from_map, to_map) in db.execute("SELECT from_map, to_map FROM dt_relative LIMIT 1").fetchall():
            maps += [from_map, to_map]
    db.execute("CREATE TEMP TABLE kept_map (map INTEGER PRIMARY KEY)")
    db.executemany("INSERT OR IGNORE INTO kept_map VALUES (?)", [(m,) for m in maps])
    for table in DOCUMENT_TABLES + DOCUMENT_LOGS:
        if table in have:
            db.execute(f'DELETE FROM "{table}" WHERE map NOT IN (SELECT map FROM kept_map)')
    if "dt_relative" in have:
        db.execute("DELETE FROM dt_relative WHERE from_map NOT IN (SELECT map FROM kept_map) "
                   "OR to_map NOT IN (SELECT map FROM kept_map)")
    for table in ("dt_temp", "pt_temp", "payment_temp"):
        if table in have:
            db.execute(f'DELETE FROM "{table}" WHERE rowid NOT IN (SELECT rowid FROM "{table}" LIMIT 2)')

    db.execute("CREATE TEMP TABLE kept_item (code TEXT PRIMARY KEY)")
    db.execute("INSERT OR IGNORE INTO kept_item SELECT item FROM pt WHERE item IS NOT NULL")
    db.execute("INSERT OR IGNORE INTO kept_item SELECT code FROM item ORDER BY code LIMIT ?", (EXTRA_ITEMS,))
    db.execute("DELETE FROM item WHERE code NOT IN (SELECT code FROM kept_item)")
    for table in have:
        if table != "item" and "item" in columns(db, table) and table not in DOCUMENT_TABLES:
            db.execute(f'DELETE FROM "{table}" WHERE item NOT IN (SELECT code FROM kept_item)')
    for table in have:
        if table.endswith("_log") and table not in DOCUMENT_LOGS:
            db.execute(f'DELETE FROM "{table}" WHERE log_id NOT IN '
                       f'(SELECT log_id FROM "{table}" ORDER BY log_id LIMIT ?)', (KEPT_LOG_ROWS,))
    db.commit()


def add_opening(db):
    """One open register opening of the first kept document's register, as the cashier start-up writes it."""
    if db.execute("SELECT count(*) FROM pos_tran_master").fetchone()[0]:
        return
    row = db.execute("SELECT pda, store, cash_register, iuser, curdate FROM dt ORDER BY map LIMIT 1").fetchone()
    if not row:
        row = db.execute("SELECT (SELECT pda FROM remote_setup_ipad LIMIT 1), store, cash_register, 'cashier', "
                         "'2026-12-14 09:00:00.000' FROM pos_per_store ORDER BY store, cash_register").fetchone()
    pda, store, register, user, day = row
    start = day[:10] + " 08:55:00.000"
    opening = int(day[:10].replace("-", "") + "085500000")
    master = {"map": opening, "pda": pda, "store": store, "cash_register": register, "iuser": user,
              "start": start, "closed": 0, "curdate": start, "upddate": start, "upduser": user, "updpda": pda}
    detail = {"map": opening, "pda": pda, "line": 1, "type": 1, "sign": 1, "amount": 100.0}
    for table, values in (("pos_tran_master", master), ("pos_tran_detail", detail)):
        names = [c for c in values if c in columns(db, table)]
        db.execute(f'INSERT INTO "{table}" ({",".join(names)}) VALUES ({",".join("?" * len(names))})',
                   [values[c] for c in names])
        log = table + "_log"
        if log in tables(db):
            logged = [c for c in names if c in columns(db, log)]
            db.execute(f'INSERT INTO "{log}" (log_action, log_date, {",".join(logged)}) '
                       f'VALUES (\'I\', ?, {",".join("?" * len(logged))})', [start] + [values[c] for c in logged])
    if "ct" in tables(db):
        db.execute("UPDATE ct SET map_tran_pos = ? WHERE store = ? AND cash_register = ? AND map_tran_pos IS NULL",
                   (opening, store, register))
    db.commit()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("database")
    parser.add_argument("out")
    parser.add_argument("--documents-from")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, "fixture.sqlite")
        source = sqlite3.connect(args.database)
        db = sqlite3.connect(copy)
        source.backup(db)
        source.close()
        db.execute("PRAGMA journal_mode = DELETE")
        if args.documents_from and not db.execute("SELECT count(*) FROM dt").fetchone()[0]:
            copy_documents(db, args.documents_from, device_code(args.database))
        trim(db)
        add_opening(db)
        db.execute("VACUUM")
        if shutil.which("sqlite3"):
            db.close()
            dump = subprocess.run(["sqlite3", copy, ".dump"], check=True, capture_output=True, text=True).stdout
        else:
            dump = "\n".join(db.iterdump()) + "\n"
            db.close()
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(dump)
    print(f"{args.out}: {len(dump) // 1024} KiB")


if __name__ == "__main__":
    sys.exit(main())
