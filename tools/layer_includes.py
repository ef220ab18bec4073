#!/usr/bin/env python3
"""Fails when a folder includes a header of a subsystem built on top of it.

The checkout builds on the sale: the sale asks the checkout through hooks it declares itself (SaleHeldMoney,
its finish steps, its checkout screens by role) and never includes it, or the two could not be built or
tested apart. Each rule names a folder and the include prefix its files may not use; every file that breaks
one is named with its line. Run from the repository root or pass --root."""
import argparse
import os
import re
import sys

# (folder whose files are checked, include path they may not name)
RULES = [
    ('src/retail/sale', 'retail/checkout/'),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCE_ENDINGS = ('.cpp', '.h', '.hpp', '.cc')


def breaches(root, rules=RULES):
    """Yields (file relative to root, line number, included path, forbidden prefix)."""
    for folder, forbidden in rules:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and m.group(1).startswith(forbidden):
                            yield os.path.relpath(path, root), number, m.group(1), forbidden


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default='.', help='the repository root')
    args = parser.parse_args(argv)
    found = list(breaches(args.root))
    for path, number, included, forbidden in found:
        print(f'{path}:{number}: includes {included} ({forbidden} is built on top of this folder)')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
