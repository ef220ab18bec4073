#!/usr/bin/env python3
"""Lists file-scope names defined in more than one source file of one build target.

Sources compile in batches (CMake unity build), so two files of one target that each define, say,
`mutex()` in an anonymous namespace clash as soon as they share a batch. Run from the repository root;
exits 1 when it finds a clash."""
import collections, os, re, sys

DEF = re.compile(r'^(?:static\s+|inline\s+|constexpr\s+|const\s+)*(?:struct|class|enum(?:\s+class)?)\s+([A-Za-z_]\w*)\s*[:{]'
                 r'|^(?!return\b)[A-Za-z_][\w:<>,\s\*&]*?[\s\*&]([A-Za-z_]\w*)\s*(?:\(|=|\{|\[|;)')

def targets():
    groups = collections.defaultdict(list)
    for root, _, files in os.walk('.'):
        if '/build' in root or '/.git' in root:
            continue
        for f in files:
            if not f.endswith('.cpp'):
                continue
            path = os.path.join(root, f)[2:]
            if path.startswith('src/host/'):
                key = 'src/host'
            elif path.startswith('src/retail/'):
                key = 'src/retail'
            elif path.startswith('tests/support/') or path.startswith('tests/peers/'):
                key = 'tests/support'
            elif path.startswith('tests/') or path.startswith('bench/'):
                key = os.path.dirname(path) if path.startswith('tests/') else path
            else:
                key = path
            groups[key].append(path)
    return groups

def file_scope_names(path):
    names = set()
    depth = 0
    anon = []
    for line in open(path, encoding='utf-8', errors='replace'):
        stripped = line.split('//')[0]
        if re.match(r'^\s*namespace\s*\{', stripped):
            anon.append(depth)
        elif (anon and depth == anon[-1] + 1 or not anon and depth == 0 and stripped.startswith('static ')) \
                and not line.startswith((' ', '\t', '#', '}')):
            m = DEF.match(stripped)
            if m:
                name = m.group(1) or m.group(2)
                if name and not re.search(r'::\s*' + re.escape(name) + r'\s*$', stripped.split('(')[0]):
                    names.add(name)
        depth += stripped.count('{') - stripped.count('}')
        while anon and depth <= anon[-1]:
            anon.pop()
    return names

clash = False
for key, files in sorted(targets().items()):
    seen = collections.defaultdict(list)
    for f in files:
        for n in file_scope_names(f):
            seen[n].append(f)
    for n, fs in sorted(seen.items()):
        if len(fs) > 1 and n not in ('main',):
            clash = True
            print(f'{key}: {n}: ' + ', '.join(fs))
sys.exit(1 if clash else 0)
