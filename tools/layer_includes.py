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

# The layers, bottom first, each with the library that builds it and the folders it holds. A file belongs to the
# longest entry of the table its path starts with: a folder (the files directly in src/retail to 'src/retail/'), or
# one file of a folder given without its ending (its header and its source), where a file of a folder belongs to
# another library than its folder. It may include files of its own layer and of any layer listed before it whose
# library its own library links, and no other, but for the pairs of ALSO. The build makes each library of the
# files the table gives it (`--library`), so that what the table allows is what the linker holds.
LAYERS = [
    # The host's records, rules, exchanges and journals, without screens: the frameworks' stand-in, below the
    # module. Of its application folder, the globals and the data folder's lock are the records' own.
    ('tameio_host_logic', 'src/host', 'src/host/app/GlobalsDelegateObject', 'src/host/app/DataFolderLock'),
    # The records and rules every subsystem shares: register openings and their lines, payments, numbering,
    # the clock guard, e-invoicing traces, print and receipt setups, the module's globals.
    ('tameio_retail_logic', 'src/retail/shared'),
    # Each subsystem's logic, each on the ones before it.
    ('tameio_retail_logic', 'src/retail/sale'),
    ('tameio_retail_logic', 'src/retail/einvoicing'),
    ('tameio_retail_logic', 'src/retail/print'),
    ('tameio_retail_logic', 'src/retail/checkout'),
    ('tameio_retail_logic', 'src/retail/history'),
    ('tameio_retail_logic', 'src/retail/goodsreceipt'),
    ('tameio_retail_logic', 'src/retail/storetx'),
    ('tameio_retail_logic', 'src/retail/transform'),
    ('tameio_retail_logic', 'src/retail/demo'),
    # The host's screens and the application around them (its start, login and lock screens), with the
    # settings screen.
    ('tameio_host', 'src/host/ui', 'src/host/app', 'src/host/settings/GeneralSettingsViewController'),
    # The subsystems' screens, on every subsystem's logic and on the screens before them.
    ('tameio_retail', 'src/retail/sale/ui'),
    ('tameio_retail', 'src/retail/print/ui'),
    ('tameio_retail', 'src/retail/checkout/ui'),
    ('tameio_retail', 'src/retail/variables'),
    ('tameio_retail', 'src/retail/history/ui'),
    # The goods receipts' list: its search criteria are the host's list screen's.
    ('tameio_retail', 'src/retail/goodsreceipt/list'),
    ('tameio_retail', 'src/retail/goodsreceipt/ui'),
    ('tameio_retail', 'src/retail/storetx/ui'),
    ('tameio_retail', 'src/retail/transform/ui'),
    # On top: the module's registration, main menu, register and startup screens.
    ('tameio_retail', 'src/retail/shell'),
    ('tameio_retail', 'src/retail/'),
]

# Each library and the libraries it links. The records and rules link no screens (nor Qt Widgets): a
# program of them alone runs without a window.
LIBRARIES = {
    'tameio_host_logic': [],
    'tameio_retail_logic': ['tameio_host_logic'],
    'tameio_host': ['tameio_host_logic'],
    'tameio_retail': ['tameio_retail_logic', 'tameio_host'],
}

# (entry, entry it may include although listed after it, why). Two entries that include each other
# cannot be built or tested apart: each pair here says why that is accepted.
ALSO = []


def entries(layers=LAYERS):
    """Every folder and file of the table."""
    return [entry for layer in layers for entry in layer[1:]]


def reaches(library, libraries=LIBRARIES):
    """The libraries a library links, itself included, directly or through another."""
    found, todo = set(), [library]
    while todo:
        name = todo.pop()
        if name not in found:
            found.add(name)
            todo.extend(libraries.get(name, []))
    return found


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_ENDINGS = ('.cpp', '.h', '.hpp', '.cc', '.c')


def entry_of(path, layers=LAYERS):
    """The table's entry of a path relative to the root, or None when no entry of the table holds it."""
    best = None
    for entry in entries(layers):
        rest = path[len(entry):]
        if entry.endswith('/'):
            inside = path.startswith(entry) and '/' not in rest
        else:
            inside = path.startswith(entry) and (rest == '' or rest.startswith('/')
                                                  or (rest.startswith('.') and '/' not in rest))
        if inside and (best is None or len(entry) > len(best)):
            best = entry
    return best


def layer_of(layers=LAYERS):
    """{entry: (its layer's place in the table, its library)}."""
    return {entry: (i, layer[0]) for i, layer in enumerate(layers) for entry in layer[1:]}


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


def breaches(root, layers=LAYERS, also=ALSO, libraries=LIBRARIES):
    """Yields (file relative to root, line number, included name, what is wrong)."""
    place = layer_of(layers)
    allowed = {(a, b) for a, b, _ in also}
    for path in sources(root):
        own = entry_of(path, layers)
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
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
                theirs = entry_of(target, layers)
                if theirs is None:
                    yield path, number, m.group(2), f'{posixpath.dirname(target)} is in no layer of the table'
                    continue
                if (own, theirs) in allowed:
                    continue
                (own_place, own_library), (their_place, their_library) = place[own], place[theirs]
                if their_library not in reaches(own_library, libraries):
                    yield (path, number, m.group(2),
                           f'{own} may not include {theirs} ({own_library} does not link {their_library})')
                elif their_place > own_place:
                    yield path, number, m.group(2), f'{own} may not include {theirs} (a layer above it)'


def sources(root):
    """Every source file of src/, relative to root, in a fixed order."""
    for dirpath, dirnames, files in os.walk(os.path.join(root, 'src')):
        dirnames.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, '/')


def library_sources(root, library, layers=LAYERS):
    """The files of src/ the table gives a library (sources and headers)."""
    place = layer_of(layers)
    for path in sources(root):
        entry = entry_of(path, layers)
        if entry is not None and place[entry][1] == library:
            yield path


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default='.', help='the repository root')
    parser.add_argument('--library', help='print the files the table gives this library instead (the build reads them)')
    args = parser.parse_args(argv)
    if args.library:
        if args.library not in LIBRARIES:
            print(f'no library {args.library} in the table', file=sys.stderr)
            return 2
        for path in library_sources(args.root, args.library):
            print(os.path.abspath(os.path.join(args.root, path)))
        return 0
    found = list(breaches(args.root))
    for path, number, included, why in found:
        print(f'{path}:{number}: includes {included}: {why}')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
