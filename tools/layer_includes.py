#!/usr/bin/env python3
"""Fails when a file of src/ includes a folder its layer may not reach.

The host stands in for the frameworks the module plugs into and never includes the module. The module is
built in layers: the records and rules every subsystem shares, then each subsystem's logic, on the ones
it builds on, then the subsystems' screens, then the top-level screens that register the module and wire
the subsystems together. A lower piece that must reach a higher one declares a hook or a role that the
higher one installs (the sale's SaleHeldMoney, SaleEInvoicing, its finish steps and its checkout screens by
role), so that each layer is built and tested on the ones below it alone. Every #include of every file in
src/ (quoted or angle, "../" paths resolved against the including file) is checked against the table
below; each breach is named with its file and line. Run from the repository root or pass --root."""
import argparse
import os
import posixpath
import re
import sys

# The folders, bottom first. A file belongs to the longest folder of the table its path starts with (the
# files directly in src/retail to 'src/retail/'); it may include files of its own folder and of any folder
# listed before it, and no other, but for the pairs of ALSO.
LAYERS = [
    # The host: the frameworks' stand-in, below the module.
    'src/host',
    # The records and rules every subsystem shares: register openings and their lines, payments, numbering,
    # the clock guard, e-invoicing traces, print and receipt setups, the module's globals.
    'src/retail/shared',
    # Each subsystem's logic, each on the ones before it.
    'src/retail/sale',
    'src/retail/einvoicing',
    'src/retail/print',
    'src/retail/checkout',
    'src/retail/history',
    'src/retail/goodsreceipt',
    'src/retail/storetx',
    'src/retail/transform',
    'src/retail/demo',
    # The subsystems' screens, on every subsystem's logic and on the screens before them.
    'src/retail/sale/ui',
    'src/retail/print/ui',
    'src/retail/checkout/ui',
    'src/retail/variables',
    'src/retail/history/ui',
    'src/retail/goodsreceipt/ui',
    'src/retail/storetx/ui',
    'src/retail/transform/ui',
    # On top: the module's registration, main menu, register and startup screens.
    'src/retail/shell',
    'src/retail/',
]

# (folder, folder it may include although listed after it, why). Two folders that include each other
# cannot be built or tested apart: each pair here says why that is accepted.
ALSO = []

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_ENDINGS = ('.cpp', '.h', '.hpp', '.cc', '.c')


def folder_of(path, layers=LAYERS):
    """The table's folder of a path relative to the root, or None when no folder of the table holds it."""
    best = None
    for folder in layers:
        inside = path.startswith(folder) if folder.endswith('/') else (path == folder or path.startswith(folder + '/'))
        if inside and (best is None or len(folder) > len(best)):
            best = folder
    # 'src/retail/' holds only the files directly in it: one in a folder the table does not name has none.
    if best == 'src/retail/' and '/' in path[len(best):]:
        return None
    return best


def resolve(root, including, kind, name):
    """The path (relative to root) an include names, or None for one outside src/ (the system's, Qt's)."""
    here = posixpath.dirname(including)
    if kind == '"':
        relative = posixpath.normpath(posixpath.join(here, name))
        if name.startswith(('./', '../')) or os.path.isfile(os.path.join(root, relative)):
            return relative
    if name.startswith('retail/'):
        return posixpath.normpath('src/' + name)
    first = name.split('/')[0]
    if '/' in name and os.path.isdir(os.path.join(root, 'src/host', first)):
        return posixpath.normpath('src/host/' + name)
    return None


def breaches(root, layers=LAYERS, also=ALSO):
    """Yields (file relative to root, line number, included name, what is wrong)."""
    order = {folder: i for i, folder in enumerate(layers)}
    allowed = {(a, b) for a, b, _ in also}
    for dirpath, dirnames, files in os.walk(os.path.join(root, 'src')):
        dirnames.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            full = os.path.join(dirpath, name)
            path = os.path.relpath(full, root).replace(os.sep, '/')
            own = folder_of(path, layers)
            with open(full, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = resolve(root, path, m.group(1), m.group(2))
                    if target is None:
                        continue
                    if own is None:
                        yield path, number, m.group(2), f'{posixpath.dirname(path)} is in no layer of the table'
                        continue
                    if not target.startswith('src/'):
                        yield path, number, m.group(2), f'{own} may include nothing outside src/'
                        continue
                    theirs = folder_of(target, layers)
                    if theirs is None:
                        yield path, number, m.group(2), f'{posixpath.dirname(target)} is in no layer of the table'
                    elif theirs != own and order[theirs] > order[own] and (own, theirs) not in allowed:
                        yield path, number, m.group(2), f'{own} may not include {theirs} (a layer above it)'


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default='.', help='the repository root')
    args = parser.parse_args(argv)
    found = list(breaches(args.root))
    for path, number, included, why in found:
        print(f'{path}:{number}: includes {included}: {why}')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
