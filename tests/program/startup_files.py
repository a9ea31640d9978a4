#!/usr/bin/env python3
"""Writes what a start of the program restores, in the files' own formats.

    startup_files.py databases <program folder> <count>
        a connection list beside the program: one server with <count> databases
    startup_files.py servers <program folder> <count>
        a connection list beside the program: <count> servers with 15 databases each
    startup_files.py tabs <desktop folder> <count>
        a saved desktop of <count> query-editor tabs, each with its own text

The databases name a PostgreSQL server nobody connects to until a node is opened; the
tabs name a database whose engine has no client library here, so every editor's
connect fails at once and no server is needed.
"""
import json
import os
import sys
import uuid


def guid():
    return "{%s}" % str(uuid.uuid4()).upper()


def server(databases, **fields):
    entry = {"id": guid(), "name": "Hosting", "address": "db.example.invalid", "type": 2}
    entry.update(fields)
    if databases:
        entry["databases"] = databases
    return entry


def database(name, driver):
    return {"dbid": guid(), "name": name, "path": "", "friendlyname": name, "username": "app",
            "OSAuthent": False, "metadefschema": "", "expressinstance": False, "port": 5432,
            "driverID": driver, "drivername": driver, "vendorlib": "", "enginetype": 2,
            "metaschemalist": [], "protocol": 0}


def write_connection_list(folder, servers):
    with open(os.path.join(folder, "zelqo-explorer.cnn.cfg"), "w") as out:
        json.dump({"servers": servers}, out)


def one_server(count):
    return [server([database("customer_%06d" % i, "PG") for i in range(count)])]


def many_servers(count):
    return [server([database("customer_%02d" % i, "PG") for i in range(15)],
                   name="Host %05d" % s, address="db%05d.example.invalid" % s) for s in range(count)]


def write_desktop(folder, count):
    os.makedirs(folder, mode=0o700, exist_ok=True)
    entries = []
    for i in range(count):
        data_file = os.path.join(folder, "dskdata_%d.tmp" % i)
        with open(data_file, "w") as out:
            out.write("select %d as tab from dual;\n" % i)
        entries.append({
            "windowtype": 0,
            "server": server([], name="Reporting", address="reports.example.invalid"),
            "database": database("REPORTS", "Ora"),
            "objectschemaname": "", "objectname": "", "objectscopekind": 0, "objecttype": 0,
            "isfloating": False,
            "floatingtop": -1, "floatingheight": -1, "floatingleft": -1, "floatingwidth": -1,
            "linkedto": "tab_zedera_" + uuid.uuid4().hex.upper(),
            "userfilename": "",
            "streammodified": True,
            "desktopfile": data_file,
        })
    with open(os.path.join(folder, "desktop.json"), "w") as out:
        json.dump(entries, out)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("databases", "servers", "tabs"):
        sys.exit(__doc__)
    kind, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if kind == "databases":
        write_connection_list(folder, one_server(count))
    elif kind == "servers":
        write_connection_list(folder, many_servers(count))
    else:
        write_desktop(folder, count)


if __name__ == "__main__":
    main()
