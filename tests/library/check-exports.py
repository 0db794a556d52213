#!/usr/bin/env python3
"""Holds the symbols libhanverto.so.1 exports to its Debian symbols file and to its header.

  check-exports.py LIBRARY SYMBOLS_FILE HEADER

The public node HANVERTO_1.0 must export exactly the functions the header declares
(HANVERTO_API) and the symbols file lists: an accidental export, or a removal, fails. The private
node HANVERTO_PRIVATE_1.0 may hold only the C++ namespace hanverto (library/CMakeLists.txt says
why); nothing may be exported outside the two nodes.
"""
import re
import subprocess
import sys

library, symbols_file, header = sys.argv[1:4]
failures = []

listed = set()
for line in open(symbols_file, encoding="utf-8"):
    m = re.match(r"^ (\S+)@HANVERTO_1\.0 ", line)
    if m and m.group(1) != "HANVERTO_1.0":
        listed.add(m.group(1))

declared = set(re.findall(r"HANVERTO_API [^;]*?\b(hanverto_\w+)\(", open(header, encoding="utf-8").read(), re.S))

public, private, elsewhere = set(), [], []
out = subprocess.run(["readelf", "--dyn-syms", "--wide", library], check=True,
                     capture_output=True, text=True).stdout
for line in out.splitlines():
    fields = line.split()
    if len(fields) < 8 or not fields[0][:-1].isdigit() or fields[6] == "UND":
        continue
    name = fields[7]
    if fields[6] == "ABS" and name in ("HANVERTO_1.0", "HANVERTO_PRIVATE_1.0"):
        continue  # the version nodes themselves
    symbol, _, version = name.partition("@@") if "@@" in name else name.partition("@")
    if version == "HANVERTO_1.0":
        public.add(symbol)
    elif version == "HANVERTO_PRIVATE_1.0":
        private.append(symbol)
    else:
        elsewhere.append(name)

for name in sorted(public - listed):
    failures.append(f"exported but not in the symbols file: {name}")
for name in sorted(listed - public):
    failures.append(f"in the symbols file but not exported: {name}")
for name in sorted(declared ^ public):
    failures.append(f"header and exports differ on: {name}")
for name in elsewhere:
    failures.append(f"exported outside the library's version nodes: {name}")
demangled = subprocess.run(["c++filt"], input="\n".join(private), check=True,
                           capture_output=True, text=True).stdout.splitlines()
for name in demangled:
    if not re.match(r"^((typeinfo|typeinfo name|vtable) for )?hanverto::", name):
        failures.append(f"private export outside namespace hanverto: {name}")

for f in failures:
    print("FAIL:", f, file=sys.stderr)
if not public:
    failures.append("no public symbols found")
print(f"{len(public)} public symbols, {len(private)} private ones")
sys.exit(1 if failures else 0)
